/*
 * Records hand-made strokes and commands through a CScriptManager and compares the text of its
 * record file with the expected lines. Start opens a recording and remembers how many lines it
 * begins with; Events flushes the file, reads it back from disk and returns what came later, with
 * the delays blanked. Fake tools and a fake backbone answer what the recorder asks about tool
 * types, fill types and the fill texture. A test that records several times has to reset the
 * manager before each new Start.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <regex>

#include "AppDouble.h"
#include "CFakeTool.h"
#include "CFillToolFace.h"
#include "CRawImageCodec.h"
#include "CStrokeHeaderInfo.h"
#include "MessageIds.h"
#include "ScriptTestSupport.h"

namespace
{
// A backbone that hands out the fill texture the test gives.
class CTextureBackbone : public CRecordingModule
{
public:
    // A request for the fill texture passes the address of a pointer in value, and the answer is
    // written there. A set flag or a zero address is left alone. Every request still goes on to
    // the base class.
    long ProcessData(uint32_t id, const void* data, int64_t value, long flag) override
    {
        if (id == msgFillTexture && !flag && value)
            *reinterpret_cast<CTextureFillManager::CTexture**>(value) = m_pTexture;
        return CRecordingModule::ProcessData(id, data, value, flag);
    }
    // Not owned: the test that sets it keeps the texture. While it is null, a request is answered
    // with a null pointer.
    CTextureFillManager::CTexture* m_pTexture = nullptr;
};

// The fill tool as the recorder asks it: its type and its fill type.
class CFakeFillTool : public CFakeTool, public CFillToolFace
{
public:
    CFakeFillTool() { m_nType = 4921; }
    long FillType() const override { return m_nFillType; }
    // Type 2 is the one for which the recorder writes the fill texture; with type 1 it writes
    // none.
    long m_nFillType = 2;
};

// The fields not given here keep the defaults of CTabletPoint, which show in the record as Ti: 1,
// Ro: 0 and Bt: 0.
CTabletPoint Sample(float x, float y, float pressure = 0.5f, float wheel = 1.0f)
{
    CTabletPoint point;
    point.m_rX = x;
    point.m_rY = y;
    point.m_rPressure = pressure;
    point.m_rWheel = wheel;
    return point;
}

class ScriptStrokeTest : public ScriptTest
{
protected:
    ScriptStrokeTest() : m_ScopedTextures(&m_Textures) {}
    ~ScriptStrokeTest() override
    {
        if (!m_csRecord.empty())
        {
            // With an error code the removal does not throw when the file is already gone, which
            // matters inside a destructor.
            std::error_code error;
            std::filesystem::remove(m_csRecord, error);
        }
    }

    void Start(uint32_t flags = 0)
    {
        ASSERT_EQ(m_Manager.StartRecording(flags), 0);
        m_csRecord = Text(m_Manager.m_pRecordFileRef->FileReference());
        // Everything in the file at this moment belongs to the recording's opening, so the line
        // count marks where the events begin.
        m_nEventsLine = Lines().size();
    }

    // The record file's lines after "<Events>", every delay written as T.
    std::vector<std::string> Events()
    {
        std::vector<std::string> all = Lines();
        // The smaller of the two numbers keeps the start inside the vector if the file holds fewer
        // lines than at the start.
        std::vector<std::string> events(all.begin() + long(std::min(m_nEventsLine, all.size())), all.end());
        // Matches delays with and without a part before a colon, so 0.010s and 1:02.345s both
        // become T and the timing of the test run does not matter.
        static const std::regex delay("Wait: \\d+(:\\d+)?\\.\\d{3}s");
        for (std::string& line : events)
            line = std::regex_replace(line, delay, "Wait: T");
        return events;
    }
    std::vector<std::string> Lines()
    {
        // The file is read through a second stream, so whatever the manager still buffers has to
        // be written out first.
        EXPECT_EQ(m_Manager.m_pRecordFile->Flush(), 0);
        std::ifstream in(m_csRecord, std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::string text;
        // The record is UTF-16 with the low byte first. Reading starts at 2 to pass over the byte
        // order mark; the bytes 41 00 then give the letter A.
        for (size_t k = 2; k + 1 < bytes.size(); k += 2)
        {
            const char16_t unit = char16_t(uint8_t(bytes[k]) | uint8_t(bytes[k + 1]) << 8);
            // Binary data is written with characters from 0x2500 to 0x25FF, one for each byte, and
            // shows here as one # each. Other characters beyond ASCII become a question mark.
            text += unit < 0x80 ? char(unit) : unit >= 0x2500 && unit <= 0x25FF ? '#' : '?';
        }
        std::vector<std::string> lines;
        size_t start = 0;
        // Only text closed by a carriage return and line feed counts as a line; an unfinished rest
        // is not returned.
        for (size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2)
            lines.push_back(text.substr(start, end - start));
        return lines;
    }
    // Counts lines and not occurrences. A part such as Smooth> is found in the opening line as
    // well as in the closing one.
    static long Count(const std::vector<std::string>& lines, const std::string& part)
    {
        return long(std::count_if(lines.begin(), lines.end(),
                                  [&](const std::string& l) { return l.find(part) != std::string::npos; }));
    }

    // One stroke: pen down with the header, the samples, pen up.
    void Stroke(CToolBaseFace* tool, const std::vector<CTabletPoint>& samples, const CTabletPoint& release)
    {
        // The header keeps its defaults. The 0 handed to the calls below is the reversed flag,
        // written as Rv: NO, and the tool may be null.
        CStrokeHeaderInfo header;
        EXPECT_EQ(m_Manager.RecordStrokeEventStart(header, tool), 0);
        for (const CTabletPoint& s : samples)
            EXPECT_EQ(m_Manager.RecordStrokeEventMove(s, 0, tool), 0);
        EXPECT_EQ(m_Manager.RecordStrokeEventEnd(release, 0, tool), 0);
    }

    // The order of these members matters: the scope refers to m_Textures and must be built after
    // it, and the manager, declared last, is destroyed while the module is still in place.
    CTextureBackbone m_Textures;
    CScopedBackboneModule m_ScopedTextures;
    CScriptManager m_Manager;
    std::filesystem::path m_csRecord;
    size_t m_nEventsLine = 0;
};

// A point that was never filled is written at (0, 0), unlike an unfilled press, which stands at
// -1e20.
const std::string kDefaultFields = "\tLoc: (0, 0)\tPr: 1\tTi: 1\tRo: 0\tFw: 1\tBt: 0";

// With no tool there is no tool description in front, and with no smoothing points there is no
// Smooth block, so the stroke is exactly these twelve lines.
TEST_F(ScriptStrokeTest, AnUnfilledHeaderIsWrittenLineForLine)
{
    Start();
    Stroke(nullptr, {}, Sample(3.5f, 4.0f, 0.25f));
    const std::vector<std::string> expected = {
        "<StrokeEvent>",
        "\t<StrokeHeader>",
        "\t\t<EventPt>\tWait: T\tLoc: (-1e+20, -1e+20)\tPr: 1\tTi: 1\tRo: 0\tFw: 1\tBt: 0\tRv: NO\tIv: NO\t</EventPt>",
        "\t\t<Recorded>\tYes\t</Recorded>",
        "\t\t<RandSeed>\t0x0FFFFFFFF, 0x0FFFFFFFF\t</RandSeed>",
        "\t\t<PrevA>" + kDefaultFields + "\t</PrevA>",
        "\t\t<PrevB>" + kDefaultFields + "\t</PrevB>",
        "\t\t<OldHd>" + kDefaultFields + "\tDr: (0, 0)\tHd: (0, 0)\t</OldHd>",
        "\t\t<NewHd>" + kDefaultFields + "\tDr: (0, 0)\tHd: (0, 0)\t</NewHd>",
        "\t</StrokeHeader>",
        "\tWait: T\tLoc: (3.5, 4)\tPr: 0.25\tTi: 1\tRo: 0\tFw: 1\tBt: 0\tRv: NO\tIv: NO",
        "</StrokeEvent>",
    };
    EXPECT_EQ(Events(), expected);
}

// The block adds an opening and a closing line to the points: 1 point gives 3 lines and 12 give
// 14. With 0 or 13 points the whole block is left out, not shortened.
TEST_F(ScriptStrokeTest, OnlyOneToTwelveSmoothingSamplesAreWritten)
{
    struct SCase
    {
        long m_nPoints;
        long m_nSmoothLines;
    };
    for (const SCase c : {SCase{0, 0}, SCase{1, 3}, SCase{12, 14}, SCase{13, 0}})
    {
        SCOPED_TRACE(c.m_nPoints);
        m_Manager.Reset();
        Start();
        CStrokeHeaderInfo header;
        for (long k = 0; k < c.m_nPoints; ++k)
            ASSERT_EQ(header.m_aSmoothPoints.Add(CToolBase::CStrokePoint(Sample(float(k), 2.0f))), 0);
        ASSERT_EQ(m_Manager.RecordStrokeEventStart(header, nullptr), 0);
        const std::vector<std::string> lines = Events();
        // The count line is looked up whole, with the tab the recorder puts behind the colon; the
        // replay reads a count behind a tab or a space.
        const auto open = std::find(lines.begin(), lines.end(), "\t\t<Smooth>\tCount:\t" + std::to_string(c.m_nPoints));
        EXPECT_EQ(Count(lines, "Smooth>"), c.m_nSmoothLines ? 2 : 0);
        // Without a block the search has ended at lines.end(), so nothing beyond this point may
        // use it.
        if (!c.m_nSmoothLines)
            continue;
        ASSERT_NE(open, lines.end());
        ASSERT_GE(lines.end() - open, c.m_nSmoothLines);
        for (long k = 0; k < c.m_nPoints; ++k)
            EXPECT_EQ(open[k + 1], "\t\t\t\tLoc: (" + std::to_string(k) + ", 2)\tPr: 0.5\tTi: 1\tRo: 0\tFw: 1\tBt: 0");
        EXPECT_EQ(open[c.m_nPoints + 1], "\t\t</Smooth>");
        EXPECT_EQ(open[c.m_nPoints + 2].rfind("\t\t<PrevA>", 0), 0u);
    }
}

// A sample is left out when it repeats the position, pressure and wheel of the one before. The
// pen-up is written even when it repeats the last sample exactly.
TEST_F(ScriptStrokeTest, ARestingPenWritesNoRepeatsButThePenUpIsAlwaysWritten)
{
    Start();
    const CTabletPoint a = Sample(10, 20), b = Sample(11, 20);
    CTabletPoint tilted = b;
    tilted.m_rTiltAltitude = 0.5f; // tilt alone is no movement
    CTabletPoint nan = b;
    // A NaN is not equal to itself, so a repeated sample with such a pressure counts as a change
    // and is written both times.
    nan.m_rPressure = std::numeric_limits<float>::quiet_NaN();
    CFakeTool pencil;
    pencil.m_nType = 4901;
    // Of the eight samples, the second a, the second b and the tilted one are dropped. Five
    // remain, and the pen-up makes six lines.
    Stroke(&pencil, {a, a, b, b, tilted, nan, nan, Sample(11, 20, 0.5f, 0.5f)}, Sample(11, 20, 0.5f, 0.5f));
    std::vector<std::string> samples;
    // The prefix picks the sample lines only, since the press line starts with two tabs and a tag.
    // Its 13 characters and a blank precede the bracket, hence the 14.
    for (const std::string& line : Events())
        if (line.rfind("\tWait: T\tLoc:", 0) == 0)
            samples.push_back(line.substr(14, line.find("\tTi:") - 14));
    EXPECT_EQ(samples, (std::vector<std::string>{"(10, 20)\tPr: 0.5", "(11, 20)\tPr: 0.5", "(11, 20)\tPr: nan",
                                                 "(11, 20)\tPr: nan", "(11, 20)\tPr: 0.5", "(11, 20)\tPr: 0.5"}));
}

// Commands given between two samples would break up the stroke's block. They are held back and
// follow the closing tag in the order they were given.
TEST_F(ScriptStrokeTest, ACommandDuringAStrokeFollowsItsWholeBlock)
{
    Start();
    CTabletPoint::m_fInverted = 1; // the eraser end: written as it stands at each sample
    CStrokeHeaderInfo header;
    ASSERT_EQ(m_Manager.RecordStrokeEventStart(header, nullptr), 0);
    ASSERT_EQ(m_Manager.RecordStrokeEventMove(Sample(1, 1), 1, nullptr), 0);
    // The inverted flag is static and shared by all points, so it has to be cleared again. The
    // later samples then show Iv: NO.
    CTabletPoint::m_fInverted = 0;
    ASSERT_EQ(m_Manager.Script(gCString(u"CanvasXForm"), gCString(u"Real"), gCString(u"2")), 0);
    CMemBlock bytes;
    // Three bytes, which come back as three # in the expected data line.
    ASSERT_EQ(bytes.Resize(3, 1), 1);
    ASSERT_EQ(m_Manager.ScriptBinaryCommand(gCString(u"Blob"), bytes), 0);
    ASSERT_EQ(m_Manager.RecordStrokeEventMove(Sample(2, 2), 0, nullptr), 0);
    ASSERT_EQ(m_Manager.RecordStrokeEventEnd(Sample(3, 3), 0, nullptr), 0);
    std::vector<std::string> lines = Events();
    ASSERT_GE(lines.size(), 10u);
    // The first ten lines are the opening tag and the header block, from StrokeEvent to the
    // closing StrokeHeader tag.
    lines.erase(lines.begin(), lines.begin() + 10);
    EXPECT_EQ(lines, (std::vector<std::string>{
                         "\tWait: T\tLoc: (1, 1)\tPr: 0.5\tTi: 1\tRo: 0\tFw: 1\tBt: 0\tRv: YES\tIv: YES",
                         "\tWait: T\tLoc: (2, 2)\tPr: 0.5\tTi: 1\tRo: 0\tFw: 1\tBt: 0\tRv: NO\tIv: NO",
                         "\tWait: T\tLoc: (3, 3)\tPr: 0.5\tTi: 1\tRo: 0\tFw: 1\tBt: 0\tRv: NO\tIv: NO",
                         "</StrokeEvent>",
                         "Wait: T\tEvType: Command\tCommandID: CanvasXForm\tParamType: Real\tValue: { 2 }",
                         "Wait: T\tEvType: Command\tCommandID: Blob\tParamType: BinaryData \tValue: { ",
                         "\t\t\t\t###",
                         "\t }\t\t// End of binary block.",
                     }));
    // After the stroke, commands go straight to the file again.
    ASSERT_EQ(m_Manager.Script(gCString(u"Next")), 0);
    EXPECT_EQ(Events().back(), "Wait: T\tEvType: Command\tCommandID: Next");
}

TEST_F(ScriptStrokeTest, AStrokeThatCannotEndIsClosedWithItsComment)
{
    // A second pen down without a pen up, and a pause, end the open block;
    // the command that waited follows the closing line.
    for (int pause = 0; pause < 2; ++pause)
    {
        SCOPED_TRACE(pause);
        m_Manager.Reset();
        Start();
        CStrokeHeaderInfo header;
        ASSERT_EQ(m_Manager.RecordStrokeEventStart(header, nullptr), 0);
        // This command arrives while the block is open and therefore waits; the test is about
        // where it ends up when no pen-up comes.
        ASSERT_EQ(m_Manager.Script(gCString(u"Zoom")), 0);
        if (pause)
            ASSERT_EQ(m_Manager.Pause(1), 0);
        else
            ASSERT_EQ(m_Manager.RecordStrokeEventStart(header, nullptr), 0);
        const std::vector<std::string> lines = Events();
        // The forced end has a comment behind its tag, which tells it from the plain tag of a
        // stroke ended by a pen-up.
        const auto close = std::find(lines.begin(), lines.end(), "</StrokeEvent>\t\t// Close stroke block");
        ASSERT_NE(close, lines.end());
        ASSERT_NE(close + 1, lines.end());
        EXPECT_EQ(close[1], "Wait: T\tEvType: Command\tCommandID: Zoom");
        // The samples of a stroke cut short are not written, nor its end.
        ASSERT_EQ(m_Manager.RecordStrokeEventMove(Sample(5, 5), 0, nullptr), 0);
        // After a pause the calls still answer 0 but write nothing. After a second pen down they
        // belong to the new block, which gives two lines, one for the move and one for the end.
        ASSERT_EQ(m_Manager.RecordStrokeEventEnd(Sample(5, 5), 0, nullptr), 0);
        EXPECT_EQ(Count(Events(), "Loc: (5, 5)"), pause ? 0 : 2) << "the second pen down opened a block of its own";
    }
}

// The calls answer 0 as for any stroke, but nothing reaches the file, not even the description of
// the tool.
TEST_F(ScriptStrokeTest, AltWithTheCloneBrushWritesNoStroke)
{
    CAppDouble app;
    app.m_aKeysDown.insert(CAppBase::kKeyOption);
    Start();
    CFakeTool clone; // the clone brush by default
    ASSERT_EQ(clone.Type(), 4923);
    Stroke(&clone, {Sample(1, 1)}, Sample(2, 2));
    EXPECT_TRUE(Events().empty());
    // The same tool and the same kind of stroke with the key released are written, so it is the
    // key that makes the difference.
    app.m_aKeysDown.clear();
    Stroke(&clone, {Sample(1, 1)}, Sample(2, 2));
    EXPECT_EQ(Count(Events(), "<StrokeEvent>"), 1);
}

// Two strokes with the same tool type give two stroke blocks but a single ToolPreset command, in
// front of the first. The flag kNoToolDescriptions keeps that command out altogether.
TEST_F(ScriptStrokeTest, EachToolTypeIsDescribedBeforeItsFirstStroke)
{
    struct SCase
    {
        uint32_t m_nFlags;
        long m_nPresets;
    };
    // An application without a string table: the tool goes without its
    // name.
    CAppDouble app;
    for (const SCase c : {SCase{0, 1}, SCase{CScriptManager::kNoToolDescriptions, 0}})
    {
        SCOPED_TRACE(c.m_nFlags);
        m_Manager.Reset();
        // A flagged recording's snapshot needs a canvas; this test has none,
        // so the flags are set as the recording holds them.
        Start(0);
        m_Manager.m_Header.m_nFeatureFlags = c.m_nFlags;
        CFakeTool oil;
        oil.m_nType = 4900;
        Stroke(&oil, {Sample(1, 1)}, Sample(2, 2));
        Stroke(&oil, {Sample(1, 1)}, Sample(2, 2));
        const std::vector<std::string> lines = Events();
        EXPECT_EQ(Count(lines, "CommandID: ToolPreset"), c.m_nPresets);
        EXPECT_EQ(Count(lines, "<StrokeEvent>"), 2);
        if (c.m_nPresets)
        {
            // The tool's whole data (16 bytes) between the opening line and
            // the closing comment, then the stroke.
            EXPECT_EQ(lines[0], "Wait: T\tEvType: Command\tCommandID: ToolPreset\tToolID: 4900 ()\tTool Data: {");
            // One character for each of the 16 bytes, behind the four tabs that lead a data line.
            EXPECT_EQ(lines[1], "\t\t\t\t" + std::string(16, '#'));
            EXPECT_EQ(lines[2], "    }    // End of tool preset binary data.");
            EXPECT_EQ(lines[3], "<StrokeEvent>");
        }
    }
}

TEST_F(ScriptStrokeTest, ToolPresetLinesCarryTheDataWholeAndTheNameEscaped)
{
    Start();
    CFakeTool oil;
    oil.m_nType = 4900;
    // This stroke writes the description that belongs to a first use, so the type already counts
    // as described when the preset is applied below.
    Stroke(&oil, {}, Sample(1, 1));
    // A preset applied later is written although the type is described.
    gCMemFile data;
    std::vector<unsigned char> bytes(200, 7);
    ASSERT_EQ(data.WriteBlock(bytes.data(), 200), 0);
    // The name holds quotes and a backslash, and each of them gets a backslash in front in the
    // record.
    ASSERT_EQ(m_Manager.ScriptToolPresetChange(4900, gCString(u"Oil \"wet\" \\ 1"), data), 0);
    const std::vector<std::string> lines = Events();
    ASSERT_GE(lines.size(), 3u);
    // Counted from the end, because the preset and the stroke written first stand before these
    // three lines.
    EXPECT_EQ(*(lines.end() - 3),
              "Wait: T\tEvType: Command\tCommandID: ToolPreset\tToolID: 4900 (Oil \\\"wet\\\" \\\\ 1)\tTool Data: {");
    EXPECT_EQ(*(lines.end() - 2), "\t\t\t\t" + std::string(200, '#')) << "200 bytes: one full line";
    EXPECT_EQ(*(lines.end() - 1), "    }    // End of tool preset binary data.");
}

// Two strokes with the fill tool give one texture line for fill type 2, and none for type 1 or
// when the texture already counts as recorded.
TEST_F(ScriptStrokeTest, TheFirstTextureFillWritesTheTextureOnce)
{
    CTextureFillManager::CTexture texture;
    texture.m_csTextureName = gCString(u"Canvas \"A\"");
    m_Textures.m_pTexture = &texture;
    struct SCase
    {
        uint32_t m_nFlags;
        long m_nFillType;
        long m_nTextures;
    };
    // Tool descriptions are switched off in all three cases, so that the texture command, where
    // there is one, is the first line.
    for (const SCase c : {SCase{CScriptManager::kNoToolDescriptions, 2, 1},
                          SCase{CScriptManager::kNoToolDescriptions, 1, 0},
                          SCase{CScriptManager::kNoToolDescriptions | CScriptManager::kFillTextureRecorded, 2, 0}})
    {
        SCOPED_TRACE(c.m_nFillType);
        m_Manager.Reset();
        // The snapshot of a flagged recording needs a canvas; this test
        // has none, so the flags are set as the recording holds them.
        Start(0);
        m_Manager.m_Header.m_nFeatureFlags = c.m_nFlags;
        // The manager keeps this state in a field besides the header's flags. Setting the flag in
        // the header alone would not tell the recorder that the texture is there already.
        m_Manager.m_fFillTextureRecorded = (c.m_nFlags & CScriptManager::kFillTextureRecorded) ? 1 : 0;
        CFakeFillTool fill;
        fill.m_nFillType = c.m_nFillType;
        Stroke(&fill, {}, Sample(1, 1));
        Stroke(&fill, {}, Sample(1, 1));
        const std::vector<std::string> lines = Events();
        EXPECT_EQ(Count(lines, "CurrentFillTexture"), c.m_nTextures);
        if (c.m_nTextures)
        {
            // No image: one line, ending with the name's closing quote.
            EXPECT_EQ(lines[0], "Wait: T\tEvType: Command\tCommandID: CurrentFillTexture\tName: \"Canvas \\\"A\\\"\"");
            EXPECT_EQ(lines[1], "<StrokeEvent>");
        }
    }
}

TEST_F(ScriptStrokeTest, ATextureImageIsWrittenAsPng)
{
    // The codec must exist before the texture is written. It notes the format it is asked for and
    // can be told to fail.
    CRawImageCodec codec;
    Start();
    CTextureFillManager::CTexture texture;
    texture.m_csTextureName = gCString(u"Dots");
    texture.m_pImage = new CImage(4, 3);
    ASSERT_EQ(m_Manager.ScriptFillTexture(texture), 0);
    EXPECT_EQ(Text(codec.m_csFormat), "PNG");
    const std::vector<std::string> lines = Events();
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines[0], "Wait: T\tEvType: Command\tCommandID: CurrentFillTexture\tName: \"Dots\"\tImage: {");
    // Only the start of the data is compared, since its length depends on what the codec returns.
    EXPECT_EQ(lines[1].substr(0, 8), "\t\t\t\t####");
    EXPECT_EQ(lines.back(), "    }    // End of fill texture image binary data.");

    // An image that cannot be encoded leaves the texture's name alone, no
    // data block open behind it.
    codec.m_nFailWith = 16;
    EXPECT_EQ(m_Manager.ScriptFillTexture(texture), 16);
    EXPECT_EQ(Events().back(), "Wait: T\tEvType: Command\tCommandID: CurrentFillTexture\tName: \"Dots\"");
}

// The list of described tool types has to travel with the painting. Otherwise the reopened
// recording would describe the oil brush a second time.
TEST_F(ScriptStrokeTest, TheDescribedToolsSurviveThePaintingFile)
{
    Start();
    CFakeTool oil;
    oil.m_nType = 4900;
    Stroke(&oil, {Sample(1, 1)}, Sample(2, 2));
    gCMemFile painting;
    ASSERT_EQ(m_Manager.PersistScriptFile(painting), 0);
    const int64_t length = painting.GetSize();

    CScriptManager reopened;
    ASSERT_EQ(painting.SetFilePos(12), 0); // past the record's tag and size
    ASSERT_EQ(reopened.RestoreScriptFile(painting, length - 12), 0);
    // Restoring reads the data; after this call the record file is open and can be added to, as
    // the next check demands.
    ASSERT_EQ(reopened.ApplyUnpersistency(), 0);
    ASSERT_TRUE(reopened.m_pRecordFile);
    CStrokeHeaderInfo header;
    ASSERT_EQ(reopened.RecordStrokeEventStart(header, &oil), 0);
    ASSERT_EQ(reopened.RecordStrokeEventEnd(Sample(1, 1), 0, &oil), 0);
    ASSERT_EQ(reopened.m_pRecordFile->Flush(), 0);
    // Events reads the file of m_Manager, so the record of the second manager is read here by
    // hand.
    std::ifstream in(Text(reopened.m_pRecordFileRef->FileReference()), std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::u16string text;
    for (size_t k = 2; k + 1 < bytes.size(); k += 2)
        text += char16_t(uint8_t(bytes[k]) | uint8_t(bytes[k + 1]) << 8);
    size_t presets = 0, strokes = 0;
    for (size_t at = 0; (at = text.find(u"CommandID: ToolPreset", at)) != std::u16string::npos; ++at)
        ++presets;
    for (size_t at = 0; (at = text.find(u"<StrokeEvent>", at)) != std::u16string::npos; ++at)
        ++strokes;
    EXPECT_EQ(presets, 1u) << "only the first recording's";
    // One stroke came along with the painting and one was added after reopening, so the new events
    // are appended to the old record.
    EXPECT_EQ(strokes, 2u);
    (void)reopened.Reset(); // its record file goes
}
} // namespace
