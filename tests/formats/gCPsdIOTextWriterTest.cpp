/*
 * Checks the version 5 text record that is written for Photoshop, first byte by byte and then by
 * reading it back. Make fills a CRichText from characters, runs and one paragraph, and Body
 * returns the bytes that WriteTextToPhotoshopV5 produced. Be16At and Be32At pick out single fields
 * where a whole comparison would be too long. The round trip goes through the layer-level writer
 * and reader, and the last test fixes the largest text the record accepts.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "FormatsTestSupport.h"
#include "PsdTextTestSupport.h"
#include "gCMemFile.h"
#include "gCPsdIO.h"
#include "gCPsdIOTextParser.h"

namespace
{
void Make(CRichText& text, const std::u16string& characters, const std::vector<SRun>& runs,
          CRichText::EAlignment alignment = CRichText::eAlignLeft)
{
    // A fatal failure inside a helper leaves just that helper, so this check is needed to stop
    // here as well.
    ASSERT_NO_FATAL_FAILURE(MakeRichText(text, characters, runs));
    CRichText::CParagraphProp paragraph;
    paragraph.m_eAlignment = alignment;
    // One paragraph from character 0, so its alignment applies to every line of the text.
    ASSERT_EQ(text.AddParagraphProperty(paragraph, 0), 0);
}

std::vector<uint8_t> Body(const CRichText& text, long expected = 0)
{
    gCMemFile file;
    // A wrong code is reported but does not stop the test, and the bytes are returned either way.
    EXPECT_EQ(gCPsdIOTextParser::WriteTextToPhotoshopV5(file, text), expected);
    return Contents(file);
}

uint32_t Be16At(const std::vector<uint8_t>& b, size_t at)
{
    // The index is not checked, so at + 1 must lie inside the vector.
    return uint32_t(b[at]) << 8 | b[at + 1];
}

uint32_t Be32At(const std::vector<uint8_t>& b, size_t at)
{
    return Be16At(b, at) << 16 | Be16At(b, at + 2);
}

TEST(PsdTextWriter, OneBoldUnderlinedRedRun)
{
    CRichText text;
    Make(text, u"Hi", {{0, 0, 12.0f, 1, 0, 1, 0xFFFF0000u}});
    const std::vector<uint8_t> b = Body(text);
    CBytes expected;
    expected.Be16(6).Be16(1).Be16(1).Be32(0);
    // The full name is family, hyphen and style: 9 + 1 + 13 = 23 characters. The underline goes
    // into the style name, where the reader looks for it.
    expected.U8(23).Text("Helvetica-BoldUnderline").U8(9).Text("Helvetica").U8(13).Text("BoldUnderline");
    expected.Be16(0).Be32(0);
    expected.Be16(1).Be16(1).Be16(1).Be32(12u << 16).Be32(0).Be32(0).Be32(0).Be32(0).U8(1).U8(0);
    expected.Be16(0).Be32(0xFFFF).Be32(2).Be32(0).Be32(0).Be32(0).Be32(0).Be16(1);
    expected.Be32(2).Be16(0).Be16(0).Be16('H').Be16(1).Be16('i').Be16(1);
    // RGB colour in 16-bit components: 0xFF widens to 0xFFFF, and the alpha of the run is not
    // stored.
    expected.Be16(0).Be16(0xFFFF).Be16(0).Be16(0).Be16(0).U8(1);
    EXPECT_EQ(b, expected.Get());
}

TEST(PsdTextWriter, LinesPlainStylesRightAlignmentAndHalfSizes)
{
    CRichText text;
    Make(text, u"A\nB", {{0, 1, 10.5f, 0, 0, 0, 0xFF000000u}}, CRichText::eAlignRight);
    const std::vector<uint8_t> b = Body(text);
    // Face: mark, type, "Times" twice, an empty style name.
    size_t at = 4;
    EXPECT_EQ(b[at + 6], 5);
    EXPECT_EQ(b[at + 6 + 6], 5);
    EXPECT_EQ(b[at + 6 + 12], 0);
    // Mark and type take 6 bytes, each "Times" 1 + 5, the empty name 1, and script with axis count
    // 6.
    at += 6 + 6 + 6 + 1 + 6;
    EXPECT_EQ(Be16At(b, at), 1u); // style count
    // Half points survive in 16.16 fixed point: 10.5 is 0x000A8000.
    EXPECT_EQ(Be32At(b, at + 6), uint32_t(10.5 * 65536));
    at += 2 + 26;
    EXPECT_EQ(Be16At(b, at + 26), 2u); // lines
    at += 28;
    EXPECT_EQ(Be32At(b, at), 2u);
    EXPECT_EQ(Be16At(b, at + 6), 0xFFFFu);
    EXPECT_EQ(Be16At(b, at + 12), 13u) << "the line feed is written as a carriage return";
    // An 8-byte line header and two characters of 4 bytes each, the line break included.
    at += 8 + 8;
    EXPECT_EQ(Be32At(b, at), 1u);
    EXPECT_EQ(Be16At(b, at + 6), 0xFFFFu);
}

TEST(PsdTextWriter, WhatIsWrittenReadsBack)
{
    CRichText text;
    // The second run covers characters 3 to 7 and so crosses the carriage return at 5; it must
    // come back as one run. All runs share a colour because the record holds a single one.
    Make(text, u"Hello\rWorld",
         {{0, 0, 12.0f, 1, 1, 0, 0xFF0000FFu}, {3, 1, 20.0f, 0, 0, 1, 0xFF0000FFu}, {8, 0, 9.0f, 0, 0, 0, 0xFF0000FFu}},
         CRichText::eAlignCentre);
    gCPsdIO::CLayerRecord record;
    // An eighth of a turn has both sine and cosine different from 0, so a swapped sign in the
    // matrix would read back as another angle.
    ASSERT_NO_FATAL_FAILURE(PlaceText(record, text, 40, 25, 0.125f));
    gCMemFile block;
    ASSERT_EQ(gCPsdIO::WriteTextLayerInfoV5(block, record), 0);
    const std::vector<uint8_t> bytes = Contents(block);
    ASSERT_GT(bytes.size(), 12u);
    // The block starts with 12 bytes of header, whose last four hold the length of what follows.
    // The reader expects to start after them.
    EXPECT_EQ(Be32At(bytes, 8), uint32_t(bytes.size() - 12));
    ASSERT_EQ(block.SetFilePos(12), 0);

    gCPsdIO::CLayerRecord back;
    ASSERT_EQ(gCPsdIO::ReadTextLayerInfo(block, back, gCPsdIO::FourCC("tySh")), 0);
    const gCPsdIO::CTextLayerData& data = *back.m_pTextData;
    EXPECT_EQ(data.m_Text.m_csText, gCString(u"Hello\rWorld"));
    EXPECT_NEAR(data.m_rX, 40.0f, 1e-4);
    EXPECT_NEAR(data.m_rY, 25.0f, 1e-4);
    EXPECT_NEAR(data.m_rRotation, 0.125f, 1e-4);
    ASSERT_EQ(data.m_Text.m_aCharProps.GetSize(), 3);
    const struct
    {
        int32_t nFirst;
        const char16_t* sFont;
        float rSize;
        uint8_t fBold, fItalic, fUnderline;
    } expected[] = {{0, u"Helvetica", 12.0f, 1, 1, 0}, {3, u"Times", 20.0f, 0, 0, 1}, {8, u"Helvetica", 9.0f, 0, 0, 0}};
    // Lets GetFont be called on the const view; the record behind it is not const.
    auto& readText = const_cast<CRichText&>(data.m_Text);
    for (long k = 0; k < 3; ++k)
    {
        SCOPED_TRACE(k);
        const CRichText::CCharProp& run = data.m_Text.m_aCharProps.GetData()[k];
        EXPECT_EQ(run.m_nFirstChar, expected[k].nFirst);
        ASSERT_NE(readText.GetFont(run.m_nFont), nullptr);
        EXPECT_EQ(readText.GetFont(run.m_nFont)->m_csName, gCString(expected[k].sFont));
        EXPECT_FLOAT_EQ(run.m_rSize, expected[k].rSize);
        EXPECT_EQ(run.m_fBold, expected[k].fBold);
        EXPECT_EQ(run.m_fItalic, expected[k].fItalic);
        EXPECT_EQ(run.m_fUnderline, expected[k].fUnderline);
        EXPECT_EQ(run.m_pxColour & 0xFFFFFF, 0x0000FFu);
    }
    ASSERT_GE(data.m_Text.m_aParagraphProps.GetSize(), 1);
    EXPECT_EQ(data.m_Text.m_aParagraphProps.GetData()[0].m_eAlignment, CRichText::eAlignCentre);
}

TEST(PsdTextWriter, TextsTheRecordCannotHoldAreNotWritten)
{
    CRichText text;
    // One character more than a 16-bit count can hold: code 6, and nothing is written.
    Make(text, std::u16string(65536, u'a'), {{0, 0, 12.0f, 0, 0, 0, 0xFF000000u}});
    EXPECT_TRUE(Body(text, 6).empty());

    gCPsdIO::CLayerRecord record;
    ASSERT_NO_FATAL_FAILURE(PlaceText(record, text));
    gCMemFile block;
    // At layer level the same text is no failure: the call returns 0 and leaves the block out, so
    // the file stays empty.
    EXPECT_EQ(gCPsdIO::WriteTextLayerInfoV5(block, record), 0);
    EXPECT_EQ(block.GetSize(), 0u);

    // 65535 characters is the largest length accepted.
    Make(text, std::u16string(65535, u'a'), {{0, 0, 12.0f, 0, 0, 0, 0xFF000000u}});
    EXPECT_FALSE(Body(text).empty());
}
} // namespace
