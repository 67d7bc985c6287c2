// The transform widget's drawing: exact copies, the pyramid blend, the rows
// a rectangle rewrites, and the banded invalidation of a turned outline.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "CCoWidget.h"
#include "CGaussianPyramid.h"
#include "ImagePixels.h"
#include "XFormTestSupport.h"

namespace
{
CPixel PixelOf(CImage* image, int32_t x, int32_t y)
{
    CImNav nav(image);
    return nav.Row(y)[x];
}

// Whether the container's picture appears whole, pixel for pixel, in the
// widget's picture at some offset near the expected one.
bool ContainsExactly(CImage* widget, CImage* container, gCPoint near)
{
    CImNav w(widget), c(container);
    for (int32_t oy = near.y - 2; oy <= near.y + 2; ++oy)
        for (int32_t ox = near.x - 2; ox <= near.x + 2; ++ox)
        {
            // Offsets at which the container would stick out of the widget are skipped, since
            // there are no pixels to read there. If it fits at no offset the answer is false, so a
            // test has to place the whole container inside the widget. An empty container would
            // match at once, so it also needs a size.
            if (ox < 0 || oy < 0 || ox + c.m_nWidth > w.m_nWidth || oy + c.m_nHeight > w.m_nHeight)
                continue;
            bool same = true;
            for (int32_t y = 0; y < c.m_nHeight && same; ++y)
                for (int32_t x = 0; x < c.m_nWidth && same; ++x)
                    same = w.Row(oy + y)[ox + x] == c.Row(y)[x];
            if (same)
                return true;
        }
    return false;
}

// A parent that records the rectangles its children invalidate.
class CInvalidationLog : public CWidget
{
public:
    // Replaces the normal passing on: the rectangle is stored in call order and goes no further
    // up.
    long PassInvalidatedAreaToParent(const gCRect& rect, long) override
    {
        m_aRects.push_back(rect);
        return 0;
    }
    std::vector<gCRect> m_aRects;
};
} // namespace

using CXFormRenderTest = CXFormFixture;

TEST_F(CXFormRenderTest, ScaleOneWithoutATurnCopiesTheContainerExactly)
{
    // Nothing may be resampled here, whatever fraction the placement has. Half of 41 is 20.5, so
    // an odd container centred on a whole pixel would have its corner on a half one, and blending
    // neighbours there would break the exact match. Hence the mix of odd and even sizes with whole
    // and half origins.
    struct SCase
    {
        int32_t w, h;
        gCRPoint origin;
    };
    for (const SCase& c : {SCase{40, 30, {60.0f, 40.0f}}, SCase{41, 31, {60.0f, 40.0f}},
                           SCase{41, 30, {60.5f, 40.5f}}, SCase{40, 31, {60.5f, 40.0f}}})
    {
        (void)xform->RemoveChildren(0);
        ASSERT_EQ(xform->AddChild(PictureWidget(0, 0, c.w, c.h, uint32_t(c.w * c.h)), 0), 0);
        ASSERT_EQ(xform->SetContainerSize(c.w, c.h, 0), 0);
        // A new container size takes the scale that fits the widget.
        ASSERT_EQ(xform->SetScale(1.0f, 0, 0, 0), 0);
        ASSERT_EQ(xform->SetOrigin(c.origin, 1, 0), 0);
        ASSERT_EQ(xform->DoPostConstruction(0), 0);
        const gCRPoint corner = xform->ContainerToLocal(gCRPoint(0.0f, 0.0f));
        EXPECT_TRUE(ContainsExactly(xform->Image(), xform->Container().Image(),
                                    gCPoint(CWidget::R(corner.x), CWidget::R(corner.y))))
            << c.w << " x " << c.h << " at " << c.origin.x;
    }
}

// The slice pixel at (x, y) recomputed from the two sources by the
// written rule, for a turn of 0.
CPixel Expected(CXFormWidget& w, CImage* fine, CImage* coarse, int32_t x, int32_t y, uint32_t weight)
{
    const float ws = float(w.Container().ClientRect().Width()) * w.Scale();
    const float hs = float(w.Container().ClientRect().Height()) * w.Scale();
    const gCRPoint o = w.ContainerToLocal(gCRPoint(float(w.Container().ClientRect().Width()) / 2.0f,
                                                   float(w.Container().ClientRect().Height()) / 2.0f));
    // Each row starts at the outline's left edge and steps in 16.16.
    const int32_t x0 = std::max(0, int32_t(std::trunc(w.ContainerToLocal(gCRPoint(0.0f, 0.0f)).x)));
    // Maps a widget pixel to source coordinates, measured from both centres. sx is source pixels
    // per drawn pixel: 160 wide at scale 0.7 is drawn 112 wide, and 160 / 112 is about 1.4286, or
    // 93623 in 16.16. The step is rounded once and then multiplied, so its error grows with the
    // distance from x0; counting from another column would give slightly different samples.
    auto sample = [&](CImage* image)
    {
        const float sx = float(image->GetWidth()) / ws, sy = float(image->GetHeight()) / hs;
        CImNav nav(image);
        const int32_t start = CWidget::R((sx * (float(x0) - o.x) + float(image->GetWidth()) / 2.0f) * 65536.0f);
        return nav.SubSample(start + (x - x0) * CWidget::R(sx * 65536.0f),
                             CWidget::R((sy * (float(y) - o.y) + float(image->GetHeight()) / 2.0f) * 65536.0f));
    };
    // Stretches a weight of 0 to 255 to 0 to 256 in integers, as 8454401 / 2^23 is about 257 /
    // 255: 255 gives 256, 131 gives 132 and 82 stays 82. The largest product, 2155872255, still
    // fits uint32_t.
    return CPixel::LerpPixel256(sample(fine), sample(coarse), (weight * 8454401u) >> 23);
}

TEST_F(CXFormRenderTest, SmallScalesBlendTwoSourcesByTheFractionalLevel)
{
    Fill(160, 120);
    ASSERT_EQ(xform->SetOrigin(gCRPoint(100.0f, 50.0f), 1, 0), 0);
    ASSERT_EQ(xform->DoPostConstruction(0), 0);
    CImage* picture = xform->Container().Image();
    const CGaussianPyramid& pyramid = xform->Pyramid();
    struct SCase
    {
        float scale;
        int fineLevel;  // −1: the container's picture
        // Level k is 1 / 2^(k + 1) of the picture's size. So 0.7 lies between the picture and
        // level 0, a half, and 0.2 between level 1, a quarter, and level 2, an eighth.
        int coarseLevel;
        // The fraction between the two levels in 255ths: 0.5146 * 255 = 131.2 and 0.3219 * 255 =
        // 82.1.
        uint32_t weight;
    };
    // At 0.7, log2(1 / 0.7) = 0.5146; at 0.2, log2(5 / 4) = 0.3219 above
    // level 1.
    for (const SCase& c : {SCase{0.7f, -1, 0, 131}, SCase{0.2f, 1, 2, 82}})
    {
        // With 1 as the third argument the picture can be read straight away. Tests that pass 0
        // call DoPostConstruction before they look at it.
        ASSERT_EQ(xform->SetScale(c.scale, 0, 1, 0), 0);
        auto level = [&](int k) { return k < 0 ? picture : dynamic_cast<CImage*>(pyramid.GetLevelImage(k)); };
        // At 0.2 the 160 x 120 picture shrinks to 32 x 24, so offsets up to 9 and 6 from the
        // centre stay within its half size of 16 and 12, clear of the outline's edge.
        const gCRPoint centre = xform->ContainerToLocal(gCRPoint(80.0f, 60.0f));
        for (int32_t dy = -6; dy <= 6; dy += 3)
            for (int32_t dx = -9; dx <= 9; dx += 3)
            {
                const int32_t x = int32_t(centre.x) + dx, y = int32_t(centre.y) + dy;
                EXPECT_EQ(PixelOf(xform->Image(), x, y).Value(),
                          Expected(*xform, level(c.fineLevel), level(c.coarseLevel), x, y, c.weight).Value())
                    << c.scale << " at " << x << ", " << y;
            }
    }
}

TEST_F(CXFormRenderTest, ARectangleRewritesOneRowBeyondItOnEachSide)
{
    Fill(40, 40);
    ASSERT_EQ(xform->SetOrigin(gCRPoint(60.0f, 40.0f), 1, 0), 0);
    ASSERT_EQ(xform->DoPostConstruction(0), 0);
    const int32_t top = CWidget::R(xform->ContainerToLocal(gCRPoint(0.0f, 0.0f)).y);
    {
        // A marker value over the whole picture, so that what the rebuild writes stands out.
        // Below, a row counts as written once a single pixel differs from it.
        CImNav nav(xform->Image());
        nav.Fill(CPixel(0x12345678u));
    }
    // Container rows mapping to local y 5.0 and 15.0.
    ASSERT_EQ(xform->RebuildContainerSlices(gCRect(10, 5 - top, 30, 15 - top), 0), 0);
    CImNav nav(xform->Image());
    for (int32_t y = 0; y < nav.m_nHeight; ++y)
    {
        bool written = false;
        for (int32_t x = 0; x < nav.m_nWidth; ++x)
            written |= nav.Row(y)[x].Value() != 0x12345678u;
        // The rectangle covers rows 5 to 14, its bottom being exclusive; one more on each side
        // makes 4 to 15.
        EXPECT_EQ(written, y >= 4 && y <= 15) << y;
    }
}

TEST(CXFormInvalidateTest, ADiamondInvalidatesOnlyItsExtentInEachBand)
{
    CInvalidationLog parent;
    auto* xform = new CXFormWidget;
    (void)xform->SetVisibility(1, 0);
    ASSERT_EQ(parent.AddChild(xform, 0), 0);
    // Adding the child may have reported areas of its own, and the log must hold those of
    // InvalidateSlices alone.
    parent.m_aRects.clear();
    const gCRPoint diamond[4] = {{150.0f, 0.0f}, {300.0f, 150.0f}, {150.0f, 300.0f}, {0.0f, 150.0f}};
    ASSERT_EQ(xform->InvalidateSlices(diamond), 0);
    // The outline is cut into bands of 100 rows, each with the outline's own extent: at y 100 its
    // edges are at x 50 and 250, recorded as 49 to 252, one pixel more on the left and two on the
    // right. The middle band holds the side corners at 0 and 300, giving -1 to 302 without
    // clipping. The last rectangle is the tip on row 300.
    const std::vector<gCRect> expected = {
        {49, 0, 252, 100}, {-1, 100, 302, 200}, {49, 200, 252, 300}, {149, 300, 152, 301}};
    EXPECT_EQ(parent.m_aRects, expected);
}

TEST_F(CXFormRenderTest, ChangesInsideTheContainerRedrawOnlyTheirSlices)
{
    Fill(80, 60);
    ASSERT_EQ(xform->SetOrigin(gCRPoint(100.0f, 50.0f), 1, 0), 0);
    ASSERT_EQ(xform->DoPostConstruction(1), 0);
    auto* dot = new CPaintWidget(0xFFFF0000u, gCRect(10, 10, 14, 14));
    ASSERT_EQ(xform->AddChild(dot, 0), 0);
    // The dot came after the whole draw, so it alone is pending. The region is kept in the
    // container's coordinates, not the widget's.
    EXPECT_EQ(xform->InvalidContainerRegion().GetBounds(), gCRect(10, 10, 14, 14));
    ASSERT_EQ(xform->PassRedraw(), 0);
    // The container's picture holds the dot, and so does the screen.
    EXPECT_EQ(PixelOf(xform->Container().Image(), 11, 11).Value(), 0xFFFF0000u);
    // 12,12 is the middle of the 4 x 4 dot, away from its border, where scaling could mix in the
    // picture. Pixel does not read in the widget's own coordinates, hence the added left and top.
    const gCRPoint at = xform->ContainerToLocal(gCRPoint(12.0f, 12.0f));
    EXPECT_EQ(Pixel(xform->ClientRect().left + int32_t(at.x), xform->ClientRect().top + int32_t(at.y)),
              0xFFFF0000u);
}

// A colour widget blitted opaquely inside the container covers part of what
// the container composites. The covered rectangle must be taken back into
// the container's own drawing space, not through the transform, or the rest
// of the area is searched again for ever. The composited picture must equal
// drawing everything back to front, whatever the transform.
TEST_F(CXFormRenderTest, AnOpaqueColourWidgetInsideTheContainerCompositesLikeTheBackToFrontPass)
{
    struct SCase
    {
        float rotation, scale;
        gCRPoint origin;
        gCRect colour;
    };
    for (const SCase& c : {SCase{0.0f, 1.0f, {100.0f, 50.0f}, {10, 10, 40, 30}},
                           SCase{0.0f, 1.0f, {-30.0f, 120.0f}, {0, 0, 80, 20}},
                           SCase{0.25f, 0.5f, {90.0f, 45.0f}, {20, 5, 70, 55}}})
    {
        (void)xform->RemoveChildren(0);
        Fill(80, 60);
        auto* colour = new CCoWidget;
        (void)colour->SetVisibility(1, 0);
        (void)colour->SetPosition(c.colour.left, c.colour.top, 0);
        (void)colour->SetSize(c.colour.Width(), c.colour.Height(), 0);
        (void)colour->SetOpaqueBlit(1);
        (void)colour->SetClientColour(CPixel(0xFFFF0000u), 0);
        ASSERT_EQ(xform->AddChild(colour, 0), 0);
        // Something above the colour, drawn over it after the covered part.
        ASSERT_EQ(colour->AddChild(new CPaintWidget(0xFF00FF00u, gCRect(2, 2, 6, 6)), 0), 0);
        ASSERT_EQ(xform->SetScale(c.scale, 0, 0, 0), 0);
        ASSERT_EQ(xform->SetRotation(c.rotation, 0, 0, 0), 0);
        ASSERT_EQ(xform->SetOrigin(c.origin, 1, 0), 0);
        ASSERT_EQ(xform->DoPostConstruction(0), 0);
        ASSERT_EQ(xform->PassRedraw(), 0);

        CImage* composite = xform->Container().Image();
        CImage plain(composite->GetWidth(), composite->GetHeight());
        // The reference starts clear because the transparent pass draws over what is already
        // there.
        CImNav(&plain).Fill(CPixel(0));
        {
            // Needs a name so that it lives until the block ends; an unnamed temporary would be
            // gone before the drawing call.
            CPixel::CTmpBlendAlpha alphaBlends;
            const gCRect all(0, 0, 80, 60);
            ASSERT_EQ(xform->Container().PassRenderAreaTransparent(all, &plain, 255), 0);
        }
        EXPECT_EQ(Pixels(*composite), Pixels(plain)) << "turn " << c.rotation;
        // The green child covers 2 to 6 within the colour widget, so offset 1 shows the colour and
        // offset 3 the child. Comparing with the reference alone would also succeed if both
        // pictures had stayed empty.
        EXPECT_EQ(PixelOf(composite, c.colour.left + 1, c.colour.top + 1).Value(), 0xFFFF0000u);
        EXPECT_EQ(PixelOf(composite, c.colour.left + 3, c.colour.top + 3).Value(), 0xFF00FF00u);
    }
}

TEST_F(CXFormRenderTest, ScaleOneCopiesSeeThroughPixelsExactly)
{
    // Every alpha from clear to opaque, over odd and even sizes.
    for (const int32_t w : {33, 34})
    {
        (void)xform->RemoveChildren(0);
        CImWidget* picture = PictureWidget(0, 0, w, 20);
        {
            CImNav nav(picture->Image());
            // x * 20 + y numbers the pixels without a gap, since y stays below 20. As 7 is odd,
            // its multiples modulo 256 reach all 256 alphas within 256 consecutive numbers, and 33
            // * 20 = 660 pixels are enough. Number 1 gets 7, number 37 gets 259 - 256 = 3.
            for (int32_t y = 0; y < 20; ++y)
                for (int32_t x = 0; x < w; ++x)
                    nav.Row(y)[x].SetAlpha(uint32_t((x * 20 + y) * 7) & 0xFF);
        }
        ASSERT_EQ(xform->AddChild(picture, 0), 0);
        ASSERT_EQ(xform->SetContainerSize(w, 20, 0), 0);
        ASSERT_EQ(xform->SetScale(1.0f, 0, 0, 0), 0);
        ASSERT_EQ(xform->SetOrigin(gCRPoint(50.5f, 30.0f), 1, 0), 0);
        ASSERT_EQ(xform->DoPostConstruction(0), 0);
        const gCRPoint corner = xform->ContainerToLocal(gCRPoint(0.0f, 0.0f));
        EXPECT_TRUE(ContainsExactly(xform->Image(), xform->Container().Image(),
                                    gCPoint(CWidget::R(corner.x), CWidget::R(corner.y))))
            << w;
    }
}

TEST_F(CXFormRenderTest, APictureChangedAtFullSizeIsSmoothedFromItsNewContentWhenShrunk)
{
    Fill(64, 48);
    ASSERT_EQ(xform->SetOrigin(gCRPoint(80.0f, 60.0f), 1, 0), 0);
    ASSERT_EQ(xform->DoPostConstruction(0), 0);
    // Shrinking once fills the pyramid with the old content. Without this the later shrink would
    // build it for the first time and say nothing about renewing it.
    ASSERT_EQ(xform->SetScale(0.4f, 0, 1, 0), 0);
    ASSERT_EQ(xform->SetScale(1.0f, 0, 1, 0), 0);
    // New content while nothing samples the pyramid.
    auto* child = dynamic_cast<CImWidget*>(xform->Container().Child(0));
    ASSERT_NE(child, nullptr);
    ASSERT_EQ(child->SetImage(VariedPicture(64, 48, 99), 0, 0), 0);
    ASSERT_EQ(xform->DoPostConstruction(0), 0);
    ASSERT_EQ(xform->SetScale(0.4f, 0, 1, 0), 0);

    CGaussianPyramid fresh;
    // Built in one go from the container's present picture. If the change made at scale 1 had been
    // forgotten, the kept levels would still show the first picture.
    ASSERT_EQ(fresh.BuildPyramid(xform->Container().Image()), 0);
    const CGaussianPyramid& kept = xform->Pyramid();
    ASSERT_EQ(kept.GetLevelCount(), fresh.GetLevelCount());
    for (long k = 0; k < fresh.GetLevelCount(); ++k)
    {
        auto* a = dynamic_cast<CImage*>(kept.GetLevelImage(k));
        auto* b = dynamic_cast<CImage*>(fresh.GetLevelImage(k));
        ASSERT_TRUE(a && b);
        CImNav na(a), nb(b);
        ASSERT_EQ(na.m_nWidth, nb.m_nWidth);
        for (int32_t y = 0; y < nb.m_nHeight; ++y)
            ASSERT_TRUE(std::equal(nb.Row(y), nb.Row(y) + nb.m_nWidth, na.Row(y))) << "level " << k << " row " << y;
    }
}

TEST_F(CXFormRenderTest, AHiddenWidgetDrawsItsContentAsItShows)
{
    ASSERT_EQ(xform->SetVisibility(0, 0), 0);
    Fill(40, 30);
    ASSERT_EQ(xform->SetScale(1.0f, 0, 0, 0), 0);
    ASSERT_EQ(xform->SetOrigin(gCRPoint(60.0f, 40.0f), 1, 0), 0);
    ASSERT_EQ(xform->DoPostConstruction(0), 0);
    EXPECT_EQ(xform->RedrawDeferred(), 1);
    const gCRPoint corner = xform->ContainerToLocal(gCRPoint(0.0f, 0.0f));
    const gCPoint near(CWidget::R(corner.x), CWidget::R(corner.y));
    CImage* child = dynamic_cast<CImWidget*>(xform->Container().Child(0))->Image();
    EXPECT_NE(PixelOf(xform->Container().Image(), 5, 5), PixelOf(child, 5, 5)) << "nothing composited while hidden";

    // Showing the widget has to catch up by itself, as no DoPostConstruction comes before the
    // comparison. The corner found while hidden still holds, because visibility does not enter the
    // transform.
    ASSERT_EQ(xform->SetVisibility(1, 0), 0);
    EXPECT_EQ(xform->RedrawDeferred(), 0);
    EXPECT_TRUE(ContainsExactly(xform->Image(), xform->Container().Image(), near));
    // Shown, it draws at once again.
    ASSERT_EQ(dynamic_cast<CImWidget*>(xform->Container().Child(0))->SetImage(VariedPicture(40, 30, 7), 0, 0), 0);
    ASSERT_EQ(xform->DoPostConstruction(0), 0);
    EXPECT_EQ(xform->RedrawDeferred(), 0);
    EXPECT_TRUE(ContainsExactly(xform->Image(), xform->Container().Image(), near));
}

TEST_F(CXFormRenderTest, APaneSettledAfterAMoveShowsWhatAWholeRedrawWouldDraw)
{
    // Between a whole draw and the move: nothing, a content change, a half
    // pixel, a scale and back, a turn and back, a smaller scale before a
    // move by part of a pixel, a hidden spell, a turn while hidden. Whatever
    // the move keeps or draws must equal drawing everything again there.
    struct SStep
    {
        const char* name;
        gCRPoint move;
        // Whether the drawn picture still counts after the move. A shift by whole pixels can reuse
        // it, while a shift by part of a pixel needs new samples. A scale or turn that goes away
        // and comes back also ends it, though the values match again. New child content or a
        // hidden spell without a new transform does not.
        bool keeps;
        // A plain function pointer, so the lambdas capture nothing and get the widget as an
        // argument. A failing ASSERT in one leaves just that lambda, and the checks in the loop
        // still run.
        void (*between)(CXFormWidget*);
    };
    const SStep steps[] = {
        {"a whole-pixel move", {7.0f, -3.0f}, true, [](CXFormWidget*) {}},
        {"a child redrawn", {5.0f, 0.0f}, true,
         [](CXFormWidget* x)
         {
             auto* child = dynamic_cast<CImWidget*>(x->Container().Child(0));
             ASSERT_EQ(child->SetImage(VariedPicture(80, 60, 5), 0, 0), 0);
             (void)child->InvalidateClient(0);
         }},
        {"a half pixel", {0.5f, 0.0f}, false, [](CXFormWidget*) {}},
        {"a scale and back", {2.0f, 2.0f}, false,
         [](CXFormWidget* x)
         {
             ASSERT_EQ(x->SetScale(1.001f, 0, 1, 0), 0);
             ASSERT_EQ(x->SetScale(1.0f, 0, 1, 0), 0);
         }},
        {"a turn and back", {0.0f, 4.0f}, false,
         [](CXFormWidget* x)
         {
             ASSERT_EQ(x->SetRotation(0.01f, 0, 1, 0), 0);
             ASSERT_EQ(x->SetRotation(0.0f, 0, 1, 0), 0);
         }},
        {"a smaller scale and a part of a pixel", {0.1f, 0.0f}, false,
         [](CXFormWidget* x) { ASSERT_EQ(x->SetScale(0.7f, 0, 1, 0), 0); }},
        {"a hidden spell", {3.0f, 3.0f}, true,
         [](CXFormWidget* x)
         {
             ASSERT_EQ(x->SetVisibility(0, 0), 0);
             ASSERT_EQ(x->DoPostConstruction(0), 0);
             ASSERT_EQ(x->SetVisibility(1, 0), 0);
         }},
        {"a turn while hidden", {0.0f, 1.0f}, false,
         [](CXFormWidget* x)
         {
             ASSERT_EQ(x->SetVisibility(0, 0), 0);
             ASSERT_EQ(x->DoPostConstruction(0), 0);
             ASSERT_EQ(x->SetRotation(0.125f, 0, 1, 0), 0);
             ASSERT_EQ(x->SetRotation(0.0f, 0, 1, 0), 0);
             ASSERT_EQ(x->SetVisibility(1, 0), 0);
         }},
    };
    for (const SStep& step : steps)
    {
        (void)xform->RemoveChildren(0);
        Fill(80, 60);
        // Undoes what the step before left behind, such as the scale of 0.7, so that each step
        // starts from the same whole draw.
        ASSERT_EQ(xform->SetScale(1.0f, 0, 0, 0), 0);
        ASSERT_EQ(xform->SetRotation(0.0f, 0, 0, 0), 0);
        ASSERT_EQ(xform->SetOrigin(gCRPoint(100.5f, 70.5f), 1, 0), 0);
        ASSERT_EQ(xform->DoPostConstruction(0), 0);
        // Has to be true here, so that a false after the move is the step's doing.
        EXPECT_TRUE(xform->PictureCurrent()) << step.name;
        step.between(xform);
        // The flag is read between the move and SettleAfterMove, before settling can change it.
        ASSERT_EQ(xform->SetOriginRelative(step.move, 1, 0), 0);
        EXPECT_EQ(xform->PictureCurrent(), step.keeps) << step.name;
        ASSERT_EQ(xform->SettleAfterMove(0), 0);
        // A copy of the pixels, because DoPostConstruction draws into the widget's picture again
        // and the two states have to be compared.
        const std::vector<uint32_t> settled = Pixels(*xform->Image());
        EXPECT_TRUE(xform->InvalidContainerRegion().GetCount() == 0) << step.name;
        ASSERT_EQ(xform->DoPostConstruction(0), 0);
        EXPECT_EQ(settled, Pixels(*xform->Image())) << step.name;
    }
}
