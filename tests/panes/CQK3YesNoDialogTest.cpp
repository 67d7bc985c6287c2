// The yes/no dialog, shown in the main window's panel area from a setup
// record and answered through its widget tree: the title, labels and button
// row the record asks for, the height the message needs, the keys and
// buttons that answer (and Escape, which does not), the custom data and the
// reply target, and an asker that goes before the answer.
#include <memory>
#include <string>
#include <vector>

#include "CQK2Control.h"
#include "CQK3PushButton.h"
#include "CQK3YesNoDialog.h"
#include "CTxWidget.h"
#include "PaneTestSupport.h"
#include "YesNoDialogTestSupport.h"
#include "gCStringTable.h"

// Named, so that its helpers never meet another test file's in a unity build.
namespace yesnotest
{
using namespace panetest;
using namespace yesnodialogtest;

// Texts of the test's string table.
constexpr uint32_t kQuestion = 0xB2D0A100;
constexpr uint32_t kNoTitleQuestion = 0xB2D0A101;
constexpr uint32_t kYes = 0xB2D0A102;
constexpr uint32_t kNone = 0xB2D0A103;
constexpr uint32_t kPercentLabel = 0xB2D0A104;
constexpr uint32_t kMissing = 0xB2D0A1FF;

// An asker that keeps what the answer carried when it came: the dialog's
// question and custom data are read back at that moment, as askers do.
class CAsker : public CRecordingModule
{
public:
    long ProcessData(uint32_t id, const void* data, int64_t value, long flag) override
    {
        // The dialog sends itself as the data.
        if (id == msgYesNoAnswer)
            if (const auto* dialog = static_cast<const CQK3YesNoDialog*>(data))
            {
                m_aAnswers.push_back(value);
                m_nQuestion = dialog->m_nQuestionID;
                for (const auto& [key, wanted] : m_aKeys)
                {
                    const CQK3YesNoCustomData* entry = dialog->GetCustomData(key);
                    m_aValues.push_back(entry ? entry->m_nValue : -999);
                }
            }
        return CRecordingModule::ProcessData(id, data, value, flag);
    }
    std::vector<int64_t> m_aAnswers;
    int32_t m_nQuestion = 0;
    std::vector<std::pair<int32_t, int64_t>> m_aKeys;
    std::vector<int64_t> m_aValues;
};

class CQK3YesNoDialogTest : public CPaneFixture
{
protected:
    std::string Resources() const override { return Description() + DialogDescription(); }

    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(CPaneFixture::SetUp());
        for (auto [id, text] : std::initializer_list<std::pair<uint32_t, const char16_t*>>{
                 {CQK3YesNoDialog::kFirstLabel, u"OK"},
                 {CQK3YesNoDialog::kOtherLabel, u"Cancel"},
                 {kQuestion, u"Replace the sketch?"},
                 {kNoTitleQuestion, u"%Untitled"},
                 {kYes, u"Yes"},
                 {kNone, u"%%"},
                 {kPercentLabel, u"%50"}})
            ASSERT_EQ(strings.AddEntry(id, gCString(text), gCString()), 0);
        app.SetStringTable(&strings);
    }
    void TearDown() override
    {
        m_pDialog.reset();
        app.SetStringTable(nullptr);
        CPaneFixture::TearDown();
    }

    // The dialog set up in the panel area, as the UI manager makes it.
    CQK3YesNoDialog* Dialog(int32_t root = CQK3YesNoDialog::kPanelID)
    {
        m_pDialog = std::make_unique<CQK3YesNoDialog>();
        m_pDialog->m_nPanelID = root;
        EXPECT_EQ(m_pDialog->SetupRoot(&target, parent, 0), 0);
        return m_pDialog.get();
    }
    // Shown at once for the asker with the record.
    CQK3YesNoDialog* Ask(const CQK3YesNoDialogSetup& setup, gCCmdTarget* asker)
    {
        CQK3YesNoDialog* dialog = Dialog();
        EXPECT_EQ(dialog->Show(0, 0, Address(setup), asker), 0);
        EXPECT_TRUE(dialog->Visible());
        return dialog;
    }
    static int64_t Address(const CQK3YesNoDialogSetup& setup) { return int64_t(reinterpret_cast<intptr_t>(&setup)); }

    static CWidget* Widget(CQK3YesNoDialog* d, int32_t id) { return d->ControlRoot()->FindByID(uint32_t(id)); }
    static gCString TextOf(CQK3YesNoDialog* d, int32_t id)
    {
        auto* label = dynamic_cast<CTxWidget*>(Widget(d, id));
        return label ? label->String() : gCString(u"(none)");
    }
    static gCString LabelOf(CQK3YesNoDialog* d, int32_t id)
    {
        auto* button = dynamic_cast<CQK3PushButton*>(d->GetControl(id));
        return button ? button->Text() : gCString(u"(none)");
    }
    // A left click on the widget's middle, passed down the main backdrop's
    // tree as a person's click arrives.
    void Click(CWidget* widget)
    {
        gCPoint at(widget->Width() / 2, widget->Height() / 2);
        widget->LocalToDesktop(at);
        app.m_ptCursor = at;
        backdrop->DesktopToLocal(at);
        CWidget* found = nullptr;
        gCPoint probe = at;
        (void)backdrop->PassRolloverTest(found, probe);
        (void)backdrop->PassRolloverTest();
        app.m_aScript.clear();
        app.m_fLButtonDown = 1;
        CWidget* handled = nullptr;
        (void)backdrop->PassButtonDownL(handled, at);
        app.m_fLButtonDown = 0;
    }
    long Key(uint32_t key)
    {
        CWidget* handled = nullptr;
        return backdrop->PassKeyDown(handled, key);
    }

    gCStringTable strings;
    std::unique_ptr<CQK3YesNoDialog> m_pDialog;
};

TEST_F(CQK3YesNoDialogTest, AMessageAndAQuestionGiveTheQuestionsTitleTheDefaultLabelsAndTwoButtons)
{
    CQK3YesNoDialogSetup setup;
    setup.m_nQuestionID = int32_t(kQuestion);
    setup.m_sMessage = gCString(u"The sketch on the canvas will be replaced by the one you chose, and the "
                                u"strokes made since it was saved are lost.");
    CAsker asker;
    ui.m_aRequests.clear();
    CQK3YesNoDialog* dialog = Ask(setup, &asker);

    EXPECT_EQ(TextOf(dialog, CQK3YesNoDialog::kTitleID), gCString(u"Replace the sketch?"));
    EXPECT_EQ(TextOf(dialog, CQK3YesNoDialog::kMessageID), setup.m_sMessage);
    EXPECT_EQ(LabelOf(dialog, CQK3YesNoDialog::kFirstButtonID), gCString(u"OK"));
    EXPECT_EQ(LabelOf(dialog, CQK3YesNoDialog::kSecondButtonID), gCString(u"Cancel"));
    EXPECT_EQ(Widget(dialog, CQK3YesNoDialog::kFirstButtonID)->Visible(), 1);
    EXPECT_EQ(Widget(dialog, CQK3YesNoDialog::kSecondButtonID)->Visible(), 1);
    EXPECT_EQ(Widget(dialog, CQK3YesNoDialog::kThirdButtonID)->Visible(), 0);
    EXPECT_EQ(dialog->m_nQuestionID, int32_t(kQuestion));

    // The message wraps onto more lines than its resource's one, and the
    // pane holds it with the button row below.
    CWidget* message = Widget(dialog, CQK3YesNoDialog::kMessageID);
    EXPECT_GT(message->Height(), 16);
    EXPECT_EQ(message->ClientRect().top, kMessageTop);
    EXPECT_EQ(dialog->ControlRoot()->Height(), message->ClientRect().bottom + 44);
    EXPECT_EQ(dialog->ControlRoot()->Width(), kWidth);
    // The buttons stay 10 above the bottom.
    EXPECT_EQ(Widget(dialog, CQK3YesNoDialog::kFirstButtonID)->ClientRect().bottom,
              dialog->ControlRoot()->Height() - 10);

    // Centred in the application window (1000 × 700).
    CXFormWidget* xform = dialog->Root();
    const gCRect placed = xform->ClientRect();
    EXPECT_LE(std::abs(placed.left + placed.right - 1000), 1) << placed.left << " " << placed.right;
    EXPECT_LE(std::abs(placed.top + placed.bottom - 700), 1) << placed.top << " " << placed.bottom;

    // The appearing sound, asked of the interface; the cursor shows.
    ASSERT_EQ(ui.CountOf(msgPlaySound), 1);
    EXPECT_EQ(ui.RequestsOf(msgPlaySound)[0].m_nValue, 2);
    EXPECT_GE(app.m_nSystemCursorShown, 1);
    EXPECT_TRUE(asker.m_aRequests.empty());
}

TEST_F(CQK3YesNoDialogTest, TheTitleIsTheGivenTextElseTheQuestionsTextUnlessThatBeginsWithPercent)
{
    struct
    {
        const char16_t* title;
        int32_t question;
        const char16_t* shown;
    } cases[] = {
        {u"Given", int32_t(kQuestion), u"Given"},
        {u"", int32_t(kQuestion), u"Replace the sketch?"},
        {u"", -1, u""},
        {u"", int32_t(kNoTitleQuestion), u""},
        {u"", int32_t(kNone), u""},
        {u"", int32_t(kMissing), u""}, // the table's error text begins "%%"
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.question);
        CQK3YesNoDialogSetup setup;
        setup.m_nQuestionID = c.question;
        setup.m_sTitle = gCString(c.title);
        setup.m_sMessage = gCString(u"Go on?");
        CRecordingModule asker;
        CQK3YesNoDialog* dialog = Ask(setup, &asker);
        EXPECT_EQ(TextOf(dialog, CQK3YesNoDialog::kTitleID), gCString(c.shown));
    }
}

// A label id whose text begins "%%" keeps the default; a single "%" is a
// text like any other.
TEST_F(CQK3YesNoDialogTest, ALabelTextBeginningWithTwoPercentSignsKeepsTheDefault)
{
    struct
    {
        int32_t first, second, third;
        const char16_t *shownFirst, *shownSecond, *shownThird;
    } cases[] = {
        {int32_t(kYes), int32_t(kNone), int32_t(kPercentLabel), u"Yes", u"Cancel", u"%50"},
        {int32_t(kNone), int32_t(kYes), int32_t(kNone), u"OK", u"Yes", u"Cancel"},
        {int32_t(kMissing), -1, int32_t(kYes), u"OK", u"Cancel", u"Yes"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.first << " " << c.second << " " << c.third);
        CQK3YesNoDialogSetup setup;
        setup.m_nFirstLabel = c.first;
        setup.m_nSecondLabel = c.second;
        setup.m_nThirdLabel = c.third;
        CRecordingModule asker;
        CQK3YesNoDialog* dialog = Ask(setup, &asker);
        EXPECT_EQ(LabelOf(dialog, CQK3YesNoDialog::kFirstButtonID), gCString(c.shownFirst));
        EXPECT_EQ(LabelOf(dialog, CQK3YesNoDialog::kSecondButtonID), gCString(c.shownSecond));
        EXPECT_EQ(LabelOf(dialog, CQK3YesNoDialog::kThirdButtonID), gCString(c.shownThird));
        // A label id of its own, even one without text, shows the third.
        EXPECT_EQ(Widget(dialog, CQK3YesNoDialog::kThirdButtonID)->Visible(), 1);
    }
}

// The single-button flag hides the second button; the third keeps the place
// it has beside a second one.
TEST_F(CQK3YesNoDialogTest, TheSingleButtonHidesTheSecondAndTheThirdKeepsItsPlace)
{
    struct
    {
        int32_t single, third;
        int secondVisible, thirdVisible;
    } cases[] = {
        {0, -1, 1, 0},
        {1, -1, 0, 0},
        {0, int32_t(kYes), 1, 1},
        {1, int32_t(kYes), 0, 1},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.single << " " << c.third);
        CQK3YesNoDialogSetup setup;
        setup.m_fSingleButton = c.single;
        setup.m_nThirdLabel = c.third;
        CRecordingModule asker;
        CQK3YesNoDialog* dialog = Ask(setup, &asker);
        CWidget* second = Widget(dialog, CQK3YesNoDialog::kSecondButtonID);
        CWidget* third = Widget(dialog, CQK3YesNoDialog::kThirdButtonID);
        EXPECT_EQ(second->Visible(), c.secondVisible);
        EXPECT_EQ(third->Visible(), c.thirdVisible);
        EXPECT_EQ(Widget(dialog, CQK3YesNoDialog::kFirstButtonID)->ClientRect().left, 10);
        EXPECT_EQ(second->ClientRect().left, 10 + kButtonWidth + 10);
        EXPECT_EQ(third->ClientRect().left, 10 + 2 * (kButtonWidth + 10));
    }
}

// Return and Enter answer as the first button does; each button answers
// with its own value; Escape closes and nobody hears anything.
TEST_F(CQK3YesNoDialogTest, KeysAndButtonsAnswerOnceAndEscapeSendsNothing)
{
    struct
    {
        const char* what;
        uint32_t key;      // or 0: a click on the button
        int32_t button;
        std::vector<int64_t> answers;
    } cases[] = {
        {"Return", 13, 0, {1}},
        {"Enter", 3, 0, {1}},
        {"Escape", 27, 0, {}},
        {"first button", 0, CQK3YesNoDialog::kFirstButtonID, {1}},
        {"second button", 0, CQK3YesNoDialog::kSecondButtonID, {0}},
        {"third button", 0, CQK3YesNoDialog::kThirdButtonID, {2}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        CQK3YesNoDialogSetup setup;
        setup.m_nThirdLabel = int32_t(kYes);
        CAsker asker;
        target.m_aRequests.clear();
        CQK3YesNoDialog* dialog = Ask(setup, &asker);
        if (c.key)
            (void)Key(c.key);
        else
            Click(Widget(dialog, c.button));
        EXPECT_FALSE(dialog->Visible());
        EXPECT_EQ(asker.m_aAnswers, c.answers);
        EXPECT_EQ(asker.CountOf(msgYesNoAnswer), long(c.answers.size()));
        EXPECT_EQ(target.CountOf(msgYesNoAnswer), 0);
        // The hidden dialog hidden again answers nothing more.
        EXPECT_EQ(dialog->Hide(0, 1, CQK3YesNoDialog::kSecondButtonID), 0);
        EXPECT_EQ(asker.CountOf(msgYesNoAnswer), long(c.answers.size()));
    }
    // Other keys are not the dialog's.
    CQK3YesNoDialogSetup setup;
    CAsker asker;
    CQK3YesNoDialog* dialog = Ask(setup, &asker);
    EXPECT_EQ(Key('y'), 0);
    EXPECT_TRUE(dialog->Visible());
    EXPECT_TRUE(asker.m_aAnswers.empty());
}

// The record may be gone by the time of the answer: the dialog keeps its own
// copy of the question and the keyed values.
TEST_F(CQK3YesNoDialogTest, TheCustomDataAndQuestionComeBackWithTheAnswer)
{
    CAsker asker;
    asker.m_aKeys = {{int32_t(0xB2DFA1DA), 0}, {int32_t(0xB2DFA1DB), 0}, {int32_t(0xB2DFA1DC), 0}};
    CQK3YesNoDialog* dialog = nullptr;
    {
        CQK3YesNoDialogSetup setup;
        setup.m_nQuestionID = 4711;
        ASSERT_EQ(setup.m_aCustomData.Add(CQK3YesNoCustomData(int32_t(0xB2DFA1DA), int64_t(0x123456789ABCLL))), 0);
        ASSERT_EQ(setup.m_aCustomData.Add(CQK3YesNoCustomData(int32_t(0xB2DFA1DB), -7)), 0);
        dialog = Ask(setup, &asker);
    }
    Click(Widget(dialog, CQK3YesNoDialog::kSecondButtonID));
    EXPECT_EQ(asker.m_aAnswers, std::vector<int64_t>{0});
    EXPECT_EQ(asker.m_nQuestion, 4711);
    EXPECT_EQ(asker.m_aValues, (std::vector<int64_t>{0x123456789ABCLL, -7, -999}));

    // The next question starts from its own record.
    CQK3YesNoDialogSetup next;
    asker.m_aValues.clear();
    EXPECT_EQ(dialog->Show(0, 0, Address(next), &asker), 0);
    (void)Key(13);
    EXPECT_EQ(asker.m_nQuestion, -1);
    EXPECT_EQ(asker.m_aValues, (std::vector<int64_t>{-999, -999, -999}));
}

TEST_F(CQK3YesNoDialogTest, TheReplyTargetHearsTheAnswerInsteadOfTheAsker)
{
    CAsker asker, reply;
    CQK3YesNoDialogSetup setup;
    setup.m_pReplyTarget = &reply;
    CQK3YesNoDialog* dialog = Ask(setup, &asker);
    (void)Key(13);
    EXPECT_FALSE(dialog->Visible());
    EXPECT_EQ(reply.m_aAnswers, std::vector<int64_t>{1});
    EXPECT_TRUE(asker.m_aAnswers.empty());
}

// A second show while the dialog is up leaves the first question as it is.
TEST_F(CQK3YesNoDialogTest, ASecondShowWhileUpLeavesTheFirstQuestion)
{
    CAsker first, second;
    CQK3YesNoDialogSetup one, two;
    one.m_nQuestionID = 1;
    two.m_nQuestionID = 2;
    two.m_pReplyTarget = &second;
    CQK3YesNoDialog* dialog = Ask(one, &first);
    EXPECT_EQ(dialog->Show(0, 0, Address(two), &second), 0);
    (void)Key(13);
    EXPECT_EQ(first.m_aAnswers, std::vector<int64_t>{1});
    EXPECT_EQ(first.m_nQuestion, 1);
    EXPECT_TRUE(second.m_aAnswers.empty());
}

TEST_F(CQK3YesNoDialogTest, AMissingTitleRecordOrMessageAbandonsTheShow)
{
    struct
    {
        int32_t root;
        bool record;
        long answer;
    } cases[] = {
        {kNoTitleRoot, true, 22},
        {CQK3YesNoDialog::kPanelID, false, 6},
        {kNoMessageRoot, true, 24},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.root << " " << c.record);
        CQK3YesNoDialogSetup setup;
        CQK3YesNoDialog* dialog = Dialog(c.root);
        EXPECT_EQ(dialog->Show(0, 0, c.record ? Address(setup) : 0, &target), c.answer);
        EXPECT_FALSE(dialog->Visible());
    }
}

// A pane that asked and goes before the answer (its removal run, or deleted
// outright) is answered by nobody: the answer would reach freed memory.
TEST_F(CQK3YesNoDialogTest, AnAskerThatGoesBeforeTheAnswerGetsNothing)
{
    for (bool removed : {true, false})
    {
        SCOPED_TRACE(removed ? "removed" : "deleted");
        auto owned = std::make_unique<CTestPane>();
        owned->m_nPersistencyID = int32_t(kFirstState);
        ASSERT_EQ(owned->SetupRoot(&target, parent, 0), 0);
        CTestPane* pane = owned.release();
        CQK3YesNoDialogSetup setup;
        CQK3YesNoDialog* dialog = Ask(setup, pane);
        ASSERT_EQ(dialog->m_pTarget, static_cast<gCCmdTarget*>(pane));
        if (removed)
        {
            EXPECT_EQ(ui.RemovePanel(pane), 0);
            EXPECT_EQ(dialog->m_pTarget, nullptr);
            ui.DeleteRemovedPanels();
        }
        else
            delete pane;
        EXPECT_EQ(dialog->m_pTarget, nullptr);
        (void)Key(13);
        EXPECT_FALSE(dialog->Visible());
    }
    // Another object going leaves the asker in place.
    CAsker asker;
    CQK3YesNoDialogSetup setup;
    CQK3YesNoDialog* dialog = Ask(setup, &asker);
    {
        CTestPane bystander;
    }
    (void)Key(13);
    EXPECT_EQ(asker.m_aAnswers, std::vector<int64_t>{1});
    (void)dialog;
}
} // namespace yesnotest
