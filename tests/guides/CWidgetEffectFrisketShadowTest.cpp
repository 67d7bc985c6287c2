/*
 * Checks a drop-shadow effect for picture widgets by comparing its mask, area and drawn pixels
 * with values worked out independently in the helpers below. A test usually hands a picture to a
 * widget, attaches a configured effect, then reads the mask back as bytes or draws onto a canvas
 * with spare margin and inspects single pixels. The effect keeps two settings: A makes a full-size
 * mask, B a quarter-size one that is smoothed while drawing, and the flag set through SetDoB says
 * which is in force. Comparisons are mostly exact to the byte, so the reference helpers must keep
 * the same integer truncation and rounding as the code under test.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <random>
#include <vector>

#include "CBlur.h"
#include "CImNav.h"
#include "CImNav8.h"
#include "CImWidget.h"
#include "CImage.h"
#include "CImage8.h"
#include "CWidget.h"
#include "CWidgetEffectFrisketShadow.h"

namespace
{
using Shadow = CWidgetEffectFrisketShadow;

// A new picture of one colour.
CImage* SolidPicture(int32_t w, int32_t h, uint32_t colour)
{
    auto* image = new CImage(w, h);
    CImNav(image).Fill(CPixel(colour));
    return image;
}

// A picture of random colours and alphas, opaque and clear runs among them.
CImage* RandomPicture(int32_t w, int32_t h, uint32_t seed)
{
    // mt19937 gives the same sequence for a seed everywhere, so calling this twice with equal
    // arguments yields equal pictures. Tests rely on that: one copy goes to the widget and a
    // second is kept to compute the expected values from.
    auto* image = new CImage(w, h);
    std::mt19937 random(seed);
    CImNav nav(image);
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x)
        {
            // The low two bits choose the kind of pixel: 0 becomes fully clear, 1 is forced
            // opaque, and 2 and 3 keep the random alpha. About a quarter of the pixels are thus
            // clear and a quarter opaque, so both special cases of the blending are met along with
            // the general one.
            const uint32_t v = uint32_t(random()), pick = v % 4;
            nav.Row(y)[x] = CPixel(pick == 0 ? 0u : pick == 1 ? (v | 0xFF000000u) : v);
        }
    return image;
}

// A w × h image of one colour whose local (0, 0) lies at (margin, margin).
class CShadowCanvas
{
public:
    CShadowCanvas(int32_t w, int32_t h, int32_t margin, uint32_t fill)
        : m_Image(w + 2 * margin, h + 2 * margin), m_nMargin(margin)
    {
        // The fill happens before the origin is moved, so it covers the margin as well. With the
        // origin set, drawing at local (-margin, -margin) reaches the first pixel of the image,
        // which leaves room for shadow on all four sides.
        CImNav(&m_Image).Fill(CPixel(fill));
        m_Image.SetOrigin(margin, margin);
    }
    // Reads a pixel by local coordinates, negative ones included as far as the margin goes. There
    // is no bounds check, so x must stay within -margin to w + margin - 1, and y likewise with h.
    uint32_t At(int32_t x, int32_t y)
    {
        // The origin is taken back to (0, 0) for the read because the margin is added by hand
        // below; it is restored afterwards so that the canvas can be drawn on again. This is why
        // the method cannot be const.
        m_Image.SetOrigin(0, 0);
        const uint32_t v = CImNav(&m_Image).Row(y + m_nMargin)[x + m_nMargin].Value();
        m_Image.SetOrigin(m_nMargin, m_nMargin);
        return v;
    }
    // The full canvas in local coordinates, right and bottom exclusive: a 40 × 40 canvas with
    // margin 10 gives (-10, -10, 50, 50). Tests draw with it to catch pixels changed outside the
    // shadow's area.
    gCRect Whole() const
    {
        return gCRect(-m_nMargin, -m_nMargin, m_Image.GetWidth() - m_nMargin,
                      m_Image.GetHeight() - m_nMargin);
    }
    CImage* Image() { return &m_Image; }

private:
    CImage m_Image;
    int32_t m_nMargin;
};

// A stencil-like image widget showing `picture`, its shadow configured
// before it is added (the manager's order).
struct CShadowed
{
    // Only the setting chosen by useB receives the radius and offset; the other keeps its defaults
    // of 7 and (8, 8). The picture and the effect are handed over as raw pointers and the tests do
    // not delete them afterwards. A test passes its own effect when it needs a derived class.
    CShadowed(CImage* picture, bool useB, float radius, gCPoint offset, Shadow* effect = new Shadow)
        : shadow(effect)
    {
        // The non-fatal EXPECT is used because the ASSERT macros return from the function they
        // stand in, which a constructor does not allow.
        EXPECT_EQ(owner.SetImage(picture, 1, 0), 0);
        (void)shadow->SetDoB(useB ? 1 : 0, 0);
        (void)(useB ? shadow->SetShadowRadiusB(radius, 0) : shadow->SetShadowRadiusA(radius, 0));
        (void)(useB ? shadow->SetShadowOffsetB(offset, 0) : shadow->SetShadowOffsetA(offset, 0));
        // Adding the effect last means its first mask is already built from the radius and offset
        // given here.
        EXPECT_EQ(owner.AddEffectU(shadow, 0, 0), 0);
    }
    CImWidget owner;
    // Points at the effect attached to owner, so it must not be used once that effect has been
    // destroyed.
    Shadow* shadow;
};

// The raw bytes of a mask, row after row.
std::vector<uint8_t> MaskBytes(const CRLE8& mask)
{
    std::vector<uint8_t> out(size_t(mask.m_nWidth) * size_t(mask.m_nHeight));
    for (int32_t y = 0; y < mask.m_nHeight; ++y)
        EXPECT_TRUE(mask.ReadRow(y, out.data() + size_t(y) * size_t(mask.m_nWidth)));
    return out;
}

// The pass set along a line, written straight from its definition: every
// pass computed into a fresh copy from the values before it.
std::vector<uint32_t> CascadeReference(std::vector<uint32_t> v, uint32_t step, uint32_t fraction,
                                       uint32_t round)
{
    const size_t n = v.size();
    if (n == 0)
        return v;
    uint64_t spacing = step;
    // A spacing wider than the line is halved until it fits, and the first pass then takes its
    // full strength. For example, 7 values with step 16 go to 8 and then 4, so the passes run at
    // distances 4, 2 and 1.
    if (spacing > n)
    {
        fraction = 65536;
        while (spacing > n)
            spacing /= 2;
    }
    // The two end values are taken once, before the first pass. Later passes still use these
    // original values beyond the ends, not the blurred ones, so moving this line into the loop
    // would change the results near the edges.
    const uint32_t first = v.front(), last = v.back();
    auto at = [&](const std::vector<uint32_t>& old, int64_t i) {
        return i < 0 ? first : i >= int64_t(n) ? last : old[size_t(i)];
    };
    std::vector<uint32_t> old = v;
    for (size_t i = 0; i < n; ++i)
    {
        const int64_t d = int64_t(spacing);
        // The integer divisions are part of the definition. With fraction 2 the neighbours weigh 0
        // and the centre 65535, so 255 becomes 254; with fraction 0 the pass leaves the values as
        // they are.
        v[i] = (old[i] * (65536 - fraction / 2) +
                fraction / 4 * (at(old, int64_t(i) - d) + at(old, int64_t(i) + d))) /
               65536;
    }
    // The distance starts at half the spacing because the weighted pass above has used the full
    // one. A spacing of 1 gives 0 here, so no further pass runs.
    for (uint64_t d = spacing / 2; d >= 1; d /= 2)
    {
        // Each pass reads from a copy of the previous result. Filtering in place would let values
        // already changed in this pass leak into their neighbours.
        old = v;
        for (size_t i = 0; i < n; ++i)
            v[i] = (at(old, int64_t(i) - int64_t(d)) + 2 * old[i] +
                    at(old, int64_t(i) + int64_t(d)) + round) /
                   4;
    }
    return v;
}

// A raw w × h mask of random bytes.
std::unique_ptr<CRLE8> RandomRawMask(int32_t w, int32_t h, uint32_t seed)
{
    auto mask = std::make_unique<CRLE8>();
    EXPECT_EQ(mask->CreateUncompressedBlank(w, h), 0);
    std::mt19937 random(seed);
    // m_nCount is the number of data bytes, which for a raw mask covers the cells row after row,
    // so the whole mask is filled without regard to its shape.
    for (unsigned long k = 0; k < mask->m_nCount; ++k)
        mask->m_pData[k] = uint8_t(random());
    return mask;
}

// Black over `under` by an amount, as the shadow around a widget lands.
uint32_t DarkenedPixel(uint32_t under, uint32_t amount)
{
    CPixel p(under);
    if (amount)
        p.Blend255(amount, CPixel(0xFF000000u));
    return p.Value();
}

// What one canvas pixel becomes, worked from the definition: shadow value
// s, the widget pixel when there is one, effect opacity `effect` and the
// opacity handed in.
uint32_t ExpectedPixel(uint32_t under, uint32_t s, const CPixel* widget, uint32_t effect,
                       uint32_t opacity)
{
    // Outside the widget, the effect's own opacity is already contained in the opacity handed in,
    // so it is not applied again. A shadow value of 128 at opacity 255 gives 128 · 256 / 256 =
    // 128.
    if (!widget)
        return DarkenedPixel(under, (s * (opacity + 1)) / 256);
    CPixel c = *widget;
    // An opaque pixel hides the shadow completely. Any other is laid over black whose alpha is the
    // shadow value scaled by the effect opacity, so that a clear pixel lets the shadow through in
    // full.
    if (c.A() != 255)
    {
        CPixel base(((s * effect) / 256) << 24);
        base.AlphaBlend255(c.A(), c);
        c = base;
    }
    // Dividing by the effect opacity recovers the widget's own opacity, since the shadow part was
    // scaled above and must not be scaled twice. With effect 148 and widget 200 the opacity handed
    // in is 116; 116 · 256 / 148 = 200, so k is 201. The cap covers a full opacity handed in
    // directly: 255 · 256 / 180 = 362 becomes 255. The effect opacity must not be 0.
    const uint32_t k = std::min<uint32_t>(255, opacity * 256 / effect) + 1;
    const uint32_t a = (c.A() * k) / 256;
    CPixel p(under);
    if (a)
        p.Blend(CPixel(a << 24 | c.Colour()));
    return p.Value();
}
} // namespace

// --- Geometry ---

TEST(CWidgetEffectFrisketShadow, StartsWithTheDocumentedSettings)
{
    Shadow s;
    EXPECT_EQ(s.Opacity(), 180);
    EXPECT_EQ(s.ShadowRadiusA(), 7.0f);
    EXPECT_EQ(s.ShadowRadiusB(), 7.0f);
    EXPECT_EQ(s.ShadowOffsetA(), gCPoint(8, 8));
    EXPECT_EQ(s.ShadowOffsetB(), gCPoint(8, 8));
    EXPECT_EQ(s.DoB(), 0);
    // The mask exists only once the effect has been given a picture to work on, so a fresh effect
    // has none.
    EXPECT_EQ(s.Mask(), nullptr);
    EXPECT_EQ(s.TypeID(), CWidgetEffectBase::kTypeID);
}

TEST(CWidgetEffectFrisketShadow, AreaAndMaskFollowTheSettingInForce)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct SCase
    {
        const char* what;
        bool useB;
        float radius;
        gCPoint offset;
        int32_t w, h;
        int32_t reach;
        gCRect area;
        int32_t maskW, maskH;
    };
    // The area is the widget's rectangle joined with the shadow's, which is the widget moved by
    // the offset and grown by the reach. In the first case the shadow spans 3 - 10 = -7 to 100 + 3
    // + 10 = 113. Setting A's mask measures the widget plus twice the reach; setting B's is a
    // quarter of that rounded down, here (100 + 20) / 4 = 30.
    const SCase cases[] = {
        {"B as a stencil is dragged", true, 4.0f, gCPoint(3, 3), 100, 100, 10,
         gCRect(-7, -7, 113, 113), 30, 30},
        {"A as a stencil rests", false, 1.5f, gCPoint(1, 1), 100, 60, 4, gCRect(-3, -3, 105, 65),
         108, 68},
        {"A at the defaults", false, 7.0f, gCPoint(8, 8), 20, 20, 18, gCRect(-10, -10, 46, 46), 56,
         56},
        {"B without blur: the widget stays inside the area", true, 0.0f, gCPoint(5, -2), 40, 40, 0,
         gCRect(0, -2, 45, 40), 10, 10},
        {"a negative radius reaches nowhere", false, -3.0f, gCPoint(0, 0), 30, 10, 0,
         gCRect(0, 0, 30, 10), 30, 10},
        {"neither does one that is not a number", true, nan, gCPoint(0, 0), 30, 10, 0,
         gCRect(0, 0, 30, 10), 7, 2},
        {"a vast radius stops at the largest", false, 1e30f, gCPoint(0, 0), 8, 8, 691,
         gCRect(-691, -691, 699, 699), 1390, 1390},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Shadow::Reach(c.radius), c.reach);
        CShadowed s(SolidPicture(c.w, c.h, 0xFF808080u), c.useB, c.radius, c.offset);
        EXPECT_EQ(s.shadow->Area(), c.area);
        ASSERT_NE(s.shadow->Mask(), nullptr);
        EXPECT_EQ(s.shadow->Mask()->m_nWidth, c.maskW);
        EXPECT_EQ(s.shadow->Mask()->m_nHeight, c.maskH);
        if (c.useB)
        {
            EXPECT_EQ(s.shadow->Mask()->m_fCompressed, 0) << "setting B's mask is raw";
        }
        // The shadow takes over the widget's drawing by hanging its own procedure on the render
        // event, in both settings and even where the reach is 0.
        EXPECT_EQ(s.owner.EventProc(CWidget::kRenderProc),
                  reinterpret_cast<CWidget::AnyProcType>(&Shadow::WidgetRenderProc));
    }
}

TEST(CWidgetEffectFrisketShadow, SwitchingSettingsRebuildsOnlyOnAChange)
{
    CShadowed s(SolidPicture(100, 100, 0xFF000000u), false, 1.5f, gCPoint(1, 1));
    (void)s.shadow->SetShadowRadiusB(4.0f, 0);
    (void)s.shadow->SetShadowOffsetB(gCPoint(3, 3), 0);
    EXPECT_EQ(s.shadow->Area(), gCRect(-3, -3, 105, 105))
        << "B's settings wait while A is in force";
    EXPECT_EQ(s.shadow->Mask()->m_nWidth, 108);
    EXPECT_NE(s.shadow->Mask()->m_fCompressed, 0)
        << "a mostly flat shadow is kept run-length coded";

    // The values given to B while A was in force take effect at this call: the area grows to a
    // reach of 10 about the offset (3, 3), and the mask shrinks to quarter size.
    EXPECT_EQ(s.shadow->SetDoB(1, 0), 0);
    EXPECT_EQ(s.shadow->Area(), gCRect(-7, -7, 113, 113));
    EXPECT_EQ(s.shadow->Mask()->m_nWidth, 30);
    const CRLE8* b = s.shadow->Mask();
    // The bytes are copied so that the comparison below also holds if the call replaces the mask
    // object.
    const std::vector<uint8_t> before = MaskBytes(*b);
    EXPECT_EQ(s.shadow->SetDoB(5, 0), 0) << "any non-zero flag is B";
    EXPECT_EQ(MaskBytes(*s.shadow->Mask()), before);

    (void)s.shadow->SetShadowRadiusB(0.0f, 0);
    EXPECT_EQ(s.shadow->Area(), gCRect(0, 0, 103, 103)) << "a radius in force rebuilds at once";
    EXPECT_EQ(s.shadow->SetDoB(0, 0), 0);
    EXPECT_EQ(s.shadow->Area(), gCRect(-3, -3, 105, 105));
    EXPECT_EQ(s.shadow->Mask()->m_nWidth, 108);
}

TEST(CWidgetEffectFrisketShadow, AnOffsetInForceMovesTheAreaAndTheWidgetsTotal)
{
    CShadowed s(SolidPicture(50, 50, 0xFF000000u), false, 1.5f, gCPoint(1, 1));
    const gCRect client = s.owner.ClientRect();
    ASSERT_EQ(s.shadow->SetShadowOffsetA(gCPoint(20, 30), 0), 0);
    // The shadow alone spans 20 - 4 = 16 to 50 + 20 + 4 = 74 across and 26 to 84 down. The area
    // still begins at (0, 0) because it must include the widget itself, which the effect draws
    // too.
    EXPECT_EQ(s.shadow->Area(), gCRect(0, 0, 74, 84));
    EXPECT_EQ(s.owner.TotalRect(),
              gCRect(client.left, client.top, client.left + 74, client.top + 84))
        << "the widget's total rectangle holds the moved shadow";
    EXPECT_EQ(s.shadow->ShadowOffsetA(), gCPoint(20, 30));
    ASSERT_EQ(s.shadow->SetShadowOffsetB(gCPoint(-9, -9), 0), 0);
    EXPECT_EQ(s.shadow->Area(), gCRect(0, 0, 74, 84)) << "B's offset waits";
}

// --- Setting B's mask ---

TEST(CWidgetEffectFrisketShadow, BoxAverageTakesWholeBlocksFromTheSecondPixelOn)
{
    // 14 × 10 at alpha 160 with one pixel of alpha 255 at (2, 6): blocks
    // start at columns 2, 6 (10 … 13 lies whole) and at rows 2 only (6 … 9
    // lies whole in 10 rows: two rows of blocks).
    CImage* picture = SolidPicture(14, 10, 0xA0FFFFFFu);
    CImNav(picture).Row(6)[2] = CPixel(0xFF000000u);
    CShadowed s(picture, true, 0.0f, gCPoint(0, 0));
    const std::vector<uint8_t> m = MaskBytes(*s.shadow->Mask());
    ASSERT_EQ(s.shadow->Mask()->m_nWidth, 3);
    ASSERT_EQ(s.shadow->Mask()->m_nHeight, 2);
    // The odd pixel falls in the first block of the second row, at index 3. Its average is (15 ·
    // 160 + 255) / 16 = 165, rounded down, and the five other blocks stay at 160.
    const std::vector<uint8_t> want = {160, 160, 160, uint8_t((15 * 160 + 255) / 16), 160, 160};
    EXPECT_EQ(m, want);

    // The same picture with a radius of 8: e = 21, the blocks land from
    // mask position 5 on, and the blurred mask is 14 × 13.
    CShadowed r(SolidPicture(14, 10, 0xA0FFFFFFu), true, 8.0f, gCPoint(0, 0));
    EXPECT_EQ(r.shadow->Mask()->m_nWidth, 14);
    EXPECT_EQ(r.shadow->Mask()->m_nHeight, 13);
}

TEST(CWidgetEffectFrisketShadow, APictureUnderThreePixelsHasAnEmptyBShadow)
{
    // Blocks begin at row and column 2, so a picture with a side of 2 or less has no pixel to
    // start one on. Each size is short in width, in height or in both.
    const gCPoint sizes[] = {gCPoint(2, 50), gCPoint(50, 2), gCPoint(1, 1)};
    for (const gCPoint& size : sizes)
    {
        SCOPED_TRACE(testing::Message() << size.x << " x " << size.y);
        CShadowed s(SolidPicture(size.x, size.y, 0xFF000000u), true, 4.0f, gCPoint(3, 3));
        ASSERT_NE(s.shadow->Mask(), nullptr);
        const std::vector<uint8_t> m = MaskBytes(*s.shadow->Mask());
        EXPECT_EQ(m, std::vector<uint8_t>(m.size(), 0));
        // The widget itself is still drawn.
        CShadowCanvas canvas(size.x, size.y, 20, 0xFFFFFFFFu);
        ASSERT_EQ(s.shadow->RenderEffect(s.shadow->Area(), canvas.Image(), 255), 0);
        EXPECT_EQ(canvas.At(0, 0), 0xFF000000u);
        // This point lies inside the area, where a shadow would show if the mask held anything but
        // 0.
        EXPECT_EQ(canvas.At(size.x + 1, size.y + 1), 0xFFFFFFFFu) << "no shadow";
    }
}

TEST(CWidgetEffectFrisketShadow, ARadiusBelowTheLeastLeavesBUnblurred)
{
    const float radii[] = {0.0f, 5e-7f, -2.0f};
    for (float radius : radii)
    {
        SCOPED_TRACE(radius);
        CShadowed s(RandomPicture(61, 47, 7), true, radius, gCPoint(3, 3));
        CImage* picture = RandomPicture(61, 47, 7);
        CImNav nav(picture);
        CRLE8 plain;
        ASSERT_EQ(plain.CreateUncompressedBlank(61 / 4, 47 / 4), 0);
        // With a reach of 0 the blocks land from mask cell 0 on, so the plain average alone must
        // equal the effect's mask of 61 / 4 = 15 by 47 / 4 = 11 cells.
        Shadow::BoxAveragePlain(nav, plain, 0);
        EXPECT_EQ(MaskBytes(*s.shadow->Mask()), MaskBytes(plain));
        // The navigator lives until the end of the loop body, past the delete below, so it has to
        // let go of the picture first.
        nav.Unlock();
        delete picture;

        auto mask = RandomRawMask(9, 5, 3);
        const std::vector<uint8_t> before = MaskBytes(*mask);
        // Skipping the blur counts as success and returns 1; the return value 0 is kept for masks
        // that cannot be blurred.
        EXPECT_EQ(Shadow::GaussianBlur(mask.get(), radius), 1);
        EXPECT_EQ(MaskBytes(*mask), before);
    }
}

TEST(CWidgetEffectFrisketShadow, VectorBoxAverageGivesThePlainBytes)
{
    const gCPoint sizes[] = {gCPoint(100, 100), gCPoint(37, 23), gCPoint(6, 6), gCPoint(130, 9),
                             gCPoint(71, 70)};
    for (const gCPoint& size : sizes)
    {
        SCOPED_TRACE(testing::Message() << size.x << " x " << size.y);
        std::unique_ptr<CImage> picture(
            RandomPicture(size.x, size.y, uint32_t(size.x * 131 + size.y)));
        CImNav nav(picture.get());
        // The third argument is the mask cell the first block goes to. A start of 2 shifts the
        // output against the input, and the smaller room cuts rows off early, so the vector
        // version is held to the plain one at differing row ends.
        for (int32_t first : {0, 2})
        {
            // Room for every block and for only some of them.
            for (int32_t room : {size.x / 4 + 4, size.x / 8 + 1})
            {
                CRLE8 plain, fast;
                ASSERT_EQ(plain.CreateUncompressedBlank(room, size.y / 4 + 2), 0);
                ASSERT_EQ(fast.CreateUncompressedBlank(room, size.y / 4 + 2), 0);
                Shadow::BoxAveragePlain(nav, plain, first);
                Shadow::BoxAverage(nav, fast, first);
                EXPECT_EQ(MaskBytes(fast), MaskBytes(plain)) << first << " " << room;
            }
        }
    }
}

// --- The blur ---

TEST(CWidgetEffectFrisketShadow, PassesMatchADirectCascadeOfTheirDefinition)
{
    // The lengths and steps are combined so that spacings both shorter and longer than the line
    // occur, down to a single value with a step of 2^31. The small fractions 1 to 3 test the
    // truncated weights, where fraction / 4 is already 0.
    const uint32_t lengths[] = {1, 2, 3, 7, 64, 101};
    const uint32_t steps[] = {1, 2, 4, 16, 256, 1u << 31};
    const uint32_t fractions[] = {0, 1, 2, 3, 16384, 38336, 65535};
    std::mt19937 random(11);
    for (uint32_t n : lengths)
        for (uint32_t step : steps)
            for (uint32_t fraction : fractions)
            {
                SCOPED_TRACE(testing::Message()
                             << "n " << n << " step " << step << " fraction " << fraction);
                // Four columns side by side in rows of 6 bytes, with a row
                // copy to filter along.
                const uint32_t stride = 6;
                std::vector<uint8_t> grid(size_t(n) * stride);
                for (uint8_t& b : grid)
                    b = uint8_t(random());
                // The row is a copy of the first n bytes of the grid, so filtering it leaves the
                // columns untouched for the second half of the check.
                std::vector<uint8_t> row(grid.begin(),
                                         grid.begin() + std::min<size_t>(grid.size(), n));
                std::vector<uint32_t> line(row.begin(), row.end());
                Shadow::BlurH(row.data(), step, fraction, n);
                const std::vector<uint32_t> wantRow = CascadeReference(line, step, fraction, 2);
                EXPECT_EQ(std::vector<uint32_t>(row.begin(), row.end()), wantRow) << "row";

                std::vector<std::vector<uint32_t>> wantColumns;
                // The expected columns are computed before either column filter runs, because both
                // work in place on the same grid. Grid columns 1 to 4 go to the four-wide filter
                // and column 5 to the single one; starting at 1 keeps the four-wide access off the
                // beginning of the row.
                for (uint32_t c = 0; c < 5; ++c)
                {
                    std::vector<uint32_t> column;
                    for (uint32_t i = 0; i < n; ++i)
                        column.push_back(grid[size_t(i) * stride + c + 1]);
                    wantColumns.push_back(CascadeReference(column, step, fraction, 0));
                }
                Shadow::BlurV4(grid.data() + 1, step, fraction, n, stride);
                Shadow::BlurV1(grid.data() + 5, step, fraction, n, stride);
                for (uint32_t c = 0; c < 5; ++c)
                    for (uint32_t i = 0; i < n; ++i)
                        EXPECT_EQ(grid[size_t(i) * stride + c + 1], wantColumns[c][i])
                            << "column " << c << " at " << i;
            }
}

TEST(CWidgetEffectFrisketShadow, MaskBlurIsRowsThenColumnsAtTheRadiusWidth)
{
    struct SCase
    {
        float radius;
        uint32_t step;
        uint32_t fraction; // within one of the 16.16 truncation
    };
    // d = log2(r) + 1, or log2(r/2 + 1/2) + 1 below 1.
    const SCase cases[] = {
        {0.5f, 1, 38336}, {1.0f, 2, 0}, {1.7f, 2, 50171}, {4.0f, 8, 0}, {40.0f, 64, 21098}};
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.radius);
        uint32_t step = 0, fraction = 0;
        Shadow::PassWidth(c.radius, step, fraction);
        EXPECT_EQ(step, c.step);
        EXPECT_NEAR(double(fraction), double(c.fraction), 1.0);

        auto mask = RandomRawMask(23, 17, uint32_t(c.radius * 10));
        std::vector<uint8_t> bytes = MaskBytes(*mask);
        // Rows come first and columns work on their result. Both directions cut to whole bytes and
        // round differently, so swapping the two loops would give other bytes.
        for (int32_t y = 0; y < 17; ++y)
        {
            std::vector<uint32_t> line(bytes.begin() + y * 23, bytes.begin() + y * 23 + 23);
            line = CascadeReference(line, step, fraction, 2);
            std::copy(line.begin(), line.end(), bytes.begin() + y * 23);
        }
        for (int32_t x = 0; x < 23; ++x)
        {
            std::vector<uint32_t> line;
            for (int32_t y = 0; y < 17; ++y)
                line.push_back(bytes[size_t(y * 23 + x)]);
            line = CascadeReference(line, step, fraction, 0);
            for (int32_t y = 0; y < 17; ++y)
                bytes[size_t(y * 23 + x)] = uint8_t(line[size_t(y)]);
        }
        ASSERT_EQ(Shadow::GaussianBlur(mask.get(), c.radius), 1);
        EXPECT_EQ(MaskBytes(*mask), bytes);
    }
    uint32_t step = 0, fraction = 0;
    Shadow::PassWidth(std::numeric_limits<float>::infinity(), step, fraction);
    EXPECT_EQ(step, 1u << 31) << "a radius beyond every side does not overflow the spacing";
}

TEST(CWidgetEffectFrisketShadow, BlurRefusesARunLengthMask)
{
    CImage8 flat(40, 40);
    CImNav8(&flat).Fill(0);
    CRLE8 coded;
    ASSERT_EQ(coded.CreateFromImage(&flat), 0);
    // Makes sure the flat image really was run-length coded; otherwise the refusal below would not
    // be tested. The blur filters the bytes in place, which needs one byte per cell.
    ASSERT_NE(coded.m_fCompressed, 0);
    EXPECT_EQ(Shadow::GaussianBlur(&coded, 3.0f), 0);
    EXPECT_EQ(Shadow::GaussianBlur(nullptr, 3.0f), 0);
}

// --- Drawing ---

TEST(CWidgetEffectFrisketShadow, DrawsWidgetAndShadowAsDefined)
{
    // A picture with opaque, translucent and clear pixels, drawn over grey
    // with the manager's settings at a widget opacity of 200; every pixel
    // worked from the mask by the definition.
    struct SCase
    {
        const char* what;
        bool useB;
        float radius;
        gCPoint offset;
    };
    const SCase cases[] = {
        {"A", false, 1.5f, gCPoint(1, 1)},
        {"B", true, 4.0f, gCPoint(3, 3)},
        {"A moved up and left", false, 2.0f, gCPoint(-4, -6)},
        {"B moved up and left", true, 6.0f, gCPoint(-5, -2)},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.what);
        CShadowed s(RandomPicture(37, 29, 5), c.useB, c.radius, c.offset);
        (void)s.shadow->Opacity(148, 0);
        // The opacity as the widget would pass it on: 148 · 201 / 256 = 116.
        const uint32_t opacity = (148 * (200 + 1)) >> 8;
        CShadowCanvas canvas(37, 29, 24, 0xFF808080u);
        ASSERT_EQ(s.shadow->RenderEffect(canvas.Whole(), canvas.Image(), opacity), 0);

        const CRLE8& mask = *s.shadow->Mask();
        const std::vector<uint8_t> m = MaskBytes(mask);
        const int32_t e = Shadow::Reach(c.radius);
        auto value = [&](int32_t x, int32_t y) -> uint32_t
        {
            if (!c.useB)
            {
                // Turns a canvas position into a mask position. With radius 1.5 the reach is 4, so
                // at offset (1, 1) the widget's pixel (0, 0) reads mask cell (3, 3).
                const int32_t mx = x + e - c.offset.x, my = y + e - c.offset.y;
                if (mx < 0 || my < 0 || mx >= mask.m_nWidth || my >= mask.m_nHeight)
                    return 0;
                return m[size_t(my * mask.m_nWidth + mx)];
            }
            // The 4 taken off aligns a cell with the middle of its block: without blur or offset,
            // cell 0 averages columns 2 to 5 and applies in full at x = 4. Positions between two
            // cells are interpolated.
            const int32_t x4 = x + e - c.offset.x - 4, y4 = y + e - c.offset.y - 4;
            // The floor matters left of and above the first cell: x4 = -1 belongs to cell -1,
            // which has no shadow, where integer division would give cell 0.
            const int32_t mx = int32_t(std::floor(x4 / 4.0)), my = int32_t(std::floor(y4 / 4.0));
            if (mx < 0 || my < 0 || mx >= mask.m_nWidth || my >= mask.m_nHeight)
                return 0;
            // The remainder of 0 to 3 pixels becomes a weight of 0, 64, 128 or 192 out of 256
            // toward the next cell.
            const int32_t fx = (x4 - 4 * mx) * 64, fy = (y4 - 4 * my) * 64;
            auto cell = [&](int32_t i, int32_t j)
            {
                return int32_t(m[size_t(std::min(j, mask.m_nHeight - 1) * mask.m_nWidth +
                                        std::min(i, mask.m_nWidth - 1))]);
            };
            auto lerp = [](int32_t p, int32_t q, int32_t f)
            { return p + ((q - p) * f + 127) / 256; };
            return uint32_t(lerp(lerp(cell(mx, my), cell(mx + 1, my), fx),
                                 lerp(cell(mx, my + 1), cell(mx + 1, my + 1), fx), fy));
        };
        std::unique_ptr<CImage> picture(RandomPicture(37, 29, 5));
        CImNav nav(picture.get());
        const gCRect area = s.shadow->Area();
        int32_t shaded = 0;
        for (int32_t y = -24; y < 29 + 24; ++y)
            for (int32_t x = -24; x < 37 + 24; ++x)
            {
                const bool inside = x >= 0 && y >= 0 && x < 37 && y < 29;
                // Pixels outside the area must keep the background exactly, though the call allows
                // drawing on the whole canvas.
                const bool drawn = area.Contains(gCPoint(x, y));
                const uint32_t want =
                    drawn ? ExpectedPixel(0xFF808080u, value(x, y),
                                          inside ? &nav.Row(y)[x] : nullptr, 148, opacity)
                          : 0xFF808080u;
                ASSERT_EQ(canvas.At(x, y), want) << x << ", " << y;
                shaded += !inside && want != 0xFF808080u;
            }
        // The expected values are derived from the effect's own mask, so an empty mask would match
        // as well. This count makes sure that there is a visible shadow to compare.
        EXPECT_GT(shaded, 100) << "the shadow shows around the widget";
    }
}

TEST(CWidgetEffectFrisketShadow, ShadowAroundAndUnderAClearPixelPinnedByHand)
{
    // An opaque 40 × 40 picture, B without blur (e = 0, offset (3, 3)):
    // mask cells 0 … 8 hold 255, cell 9 is 0. At x = 41, y = 20: x4 = 34,
    // cell 8 toward cell 9 by 128: 255 + (−255 · 128 + 127) / 256 = 128
    // (truncated toward zero); y4 = 13 lies inside cell 3 (255 both ways).
    // At opacity 255 black goes over by 128 · 256 / 256 = 128.
    CShadowed s(SolidPicture(40, 40, 0xFFFF0000u), true, 0.0f, gCPoint(3, 3));
    CShadowCanvas canvas(40, 40, 10, 0xFFFFFFFFu);
    ASSERT_EQ(s.shadow->RenderEffect(canvas.Whole(), canvas.Image(), 255), 0);
    EXPECT_EQ(canvas.At(41, 20), DarkenedPixel(0xFFFFFFFFu, 128));
    EXPECT_EQ(canvas.At(41, 20), 0xFF7F7F7Fu);
    EXPECT_EQ(canvas.At(20, 41), 0xFF7F7F7Fu);
    for (int32_t y = 0; y < 40; ++y)
        for (int32_t x = 0; x < 40; ++x)
            ASSERT_EQ(canvas.At(x, y), 0xFFFF0000u)
                << "the whole widget is drawn, its left and top edges too: " << x << ", " << y;
}

TEST(CWidgetEffectFrisketShadow, OpacityZeroDrawsNothing)
{
    struct SCase
    {
        const char* what;
        long effectOpacity;
        uint32_t opacity;
    };
    // Through the widget the opacity is (effect × (widget + 1)) >> 8.
    const SCase cases[] = {
        {"a hidden stencil", 148, (148u * (0 + 1)) >> 8},
        {"an effect opacity of 0 with an opacity handed in", 0, 200},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.what);
        for (bool useB : {false, true})
        {
            CShadowed s(SolidPicture(30, 30, 0xFF000000u), useB, 4.0f, gCPoint(3, 3));
            (void)s.shadow->Opacity(c.effectOpacity, 0);
            CShadowCanvas canvas(30, 30, 16, 0xFFFFFFFFu);
            ASSERT_EQ(s.shadow->RenderEffect(canvas.Whole(), canvas.Image(), c.opacity), 0);
            for (int32_t y = -16; y < 46; ++y)
                for (int32_t x = -16; x < 46; ++x)
                    ASSERT_EQ(canvas.At(x, y), 0xFFFFFFFFu) << x << ", " << y;
        }
    }
}

namespace
{
// A shadow whose mask a test puts in place by hand.
class CShadowWithMask : public Shadow
{
public:
    // Swaps in the mask and the flag directly, without the setters and the rebuild they cause.
    // Call it after the effect has been added to its widget, since adding builds a mask of its
    // own. Ownership of the mask passes to the effect.
    void Put(std::unique_ptr<CRLE8> mask, long useB)
    {
        m_pMask = std::move(mask);
        m_fUseB = useB ? 1 : 0;
    }
};
} // namespace

TEST(CWidgetEffectFrisketShadow, BOnARunLengthMaskReturnsSixAndDrawsNothing)
{
    auto* effect = new CShadowWithMask;
    CShadowed s(SolidPicture(40, 40, 0xFF000000u), false, 1.5f, gCPoint(1, 1), effect);
    ASSERT_NE(s.shadow->Mask()->m_fCompressed, 0);
    CImage8 flat(44, 44);
    CImNav8(&flat).Fill(0);
    auto coded = std::make_unique<CRLE8>();
    ASSERT_EQ(coded->CreateFromImage(&flat), 0);
    ASSERT_NE(coded->m_fCompressed, 0);
    effect->Put(std::move(coded), 1);
    CShadowCanvas canvas(40, 40, 10, 0xFFFFFFFFu);
    // The flag says B while the mask is coded, a pair that the setters do not produce in these
    // tests. The drawing gives up before touching the canvas, so even the widget's own pixels are
    // absent.
    EXPECT_EQ(effect->RenderEffect(canvas.Whole(), canvas.Image(), 255), 6);
    EXPECT_EQ(canvas.At(20, 20), 0xFFFFFFFFu);
}

TEST(CWidgetEffectFrisketShadow, ARunLengthRowIsNeverReadIntoTheNext)
{
    // Radius 0: the mask is the picture's alpha, column 0 opaque and the
    // rest clear. Moved 3 to the left, the widget's last columns lie beyond
    // the mask's rows; read on, they would take the next row's opaque start.
    CImage* picture = SolidPicture(30, 30, 0x00FFFFFFu);
    {
        // The inner scope ends the navigator before the picture is handed to the widget.
        CImNav nav(picture);
        for (int32_t y = 0; y < 30; ++y)
            nav.Row(y)[0] = CPixel(0xFF000000u);
    }
    CShadowed s(picture, false, 0.0f, gCPoint(-3, 0));
    CShadowCanvas canvas(30, 30, 10, 0xFFFFFFFFu);
    ASSERT_EQ(s.shadow->RenderEffect(canvas.Whole(), canvas.Image(), 255), 0);
    for (int32_t y = 0; y < 30; ++y)
        for (int32_t x = 24; x < 30; ++x)
            ASSERT_EQ(canvas.At(x, y), 0xFFFFFFFFu) << x << ", " << y;
    EXPECT_NE(canvas.At(-3, 5), 0xFFFFFFFFu) << "the shadow of column 0, moved";
}

TEST(CWidgetEffectFrisketShadow, APictureLargerThanItsWidgetStaysInsideTheMask)
{
    for (bool useB : {false, true})
    {
        SCOPED_TRACE(useB ? "B" : "A");
        CShadowed s(SolidPicture(20, 20, 0xFF000000u), useB, 2.0f, gCPoint(1, 1));
        std::unique_ptr<CImage> large(SolidPicture(300, 200, 0xFF000000u));
        // The picture is only lent for the call and remains owned by the test. Mask and area must
        // follow the widget's 20 × 20 size, not the picture's 300 × 200, or the mask would no
        // longer match the positions used for drawing.
        ASSERT_EQ(s.shadow->WidgetChanged(large.get()), 0);
        const int32_t e = Shadow::Reach(2.0f);
        EXPECT_EQ(s.shadow->Mask()->m_nWidth, useB ? (20 + 2 * e) / 4 : 20 + 2 * e);
        EXPECT_EQ(s.shadow->Area(), gCRect(1 - e, 1 - e, 21 + e, 21 + e));
    }
}

TEST(CWidgetEffectFrisketShadow, OnlyPictureWidgetsAreShadowedAndTheirDrawingComesBack)
{
    // A plain container keeps drawing itself; the effect draws nothing.
    CWidget plain;
    (void)plain.SetSize(20, 20, 0);
    auto* effect = new Shadow;
    ASSERT_EQ(plain.AddEffectU(effect, 0, 0), 0);
    std::unique_ptr<CImage> picture(SolidPicture(20, 20, 0xFF000000u));
    EXPECT_EQ(effect->WidgetChanged(picture.get()), 0);
    // A null procedure means that the widget's standard drawing is in place. The effect must not
    // take over the render event of a widget it cannot draw, or that widget would vanish.
    EXPECT_EQ(plain.EventProc(CWidget::kRenderProc), nullptr);
    CShadowCanvas canvas(20, 20, 10, 0xFFFFFFFFu);
    EXPECT_EQ(effect->RenderEffect(canvas.Whole(), canvas.Image(), 255), 0);
    EXPECT_EQ(canvas.At(5, 5), 0xFFFFFFFFu);

    // Taken off a picture widget, the shadow gives the widget its drawing
    // back.
    CShadowed s(SolidPicture(20, 20, 0xFF000000u), false, 1.5f, gCPoint(1, 1));
    ASSERT_NE(s.owner.EventProc(CWidget::kRenderProc), nullptr);
    ASSERT_EQ(s.owner.DestroyEffectU(0), 0);
    EXPECT_EQ(s.owner.EventProc(CWidget::kRenderProc), nullptr);
    CShadowCanvas after(20, 20, 10, 0xFFFFFFFFu);
    // Drawing through the widget instead of the effect shows that the picture appears again
    // without the shadow's help.
    ASSERT_EQ(s.owner.DoRenderArea(gCRect(0, 0, 20, 20), after.Image(), 255), 0);
    EXPECT_EQ(after.At(5, 5), 0xFF000000u);
}

TEST(CWidgetEffectFrisketShadow, TheQuarterMasksFarEdgeIsContinuedNotWrapped)
{
    // A clear 40 × 40 widget in B without blur (e = 0, offset (3, 3)) over
    // a mask 8 cells wide put in place by hand: column 7 holds 200, column
    // 0 holds 50. At x = 37, x4 = 30 lies in cell 7 halfway to a cell 8
    // that does not exist; the edge value stands for it, where reading on
    // would take the next row's 50.
    auto* effect = new CShadowWithMask;
    CShadowed s(SolidPicture(40, 40, 0x00FFFFFFu), true, 0.0f, gCPoint(3, 3), effect);
    auto mask = std::make_unique<CRLE8>();
    ASSERT_EQ(mask->CreateUncompressedBlank(8, 10), 0);
    // In a raw mask the byte after column 7 of one row is column 0 of the next. The two values
    // differ so that reading across the row end would show in the result.
    for (int32_t y = 0; y < 10; ++y)
    {
        mask->m_pData[y * 8] = 50;
        mask->m_pData[y * 8 + 7] = 200;
    }
    effect->Put(std::move(mask), 1);
    CShadowCanvas canvas(40, 40, 10, 0xFFFFFFFFu);
    ASSERT_EQ(effect->RenderEffect(canvas.Whole(), canvas.Image(), 255), 0);
    const CPixel clear(0x00FFFFFFu);
    // With s = 200 and the default effect opacity of 180, the black under the clear pixel gets
    // alpha 200 · 180 / 256 = 140. A wrapped read would have interpolated between 200 and 50 and
    // come out lighter.
    EXPECT_EQ(canvas.At(37, 20), ExpectedPixel(0xFFFFFFFFu, 200, &clear, 180, 255));
    EXPECT_EQ(canvas.At(38, 38), ExpectedPixel(0xFFFFFFFFu, 200, &clear, 180, 255))
        << "further down, between two rows";
    // Here x4 = 39 - 3 - 4 = 32 starts cell 8. The edge value stands in only as the right-hand
    // neighbour of the last cell, not for positions past it.
    EXPECT_EQ(canvas.At(39, 20), 0xFFFFFFFFu) << "beyond the mask, no shadow";
}

TEST(CWidgetEffectFrisketShadow, TheFullShadowIsTheBlurredAlphaOfAWorkingImage)
{
    // Setting A's mask, made the way its definition reads: the alpha as
    // a × 257 in the low half of a (w + 2e)² image of 32-bit pixels, the
    // framework's blur of that half, the high byte of it run-length coded.
    const float radii[] = {0.0f, 1.5f, 3.3f, 7.0f};
    for (float radius : radii)
    {
        SCOPED_TRACE(radius);
        CShadowed s(RandomPicture(53, 31, 9), false, radius, gCPoint(1, 1));
        const int32_t e = Shadow::Reach(radius);
        CImage work(53 + 2 * e, 31 + 2 * e);
        {
            std::unique_ptr<CImage> picture(RandomPicture(53, 31, 9));
            CImNav from(picture.get());
            CImNav to(&work);
            for (int32_t y = 0; y < 31; ++y)
                for (int32_t x = 0; x < 53; ++x)
                    to.Row(y + e)[x + e] = CPixel(from.Row(y)[x].A() * 257u);
        }
        ASSERT_EQ(CBlur::GaussianBlur(&work, radius, 0), 1);
        CRLE8 want;
        ASSERT_EQ(want.CreateFromImage16(&work, 0), 0);
        const CRLE8& got = *s.shadow->Mask();
        EXPECT_EQ(got.m_fCompressed, want.m_fCompressed);
        // Equal counts and flags show that the coded form agrees too, not just the bytes it
        // decodes to.
        EXPECT_EQ(got.m_nCount, want.m_nCount);
        EXPECT_EQ(MaskBytes(got), MaskBytes(want));
    }
}
