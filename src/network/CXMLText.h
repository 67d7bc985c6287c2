#pragma once
#include "CXMLDataHolder.h"

// A run of character data, as it stood between two tags (references are
// not replaced).
class CXMLText : public CXMLDataHolder
{
public:
    void ShowDebug(long depth) override;
    long Type() override { return 4; }

    gCString m_csText;
};
