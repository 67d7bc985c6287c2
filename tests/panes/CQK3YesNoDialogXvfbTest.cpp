// The yes/no dialog on an X server of the test's own, asked by a pane
// through the question command and answered with xdotool: it opens centred
// in the application window, Return answers 1 and a click on the second
// button 0, and while it is up a click on the asking pane's close box
// reports nothing, though the first click after it does.
#include "ControlPaneTestSupport.h"
#include "PaneXvfbSupport.h"
#include "CQK3YesNoDialog.h"
#include "YesNoDialogTestSupport.h"

// Named, so that its helpers never meet another test file's in a unity build.
namespace yesnoxvfb
{
using namespace panexvfbsupport;
using controlpanetest::CTestControlPane;

// The asking pane: the tool settings' panel id and record.
constexpr int32_t kPanel = 150200;
constexpr uint32_t kRecord = 0xFF003E86;
constexpr long kShowYesNoDialog = 0xB2DFA194;

// A control pane that keeps the answers it is given.
class CAskingPane : public CTestControlPane
{
public:
    CAskingPane() : CTestControlPane(kPanel) {}
    long ProcessContentData(uint32_t code, const void* data, int64_t value, long flag) override
    {
        if (code == msgYesNoAnswer)
            m_aAnswers.push_back(value);
        return CTestControlPane::ProcessContentData(code, data, value, flag);
    }
    std::vector<int64_t> m_aAnswers;
};

class CYesNoDialogXvfbTest : public CPaneXvfbFixture
{
protected:
    int32_t PanelID() const override { return kPanel; }
    uint32_t RecordID() const override { return kRecord; }
    CQK3UIManagerFace::PaneMaker Maker() const override
    {
        return []() -> CQK3PaneFace*
        {
            auto* pane = new CAskingPane;
            pane->m_nPersistencyID = int32_t(kRecord);
            return pane;
        };
    }
    std::string Resources() const override
    {
        return controlpanetest::Description(kPanel) + yesnodialogtest::DialogDescription();
    }

    // The asking pane up, moved to the left of the main window (which
    // starts at x = 220): clear of the dialog in the middle, and of the main
    // window should that show.
    CAskingPane* ShowAsker()
    {
        auto* pane = dynamic_cast<CAskingPane*>(ShowOpenPane());
        EXPECT_NE(pane, nullptr);
        if (!pane)
            return nullptr;
        EXPECT_EQ(pane->PaletteWindow()->SetPosition(long(10), long(60), long(1)), 0);
        EXPECT_TRUE(Eventually([&] { return ServerRect(pane).left == 10 && ServerRect(pane).top == 60; }));
        return pane;
    }
    // The pane asks; the dialog's window up and faded in.
    CQK3YesNoDialog* Ask(CAskingPane* pane)
    {
        m_Setup.m_sMessage = gCString(u"Keep the changes to this brush?");
        EXPECT_EQ(m_pUI->ExecuteCommand(kShowYesNoDialog, int64_t(reinterpret_cast<intptr_t>(&m_Setup)), pane, 1), 0);
        auto* dialog = dynamic_cast<CQK3YesNoDialog*>(m_pUI->GetPanel(CQK3YesNoDialog::kPanelID, nullptr, 0, nullptr));
        EXPECT_NE(dialog, nullptr);
        if (!dialog)
            return nullptr;
        EXPECT_TRUE(WaitShown(dialog));
        return dialog;
    }
    static gCPoint Middle(CWidget* widget)
    {
        gCPoint at(widget->Width() / 2, widget->Height() / 2);
        widget->LocalToDesktop(at);
        return at;
    }
    bool Gone(CQK3Pane* pane)
    {
        return Eventually([&] { return !pane->Visible(); });
    }

    CQK3YesNoDialogSetup m_Setup;
};

TEST_F(CYesNoDialogXvfbTest, TheDialogOpensCentredAndReturnAnswersOne)
{
    ASSERT_NO_FATAL_FAILURE(Start());
    CAskingPane* pane = ShowAsker();
    ASSERT_NE(pane, nullptr);
    CQK3YesNoDialog* dialog = Ask(pane);
    ASSERT_NE(dialog, nullptr);

    const gCRect main = m_pMain->ClientArea();
    const gCRect shown = ServerRect(dialog);
    EXPECT_GE(shown.Width(), yesnodialogtest::kWidth);
    EXPECT_LE(std::abs((shown.left + shown.right) - (main.left + main.right)), 2) << shown.left << " " << main.left;
    EXPECT_LE(std::abs((shown.top + shown.bottom) - (main.top + main.bottom)), 2) << shown.top << " " << main.top;

    const auto id = dialog->PaletteWindow()->m_pController->windowHandle()->winId();
    ASSERT_TRUE(Xdotool("windowfocus --sync " + std::to_string(id) + " sleep 0.2 key Return sleep 0.2"));
    EXPECT_TRUE(Eventually([&] { return !pane->m_aAnswers.empty(); }));
    EXPECT_EQ(pane->m_aAnswers, std::vector<int64_t>{1});
    EXPECT_TRUE(Gone(dialog));
}

TEST_F(CYesNoDialogXvfbTest, TheSecondButtonAnswersZeroAndThePaneBehindWaitsTillTheDialogCloses)
{
    ASSERT_NO_FATAL_FAILURE(Start());
    CAskingPane* pane = ShowAsker();
    ASSERT_NE(pane, nullptr);
    CWidget* closeBox = pane->ControlRoot()->FindByID(CQK3ControlPane::kCloseBoxID);
    ASSERT_NE(closeBox, nullptr);
    const gCPoint closeAt = Middle(closeBox);
    CQK3YesNoDialog* dialog = Ask(pane);
    ASSERT_NE(dialog, nullptr);
    ASSERT_FALSE(ServerRect(dialog).Contains(closeAt)) << "the pane behind must be clear of the dialog";

    // Held off while the dialog is up.
    Press("", closeAt, {});
    EXPECT_EQ(pane->Count(msgControlClicked), 0);
    EXPECT_TRUE(pane->Visible());
    EXPECT_TRUE(dialog->Visible());

    Press("", Middle(dialog->ControlRoot()->FindByID(CQK3YesNoDialog::kSecondButtonID)), {});
    EXPECT_TRUE(Eventually([&] { return !pane->m_aAnswers.empty(); }));
    EXPECT_EQ(pane->m_aAnswers, std::vector<int64_t>{0});
    EXPECT_TRUE(Gone(dialog));

    // The first click after it reaches the pane. With no window manager
    // here to hand the focus on, the hidden dialog's leaves the application
    // inactive, and an inactive application hides its palettes: the main
    // window takes the focus, as a window manager would give it, and the
    // pane comes back.
    m_pMain->ShowWindow(1);
    const auto mainWindow = m_pMain->m_pController->windowHandle();
    ASSERT_TRUE(Eventually([&] { return mainWindow->isExposed(); }));
    ASSERT_TRUE(Xdotool("windowfocus --sync " + std::to_string(mainWindow->winId()) + " sleep 0.2"));
    const auto paneWindow = pane->PaletteWindow()->m_pController->windowHandle();
    ASSERT_TRUE(Eventually([&] { return paneWindow->isExposed(); }));
    Press("", closeAt, {});
    EXPECT_EQ(pane->Count(msgControlClicked), 1);
}
} // namespace yesnoxvfb
