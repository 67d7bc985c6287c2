// A control pane in a palette window of its own on an X server of the
// test's own, driven by xdotool: the frame strip moves the window only once
// the pointer has gone more than 6 pixels, the grip grows the contents and
// the height is back after the next start, and Return closes a dialog as
// its OK button does.
#include "ControlPaneTestSupport.h"
#include "PaneXvfbSupport.h"

// Named, so that its helpers never meet another test file's in a unity build.
namespace controlpanexvfb
{
using namespace panexvfbsupport;
using controlpanetest::CTestControlPane;

// The pane: the tool settings' panel id and record, so that the start-up
// reopens it; a dialog of its own id without a record.
constexpr int32_t kPanel = 150200;
constexpr uint32_t kRecord = 0xFF003E86;
constexpr int32_t kDialog = 7301;

class CControlPaneXvfbTest : public CPaneXvfbFixture
{
protected:
    int32_t PanelID() const override { return kPanel; }
    uint32_t RecordID() const override { return kRecord; }
    CQK3UIManagerFace::PaneMaker Maker() const override
    {
        return []() -> CQK3PaneFace*
        {
            auto* pane = new CTestControlPane(kPanel);
            pane->m_nPersistencyID = int32_t(kRecord);
            pane->m_fResizable = 1;
            return pane;
        };
    }
    std::string Resources() const override
    {
        // The dialog's contents are a copy of the pane's under its own id.
        std::string dialog = controlpanetest::Description(kDialog);
        dialog = dialog.substr(dialog.rfind("widget wdgt " + std::to_string(kDialog)));
        return controlpanetest::Description(kPanel) + dialog;
    }
    void SetUp() override
    {
        CPaneXvfbFixture::SetUp();
        CQK3UIManagerFace::RegisterPanelMaker(kDialog,
                                              []() -> CQK3PaneFace*
                                              {
                                                  auto* pane = new CTestControlPane(kDialog);
                                                  pane->m_fModal = 1;
                                                  return pane;
                                              });
    }
    CTestControlPane* ShowPane(int32_t panel = kPanel)
    {
        EXPECT_EQ(m_pUI->ShowPanel(panel, 0, m_pUI, 0, 1, nullptr), 0);
        auto* pane = dynamic_cast<CTestControlPane*>(m_pUI->GetPanel(panel, nullptr, 0, nullptr));
        EXPECT_NE(pane, nullptr);
        if (pane)
        {
            EXPECT_TRUE(WaitShown(pane));
        }
        return pane;
    }
    static gCPoint OnScreen(CWidget* widget, gCPoint local)
    {
        widget->LocalToDesktop(local);
        return local;
    }
};

TEST_F(CControlPaneXvfbTest, TheFrameStripMovesTheWindowOnlyPastSixPixels)
{
    ASSERT_NO_FATAL_FAILURE(Start());
    CTestControlPane* pane = ShowPane();
    ASSERT_NE(pane, nullptr);
    struct
    {
        const char* what;
        std::vector<gCPoint> path; // from the press
        gCPoint moved;
    } cases[] = {
        {"6 right", {{3, 0}, {6, 0}}, {0, 0}},
        {"6 down", {{0, 6}}, {0, 0}},
        {"7 right, then on", {{7, 0}, {47, 10}}, {40, 10}},
        {"7 up, then on", {{0, -7}, {-30, -37}}, {-30, -30}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        const gCRect before = ServerRect(pane);
        const gCPoint from = OnScreen(pane->Frame(), gCPoint(60, 10));
        std::vector<gCPoint> path;
        for (const gCPoint& p : c.path)
            path.push_back(gCPoint(from.x + p.x, from.y + p.y));
        Press("", from, path);
        if (c.moved == gCPoint(0, 0))
        {
            for (int k = 0; k < 20; ++k)
                QCoreApplication::processEvents();
            EXPECT_EQ(ServerRect(pane), before);
            continue;
        }
        EXPECT_TRUE(Eventually([&] { return ServerRect(pane).left == before.left + c.moved.x; }));
        EXPECT_EQ(ServerRect(pane).left - before.left, c.moved.x);
        EXPECT_EQ(ServerRect(pane).top - before.top, c.moved.y);
    }
}

TEST_F(CControlPaneXvfbTest, TheGripGrowsTheContentsAndTheHeightIsBackAfterARestart)
{
    ASSERT_NO_FATAL_FAILURE(Start());
    CTestControlPane* pane = ShowPane();
    ASSERT_NE(pane, nullptr);
    ASSERT_EQ(pane->Contents()->Height(), controlpanetest::kContentsHeight);
    const long windowHeight = ServerRect(pane).Height();
    CWidget* grip = pane->ControlRoot()->FindByID(CQK3ControlPane::kGripID);
    ASSERT_NE(grip, nullptr);
    const gCPoint from = OnScreen(grip, gCPoint(100, 6));
    Press("", from, {gCPoint(from.x, from.y + 10), gCPoint(from.x + 3, from.y + 40), gCPoint(from.x + 3, from.y + 60)});
    const long grown = controlpanetest::kContentsHeight + 60;
    EXPECT_EQ(pane->Contents()->Height(), grown);
    EXPECT_EQ(pane->ControlRoot()->Height(),
              grown + controlpanetest::kStripHeight + controlpanetest::kGripHeight);
    EXPECT_TRUE(Eventually([&] { return ServerRect(pane).Height() == windowHeight + 60; }))
        << ServerRect(pane).Height() << " after " << windowHeight;
    ASSERT_NE(Record(), nullptr);
    EXPECT_EQ(Record()->m_nLocalHeight, grown);
    ASSERT_NO_FATAL_FAILURE(ShutDown());

    ASSERT_NO_FATAL_FAILURE(Start());
    auto* again = dynamic_cast<CTestControlPane*>(OpenPane());
    ASSERT_NE(again, nullptr) << "the start reopens the pane that was open";
    ASSERT_TRUE(WaitShown(again));
    EXPECT_EQ(again->Contents()->Height(), grown);
    EXPECT_EQ(ServerRect(again).Height(), windowHeight + 60);
}

TEST_F(CControlPaneXvfbTest, ReturnClosesADialogAsItsOKButtonDoes)
{
    ASSERT_NO_FATAL_FAILURE(Start());
    CTestControlPane* dialog = ShowPane(kDialog);
    ASSERT_NE(dialog, nullptr);
    ASSERT_NE(dialog->GetControl(CQK3ControlPane::kOKID), nullptr);
    const auto id = dialog->PaletteWindow()->m_pController->windowHandle()->winId();
    ASSERT_TRUE(Xdotool("windowfocus --sync " + std::to_string(id) + " sleep 0.2 key Return sleep 0.2"));
    EXPECT_TRUE(Eventually([&] { return !dialog->m_aClosedWith.empty(); }));
    EXPECT_EQ(dialog->m_aClosedWith, std::vector<long>{CQK3ControlPane::kOKID});
    EXPECT_TRUE(Eventually([&] { return !dialog->Visible(); }));
}
} // namespace controlpanexvfb
