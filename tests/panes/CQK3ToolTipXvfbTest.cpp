// The tooltip on an X server of the test's own, the pointer driven by
// xdotool: resting on a push button of a pane shows the tip's window beside
// the pointer after the delay, the button keeps its rollover while the tip
// lies under the pointer (the tip's window takes no pointer), moving 5
// pixels hides the tip, and the next rest on the same button shows it again.
#include <chrono>
#include <memory>

#include "CQK3PushButton.h"
#include "CQK3ToolTip.h"
#include "CTxWidget.h"
#include "PaneXvfbSupport.h"

// Named, so that its helpers never meet another test file's in a unity build.
namespace tooltipxvfb
{
using namespace panexvfbsupport;
using Clock = std::chrono::steady_clock;

constexpr int32_t kPanel = 150200;
constexpr uint32_t kRecord = 0xFF003E86;
constexpr int32_t kButtonID = 7402;

// A pane holding one push button with a tip, noting its button's turns of
// rollover.
class CButtonPane : public CQK3Pane
{
public:
    CButtonPane()
    {
        m_nPanelID = kPanel;
        m_nPersistencyID = int32_t(kRecord);
    }
    // The button goes before the widgets it drives.
    ~CButtonPane() override { m_pButton.reset(); }
    long LocalSetup(int64_t) override
    {
        CWidget* widget = m_pRoot->FindByID(kButtonID);
        if (!widget)
            return 24;
        m_pButton = std::make_unique<CQK3PushButton>();
        m_pButton->SetTipString(gCString(u"Mixes the paint"));
        return m_pButton->SetupRoot(widget, this, 0, -1);
    }
    long ProcessLocalData(uint32_t code, const void*, int64_t, long) override
    {
        if (code == msgControlRolloverOn)
            ++m_nRolloverOn;
        else if (code == msgControlRolloverOff)
            ++m_nRolloverOff;
        return 0;
    }
    std::unique_ptr<CQK3PushButton> m_pButton;
    int m_nRolloverOn = 0;
    int m_nRolloverOff = 0;
};

class CToolTipXvfbTest : public CPaneXvfbFixture
{
protected:
    int32_t PanelID() const override { return kPanel; }
    uint32_t RecordID() const override { return kRecord; }
    CQK3UIManagerFace::PaneMaker Maker() const override
    {
        return []() -> CQK3PaneFace* { return new CButtonPane; };
    }
    std::string Resources() const override
    {
        const std::string skin = std::string(PIGMORA_TEST_DATA) + "/../../resources/images/push-button-24.png";
        return "imag 130001 \"Push Button Skin 24\" \"" + skin +
               "\"\n"
               "widget wdgt 150200 \"Button Pane Root\"\nint vsbl 1\nreal xsiz 200\nreal ysiz 100\n"
               "hier imwg \"Tipped Button\"\n"
               "widget imwg 7402 \"Tipped Button\"\nstring imag \"Push Button Skin 24\"\nint stim 1\n"
               "int lbdn 1\nint vsbl 1\nint opct 1\nreal xpos 60\nreal ypos 50\nreal xsiz 80\nreal ysiz 24\n"
               "values grdf 0 0.0 27 0 0.5 0.5 2 0xFF2060E0 0.0 0xFF2060E0 1.0 255 1\n"
               // The tip as the shipped resources have it.
               "widget wdgt 128400 \"Tooltip Root\"\nint vsbl 1\nint actv 0\nreal xsiz 60\nreal ysiz 22\n"
               "hier rrwg \"Tooltip Frame\"\n"
               "widget rrwg 128041 \"Tooltip Frame\"\ncolour colr 0xFFFFF9E0\nreal rrad 4\nint vsbl 1\n"
               "int actv 0\nint xszr 1\nint yszr 1\nreal xsiz 1.0\nreal ysiz 1.0\nhier txwg \"Tooltip Text\"\n"
               "widget txwg 128402 \"Tooltip Text\"\ncolour colr 0xFF262626\nreal fpsz 11\nint vsbl 1\n"
               "int actv 0\nreal xpos 10\nint ycnt 1\n";
    }
    CQK3ToolTip* Tip() const { return m_pUI ? dynamic_cast<CQK3ToolTip*>(m_pUI->ToolTip()) : nullptr; }
    bool TipUp() const
    {
        CQK3ToolTip* tip = Tip();
        return tip && tip->Visible() && tip->PaletteWindow()->IsWindowVisible();
    }
    // The top-level window the X server finds under the pointer.
    xcb_window_t WindowUnderPointer() const
    {
        const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(m_pConnection)).data->root;
        xcb_query_pointer_reply_t* reply =
            xcb_query_pointer_reply(m_pConnection, xcb_query_pointer(m_pConnection, root), nullptr);
        if (!reply)
            return XCB_WINDOW_NONE;
        const xcb_window_t child = reply->child;
        free(reply);
        return child;
    }
    static xcb_window_t WindowOf(CQK3Pane* pane)
    {
        return xcb_window_t(pane->PaletteWindow()->m_pController->windowHandle()->winId());
    }
    // Serves the application for the time given.
    static void Serve(int ms)
    {
        const Clock::time_point end = Clock::now() + std::chrono::milliseconds(ms);
        while (Clock::now() < end)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
};

TEST_F(CToolTipXvfbTest, ARestOnAButtonShowsTheTipBesideThePointerAndFivePixelsHideIt)
{
    ASSERT_NO_FATAL_FAILURE(Start());
    auto* pane = dynamic_cast<CButtonPane*>(ShowOpenPane());
    ASSERT_NE(pane, nullptr);
    CWidget* button = pane->m_pButton->Root();
    gCPoint over(20, 12);
    button->LocalToDesktop(over);

    for (int rest = 0; rest < 2; ++rest)
    {
        SCOPED_TRACE(rest == 0 ? "the first rest" : "a rest after the tip went");
        // A move of more than 4 pixels starts the rest afresh.
        if (rest)
            over.x -= 10;
        ASSERT_TRUE(Xdotool("mousemove " + At(over)));
        const Clock::time_point arrived = Clock::now();
        ASSERT_TRUE(Eventually([&] { return TipUp(); })) << "the tip never showed";
        const double waited = std::chrono::duration<double, std::milli>(Clock::now() - arrived).count();
        EXPECT_GE(waited, 450.0) << "the tip waits for the rest";
        CQK3ToolTip* tip = Tip();
        EXPECT_EQ(tip->m_pText->String(), gCString(u"Mixes the paint"));
        QWindow* handle = tip->PaletteWindow()->m_pController->windowHandle();
        EXPECT_TRUE(Eventually(
            [&] { return handle->isExposed() && ServerRect(tip) == tip->PaletteWindow()->ClientArea(); }));
        // Beside the pointer: the window's corner at it, the window as wide
        // as the text and its room, and a little rim.
        const gCRect shown = ServerRect(tip);
        EXPECT_EQ(gCPoint(shown.left, shown.top), over);
        EXPECT_GE(shown.Width(), tip->m_pText->Width() + 20);
        EXPECT_LE(shown.Width(), tip->m_pText->Width() + 26);

        // The tip lies under the pointer, yet the pointer stays with the
        // pane's window and the button keeps its rollover.
        Serve(300);
        EXPECT_NE(WindowUnderPointer(), WindowOf(tip));
        EXPECT_EQ(WindowUnderPointer(), WindowOf(pane));
        EXPECT_TRUE(pane->PaletteWindow()->IsMouseInWindow());
        EXPECT_EQ(pane->m_nRolloverOn, 1);
        EXPECT_EQ(pane->m_nRolloverOff, 0) << "the button lost its rollover to the tip";
        EXPECT_TRUE(TipUp());

        // Five pixels on, the tip goes; the button is still under the
        // pointer.
        over.x += 5;
        ASSERT_TRUE(Xdotool("mousemove " + At(over)));
        ASSERT_TRUE(Eventually([&] { return !TipUp(); })) << "the tip stayed";
        EXPECT_FALSE(tip->PaletteWindow()->IsWindowVisible());
        EXPECT_EQ(pane->m_nRolloverOff, 0);
    }
}
} // namespace tooltipxvfb
