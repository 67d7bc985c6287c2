/*
 * Checks what a backdrop draws and what it tells its window to show: how rectangles are collected
 * as invalid, held back, composited and handed on, and what becomes of them after a failure. The
 * tests change or mark a widget, run a redraw or a heartbeat, and then read pixels back from the
 * image, the rectangles recorded by the window double and the render cycle count. Others cover the
 * backdrop's mask, the allocation of its image, the window's visibility and border, and which
 * window a modal widget holds back.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "BackdropTestSupport.h"
#include "CImage8.h"
#include "CImNav8.h"
#include "CXFormWidget.h"
#include "FailingMemory.h"

namespace
{
using CBackdropRedraw = CBackdropFixture;

TEST_F(CBackdropRedraw, InvalidationsBeforeCreationCompleteAreDrawnByTheFirstPassAfterIt)
{
    // This backdrop lives on the stack, so it has to be detached before its window is deleted at
    // the end.
    CBackdrop fresh;
    CWindowDouble* other = new CWindowDouble;
    other->AttachBackdrop(&fresh, 0);
    ASSERT_EQ(fresh.SetSize(50, 40, 0), 0);
    // Asks for a redraw at once, but before CreationComplete that only leaves the area invalid:
    // the image keeps its zero pixels and the cycle count stays at 0.
    ASSERT_EQ(fresh.AddChild(new CPaintWidget(0xFFFF0000, {10, 10, 20, 20}), 1), 0);
    EXPECT_EQ(fresh.GetColourAtPoint(gCPoint(15, 15)).m_nValue, 0u) << "nothing drawn yet";
    EXPECT_EQ(fresh.RenderCycle(), 0);
    EXPECT_TRUE(other->m_aShownRects.empty());
    fresh.CreationComplete();
    ASSERT_EQ(fresh.PassRedraw(), 0);
    EXPECT_EQ(fresh.GetColourAtPoint(gCPoint(15, 15)).m_nValue, 0xFFFF0000u);
    EXPECT_EQ(fresh.GetColourAtPoint(gCPoint(5, 5)).m_nValue, 0xFF303050u);
    EXPECT_EQ(fresh.RenderCycle(), 1);
    ASSERT_EQ(other->m_aShownRects.size(), 1u);
    EXPECT_EQ(Coverage(other->m_aShownRects[0], 50, 40), std::vector<uint8_t>(50 * 40, 1))
        << "the whole of the first size, each pixel once";
    EXPECT_TRUE(fresh.InvalidRegion().IsEmpty());
    other->AttachBackdrop(nullptr, 0);
    delete other;
}

TEST_F(CBackdropRedraw, WithInvalidationPreventedARedrawRequestStillDrawsWhatWasInvalid)
{
    auto* red = new CPaintWidget(0xFFFF0000, {0, 0, 10, 10});
    auto* green = new CPaintWidget(0xFF00FF00, {50, 0, 60, 10});
    ASSERT_EQ(backdrop->AddChild(red, 0), 0);
    ASSERT_EQ(backdrop->AddChild(green, 0), 0);
    ASSERT_EQ(backdrop->PassRedraw(), 0);
    window->m_aShownRects.clear();
    const long cycle = backdrop->RenderCycle();
    // The argument 0 marks the area without drawing it, and 1 also asks for the redraw. Red is
    // marked before the prevention starts, green after it.
    ASSERT_EQ(red->InvalidateTotal(0), 0);
    backdrop->SetInvalidationPrevented(1);
    green->m_nColour = 0xFF0000FF;
    // The request still runs a pass, but green's rectangle never enters the region, so only red's
    // is shown and green keeps its old colour in the image.
    ASSERT_EQ(green->InvalidateTotal(1), 0);
    EXPECT_EQ(backdrop->RenderCycle(), cycle + 1);
    ASSERT_EQ(window->m_aShownRects.size(), 1u);
    EXPECT_EQ(window->m_aShownRects[0], std::vector<gCRect>{gCRect(0, 0, 10, 10)});
    EXPECT_EQ(Pixel(55, 5), 0xFF00FF00u) << "the held-back rectangle is not drawn";
    backdrop->SetInvalidationPrevented(0);
}

TEST_F(CBackdropRedraw, WhatWasMarkedInvalidWithoutARedrawIsShownAtTheNextBeat)
{
    auto* red = new CPaintWidget(0xFFFF0000, {0, 0, 10, 10});
    ASSERT_EQ(backdrop->AddChild(red, 0), 0);
    ASSERT_EQ(backdrop->PassRedraw(), 0);
    window->m_aShownRects.clear();
    const long cycle = backdrop->RenderCycle();
    // A beat draws only if something is invalid, so the cycle count must not move here.
    ASSERT_EQ(backdrop->PassHeartbeat(), 0);
    EXPECT_EQ(backdrop->RenderCycle(), cycle) << "nothing invalid, nothing drawn";
    red->m_nColour = 0xFF0000FF;
    ASSERT_EQ(red->InvalidateTotal(0), 0);
    EXPECT_EQ(Pixel(5, 5), 0xFFFF0000u) << "not before the beat";
    ASSERT_EQ(backdrop->PassHeartbeat(), 0);
    EXPECT_EQ(Pixel(5, 5), 0xFF0000FFu);
    ASSERT_EQ(window->m_aShownRects.size(), 1u);
    EXPECT_EQ(window->m_aShownRects[0], std::vector<gCRect>{gCRect(0, 0, 10, 10)});
    // Shows that the beat respects the prevention: the count of shown passes stays at the one made
    // before.
    backdrop->SetRedrawPrevented(1);
    ASSERT_EQ(red->InvalidateTotal(0), 0);
    ASSERT_EQ(backdrop->PassHeartbeat(), 0);
    EXPECT_EQ(window->m_aShownRects.size(), 1u) << "a held-back redraw stays held back";
    backdrop->SetRedrawPrevented(0);
}

// Preventions are counted. Two are set, so lifting one still blocks the pass, and only lifting the
// second lets it draw.
TEST_F(CBackdropRedraw, RedrawsAreHeldBackUntilEveryPreventionIsLifted)
{
    ASSERT_EQ(backdrop->AddChild(new CPaintWidget(0xFFFF0000, {0, 0, 10, 10}), 0), 0);
    backdrop->SetRedrawPrevented(1);
    backdrop->SetRedrawPrevented(1);
    ASSERT_EQ(backdrop->PassRedraw(), 0);
    backdrop->SetRedrawPrevented(0);
    ASSERT_EQ(backdrop->PassRedraw(), 0);
    EXPECT_EQ(backdrop->RenderCycle(), 0);
    EXPECT_FALSE(backdrop->InvalidRegion().IsEmpty()) << "nothing is lost while held back";
    backdrop->SetRedrawPrevented(0);
    // One lift more than there were preventions: the count stops at 0 and does not go below it.
    backdrop->SetRedrawPrevented(0);
    EXPECT_EQ(backdrop->RedrawPrevented(), 0);
    ASSERT_EQ(backdrop->PassRedraw(), 0);
    EXPECT_EQ(backdrop->RenderCycle(), 1);
    EXPECT_EQ(Pixel(0, 0), 0xFFFF0000u);
}

TEST_F(CBackdropRedraw, ADirectBlitIsCarriedOutByCompositingItsDestination)
{
    ASSERT_EQ(backdrop->PassRedraw(), 0);
    window->m_aShownRects.clear();
    // The 10 × 10 rectangle goes to (5, 0), so exactly (5, 0) to (15, 10) is drawn and shown. The
    // source is not, since it was already drawn and nothing in it has changed.
    ASSERT_EQ(backdrop->AddDirectBlitDef(gCRect(0, 0, 10, 10), gCPoint(5, 0)), 0);
    ASSERT_EQ(backdrop->PassRedraw(), 0);
    ASSERT_EQ(window->m_aShownRects.size(), 1u);
    EXPECT_EQ(Coverage(window->m_aShownRects[0], 200, 100), Coverage(std::vector<gCRect>{gCRect(5, 0, 15, 10)}, 200, 100));
    EXPECT_EQ(backdrop->BlitDefs().GetSize(), 0);
}

TEST_F(CBackdropRedraw, ATransparentWindowBlendsWithAlphaAndPremultipliesWhatItShows)
{
    backdrop->m_fTransparentWindow = 1;
    // A background of 0 has no alpha, so what the widgets leave clear stays fully transparent in
    // the image.
    backdrop->m_pxBackground = CPixel(0u);
    auto* half = new CPaintWidget(0x80C86432, {0, 0, 10, 10});
    auto* clear = new CPaintWidget(0x00FFFFFF, {20, 0, 30, 10});
    ASSERT_EQ(backdrop->AddChild(half, 0), 0);
    ASSERT_EQ(backdrop->AddChild(clear, 0), 0);
    ASSERT_EQ(backdrop->PassRedraw(), 0);
    // The widget noted this while it was drawn. The blend procedures are static pointers shared by
    // all drawing, so they have to be put back once the pass is over.
    EXPECT_TRUE(half->m_fAlphaBlending) << "the alpha-keeping blends while the pass runs";
    EXPECT_EQ(CPixel::m_pBlendProc, &CPixel::BlendProc) << "and the usual ones after it";
    EXPECT_EQ(CPixel::m_pBlend255Proc, &CPixel::Blend255Proc);
    // (200 × 128) >> 8 = 100, (100 × 128) >> 8 = 50, (50 × 128) >> 8 = 25.
    EXPECT_EQ(Pixel(5, 5), 0x80643219u);
    EXPECT_EQ(Pixel(25, 5), 0u) << "a pixel that shows nothing holds no colour either";
    EXPECT_EQ(Pixel(100, 50), 0u);
}

TEST_F(CBackdropRedraw, AFailingRectangleIsReportedNotShownAndNotTriedAgain)
{
    backdrop->m_fTransparentWindow = 1;
    auto* broken = new CPaintWidget(0xFF00FF00, {0, 0, 10, 10});
    // Makes the widget's drawing fail with this code.
    broken->m_nResult = 17;
    ASSERT_EQ(backdrop->AddChild(broken, 0), 0);
    ASSERT_EQ(backdrop->AddDirectBlitDef(gCRect(0, 0, 4, 4), gCPoint(1, 1)), 0);
    ASSERT_EQ(backdrop->PassRedraw(), 0);
    ASSERT_EQ(alerts.Shown().size(), 1u);
    EXPECT_EQ(alerts.Shown()[0].message, gCString(u"The file being accessed is invalid."));
    EXPECT_TRUE(window->m_aShownRects.empty());
    // The region and the blit list are emptied in spite of the failure; otherwise each later pass
    // would fail and report again. The pass still counts as a cycle.
    EXPECT_TRUE(backdrop->InvalidRegion().IsEmpty());
    EXPECT_EQ(backdrop->BlitDefs().GetSize(), 0);
    EXPECT_EQ(backdrop->RenderCycle(), 1);
    EXPECT_EQ(CPixel::m_pBlendProc, &CPixel::BlendProc) << "the blends come back after a failure too";

    // RedrawNoShow stops at the failure, keeps the region and counts nothing.
    ASSERT_EQ(broken->InvalidateTotal(0), 0);
    // Here the caller gets the code as the result and decides what to do, which is why the region
    // is kept for another try.
    EXPECT_EQ(backdrop->RedrawNoShow(), 17);
    EXPECT_FALSE(backdrop->InvalidRegion().IsEmpty());
    EXPECT_EQ(backdrop->RenderCycle(), 1);
    broken->m_nResult = 0;
    // With the fault gone, the kept region is composited and the cycle counted. The region stays
    // invalid even now, because the window has not been shown it.
    ASSERT_EQ(backdrop->RedrawNoShow(), 0);
    EXPECT_EQ(backdrop->RenderCycle(), 2);
    EXPECT_EQ(Pixel(5, 5), 0xFF00FF00u) << "composited, not premultiplied";
    EXPECT_FALSE(backdrop->InvalidRegion().IsEmpty()) << "nor shown";
    EXPECT_TRUE(window->m_aShownRects.empty());
}

TEST_F(CBackdropRedraw, TheCursorIsDrawnLastOverTheTree)
{
    ASSERT_EQ(backdrop->AddChild(new CPaintWidget(0xFFFF0000, {0, 0, 50, 50}), 0), 0);
    // (10, 10) in the window. With the hot spot at (1, 1) the cursor covers 9 to 12 in both
    // directions, and 13 is the first pixel of the widget below it.
    app.m_ptCursor = gCPoint(110, 60);
    ASSERT_EQ(backdrop->SetCursor(new CPaintWidget(0xFF0000FF, {0, 0, 4, 4}), gCPoint(1, 1)), 0);
    ASSERT_EQ(backdrop->PassRedraw(), 0);
    EXPECT_EQ(Pixel(9, 9), 0xFF0000FFu) << "the hot spot sits on the pointer at (10, 10)";
    EXPECT_EQ(Pixel(12, 12), 0xFF0000FFu);
    EXPECT_EQ(Pixel(13, 13), 0xFFFF0000u);
    EXPECT_EQ(backdrop->ChildCount(), 1) << "the cursor is no child";
}

TEST_F(CBackdropRedraw, ColourQueriesOutsideTheBackdropAnswer0)
{
    ASSERT_EQ(backdrop->PassRedraw(), 0);
    EXPECT_EQ(Pixel(0, 0), 0xFF303050u);
    EXPECT_EQ(Pixel(199, 99), 0xFF303050u);
    // One point just beyond each of the four edges of the 200 × 100 backdrop.
    for (gCPoint p : {gCPoint(-1, 0), gCPoint(200, 0), gCPoint(0, -1), gCPoint(0, 100)})
        EXPECT_EQ(Pixel(p.x, p.y), 0u) << p.x << "," << p.y;
    // The hit test reads the same image.
    (void)backdrop->SetOpaqueThreshold(255);
    // Named variables, because the hit test takes its point by reference.
    gCPoint in(3, 3), out(-1, 3);
    EXPECT_EQ(backdrop->OpaquePixel(in), 1);
    EXPECT_EQ(backdrop->OpaquePixel(out), 0);
}

TEST_F(CBackdropRedraw, TheBackdropsMaskIsOpaqueWhereItCoversIt)
{
    // Wider and lower than the backdrop of 200 × 100, so the two overlap in 200 × 50 pixels:
    // column 199 is opaque, column 200 is not.
    CImage8 mask(300, 50);
    ASSERT_EQ(backdrop->GetAlpha(&mask), 0);
    const gCRect inside(199, 49, 200, 50), outside(200, 0, 201, 1);
    EXPECT_EQ(*static_cast<uint8_t*>(CImNav8(&mask, &inside).m_pPixels), 255);
    EXPECT_EQ(*static_cast<uint8_t*>(CImNav8(&mask, &outside).m_pPixels), 0);
    // A mask without pixels and a null mask are both accepted and leave nothing to do.
    CImage8 none;
    EXPECT_EQ(backdrop->GetAlpha(&none), 0);
    EXPECT_EQ(backdrop->GetAlpha(nullptr), 0);
}

TEST_F(CBackdropRedraw, AnImageThatCannotBeHadAnswers5AndLeavesTheBackdropHidden)
{
    CBackdrop fresh;
    {
        // Allocations fail only inside this block, so the calls to SetSize after it can get their
        // image.
        CFailingMemory failing;
        EXPECT_EQ(fresh.SetSize(100, 100, 0), 5);
    }
    EXPECT_EQ(fresh.Visible(), 0);
    EXPECT_EQ(fresh.m_imBackdrop, nullptr);
    // Sized, the image follows the backdrop.
    ASSERT_EQ(fresh.SetSize(30, 20, 0), 0);
    ASSERT_NE(fresh.m_imBackdrop, nullptr);
    EXPECT_EQ(fresh.m_imBackdrop->GetWidth(), 30);
    ASSERT_EQ(fresh.SetSize(40, 10, 0), 0);
    EXPECT_EQ(fresh.m_imBackdrop->GetHeight(), 10);
}

TEST_F(CBackdropRedraw, TheWindowFollowsTheBackdropsVisibilityAndBorder)
{
    // Drops what the set-up may have recorded, so that the list holds only the changes made here.
    window->m_aShown.clear();
    ASSERT_EQ(backdrop->SetVisibility(0, 0), 0);
    ASSERT_EQ(backdrop->SetVisibility(0, 0), 0);
    ASSERT_EQ(backdrop->SetVisibility(1, 0), 0);
    EXPECT_EQ(window->m_aShown, (std::vector<long>{0, 1})) << "only changes reach the window";
    // The window has a border already, so this is no change even though the second argument asks
    // for the new frame.
    EXPECT_EQ(backdrop->SetWindowHasBorder(1, 1), 0);
    EXPECT_TRUE(window->m_aPlaced.empty()) << "no change, no new frame";
    EXPECT_EQ(backdrop->SetWindowHasBorder(0, 1), 0);
    EXPECT_EQ(backdrop->WindowHasBorder(), 0);
    // Only the second call places the window, at the fixture's 200 × 100 client area.
    EXPECT_EQ(window->m_aPlaced, std::vector<gCRect>{gCRect(100, 50, 300, 150)})
        << "the frame again at the backdrop's corner on the desktop";
}

TEST_F(CBackdropRedraw, AModalWidgetHoldsBackTheShortcutsOfItsOwnWindowOnly)
{
    CBackdrop other;
    ASSERT_EQ(other.SetSize(10, 10, 0), 0);
    auto* field = new CPaintWidget(0xFF000000, {0, 0, 5, 5});
    ASSERT_EQ(backdrop->AddChild(field, 0), 0);
    EXPECT_EQ(backdrop->ModalWidgetUp(), 0);
    // The modal stack is shared, so the top widget's own backdrop decides the answer: a soft modal
    // widget of one window does not count for another.
    ASSERT_EQ(backdrop->DoSoftModal(field), 0);
    EXPECT_EQ(backdrop->ModalWidgetUp(), 1);
    EXPECT_EQ(other.ModalWidgetUp(), 0);
    (void)backdrop->EndModal();
    EXPECT_EQ(backdrop->ModalWidgetUp(), 0);

    // A pane's field lies inside a transform widget's container: it holds
    // back its own window's shortcuts all the same.
    auto* pane = new CXFormWidget;
    ASSERT_EQ(other.AddChild(pane, 0), 0);
    auto* paneField = new CPaintWidget(0xFF000000, {0, 0, 5, 5});
    ASSERT_EQ(pane->AddChild(paneField, 0), 0);
    ASSERT_EQ(other.DoSoftModal(paneField), 0);
    EXPECT_EQ(other.ModalWidgetUp(), 1);
    EXPECT_EQ(backdrop->ModalWidgetUp(), 0);
    (void)other.EndModal();
}

// Showing the whole client after the build composites only what is still
// invalid and shows the whole from the image: the same pixels as the whole
// composite it stands for; held back, the whole waits for the pass.
TEST_F(CBackdropRedraw, ShowingTheWholeClientDrawsWhatIsInvalidAndShowsWhatAWholeCompositeWould)
{
    struct SCase
    {
        const char* name;
        bool changedUndrawn; // a piece changed and was marked invalid, not drawn
        bool held;           // redraw held back at the time
    };
    const SCase cases[] = {
        {"nothing pending", false, false},
        {"a change pending", true, false},
        {"held back", true, true},
    };
    // A window of two pieces, drawn, then perhaps changed, then shown whole
    // by either way; answers the pixels and what the window was told to show.
    const auto run = [](const SCase& c, bool wholeComposite, std::vector<uint32_t>& pixels,
                        std::vector<uint8_t>& shown, bool& shownWhileHeld, bool& leftInvalid)
    {
        CBackdrop target;
        auto* window = new CWindowDouble;
        window->AttachBackdrop(&target, 0);
        ASSERT_EQ(target.SetSize(200, 100, 0), 0);
        target.CreationComplete();
        auto* red = new CPaintWidget(0xFFFF0000, {10, 10, 40, 30});
        ASSERT_EQ(target.AddChild(red, 0), 0);
        ASSERT_EQ(target.AddChild(new CPaintWidget(0xFF00FF00, {100, 50, 150, 90}), 0), 0);
        // Draws everything once, so that from here on only the change made below can be invalid.
        ASSERT_EQ(target.PassRedraw(), 0);
        if (c.changedUndrawn)
        {
            red->m_nColour = 0xFF0000FF;
            ASSERT_EQ(red->InvalidateTotal(0), 0);
        }
        // Cleared after the first pass, so that the record holds only what the call under test
        // shows.
        window->m_aShownRects.clear();
        if (c.held)
            target.SetRedrawPrevented(1);
        // InvalidateClient(1) composites the whole client and serves as the measure;
        // RedrawShowingClient is the call that is compared with it.
        ASSERT_EQ(wholeComposite ? target.InvalidateClient(1) : target.RedrawShowingClient(), 0);
        shownWhileHeld = c.held && !window->m_aShownRects.empty();
        if (c.held)
        {
            // With the prevention lifted, the pass has to deliver the whole client that was
            // waiting, not just the changed piece.
            target.SetRedrawPrevented(0);
            ASSERT_EQ(target.PassRedraw(), 0);
        }
        shown.assign(200 * 100, 0);
        for (const std::vector<gCRect>& pass : window->m_aShownRects)
        {
            const std::vector<uint8_t> once = Coverage(pass, 200, 100);
            // Takes the larger value per pixel, so a pixel shown in two different passes still
            // counts once and the union is compared.
            for (size_t k = 0; k < shown.size(); ++k)
                shown[k] = std::max(shown[k], once[k]);
        }
        leftInvalid = !target.InvalidRegion().IsEmpty();
        pixels.clear();
        // Row by row, so the pixel (x, y) is at index y * 200 + x.
        for (int32_t y = 0; y < 100; ++y)
            for (int32_t x = 0; x < 200; ++x)
                pixels.push_back(target.GetColourAtPoint(gCPoint(x, y)).m_nValue);
        // The backdrop is a local of this function and must not be deleted along with the window.
        window->AttachBackdrop(nullptr, 0);
        delete window;
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::vector<uint32_t> pixels, wholePixels;
        std::vector<uint8_t> shown, wholeShown;
        bool shownWhileHeld = false, wholeShownWhileHeld = false, leftInvalid = false, wholeLeftInvalid = false;
        // Each way gets a backdrop and a window of its own, so neither run can profit from what
        // the other has drawn.
        run(c, false, pixels, shown, shownWhileHeld, leftInvalid);
        run(c, true, wholePixels, wholeShown, wholeShownWhileHeld, wholeLeftInvalid);
        ASSERT_EQ(pixels.size(), wholePixels.size());
        EXPECT_TRUE(pixels == wholePixels) << "the same pixels as a whole composite";
        // Pixel (20, 20) lies inside the red piece. It guards against both ways agreeing on an
        // image in which the change is missing.
        EXPECT_EQ(pixels[20 * 200 + 20], c.changedUndrawn ? 0xFF0000FFu : 0xFFFF0000u);
        EXPECT_EQ(shown, std::vector<uint8_t>(200 * 100, 1)) << "the whole client is shown";
        EXPECT_EQ(shown, wholeShown);
        EXPECT_FALSE(shownWhileHeld) << "nothing shown while redraw is held back";
        EXPECT_FALSE(wholeShownWhileHeld);
        EXPECT_FALSE(leftInvalid);
        EXPECT_FALSE(wholeLeftInvalid);
    }
}
} // namespace
