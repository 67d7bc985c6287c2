// The tooltip pane: it shows beside the pointer, kept clear of the right and
// bottom edges of the pointer's screen, goes once the pointer strays 5
// pixels, keeps its size whatever the panel scale, and the UI manager makes,
// re-texts and ends the one tip. After a tip has gone, a rest on the same
// control raises it again.
#include <memory>
#include <string>

#include "CQK2Button.h"
#include "CQK3ToolTip.h"
#include "CStartupUIManager.h"
#include "CTxWidget.h"
#include "PaneTestSupport.h"

// Named, so that its helpers never meet another test file's in a unity build.
namespace tooltiptest
{
using namespace panetest;

// A control's root in the main window: (100, 100), 80 × 40.
constexpr int32_t kButtonID = 7400;
// Lies 50 pixels from the button's right edge, so a stray of 5 pixels to x = 135 hides the tip
// while the pointer is still over the same control.
const gCPoint kOverButton(130, 120);

// Tests the pane in two ways: alone, made by MakeTip and owned by m_pTip, or made and owned by the
// start-up manager after Startup(). The tip control, the tip lock and the registered maker are
// shared by the whole program, so they are reset both before and after each test.
class CQK3ToolTipTest : public CPaneFixture
{
protected:
    // The first root holds a frame, which holds the text. Root 7401 goes straight to the text and
    // has no frame; it serves the test of a tip that cannot be built.
    std::string Resources() const override
    {
        // The tip as the shipped resources have it, in small.
        return Description() +
               "widget wdgt 128400 \"Tooltip Root\"\nint vsbl 1\nint actv 0\nreal xsiz 60\nreal ysiz 22\n"
               "hier rrwg \"Tooltip Frame\"\n"
               "widget rrwg 128041 \"Tooltip Frame\"\ncolour colr 0xFFFFF9E0\nreal rrad 4\nint vsbl 1\n"
               "int actv 0\nint xszr 1\nint yszr 1\nreal xsiz 1.0\nreal ysiz 1.0\nhier txwg \"Tooltip Text\"\n"
               "widget txwg 128402 \"Tooltip Text\"\ncolour colr 0xFF262626\nreal fpsz 11\nint vsbl 1\n"
               "int actv 0\nreal xpos 10\nint ycnt 1\n"
               "widget wdgt 7401 \"Frameless Tip\"\nint vsbl 1\nreal xsiz 60\nreal ysiz 22\n"
               "hier txwg \"Tooltip Text\"\n";
    }
    void SetUp() override
    {
        CPaneFixture::SetUp();
        CQK2Control::m_pTipControl = nullptr;
        CQK2Control::m_pTipLock = nullptr;
        // Makers left from elsewhere are dropped first, so the one registered next is the one the
        // manager calls.
        CQK3UIManagerFace::ForgetMakers();
        CQK3UIManagerFace::RegisterToolTipMaker([]() -> CQK3PaneFace* { return new CQK3ToolTip; });
    }
    void TearDown() override
    {
        // Controls go before the widgets they drive.
        m_pButton.reset();
        m_pTip.reset();
        // The start-up manager's tip goes with it, before the windows.
        if (app.m_pUIManager == m_pStartup.get())
            app.m_pUIManager = &ui;
        // The program's manager pointer has been moved back to ui by now, so it does not name a
        // destroyed object.
        m_pStartup.reset();
        CQK3UIManagerFace::ForgetMakers();
        // Both pointers may still name the button destroyed above, so they must not be carried
        // into the next test.
        CQK2Control::m_pTipControl = nullptr;
        CQK2Control::m_pTipLock = nullptr;
        CPaneFixture::TearDown();
    }

    // A tip of its own, set up as the manager sets it up.
    CQK3ToolTip* MakeTip()
    {
        // The fixture keeps the tip and callers only borrow it; a second call would destroy the
        // first tip. A failed set-up is reported but the pointer is returned all the same, so a
        // null check does not reveal it.
        m_pTip = std::make_unique<CQK3ToolTip>();
        EXPECT_EQ(m_pTip->SetupRoot(&ui, nullptr, 0), 0);
        return m_pTip.get();
    }
    // Shows the text as the manager does: at once, the text by address.
    static long ShowText(CQK3ToolTip* tip, const char16_t* text)
    {
        // The string is local, so the address handed to Show is good only for the length of that
        // call.
        gCString shown(text);
        return tip->Show(0, 1, int64_t(reinterpret_cast<intptr_t>(&shown)), nullptr);
    }
    void PointAt(gCPoint at)
    {
        // The cursor must move before the rollover test, which would otherwise work with the old
        // place.
        app.m_ptCursor = at;
        (void)backdrop->PassRolloverTest();
    }
    // One heartbeat of the tip's window.
    static void Beat(CQK3ToolTip* tip)
    {
        // The tip lives in a palette window with a backdrop of its own, separate from the main
        // window's backdrop that Rest drives. Tests move the cursor first and then beat this one.
        auto* own = dynamic_cast<CBackdrop*>(tip->PaletteWindow()->GetBackdrop());
        ASSERT_NE(own, nullptr);
        (void)own->PassHeartbeat();
    }
    static gCPoint WindowAt(CQK3ToolTip* tip)
    {
        const gCRect area = tip->PaletteWindow()->ClientArea();
        return gCPoint(area.left, area.top);
    }

    // The start-up UI manager as the program's, with the tip's maker.
    CStartupUIManager* Startup()
    {
        m_pStartup = std::make_unique<CStartupUIManager>();
        // A button's rest reaches the tip through the program's manager, so the new manager has to
        // take that place. TearDown gives it back.
        app.m_pUIManager = m_pStartup.get();
        return m_pStartup.get();
    }
    CQK3ToolTip* ManagersTip() const
    {
        // Null until Startup() has run and a tip has been made, and again after a tip that could
        // not be built.
        return m_pStartup ? dynamic_cast<CQK3ToolTip*>(m_pStartup->ToolTip()) : nullptr;
    }
    // A button with a tip in the main window.
    CQK2Button* Button(const char16_t* tip)
    {
        auto* widget = new CWidget;
        widget->SetResourceID(kButtonID);
        (void)widget->SetVisibility(1, 0);
        (void)widget->SetPosition(100, 100, 0);
        (void)widget->SetSize(80, 40, 0);
        (void)widget->SetOpaqueThreshold(1);
        (void)widget->EnableEvent(CWidget::kEventButtonL, 0);
        // Inside the panes' parent, which passes no heartbeat of its own.
        EXPECT_EQ(parent->AddChild(widget, 0), 0);
        m_pButton = std::make_unique<CQK2Button>();
        EXPECT_EQ(m_pButton->SetupRoot(widget, &target, 0, -1), 0);
        m_pButton->SetTipString(gCString(tip));
        return m_pButton.get();
    }
    // The pointer rests at the point for the time, the main window's
    // heartbeat running at both ends of the rest.
    void Rest(gCPoint at, uint64_t ms)
    {
        PointAt(at);
        (void)backdrop->PassHeartbeat();
        // Time moves only between the two heartbeats, so the second one sees a rest of the given
        // length: 600 ms raises the tip, 500 ms does not yet.
        Advance(ms);
        (void)backdrop->PassHeartbeat();
    }

    // In this order the button would be destroyed first, then the manager and then the lone tip,
    // even without the resets in TearDown.
    std::unique_ptr<CQK3ToolTip> m_pTip;
    std::unique_ptr<CStartupUIManager> m_pStartup;
    std::unique_ptr<CQK2Button> m_pButton;
};

TEST_F(CQK3ToolTipTest, ThePointerMayStrayFourPixelsButTheFifthHidesTheTip)
{
    CQK3ToolTip* tip = MakeTip();
    ASSERT_NE(tip, nullptr);
    const gCPoint from(400, 300);
    // The control whose tip shows.
    CQK2Button resting;
    // The distance is taken on each axis alone: -4, 4 stays although it is more than 5 pixels away
    // in a straight line, and 4, -5 goes because of its second axis.
    struct
    {
        int dx, dy;
        bool stays;
    } cases[] = {
        {0, 0, true}, {4, 0, true}, {0, -4, true}, {-4, 4, true},
        {5, 0, false}, {0, 5, false}, {-5, 0, false}, {0, -5, false}, {4, -5, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.dx) + ", " + std::to_string(c.dy));
        // Set again for each row, because a tip that goes clears the lock.
        CQK2Control::m_pTipLock = &resting;
        // The pointer returns to the start before the show, since the tip takes its anchor from
        // the pointer at that moment.
        app.m_ptCursor = from;
        ASSERT_EQ(ShowText(tip, u"Mixes the paint"), 0);
        ASSERT_TRUE(tip->Visible());
        ASSERT_TRUE(tip->PaletteWindow()->IsWindowVisible());
        app.m_ptCursor = gCPoint(from.x + c.dx, from.y + c.dy);
        Beat(tip);
        // The pane, its window and the active flag must change together; one left behind would
        // mean a tip half gone.
        EXPECT_EQ(bool(tip->Visible()), c.stays);
        EXPECT_EQ(bool(tip->PaletteWindow()->IsWindowVisible()), c.stays);
        EXPECT_EQ(bool(tip->m_fActive), c.stays);
        // A tip that went lets every control raise one again.
        EXPECT_EQ(CQK2Control::m_pTipLock == nullptr, !c.stays);
        (void)tip->Hide(0, 0, 0);
    }
}

TEST_F(CQK3ToolTipTest, TheTipKeepsClearOfTheRightAndBottomEdgesOfThePointersScreen)
{
    // Two screens side by side; the second is taller.
    screens.m_aScreens = {gCRect(0, 0, 1280, 800), gCRect(1280, 0, 2560, 1024)};
    CQK3ToolTip* tip = MakeTip();
    ASSERT_NE(tip, nullptr);
    app.m_ptCursor = gCPoint(10, 10);
    ASSERT_EQ(ShowText(tip, u"Mixes the paint"), 0);
    // The text's width depends on the font, so it is measured once here and the expected places
    // below are worked out from it.
    const int32_t text = int32_t(tip->m_pText->Width());
    ASSERT_GT(text, 20);
    EXPECT_EQ(tip->m_pRoot->Width(), text + 20) << "the panel is the text and 10 pixels either side";
    // The panel is the text plus 20 wide, so a left limit of 1280 - 40 - text leaves 20 pixels
    // free at the right edge. The top is held 40 above the bottom, so a pointer at 790 gives 760.
    // On the taller second screen the same rule gives 984.
    struct
    {
        gCPoint pointer;
        long x, y; // the window's top left
        const char* what;
    } cases[] = {
        {{300, 200}, 300, 200, "in the open: at the pointer"},
        {{1280 - 40 - text, 200}, 1280 - 40 - text, 200, "just clear of the right edge"},
        {{1280 - 39 - text, 200}, 1280 - 40 - text, 200, "a pixel nearer is pulled back"},
        {{1270, 200}, 1280 - 40 - text, 200, "near the right edge"},
        {{300, 760}, 300, 760, "just clear of the bottom edge"},
        {{300, 790}, 300, 760, "near the bottom edge: 40 above it"},
        {{1275, 799}, 1280 - 40 - text, 760, "in the corner"},
        {{1300, 1000}, 1300, 1024 - 40, "the second screen's own bottom"},
        {{2550, 500}, 2560 - 40 - text, 500, "the second screen's own right"},
        {{-600, -600}, -600, -600, "off every screen: no edge to keep to"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        app.m_ptCursor = c.pointer;
        // A tip that is up is re-texted, which also places it anew, while a hidden one is shown.
        // Either way it must land in the same place.
        if (tip->Visible())
            ASSERT_EQ(tip->SetTipText(gCString(u"Mixes the paint"), 1, 1), 0);
        else
            ASSERT_EQ(ShowText(tip, u"Mixes the paint"), 0);
        EXPECT_EQ(WindowAt(tip), gCPoint(int32_t(c.x), int32_t(c.y)));
        // The anchor stays at the pointer even when the window is pulled back: with the pointer at
        // 1270 it is 1270, not the window's left. Straying is thus measured from where the pointer
        // was.
        EXPECT_EQ(tip->m_nAnchorX, c.pointer.x);
        EXPECT_EQ(tip->m_nAnchorY, c.pointer.y);
    }
    // A longer text widens the panel with it.
    app.m_ptCursor = gCPoint(500, 500);
    ASSERT_EQ(tip->SetTipText(gCString(u"Mixes the paint with the layer below"), 1, 1), 0);
    EXPECT_GT(tip->m_pText->Width(), text);
    EXPECT_EQ(tip->m_pRoot->Width(), tip->m_pText->Width() + 20);
    EXPECT_EQ(WindowAt(tip), gCPoint(500, 500));
}

TEST_F(CQK3ToolTipTest, NoTextShowsNothingAndAnEmptyValueIsRefused)
{
    CQK3ToolTip* tip = MakeTip();
    ASSERT_NE(tip, nullptr);
    // The last argument is the text's address. For 0 the preparation answers 2, which Show turns
    // into a plain 0 while the tip stays hidden and inactive.
    EXPECT_EQ(tip->PrepareForShow(0, 1, 0), 2);
    EXPECT_EQ(tip->Show(0, 1, 0, nullptr), 0) << "a refused show is no failure";
    EXPECT_FALSE(tip->Visible());
    EXPECT_FALSE(tip->m_fActive);
    // The context is a bare address, so the pointer is converted to the pane base first; a base
    // class may lie at another address than the whole object.
    EXPECT_EQ(tip->Root()->EventContext(CWidget::kHeartbeat), static_cast<void*>(static_cast<CQK3Pane*>(tip)))
        << "the pane's own heartbeat: nothing watches the pointer";
    EXPECT_NE(tip->Root()->EventProc(CWidget::kHeartbeat),
              reinterpret_cast<CWidget::AnyProcType>(&CQK3ToolTip::ControlHeart));

    CStartupUIManager* manager = Startup();
    // An empty text or one that starts with %% asks for no tip, whatever follows the marker. The
    // manager decides this before it makes anything, so its tip pointer stays null.
    for (const char16_t* text : {u"%%", u"%%Mixes the paint", u""})
    {
        SCOPED_TRACE(std::string(gCString(text).Ascii()));
        EXPECT_EQ(manager->DoTooltip(gCString(text)), 0);
        EXPECT_EQ(manager->ToolTip(), nullptr) << "not even made";
    }
    EXPECT_EQ(manager->DoTooltipWithID(0xB2DFA0A7), 0) << "a command without a name";
    EXPECT_EQ(manager->ToolTip(), nullptr);
    EXPECT_EQ(manager->EndToolTip(1, 1), 0) << "no tip to end";
}

TEST_F(CQK3ToolTipTest, TheManagerMakesOneTipReTextsItWhileUpAndEndsIt)
{
    CStartupUIManager* manager = Startup();
    app.m_ptCursor = gCPoint(200, 150);
    ASSERT_EQ(manager->DoTooltip(gCString(u"Mixes the paint")), 0);
    CQK3ToolTip* tip = ManagersTip();
    ASSERT_NE(tip, nullptr);
    EXPECT_TRUE(tip->Visible());
    EXPECT_EQ(tip->m_pText->String(), gCString(u"Mixes the paint"));
    EXPECT_EQ(WindowAt(tip), gCPoint(200, 150));
    EXPECT_EQ(manager->LastTooltip(), gCString(u"Mixes the paint"));
    EXPECT_EQ(manager->PanelCount(), 0) << "the tip is the manager's own, not an open panel";

    // The tip is still up here, so the second request must change the text, the window's place and
    // the anchor of the same object.
    app.m_ptCursor = gCPoint(230, 160);
    ASSERT_EQ(manager->DoTooltip(gCString(u"Thins the paint")), 0);
    EXPECT_EQ(ManagersTip(), tip) << "one tip, re-texted";
    EXPECT_EQ(tip->m_pText->String(), gCString(u"Thins the paint"));
    EXPECT_EQ(WindowAt(tip), gCPoint(230, 160));
    EXPECT_EQ(tip->m_nAnchorX, 230);

    // Ending hides the tip but keeps the object, and the next request brings the same one back.
    ASSERT_EQ(manager->EndToolTip(1, 0), 0);
    EXPECT_FALSE(tip->Visible());
    EXPECT_FALSE(tip->PaletteWindow()->IsWindowVisible());
    ASSERT_EQ(manager->DoTooltip(gCString(u"Mixes the paint")), 0);
    EXPECT_EQ(ManagersTip(), tip);
    EXPECT_TRUE(tip->Visible());
}

TEST_F(CQK3ToolTipTest, ATipThatCannotBeBuiltIsDroppedAndTriedAgain)
{
    CStartupUIManager* manager = Startup();
    // The root without its frame.
    CQK3UIManagerFace::RegisterToolTipMaker(
        []() -> CQK3PaneFace*
        {
            auto* tip = new CQK3ToolTip;
            // The ID is set before the manager sets up the tip, so the set-up finds the root
            // without a frame and fails.
            tip->m_nPanelID = 7401;
            return tip;
        });
    EXPECT_EQ(manager->DoTooltip(gCString(u"Mixes the paint")), 24);
    // The failed tip is not kept. That is why the same request succeeds below once a working maker
    // is registered: the manager asks for a new tip.
    EXPECT_EQ(manager->ToolTip(), nullptr);
    EXPECT_TRUE(app.m_aErrors.empty()) << "a missing tip bothers nobody";
    CQK3UIManagerFace::RegisterToolTipMaker([]() -> CQK3PaneFace* { return new CQK3ToolTip; });
    EXPECT_EQ(manager->DoTooltip(gCString(u"Mixes the paint")), 0);
    ASSERT_NE(ManagersTip(), nullptr);
    EXPECT_TRUE(ManagersTip()->Visible());
}

TEST_F(CQK3ToolTipTest, TheGlobalPanelScaleLeavesTheTipsSizeAlone)
{
    CQK3ToolTip* tip = MakeTip();
    ASSERT_NE(tip, nullptr);
    app.m_ptCursor = gCPoint(300, 300);
    ASSERT_EQ(ShowText(tip, u"Mixes the paint"), 0);
    // The sizes are taken once, before any scaling, and each scale is compared with them, so a
    // small change that adds up over the three messages would show.
    const gCRect window = tip->PaletteWindow()->ClientArea();
    const long width = tip->Root()->Width(), height = tip->Root()->Height();
    // The message carries the address of this variable, which lives through the call.
    for (float scale : {1.5f, 0.5f, 2.0f})
    {
        SCOPED_TRACE(scale);
        (void)ui.ProcessData(msgGlobalPanelScale, m_pStates, int64_t(reinterpret_cast<intptr_t>(&scale)), 0);
        EXPECT_FLOAT_EQ(tip->Root()->Scale(), 1.0f);
        EXPECT_EQ(tip->Root()->Width(), width);
        EXPECT_EQ(tip->Root()->Height(), height);
        EXPECT_EQ(tip->PaletteWindow()->ClientArea(), window);
    }
}

TEST_F(CQK3ToolTipTest, AfterTheTipHasGoneARestOnTheSameControlRaisesItAgain)
{
    CStartupUIManager* manager = Startup();
    CQK2Button* button = Button(u"Mixes the paint");
    // The two ways a tip can go each have to free the control for another tip. The steps are held
    // as functions because they must run only after the first rest has raised the tip.
    struct
    {
        const char* what;
        std::function<void()> end;
    } endings[] = {
        {"the pointer strays 5 pixels", [&] {
             app.m_ptCursor = gCPoint(kOverButton.x + 5, kOverButton.y);
             (void)backdrop->PassRolloverTest();
             // The tip is looked up when the step runs, since none exists yet while this table is
             // being filled.
             Beat(ManagersTip());
         }},
        {"the button is pressed", [&] { (void)manager->EndToolTip(1, 0); }},
    };
    for (const auto& e : endings)
    {
        SCOPED_TRACE(e.what);
        // The row before ended with a tip raised and taken down, so the shared pointers are
        // cleared to start this one afresh.
        CQK2Control::m_pTipControl = nullptr;
        CQK2Control::m_pTipLock = nullptr;
        Rest(kOverButton, 600);
        CQK3ToolTip* tip = ManagersTip();
        ASSERT_NE(tip, nullptr);
        ASSERT_TRUE(tip->Visible());
        EXPECT_EQ(tip->m_pText->String(), gCString(u"Mixes the paint"));
        // The lock names the control whose tip is up; it has to be null again after the ending, or
        // the same button could not raise another.
        EXPECT_EQ(CQK2Control::m_pTipLock, button);

        e.end();
        ASSERT_FALSE(tip->Visible());
        EXPECT_EQ(CQK2Control::m_pTipLock, nullptr);

        // The rest starts afresh: the full delay again, then the tip.
        const gCPoint at = app.m_ptCursor;
        // The second rest is wherever the ending left the pointer: x = 135 after the stray, 130
        // after the press.
        Rest(at, 500);
        EXPECT_FALSE(tip->Visible()) << "500 ms is not yet the delay";
        // One more millisecond makes 501, so the tip needs a rest longer than 500 ms, not one of
        // exactly that length.
        Advance(1);
        (void)backdrop->PassHeartbeat();
        EXPECT_TRUE(tip->Visible());
        EXPECT_EQ(WindowAt(tip), at);
        (void)manager->EndToolTip(1, 0);
    }
}
} // namespace tooltiptest
