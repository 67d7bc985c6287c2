#pragma once
#include <utility>
#include <vector>

#include "CFontService.h"

// Fonts without a platform: the installed names and families are those a
// test gives, in that order and with any repeats, and every font made is a
// CSyntheticTextFont, so layout can be checked exactly. Like the platform it
// serves a family that is not listed with a substitute (full name the
// family's own, " Bold" and " Italic" added as asked), unless a test makes
// it refuse such families or make no fonts at all. Font-file bytes make a
// font named "Synthetic" when there is at least one byte.
class CHeadlessFontService : public CFontService
{
public:
    long FontNames(gCArray<gCString>& names) override;
    long FamilyNames(gCArray<gCString>& names) override;
    std::unique_ptr<CTextFont> MakeFont(const gCString& family, long bold, long italic,
                                        double size) override;
    std::unique_ptr<CTextFont> MakeFontFromData(const uint8_t* data, uint64_t count,
                                                double size) override;
    std::unique_ptr<CTextFont> MakeSystemFont(const gCString& name, double size) override;
    // A listed family whose name equals the name but for case and spaces,
    // else the substitute a test gave for the name; 1 otherwise, 24 while
    // unreadable.
    long SubstituteFamily(const gCString& name, gCString& family) override;

    void SetNames(std::vector<gCString> names) { m_aNames = std::move(names); }
    void SetFamilies(std::vector<gCString> families) { m_aFamilies = std::move(families); }
    // The family the platform's settings name for a family name, as
    // SubstituteFamily answers it.
    void SetSubstitute(const gCString& name, const gCString& family)
    {
        m_aSubstitutes.emplace_back(name, family);
    }
    // While set, FontNames and FamilyNames answer 24 and append nothing.
    void SetUnreadable(bool unreadable) { m_fUnreadable = unreadable; }
    // While set, MakeFont and MakeSystemFont answer null for a family that is
    // not among the families.
    void SetListedFamiliesOnly(bool only) { m_fListedOnly = only; }
    // While set, no font at all can be made.
    void SetNoFonts(bool none) { m_fNoFonts = none; }
    // How many fonts were made (copies not counted), and by which calls.
    long MadeCount() const { return m_nMade; }
    const std::vector<gCString>& Requests() const { return m_aRequests; }

private:
    bool Serves(const gCString& family) const;

    std::vector<gCString> m_aNames;
    std::vector<gCString> m_aFamilies;
    std::vector<gCString> m_aRequests;
    std::vector<std::pair<gCString, gCString>> m_aSubstitutes;
    bool m_fUnreadable = false;
    bool m_fListedOnly = false;
    bool m_fNoFonts = false;
    long m_nMade = 0;
};
