/*
 * Checks how text layers are read from both Photoshop type blocks: the version 5 'tySh' record and
 * the descriptor-based 'TySh'. Small builders put the big-endian bytes together, each body
 * starting with Transform, and Read hands the result to ReadTextLayerInfo with the key that
 * selects the format. The tests then inspect the text data left in the layer record, or the error
 * code when the body is refused. Descriptors, their headers and their keys are also read directly,
 * to check where the reader stops and what it returns.
 */
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "FormatsTestSupport.h"
#include "gCMemFile.h"
#include "gCPsdIO.h"

namespace
{
// Writes the bit pattern of the double, high word first. Going through an integer makes the bytes
// independent of the host's byte order: 1.0 becomes 3F F0 and six zero bytes.
CBytes& BeDouble(CBytes& b, double v)
{
    uint64_t bits = 0;
    std::memcpy(&bits, &v, 8);
    return b.Be32(uint32_t(bits >> 32)).Be32(uint32_t(bits));
}

// Version 1 and the transform.
CBytes Transform(double xx, double xy, double yx, double yy, double tx, double ty)
{
    // Always 50 bytes: two for the version and six doubles of eight. The last two doubles are the
    // position.
    CBytes b;
    b.Be16(1);
    for (double v : {xx, xy, yx, yy, tx, ty})
        BeDouble(b, v);
    return b;
}

CBytes Pascal(const std::string& s)
{
    // The length is a single byte, so a name can have at most 255 characters. No padding follows.
    CBytes b;
    return b.U8(uint32_t(s.size())).Text(s);
}

struct SLine
{
    // The style is the mark of a style in the record, not an index from 0; Version5 defines just
    // mark 1.
    std::u16string sText;
    uint16_t nAlignment = 0;
    uint16_t nStyle = 1;
};

// A version-5 body: one face (mark 1, family "Serif") of the style name,
// one style (mark 1, face 1, 12 points), the lines, the colour.
CBytes Version5(const std::string& styleName, const std::vector<SLine>& lines, uint16_t space = 0,
                std::vector<uint16_t> colour = {0xFFFF, 0, 0, 0})
{
    CBytes b;
    // The second number is the face count; a 0 there is what the refusal test uses.
    b.Be16(6).Be16(1);
    b.Be16(1).Be32(0).Append(Pascal("Serif-Font")).Append(Pascal("Serif")).Append(Pascal(styleName));
    b.Be16(0).Be32(1).Be32(0); // script, one design axis
    // The size is 16.16 fixed point, so 12 points are stored as 0x000C0000. Style count, mark and
    // face come before it.
    b.Be16(1).Be16(1).Be16(1).Be32(12u << 16);
    for (int k = 0; k < 18; ++k)
        b.U8(0);
    b.Be16(0);
    for (int k = 0; k < 6; ++k)
        b.Be32(0);
    b.Be16(uint32_t(lines.size()));
    // Each line carries its own length and alignment, and each character is followed by its style
    // mark, so a character takes four bytes.
    for (const SLine& line : lines)
    {
        b.Be32(uint32_t(line.sText.size())).Be16(0).Be16(line.nAlignment);
        for (char16_t c : line.sText)
            b.Be16(c).Be16(line.nStyle);
    }
    // Four components are written whatever the space, because the record has a fixed size; spaces
    // that need fewer leave the rest at 0.
    b.Be16(space);
    for (uint16_t c : colour)
        b.Be16(c);
    return b.U8(0);
}

long Read(const CBytes& body, uint32_t key, gCPsdIO::CLayerRecord& record)
{
    gCMemFile file;
    Fill(file, body.Get());
    return gCPsdIO::ReadTextLayerInfo(file, record, key);
}

// The two keys differ only in the case of the first letter but select different body layouts.
constexpr uint32_t kTySh5 = gCPsdIO::FourCC("tySh");
constexpr uint32_t kTySh = gCPsdIO::FourCC("TySh");

TEST(PsdText, StyleNamesGiveTheFacesFlags)
{
    // The version 5 style has no flags that these tests set, so weight, slant and underline must
    // come from words in the face's style name. Black counts as bold and Oblique as italic.
    const struct
    {
        const char* sName;
        uint8_t fBold, fItalic, fUnderline;
    } cases[] = {
        {"Bold Italic", 1, 1, 0}, {"Black Oblique", 1, 1, 0}, {"Underlined", 0, 0, 1}, {"Regular", 0, 0, 0}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.sName);
        gCPsdIO::CLayerRecord record;
        ASSERT_EQ(Read(Transform(1, 0, 0, 1, 5, 6).Append(Version5(c.sName, {{u"Hi"}})), kTySh5, record), 0);
        CRichText& text = record.m_pTextData->m_Text;
        EXPECT_EQ(text.m_csText, gCString(u"Hi"));
        ASSERT_EQ(text.m_aCharProps.GetSize(), 1);
        const CRichText::CCharProp& run = text.m_aCharProps.GetData()[0];
        EXPECT_EQ(run.m_fBold, c.fBold);
        EXPECT_EQ(run.m_fItalic, c.fItalic);
        EXPECT_EQ(run.m_fUnderline, c.fUnderline);
        EXPECT_FLOAT_EQ(run.m_rSize, 12.0f);
        // The default colour of Version5, full red in RGB, with alpha added.
        EXPECT_EQ(run.m_pxColour, 0xFFFF0000u);
        EXPECT_EQ(record.m_pTextData->m_rX, 5.0f);
        EXPECT_EQ(record.m_pTextData->m_rY, 6.0f);
    }
}

TEST(PsdText, LinesGiveParagraphsAndOneStyleKeepsOneRun)
{
    gCPsdIO::CLayerRecord record;
    // Alignment 0xFFFF is -1 as a signed number and means right; 5 is no known alignment and falls
    // back to left. The carriage return belongs to the first line, so the second paragraph starts
    // at character 3. Both lines use style 1, hence a single run.
    ASSERT_EQ(Read(Transform(1, 0, 0, 1, 0, 0).Append(Version5("Regular", {{u"ab\r", 0xFFFF}, {u"cd", 5}})), kTySh5,
                   record),
              0);
    CRichText& text = record.m_pTextData->m_Text;
    EXPECT_EQ(text.m_csText, gCString(u"ab\rcd"));
    EXPECT_EQ(text.m_aCharProps.GetSize(), 1);
    ASSERT_GE(text.m_aParagraphProps.GetSize(), 2);
    EXPECT_EQ(text.m_aParagraphProps.GetData()[0].m_eAlignment, CRichText::eAlignRight);
    EXPECT_EQ(text.m_aParagraphProps.GetData()[1].m_eAlignment, CRichText::eAlignLeft);
    EXPECT_EQ(text.m_aParagraphProps.GetData()[1].m_nFirstChar, 3);
}

TEST(PsdText, Version5ColoursAreOpaqueInEverySpace)
{
    // The record keeps no alpha; text read with alpha 0 would not show.
    const struct
    {
        const char* name;
        uint16_t space;
        std::vector<uint16_t> stored;
        uint32_t colour;
    } cases[] = {
        {"RGB", 0, {0xFFFF, 0x8000, 0x1234, 0}, 0xFFFF8012u},
        {"HSV white", 1, {0, 0, 0xFFFF, 0}, 0xFFFFFFFFu},
        {"CMYK", 2, {0x4000, 0, 0xFFFF, 0x1000}, 0xFFAFEF00u},
        {"grey", 4, {0x8000, 0, 0, 0}, 0xFF808080u},
        {"HLS white", 5, {0, 0, 0xFFFF, 0}, 0xFFFFFFFFu},
        {"a space the format does not define", 9, {0xFFFF, 0xFFFF, 0xFFFF, 0}, 0xFF000000u},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        gCPsdIO::CLayerRecord record;
        ASSERT_EQ(Read(Transform(1, 0, 0, 1, 0, 0).Append(Version5("Regular", {{u"Hi"}}, c.space, c.stored)), kTySh5,
                       record),
                  0);
        const CRichText& text = record.m_pTextData->m_Text;
        ASSERT_EQ(text.m_aCharProps.GetSize(), 1);
        EXPECT_EQ(text.m_aCharProps.GetData()[0].m_pxColour, c.colour);
    }
}

TEST(PsdText, RotationAndScaleComeFromTheTransform)
{
    // Rotation is counted in whole turns, so 0.5 is half a turn and the quarter-turn matrix 0 1 -1
    // 0 reads as 0.75. The matrix's scale goes into the font size: 12 points scaled by 2 read as
    // 24.
    const struct
    {
        double xx, xy, yx, yy;
        float rRotation, rSize;
    } cases[] = {
        {1, 0, 0, 1, 0.0f, 12.0f},
        {2, 0, 0, 2, 0.0f, 24.0f},
        {0, 1, -1, 0, 0.75f, 12.0f},
        // Scaled and turned half a turn: the normalised cosine is -1.
        {-2, 0, 0, -2, 0.5f, 24.0f},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.rRotation);
        gCPsdIO::CLayerRecord record;
        ASSERT_EQ(Read(Transform(c.xx, c.xy, c.yx, c.yy, 0, 0).Append(Version5("Regular", {{u"A"}})), kTySh5, record),
                  0);
        EXPECT_NEAR(record.m_pTextData->m_rRotation, c.rRotation, 1e-5);
        EXPECT_FLOAT_EQ(record.m_pTextData->m_Text.m_aCharProps.GetData()[0].m_rSize, c.rSize);
    }
}

TEST(PsdText, BlocksWithoutFacesOrStylesAreRefused)
{
    CBytes noFaces = Transform(1, 0, 0, 1, 0, 0);
    // The body ends right after the face count of 0, so the reader must refuse it there, with code
    // 5.
    noFaces.Be16(6).Be16(0);
    gCPsdIO::CLayerRecord record;
    EXPECT_EQ(Read(noFaces, kTySh5, record), 5);
}

// A descriptor from its class name: an empty name, the class id and the
// items.
CBytes Descriptor(const char* id, uint32_t count, const CBytes& items)
{
    CBytes b;
    // The empty name is one UTF-16 unit, the terminating zero. The 0 before the id says that a
    // four-character code follows, so the id must have exactly four characters.
    b.Be32(1).Be16(0).Be32(0).Text(id).Be32(count);
    return b.Append(items);
}

CBytes Key(const std::string& key)
{
    CBytes b;
    // Four-character keys are marked by length 0; others state their length, so "EngineData"
    // follows a 10.
    if (key.size() == 4)
        return b.Be32(0).Text(key);
    return b.Be32(uint32_t(key.size())).Text(key);
}

// A 'TySh' body: the text descriptor with the items, then the warp
// descriptor.
CBytes DescriptorBlock(uint16_t textVersion, uint32_t count, const CBytes& items)
{
    // The position 30, 40 lets tests tell a transform that was taken from one that was left at 0.
    CBytes b = Transform(1, 0, 0, 1, 30, 40);
    b.Be16(textVersion).Be32(16).Append(Descriptor("TxLr", count, items));
    CBytes warp;
    warp.Append(Key("warpValue")).Text("doub");
    BeDouble(warp, 0);
    b.Be16(1).Be32(16).Append(Descriptor("warp", 1, warp));
    return b;
}

TEST(PsdText, DescriptorItemsOfEveryTypeArePassedOver)
{
    CBytes items;
    // Each item has a different size rule, so a wrong step over one would put the reader off the
    // EngineData item at the end. The count of 4 passed to DescriptorBlock must match the items
    // appended here.
    items.Append(Key("Sz  ")).Text("UntF").Text("#Pnt");
    BeDouble(items, 12);
    items.Append(Key("list")).Text("VlLs").Be32(2).Text("long").Be32(7).Text("bool").U8(1);
    items.Append(Key("Txt ")).Text("TEXT").Be32(2).Be16('H').Be16('i');
    static const char kEngine[] = "<<\n/EngineDict\n<<\n/Text (\xFE\xFF\x00H\x00i)\n>>\n>>";
    // The length is given explicitly because the UTF-16 text contains zero bytes, where a plain C
    // string would stop. The 1 removes the literal's own terminator.
    const std::string engine(kEngine, sizeof kEngine - 1);
    items.Append(Key("EngineData")).Text("tdta").Be32(uint32_t(engine.size())).Text(engine);
    gCPsdIO::CLayerRecord record;
    ASSERT_EQ(Read(DescriptorBlock(50, 4, items), kTySh, record), 0);
    EXPECT_EQ(record.m_pTextData->m_Text.m_csText, gCString(u"Hi"));
    // The warp descriptor after the text's was found where it lies: the
    // transform's position was taken.
    EXPECT_EQ(record.m_pTextData->m_rX, 30.0f);
    EXPECT_EQ(record.m_pTextData->m_rY, 40.0f);
}

TEST(PsdText, ADescriptorLeavesTheStreamAfterItself)
{
    // One item per row, each with its own length rule: raw data by byte count, unit floats as a
    // count of doubles, and references, enumerations and nested descriptors built from keys.
    const std::vector<std::pair<const char*, CBytes>> items = {
        {"tdta elsewhere", CBytes().Append(Key("data")).Text("tdta").Be32(3).Text("xyz")},
        {"unit floats", CBytes().Append(Key("pts ")).Text("UnFl").Text("#Pxl").Be32(2).Be32(0).Be32(0).Be32(0).Be32(0)},
        {"reference", CBytes().Append(Key("ref ")).Text("obj ").Be32(1).Text("prop").Be32(1).Be16(0).Append(Key("Lyr ")).Append(Key("Nm  "))},
        {"enum", CBytes().Append(Key("Ornt")).Text("enum").Append(Key("Ornt")).Append(Key("Hrzn"))},
        {"nested", CBytes().Append(Key("TxtC")).Text("Objc").Append(Descriptor("null", 1, CBytes().Append(Key("Hrzn")).Text("long").Be32(1)))},
    };
    for (const auto& item : items)
    {
        SCOPED_TRACE(item.first);
        CBytes bytes = Descriptor("warp", 1, item.second);
        // Four bytes that belong to nobody: a reader that stops too early or too late misses the
        // position Size() - 4.
        bytes.Text("END!");
        gCMemFile file;
        Fill(file, bytes.Get());
        gCPsdIO::CLayerRecord record;
        ASSERT_EQ(gCPsdIO::ReadDescriptor(file, record, gCPsdIO::FourCC("warp")), 0);
        EXPECT_EQ(file.GetFilePos(), int64_t(bytes.Size() - 4));
    }
}

TEST(PsdText, AnUnknownTextVersionLeavesAnEmptyTextInPlace)
{
    gCPsdIO::CLayerRecord record;
    // Version 51 in place of 50 is no error: the call succeeds and creates the text data, but
    // neither text nor position is filled in, although the transform says 30.
    ASSERT_EQ(Read(DescriptorBlock(51, 0, CBytes()), kTySh, record), 0);
    ASSERT_TRUE(record.m_pTextData);
    EXPECT_TRUE(record.m_pTextData->m_Text.m_csText.IsEmpty());
    EXPECT_EQ(record.m_pTextData->m_rX, 0.0f);
}

TEST(PsdText, ShortEngineDataIsRefused)
{
    CBytes items;
    // The stated length of 4 matches the bytes, so the refusal with code 16 is not caused by a
    // cut-off stream.
    items.Append(Key("EngineData")).Text("tdta").Be32(4).Text("<<>>");
    gCPsdIO::CLayerRecord record;
    EXPECT_EQ(Read(DescriptorBlock(50, 1, items), kTySh, record), 16);
}

TEST(PsdText, DescriptorKeysAndHeaders)
{
    CBytes bytes;
    bytes.Text("Objc").Be32(1).Be16(0).Append(Key("TxLr")).Be32(3);
    gCMemFile file;
    Fill(file, bytes.Get());
    gCString name;
    char key[256];
    uint32_t count = 0;
    ASSERT_EQ(gCPsdIO::ReadObjDescriptorHeader(file, name, gCPsdIO::FourCC("TxLr"), key, count), 0);
    EXPECT_EQ(count, 3u);
    (void)file.SetFilePos(0);
    // The same bytes read again from the start, but with another class expected: the mismatch
    // gives code 17.
    EXPECT_EQ(gCPsdIO::ReadObjDescriptorHeader(file, name, gCPsdIO::FourCC("warp"), key, count), 17);

    gCMemFile keyFile;
    Fill(keyFile, Key("textGridding").Get());
    // Starts at 1 so that the test can see it cleared: a key of other than four characters gives
    // id 0 and is returned as text.
    uint32_t id = 1;
    ASSERT_EQ(gCPsdIO::ReadDescriptorKey(keyFile, id, key), 0);
    EXPECT_EQ(id, 0u);
    EXPECT_STREQ(key, "textGridding");
}
} // namespace
