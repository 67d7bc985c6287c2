/*
 * Compares font names for sorting and lookup, either as they are or with blanks and hyphens taken
 * out of the second.
 */
#include "CRichTextFont.h"

#include "CFontServices.h"

long CRichTextFont::FontCompareProc(const CRichTextFont& a, const CRichTextFont& b, void* context)
{
    return CFontServices::CompareStrings(a.m_csName, b.m_csName, context);
}

long CRichTextFont::FontCompareProcSansSpace(const CRichTextFont& a, const CRichTextFont& b,
                                             void* context)
{
    // Only b is stripped, so a caller must pass a already stripped: "Times New" in a never equals
    // "TimesNew".
    return CFontServices::CompareStrings(a.m_csName, WithoutSpaces(b.m_csName), context);
}

gCString CRichTextFont::WithoutSpaces(const gCString& name)
{
    gCString stripped = name;
    stripped.Strip(gCString(u"\t \n\r-"));
    return stripped;
}
