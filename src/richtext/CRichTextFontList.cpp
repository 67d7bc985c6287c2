#include "CRichTextFontList.h"

#include "CFontService.h"

namespace
{
bool EndsWith(const gCString& text, const char16_t* tail)
{
    const gCString end(tail);
    return text.GetLength() >= end.GetLength() && text.GetRight(end.GetLength()) == end;
}

// Cuts a final "MT", or else a final "LT"; false when there is neither.
bool CutFoundryTail(gCString& text)
{
    if (!EndsWith(text, u"MT") && !EndsWith(text, u"LT"))
        return false;
    text.RemoveChar(text.GetLength() - 2, 2);
    return true;
}

// Removes the first occurrence of the first word of the list that occurs.
bool RemoveFirstOf(gCString& text, std::initializer_list<const char16_t*> words)
{
    for (const char16_t* word : words)
    {
        const gCString w(word);
        const long at = text.Find(w);
        if (at >= 0)
        {
            text.RemoveChar(at, w.GetLength());
            return true;
        }
    }
    return false;
}

// A name without case, spaces, line ends and '-'.
gCString Folded(const gCString& name)
{
    gCString folded = CRichTextFont::WithoutSpaces(name);
    folded.ToLower();
    return folded;
}

// A PostScript font name is its family, without spaces, a '-' and its
// style ("TimesNewRomanPS-BoldMT"): the part before the last '-' (the whole
// name without one).
gCString FamilyPart(const gCString& name)
{
    long dash = -1;
    for (long k = 0; k < name.GetLength(); ++k)
        if (name[k] == u'-')
            dash = k;
    return dash < 0 ? name : name.GetLeft(dash);
}

bool IsListed(const gCString& family)
{
    if (family.IsEmpty())
        return false;
    const char16_t first = family[0];
    return first != u'#' && first != u'.' && first != u'@' && first != u'_';
}
} // namespace

CRichTextFontList::CRichTextFontList()
{
    m_aFonts.SetCompareCallback(&CRichTextFont::FontCompareProc, nullptr);
}

CRichTextFontList::~CRichTextFontList()
{
    m_aFonts.RemoveAll();
}

long CRichTextFontList::RebuildFontList()
{
    m_aFonts.RemoveAll();
    gCArray<gCString> families;
    if (CFontService::Current()->FamilyNames(families) == 24)
        return 24;
    for (long k = 0; k < families.GetSize(); ++k)
    {
        if (!IsListed(families[k]))
            continue;
        CRichTextFont font;
        font.Set(families[k], ~uint64_t(0));
        // A family listed twice is kept once; one that cannot be stored is
        // skipped.
        (void)m_aFonts.AddKey(font);
    }
    return 0;
}

long CRichTextFontList::Find(const gCString& name) const
{
    CRichTextFont key;
    key.m_csName = name;
    return m_aFonts.GetIndexOfElement(key);
}

// The list is sorted by the names as they are; without spaces they sort
// otherwise ("A c" before "Ab", but "Ab" before "Ac"), so no binary search
// finds them: every family is looked at.
long CRichTextFontList::FindWithoutSpaces(const gCString& stripped) const
{
    CRichTextFont key;
    key.m_csName = stripped;
    for (long k = 0; k < m_aFonts.GetSize(); ++k)
        if (CRichTextFont::FontCompareProcSansSpace(key, m_aFonts[k], nullptr) == 0)
            return k;
    return -1;
}

long CRichTextFontList::MatchFont(const gCString& name, long& bold, long& italic)
{
    bold = 0;
    italic = 0;
    long found = Find(name);
    if (found >= 0)
        return found;
    gCString w = CRichTextFont::WithoutSpaces(name);
    if ((found = FindWithoutSpaces(w)) >= 0)
        return found;
    if (CutFoundryTail(w) && (found = FindWithoutSpaces(w)) >= 0)
        return found;
    if (EndsWith(w, u"PS"))
    {
        w.RemoveChar(w.GetLength() - 2, 2);
        if ((found = FindWithoutSpaces(w)) >= 0)
            return found;
    }
    w = CRichTextFont::WithoutSpaces(name);
    if (RemoveFirstOf(w, {u"Italics", u"Italic"}))
        italic = 1;
    if (RemoveFirstOf(w, {u"Bold", u"Black", u"Heavy"}))
        bold = 1;
    if ((found = FindWithoutSpaces(w)) >= 0)
        return found;
    if (CutFoundryTail(w) && (found = FindWithoutSpaces(w)) >= 0)
        return found;
    if (RemoveFirstOf(w, {u"MT"}) && (found = FindWithoutSpaces(w)) >= 0)
        return found;
    if (RemoveFirstOf(w, {u"LT"}) && (found = FindWithoutSpaces(w)) >= 0)
        return found;
    return MatchFamilyPart(name);
}

// The steps above miss PostScript names whose family keeps its foundry
// marks ("TimesNewRomanPS-BoldMT") or is not installed under its own name
// but drawn by a substitute: the name's family part, without those marks,
// is looked up without regard to case and spaces, then as the font
// service's substitute for it. The style words were read by the steps
// above.
long CRichTextFontList::MatchFamilyPart(const gCString& name) const
{
    gCString family = CRichTextFont::WithoutSpaces(FamilyPart(name));
    (void)CutFoundryTail(family);
    if (EndsWith(family, u"PS"))
        family.RemoveChar(family.GetLength() - 2, 2);
    if (family.IsEmpty())
        return -1;
    long found = FindFolded(family);
    if (found < 0)
    {
        gCString substitute;
        if (CFontService::Current()->SubstituteFamily(family, substitute) == 0)
            found = Find(substitute);
    }
    return found;
}

long CRichTextFontList::FindFolded(const gCString& name) const
{
    const gCString folded = Folded(name);
    for (long k = 0; k < m_aFonts.GetSize(); ++k)
        if (Folded(m_aFonts[k].m_csName) == folded)
            return k;
    return -1;
}
