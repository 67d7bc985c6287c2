/*
 * Checks three widgets that paint plain colours: one filled with a single colour, one that splits
 * its area into a frame and a client region, and one that tracks a dragged rectangle. Painting is
 * tested by rendering into small images and comparing pixels with values worked out through CPixel
 * or CLayerMix. Invalidation is tested by adding the widget to a recording parent, which notes the
 * rectangles and redraws passed up to it. That parent has to forget what adding the widget caused
 * before the step under test.
 */
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "CCoWidget.h"
#include "CDragRectWidget.h"
#include "CFrameWidget.h"
#include "CImNav.h"
#include "CImNav8.h"
#include "CImage.h"
#include "CImage8.h"
#include "CLayerMix.h"
#include "ImagePixels.h"
#include "WidgetTestSupport.h"

// Named, so that its helpers never meet another file's in a unity build.
namespace cowidgettest
{
// Places a widget at a rectangle, visible.
template <class T> T* Placed(T* widget, const gCRect& rect)
{
    (void)widget->SetVisibility(1, 0);
    (void)widget->SetPosition(rect.left, rect.top, 0);
    (void)widget->SetSize(rect.Width(), rect.Height(), 0);
    return widget;
}

// An image of random pixels, alpha included.
void Randomise(CImage& image, uint32_t seed)
{
    // This generator gives the same sequence for a seed on every platform, so a failure can be
    // repeated.
    std::mt19937 random(seed);
    CImNav nav(&image);
    for (int32_t y = 0; y < nav.m_nHeight; ++y)
        for (int32_t x = 0; x < nav.m_nWidth; ++x)
            nav.Row(y)[x] = CPixel(uint32_t(random()));
}

uint32_t At(CImage& image, int32_t x, int32_t y)
{
    CImNav nav(&image);
    return nav.Row(y)[x].Value();
}

TEST(CCoWidget, ADefaultWidgetPaintsOpaqueWhiteAndAtOpacity127LaysWhiteOverByAlpha0x7F)
{
    // The widget is never given a size: RenderArea fills the rectangle passed to it. The two
    // halves of one image therefore show both opacities.
    CCoWidget widget;
    CImage image(8, 8);
    CImNav(&image).Fill(CPixel(0xFF204060));
    ASSERT_EQ(widget.RenderArea(gCRect(0, 0, 4, 8), &image, 255), 0);
    // The top byte of 128 × 0xFFFFFF is 0x7F.
    ASSERT_EQ(widget.RenderArea(gCRect(4, 0, 8, 8), &image, 127), 0);
    // 128 is the opacity 127 plus one; 128 × 0xFFFFFF is 0x7FFFFF80, which gives the alpha 0x7F
    // blended here.
    CPixel over(0xFF204060);
    over.Blend(CPixel(0x7FFFFFFF));
    EXPECT_EQ(At(image, 0, 0), 0xFFFFFFFFu);
    EXPECT_EQ(At(image, 3, 7), 0xFFFFFFFFu);
    EXPECT_EQ(At(image, 4, 0), over.Value());
    EXPECT_EQ(At(image, 7, 7), over.Value());
    // Opacity 0 draws nothing; an image without pixels cannot be drawn into.
    ASSERT_EQ(widget.RenderArea(gCRect(0, 0, 8, 8), &image, 0), 0);
    EXPECT_EQ(At(image, 0, 0), 0xFFFFFFFFu);
    CImage empty;
    EXPECT_EQ(widget.RenderArea(gCRect(0, 0, 8, 8), &empty, 255), 5);
}

TEST(CCoWidget, TheSameColourNeitherInvalidatesNorRedrawsAndANewOneInvalidatesTheClientArea)
{
    CRecordingParent parent;
    auto* widget = Placed(new CCoWidget, gCRect(5, 6, 25, 16));
    ASSERT_EQ(parent.AddChild(widget, 0), 0);
    parent.Forget();
    // White is the colour a new widget already has, so this call must have no effect.
    EXPECT_EQ(widget->SetClientColour(CPixel(0xFFFFFFFF), 0), 0);
    EXPECT_TRUE(parent.m_aInvalidated.empty());
    EXPECT_EQ(parent.m_nRedraws, 0);
    EXPECT_EQ(widget->SetClientColour(CPixel(0x80FF0000), 1), 0);
    // The rectangle arrives in the parent's coordinates, at 5,6 where the widget was placed.
    EXPECT_EQ(parent.m_aInvalidated, (std::vector<gCRect>{{5, 6, 25, 16}}));
    EXPECT_EQ(parent.m_nRedraws, 1);
    EXPECT_EQ(widget->GetClientColour().Value(), 0x80FF0000u);
    parent.Forget();
    EXPECT_EQ(widget->SetBlendMode(5, 0), 0);
    // Setting mode 5 a second time adds nothing: the list below holds one rectangle for both
    // calls.
    EXPECT_EQ(widget->SetBlendMode(5, 0), 0);
    EXPECT_EQ(parent.m_aInvalidated, (std::vector<gCRect>{{5, 6, 25, 16}}));
    EXPECT_EQ(widget->BlendMode(), 5);
}

TEST(CCoWidget, TheHitTestComparesTheOpacityWithTheThresholdWhateverTheColour)
{
    // A hit needs an opacity of at least the threshold: 128 against 129 misses, 129 against 129
    // hits. A threshold of 256 is beyond the opacity 255 and misses even there.
    const struct
    {
        uint32_t colour, opacity, threshold;
        long hit;
    } cases[] = {
        {0x00FFFFFF, 0, 0, 1},      // threshold 0: opaque everywhere, even transparent
        {0xFFFFFFFF, 128, 129, 0},  {0xFFFFFFFF, 129, 129, 1},
        {0x00000000, 255, 255, 1},  {0xFFFFFFFF, 255, 256, 0},
    };
    for (const auto& c : cases)
    {
        CCoWidget widget;
        (void)widget.SetClientColour(CPixel(c.colour), 0);
        (void)widget.SetOpacity(c.opacity, 0);
        (void)widget.SetOpaqueThreshold(c.threshold);
        // The point lies far outside a widget without a size and still hits, so the position plays
        // no part in the test.
        gCPoint anywhere(-40, 3000);
        EXPECT_EQ(widget.OpaquePixel(anywhere), c.hit) << c.opacity << " " << c.threshold;
    }
}

TEST(CCoWidget, EveryMixModeEqualsTheLayerMixProcedureOnTheSamePixels)
{
    CImage original(24, 16);
    Randomise(original, 11);
    const uint32_t colour = 0xC0A05020, opacity = 200;
    // The three upper bytes are multiplied, not the alpha alone. 0xC0 × 201 / 256 is 150.75, which
    // would be cut to 0x96; the red and green bytes below carry it to 0x97.
    const CPixel effective = CCoWidget::EffectiveColour(CPixel(colour), opacity, 0);
    EXPECT_EQ(effective.Value(), 0x97A05020u) << "alpha: the top byte of 201 × 0xC0A050";
    for (long mode = 1; mode <= 27; ++mode)
    {
        CCoWidget widget;
        (void)widget.SetClientColour(CPixel(colour), 0);
        // The modes 1 to 27 each have a mix procedure; the loop further down takes numbers outside
        // that range.
        ASSERT_EQ(widget.SetBlendMode(mode, 0), 0);
        CImage image(24, 16);
        // Each mode starts from the same pixels, or the result of one would feed the next.
        ASSERT_EQ(image.Copy(&original), 0);
        // Dissolve draws from the thread's generator: both start from the
        // same state.
        CLayerMix::m_rndRand = CRandom(3, 4);
        ASSERT_EQ(widget.RenderArea(gCRect(2, 3, 20, 14), &image, opacity), 0);
        CLayerMix::m_rndRand = CRandom(3, 4);
        const CLayerMix::MixFunction mix = CLayerMix::GetMixFunction(CLayerMix::EMixMode(mode));
        CImNav before(&original), after(&image);
        // Wrong pixels are counted, so a broken mode gives one message instead of up to 384.
        int wrong = 0;
        for (int32_t y = 0; y < 16; ++y)
            for (int32_t x = 0; x < 24; ++x)
            {
                const CPixel was = before.Row(y)[x];
                // The painted area stays clear of the image's edges, so pixels on all four sides
                // show whether anything is written outside it.
                const bool inside = x >= 2 && x < 20 && y >= 3 && y < 14;
                // The procedure is called just for inside pixels, row by row from the left. A mode
                // that draws random numbers matches only if both sides use them in the same order,
                // so this order must stay that of RenderArea.
                const uint32_t want = inside ? mix(effective, was).Value() : was.Value();
                wrong += after.Row(y)[x].Value() != want;
            }
        EXPECT_EQ(wrong, 0) << "mode " << mode;
    }
    // A mode without a procedure paints nothing.
    for (long mode : {28L, -1L})
    {
        CCoWidget widget;
        ASSERT_EQ(widget.SetBlendMode(mode, 0), 0);
        CImage image(24, 16);
        ASSERT_EQ(image.Copy(&original), 0);
        ASSERT_EQ(widget.RenderArea(gCRect(0, 0, 24, 16), &image, 255), 0);
        EXPECT_EQ(Pixels(image), Pixels(original)) << mode;
    }
}

TEST(CCoWidget, ATranslucentColourGoesThroughTheInstalledBlendProcedure)
{
    CCoWidget widget;
    (void)widget.SetClientColour(CPixel(0x80FF0000), 0);
    CImage image(4, 4);
    {
        // A transparent target accumulates alpha only with the alpha
        // procedures in place.
        CPixel::CTmpBlendAlpha alpha;
        ASSERT_EQ(widget.RenderArea(gCRect(0, 0, 4, 4), &image, 255), 0);
    }
    // The expected value starts from a transparent zero pixel, as the new image does.
    CPixel want(0);
    want.AlphaBlend255(0x80, CPixel(0x80FF0000));
    EXPECT_EQ(At(image, 2, 2), want.Value());
    EXPECT_EQ(At(image, 2, 2) >> 24, 0x80u);
    // The defaults keep the target's alpha.
    ASSERT_EQ(widget.RenderArea(gCRect(0, 0, 4, 4), &image, 255), 0);
    // The second drawing lands on the result of the first, so the expected pixel goes on from
    // there.
    CPixel plain(want);
    plain.Blend(CPixel(0x80FF0000));
    EXPECT_EQ(At(image, 2, 2), plain.Value());
}

TEST(CCoWidget, ItsAlphaFillsTheOverlapWithTheMaskWithTheColoursAlpha)
{
    CCoWidget widget;
    (void)widget.SetSize(6, 3, 0);
    (void)widget.SetClientColour(CPixel(0x40123456), 0);
    // The mask is narrower but taller than the widget of 6 by 3, so they overlap in 4 by 3 and the
    // rows 3 and 4 must stay 0.
    CImage8 mask(4, 5);
    ASSERT_EQ(widget.GetAlpha(&mask), 0);
    CImNav8 nav(&mask);
    for (int32_t y = 0; y < 5; ++y)
        for (int32_t x = 0; x < 4; ++x)
            EXPECT_EQ(nav.Row(y)[x], y < 3 ? 0x40 : 0) << x << "," << y;
    // The mask is let go here because GetAlpha writes to it again while nav is still in scope.
    nav.Unlock();
    (void)widget.SetOpaqueBlit(1);
    ASSERT_EQ(widget.GetAlpha(&mask), 0);
    // With opaque blit set, the mask gets 255 although the colour's alpha is still 0x40.
    EXPECT_EQ(CImNav8(&mask).Row(2)[3], 255);
    EXPECT_EQ(widget.GetAlpha(nullptr), 0);
}

TEST(CFrameWidget, AClientColourOfAlpha0LeavesAllButTheFrameUntouched)
{
    CFrameWidget frame;
    (void)frame.SetSize(10, 10, 0);
    (void)frame.SetClientColour(CPixel(0x00FFFFFF), 0);
    // The rectangle is in the widget's own coordinates and passes from the client region to the
    // frame: columns 2 and 3, rows 2 to 7.
    ASSERT_EQ(frame.AddRect(gCRect(2, 2, 4, 8), 0), 0);
    (void)frame.SetRegionColour(CPixel(0xFF00FF00), 0);
    CImage image(10, 10);
    CImNav(&image).Fill(CPixel(0xFF000080));
    ASSERT_EQ(frame.RenderArea(gCRect(0, 0, 10, 10), &image, 255), 0);
    for (int32_t y = 0; y < 10; ++y)
        for (int32_t x = 0; x < 10; ++x)
        {
            const bool framed = x >= 2 && x < 4 && y >= 2 && y < 8;
            EXPECT_EQ(At(image, x, y), framed ? 0xFF00FF00u : 0xFF000080u) << x << "," << y;
        }
    // Half opacity lays the frame colour over by alpha 0x80; a client colour
    // with alpha is laid over too.
    (void)frame.SetClientColour(CPixel(0xFFFF0000), 0);
    CImNav(&image).Fill(CPixel(0xFF000080));
    ASSERT_EQ(frame.RenderArea(gCRect(0, 0, 10, 10), &image, 127), 0);
    // Both expected pixels start from the fill colour and take one blend, since a pixel belongs to
    // either the frame or the client region.
    CPixel green(0xFF000080), red(0xFF000080);
    green.Blend(CPixel(0x7F00FF00));
    red.Blend(CPixel(0x7FFF0000));
    EXPECT_EQ(At(image, 3, 3), green.Value());
    EXPECT_EQ(At(image, 0, 0), red.Value());
}

TEST(CFrameWidget, ASizeChangeDropsTheFrameOnlyWithAutoClear)
{
    for (long autoClear : {1L, 0L})
    {
        CFrameWidget frame;
        (void)frame.SetSize(10, 10, 0);
        (void)frame.SetAutoClearOnSize(autoClear);
        ASSERT_EQ(frame.AddRect(gCRect(0, 0, 5, 10), 0), 0);
        // Both sides are turned into coverage of a 20 by 20 area, so it does not matter into which
        // rectangles a region happens to be split.
        EXPECT_EQ(Coverage(frame.Client(), 20, 20), Coverage(std::vector<gCRect>{{5, 0, 10, 10}}, 20, 20));
        (void)frame.SetSize(20, 10, 0);
        if (autoClear)
        {
            EXPECT_TRUE(frame.Frame().IsEmpty());
            EXPECT_EQ(Coverage(frame.Client(), 20, 20), Coverage(std::vector<gCRect>{{0, 0, 20, 10}}, 20, 20));
        }
        else
        {
            EXPECT_EQ(Coverage(frame.Frame(), 20, 20), Coverage(std::vector<gCRect>{{0, 0, 5, 10}}, 20, 20));
            // The added columns 10 to 19 join the client region, while the kept frame stays at its
            // old size.
            EXPECT_EQ(Coverage(frame.Client(), 20, 20), Coverage(std::vector<gCRect>{{5, 0, 20, 10}}, 20, 20));
        }
    }
}

TEST(CFrameWidget, RectanglesMoveBetweenTheRegionsAndAreInvalidated)
{
    CRecordingParent parent;
    auto* frame = Placed(new CFrameWidget, gCRect(10, 10, 30, 30));
    ASSERT_EQ(parent.AddChild(frame, 0), 0);
    parent.Forget();
    ASSERT_EQ(frame->AddRect(gCRect(0, 0, 20, 2), 1), 0);
    ASSERT_EQ(frame->RemoveRect(gCRect(5, 0, 10, 2), 0), 0);
    // The rectangles are moved by the widget's place at 10,10: {5, 0, 10, 2} arrives as {15, 10,
    // 20, 12}. The single redraw comes from AddRect, which asked for one.
    EXPECT_EQ(parent.m_aInvalidated, (std::vector<gCRect>{{10, 10, 30, 12}, {15, 10, 20, 12}}));
    EXPECT_EQ(parent.m_nRedraws, 1);
    EXPECT_EQ(Coverage(frame->Frame(), 20, 20), Coverage(std::vector<gCRect>{{0, 0, 5, 2}, {10, 0, 20, 2}}, 20, 20));
    EXPECT_EQ(Coverage(frame->Client(), 20, 20),
              Coverage(std::vector<gCRect>{{0, 2, 20, 20}, {5, 0, 10, 2}}, 20, 20));
    parent.Forget();
    ASSERT_EQ(frame->ClearAll(0), 0);
    EXPECT_TRUE(frame->Frame().IsEmpty());
    EXPECT_EQ(Coverage(frame->Client(), 20, 20), Coverage(std::vector<gCRect>{{0, 0, 20, 20}}, 20, 20));
    // Unlike SetClientColour, this invalidates even for an unchanged colour, hence the second full
    // rectangle below.
    ASSERT_EQ(frame->SetRegionColour(frame->GetRegionColour(), 0), 0);
    EXPECT_EQ(parent.m_aInvalidated, (std::vector<gCRect>{{10, 10, 30, 30}, {10, 10, 30, 30}}))
        << "cleared, then the same region colour set again";
}

TEST(CDragRectWidget, AMoveOrResizeInvalidatesOnlyWhatChanged)
{
    struct SCase
    {
        gCRect from, to;
        std::vector<gCRect> invalidated;
    };
    // Growing or shrinking touches the strip between the two edges, and a move without overlap
    // touches both rectangles whole. Moving from x 10 to 12 leaves 12 to 20 covered before and
    // after, so just the strips 10 to 12 and 20 to 22 are invalid.
    const SCase cases[] = {
        {{0, 0, 10, 10}, {0, 0, 20, 10}, {{10, 0, 20, 10}}},
        {{0, 0, 20, 10}, {0, 0, 10, 10}, {{10, 0, 20, 10}}},
        {{0, 0, 10, 10}, {40, 40, 50, 50}, {{0, 0, 10, 10}, {40, 40, 50, 50}}},
        {{10, 10, 20, 20}, {12, 10, 22, 20}, {{10, 10, 12, 20}, {20, 10, 22, 20}}},
    };
    for (const SCase& c : cases)
    {
        CRecordingParent parent;
        auto* drag = Placed(new CDragRectWidget, c.from);
        ASSERT_EQ(parent.AddChild(drag, 0), 0);
        parent.Forget();
        (void)drag->SetPosition(c.to.left, c.to.top, 0);
        (void)drag->SetSize(c.to.Width(), c.to.Height(), 1);
        // Position and size change in two calls whose rectangles may come in pieces, so the
        // covered area is compared and not the list. The redraw is asked for by the second call
        // alone.
        EXPECT_EQ(Coverage(parent.m_aInvalidated, 100, 100), Coverage(c.invalidated, 100, 100));
        EXPECT_EQ(parent.m_nRedraws, 1);
        parent.Forget();
        // The old rectangle passed is the one the widget has now, so there is no difference to
        // report.
        EXPECT_EQ(drag->PassChangeCoverageToParent(c.to, 0), 0);
        EXPECT_TRUE(parent.m_aInvalidated.empty()) << "its own rectangle changed nothing";
    }
}

} // namespace cowidgettest
