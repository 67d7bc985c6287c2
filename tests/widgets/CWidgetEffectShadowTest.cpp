#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>
#include <vector>

#include "BackdropTestSupport.h"
#include "CImWidget.h"
#include "CImNav8.h"
#include "CMatteLayerShadow.h"
#include "CWidgetEffectGlow.h"
#include "CWidgetEffectLayerShadow.h"
#include "CWidgetEffectShadow.h"
#include "EffectDraw.h"
#include "EffectTestSupport.h"
#include "PictureWidgetSupport.h"

// Named, so that its helpers never meet another file's in a unity build.
namespace widgeteffectshadowtest
{
// The fall-off at i steps from the inner end of a Gaussian end of radius r,
// worked in double precision.
double Falloff(int i, double r)
{
    const double t = double(i) / r;
    return std::exp(-0.5 * t * t);
}

// A white pixel with black laid over by alpha a, as the default blend does.
uint32_t BlackOverWhite(uint32_t a)
{
    CPixel p(0xFFFFFFFFu);
    p.Blend(CPixel(a << 24));
    return p.Value();
}

// A shadow added under an owner of w × h.
struct CShadowed
{
    CShadowed(int32_t w, int32_t h, CWidgetEffectShadow* effect = new CWidgetEffectShadow) : owner(w, h), shadow(effect)
    {
        EXPECT_EQ(owner.AddEffectU(shadow, 0, 0), 0);
    }
    COwnerWidget owner;
    CWidgetEffectShadow* shadow;
};

// The pixels an effect renders whole onto a white canvas of w × h with
// `margin` around it, row by row from (-margin, -margin) to (toX, toY).
std::vector<uint32_t> RenderedPixels(CWidgetEffectShadow* effect, int32_t w, int32_t h, int32_t margin, int32_t toX,
                                     int32_t toY)
{
    CEffectCanvas canvas(w, h, margin);
    EXPECT_EQ(effect->RenderEffect(effect->Area(), canvas.Image(), 255), 0);
    std::vector<uint32_t> pixels;
    for (int32_t y = -margin; y < toY; ++y)
        for (int32_t x = -margin; x < toX; ++x)
            pixels.push_back(canvas.At(x, y));
    return pixels;
}

TEST(CWidgetEffectShadow, RectangularOwnerGeometryAsWorkedByHand)
{
    // Radius 7: g = 15; tables of 100 + 30 and 40 + 30 entries; n = 24.5
    // rounded to 25, each end a 25-element Gaussian.
    CShadowed s(100, 40);
    EXPECT_EQ(s.shadow->Area(), gCRect(-7, -7, 123, 63));
    ASSERT_EQ(s.shadow->LUTX().m_nCount, 130u);
    ASSERT_EQ(s.shadow->LUTY().m_nCount, 70u);
    EXPECT_EQ(s.shadow->Mask(), nullptr);
    const float* x = s.shadow->LUTX().m_pData;
    for (int i = 0; i < 25; ++i)
    {
        EXPECT_NEAR(x[24 - i], Falloff(i, 7.0), 1e-6) << i;
        EXPECT_NEAR(x[105 + i], Falloff(i, 7.0), 1e-6) << i;
    }
    for (int i = 25; i < 105; ++i)
        EXPECT_EQ(x[i], 1.0f) << i;
    EXPECT_NEAR(s.shadow->LUTY().m_pData[69], Falloff(24, 7.0), 1e-6);
    EXPECT_EQ(s.shadow->LUTY().m_pData[45], 1.0f);

    CEffectCanvas canvas(100, 40, 20);
    ASSERT_EQ(s.shadow->RenderEffect(s.shadow->Area(), canvas.Image(), 255), 0);
    // Local (0, 20) reads column 0 + 15 − 8 = 7 (17 steps into the left
    // end) and row 27 (1.0): alpha round(e^(−½(17/7)²) × 256) = 13.
    EXPECT_EQ(canvas.At(0, 20), BlackOverWhite(uint32_t(std::lround(Falloff(17, 7.0) * 256.0))));
    EXPECT_EQ(canvas.At(50, 20), 0xFF000000u) << "the centre at opacity 255 is the colour at alpha 255";
    EXPECT_EQ(canvas.At(-7, -7), 0xFFFFFFFFu) << "the corner's weight rounds to 0";
    EXPECT_EQ(canvas.At(-8, 20), 0xFFFFFFFFu) << "outside the area";
    EXPECT_EQ(canvas.At(123, 20), 0xFFFFFFFFu);
}

TEST(CWidgetEffectShadow, RadiusZeroIsAHardOffsetCopy)
{
    CShadowed s(100, 40);
    ASSERT_EQ(s.shadow->SetRadius(0.0f, 0), 0);
    EXPECT_EQ(s.shadow->Area(), gCRect(8, 8, 108, 48));
    for (const CMemBlockT<float>* table : {&s.shadow->LUTX(), &s.shadow->LUTY()})
        for (unsigned long i = 0; i < table->m_nCount; ++i)
            EXPECT_EQ(table->m_pData[i], 1.0f);
    CEffectCanvas canvas(120, 60, 10);
    ASSERT_EQ(s.shadow->RenderEffect(canvas.Whole(), canvas.Image(), 255), 0);
    const struct
    {
        int32_t x, y;
        uint32_t expected;
    } cases[] = {{8, 8, 0xFF000000u},    {107, 47, 0xFF000000u}, {7, 8, 0xFFFFFFFFu},
                 {8, 7, 0xFFFFFFFFu},    {108, 47, 0xFFFFFFFFu}, {107, 48, 0xFFFFFFFFu}};
    for (const auto& c : cases)
        EXPECT_EQ(canvas.At(c.x, c.y), c.expected) << c.x << ", " << c.y;
}

TEST(CWidgetEffectShadow, ANarrowOwnersGaussianEndsMeetInTheMiddle)
{
    const struct
    {
        int32_t width;
        unsigned long length;
        std::vector<int> ones;
    } cases[] = {{4, 34, {16, 17}}, {5, 35, {17}}};
    for (const auto& c : cases)
    {
        CShadowed s(c.width, 40);
        ASSERT_EQ(s.shadow->LUTX().m_nCount, c.length);
        const float* x = s.shadow->LUTX().m_pData;
        for (unsigned long i = 0; i < c.length; ++i)
        {
            const bool one = std::find(c.ones.begin(), c.ones.end(), int(i)) != c.ones.end();
            EXPECT_EQ(x[i] == 1.0f, one) << c.width << ": " << i;
        }
        // m = W / 2 rounded up: the outermost value is m − 1 steps out.
        const int m = int(c.length / 2 + c.length % 2);
        EXPECT_NEAR(x[0], Falloff(m - 1, 7.0), 1e-6);
        EXPECT_NEAR(x[c.length - 1], Falloff(m - 1, 7.0), 1e-6);
    }
}

TEST(CWidgetEffectShadow, OpaqueOwnerAtFullOpacityGivesAnOpaqueCentre)
{
    // In a window with transparency the shadow's own alpha shows.
    CShadowed s(100, 40);
    CEffectCanvas canvas(100, 40, 20, 0x00000000u);
    {
        CPixel::CTmpBlendAlpha alpha;
        ASSERT_EQ(s.shadow->RenderEffect(s.shadow->Area(), canvas.Image(), 255), 0);
    }
    EXPECT_EQ(canvas.At(50, 20) >> 24, 255u);
    EXPECT_LT(canvas.At(-5, 20) >> 24, 255u);
}

TEST(CWidgetEffectShadow, ClipToWidgetCutsTheAreaToTheOwner)
{
    CShadowed s(100, 40);
    ASSERT_EQ(s.shadow->SetClipToWidget(1, 0), 0);
    EXPECT_EQ(s.shadow->Area(), gCRect(0, 0, 100, 40));
    CEffectCanvas canvas(100, 40, 30);
    ASSERT_EQ(s.shadow->RenderEffect(canvas.Whole(), canvas.Image(), 255), 0);
    EXPECT_EQ(canvas.At(100, 20), 0xFFFFFFFFu);
    EXPECT_EQ(canvas.At(50, 40), 0xFFFFFFFFu);
    EXPECT_EQ(canvas.At(50, 20), 0xFF000000u);
}

TEST(CWidgetEffectShadow, KnockOutDrawsNothingInsideARectangularOwner)
{
    CShadowed s(100, 40);
    ASSERT_EQ(s.shadow->SetKnockout(1, 0), 0);
    CEffectCanvas canvas(100, 40, 30);
    ASSERT_EQ(s.shadow->RenderEffect(canvas.Whole(), canvas.Image(), 255), 0);
    for (int32_t y = 0; y < 40; ++y)
        for (int32_t x = 0; x < 100; ++x)
            ASSERT_EQ(canvas.At(x, y), 0xFFFFFFFFu) << x << ", " << y;
    EXPECT_NE(canvas.At(100, 45), 0xFFFFFFFFu) << "beside the owner it is drawn";
}

TEST(CWidgetEffectShadow, ShapedOwnerCastsItsOwnShape)
{
    // A 20 × 20 picture whose left half is opaque: its shadow, moved by
    // (8, 8), is dark under the moved left half and light under the right.
    CImage* picture = Solid(20, 20, 0x00000000u);
    {
        CImNav nav(picture);
        for (int32_t y = 0; y < 20; ++y)
            for (int32_t x = 0; x < 10; ++x)
                nav.Row(y)[x] = CPixel(0xFF336699u);
    }
    CImWidget owner;
    ASSERT_EQ(owner.SetImage(picture, 1, 0), 0);
    auto* shadow = new CWidgetEffectShadow;
    ASSERT_EQ(shadow->SetRadius(1.0f, 0), 0);
    ASSERT_EQ(owner.AddEffectU(shadow, 0, 0), 0);
    ASSERT_NE(shadow->Mask(), nullptr) << "a shaped owner keeps a mask, no tables";
    EXPECT_EQ(shadow->LUTX().m_nCount, 0u);
    EXPECT_EQ(shadow->Area(), gCRect(6, 6, 30, 30));
    CEffectCanvas canvas(40, 40, 10);
    ASSERT_EQ(shadow->RenderEffect(shadow->Area(), canvas.Image(), 255), 0);
    EXPECT_LT(canvas.At(12, 18) & 0xFFu, 8u) << "under the moved opaque half";
    EXPECT_EQ(canvas.At(25, 18), 0xFFFFFFFFu) << "under the moved transparent half";

    // Knocked out, the shadow leaves the owner's own opaque pixels alone.
    ASSERT_EQ(shadow->SetKnockout(1, 0), 0);
    CEffectCanvas knocked(40, 40, 10);
    ASSERT_EQ(shadow->RenderEffect(shadow->Area(), knocked.Image(), 255), 0);
    EXPECT_EQ(knocked.At(9, 18), 0xFFFFFFFFu) << "the owner covers this pixel";
    EXPECT_LT(knocked.At(12, 18) & 0xFFu, 8u) << "the moved shadow beside it stays";
}

TEST(CWidgetEffectShadow, AShapedOwnerRedrawnInPlaceCastsItsNewShape)
{
    CImage* picture = Solid(20, 20, 0x00000000u);
    auto paintHalf = [picture](int32_t from)
    {
        CImNav nav(picture);
        for (int32_t y = 0; y < 20; ++y)
            for (int32_t x = 0; x < 20; ++x)
                nav.Row(y)[x] = CPixel(x >= from && x < from + 10 ? 0xFF336699u : 0u);
    };
    paintHalf(0);
    CImWidget owner;
    ASSERT_EQ(owner.SetImage(picture, 1, 0), 0);
    auto* shadow = new CWidgetEffectShadow;
    ASSERT_EQ(shadow->SetRadius(1.0f, 0), 0);
    ASSERT_EQ(owner.AddEffectU(shadow, 0, 0), 0);
    auto render = [&]
    {
        CEffectCanvas canvas(40, 40, 10);
        EXPECT_EQ(shadow->RenderEffect(shadow->Area(), canvas.Image(), 255), 0);
        std::vector<uint32_t> pixels;
        for (int32_t y = 0; y < 40; ++y)
            for (int32_t x = 0; x < 40; ++x)
                pixels.push_back(canvas.At(x, y));
        return pixels;
    };
    const std::vector<uint32_t> before = render();
    ASSERT_EQ(owner.AlphaChanged(0), 0);
    EXPECT_EQ(render(), before) << "the same outline casts the same shadow";

    // The outline moves to the right half: so does the shadow.
    paintHalf(10);
    ASSERT_EQ(owner.AlphaChanged(0), 0);
    CEffectCanvas canvas(40, 40, 10);
    ASSERT_EQ(shadow->RenderEffect(shadow->Area(), canvas.Image(), 255), 0);
    EXPECT_EQ(canvas.At(12, 18), 0xFFFFFFFFu) << "the left half is clear now";
    EXPECT_LT(canvas.At(25, 18) & 0xFFu, 8u) << "under the moved opaque right half";
}

TEST(CWidgetEffectShadow, TheShadowDrawnIsOfTheCoverageAtTheLastChangeHoweverLateItIsDrawn)
{
    // The owner's outline changes several times before the shadow is first
    // drawn, then its picture changes unannounced: the shadow shows the
    // outline of the last announced change, as one made at that change
    // would, for a shadow and a glow, knocked out or not.
    auto paint = [](CImage* picture, int32_t from, int32_t to)
    {
        CImNav nav(picture);
        for (int32_t y = 0; y < 20; ++y)
            for (int32_t x = 0; x < 20; ++x)
                nav.Row(y)[x] = CPixel(x >= from && x < to ? (0x40u + uint32_t(y) * 9u) << 24 | 0x336699u : 0u);
    };
    auto render = [](CWidgetEffectShadow* effect) { return RenderedPixels(effect, 40, 40, 10, 50, 50); };
    const struct
    {
        bool glow;
        long knockout;
    } cases[] = {{false, 0}, {false, 1}, {true, 0}, {true, 1}};
    for (const auto& c : cases)
    {
        auto make = [&]() -> CWidgetEffectShadow*
        {
            CWidgetEffectShadow* effect = c.glow ? new CWidgetEffectGlow : new CWidgetEffectShadow;
            EXPECT_EQ(effect->SetRadius(2.0f, 0), 0);
            EXPECT_EQ(effect->SetKnockout(c.knockout, 0), 0);
            return effect;
        };
        // At once: an owner painted with the expected outline.
        CImage* expectedPicture = Solid(20, 20, 0u);
        paint(expectedPicture, 4, 12);
        CImWidget expectedOwner;
        ASSERT_EQ(expectedOwner.SetImage(expectedPicture, 1, 0), 0);
        CWidgetEffectShadow* expected = make();
        ASSERT_EQ(expectedOwner.AddEffectU(expected, 0, 0), 0);
        const std::vector<uint32_t> wanted = render(expected);

        CImage* picture = Solid(20, 20, 0u);
        CImWidget owner;
        ASSERT_EQ(owner.SetImage(picture, 1, 0), 0);
        CWidgetEffectShadow* late = make();
        ASSERT_EQ(owner.AddEffectU(late, 0, 0), 0);
        for (const auto& [from, to] : {std::pair{0, 10}, std::pair{10, 20}, std::pair{4, 12}})
        {
            paint(picture, from, to);
            ASSERT_EQ(owner.AlphaChanged(0), 0);
        }
        paint(picture, 0, 20);
        EXPECT_EQ(render(late), wanted) << "glow " << c.glow << ", knockout " << c.knockout;
        EXPECT_EQ(render(late), wanted) << "drawn again from the same mask";
        ASSERT_NE(late->Mask(), nullptr);
        EXPECT_EQ(late->Area(), expected->Area());
    }
}

TEST(CWidgetEffectShadow, OffsetBeforeAnOwnerOnlyStores)
{
    CWidgetEffectShadow shadow;
    EXPECT_EQ(shadow.ShadowOffset(gCPoint(3, -2), 1), 0);
    EXPECT_EQ(shadow.Offset(), gCPoint(3, -2));
    EXPECT_EQ(shadow.Opacity(), 200);
    EXPECT_EQ(shadow.Colour().Value(), 0xFF000000u);
    EXPECT_EQ(shadow.SetColour(CPixel(0x10ABCDEFu), 0), 0);
    EXPECT_EQ(shadow.Colour().Value(), 0xFFABCDEFu) << "the colour's alpha stays";
}

TEST(CWidgetEffectGlow, LeavesWhiteAloneAndMakesTransparentOpaque)
{
    for (uint32_t fill : {0xFFFFFFFFu, 0x00000000u})
    {
        CShadowed s(10, 10, new CWidgetEffectGlow);
        EXPECT_EQ(s.shadow->TypeID(), CWidgetEffectGlow::kTypeID);
        EXPECT_EQ(s.shadow->Area(), gCRect(-22, -22, 32, 32)) << "radius 10, no offset";
        CEffectCanvas canvas(10, 10, 30, fill);
        ASSERT_EQ(s.shadow->RenderEffect(s.shadow->Area(), canvas.Image(), 255), 0);
        if (fill == 0xFFFFFFFFu)
            EXPECT_EQ(canvas.At(5, 5), 0xFFFFFFFFu);
        else
        {
            EXPECT_EQ(canvas.At(5, 5) >> 24, 255u) << "a glow leaves the pixel opaque";
            EXPECT_NE(canvas.At(5, 5) & 0x00FFFFFFu, 0u);
        }
    }
    // The pixel operation itself, as the light previews call it.
    CPixel p(0x00000000u);
    CWidgetEffectGlow::Add(&p, CPixel(0xFFFF0000u), 256);
    EXPECT_EQ(p.Value(), 0xFFFE0000u) << "255 × 255 × 256 >> 16";
}

class CShadowContainers : public CBackdropFixture
{
protected:
    void SetUp() override
    {
        CBackdropFixture::SetUp();
        container = new COwnerWidget(100, 80);
        container->SetID(77);
        ASSERT_EQ(backdrop->AddChild(container, 0), 0);
        owner = new COwnerWidget(20, 20);
        ASSERT_EQ(owner->SetPosition(10, 10, 0), 0);
        ASSERT_EQ(container->AddChild(owner, 0), 0);
        ASSERT_EQ(container->AddEffectB(layer, 0, 0), 0);
        shadow = new CWidgetEffectShadow;
        ASSERT_EQ(owner->AddEffectU(shadow, 0, 0), 0);
        ASSERT_EQ(shadow->AddDestContainerID(77, 0), 0);
    }
    COwnerWidget* container = nullptr;
    COwnerWidget* owner = nullptr;
    CMatteLayerShadow* layer = new CMatteLayerShadow;
    CWidgetEffectShadow* shadow = nullptr;
};

TEST_F(CShadowContainers, InItsCycleTheShadowFallsOnlyOnTheContainersMatte)
{
    // The matte covers the container's columns 0 to 29; the owner sits at
    // (10, 10), so its local column 20 is the container's 30.
    auto matte = std::make_unique<CImage8>(100, 80);
    {
        CImNav8 nav(matte.get());
        for (int32_t y = 0; y < 80; ++y)
            for (int32_t x = 0; x < 30; ++x)
                nav.Row(y)[x] = 255;
    }
    layer->SetMatte(std::move(matte));
    shadow->SetInDestHierarchyPendingCycle(uint32_t(backdrop->RenderCycle()));
    CEffectCanvas canvas(20, 20, 30);
    ASSERT_EQ(shadow->RenderEffect(shadow->Area(), canvas.Image(), 255), 0);
    EXPECT_EQ(canvas.At(20, 12), 0xFFFFFFFFu) << "off the matte";
    EXPECT_EQ(layer->ContainerAlpha()->GetOriginX(), 0) << "the matte's origin is restored";
    // On the full matte, as the shadow draws itself (to within the rounding
    // of the matte's weight).
    ASSERT_EQ(shadow->RemoveDestContainerID(77, 0), 0);
    CEffectCanvas alone(20, 20, 30);
    ASSERT_EQ(shadow->RenderEffect(shadow->Area(), alone.Image(), 255), 0);
    for (int32_t x : {-5, 12, 19})
    {
        EXPECT_NE(canvas.At(x, 12), 0xFFFFFFFFu) << x;
        EXPECT_NEAR(double(canvas.At(x, 12) & 0xFF), double(alone.At(x, 12) & 0xFF), 1.0) << x;
    }
}

TEST_F(CShadowContainers, AStalePendingCycleDrawsNothing)
{
    EXPECT_EQ(shadow->DestContainerCount(), 1);
    EXPECT_EQ(shadow->DestContainerID(5), 77u) << "the index is held to the array";
    CEffectCanvas canvas(20, 20, 30);
    shadow->SetInDestHierarchyPendingCycle(uint32_t(backdrop->RenderCycle()) + 1);
    ASSERT_EQ(shadow->RenderEffect(shadow->Area(), canvas.Image(), 255), 0);
    EXPECT_EQ(canvas.At(10, 10), 0xFFFFFFFFu) << "the container draws it";
    // In the cycle the container gathered it, it is drawn only through the
    // container's matte, and there is none yet.
    shadow->SetInDestHierarchyPendingCycle(uint32_t(backdrop->RenderCycle()));
    ASSERT_EQ(shadow->RenderEffect(shadow->Area(), canvas.Image(), 255), 0);
    EXPECT_EQ(canvas.At(10, 10), 0xFFFFFFFFu);
    // Without containers it draws itself.
    ASSERT_EQ(shadow->RemoveDestContainerID(77, 0), 0);
    ASSERT_EQ(shadow->RenderEffect(shadow->Area(), canvas.Image(), 255), 0);
    EXPECT_NE(canvas.At(10, 10), 0xFFFFFFFFu);
}

TEST_F(CShadowContainers, ALayerShadowHearsOfMovesOnlyWhileItDrawsTheShadow)
{
    auto* ls = static_cast<CWidgetEffectLayerShadow*>(container->EffectBetween(0));
    ASSERT_EQ(CWidgetEffectLayerShadow::m_nRefCount, 1);
    EXPECT_EQ(shadow->ParentAlpha() != nullptr, true) << "kept while there is a destination";
    EXPECT_FALSE(ls->ChangedRegion().IsEmpty()) << "a new layer shadow marks its whole area";
    layer->ForgetChanges();
    gCRect moved = owner->ClientRect();
    ASSERT_EQ(shadow->EffectParentMoved(owner, moved), 0);
    EXPECT_EQ(ls->ChangedRegion().GetCount(), 0) << "not drawn by a layer shadow";
    shadow->SetInLayerShadow(1);
    ASSERT_EQ(shadow->EffectParentMoved(owner, moved), 0);
    // The owner's rectangle in the container's coordinates, grown by g.
    EXPECT_EQ(ls->ChangedRegion().GetBounds(), gCRect(10 - 15, 10 - 15, 30 + 15, 30 + 15));
}

TEST(CWidgetEffectShadow, RadiiBeyondUseStopAtTheirLimits)
{
    // A radius from a damaged resource: not a number or negative draws
    // hard-edged; a huge one stops at 256 (margin 563) instead of asking
    // for work images no memory holds.
    const struct
    {
        float radius;
        int32_t margin;
    } cases[] = {{std::nanf(""), 0}, {-3.0f, 0}, {1e30f, 563}, {std::numeric_limits<float>::infinity(), 563}};
    for (const auto& c : cases)
    {
        CShadowed s(10, 10);
        ASSERT_EQ(s.shadow->SetRadius(c.radius, 0), 0);
        EXPECT_EQ(s.shadow->Margin(), c.margin) << c.radius;
        EXPECT_EQ(s.shadow->Area(), gCRect(-c.margin + 8, -c.margin + 8, 10 + c.margin + 8, 10 + c.margin + 8));
        EXPECT_EQ(s.shadow->LUTX().m_nCount, static_cast<unsigned long>(10 + 2 * c.margin));
    }
}

TEST(CWidgetEffectShadow, ARowsAlphaIsReadComparedAndLaidAsEachPixelsOwn)
{
    // Rows shorter than, as long as and past whole groups of the sixteen
    // pixels read at once, with every alpha and colour bits around it: the
    // alpha as bytes, compared with bytes, alone in its pixels, and bytes
    // laid as a blur's 16-bit values.
    for (const int32_t n : {0, 1, 15, 16, 17, 31, 32, 33, 47, 64, 70})
    {
        std::vector<CPixel> row;
        for (int32_t x = 0; x < n; ++x)
            row.emplace_back((uint32_t(x * 73 + n * 29) & 0xFFu) << 24 | (0x9E3779u * uint32_t(x + 1) & 0xFFFFFFu));
        std::vector<uint8_t> alpha(size_t(n) + 1, 0xA5u);
        effectdraw::AlphaRow(row.data(), n, alpha.data());
        for (int32_t x = 0; x < n; ++x)
            ASSERT_EQ(alpha[size_t(x)], row[size_t(x)].A()) << "row of " << n << ", pixel " << x;
        EXPECT_EQ(alpha[size_t(n)], 0xA5u) << "row of " << n << ": nothing written past its end";
        EXPECT_TRUE(effectdraw::SameAlphaRow(row.data(), n, alpha.data())) << n;
        std::vector<CPixel> shape(size_t(n) + 1, CPixel(0x12345678u));
        effectdraw::AlphaOnlyRow(row.data(), n, shape.data());
        std::vector<CPixel> work(size_t(n) + 1, CPixel(0x12345678u));
        effectdraw::CoverageRow(alpha.data(), n, work.data());
        for (int32_t x = 0; x < n; ++x)
        {
            ASSERT_EQ(shape[size_t(x)].Value(), row[size_t(x)].A() << 24) << "row of " << n << ", pixel " << x;
            ASSERT_EQ(work[size_t(x)].Value(), uint32_t(alpha[size_t(x)]) * 257u) << "row of " << n << ", pixel " << x;
        }
        EXPECT_EQ(shape[size_t(n)].Value(), 0x12345678u) << "row of " << n << ": nothing laid past its end";
        EXPECT_EQ(work[size_t(n)].Value(), 0x12345678u) << "row of " << n << ": nothing laid past its end";
        // One byte changed anywhere, by the lowest or the highest bit, is seen.
        for (int32_t x = 0; x < n; ++x)
            for (const uint8_t bit : {uint8_t(1), uint8_t(0x80)})
            {
                std::vector<uint8_t> other = alpha;
                other[size_t(x)] ^= bit;
                EXPECT_FALSE(effectdraw::SameAlphaRow(row.data(), n, other.data()))
                    << "row of " << n << ", pixel " << x << ", bit " << int(bit);
            }
    }
}

TEST(CWidgetEffectShadow, AnOwnerWhosePictureChangesOnePixelCastsTheNewShape)
{
    // A single pixel turned opaque or clear, anywhere in a picture wider than
    // two groups of sixteen, gives the shadow a fresh owner would cast.
    constexpr int32_t kW = 37, kH = 3;
    auto paint = [](CImage* picture, int32_t flipX, int32_t flipY)
    {
        CImNav nav(picture);
        for (int32_t y = 0; y < kH; ++y)
            for (int32_t x = 0; x < kW; ++x)
                nav.Row(y)[x] = CPixel(((x / 5 + y) % 2 == 0) != (x == flipX && y == flipY) ? 0xFF336699u : 0x00336699u);
    };
    auto render = [](CWidgetEffectShadow* effect)
    { return RenderedPixels(effect, kW + 20, kH + 20, 10, kW + 10, kH + 10); };
    // A shadow of radius 1 cast by an owner of the picture.
    auto shadowOf = [](CImWidget& owner, CImage* picture)
    {
        EXPECT_EQ(owner.SetImage(picture, 1, 0), 0);
        auto* shadow = new CWidgetEffectShadow;
        EXPECT_EQ(shadow->SetRadius(1.0f, 0), 0);
        EXPECT_EQ(owner.AddEffectU(shadow, 0, 0), 0);
        return shadow;
    };
    CImage* picture = Solid(kW, kH, 0u);
    paint(picture, -1, -1);
    CImWidget owner;
    CWidgetEffectShadow* shadow = shadowOf(owner, picture);
    const std::vector<uint32_t> plain = render(shadow);
    for (int32_t y = 0; y < kH; ++y)
        for (int32_t x = 0; x < kW; ++x)
        {
            paint(picture, x, y);
            ASSERT_EQ(owner.AlphaChanged(0), 0);
            CImage* freshPicture = Solid(kW, kH, 0u);
            paint(freshPicture, x, y);
            CImWidget freshOwner;
            const std::vector<uint32_t> wanted = render(shadowOf(freshOwner, freshPicture));
            ASSERT_NE(wanted, plain) << x << ", " << y;
            EXPECT_EQ(render(shadow), wanted) << "pixel " << x << ", " << y << " changed";
            // And back, so that each change is of that one pixel alone.
            paint(picture, -1, -1);
            ASSERT_EQ(owner.AlphaChanged(0), 0);
            EXPECT_EQ(render(shadow), plain) << "pixel " << x << ", " << y << " changed back";
        }
}

// Owners drawn from like pictures cast like shadows, and one whose picture
// or shadow differs in anything casts its own: each owner of a variation
// casts, after an owner of the base picture, the shadow an owner of that
// variation cast when it was the first of its kind.
TEST(CWidgetEffectShadow, AnOwnerLikeAnEarlierOneCastsTheShadowItsOwnPictureCasts)
{
    // A picture of a size no other test paints, so that its shadows are the
    // first of their kind here.
    constexpr int32_t kW = 29, kH = 11;
    auto paint = [](CImage* picture, int32_t flipX)
    {
        CImNav nav(picture);
        for (int32_t y = 0; y < kH; ++y)
            for (int32_t x = 0; x < kW; ++x)
            {
                const uint32_t alpha = (x * 7 + y * 13) % 5 == 0 ? 0u : 0x30u + uint32_t(x + y) * 5u;
                nav.Row(y)[x] = CPixel((x == flipX ? alpha ^ 0x80u : alpha) << 24 | 0x336699u);
            }
    };
    auto render = [](CWidgetEffectShadow* effect)
    { return RenderedPixels(effect, kW + 30, kH + 30, 10, kW + 20, kH + 20); };
    struct SVariation
    {
        const char* name;
        int32_t flipX; // a column whose alpha differs, or -1
        float radius;
        long knockout;
        gCPoint offset;
    };
    const SVariation base{"base", -1, 2.0f, 0, gCPoint(3, 2)};
    const SVariation variations[] = {{"the same", -1, 2.0f, 0, gCPoint(3, 2)},
                                     {"one column's alpha", 17, 2.0f, 0, gCPoint(3, 2)},
                                     {"the radius", -1, 3.0f, 0, gCPoint(3, 2)},
                                     {"knocked out", -1, 2.0f, 1, gCPoint(3, 2)},
                                     {"the offset", -1, 2.0f, 0, gCPoint(2, 3)}};
    // An owner of the variation's picture with its shadow, drawn at once.
    auto cast = [&](const SVariation& v)
    {
        CImage* picture = Solid(kW, kH, 0u);
        paint(picture, v.flipX);
        CImWidget owner;
        EXPECT_EQ(owner.SetImage(picture, 1, 0), 0);
        auto* shadow = new CWidgetEffectShadow;
        EXPECT_EQ(shadow->SetRadius(v.radius, 0), 0);
        EXPECT_EQ(shadow->SetKnockout(v.knockout, 0), 0);
        EXPECT_EQ(shadow->ShadowOffset(v.offset, 0), 0);
        EXPECT_EQ(owner.AddEffectU(shadow, 0, 0), 0);
        std::vector<uint32_t> pixels = render(shadow);
        EXPECT_EQ(render(shadow), pixels) << "drawn again from the same mask";
        return pixels;
    };
    std::vector<std::vector<uint32_t>> first;
    for (const SVariation& v : variations)
        first.push_back(cast(v));
    const std::vector<uint32_t> plain = cast(base);
    for (size_t k = 0; k < std::size(variations); ++k)
    {
        SCOPED_TRACE(variations[k].name);
        EXPECT_EQ(first[k] == plain, k == 0) << "only the same picture and shadow cast the base's shadow";
        (void)cast(base);
        EXPECT_EQ(cast(variations[k]), first[k]);
    }
}

} // namespace widgeteffectshadowtest
