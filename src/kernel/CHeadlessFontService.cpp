/*
 * Serves font names and families from lists set by the test and makes synthetic fonts on request.
 * MakeSystemFont goes through MakeFont, so both log the family and obey Serves; MakeFontFromData
 * logs nothing and heeds just the no-fonts switch. SubstituteFamily searches the families first,
 * then the substitutes.
 */
#include "CHeadlessFontService.h"

#include <algorithm>

#include "CSyntheticTextFont.h"

namespace
{
// Stops at the first error from Add and returns it; names added before that stay in the list.
long AppendAll(const std::vector<gCString>& from, gCArray<gCString>& to)
{
    for (const gCString& name : from)
        if (long r = to.Add(name))
            return r;
    return 0;
}

// A family name as families are told apart: without case or spaces.
gCString Folded(const gCString& name)
{
    gCString folded = name;
    folded.Strip(gCString(u"\t \n\r"));
    folded.ToLower();
    return folded;
}
} // namespace

long CHeadlessFontService::FontNames(gCArray<gCString>& names)
{
    return m_fUnreadable ? 24 : AppendAll(m_aNames, names);
}

long CHeadlessFontService::FamilyNames(gCArray<gCString>& names)
{
    return m_fUnreadable ? 24 : AppendAll(m_aFamilies, names);
}

bool CHeadlessFontService::Serves(const gCString& family) const
{
    if (m_fNoFonts)
        return false;
    // The name is compared as given, not folded as in SubstituteFamily.
    return !m_fListedOnly ||
           std::find(m_aFamilies.begin(), m_aFamilies.end(), family) != m_aFamilies.end();
}

std::unique_ptr<CTextFont> CHeadlessFontService::MakeFont(const gCString& family, long bold,
                                                          long italic, double size)
{
    // Logged before the check, so refused families appear in Requests too.
    m_aRequests.push_back(family);
    if (!Serves(family))
        return nullptr;
    gCString name = family;
    // Family "Foo" asked for bold and italic becomes "Foo Bold Italic". Italic reaches the font
    // through its name alone, while bold is also passed on.
    if (bold)
        name += u" Bold";
    if (italic)
        name += u" Italic";
    ++m_nMade;
    return std::unique_ptr<CTextFont>(new CSyntheticTextFont(name, bold, size));
}

std::unique_ptr<CTextFont> CHeadlessFontService::MakeFontFromData(const uint8_t* data, uint64_t count,
                                                                  double size)
{
    if (m_fNoFonts || !data || count == 0)
        return nullptr;
    ++m_nMade;
    return std::unique_ptr<CTextFont>(new CSyntheticTextFont(gCString(u"Synthetic"), 0, size));
}

std::unique_ptr<CTextFont> CHeadlessFontService::MakeSystemFont(const gCString& name, double size)
{
    return MakeFont(name, 0, 0, size);
}

long CHeadlessFontService::SubstituteFamily(const gCString& name, gCString& family)
{
    if (m_fUnreadable)
        return 24;
    const gCString folded = Folded(name);
    // A name that folds to nothing matches no family. Among families that fold alike, the first
    // listed wins.
    for (const gCString& listed : m_aFamilies)
        if (!folded.IsEmpty() && Folded(listed) == folded)
        {
            family = listed;
            return 0;
        }
    // Substitutes are matched unfolded, and the earliest one set for a name wins.
    for (const auto& [from, to] : m_aSubstitutes)
        if (from == name)
        {
            family = to;
            return 0;
        }
    return 1;
}
