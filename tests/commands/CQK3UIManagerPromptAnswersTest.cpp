// The answers of the string prompts, the point input and the yes/no
// questions, as the prompts and dialogs send them to the UI manager.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "AnswerTestSupport.h"
#include "CMLStringPrompt.h"
#include "CQK3FileLocationManager.h"
#include "CQK3YesNoDialog.h"
#include "CQK4PointInputFace.h"
#include "CStringPrompt.h"
#include "CTempFolder.h"

namespace promptanswerstest
{
using namespace answertest;
namespace fs = std::filesystem;

// The first two values are record keys and the four 64-bit ones are what a kPurpose record may
// hold. The keys are cast to int32_t and come out negative, while the purposes stay positive as
// int64_t, so the types must not be mixed when comparing.
constexpr int32_t kPurpose = int32_t(0xB2DFA1DA);
constexpr int32_t kLayer = int32_t(0xB2DFA1D5);
constexpr int64_t kOpacity = 0xB2DFA063;
constexpr int64_t kName = 0xB2DFA064;
constexpr int64_t kAngle = 0xB2DFA151;
constexpr int64_t kAxes = 0xB2DFA152;

// A prompt as the commands open it: the purpose and, when given, a layer.
template <class Prompt> void Purpose(Prompt& prompt, int64_t purpose, long layer = -1)
{
    // A failed ASSERT leaves only this helper, not the test that called it. The helper is a
    // template because CStringPrompt and CMLStringPrompt are both given the same records.
    ASSERT_EQ(prompt.m_aCustomData.Add(CQK3StringPromptCustomData(kPurpose, purpose)), 0);
    // With -1 no layer record is added at all, which is how a test asks for the current layer.
    if (layer != -1)
    {
        ASSERT_EQ(prompt.m_aCustomData.Add(CQK3StringPromptCustomData(kLayer, layer)), 0);
    }
}

class CPromptAnswerTest : public CAnswerTest
{
protected:
    CPromptAnswerTest()
    {
        m_App.Add(CQK3UIManager::kLayerChangeFailedText, "layer not changed");
        // The recording state is set for each test, so an opacity change that succeeds leaves a
        // command in m_aCommands and one that fails can be seen to leave none.
        m_Script.m_nState = CScriptManagerFace::kRecording;
    }
    // The prompt answers through the manager's entry, as the prompt does.
    long Answer(const CQK3PromptPane& prompt, const std::string& text)
    {
        const gCString typed = Text(text);
        // The text travels as an address inside the integer argument, so the string must be a
        // named local that lives until the call returns. This entry gives 0 for a handled answer,
        // where HandleStringPrompt itself gives 2.
        return m_Answers.ProcessData(msgPromptAccepted, static_cast<const CQK3PromptPane*>(&prompt), Address(&typed), 1);
    }
};

TEST_F(CPromptAnswerTest, OnlyAWholeNumberChangesTheOpacityTheAxesOrTheAngleHeldToTheirRanges)
{
    // Opacity is typed in percent, held to 0 to 100 and sent as a fraction: 150 becomes 1.0 and 40
    // becomes 0.4. Axes are held to 2 to 12. The angle is held to one full turn and passed as a
    // part of it: 90 / 360 = 0.25, and 400 stops at 1.0. Text that is no whole number, or one as
    // long as 99999999999, is dropped rather than held to the range.
    const struct
    {
        int64_t purpose;
        const char* text;
        const char* ran; // the symmetry command run, "" for none
        float opacity;   // -1: no opacity sent
    } rows[] = {
        {kOpacity, "150", "", 1.0f},
        {kOpacity, "-5", "", 0.0f},
        {kOpacity, " 40 ", "", 0.4f},
        {kOpacity, "+7", "", 0.07f},
        {kOpacity, "abc", "", -1.0f},
        {kOpacity, "", "", -1.0f},
        {kOpacity, "12x", "", -1.0f},
        {kOpacity, "1,5", "", -1.0f},
        {kOpacity, "1.5", "", -1.0f},
        {kOpacity, "99999999999", "", -1.0f},
        {kAxes, "1", "Axes 2", -1.0f},
        {kAxes, "20", "Axes 12", -1.0f},
        {kAxes, "6", "Axes 6", -1.0f},
        {kAxes, "abc", "", -1.0f},
        {kAxes, "", "", -1.0f},
        {kAxes, "12x", "", -1.0f},
        {kAngle, "400", "Angle 1.000000", -1.0f},
        {kAngle, "90", "Angle 0.250000", -1.0f},
        {kAngle, "-20", "Angle 0.000000", -1.0f},
        {kAngle, "12x", "", -1.0f},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(std::string(row.text) + " for " + std::to_string(row.purpose));
        // The three logs belong to the fixture and outlive a row, so they are emptied here to let
        // each row count from zero.
        m_Answers.m_aRan.clear();
        m_Painting.m_aSent.clear();
        m_Script.m_aCommands.clear();
        CStringPrompt prompt;
        // Layer 3 differs from the current layer, 5, so finding 3 in the sent message shows that
        // it came from the prompt's own record.
        Purpose(prompt, row.purpose, 3);
        EXPECT_EQ(Answer(prompt, row.text), 0) << "handled: it goes no further";
        // The first character decides: an empty text expects an empty list, not a list holding one
        // empty string.
        EXPECT_EQ(m_Answers.m_aRan, *row.ran ? std::vector<std::string>{row.ran} : std::vector<std::string>{});
        // Only the -1 marker is below zero. The row typed as "-5" expects 0.0, so it goes on to
        // the checks below and must still send its message.
        if (row.opacity < 0.0f)
        {
            EXPECT_TRUE(m_Painting.SentIds().empty());
            EXPECT_TRUE(m_Script.m_aCommands.empty());
            continue;
        }
        // This has to be an ASSERT, because the next lines call back() on the list, which is
        // undefined when it is empty.
        ASSERT_EQ(m_Painting.SentIds(), std::vector<uint32_t>{msgLayerOpacity});
        EXPECT_EQ(m_Painting.m_aSent.back().m_Layer.m_nLayer, 3);
        EXPECT_FLOAT_EQ(m_Painting.m_aSent.back().m_Layer.RealValue(), row.opacity);
        ASSERT_EQ(m_Script.m_aCommands.size(), 1u);
        EXPECT_EQ(m_Script.m_aCommands[0].m_sName, u"CID_SetSpecificLayerOpacity");
    }
    // Neither refused text nor a value held to its range brings up a message; the user is told
    // only when the change itself fails.
    EXPECT_TRUE(Shown().empty());
}

TEST_F(CPromptAnswerTest, ALayerChangeGoesToThePromptsLayerElseTheCurrentOneAndAFailureIsTold)
{
    CStringPrompt named;
    Purpose(named, kName);
    // Called directly, the handler answers 2 for a prompt it dealt with and 0 for one that is not
    // its own. The prompt has no layer record here, so the layer has to come from the painting.
    EXPECT_EQ(m_Answers.HandleStringPrompt(&named, Text("Sky")), 2);
    ASSERT_EQ(m_Painting.SentIds(), std::vector<uint32_t>{msgLayerName});
    EXPECT_EQ(m_Painting.m_aSent[0].m_Layer.m_nLayer, 5) << "the current layer";
    EXPECT_EQ(m_Painting.m_aSent[0].m_sName, "Sky");

    m_Painting.m_aSent.clear();
    // Any answer but 0 from the painting counts as a failed change. The prompt is still used up,
    // so the handler's 2 does not say that the change worked.
    m_Painting.m_nSetAnswer = 16;
    CStringPrompt opacity;
    Purpose(opacity, kOpacity, 2);
    EXPECT_EQ(m_Answers.HandleStringPrompt(&opacity, Text("50")), 2) << "still handled";
    ASSERT_EQ(m_Painting.SentIds(), std::vector<uint32_t>{msgLayerOpacity});
    EXPECT_EQ(m_Painting.m_aSent[0].m_Layer.m_nLayer, 2);
    EXPECT_TRUE(m_Script.m_aCommands.empty()) << "nothing changed, nothing recorded";
    ASSERT_EQ(Shown().size(), 1u);
    // The text is searched for rather than compared, so the message may carry more around it.
    EXPECT_NE(Shown()[0].find("layer not changed"), std::string::npos);
}

TEST_F(CPromptAnswerTest, AnswersWithoutAPurposeOrFromTheLongPromptAreNotTheManagers)
{
    CStringPrompt other;
    Purpose(other, 0xB2DFA0A2);
    // An unknown purpose, a prompt without records and a null prompt all give 0, which leaves the
    // answer to others.
    EXPECT_EQ(m_Answers.HandleStringPrompt(&other, Text("5")), 0);
    CStringPrompt bare;
    EXPECT_EQ(m_Answers.HandleStringPrompt(&bare, Text("5")), 0);
    EXPECT_EQ(m_Answers.HandleStringPrompt(nullptr, Text("5")), 0);
    // The multi-line prompt carries the same records but is no CStringPrompt.
    CMLStringPrompt comment;
    // Opacity 10 for layer 1 would be a valid change from a CStringPrompt, so the empty list below
    // shows that the kind of pane is checked and not just its records.
    Purpose(comment, kOpacity, 1);
    (void)Answer(comment, "10");
    EXPECT_TRUE(m_Painting.SentIds().empty());
}

// --- The point input ---

class CPointInput : public CQK4PointInputFace
{
public:
    float DPI() const override { return m_rDPI; }
    long SizeUnits() const override { return m_nUnits; }
    // The defaults match the resolution and units the painting already has, which is why the first
    // row of the resize test expects no message. A test changes the fields to play another answer.
    float m_rDPI = 150.0f;
    long m_nUnits = 1;
};

TEST_F(CPromptAnswerTest, AResizeAnswerSendsOnlyWhatChangedAndHoldsANewSizeToItsRange)
{
    // While the size stays 800 by 600, a new resolution and new units go out as separate messages,
    // in that order. Once the size differs, one resize message carries all of it, as the last row
    // shows. Each side is held to 50 to 32000, so 10 by 100000 becomes 50 by 32000.
    const struct
    {
        const char* what;
        gCPoint point;
        float dpi;
        long units;
        std::vector<uint32_t> sent;
        gCPoint held;
    } rows[] = {
        {"all the same", {800, 600}, 150.0f, 1, {}, {800, 600}},
        {"a new resolution", {800, 600}, 300.0f, 1, {msgResolution}, {800, 600}},
        {"new units", {800, 600}, 150.0f, 2, {msgUnits}, {800, 600}},
        {"both", {800, 600}, 72.0f, 0, {msgResolution, msgUnits}, {800, 600}},
        {"out of range", {10, 100000}, 150.0f, 1, {msgResizeDocument}, {50, 32000}},
        {"a new size", {1024, 600}, 300.0f, 2, {msgResizeDocument}, {1024, 600}},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.what);
        m_Painting.m_aSent.clear();
        CPointInput pane;
        ASSERT_EQ(pane.m_aCustomData.Add(CQK4PointInputCustomData(kPurpose, 0xB2DFA0A5)), 0);
        pane.m_rDPI = row.dpi;
        pane.m_nUnits = row.units;
        // The handler writes the held size back through this address, so it gets a copy and the
        // row keeps what was typed.
        gCPoint point = row.point;
        // Answered through the manager's entry, as the pane does.
        (void)m_Answers.ProcessData(msgPointInput, static_cast<const CQK4PointInputFace*>(&pane), Address(&point), 1);
        EXPECT_EQ(m_Painting.SentIds(), row.sent);
        EXPECT_EQ(point.x, row.held.x) << "written back";
        EXPECT_EQ(point.y, row.held.y);
        // Each message id fills its own fields, so the payload is checked by id; the ids and their
        // order were already compared above.
        for (const auto& sent : m_Painting.m_aSent)
        {
            if (sent.m_nId == msgResolution)
            {
                EXPECT_EQ(sent.m_rReal, row.dpi);
            }
            if (sent.m_nId == msgUnits)
            {
                EXPECT_EQ(sent.m_nNumber, row.units);
            }
            if (sent.m_nId != msgResizeDocument)
                continue;
            EXPECT_EQ(sent.m_Resize.m_nWidth, row.held.x);
            EXPECT_EQ(sent.m_Resize.m_nHeight, row.held.y);
            EXPECT_EQ(sent.m_Resize.m_rDPI, row.dpi);
            EXPECT_EQ(sent.m_Resize.m_nUnits, row.units);
            // The stretch flag, the zero offset and the stretch type do not come from the pane:
            // they are the same for each resize sent from here.
            EXPECT_EQ(sent.m_Resize.m_fStretch, 1);
            EXPECT_EQ(sent.m_Resize.m_ptOffset.x, 0);
            EXPECT_EQ(sent.m_Resize.m_ptOffset.y, 0);
            EXPECT_EQ(sent.m_Resize.m_nStretchType, 1);
        }
    }
}

TEST_F(CPromptAnswerTest, TheSymmetryCentreIsThePointAsFractionsOfThePaintingHeldInside)
{
    CPointInput pane;
    ASSERT_EQ(pane.m_aCustomData.Add(CQK4PointInputCustomData(kPurpose, 0xB2DFA153)), 0);
    // On the 800 by 600 painting 400 gives 400 / 800 = 0.5, while 900 / 600 = 1.5 lies outside and
    // is held to 1.0.
    gCPoint point(400, 900);
    // The point handler gives 0 here and also for the panes it ignores further down, so only the
    // sent messages tell the two cases apart.
    EXPECT_EQ(m_Answers.HandlePointInput(&pane, point), 0);
    ASSERT_EQ(m_Painting.SentIds(), std::vector<uint32_t>{msgSymmetryCentre});
    EXPECT_FLOAT_EQ(m_Painting.m_aSent[0].m_ptReal.x, 0.5f);
    EXPECT_FLOAT_EQ(m_Painting.m_aSent[0].m_ptReal.y, 1.0f);

    // Another purpose, or none, changes nothing.
    m_Painting.m_aSent.clear();
    CPointInput other;
    ASSERT_EQ(other.m_aCustomData.Add(CQK4PointInputCustomData(kPurpose, 0xB2DFA0A2)), 0);
    EXPECT_EQ(m_Answers.HandlePointInput(&other, point), 0);
    CPointInput bare;
    EXPECT_EQ(m_Answers.HandlePointInput(&bare, point), 0);
    EXPECT_EQ(m_Answers.HandlePointInput(nullptr, point), 0);
    EXPECT_TRUE(m_Painting.SentIds().empty());
}

// --- Yes/no questions ---

TEST_F(CPromptAnswerTest, TheRasteriseQuestionAsksWithItsLinesAndItsThreeAnswersTellTheBackbone)
{
    // The "@" in a stored text stands for a line break in the message that is shown.
    m_App.Add(CQK3UIManager::kRasteriseText, "Text layers.@Rasterise?");
    EXPECT_EQ(m_Answers.ProcessData(msgAskRasterise, nullptr, 0, 0), 0);
    ASSERT_EQ(g_aAsked.size(), 1u);
    const SAsked& asked = g_aAsked[0];
    EXPECT_EQ(asked.m_nQuestion, int32_t(0xB2D05FDA));
    EXPECT_EQ(asked.m_sMessage, "Text layers.\nRasterise?");
    EXPECT_EQ(asked.m_nFirst, int32_t(0xB2D05FDC));
    EXPECT_EQ(asked.m_nSecond, int32_t(0xB2D05E10));
    EXPECT_EQ(asked.m_nThird, int32_t(0xB2D05E0E));
    EXPECT_EQ(asked.m_fSingle, 0);
    EXPECT_EQ(asked.m_pTarget, &m_Answers) << "the answer comes back here";
    // The trigger takes a message id and asks only for the one it knows; another id gives 0 and
    // puts up no question.
    EXPECT_EQ(m_Answers.TriggerYesNoDialog(long(msgLayerOpacity)), 0);
    EXPECT_EQ(g_aAsked.size(), 1u) << "only the rasterise question";

    // The dialog's answer is translated, not passed on: 1 stays 1, 0 becomes 2 and 2 becomes 0.
    // Sending the raw answer would swap the meaning of the last two.
    for (const auto& [answer, told] : {std::pair{1L, 1}, std::pair{0L, 2}, std::pair{2L, 0}})
    {
        m_Backbone.m_aRequests.clear();
        CQK3YesNoDialog dialog;
        dialog.m_nQuestionID = int32_t(0xB2D05FDA);
        EXPECT_EQ(m_Answers.ProcessData(msgYesNoAnswer, &dialog, answer, 1), 0);
        const auto sent = m_Backbone.RequestsOf(msgRasteriseAnswer);
        ASSERT_EQ(sent.size(), 1u) << answer;
        EXPECT_EQ(sent[0].m_nValue, told) << answer;
        // The handler itself reports 2 where the entry above gave 0. This second call may add
        // another request, which does no harm because the list was copied and checked before it.
        EXPECT_EQ(m_Answers.HandleYesNoDialog(&dialog, answer), 2);
    }
    // Another question's answer is not the manager's.
    CQK3YesNoDialog notice;
    // The id -1 is the one the recording notice is asked with, so its answer must match neither
    // the rasterise nor the restart question.
    notice.m_nQuestionID = -1;
    EXPECT_EQ(m_Answers.HandleYesNoDialog(&notice, 1), 0);
    EXPECT_EQ(m_Answers.HandleYesNoDialog(nullptr, 1), 0);
}

TEST_F(CPromptAnswerTest, TheRestartPaintingIsOfferedOnlyWhenKeptAndEachAnswerGoesToTheBackbone)
{
    m_App.Add(CQK3UIManager::kRestartText, "Pigmora ended.@Open the copy?");
    m_App.Add(CQK3UIManager::kRestartUnreadableText, "could not be read");
    // Nothing kept: nothing asked.
    EXPECT_EQ(m_Answers.OfferRestartPainting(), 0);
    EXPECT_TRUE(g_aAsked.empty());
    EXPECT_TRUE(m_Painting.SentIds().empty());

    // This flag makes the painting report a kept copy; the same call that asked nothing above now
    // asks its question.
    m_Painting.m_fRestartPainting = 1;
    EXPECT_EQ(m_Answers.OfferRestartPainting(), 0);
    ASSERT_EQ(g_aAsked.size(), 1u);
    const SAsked& asked = g_aAsked[0];
    EXPECT_EQ(asked.m_nQuestion, int32_t(0xB2D05FDF)) << "its id is also its title";
    EXPECT_EQ(asked.m_sMessage, "Pigmora ended.\nOpen the copy?");
    EXPECT_EQ(asked.m_nFirst, int32_t(0xB2D05FDD));
    EXPECT_EQ(asked.m_nSecond, int32_t(0xB2D05FDE));
    // A third button of -1 means there is none, so this question can be answered only with 1 or 0.
    EXPECT_EQ(asked.m_nThird, -1);
    EXPECT_EQ(asked.m_fSingle, 0);
    EXPECT_EQ(asked.m_pTarget, &m_Answers) << "the answer comes back here";
    EXPECT_TRUE(m_Painting.SentIds().empty()) << "nothing changes before the answer";

    // First button: open it; second: not. A failed open is told; "No"
    // changes no painting and tells nothing, whatever the backbone says.
    const struct
    {
        long answer;
        long backbone;
        bool told;
    } rows[] = {{1, 0, false}, {0, 0, false}, {1, 17, true}, {0, 17, false}};
    // The painting's answer 17 stands for a failure. It is told after answer 1 but not after
    // answer 0, where the request is sent all the same.
    for (const auto& row : rows)
    {
        SCOPED_TRACE(std::to_string(row.answer) + " " + std::to_string(row.backbone));
        m_Painting.m_aSent.clear();
        m_Painting.m_nSetAnswer = row.backbone;
        // Shown messages add up over the rows, so each row compares with the count it started
        // from.
        const size_t shown = Shown().size();
        CQK3YesNoDialog dialog;
        dialog.m_nQuestionID = int32_t(0xB2D05FDF);
        EXPECT_EQ(m_Answers.HandleYesNoDialog(&dialog, row.answer), 2);
        ASSERT_EQ(m_Painting.SentIds(), std::vector<uint32_t>{msgRecoverRestartPainting});
        // Unlike the rasterise answer, this one goes on unchanged: 1 stays 1 and 0 stays 0.
        EXPECT_EQ(m_Painting.m_aSent[0].m_nValue, row.answer);
        ASSERT_EQ(Shown().size(), shown + (row.told ? 1 : 0));
        if (row.told)
        {
            EXPECT_NE(Shown().back().find("could not be read"), std::string::npos);
        }
    }
    // The answer arrives as the dialog sends it.
    m_Painting.m_aSent.clear();
    // The last row left 17 here, so success is set again before the answer takes the route through
    // ProcessData.
    m_Painting.m_nSetAnswer = 0;
    CQK3YesNoDialog dialog;
    dialog.m_nQuestionID = int32_t(0xB2D05FDF);
    EXPECT_EQ(m_Answers.ProcessData(msgYesNoAnswer, &dialog, 0, 1), 0);
    EXPECT_EQ(m_Painting.SentIds(), std::vector<uint32_t>{msgRecoverRestartPainting});
}

TEST_F(CPromptAnswerTest, TheRecordingNoticeIsOneButtonNamedAfterTheCommand)
{
    m_App.Add(CQK3UIManager::kRecordingNoticeText, "Stop recording first.");
    EXPECT_EQ(m_Answers.PromptForRecordCancellation(Text("File Open")), 0);
    ASSERT_EQ(g_aAsked.size(), 1u);
    const SAsked& asked = g_aAsked[0];
    EXPECT_EQ(asked.m_nQuestion, -1);
    EXPECT_EQ(asked.m_sMessage, "Stop recording first.");
    EXPECT_EQ(asked.m_sTitle, "File Open");
    EXPECT_EQ(asked.m_nFirst, int32_t(0xB2D05E0F));
    EXPECT_EQ(asked.m_fSingle, 1);
    EXPECT_EQ(asked.m_nThird, -1);
    // Its answer runs nothing.
    CQK3YesNoDialog dialog;
    // The dialog keeps its default question id, which has to match none of the questions the
    // manager handles. The empty playback list below shows that the refused command is not run
    // afterwards either.
    EXPECT_EQ(m_Answers.ProcessData(msgYesNoAnswer, &dialog, 1, 1), 0);
    EXPECT_TRUE(m_Painting.SentIds().empty());
    EXPECT_TRUE(m_Script.m_aPlayback.empty());
}

// --- User categories ---

class CCategoryTest : public CPromptAnswerTest
{
protected:
    CCategoryTest()
    {
        // The variables are read before they are redirected, as they belong to the whole process
        // and later tests need the old values back.
        for (const char* name : {"HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME"})
        {
            const char* value = std::getenv(name);
            // getenv gives null for a variable that is not set, and a string cannot be built from
            // null. The flag keeps "not set" apart from "set but empty".
            m_aSaved.push_back({name, value ? value : "", value != nullptr});
        }
        setenv("HOME", m_Temp.Native("home").c_str(), 1);
        setenv("XDG_DATA_HOME", m_Temp.Native("data").c_str(), 1);
        setenv("XDG_CONFIG_HOME", m_Temp.Native("config").c_str(), 1);
        fs::create_directories(m_Temp.Native("home/Documents"));
        // Only the part before the bar shows up in the expected path, home/Documents/Prod/Res, so
        // a second part that leaked into it would be noticed.
        m_App.Add(225, "Prod|unused");
        m_App.Add(284, "Res");
        for (const auto& [id, folder] : kFolders)
            m_App.Add(id, std::string("Ship:") + folder + "|" + folder);
        m_App.Add(CQK3UIManager::kCategoryNameRefusedText, "name refused");
        m_App.Add(CQK3UIManager::kCategoryExistsText, "there already");
    }
    ~CCategoryTest() override
    {
        // A variable that did not exist before is removed again; setting it to an empty text would
        // leave a different environment behind.
        for (const auto& [name, value, had] : m_aSaved)
            had ? setenv(name.c_str(), value.c_str(), 1) : unsetenv(name.c_str());
    }
    std::string Resources() const { return m_Temp.Native("home/Documents/Prod/Res"); }
    // Every folder below the test's own, as paths relative to it.
    std::vector<std::string> Folders() const
    {
        std::vector<std::string> found;
        for (const auto& entry : fs::recursive_directory_iterator(m_Temp.Root()))
            if (entry.is_directory())
                found.push_back(fs::relative(entry.path(), m_Temp.Root()).string());
        // The directory iterator promises no order, so two listings can be compared only once they
        // are sorted.
        std::sort(found.begin(), found.end());
        return found;
    }

    // Each text id is paired with a name of its own, so a category made in the wrong collection
    // lands in a folder the tests do not look in.
    static constexpr std::pair<uint32_t, const char*> kFolders[] = {
        {221, "Canvas"}, {223, "Grain"}, {220, "Pick"},  {227, "Swatch"}, {231, "Sten"},
        {233, "Stick"},  {234, "Tool"},  {150165, "Pat"}, {150156, "Grad"},
    };
    CTempFolder m_Temp;
    struct SSaved
    {
        std::string m_sName;
        std::string m_sValue;
        bool m_fHad;
    };
    std::vector<SSaved> m_aSaved;
};

TEST_F(CCategoryTest, EachCategoryPromptMakesItsFolderInItsCollectionsUserFolder)
{
    const std::pair<int64_t, const char*> purposes[] = {
        {0xB2DFA095, "Canvas"}, {0xB2DFA096, "Grain"}, {0xB2DFA0CD, "Pick"},
        {0xB2DFA0DF, "Swatch"}, {0xB2DFA106, "Sten"},  {0xB2DFA108, "Stick"},
        {0xB2DFA10C, "Tool"},   {0xB2DFA161, "Pat"},   {0xB2DFA163, "Grad"},
    };
    for (const auto& [purpose, folder] : purposes)
    {
        CStringPrompt prompt;
        Purpose(prompt, purpose);
        // Blanks and tabs are cut at both ends only; the space inside "My Oils" stays part of the
        // folder name.
        EXPECT_EQ(Answer(prompt, "  My Oils\t"), 0) << folder;
        EXPECT_TRUE(fs::is_directory(Resources() + "/" + folder + "/My Oils")) << folder << ": trimmed";
    }
    EXPECT_TRUE(Shown().empty());
    EXPECT_TRUE(g_aAsked.empty());
}

TEST_F(CCategoryTest, ANameThatWouldLeaveTheFolderIsRefusedAndAnExistingOneKept)
{
    // Making one category first also makes the folders above it, so the listing taken next holds
    // them and any later difference comes from the name under test.
    ASSERT_EQ(m_Answers.AddUserResourceCategory(CQK3FileLocationManager::kPatterns, 0, Text("Kept")), 0);
    const std::vector<std::string> before = Folders();
    // The names cover separators of both kinds, a colon, the two dot names and blanks. The last
    // one, " ../ ", is a path only after trimming, and "  \t " is empty only then, so the check
    // has to follow the trim.
    for (const std::string& name :
         {std::string("../Escaped"), std::string("a/b"), std::string(".."), std::string("."),
          std::string(""), std::string("  \t "), std::string("c:d"), std::string("e\\f"),
          std::string("/abs"), std::string(" ../ ")})
    {
        g_aAsked.clear();
        gCString text;
        for (char c : name)
            text += char16_t(c);
        EXPECT_EQ(m_Answers.AddUserResourceCategory(CQK3FileLocationManager::kPatterns, 0, text), 6) << name;
        ASSERT_EQ(g_aAsked.size(), 1u) << name;
        EXPECT_EQ(g_aAsked[0].m_sMessage, "name refused");
        EXPECT_EQ(g_aAsked[0].m_fSingle, 1);
        // The listing covers the whole temporary folder, so "../Escaped" would be seen even though
        // it lands beside the patterns folder and not in it.
        EXPECT_EQ(Folders(), before) << name << ": nothing made anywhere";
    }
    g_aAsked.clear();
    // A name that exists is told to the user but still gives 0, unlike a refused one, which gives
    // 6.
    EXPECT_EQ(m_Answers.AddUserResourceCategory(CQK3FileLocationManager::kPatterns, 0, Text("Kept")), 0);
    ASSERT_EQ(g_aAsked.size(), 1u);
    EXPECT_EQ(g_aAsked[0].m_sMessage, "there already");
    EXPECT_EQ(Folders(), before);
    // A kind without a user folder makes nothing.
    EXPECT_EQ(m_Answers.AddUserResourceCategory(CQK3FileLocationManager::kTextFiles, 0, Text("New")), 6);
    EXPECT_EQ(Folders(), before);
}
} // namespace promptanswerstest

namespace promptanswerstest
{
// The custom data of the last string prompt shown.
std::vector<CQK3StringPromptCustomData> g_aPromptData;

CQK3PaneFace* MakeStringPrompt()
{
    // A maker takes no arguments, so the id is handed over through this static, which has to be
    // set before the pane is made.
    CFakePane::s_nNextID = 101000;
    auto* pane = new CFakePane;
    pane->m_fnOnShow = [](CFakePane& shown)
    {
        // The show call carries the address of the setup as an integer. The records are copied out
        // here, while the command is still running, because the test reads them after it has
        // returned.
        const auto* setup = reinterpret_cast<const CQK3StringPromptSetup*>(
            static_cast<intptr_t>(shown.m_aShows.back().second));
        g_aPromptData.clear();
        for (long k = 0; k < setup->m_aCustomData.GetSize(); ++k)
            g_aPromptData.push_back(setup->m_aCustomData[k]);
    };
    return pane;
}

TEST_F(CCategoryTest, TheNameTheCategoryCommandAskedForMakesThePaperGrainCategory)
{
    CQK3UIManagerFace::RegisterPanelMaker(101000, &MakeStringPrompt);
    g_aPromptData.clear();
    // The command's id is also the purpose that the category test above pairs with the "Grain"
    // folder.
    EXPECT_EQ(m_Answers.ExecuteTier1Command(0xB2DFA096, nullptr), 0); // "Add Paper Grain Category"
    ASSERT_FALSE(g_aPromptData.empty());
    // The prompt comes back with what the command put in.
    CStringPrompt prompt;
    // The records are played back without being looked at, so the test fails if what the command
    // writes and what the answer reads ever drift apart.
    for (const CQK3StringPromptCustomData& data : g_aPromptData)
        ASSERT_EQ(prompt.m_aCustomData.Add(data), 0);
    EXPECT_EQ(Answer(prompt, "Rough"), 0);
    EXPECT_TRUE(fs::is_directory(Resources() + "/Grain/Rough"));
}
} // namespace promptanswerstest
