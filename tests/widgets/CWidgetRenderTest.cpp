/*
 * Builds small widget trees, draws, moves or invalidates them, and compares the outcome with
 * pixels and rectangles worked out by hand. Drawing tests composite into a 40 × 40 image, then
 * look at single pixels or at what the test widgets and effects recorded of their calls.
 * Invalidation and move tests put the widgets into a CBackdrop and read its invalid region and its
 * list of blits. The last tests draw one tree by CompositeArea and by PassRenderAreaTransparent
 * and expect equal images. A widget is constructed with a rectangle in its parent's coordinates,
 * but records what it drew in its own.
 */
#include <gtest/gtest.h>

#include <vector>

#include "CBackdrop.h"
#include "CImNav.h"
#include "CImage.h"
#include "CWidget.h"
#include "ImagePixels.h"
#include "WidgetTestSupport.h"

// Named, so that its helpers never meet another file's in a unity build.
namespace widgetrendertest
{
// Alpha is the top byte, then red, green and blue: 0xFFFF0000 is solid red, and the 0x80FF0000
// used further down is a red of about half strength (128 of 255).
constexpr uint32_t kBlack = 0xFF000000;
constexpr uint32_t kRed = 0xFFFF0000;
constexpr uint32_t kGreen = 0xFF00FF00;
constexpr uint32_t kBlue = 0xFF0000FF;

uint32_t PixelAt(CImage& image, int32_t x, int32_t y)
{
    CImNav nav(&image);
    return nav.Row(y)[x].Value();
}

// A 40 × 40 root painted black, composited into a 40 × 40 image.
struct CScene
{
    CScene()
    {
        // With the origin at zero, the root, the composited rectangle and PixelAt share one set of
        // coordinates.
        image.SetOrigin(0, 0);
        EXPECT_TRUE(image.HasPixels());
    }
    // Hands the child back in its own type, so that a test can read what it recorded. The tree
    // takes the pointer over, and a test must not delete it.
    template <class T> T* Add(CWidget* parent, T* child)
    {
        EXPECT_EQ(parent->AddChild(child, 0), 0);
        return child;
    }
    // The root is passed as the second argument too; with null there, CompositeArea returns 6.
    long Composite(const gCRect& rect = gCRect(0, 0, 40, 40)) { return root.CompositeArea(rect, &root, &image); }
    CTestWidget root{kBlack, {0, 0, 40, 40}};
    CImage image{40, 40};
};

// Pixel (2, 2) lies in the parent alone, (10, 10) in the child as well. With propagation on, the
// parent's 0 reaches the child and both stay black; with it off, the child draws at its full 255
// and (10, 10) turns green.
TEST(CWidgetRender, AWidgetOfOpacity0DrawsNothingAndItsChildrenOnlyWhenTheyDoNotFadeWithIt)
{
    for (long propagate : {1, 0})
    {
        CScene scene;
        auto* parent = scene.Add(&scene.root, new CTestWidget(kRed, {0, 0, 20, 20}));
        auto* child = scene.Add(parent, new CTestWidget(kGreen, {5, 5, 15, 15}));
        (void)parent->SetOpacity(0, 0);
        (void)parent->SetPropagateOpacity(propagate, 0);
        ASSERT_EQ(scene.Composite(), 0);
        EXPECT_EQ(PixelAt(scene.image, 2, 2), kBlack) << propagate;
        EXPECT_EQ(PixelAt(scene.image, 10, 10), propagate ? kBlack : kGreen) << propagate;
        EXPECT_EQ(child->m_aOpacities.back(), propagate ? 0u : 255u);
    }
}

// The numbers fit (opacity × (outer opacity + 1)) >> 8, by which an outer 255 changes nothing:
// (128 × 256) >> 8 = 128.
TEST(CWidgetRender, OpacitiesCombineDownTheTreeAndIntoEachEffect)
{
    CScene scene;
    auto* parent = scene.Add(&scene.root, new CTestWidget(kRed, {0, 0, 20, 20}));
    auto* child = scene.Add(parent, new CTestWidget(kGreen, {5, 5, 15, 15}));
    auto* effect = new CTestEffect(0xFF0000FF, 2, 128);
    ASSERT_EQ(child->AddEffectO(effect, 0, 0), 0);
    ASSERT_EQ(scene.Composite(), 0);
    // An effect of opacity 128 in a pass of 255 draws at 128.
    ASSERT_FALSE(effect->m_aOpacities.empty());
    EXPECT_EQ(effect->m_aOpacities[0], 128u);
    (void)parent->SetOpacity(127, 0);
    // Cleared so that index 0 belongs to the second pass. The widgets' lists keep both passes,
    // which is why back() is read for them.
    effect->m_aOpacities.clear();
    ASSERT_EQ(scene.Composite(), 0);
    // (255 × 128) >> 8 = 127 for the parent and the child; the effect
    // (128 × 128) >> 8 = 64.
    EXPECT_EQ(parent->m_aOpacities.back(), 127u);
    EXPECT_EQ(child->m_aOpacities.back(), 127u);
    EXPECT_EQ(effect->m_aOpacities[0], 64u);
}

// The child's 10 to 40 in the parent is 20 to 50 in the window, while the parent ends at 30. So
// (25, 25) shows the child, (15, 15) the parent alone, and (35, 35), inside the child's rectangle
// but past the parent, the ground.
TEST(CWidgetRender, AnOverhangingChildIsCutAtItsParentAndSoIsItsInvalidation)
{
    CBackdrop backdrop;
    ASSERT_EQ(backdrop.SetSize(40, 40, 0), 0);
    CTestWidget* ground = new CTestWidget(kBlack, {0, 0, 40, 40});
    ASSERT_EQ(backdrop.AddChild(ground, 0), 0);
    auto* parent = new CTestWidget(kRed, {10, 10, 30, 30});
    ASSERT_EQ(backdrop.AddChild(parent, 0), 0);
    auto* child = new CTestWidget(kGreen, {10, 10, 40, 40});
    ASSERT_EQ(parent->AddChild(child, 0), 0);
    CImage image(40, 40);
    ASSERT_EQ(backdrop.CompositeArea(gCRect(0, 0, 40, 40), &backdrop, &image), 0);
    EXPECT_EQ(PixelAt(image, 25, 25), kGreen);
    EXPECT_EQ(PixelAt(image, 35, 35), kBlack);
    EXPECT_EQ(PixelAt(image, 15, 15), kRed);

    backdrop.ResetInvalidationRegion();
    // Wholly beyond the parent's rectangle: nothing reaches the window.
    ASSERT_EQ(child->InvalidateArea(gCRect(12, 12, 30, 30), 0), 0);
    // 12 in the child is 10 + 10 + 12 = 32 in the window, past the parent's edge at 30. In the
    // next call 5 becomes 25, and the far side, 50, is cut to 30.
    EXPECT_TRUE(backdrop.InvalidRegion().IsEmpty());
    // Partly inside: only that part.
    ASSERT_EQ(child->InvalidateArea(gCRect(5, 5, 30, 30), 0), 0);
    EXPECT_EQ(RectsOf(backdrop.InvalidRegion()), std::vector<gCRect>{gCRect(25, 25, 30, 30)});
}

// The first composite asks for exactly the top widget's rectangle, so nothing beneath it is
// called, not even the root. The second asks for the whole image, and the lower widgets may then
// draw from y = 20 on.
TEST(CWidgetRender, AnOpaqueBlitWidgetOnTopStopsAllDrawingBeneathIt)
{
    CScene scene;
    auto* bottom = scene.Add(&scene.root, new CTestWidget(kRed, {0, 0, 40, 40}));
    auto* middle = scene.Add(&scene.root, new CTestWidget(0x8000FF00, {5, 5, 35, 35}));
    auto* top = scene.Add(&scene.root, new CTestWidget(kBlue, {0, 0, 40, 20}));
    (void)top->SetOpaqueBlit(1);
    ASSERT_EQ(scene.Composite(gCRect(0, 0, 40, 20)), 0);
    EXPECT_EQ(scene.root.m_nRenderCalls, 0);
    EXPECT_EQ(bottom->m_nRenderCalls, 0);
    EXPECT_EQ(middle->m_nRenderCalls, 0);
    EXPECT_EQ(top->m_nRenderCalls, 1);
    // Over the whole image, what is beneath is drawn only below it.
    ASSERT_EQ(scene.Composite(), 0);
    // Adding the top of its ClientRect takes a recorded rectangle to the root's coordinates: the
    // middle widget starts at 5, so its recorded tops must be 15 or more.
    for (const CTestWidget* w : {&scene.root, bottom, middle})
        for (const gCRect& r : w->m_aRendered)
            EXPECT_GE(r.top + w->ClientRect().top, 20);
    EXPECT_EQ(PixelAt(scene.image, 20, 10), kBlue);
    // x = 2 is left of the middle widget, so the red shows unblended.
    EXPECT_EQ(PixelAt(scene.image, 2, 30), kRed);
}

// A container has nothing of its own to draw, so what it invalidates is made up of its children,
// until an effect changes that.
TEST(CWidgetRender, InvalidatingAnEmptyContainerInvalidatesNothing)
{
    CBackdrop backdrop;
    ASSERT_EQ(backdrop.SetSize(100, 100, 0), 0);
    CWidget* container = NewContainer({10, 10, 90, 90});
    ASSERT_EQ(backdrop.AddChild(container, 0), 0);
    backdrop.ResetInvalidationRegion();
    ASSERT_EQ(container->InvalidateTotal(0), 0);
    ASSERT_EQ(container->InvalidateClient(0), 0);
    EXPECT_TRUE(backdrop.InvalidRegion().IsEmpty());
    // With one child, only where the child is.
    auto* child = new CTestWidget(kRed, {5, 5, 15, 15});
    ASSERT_EQ(container->AddChild(child, 0), 0);
    backdrop.ResetInvalidationRegion();
    ASSERT_EQ(container->InvalidateTotal(0), 0);
    EXPECT_EQ(RectsOf(backdrop.InvalidRegion()), std::vector<gCRect>{gCRect(15, 15, 25, 25)});
    // An effect makes the container draw: the whole area.
    ASSERT_EQ(container->AddEffectB(new CTestEffect, 0, 0), 0);
    backdrop.ResetInvalidationRegion();
    ASSERT_EQ(container->InvalidateTotal(0), 0);
    // The effect made with default arguments adds no margin, so this is the container's own
    // rectangle.
    EXPECT_EQ(RectsOf(backdrop.InvalidRegion()), std::vector<gCRect>{gCRect(10, 10, 90, 90)});
}

TEST(CWidgetRender, AContainerWithAnOpaqueAreaInvalidatesItWhole)
{
    CBackdrop backdrop;
    ASSERT_EQ(backdrop.SetSize(100, 100, 0), 0);
    CWidget* container = NewContainer({0, 0, 100, 100});
    ASSERT_EQ(backdrop.AddChild(container, 0), 0);
    ASSERT_EQ(container->AddChild(new CTestWidget(kRed, {60, 60, 70, 70}), 0), 0);
    ASSERT_EQ(container->AddOpaqueArea(gCRect(0, 0, 50, 50)), 0);
    // Coverage is compared instead of lists of rectangles, so that the way a region is split up
    // does not matter.
    EXPECT_EQ(Coverage(container->TransparentRegion(), 100, 100),
              Coverage(std::vector<gCRect>{{50, 0, 100, 50}, {0, 50, 100, 100}}, 100, 100));
    backdrop.ResetInvalidationRegion();
    ASSERT_EQ(container->InvalidateArea(gCRect(40, 40, 65, 65), 0), 0);
    // The rectangle 40 to 65 meets the opaque area in 40 to 50, which brings in all of that area,
    // and the child in 60 to 65, which stays cut to that part. The gap between them is left out.
    EXPECT_EQ(Coverage(backdrop.InvalidRegion(), 100, 100),
              Coverage(std::vector<gCRect>{{0, 0, 50, 50}, {60, 60, 65, 65}}, 100, 100));
    ASSERT_EQ(container->RemoveOpaqueArea(gCRect(0, 0, 50, 50)), 0);
    EXPECT_TRUE(container->OpaqueRegion().IsEmpty());
    ASSERT_EQ(container->ResetOpaqueRegion(), 0);
    EXPECT_TRUE(container->TransparentRegion().IsEmpty());
}

TEST(CWidgetRender, AnEffectThatFailsToTakeTheWidgetsShapeStaysTheWidgetsAndGoesWithIt)
{
    // Callers delete an effect only when it was refused (6): any other
    // failure leaves it in the slot, and a caller's delete would be a
    // second one.
    struct CFailingEffect : CTestEffect
    {
        using CTestEffect::CTestEffect;
        using CTestEffect::WidgetChanged;
        // An override hides any other overloads of its name in the base; the using line above
        // keeps them visible.
        long WidgetChanged() override { return 5; }
    };
    // Outlives the inner block, because the effect sets it while the widget is being destroyed at
    // the block's end.
    bool gone = false;
    {
        CTestWidget widget(kRed, {10, 10, 30, 30});
        auto* effect = new CFailingEffect(kBlue, 2, 255, &gone);
        EXPECT_EQ(widget.AddEffectU(effect, 0, 0), 5);
        EXPECT_EQ(widget.EffectUnder(0), effect);
        EXPECT_EQ(effect->Widget(), &widget);
        EXPECT_FALSE(gone);
    }
    EXPECT_TRUE(gone) << "deleted with the widget";
}

// The total rectangle is the widget's 10 to 30 widened by the effect's margin: 5 gives 5 to 35,
// and the replacement's 2 gives 8 to 32.
TEST(CWidgetRender, AnEffectInAnOccupiedSlotDeletesTheOldOne)
{
    CTestWidget widget(kRed, {10, 10, 30, 30});
    bool firstGone = false, secondGone = false;
    auto* first = new CTestEffect(kBlue, 5, 255, &firstGone);
    auto* second = new CTestEffect(kBlue, 2, 255, &secondGone);
    ASSERT_EQ(widget.AddEffectU(first, 0, 0), 0);
    EXPECT_EQ(first->Widget(), &widget);
    EXPECT_EQ(first->Priority(), 0u);
    EXPECT_EQ(widget.TotalRect(), gCRect(5, 5, 35, 35));
    ASSERT_EQ(widget.AddEffectU(second, 0, 0), 0);
    EXPECT_TRUE(firstGone);
    EXPECT_FALSE(secondGone);
    EXPECT_EQ(widget.EffectUnder(0), second);
    EXPECT_EQ(widget.TotalRect(), gCRect(8, 8, 32, 32));
    // A refused effect stays the caller's.
    CTestEffect refused;
    // Slot 4 is one past the last, 3. The effect can live on the stack because the refusing widget
    // never takes it over.
    EXPECT_EQ(widget.AddEffectO(&refused, 4, 0), 6);
    EXPECT_EQ(refused.Widget(), nullptr);
    EXPECT_EQ(widget.EffectOver(4), nullptr);
    auto* over = new CTestEffect(kBlue, 0);
    over->m_nType = 0x676C6678; // 'glfx'
    ASSERT_EQ(widget.AddEffectO(over, 3, 0), 0);
    EXPECT_EQ(over->Priority(), 2u);
    EXPECT_EQ(widget.FindFirstParentEffect(0x676C6678), over);
    CTestWidget child(kRed, {0, 0, 5, 5});
    ASSERT_EQ(widget.AddChild(&child, 0), 0);
    // The search starts at the widget itself and climbs: the child has no effect and finds its
    // parent's.
    EXPECT_EQ(child.FindFirstParentEffect(0x676C6678), over);
    EXPECT_EQ(child.FindFirstParentEffect(1), nullptr);
    // The child lives on the stack, so it has to leave the tree without being deleted.
    ASSERT_EQ(widget.RemoveChildNoDelete(&child, 0), 0);
    ASSERT_EQ(widget.DestroyEffectU(0), 0);
    EXPECT_TRUE(secondGone);
    // Destroying an effect leaves the total rectangle as it was, until UpdateAllEffects works it
    // out anew.
    EXPECT_EQ(widget.TotalRect(), gCRect(8, 8, 32, 32));
    ASSERT_EQ(widget.UpdateAllEffects(), 0);
    EXPECT_EQ(widget.TotalRect(), gCRect(10, 10, 30, 30));
}

// With the widget at 10 and a margin of 3, the effect covers 7 to 23 in the scene, so a rectangle
// starting at 30 misses it.
TEST(CWidgetRender, EffectsDrawOnlyWhereTheirAreaMeetsTheRectangleOutsideTheirExclusions)
{
    CScene scene;
    auto* widget = scene.Add(&scene.root, new CTestWidget(kRed, {10, 10, 20, 20}));
    auto* effect = new CTestEffect(kBlue, 3);
    ASSERT_EQ(widget->AddEffectU(effect, 1, 0), 0);
    ASSERT_EQ(scene.Composite(gCRect(30, 30, 40, 40)), 0);
    EXPECT_TRUE(effect->m_aRendered.empty());
    // The effect reaches from -3 to 13 in the widget's coordinates; the
    // exclusion takes its top-left corner.
    effect->Exclude(gCRect(-3, -3, 2, 2));
    ASSERT_EQ(scene.Composite(gCRect(0, 0, 12, 12)), 0);
    // The exclusion is 7 to 12 in the scene, and the rectangle 0 to 12 meets the effect just
    // there, so nothing is left to draw.
    EXPECT_TRUE(effect->m_aRendered.empty());
    ASSERT_EQ(scene.Composite(gCRect(0, 0, 40, 40)), 0);
    std::vector<gCRect> drawn;
    // Shifted by the margin, the effect's area runs from 0 to 16 and the exclusion from 0 to 5,
    // which fits the 20 × 20 grid.
    for (gCRect r : effect->m_aRendered)
    {
        r.Offset(3, 3);
        drawn.push_back(r);
    }
    EXPECT_EQ(Coverage(drawn, 20, 20),
              Coverage(std::vector<gCRect>{{5, 0, 16, 5}, {0, 5, 16, 16}}, 20, 20));
}

// The mover goes from 0 to 30 to 20 to 50, and the blue widget covers it from x = 40. The
// uncovered target 20 to 40 has its source at 0 to 20, so that piece is copied by (20, 0).
TEST(CWidgetRender, APartlyCoveredDirectBlitMoveCopiesTheUncoveredPartAndInvalidatesTheRest)
{
    CBackdrop backdrop;
    ASSERT_EQ(backdrop.SetSize(100, 100, 0), 0);
    auto* mover = new CTestWidget(kRed, {0, 0, 30, 30});
    (void)mover->SetDirectBlit(1);
    ASSERT_EQ(backdrop.AddChild(mover, 0), 0);
    ASSERT_EQ(backdrop.AddChild(new CTestWidget(kBlue, {40, 0, 100, 100}), 0), 0);
    backdrop.ResetInvalidationRegion();
    ASSERT_EQ(mover->MoveRelative(20, 0, 0), 0);
    ASSERT_EQ(backdrop.BlitDefs().GetSize(), 1);
    EXPECT_EQ(backdrop.BlitDefs()[0].m_rcArea, gCRect(0, 0, 20, 30));
    EXPECT_EQ(backdrop.BlitDefs()[0].m_ptOffset, gCPoint(20, 0));
    // Two strips need drawing: 0 to 20, which the mover has left, and 40 to 50, which was not
    // copied.
    EXPECT_EQ(Coverage(backdrop.InvalidRegion(), 100, 100),
              Coverage(std::vector<gCRect>{{0, 0, 20, 30}, {40, 0, 50, 30}}, 100, 100));
    // A move that changes the size copies nothing.
    backdrop.ResetInvalidationRegion();
    ASSERT_EQ(mover->SetSize(10, 10, 0), 0);
    // Still the one entry of the earlier move: resetting the invalidation region does not empty
    // this list.
    EXPECT_EQ(backdrop.BlitDefs().GetSize(), 1);
}

// The piece at 0 to 10 lands on 10 to 20, the source of its neighbour. Copied first, it would
// overwrite pixels that have yet to move, so the order of the list must be kept when it is carried
// out.
TEST(CWidgetRender, DirectBlitsOfOverlappingPiecesNeverOverwriteASourceStillToBeCopied)
{
    CBackdrop backdrop;
    ASSERT_EQ(backdrop.SetSize(100, 100, 0), 0);
    auto* mover = new CTestWidget(kRed, {0, 0, 60, 10});
    ASSERT_EQ(backdrop.AddChild(mover, 0), 0);
    CRegion sources;
    ASSERT_EQ(sources.AddRect(gCRect(0, 0, 10, 10)), 0);
    ASSERT_EQ(sources.AddRect(gCRect(10, 0, 20, 10)), 0);
    ASSERT_EQ(sources.AddRect(gCRect(20, 0, 30, 10)), 0);
    ASSERT_EQ(mover->DirectBlitNoCheck(sources, gCPoint(10, 0)), 0);
    // Moving right, the rightmost piece goes first.
    ASSERT_EQ(backdrop.BlitDefs().GetSize(), 3);
    EXPECT_EQ(backdrop.BlitDefs()[0].m_rcArea, gCRect(20, 0, 30, 10));
    EXPECT_EQ(backdrop.BlitDefs()[1].m_rcArea, gCRect(10, 0, 20, 10));
    EXPECT_EQ(backdrop.BlitDefs()[2].m_rcArea, gCRect(0, 0, 10, 10));
}

// The parent is told of its whole 20 × 20, and the effect of that plus 4 on each side. The child
// starts at 15 in a parent 20 wide, which leaves it 5 × 5.
TEST(CWidgetRender, ThePreRenderNotificationWalksTheSameOrderAsDrawing)
{
    CScene scene;
    auto* parent = scene.Add(&scene.root, new CTestWidget(kRed, {10, 10, 30, 30}));
    auto* child = scene.Add(parent, new CTestWidget(kGreen, {15, 15, 25, 25}));
    auto* under = new CTestEffect(kBlue, 4);
    ASSERT_EQ(parent->AddEffectU(under, 0, 0), 0);
    ASSERT_EQ(scene.root.PassPreRenderNotification(gCRect(0, 0, 40, 40), &scene.image, 255), 0);
    EXPECT_EQ(parent->m_aPrepared, std::vector<gCRect>{gCRect(0, 0, 20, 20)});
    // The child is clipped to its parent, in its own coordinates.
    EXPECT_EQ(child->m_aPrepared, std::vector<gCRect>{gCRect(0, 0, 5, 5)});
    EXPECT_EQ(under->m_aPrepared, std::vector<gCRect>{gCRect(-4, -4, 24, 24)});
    EXPECT_EQ(scene.image.GetOriginX(), 0);
}

TEST(CWidgetRender, AFailureOfADrawingStopsThePassAndRestoresTheOrigin)
{
    CScene scene;
    auto* parent = scene.Add(&scene.root, new CTestWidget(kRed, {10, 10, 30, 30}));
    auto* child = scene.Add(parent, new CTestWidget(kGreen, {5, 5, 15, 15}));
    child->m_nRenderResult = 5;
    // An origin other than zero tells a restored origin from one merely reset.
    scene.image.SetOrigin(3, 4);
    EXPECT_EQ(scene.root.PassRenderAreaTransparent(gCRect(0, 0, 40, 40), &scene.image, 255), 5);
    EXPECT_EQ(scene.image.GetOriginX(), 3);
    EXPECT_EQ(scene.image.GetOriginY(), 4);
    EXPECT_EQ(scene.root.CompositeArea(gCRect(0, 0, 40, 40), nullptr, &scene.image), 6);
}

// --- Faults of the documented compositing that are mended here ---

// Composites the tree into one image and draws it back to front into
// another, both starting from the same noise; they must agree.
void ExpectCompositeMatchesTransparentPass(CWidget& root, const gCRect& rect, int32_t width, int32_t height,
                                           const char* what)
{
    // Noise instead of one colour makes a pixel that one pass leaves alone, or blends once more
    // than the other, show as a difference.
    CImage composite(width, height), plain(width, height);
    {
        // The navigators are gone before anything draws into the images. The products below are
        // unsigned and wrap around.
        CImNav a(&composite), b(&plain);
        for (int32_t y = 0; y < height; ++y)
            for (int32_t x = 0; x < width; ++x)
                a.Row(y)[x] = b.Row(y)[x] = CPixel(uint32_t(x * 2654435761u + y * 40503u));
    }
    // A failed ASSERT leaves this function, not the calling test; the text in what tells which
    // case it was.
    ASSERT_EQ(root.CompositeArea(rect, &root, &composite), 0) << what;
    ASSERT_EQ(root.PassRenderAreaTransparent(rect, &plain, 255), 0) << what;
    EXPECT_EQ(Pixels(composite), Pixels(plain)) << what;
}

TEST(CWidgetRender, ATranslucentWidgetAboveAnOpaqueAreaIsBlendedOnceOverItsTransparentPart)
{
    CScene scene;
    auto* panel = scene.Add(&scene.root, new CTestWidget(0x80FF0000, {0, 0, 40, 40}));
    // The panel is solid green up to x = 20 and translucent red beyond; the widget above, at 10 to
    // 30, lies across that border and must be blended once on either side.
    panel->m_nOpaqueColour = kGreen;
    ASSERT_EQ(panel->AddOpaqueArea(gCRect(0, 0, 20, 40)), 0);
    scene.Add(&scene.root, new CTestWidget(0x800000FF, {10, 10, 30, 30}));
    ExpectCompositeMatchesTransparentPass(scene.root, gCRect(0, 0, 40, 40), 40, 40, "opaque area under glass");
}

// The opaque-blit flag does not make a widget cover what is below while its opacity is under 255:
// here the red has to be drawn first.
TEST(CWidgetRender, ATranslucentOpaqueBlitWidgetShowsWhatIsBeneathIt)
{
    CScene scene;
    scene.Add(&scene.root, new CTestWidget(kRed, {0, 0, 40, 40}));
    auto* fading = scene.Add(&scene.root, new CTestWidget(kBlue, {0, 0, 40, 40}));
    (void)fading->SetOpaqueBlit(1);
    (void)fading->SetOpacity(128, 0);
    ExpectCompositeMatchesTransparentPass(scene.root, gCRect(0, 0, 40, 40), 40, 40, "fading opaque widget");
}

// Inside a tree a child is only ever asked about its own rectangle; the
// root of a composite is asked about all of the area, its effects' margins
// included.
TEST(CWidgetRender, AnOpaqueBlitRootStillHasItsShadowDrawnAroundIt)
{
    // The shadow reaches from 6 to 34 and the card covers 10 to 30, so the ring between them is
    // blended over the noise.
    CTestWidget card(kBlue, {10, 10, 30, 30});
    (void)card.SetOpaqueBlit(1);
    ASSERT_EQ(card.AddEffectU(new CTestEffect(0x80000000, 4), 0, 0), 0);
    ExpectCompositeMatchesTransparentPass(card, gCRect(0, 0, 40, 40), 40, 40, "opaque card with shadow");
}

TEST(CWidgetRender, AnOpaqueChildBeyondItsRootsRectangleCoversNothingThere)
{
    // In the image the root spans 5 to 20, its effect -5 to 30, and the child 15 to 35, cut at 20.
    // From 20 to 30 the effect must be blended over the noise, since the child is not drawn there.
    CTestWidget root(0x80FF0000, {5, 5, 20, 20});
    ASSERT_EQ(root.AddEffectO(new CTestEffect(0x4000FF00, 10), 0, 0), 0);
    auto* child = new CTestWidget(kBlue, {10, 10, 30, 30});
    ASSERT_EQ(root.AddChild(child, 0), 0);
    (void)child->SetOpaqueBlit(1);
    ExpectCompositeMatchesTransparentPass(root, gCRect(0, 0, 40, 40), 40, 40, "overhanging opaque child");
}
} // namespace widgetrendertest
