#pragma once
#include "gCBaseObject.h"
#include "gCString.h"

// The result of a version and news check, handed to the interface by
// address for the length of one call.
class CQK3NewsBundle : public gCBaseObject
{
public:
    CQK3NewsBundle(long newVersion, const gCString& latestVersion, const gCString& news)
        : m_fNewVersion(newVersion), m_csLatestVersion(latestVersion), m_csNews(news)
    {
    }
    virtual ~CQK3NewsBundle() = default;

    long m_fNewVersion = 0;
    gCString m_csLatestVersion;
    gCString m_csNews;
};
