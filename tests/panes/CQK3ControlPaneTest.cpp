// The control pane: the frame its set-up builds, presses on the frame strip
// and the grip passed down the widget tree with the pointer scripted, the
// dialog keys, the title menu, and what a heartbeat that closes the pane in
// the middle of a press leaves behind.
#include <algorithm>

#include "CImNav.h"
#include "CImage.h"
#include "CQK2Button.h"
#include "CQK3PanelState.h"
#include "CXFormWidget.h"
#include "ControlPaneTestSupport.h"
#include "ImagePixels.h"
#include "PaneTestSupport.h"

namespace controlpanetest
{
namespace
{
using panetest::kFirstState;

class CQK3ControlPaneTest : public panetest::CPaneFixture
{
protected:
    std::string Resources() const override { return panetest::Description() + Description(); }

    // A control pane set up into the parent (the main window) and shown,
    // the test's settings applied first; in a window of its own with no
    // parent.
    CTestControlPane* MakeControlPane(void (*before)(CTestControlPane&) = nullptr)
    {
        return MakeControlPane(before, parent);
    }
    CTestControlPane* MakeControlPane(void (*before)(CTestControlPane&), CWidget* into)
    {
        auto pane = std::make_unique<CTestControlPane>();
        pane->m_nPersistencyID = int32_t(kFirstState);
        // Each pane starts from the resource height unless a test saved one.
        if (!m_fKeepSavedHeight)
            m_pStates->GetStateForPanel(kFirstState, 1)->m_nLocalHeight = -1;
        if (before)
            before(*pane);
        EXPECT_EQ(pane->SetupRoot(&target, into, 0), 0);
        EXPECT_EQ(pane->Show(0, 0, 0, nullptr), 0);
        m_pControlPane = std::move(pane);
        return m_pControlPane.get();
    }
    void TearDown() override
    {
        app.m_fnBeat = nullptr;
        m_pControlPane.reset();
        panetest::CPaneFixture::TearDown();
    }

    // The pointer resting on a point of the widget, as the rollover test
    // found it: the point in the main backdrop's coordinates.
    gCPoint PointerOn(CWidget* widget, gCPoint local)
    {
        widget->LocalToDesktop(local);
        app.m_ptCursor = local;
        backdrop->DesktopToLocal(local);
        CWidget* found = nullptr;
        gCPoint probe = local;
        (void)backdrop->PassRolloverTest(found, probe);
        (void)backdrop->PassRolloverTest();
        return local;
    }
    // A left press on the widget at the local point, passed down the tree,
    // the pointer then taken through the offsets from the press while the
    // button stays down (it goes up when the path ends).
    void Press(CWidget* widget, gCPoint local, const std::vector<gCPoint>& path)
    {
        gCPoint at = PointerOn(widget, local);
        const gCPoint from = app.m_ptCursor;
        app.m_aScript.clear();
        for (const gCPoint& p : path)
            app.m_aScript.push_back(gCPoint(from.x + p.x, from.y + p.y));
        app.m_fLButtonDown = 1;
        CWidget* handled = nullptr;
        EXPECT_EQ(backdrop->PassButtonDownL(handled, at), 0);
        app.m_fLButtonDown = 0;
    }
    // A grip press answered by the pane itself: HandleButtonDown's result.
    long DragGrip(CTestControlPane* pane, const std::vector<gCPoint>& path)
    {
        app.m_ptCursor = gCPoint(500, 500);
        app.m_aScript.clear();
        for (const gCPoint& p : path)
            app.m_aScript.push_back(gCPoint(500 + p.x, 500 + p.y));
        app.m_fLButtonDown = 1;
        const long r = pane->HandleButtonDown(pane->GetControl(CQK3ControlPane::kGripID), 0);
        app.m_fLButtonDown = 0;
        return r;
    }
    CWidget* Widget(CTestControlPane* pane, int32_t id) { return pane->ControlRoot()->FindByID(uint32_t(id)); }

    std::unique_ptr<CTestControlPane> m_pControlPane;
    bool m_fKeepSavedHeight = false;
};

void Resizable(CTestControlPane& pane)
{
    pane.m_fResizable = 1;
}

TEST_F(CQK3ControlPaneTest, TheFrameStacksStripContentsButtonBarAndGrip)
{
    struct
    {
        int32_t resizable, modal, alternative;
        long height;
        int controls; // strip, close box, grip, OK and Cancel
    } cases[] = {
        {0, 0, 0, kStripHeight + kContentsHeight, 2},
        {1, 0, 0, kStripHeight + kContentsHeight + kGripHeight, 3},
        {0, 1, 0, kStripHeight + kContentsHeight + kBarHeight, 3},
        {0, 1, 1, kStripHeight + kContentsHeight + kBarHeight, 3},
        {1, 1, 0, kStripHeight + kContentsHeight + kBarHeight + kGripHeight, 4},
        {1, 1, 1, kStripHeight + kContentsHeight + kBarHeight + kGripHeight, 4},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.resizable << c.modal << c.alternative);
        m_pControlPane.reset();
        auto made = std::make_unique<CTestControlPane>();
        made->m_fResizable = c.resizable;
        made->m_fModal = c.modal;
        made->m_fAlternativeButtons = c.alternative;
        ASSERT_EQ(made->SetupRoot(&target, parent, 0), 0);
        CTestControlPane* pane = made.get();
        m_pControlPane = std::move(made);

        // Known by its contents from now on.
        EXPECT_EQ(pane->PanelID(), kContents);
        EXPECT_EQ(pane->ControlRoot()->GetResourceID(), kContents);
        EXPECT_EQ(pane->ControlRoot()->Width(), kContentsWidth);
        EXPECT_EQ(pane->ControlRoot()->Height(), c.height);
        EXPECT_EQ(pane->Contents()->ClientRect().top, kStripHeight);
        EXPECT_EQ(pane->TitlebarHeight(), kStripHeight);
        EXPECT_EQ(pane->ControlCount(), c.controls);
        // The close box is the dialog's buttons' to replace.
        EXPECT_EQ(Widget(pane, CQK3ControlPane::kCloseBoxID)->Visible(), c.modal ? 0 : 1);
        EXPECT_EQ(pane->GetControl(CQK3ControlPane::kCloseBoxID) != nullptr, !c.modal);
        for (int32_t id : {CQK3ControlPane::kOKID, CQK3ControlPane::kCancelID})
        {
            CQK2Control* button = pane->GetControl(id);
            ASSERT_EQ(button != nullptr, bool(c.modal)) << id;
            if (!button)
                continue;
            EXPECT_EQ(button->Kind(), CQK2Control::kKindPushButton);
            EXPECT_EQ(button->Root()->GetResourceID(),
                      c.alternative ? id - CQK3ControlPane::kOKID + CQK3ControlPane::kOKIconWidget : id);
        }
        if (c.modal)
        {
            // The bar stands on the grip, at the pane's foot.
            CWidget* bar = Widget(pane, CQK3ControlPane::kButtonBarID);
            ASSERT_NE(bar, nullptr);
            EXPECT_EQ(bar->ClientRect().bottom, c.height - (c.resizable ? kGripHeight : 0));
            EXPECT_NE(pane->Root()->EventProc(CWidget::kKeyDown), nullptr);
        }
        if (c.resizable)
        {
            EXPECT_EQ(Widget(pane, CQK3ControlPane::kGripID)->ClientRect().bottom, c.height);
        }
    }
}

// A resizable dialog's button bar is shaded and blitted opaquely inside the
// pane's transform widget: the redraw finishes, the bar runs from white at
// its top to light grey at its foot, and skipping what it hides changes no
// pixel of the pane's picture.
TEST_F(CQK3ControlPaneTest, AShadedButtonBarRedrawsAndShowsItsShade)
{
    CTestControlPane* pane = MakeControlPane(
        [](CTestControlPane& p)
        {
            p.m_fResizable = 1;
            p.m_fModal = 1;
        });
    CWidget* bar = Widget(pane, CQK3ControlPane::kButtonBarID);
    ASSERT_NE(bar, nullptr);
    ASSERT_NE(bar->OpaqueBlit(), 0);
    CXFormWidget::CXFWContainer& container = pane->Root()->Container();
    const gCRect all(0, 0, container.Width(), container.Height());
    ASSERT_EQ(container.InvalidateArea(all, 0), 0);
    ASSERT_EQ(pane->Root()->PassRedraw(), 0);

    // The bar's rectangle in the container's picture.
    gCRect place(0, 0, bar->Width(), bar->Height());
    for (CWidget* w = bar; w != &container; w = w->Parent())
        place.Offset(w->ClientRect().left, w->ClientRect().top);
    CImage* picture = container.Image();
    ASSERT_NE(picture, nullptr);
    std::vector<uint32_t> column;
    {
        CImNav nav(picture);
        // Right of both buttons.
        const int32_t x = place.right - 10;
        for (int32_t y = place.top; y < place.bottom; ++y)
            column.push_back(nav.Row(y)[x].Value());
    }
    EXPECT_EQ(column.front(), 0xFFFFFFFFu);
    EXPECT_LE(column.back(), 0xFFEBEBEBu);
    EXPECT_GE(column.back(), 0xFFE9E9E9u);
    for (size_t k = 1; k < column.size(); ++k)
    {
        EXPECT_EQ(column[k] >> 24, 0xFFu) << k;
        EXPECT_LE(column[k], column[k - 1]) << k;
    }

    CImage plain(picture->GetWidth(), picture->GetHeight());
    CImNav(&plain).Fill(CPixel(0));
    {
        CPixel::CTmpBlendAlpha alphaBlends;
        ASSERT_EQ(container.PassPreRenderNotification(all, &plain, 255), 0);
        ASSERT_EQ(container.PassRenderAreaTransparent(all, &plain, 255), 0);
    }
    EXPECT_TRUE(Pixels(*picture) == Pixels(plain));
}

TEST_F(CQK3ControlPaneTest, GetControlFindsTheFrameStripAndAsksTheSubclassForTheRest)
{
    CTestControlPane* pane = MakeControlPane();
    CQK2Control* strip = pane->GetControl(CQK3ControlPane::kFrameStripID);
    ASSERT_NE(strip, nullptr);
    EXPECT_EQ(strip->Root(), pane->Frame());
    EXPECT_EQ(strip->Kind(), CQK2Control::kKindButton);
    EXPECT_EQ(strip->Target(), static_cast<gCCmdTarget*>(pane));
    EXPECT_TRUE(pane->m_aLocalAsked.empty());

    CQK2Button local;
    pane->m_pLocalControl = &local;
    EXPECT_EQ(pane->GetControl(4711), &local);
    EXPECT_EQ(pane->m_aLocalAsked, std::vector<long>{4711});
}

// The strip follows the pointer only once it has left the press by more
// than 6 pixels in x or in y; the drag then moves the pane from there on.
TEST_F(CQK3ControlPaneTest, TheFrameStripDragsThePaneOnlyPastSixPixels)
{
    struct
    {
        const char* what;
        std::vector<gCPoint> path;
        gCPoint moved;
        long clicks;
    } cases[] = {
        {"6 right", {{3, 0}, {6, 0}}, {0, 0}, 1},
        {"6 up and 6 left", {{-6, -6}}, {0, 0}, 1},
        {"7 right, then on", {{7, 0}, {17, 0}}, {10, 0}, 0},
        {"7 down, then on", {{2, 3}, {0, 7}, {5, 12}}, {5, 5}, 0},
        {"7 up, then on", {{0, -7}, {-20, -17}}, {-20, -10}, 0},
        // A busy program takes a whole drag's moves as one sample: the pane
        // follows from where the way to it crossed the slop.
        {"one sample far past", {{-180, 60}}, {-173, 58}, 0},
    };
    CTestControlPane* pane = MakeControlPane();
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        const gCRPoint before = pane->Root()->Origin();
        const long clicks = pane->Count(msgControlClicked);
        Press(pane->Frame(), gCPoint(60, 10), c.path);
        EXPECT_FLOAT_EQ(pane->Root()->Origin().x - before.x, float(c.moved.x));
        EXPECT_FLOAT_EQ(pane->Root()->Origin().y - before.y, float(c.moved.y));
        // Short of the slop the strip's button completes an ordinary click.
        EXPECT_EQ(pane->Count(msgControlClicked) - clicks, c.clicks);
        EXPECT_TRUE(pane->Visible() || !pane->m_fShown);
    }
}

// The contents' answer to a press ends the routing: 3 also keeps the
// control from tracking it, 2 lets it track (and click), 0 goes on to the
// frame's own handling.
TEST_F(CQK3ControlPaneTest, TheContentsAnswerDecidesWhetherThePressedStripTracks)
{
    struct
    {
        long answer;
        long clicks;
        bool drags;
    } cases[] = {{3, 0, false}, {2, 1, false}, {0, 0, true}};
    CTestControlPane* pane = MakeControlPane();
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.answer);
        pane->m_nPressAnswer = c.answer;
        EXPECT_EQ(pane->ProcessData(msgControlPressed, pane->GetControl(CQK3ControlPane::kFrameStripID), 0, 1),
                  c.answer == 3 ? 2 : 0);
        // Through the tree: a press that moves 20 pixels, then 5 more.
        const gCRPoint before = pane->Root()->Origin();
        const long clicks = pane->Count(msgControlClicked);
        Press(pane->Frame(), gCPoint(60, 10), {{20, 0}, {25, 0}});
        EXPECT_EQ(pane->Count(msgControlClicked) - clicks, c.clicks);
        EXPECT_EQ(pane->Root()->Origin().x != before.x, c.drags);
    }
}

TEST_F(CQK3ControlPaneTest, TheGripFollowsThePointerAlongThePanesOwnVertical)
{
    struct
    {
        const char* what;
        float rotation, scale;
        std::vector<gCPoint> path;
        long height;
        long result;
    } cases[] = {
        {"within 4 pixels", 0.0f, 1.0f, {{3, 0}, {0, 4}, {2, 3}, {-4, 0}}, 150, 0},
        {"down", 0.0f, 1.0f, {{0, 10}, {5, 50}}, 200, 2},
        {"up to the last height of 100 or more", 0.0f, 1.0f, {{0, -30}, {0, -49}, {0, -51}, {0, -80}}, 101, 2},
        {"a quarter turn: right shrinks", 0.25f, 1.0f, {{20, 0}, {30, 3}}, 120, 2},
        {"a quarter turn: down does nothing", 0.25f, 1.0f, {{0, 30}}, 150, 2},
        {"at scale 2: half the way", 0.0f, 2.0f, {{0, 10}, {0, 40}}, 170, 2},
        {"at scale 2: halves round away from zero", 0.0f, 2.0f, {{0, 41}}, 171, 2},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        m_pControlPane.reset();
        CTestControlPane* pane = MakeControlPane(&Resizable);
        (void)pane->Root()->SetRotation(c.rotation, 1, 0, 0);
        (void)pane->Root()->SetScale(c.scale, 1, 0, 0);
        EXPECT_EQ(DragGrip(pane, c.path), c.result);
        EXPECT_EQ(pane->Contents()->Height(), c.height);
        EXPECT_EQ(pane->ControlRoot()->Height(), c.height + kStripHeight + kGripHeight);
        EXPECT_EQ(pane->m_nResized > 0, c.height != 150);
        // The grip is held as the foot of the pane, and the state keeps the
        // height.
        EXPECT_EQ(Widget(pane, CQK3ControlPane::kGripID)->ClientRect().bottom, pane->ControlRoot()->Height());
        EXPECT_EQ(m_pStates->GetStateForPanel(kFirstState, 0)->m_nLocalHeight, c.height);
        EXPECT_EQ(CBackdrop::TopModal(), nullptr);
    }
}

TEST_F(CQK3ControlPaneTest, ADockedPaneResizedByTheGripKeepsItsTopEdge)
{
    struct
    {
        const char* what;
        std::vector<gCPoint> path;
    } cases[] = {
        {"grown", {{0, 10}, {0, 61}}},
        {"shrunk", {{0, -10}, {0, -47}}},
        {"grown in steps", {{0, 10}, {0, 20}, {0, 33}, {0, 90}}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        m_pControlPane.reset();
        CTestControlPane* pane = MakeControlPane(&Resizable, nullptr);
        ASSERT_NE(pane->PaletteWindow(), nullptr);
        ASSERT_EQ(pane->DockPane(&target, parent, 1), 0);
        ASSERT_EQ(pane->PaletteWindow(), nullptr) << "docked";
        const gCRect before = pane->Root()->ClientRect();
        ASSERT_EQ(DragGrip(pane, c.path), 2);
        const long change = pane->Contents()->Height() - kContentsHeight;
        ASSERT_NE(change, 0) << "the grip changed the height";
        const gCRect after = pane->Root()->ClientRect();
        EXPECT_EQ(after.top, before.top);
        EXPECT_EQ(after.bottom - before.bottom, change) << "the foot takes the whole change";
        EXPECT_EQ(after.left, before.left);
    }
}

TEST_F(CQK3ControlPaneTest, ASavedContentsHeightComesBackOnlyToAResizablePane)
{
    struct
    {
        int32_t saved;
        int32_t resizable;
        long height;
    } cases[] = {{220, 1, 220}, {-1, 1, kContentsHeight}, {220, 0, kContentsHeight}, {0, 1, 0}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.saved << " " << c.resizable);
        m_pControlPane.reset();
        m_pStates->GetStateForPanel(kFirstState, 1)->m_nLocalHeight = c.saved;
        m_fKeepSavedHeight = true;
        CTestControlPane* pane = MakeControlPane(c.resizable ? &Resizable : nullptr);
        EXPECT_EQ(pane->m_nSavedContentsHeight, c.saved);
        EXPECT_EQ(pane->Contents()->Height(), c.height);
        EXPECT_EQ(pane->ControlRoot()->Height(), c.height + kStripHeight + (c.resizable ? kGripHeight : 0));
    }
}

// Return is OK and Escape cancels, unless the subclass took the key first;
// a pane that is no dialog has no key procedure at all.
TEST_F(CQK3ControlPaneTest, ReturnAndEscapeCloseADialogUnlessTheSubclassTookTheKey)
{
    struct
    {
        long localAnswer;
        uint32_t key;
        std::vector<long> closed;
        long result;
    } cases[] = {
        {0, 13, {CQK3ControlPane::kOKID}, 0},
        {0, 27, {0}, 0},
        {0, 'a', {}, 0},
        {1, 13, {}, 1},
        {1, 27, {}, 1},
        {2, 27, {}, 0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.localAnswer << " " << c.key);
        m_pControlPane.reset();
        CTestControlPane* pane = MakeControlPane([](CTestControlPane& p) { p.m_fModal = 1; });
        ASSERT_TRUE(pane->Visible());
        pane->m_nKeyAnswer = c.localAnswer;
        CWidget* handled = nullptr;
        EXPECT_EQ(backdrop->PassKeyDown(handled, c.key), c.result);
        EXPECT_EQ(handled, static_cast<CWidget*>(pane->Root()));
        EXPECT_EQ(pane->m_aClosedWith, c.closed);
        EXPECT_EQ(pane->Visible(), c.closed.empty() ? 1 : 0);
    }

    m_pControlPane.reset();
    CTestControlPane* plain = MakeControlPane();
    EXPECT_EQ(plain->Root()->EventProc(CWidget::kKeyDown), nullptr);
}

TEST_F(CQK3ControlPaneTest, TheButtonsCloseTheDialogAndTheCloseBoxHidesThePane)
{
    CTestControlPane* dialog = MakeControlPane([](CTestControlPane& p) { p.m_fModal = 1; });
    for (int32_t id : {CQK3ControlPane::kCancelID, CQK3ControlPane::kOKID})
        EXPECT_EQ(dialog->ProcessData(msgControlClicked, dialog->GetControl(id), 0, 1), 0);
    EXPECT_EQ(dialog->m_aClosedWith, (std::vector<long>{CQK3ControlPane::kCancelID, CQK3ControlPane::kOKID}));

    m_pControlPane.reset();
    CTestControlPane* pane = MakeControlPane();
    // Another pane's close box, reported to every pane, closes nothing here.
    CTestControlPane other;
    other.m_nPersistencyID = 0;
    ASSERT_EQ(other.SetupRoot(&target, parent, 0), 0);
    EXPECT_EQ(pane->ProcessData(msgControlClicked, other.GetControl(CQK3ControlPane::kCloseBoxID), 0, 1), 0);
    EXPECT_TRUE(pane->Visible());
    EXPECT_EQ(pane->ProcessData(msgControlClicked, pane->GetControl(CQK3ControlPane::kCloseBoxID), 0, 1), 0);
    EXPECT_FALSE(pane->Visible());
    EXPECT_TRUE(pane->m_aClosedWith.empty());
}

TEST_F(CQK3ControlPaneTest, TheStripsMenuOffersResetOnlyOnceThePaneWasScaledOrTurned)
{
    struct
    {
        float scale, rotation;
        bool resetDisabled;
    } cases[] = {{1.0f, 0.0f, true}, {1.5f, 0.0f, false}, {1.0f, 0.1f, false}};
    CTestControlPane* pane = MakeControlPane();
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.scale << " " << c.rotation);
        (void)pane->Root()->SetScale(c.scale, 1, 0, 0);
        (void)pane->Root()->SetRotation(c.rotation, 1, 0, 0);
        menus.m_aPopups.clear();
        gCPoint at = PointerOn(pane->Frame(), gCPoint(60, 10));
        app.m_fRButtonDown = 1;
        CWidget* handled = nullptr;
        EXPECT_EQ(backdrop->PassButtonDownR(handled, at), 0);
        app.m_fRButtonDown = 0;
        ASSERT_EQ(menus.m_aPopups.size(), 1u);
        const CQK3MenuInfo& info = menus.m_aPopups[0].m_Info;
        EXPECT_EQ(info.m_nMenuID, CQK3Pane::kTitleMenuID);
        EXPECT_EQ(info.m_nTextListID, CQK3Pane::kTitleMenuID);
        EXPECT_EQ(menus.m_aPopups[0].m_pTarget, static_cast<gCCmdTarget*>(pane));
        const bool disabled = std::find(info.m_aDisabled.begin(), info.m_aDisabled.end(), CQK3Pane::kItemReset) !=
                              info.m_aDisabled.end();
        EXPECT_EQ(disabled, c.resetDisabled);
    }
    // The chosen reset comes back as a menu choice and puts the pane back.
    EXPECT_EQ(pane->ProcessData(msgPopupMenuChoice, reinterpret_cast<void*>(intptr_t(CQK3Pane::kTitleMenuID)),
                                CQK3Pane::kItemReset, 1),
              2);
    EXPECT_FLOAT_EQ(pane->Root()->Rotation(), 0.0f);
}

// A command run from a heartbeat may close the pane while one of its press
// loops runs: the loop ends on the next turn, touching nothing of the pane,
// and the press reaches no freed control.
TEST_F(CQK3ControlPaneTest, APaneClosedOrDeletedMidPressEndsThePressAtOnce)
{
    // The grip has changed the height once when the pane goes; the strip is
    // still short of its slop, or has just handed the drag to the pane
    // base's move, which has not moved the pane yet (the pointer handing it
    // on lies where it crossed the slop, where the move follows from).
    const std::vector<gCPoint> gripPath = {{0, 2}, {0, 30}, {0, 60}, {0, 90}, {0, 120}};
    const std::vector<gCPoint> stripPath = {{0, 1}, {0, 3}, {0, 5}, {0, 40}, {0, 80}};
    const std::vector<gCPoint> handedPath = {{0, 2}, {0, 7}, {0, 20}, {0, 40}, {0, 60}};
    struct
    {
        const char* what;
        int32_t widget;
        bool destroy;
        long height;
        const std::vector<gCPoint>& path;
    } cases[] = {
        {"grip, deleted", CQK3ControlPane::kGripID, true, 0, gripPath},
        {"grip, hidden", CQK3ControlPane::kGripID, false, 180, gripPath},
        {"strip, deleted", CQK3ControlPane::kFrameStripID, true, 0, stripPath},
        {"strip, hidden", CQK3ControlPane::kFrameStripID, false, kContentsHeight, stripPath},
        {"strip handed on, deleted", CQK3ControlPane::kFrameStripID, true, 0, handedPath},
        {"strip handed on, hidden", CQK3ControlPane::kFrameStripID, false, kContentsHeight, handedPath},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        m_pControlPane.reset();
        CTestControlPane* pane = MakeControlPane(&Resizable);
        const gCRPoint origin = pane->Root()->Origin();
        int beats = 0;
        app.m_fnBeat = [&]
        {
            if (++beats != 3)
                return;
            if (c.destroy)
                m_pControlPane.reset();
            else
                (void)pane->Hide(0, 1, 0);
        };
        CWidget* widget = Widget(pane, c.widget);
        ASSERT_NE(widget, nullptr);
        Press(widget, gCPoint(60, 5), c.path);
        app.m_fnBeat = nullptr;
        EXPECT_EQ(beats, 3) << "the press ended on the beat that closed the pane";
        EXPECT_EQ(app.m_aScript.size(), 2u);
        EXPECT_EQ(CBackdrop::TopModal(), nullptr);
        if (c.destroy)
        {
            EXPECT_EQ(m_pControlPane, nullptr);
            continue;
        }
        EXPECT_EQ(pane->Contents()->Height(), c.height);
        if (c.widget == CQK3ControlPane::kFrameStripID)
        {
            EXPECT_EQ(pane->Root()->Origin().x, origin.x);
            EXPECT_EQ(pane->Root()->Origin().y, origin.y);
        }
        EXPECT_EQ(pane->Count(msgControlClicked), 0);
    }
}
} // namespace
} // namespace controlpanetest
