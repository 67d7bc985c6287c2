// CRichText::MatchFonts: a text's font names from elsewhere (a PSD text
// layer's) turned into installed families.
#include "CRichText.h"
#include "CRichTextFontList.h"

// Points the font table at installed families by renaming its entries in place, with the default
// font where the list reports no match. Entry numbers stay as they are, so the runs need no
// renumbering.
void CRichText::MatchFonts(CRichTextFontList* list)
{
    if (!list || m_aFontTable.GetSize() == 0 || m_aCharProps.GetSize() == 0)
        return;
    const long count = m_aFontTable.GetSize();
    for (long k = 0; k < count; ++k)
    {
        CFontTableItem& entry = m_aFontTable.GetData()[k];
        long bold = 0;
        long italic = 0;
        const long match = list->MatchFont(entry.m_csName, bold, italic);
        if (match < 0)
        {
            entry.m_csName = m_csDefaultFont;
            continue;
        }
        entry.m_csName = list->m_aFonts[match].m_csName;
        for (long r = 0; r < m_aCharProps.GetSize(); ++r)
        {
            CCharProp& run = m_aCharProps.GetData()[r];
            if (run.m_nFont != entry.m_nNumber)
                continue;
            // Styles are only added: a run already bold stays bold when the match reports none.
            if (bold)
                run.m_fBold = 1;
            if (italic)
                run.m_fItalic = 1;
        }
    }
}
