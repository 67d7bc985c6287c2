#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "CRichText.h"
#include "gCPsdIO.h"

// One character run of a test text: where it starts, its font (0 Helvetica,
// 1 Times), size, styles and colour.
struct SRun
{
    int32_t nFirst;
    int32_t nFont;
    float rSize;
    uint8_t fBold, fItalic, fUnderline;
    uint32_t nColour;
};

// The text afresh: the two fonts, the characters and the runs.
inline void MakeRichText(CRichText& text, const std::u16string& characters,
                         const std::vector<SRun>& runs)
{
    text.Reset();
    for (const char16_t* name : {u"Helvetica", u"Times"})
    {
        CRichText::CFontTableItem font;
        font.m_nNumber = int32_t(text.m_aFontTable.GetSize());
        font.m_csName = gCString(name);
        ASSERT_EQ(text.AddFontTableEntry(font), 0);
    }
    text.m_csText = gCString(characters.c_str());
    for (const SRun& r : runs)
    {
        CRichText::CCharProp run;
        run.m_nFirstChar = r.nFirst;
        run.m_nFont = r.nFont;
        run.m_rSize = r.rSize;
        run.m_fBold = r.fBold;
        run.m_fItalic = r.fItalic;
        run.m_fUnderline = r.fUnderline;
        run.m_pxColour = r.nColour;
        ASSERT_EQ(text.AddCharacterProperty(run, 0), 0);
    }
}

// A text layer's record holding the text, placed at (x, y) and turned by
// the rotation.
inline void PlaceText(gCPsdIO::CLayerRecord& record, const CRichText& text, float x = 0,
                      float y = 0, float rotation = 0)
{
    record.m_pTextData = std::make_unique<gCPsdIO::CTextLayerData>();
    ASSERT_EQ(record.m_pTextData->m_Text.SetText(text), 0);
    record.m_pTextData->m_rX = x;
    record.m_pTextData->m_rY = y;
    record.m_pTextData->m_rRotation = rotation;
}
