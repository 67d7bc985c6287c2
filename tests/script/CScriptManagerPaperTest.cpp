// A played layer name, paper change and canvas view, each through the
// command dispatch as a script line brings it.
#include <gtest/gtest.h>

#include <fstream>

#include "CRawImageCodec.h"
#include "CommandReplayTestSupport.h"
#include "StrokeReplayTestSupport.h"

namespace
{
using namespace commandreplay;

// The global scales are process-wide: each test starts them at 1 and
// leaves them so.
class ScriptPaperReplayTest : public CommandReplayTest
{
protected:
    ScriptPaperReplayTest()
    {
        CScriptManager::CTransformState::rGlobalScaleX = 1.0f;
        CScriptManager::CTransformState::rGlobalScaleY = 1.0f;
        m_Payload.m_Paper.m_imPaperTexture = &m_Grain;
    }
    ~ScriptPaperReplayTest() override
    {
        CScriptManager::CTransformState::rGlobalScaleX = 1.0f;
        CScriptManager::CTransformState::rGlobalScaleY = 1.0f;
    }
    void ScaleReplay(float scale)
    {
        m_Manager.m_Transform.m_rScaleX = scale;
        m_Manager.m_Transform.m_rScaleY = scale;
    }
    // The result of the line, with the set requests it sent.
    long Play(const std::string& command)
    {
        // Emptied for each line, so an expectation sees the requests of that line alone. Answers
        // set in m_aAnswers are not cleared and stay in force for later lines of the test.
        m_Payload.m_aSeen.clear();
        m_Payload.m_aPaperLayers.clear();
        return m_Manager.Line("CommandID: " + command);
    }

    // The painting's grain as the layer stack reports it.
    CImage8 m_Grain{4, 2};
};

// Any failure: what the extractors answer is theirs to choose.
constexpr long kFails = -1;

// A line without Idx goes to layer 0, and a line without Name sends an empty name. Inside the
// quotes a backslash before a quote stands for a plain quote, so the third row arrives as Sky
// "blue".
TEST_F(ScriptPaperReplayTest, ALayerNameGoesToTheLayerItNamesAndTheStacksAnswerIsTheResult)
{
    const struct
    {
        const char* m_pszCommand;
        long m_nResult;
        const char* m_pszSeen;
    } rows[] = {
        {"LayerName\tName: \"Sky\"", 0, "name 0 \"Sky\""},
        {"LayerName\tIdx: 3", 0, "name 3 \"\""},
        {"LayerName\tIdx: 1\tName: \"Sky \\\"blue\\\"\"", 0, "name 1 \"Sky \"blue\"\""},
        {"LayerName\tIdx: (1 +\tName: \"Sky\"", kFails, ""},
        {"LayerName\tIdx: 1\tName: Sky + ", kFails, ""},
    };
    for (const auto& row : rows)
    {
        const long r = Play(row.m_pszCommand);
        // A failing row asks for some nonzero result and, through its empty m_pszSeen, for no
        // request at all: a good Name does not go out beside a broken Idx, nor a good Idx beside a
        // broken Name.
        if (row.m_nResult == kFails)
            EXPECT_NE(r, 0) << row.m_pszCommand;
        else
            EXPECT_EQ(r, row.m_nResult) << row.m_pszCommand;
        EXPECT_EQ(Joined(m_Payload.m_aSeen), row.m_pszSeen) << row.m_pszCommand;
    }
    m_Payload.m_aAnswers[msgLayerName] = 9; // a locked layer, say
    EXPECT_EQ(Play("LayerName\tIdx: 1\tName: \"Sky\""), 9);
}

// Opacity comes as 0 to 1 and is sent as 0 to 255: 0.5 gives 127.5, sent as 128, and the
// recorder's 0.501961 gives 128 again. 1.2 and -0.1 are held at 255 and 0. Depth is held between
// -1 and 1, shine and reflection between 0 and 1, so Depth 3, Shine -1 and Reflect 2 become 1, 0
// and 1.
TEST_F(ScriptPaperReplayTest, APaperChangeSetsItsFieldsHeldInRangeOverThePaperAsItWas)
{
    // The paper as the stack reports it: colour FFFFFFFA, opacity 255,
    // scale 0.5, depth 0.5, shine 0.3, reflection 0, a 4 x 2 grain.
    const struct
    {
        const char* m_pszCommand;
        long m_nResult;
        // In order: layer, colour in hex, opacity, scale, depth, shine, reflection and grain size.
        // The layer is -1 when the line names none, and a field the line leaves out keeps the
        // reported value.
        const char* m_pszSeen;
    } rows[] = {
        {"PaperChange\tOpac: 0.5", 0, "paper -1 FFFFFFFA 128 0.5 0.5 0.3 0 4x2"},
        {"PaperChange\tOpac: 1.2", 0, "paper -1 FFFFFFFA 255 0.5 0.5 0.3 0 4x2"},
        {"PaperChange\tOpac: -0.1", 0, "paper -1 FFFFFFFA 0 0.5 0.5 0.3 0 4x2"},
        {"PaperChange\tDepth: 3\tShine: -1\tReflect: 2", 0, "paper -1 FFFFFFFA 255 0.5 1 0 1 4x2"},
        {"PaperChange\tDepth: -3\tShine: 0.75\tReflect: 0.25", 0, "paper -1 FFFFFFFA 255 0.5 -1 0.75 0.25 4x2"},
        {"PaperChange\tIdx: 3\tColour: 0x0FF102030", 0, "paper 3 FF102030 255 0.5 0.5 0.3 0 4x2"},
        {"PaperChange\tNoGrain: YES", 0, "paper -1 FFFFFFFA 255 0.5 0.5 0.3 0 none"},
        {"PaperChange\tNoGrain: NO", 0, "paper -1 FFFFFFFA 255 0.5 0.5 0.3 0 4x2"},
        // As the recorder writes it.
        {"PaperChange\tIdx: -1\tColour: 0x0FF102030\tOpac: 0.501961\tScale: 0.75\tDepth: 0.25\tShine: 0.5\t"
         "Reflect: 0.125",
         0, "paper -1 FF102030 128 0.75 0.25 0.5 0.125 4x2"},
        // Nothing is applied when a field fails or the grain is both gone
        // and given.
        {"PaperChange\tNoGrain: YES\tGrain Image: {", 6, ""},
        {"PaperChange\tGrain Image: none", 6, ""},
        {"PaperChange\tColour: 0x0FF102030\tOpac: (", kFails, ""},
        // A grain image follows in a block of its own: nothing yet.
        {"PaperChange\tOpac: 0.5\tGrain Image: {", 0, ""},
    };
    // A set request does not alter the paper that is reported, so each row starts from the same
    // values: the colour set by one row is back to FFFFFFFA in the next.
    for (const auto& row : rows)
    {
        const long r = Play(row.m_pszCommand);
        if (row.m_nResult == kFails)
            EXPECT_NE(r, 0) << row.m_pszCommand;
        else
            EXPECT_EQ(r, row.m_nResult) << row.m_pszCommand;
        EXPECT_EQ(Joined(m_Payload.m_aSeen), row.m_pszSeen) << row.m_pszCommand;
    }
}

TEST_F(ScriptPaperReplayTest, APaperChangeAsksForAndSetsThePaperOfItsLayerOnly)
{
    EXPECT_EQ(Play("PaperChange\tIdx: 3\tOpac: 1"), 0);
    // The paper is asked for once and for layer 3, the layer it is then set on. Values taken from
    // another layer would carry that layer's colour and grain over to this one.
    EXPECT_EQ(m_Payload.m_aPaperLayers, std::vector<int64_t>{3});
    EXPECT_EQ(Joined(m_Payload.m_aSeen), "paper 3 FFFFFFFA 255 0.5 0.5 0.3 0 4x2");
    EXPECT_EQ(Play("PaperChange\tOpac: 1"), 0);
    EXPECT_EQ(m_Payload.m_aPaperLayers, std::vector<int64_t>{-1});
    // The stack cannot tell the paper: nothing is set.
    m_Payload.m_aAnswers[msgCanvasInfo] = 6;
    EXPECT_EQ(Play("PaperChange\tIdx: 2\tOpac: 1"), 6);
    EXPECT_EQ(Joined(m_Payload.m_aSeen), "");
}

// The grain scale is the line's scale times both replay scales: 0.5 x 2 x 1 and 0.5 x 1 x 2 give
// 1, and 0.5 x 0.5 x 1 gives 0.25. The view scale is divided by the same product only when that is
// above 1: 3 / 2 gives 1.5, but at 0.5 it stays 3. The last row shows the ceiling, 20 held at 10.
TEST_F(ScriptPaperReplayTest, TheGrainScaleGrowsWithTheReplayAndTheViewScaleShrinksOnlyForALargerOne)
{
    CReplayCanvas canvas;
    ASSERT_EQ(canvas.Initialise(), 0);
    CProjectInfo project(400, 300, nullptr);
    ASSERT_EQ(canvas.CreateProject(&project), 0);
    m_Payload.m_pCanvas = &canvas;
    const struct
    {
        float m_rReplayScale;
        float m_rGlobalScale;
        const char* m_pszPaper;
        const char* m_pszView;
        float m_rViewScale;
    } rows[] = {
        {2.0f, 1.0f, "paper -1 FFFFFFFA 255 1 0.5 0.3 0 4x2", "CanvasXForm\tScale: 3", 1.5f},
        {1.0f, 2.0f, "paper -1 FFFFFFFA 255 1 0.5 0.3 0 4x2", "CanvasXForm\tScale: 3", 1.5f},
        {0.5f, 1.0f, "paper -1 FFFFFFFA 255 0.25 0.5 0.3 0 4x2", "CanvasXForm\tScale: 3", 3.0f},
        {1.0f, 1.0f, "paper -1 FFFFFFFA 255 0.5 0.5 0.3 0 4x2", "CanvasXForm\tScale: 20", 10.0f},
    };
    for (const auto& row : rows)
    {
        ScaleReplay(row.m_rReplayScale);
        CScriptManager::CTransformState::rGlobalScaleX = row.m_rGlobalScale;
        CScriptManager::CTransformState::rGlobalScaleY = row.m_rGlobalScale;
        EXPECT_EQ(Play("PaperChange\tScale: 0.5"), 0);
        EXPECT_EQ(Joined(m_Payload.m_aSeen), row.m_pszPaper) << row.m_rReplayScale;
        EXPECT_EQ(Play(row.m_pszView), 0);
        EXPECT_FLOAT_EQ(canvas.m_rScale, row.m_rViewScale) << row.m_rReplayScale;
    }
}

TEST_F(ScriptPaperReplayTest, AViewIsTurnedByTheFractionOfItsTurnsAndNeedsACanvas)
{
    // Played before the payload has a canvas: the line is well formed, and the 4 comes from having
    // no view to change.
    EXPECT_EQ(Play("CanvasXForm\tScale: 2\tRot: 0.5"), 4);
    CReplayCanvas canvas;
    ASSERT_EQ(canvas.Initialise(), 0);
    CProjectInfo project(400, 300, nullptr);
    ASSERT_EQ(canvas.CreateProject(&project), 0);
    m_Payload.m_pCanvas = &canvas;
    // Whole turns are dropped and the rest is brought into 0 to 1: 1.25 becomes 0.25 and -0.25
    // becomes 0.75. The bare command follows a scaled and turned view and gives 1 and 0, so a
    // field left out means its default here, unlike a paper change, which keeps the old value.
    const struct
    {
        const char* m_pszCommand;
        float m_rScale;
        float m_rTurns;
    } rows[] = {
        {"CanvasXForm\tRot: 1.25", 1.0f, 0.25f},
        {"CanvasXForm\tRot: -0.25", 1.0f, 0.75f},
        {"CanvasXForm\tScale: 2.5\tRot: 0.25\tOff: (-30, 40)", 2.5f, 0.25f},
        {"CanvasXForm", 1.0f, 0.0f},
    };
    for (const auto& row : rows)
    {
        EXPECT_EQ(Play(row.m_pszCommand), 0) << row.m_pszCommand;
        EXPECT_FLOAT_EQ(canvas.m_rScale, row.m_rScale) << row.m_pszCommand;
        EXPECT_FLOAT_EQ(canvas.m_rRotation, row.m_rTurns) << row.m_pszCommand;
    }
    EXPECT_NE(Play("CanvasXForm\tRot: (0.5"), 0);
    EXPECT_FLOAT_EQ(canvas.m_rRotation, 0.0f);
}

TEST_F(ScriptPaperReplayTest, AGrainImageBlockAppliesThePaperWhenItEnds)
{
    CRawImageCodec codec;
    // "RAWI", 3 x 2 at 8 bits, then the six grain bytes, each byte a unit
    // 0x2500 above it.
    const unsigned char bytes[] = {'R', 'A', 'W', 'I', 3, 0, 0, 0, 2, 0, 0, 0, 8, 0, 0, 0, 10, 20, 30, 40, 50, 60};
    // The tabs are the line's indent. The byte 10 is written as the unit 0x250A, and even 255
    // would give 0x25FF, so each byte takes exactly one UTF-16 unit.
    std::u16string data = u"\t\t";
    for (unsigned char b : bytes)
        data += char16_t(0x2500 + b);
    const std::vector<std::u16string> lines = {
        u"<Events>",
        u"Wait: 0\tEvType: Command\tCommandID: PaperChange\tIdx: -1\tOpac: 0.5\tGrain Image: {",
        data,
        u"    }    // End of paper texture image binary data.",
        u"Wait: 0\tEvType: Command\tCommandID: LayerName\tIdx: 0\tName: \"after\"",
        u"</Events>",
    };
    const std::filesystem::path path = m_Folder / "grain.txt";
    {
        std::ofstream out(path, std::ios::binary);
        // The mark FF FE announces little-endian UTF-16, so the loop below must put the low byte
        // of each unit first. Binary mode keeps the line ends as they are given.
        out.write("\xFF\xFE", 2);
        for (const std::u16string& line : lines)
            for (char16_t unit : line + u"\r\n")
            {
                out.put(char(unit & 0xFF));
                out.put(char(unit >> 8));
            }
    }
    Load(m_Manager, path);
    ASSERT_EQ(m_Manager.m_fRealTime, 0);
    ASSERT_EQ(m_Manager.Play(0), 0);
    Tick();
    EXPECT_EQ(m_Manager.Heartbeat(), 0);
    // The command line has been played; its paper waits for the image.
    EXPECT_EQ(Joined(m_Payload.m_aSeen), "");
    // The limit of 20 heartbeats keeps the test from running forever should the script never stop
    // playing.
    for (int k = 0; k < 20 && m_Manager.State() == CScriptManager::kStatePlaying; ++k)
    {
        Tick();
        EXPECT_EQ(m_Manager.Heartbeat(), 0);
    }
    // The order shows that the paper went out before the next event was played: opacity 0.5 from
    // the command line as 128, and the size 3x2 from the image in place of the 4x2 grain.
    EXPECT_EQ(Joined(m_Payload.m_aSeen), "paper -1 FFFFFFFA 128 0.5 0.5 0.3 0 3x2 | name 0 \"after\"");
    EXPECT_TRUE(m_Alerts.Shown().empty());
    // The image was the block's, not kept.
    EXPECT_EQ(m_Manager.m_PaperInfo.m_imPaperTexture, nullptr);
}
} // namespace
