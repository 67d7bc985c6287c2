#pragma once
#include <vector>

#include "CFontService.h"

// A font list without a platform: it reports the names a test gives it, in
// that order and with any repeats, or fails as the platform's list can.
class CHeadlessFontService : public CFontService
{
public:
    long FontNames(gCArray<gCString>& names) override;

    void SetNames(std::vector<gCString> names) { m_aNames = std::move(names); }
    // While set, FontNames answers 24 and appends nothing.
    void SetUnreadable(bool unreadable) { m_fUnreadable = unreadable; }

private:
    std::vector<gCString> m_aNames;
    bool m_fUnreadable = false;
};
