/*
 * Tests tool preset files from both ends: presets are written from fake tools and settings and
 * read back, or files are built byte by byte from tagged records and offered to the reader. The
 * fixture puts a fake backbone and a recording UI in place, so a test sees which settings,
 * commands and notices an activation causes. Reading fills a preset object, and activating it then
 * acts on the tool in hand, so tests read first and change the backbone's settings in between.
 * Across the refusals, 6 answers content that is not a usable preset and 16 answers data that is
 * cut or damaged.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "CFakeBackbone.h"
#include "CFakeScriptManager.h"
#include "CImNav.h"
#include "CImage.h"
#include "CMemBlock.h"
#include "CQK3ToolPreset.h"
#include "CQK3UIManagerFace.h"
#include "CRawImageCodec.h"
#include "CRecordingModule.h"
#include "CTempFolder.h"
#include "CTestTool.h"
#include "ImagePixels.h"
#include "ToolPresetFile.h"
#include "MessageIds.h"
#include "gCFRef.h"
#include "gCFile.h"
#include "gCMemFile.h"

namespace
{
using Bytes = std::vector<uint8_t>;

// Tool types and tool commands are separate numbers: Choose stores a type as the current tool,
// while the UI is sent a command and the file is resolved to one.
constexpr long kOilBrush = 4900;
constexpr long kPencil = 4901;
// Above the largest int32_t, so where long has 64 bits this stays positive while the preset's
// 32-bit field is negative. Comparisons with m_nToolCommand therefore need the cast value, and
// those with the recorded commands need this one.
constexpr long kOilBrushCommand = 0xB2DFA06E;
constexpr int32_t kOilBrushID = int32_t(0xB2DFA06E); // as the preset keeps it
constexpr long kPencilCommand = 0xB2DFA06F;

// Appends n raw bytes in the byte order of the machine, with no padding or terminator. Everything
// the builders below produce goes through here or through plain copies of its output.
void Put(Bytes& out, const void* p, size_t n)
{
    const auto* b = static_cast<const uint8_t*>(p);
    out.insert(out.end(), b, b + n);
}

// One record: a 4-byte tag, an 8-byte length, then the payload. A length other than -1 is declared
// as given even when it disagrees with the payload, which is how the tests forge damaged files.
// Because -1 means "use the real size", a declared length of -1 cannot be made; the negative case
// uses -4.
Bytes Record(int32_t tag, const Bytes& payload, int64_t length = -1)
{
    Bytes out;
    Put(out, &tag, 4);
    const int64_t declared = length == -1 ? int64_t(payload.size()) : length;
    Put(out, &declared, 8);
    out.insert(out.end(), payload.begin(), payload.end());
    return out;
}

// UTF-16 code units without a terminator, two bytes each: "Pencil\r\n" is 8 units and gives 16
// bytes. Callers add the line end themselves.
Bytes Text(const std::u16string& text)
{
    Bytes out;
    Put(out, text.data(), text.size() * 2);
    return out;
}

Bytes Int(int32_t value)
{
    Bytes out;
    Put(out, &value, 4);
    return out;
}

Bytes Join(std::initializer_list<Bytes> parts)
{
    Bytes out;
    for (const Bytes& p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

// The two records a readable preset starts with. With the defaults they take 68 bytes: 12 + 40 for
// the text and 12 + 4 for the version.
Bytes Header(const std::u16string& text = u"Pigmora3ToolPreset\r\n", int32_t version = 2)
{
    return Join({Record(1, Text(text)), Record(2, Int(version))});
}

// An icon in the tests' own image format, its first pixel telling it apart.
Bytes IconBytes(int32_t width, uint32_t first, int32_t height = 1)
{
    // Four 32-bit values come before the pixels, so an icon takes 16 + 4 * width * height bytes; a
    // 3 by 1 icon is 28.
    Bytes out = Int(int32_t(CRawImageCodec::kMagic));
    for (int32_t v : {width, height, 32})
        Put(out, &v, 4);
    // The count is formed in 64 bits, so a large width and height cannot overflow it.
    for (int64_t x = 0; x < int64_t(width) * height; ++x)
    {
        const uint32_t pixel = x == 0 ? first : 0xFF000000u;
        Put(out, &pixel, 4);
    }
    return out;
}

// Answers ExecuteCommand by keeping the command.
class CCommandRecorder : public CQK3UIManagerFace
{
public:
    long EndToolTip(long, long) override { return 0; }
    CWidget* ControlRoot() override { return nullptr; }
    CQK3ReferenceManagerFace* ReferenceManager() override { return nullptr; }
    // Keeps the id and does nothing else: no tool is selected. A test that needs the effect of a
    // tool command has to call Choose itself.
    long ExecuteCommand(long id, int64_t, gCCmdTarget*, long) override
    {
        m_aCommands.push_back(id);
        return 0;
    }
    long ProcessData(uint32_t id, const void* data, int64_t, long) override
    {
        m_aNotices.push_back(id);
        m_aNoticeData.push_back(data);
        return 0;
    }
    // Notices and their data are pushed together, so equal indexes in the two lists belong to the
    // same notice. The data pointers are kept for comparing and are not followed.
    std::vector<long> m_aCommands;
    std::vector<uint32_t> m_aNotices;
    std::vector<const void*> m_aNoticeData;
};

// Keeps the last recorded preset change, so a test can tell whether and with what an activation
// was recorded.
class CPresetScript : public CFakeScriptManager
{
public:
    long ScriptToolPresetChange(uint32_t type, const gCString& name, const gCMemFile& data) override
    {
        m_nType = type;
        m_csName = name;
        m_nBytes = int64_t(const_cast<gCMemFile&>(data).Length());
        return 0;
    }
    uint32_t m_nType = 0;
    gCString m_csName;
    // Starts at -1 rather than 0, so a call that never came differs from one with empty data.
    int64_t m_nBytes = -1;
};

// Makes test tools of any type, as the backbone's factory does.
CToolBaseFace* MakeTestTool(long type)
{
    return new CTestTool(type);
}

class CQK3ToolPresetTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The two sizes differ, so a size found on a tool shows which preset it came from. The oil
        // brush starts as the tool in hand.
        m_Oil.SetToolSize(0.7f);
        m_Pencil.SetToolSize(0.25f);
        Choose(kOilBrush, &m_Oil);
        m_Backbone.StoreSetting(msgMainColourHLS, C3RPoint(0.1f, 0.2f, 0.3f));
        m_Backbone.StoreSetting(msgSecondaryColourHLS, C3RPoint(0.4f, 0.5f, 0.6f));
        m_Backbone.StoreSetting(msgSetCurrentMetallicity, 0.75f);
        m_Backbone.m_fnMakeTool = MakeTestTool;
    }

    // Type and tool are two settings and have to change together, or the backbone would name one
    // tool and hand out another. The tool is passed by pointer and must outlive its use.
    void Choose(long type, CToolBase* tool)
    {
        m_Backbone.StoreSetting(msgCurrentToolType, int32_t(type));
        m_Backbone.StoreSetting(msgCurrentTool, tool);
    }

    gCFRef Ref(const char* name) const { return gCFRef(gCString((m_Folder.Native(name)).c_str())); }

    // Replaces any file of that name, so loops can reuse one name. The stream is destroyed on
    // return, which flushes the bytes before the caller opens the file.
    gCFRef WriteBytes(const char* name, const Bytes& bytes) const
    {
        std::ofstream out(m_Folder.Native(name), std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        return Ref(name);
    }

    Bytes ReadBytes(const char* name) const
    {
        std::ifstream in(m_Folder.Native(name), std::ios::binary);
        return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    // A preset of the tool written to a file through WritePreset.
    gCFRef WritePreset(const char* name, CQK3ToolPreset& preset, CToolBase* tool)
    {
        gCFRef ref = Ref(name);
        gCFile file;
        // Non-fatal checks are used because a fatal one returns without a value, which does not
        // compile in a function returning a reference. The file is closed before the caller reads
        // it.
        EXPECT_EQ(file.Open(&ref, 3), 0);
        EXPECT_EQ(preset.WritePreset(&file, tool), 0);
        EXPECT_EQ(file.Close(), 0);
        return ref;
    }

    CRawImageCodec m_Codec;
    // The order of these members matters: each scope takes the address of the fake declared just
    // before it, and destruction runs backwards, so a scope ends while its fake still exists.
    CFakeBackbone m_Backbone;
    CScopedBackboneModule m_BackboneScope{&m_Backbone};
    CCommandRecorder m_UI;
    CScopedUIModule m_UIScope{&m_UI};
    CTestTool m_Oil{kOilBrush};
    CTestTool m_Pencil{kPencil};
    CTempFolder m_Folder;
};

TEST_F(CQK3ToolPresetTest, WrittenPresetReadsBackWhole)
{
    CImage icon(3, 2);
    {
        // Gives the six pixels six different colours, from 0x010203 at the first to 0x060C12 at
        // the last, so swapped rows or columns would show. The block ends the navigator before the
        // icon is used.
        CImNav nav(&icon);
        for (int32_t y = 0; y < 2; ++y)
            for (int32_t x = 0; x < 3; ++x)
                nav.Row(y)[x] = CPixel(0xFF000000u | uint32_t(0x10203 * (1 + x + 3 * y)));
    }
    CQK3ToolPreset written;
    ASSERT_EQ(written.SetIcon(&icon), 0);
    // A preset read from a file without this flag has 1, so finding 0 after reading proves the
    // value came from the file.
    written.m_fApplySize = 0;
    written.m_fApplyColour = 0; // the colours are written all the same
    // With no tool given, the current one is written; the oil brush's command and settings are
    // expected below.
    const gCFRef ref = WritePreset("oil.preset", written, nullptr);

    CQK3ToolPreset read;
    ASSERT_EQ(read.ReadPreset(const_cast<gCFRef*>(&ref), 0), 0);
    EXPECT_EQ(read.m_fLoaded, 1);
    EXPECT_EQ(read.m_nToolCommand, kOilBrushID);
    EXPECT_EQ(read.m_fApplySize, 0);
    EXPECT_EQ(read.m_fApplyColour, 0);
    EXPECT_EQ(read.m_ptColour.x, 0.1f);
    EXPECT_EQ(read.m_ptColour.z, 0.3f);
    EXPECT_EQ(read.m_ptColour2.y, 0.5f);
    EXPECT_EQ(read.m_rMetallic, 0.75f);
    gCMemFile expected;
    ASSERT_EQ(m_Oil.SaveToolData(expected), 0);
    ASSERT_NE(read.m_pToolData, nullptr);
    // Must be fatal: memcmp below reads this many bytes from both blocks and would run past the
    // shorter one.
    ASSERT_EQ(read.m_pToolData->Length(), expected.Length());
    EXPECT_EQ(std::memcmp(read.m_pToolData->GetBlock()->m_pData, expected.GetBlock()->m_pData,
                          size_t(expected.Length())),
              0);
    ASSERT_NE(read.m_pIcon, nullptr);
    EXPECT_EQ(Pixels(*read.m_pIcon), Pixels(icon));
    // The name comes from the file's name without its extension, not from the "Oil Brush"
    // identifier stored inside.
    EXPECT_EQ(read.Name(), gCString(u"oil"));
    EXPECT_EQ(read.FilePath(), ref.FileReference());
}

TEST_F(CQK3ToolPresetTest, FileBeginsWithHeaderAndVersion)
{
    CQK3ToolPreset preset;
    (void)WritePreset("bytes.preset", preset, &m_Pencil);
    const Bytes bytes = ReadBytes("bytes.preset");
    const Bytes expected = Join({Record(1, Text(u"Pigmora3ToolPreset\r\n")), Record(2, Int(2))});
    ASSERT_GE(bytes.size(), expected.size());
    EXPECT_EQ(Bytes(bytes.begin(), bytes.begin() + long(expected.size())), expected);
    // Spelled out byte by byte because Record uses the machine's own order and would agree with
    // the writer whatever that was. 0x28 is 40, the 20 UTF-16 units of the header text, lowest
    // byte first.
    const Bytes start = {0x01, 0, 0, 0, 0x28, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(Bytes(bytes.begin(), bytes.begin() + 12), start);
    // No icon, so the identifier follows the version.
    const Bytes identifier = Record(4, Text(u"Pencil\r\n"));
    EXPECT_EQ(Bytes(bytes.begin() + long(expected.size()), bytes.begin() + long(expected.size() + identifier.size())),
              identifier);
}

TEST_F(CQK3ToolPresetTest, IdentifiersAreFoundWhateverTheirCase)
{
    const struct
    {
        const char16_t* name;
        long command;
    } cases[] = {
        {u"watercolour", 0xB2DFA07D}, {u"WaterColour", 0xB2DFA07D}, {u"CRAYON", 0xB2DFA074},
        {u"Fill Tool", 0xB2DFA07B},   {u"sticker GUN", 0xB2DFA07A}, {u"oil brush", kOilBrushCommand},
        {u"Pencil", kPencilCommand},  {u"Brush of old", -1},
        // Only a tool's command: activating the preset would run it.
        {u"Close Application", -1},   {u"File Save", -1},
    };
    // An unknown name still reads with success and gives -1. That differs from a file without any
    // identifier, which leaves the command at 0.
    for (size_t i = 0; i < std::size(cases); ++i)
    {
        const auto& c = cases[i];
        SCOPED_TRACE(i);
        const gCFRef ref = WriteBytes("named.preset", Join({Header(), Record(4, Text(std::u16string(c.name) + u"\r\n"))}));
        CQK3ToolPreset preset;
        ASSERT_EQ(preset.ReadPreset(const_cast<gCFRef*>(&ref), 1), 0);
        EXPECT_EQ(preset.m_nToolCommand, int32_t(c.command));
        EXPECT_EQ(preset.m_fLoaded, 0); // the settings were skipped
    }
}

// White space around the header text is ignored, but its case counts, unlike that of tool
// identifiers. The header must be the first record and the version must follow it as exactly 2:
// both 1 and 3 are refused. IsPresetFile answers from the header alone, so a file can be a preset
// file and still fail to read.
TEST_F(CQK3ToolPresetTest, HeaderAndVersionAreChecked)
{
    const struct
    {
        Bytes bytes;
        long result;
        long isPreset; // the version is not looked at
    } cases[] = {
        {Header(u" \t Pigmora3ToolPreset\r\n"), 0, 1},
        {Header(u"Pigmora3ToolPreset\r\n\r\n"), 0, 1},
        {Header(u"pigmora3toolpreset\r\n"), 6, 0},
        {Header(u"Pigmora3ToolPresetX\r\n"), 6, 0},
        {Header(u"\r\n"), 6, 0},
        {Header(u"Pigmora3ToolPreset\r\n", 1), 6, 1},
        {Header(u"Pigmora3ToolPreset\r\n", 3), 6, 1},
        {Join({Record(2, Int(2)), Record(1, Text(u"Pigmora3ToolPreset\r\n"))}), 6, 0},
        {Join({Record(1, Text(u"Pigmora3ToolPreset\r\n")), Record(4, Text(u"Pencil\r\n"))}), 6, 1},
    };
    for (size_t i = 0; i < std::size(cases); ++i)
    {
        SCOPED_TRACE(i);
        const gCFRef ref = WriteBytes("header.preset", cases[i].bytes);
        CQK3ToolPreset preset;
        EXPECT_EQ(preset.ReadPreset(const_cast<gCFRef*>(&ref), 0), cases[i].result);
        // IsPresetFile takes a non-const reference pointer, so it gets a copy.
        gCFRef copy = ref;
        EXPECT_EQ(CQK3ToolPreset::IsPresetFile(&copy), cases[i].isPreset);
    }
}

// The records after the version are optional for reading and leave their defaults when absent.
// Activation needs more: with no identifier the command stays 0 and the answer is 6, with no
// settings notice sent.
TEST_F(CQK3ToolPresetTest, FileEndingAfterVersionReadsButCannotBeActivated)
{
    const gCFRef ref = WriteBytes("bare.preset", Header());
    CQK3ToolPreset preset;
    ASSERT_EQ(preset.ReadPreset(const_cast<gCFRef*>(&ref), 0), 0);
    EXPECT_EQ(preset.m_fApplySize, 1);
    EXPECT_EQ(preset.m_fApplyColour, 0);
    EXPECT_EQ(preset.m_nToolCommand, 0);
    EXPECT_EQ(preset.m_rMetallic, -1.0f);
    EXPECT_EQ(preset.m_pToolData, nullptr);
    EXPECT_EQ(preset.ActivatePreset(), 6);
    EXPECT_EQ(m_Backbone.CountOf(msgToolSettingsLoaded), 0);
}

// A length is checked against the bytes left before it is used. INT64_MAX would overflow if added
// to a position, and -4 would move the reader backwards. The last case declares its length
// truthfully, but 2 bytes are too few for the flag's value.
TEST_F(CQK3ToolPresetTest, LengthsBeyondTheDataAreRefused)
{
    const struct
    {
        const char* what;
        Bytes bytes;
    } cases[] = {
        {"icon past the end", Join({Header(), Record(3, Bytes(8, 1), 9)})},
        {"settings past the end", Join({Header(), Record(5, Bytes(8, 1), 100)})},
        {"identifier past the end", Join({Header(), Record(4, Text(u"Pencil\r\n"), 1000)})},
        {"negative length", Join({Header(), Record(6, Int(1), -4)})},
        {"huge length", Join({Header(), Record(5, Int(1), INT64_MAX)})},
        {"version past the end", Join({Record(1, Text(u"Pigmora3ToolPreset\r\n")), Record(2, Int(2), 5)})},
        {"flag shorter than its value", Join({Header(), Record(7, Bytes(2, 0))})},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        const gCFRef ref = WriteBytes("long.preset", c.bytes);
        CQK3ToolPreset preset;
        EXPECT_EQ(preset.ReadPreset(const_cast<gCFRef*>(&ref), 0), 16);
        EXPECT_EQ(preset.m_fLoaded, 0);
    }
    // The icon lookup walks the records on its own, so it has to refuse the same damage: 9 bytes
    // declared, 8 present.
    gCFRef ref = WriteBytes("icon.preset", Join({Header(), Record(3, Bytes(8, 1), 9)}));
    CMemBlock block;
    EXPECT_EQ(CQK3ToolPreset::GetPresetIconDataBlock(&block, &ref), 16);
}

// Every cut of a whole preset file: a cut between records reads as a
// shorter preset, any other is damaged; the header alone makes a preset
// file.
TEST_F(CQK3ToolPresetTest, EveryTruncationIsAnsweredSafely)
{
    CImage icon(2, 2);
    CQK3ToolPreset written;
    ASSERT_EQ(written.SetIcon(&icon), 0);
    (void)WritePreset("whole.preset", written, &m_Oil);
    const Bytes whole = ReadBytes("whole.preset");
    std::vector<size_t> boundaries;
    // Follows the declared lengths from record to record, noting where each ends. The first two
    // ends are 52, after the header, and 68, after the version.
    for (size_t at = 0; at + 12 <= whole.size();)
    {
        int64_t size = 0;
        std::memcpy(&size, &whole[at + 4], 8);
        at += 12 + size_t(size);
        boundaries.push_back(at);
    }
    // Adding or dropping a record in the writer changes this count.
    ASSERT_EQ(boundaries.size(), 10u);
    ASSERT_EQ(boundaries.back(), whole.size());
    for (size_t cut = 0; cut < whole.size(); ++cut)
    {
        SCOPED_TRACE(cut);
        gCFRef ref = WriteBytes("cut.preset", Bytes(whole.begin(), whole.begin() + long(cut)));
        // The first boundary is left out because a file cut at 52 has a header but no version,
        // which counts as damaged when reading.
        const bool between = std::find(boundaries.begin() + 1, boundaries.end(), cut) != boundaries.end();
        CQK3ToolPreset preset;
        ASSERT_EQ(preset.ReadPreset(&ref, 0), between ? 0 : 16);
        EXPECT_EQ(CQK3ToolPreset::IsPresetFile(&ref), cut >= boundaries[0] ? 1 : 0);
        CMemBlock block;
        const long icon = CQK3ToolPreset::GetPresetIconDataBlock(&block, &ref);
        // The icon lookup does not need the version, so a cut at 52 is fine here, and so is an
        // empty file. Finding no icon is a success, not an error.
        EXPECT_EQ(icon, cut == 0 || std::find(boundaries.begin(), boundaries.end(), cut) != boundaries.end() ? 0 : 16);
    }
}

TEST_F(CQK3ToolPresetTest, EmptyFileIsNoPresetAndHasNoIcon)
{
    gCFRef ref = WriteBytes("empty.preset", Bytes());
    EXPECT_EQ(CQK3ToolPreset::IsPresetFile(&ref), 0);
    CMemBlock block;
    EXPECT_EQ(CQK3ToolPreset::GetPresetIconDataBlock(&block, &ref), 0);
    EXPECT_EQ(block.m_nCount, 0u);
    EXPECT_EQ(CQK3ToolPreset::IsPresetFile(static_cast<gCFRef*>(nullptr)), 0);
}

TEST_F(CQK3ToolPresetTest, LaterIconWins)
{
    const Bytes later = IconBytes(3, 0xFF112233u);
    // The widths 2 and 3 tell the icons apart after decoding.
    gCFRef ref = WriteBytes("two.preset", Join({Header(), Record(3, IconBytes(2, 0xFF445566u)), Record(3, later)}));
    CMemBlock block;
    ASSERT_EQ(CQK3ToolPreset::GetPresetIconDataBlock(&block, &ref), 0);
    // The block holds the icon record's payload exactly as stored, 28 bytes here, not decoded
    // pixels.
    EXPECT_EQ(Bytes(block.m_pData, block.m_pData + block.m_nCount), later);
    CQK3ToolPreset preset;
    // Passing 1 skips the tool settings but still reads the icon.
    ASSERT_EQ(preset.ReadPreset(&ref, 1), 0);
    ASSERT_NE(preset.m_pIcon, nullptr);
    EXPECT_EQ(preset.m_pIcon->GetWidth(), 3);
    EXPECT_EQ(Pixels(*preset.m_pIcon)[0], 0xFF112233u);
}

TEST_F(CQK3ToolPresetTest, AnIconLargerThanAnyIconLeavesTheOneThereWas)
{
    // 1024 rows of 1024 pixels are as many as an icon has; one column more
    // is too many.
    ASSERT_EQ(toolpresetfile::kLargestIconPixels, 1024 * 1024);
    // Each pair is the second icon's width and the width expected afterwards. 1024 * 1024 is just
    // allowed; 1025 * 1024 is 1049600, over the limit, so the first icon of width 2 remains. The
    // read still succeeds.
    const std::pair<int32_t, int32_t> cases[] = {{1024, 1024}, {1025, 2}};
    for (const auto& [width, expected] : cases)
    {
        gCFRef ref = WriteBytes("wide.preset", Join({Header(), Record(3, IconBytes(2, 0xFF445566u)),
                                                     Record(3, IconBytes(width, 0xFF112233u, 1024))}));
        CQK3ToolPreset preset;
        ASSERT_EQ(preset.ReadPreset(&ref, 1), 0);
        ASSERT_NE(preset.m_pIcon, nullptr);
        EXPECT_EQ(preset.m_pIcon->GetWidth(), expected) << width;
    }
}

TEST_F(CQK3ToolPresetTest, PresetOfAnotherToolSelectsItFirst)
{
    CQK3ToolPreset written;
    written.m_fApplyColour = 0;
    written.m_fApplySize = 1;
    gCFRef ref = WritePreset("pencil.preset", written, &m_Pencil);
    // Changed after writing, so the 0.25 found later can have come only from the file.
    m_Pencil.SetToolSize(0.9f);

    CQK3ToolPreset preset;
    ASSERT_EQ(preset.PreparePreset(&ref), 0);
    // The preset's tool is not the one in hand, so this first activation sends the pencil's
    // command and stops there. It answers 0 although no settings were applied, and leaves the oil
    // brush alone.
    ASSERT_EQ(preset.ActivatePreset(), 0);
    EXPECT_EQ(m_UI.m_aCommands, std::vector<long>{kPencilCommand});
    EXPECT_EQ(m_Oil.ToolSize(), 0.7f);
    EXPECT_EQ(m_Backbone.CountOf(msgToolSettingsLoaded), 0);

    Choose(kPencil, &m_Pencil); // what the command did
    // Now the tools match, so the settings are applied and no second command is sent.
    ASSERT_EQ(preset.ActivatePreset(), 0);
    EXPECT_EQ(m_Pencil.ToolSize(), 0.25f);
    EXPECT_EQ(m_UI.m_aCommands.size(), 1u);
    EXPECT_EQ(m_Backbone.CountOf(msgToolSettingsLoaded), 1);
    EXPECT_EQ(m_UI.m_aNotices, std::vector<uint32_t>{msgToolSettingsModified});
    // The panes that hear it read the preset through its face: a pointer to
    // the whole object would be read at the wrong offset.
    EXPECT_EQ(m_UI.m_aNoticeData, std::vector<const void*>{static_cast<const CQK3ToolPresetFace*>(&preset)});
    // Colour stays off: the colours written are not sent.
    EXPECT_EQ(m_Backbone.RequestsOf(msgMainColourHLS).back().m_nFlag, 0);
}

TEST_F(CQK3ToolPresetTest, ColoursAreRestoredOnlyWhenAsked)
{
    CQK3ToolPreset written;
    written.m_fApplyColour = 1;
    gCFRef ref = WritePreset("colour.preset", written, &m_Oil);
    // Overwritten after the preset was saved, so the values checked at the end must come from the
    // file. Clearing the requests afterwards keeps these preparations out of the list examined
    // below.
    m_Backbone.StoreSetting(msgMainColourHLS, C3RPoint(0, 0, 0));
    m_Backbone.StoreSetting(msgSetCurrentMetallicity, 0.0f);
    m_Backbone.m_aRequests.clear();

    CQK3ToolPreset preset;
    ASSERT_EQ(preset.ReadPreset(&ref, 0), 0);
    ASSERT_EQ(preset.ActivatePreset(), 0);
    std::vector<uint32_t> sets;
    // Flag 1 picks out the requests that set something; the reads are passed over. The expected
    // order has the settings-loaded message last, after the colours and metallicity are in place.
    for (const auto& r : m_Backbone.m_aRequests)
        if (r.m_nFlag == 1)
            sets.push_back(r.m_nId);
    EXPECT_EQ(sets, (std::vector<uint32_t>{msgMainColourHLS, msgSecondaryColourHLS, msgSetCurrentMetallicity,
                                           msgToolSettingsLoaded}));
    EXPECT_EQ(m_Backbone.Setting<C3RPoint>(msgMainColourHLS).y, 0.2f);
    EXPECT_EQ(m_Backbone.Setting<float>(msgSetCurrentMetallicity), 0.75f);
}

// A settings block the tool refuses leaves the tool's own settings, and the
// refusal is answered; nothing claims the settings changed.
TEST_F(CQK3ToolPresetTest, DamagedSettingsLeaveTheToolAsItWas)
{
    // Runs once with a backbone that can make a second tool and once with one that cannot; the
    // outcome must be the same either way.
    for (bool factory : {true, false})
    {
        SCOPED_TRACE(factory);
        m_Backbone.m_fnMakeTool = factory ? MakeTestTool : nullptr;
        m_Backbone.m_aRequests.clear();
        // A whole block cut by its last byte: the tool takes the size in it
        // before it finds the cut.
        CTestTool donor(kOilBrush);
        // Differs from the 0.6 given to the oil brush below, so a size taken from the damaged
        // block would be noticed.
        donor.SetToolSize(0.2f);
        gCMemFile block;
        ASSERT_EQ(donor.SaveToolData(block), 0);
        const Bytes damaged(block.GetBlock()->m_pData, block.GetBlock()->m_pData + block.Length() - 1);
        gCFRef ref = WriteBytes("damaged.preset", Join({Header(), Record(4, Text(u"Oil Brush\r\n")), Record(5, damaged)}));
        m_Oil.SetToolSize(0.6f);
        CQK3ToolPreset preset;
        // Reading succeeds because the record's length matches its shortened payload. The damage
        // comes to light when the tool loads the block, so activation is what answers 16.
        ASSERT_EQ(preset.ReadPreset(&ref, 0), 0);
        preset.m_fApplySize = 1;
        EXPECT_EQ(preset.ActivatePreset(), 16);
        EXPECT_EQ(m_Oil.ToolSize(), 0.6f);
        EXPECT_EQ(m_Backbone.CountOf(msgToolSettingsLoaded), 0);
    }
}

TEST_F(CQK3ToolPresetTest, ActivationIsRecordedWhileAScriptIsRecorded)
{
    CPresetScript script;
    m_Backbone.m_pScript = &script;
    CQK3ToolPreset written;
    gCFRef ref = WritePreset("scripted.preset", written, &m_Oil);
    // State 0 has to come first: m_nBytes is not reset between rounds, so the -1 expected then
    // would be gone after a recorded activation.
    for (long state : {0L, 1L})
    {
        script.m_nState = state;
        CQK3ToolPreset preset;
        ASSERT_EQ(preset.PreparePreset(&ref), 0);
        ASSERT_EQ(preset.ActivatePreset(), 0);
        EXPECT_EQ(script.m_nBytes, state ? int64_t(preset.m_pToolData->Length()) : -1);
    }
    // The script is given the tool's type, not its command.
    EXPECT_EQ(script.m_nType, uint32_t(kOilBrush));
    EXPECT_EQ(script.m_csName, gCString(u"Oil Brush"));
}

TEST_F(CQK3ToolPresetTest, UnknownToolIsAppliedToNone)
{
    CQK3ToolPreset written;
    (void)WritePreset("mine.preset", written, &m_Oil);
    Bytes bytes = ReadBytes("mine.preset");
    // The same file naming a tool this program does not have.
    const Bytes name = Text(u"Oil Brush");
    // As long as the name it replaces, so the record lengths stay true and the file differs in
    // nothing but the tool it names.
    const Bytes other = Text(u"Oil Bxush");
    auto at = std::search(bytes.begin(), bytes.end(), name.begin(), name.end());
    ASSERT_NE(at, bytes.end());
    std::copy(other.begin(), other.end(), at);
    gCFRef ref = WriteBytes("unknown.preset", bytes);
    m_Oil.SetToolSize(0.3f);
    CQK3ToolPreset preset;
    ASSERT_EQ(preset.ReadPreset(&ref, 0), 0);
    EXPECT_EQ(preset.m_nToolCommand, -1);
    // An unknown tool is passed over with success, unlike a preset without an identifier, which
    // answers 6. No command is sent and the tool in hand keeps its 0.3.
    EXPECT_EQ(preset.ActivatePreset(), 0);
    EXPECT_EQ(m_Oil.ToolSize(), 0.3f);
    EXPECT_TRUE(m_UI.m_aCommands.empty());
    EXPECT_EQ(m_Backbone.CountOf(msgToolSettingsLoaded), 0);
}
} // namespace
