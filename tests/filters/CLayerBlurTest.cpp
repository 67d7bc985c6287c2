#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <vector>

#include "CImNav.h"
#include "CImage.h"
#include "CLayer.h"
#include "CLayerBlur.h"
#include "CPaintCellNav.h"

// The blur of a layer's cells: premultiplied and divided back, flat cells,
// transparency emptied, kept or blurred, opaque layers kept opaque, and the
// final pass reading nothing outside its rectangle.
namespace layerblurtest
{
constexpr int32_t kSize = 40;

// A layer of cells from a pattern, with its rendered image: the renderer
// draws a layer alone as its straight colours.
struct CPainted
{
    explicit CPainted(const std::function<CPaintCell(int32_t, int32_t)>& pattern)
    {
        EXPECT_EQ(layer.SetSize(kSize, kSize), 0);
        CPaintCellNav cells(&layer.PaintCellMap(), nullptr);
        for (int32_t y = 0; y < kSize; ++y)
        {
            cells.StartAt(0, y);
            for (int32_t x = 0; x < kSize; ++x)
            {
                const CPaintCell cell = pattern(x, y);
                cells.SetNext(&cell);
            }
        }
        Render();
    }
    void Render()
    {
        EXPECT_EQ(rendered.SetSize(kSize, kSize), 0);
        CImNav to(&rendered);
        for (int32_t y = 0; y < kSize; ++y)
            for (int32_t x = 0; x < kSize; ++x)
                to.Row(y)[x] = Cell(x, y).m_pxColour;
    }
    CPaintCell Cell(int32_t x, int32_t y)
    {
        CPaintCellNav cells(&layer.PaintCellMap(), nullptr);
        const CPaintCell* cell = cells.GetRandomCell(x, y);
        return cell ? *cell : CPaintCell();
    }
    // The final pass over the rectangle (the scratch the size of the canvas,
    // as the composite is).
    long Blur(float radius, gCRect rect = gCRect(0, 0, kSize, kSize))
    {
        CImage scratch(kSize, kSize);
        CLayerBlur::SPass pass;
        pass.m_pDestination = &layer;
        pass.m_pSource = &layer;
        pass.m_pRendered = &rendered;
        pass.m_pScratch = &scratch;
        pass.m_rcRect = rect;
        pass.m_rcWork = rect;
        CLayerBlur::FinalAmount(radius, pass.m_rAmount, pass.m_nPasses);
        return CLayerBlur::Apply(pass);
    }
    CLayer layer;
    CImage rendered;
};

CPaintCell Paint(uint32_t colour, uint16_t height = 0, uint8_t shine = 0)
{
    CPaintCell cell;
    cell.m_pxColour = CPixel(colour);
    cell.m_nHeight = height;
    cell.m_nShine = shine;
    return cell;
}

TEST(LayerBlur, RadiusZeroRewritesEveryCellFlat)
{
    // Translucent paint with relief and shine, of every alpha.
    CPainted painted([](int32_t x, int32_t y) {
        const uint32_t a = uint32_t(1 + (x * 7 + y * 3) % 255);
        return Paint(a << 24 | 0xC86432u, 900, 0x41);
    });
    ASSERT_EQ(painted.Blur(0.0f), 0);
    for (int32_t y = 0; y < kSize; ++y)
        for (int32_t x = 0; x < kSize; ++x)
        {
            const CPaintCell cell = painted.Cell(x, y);
            const uint32_t a = uint32_t(1 + (x * 7 + y * 3) % 255);
            EXPECT_EQ(cell.SecondWord(), 0u) << x << "," << y;
            EXPECT_EQ(cell.m_pxColour.A(), a);
            // Dividing a premultiplied 16-bit value back loses little; a
            // faint alpha loses more.
            const int tolerance = a < 16 ? 16 : 2;
            EXPECT_NEAR(int(cell.m_pxColour.Value() >> 16 & 0xFF), 0xC8, tolerance) << x << "," << y;
            EXPECT_NEAR(int(cell.m_pxColour.Value() >> 8 & 0xFF), 0x64, tolerance) << x << "," << y;
            EXPECT_NEAR(int(cell.m_pxColour.Value() & 0xFF), 0x32, tolerance) << x << "," << y;
        }
}

TEST(LayerBlur, TransparentRenderingEmptiesTheCells)
{
    // Cells of no alpha that still carry colour and relief: drawn, they
    // show nothing.
    CPainted painted([](int32_t, int32_t) { return Paint(0x00FF8040u, 300, 0x10); });
    ASSERT_EQ(painted.Blur(6.0f, gCRect(5, 5, 30, 30)), 0);
    for (int32_t y = 0; y < kSize; ++y)
        for (int32_t x = 0; x < kSize; ++x)
        {
            const bool inside = x >= 5 && x < 30 && y >= 5 && y < 30;
            const CPaintCell cell = painted.Cell(x, y);
            EXPECT_EQ(cell.IsEmpty(), inside) << x << "," << y;
        }
}

TEST(LayerBlur, PreservedTransparencyKeepsAlphaAndClearCells)
{
    // A translucent square on clear cells that carry a colour of their own.
    auto pattern = [](int32_t x, int32_t y) {
        const bool square = x >= 10 && x < 20 && y >= 10 && y < 20;
        return square ? Paint(0x80FF0000u) : Paint(0x00123456u);
    };
    CPainted painted(pattern);
    painted.layer.SetLayerPreserveTransparency(1);
    ASSERT_EQ(painted.Blur(3.0f), 0);
    for (int32_t y = 0; y < kSize; ++y)
        for (int32_t x = 0; x < kSize; ++x)
        {
            const CPaintCell cell = painted.Cell(x, y);
            EXPECT_EQ(cell.m_pxColour.A(), pattern(x, y).m_pxColour.A()) << x << "," << y;
            EXPECT_EQ(cell.SecondWord(), 0u);
        }
    // Far beyond the blur's reach the clear cells keep their colour.
    EXPECT_EQ(painted.Cell(35, 35).m_pxColour.Value(), 0x00123456u);
    EXPECT_EQ(painted.Cell(39, 39).m_pxColour.Value(), 0x00123456u);
}

TEST(LayerBlur, OpaqueStaysOpaqueAndEdgesSoften)
{
    CPainted painted([](int32_t x, int32_t) { return Paint(x < 20 ? 0xFF000000u : 0xFFFFFFFFu, 77); });
    ASSERT_EQ(painted.Blur(5.0f), 0);
    for (int32_t y = 0; y < kSize; ++y)
        for (int32_t x = 0; x < kSize; ++x)
        {
            const CPaintCell cell = painted.Cell(x, y);
            EXPECT_EQ(cell.m_pxColour.A(), 255u) << x << "," << y;
            EXPECT_EQ(cell.SecondWord(), 0u);
        }
    // The hard edge becomes a ramp, dark to light, grey on both sides of it.
    const uint32_t left = painted.Cell(19, 20).m_pxColour.Value() & 0xFF;
    const uint32_t right = painted.Cell(20, 20).m_pxColour.Value() & 0xFF;
    EXPECT_GT(left, 40u);
    EXPECT_LT(right, 215u);
    EXPECT_LT(left, right);
    EXPECT_LE(painted.Cell(2, 20).m_pxColour.Value() & 0xFF, 2u);
}

TEST(LayerBlur, FinalPassReadsNothingOutsideItsRectangle)
{
    // The same grey inside the rectangle; outside it bright red on one
    // layer, nothing on the other.
    const gCRect rect(10, 10, 30, 30);
    auto inside = [&](int32_t x, int32_t y) { return x >= rect.left && x < rect.right && y >= rect.top && y < rect.bottom; };
    CPainted red([&](int32_t x, int32_t y) { return inside(x, y) ? Paint(0xFF808080u) : Paint(0xFFFF0000u); });
    CPainted clear([&](int32_t x, int32_t y) { return inside(x, y) ? Paint(0xFF808080u) : Paint(0x00000000u); });
    ASSERT_EQ(red.Blur(8.0f, rect), 0);
    ASSERT_EQ(clear.Blur(8.0f, rect), 0);
    for (int32_t y = rect.top; y < rect.bottom; ++y)
        for (int32_t x = rect.left; x < rect.right; ++x)
            EXPECT_EQ(red.Cell(x, y).m_pxColour.Value(), clear.Cell(x, y).m_pxColour.Value()) << x << "," << y;
    EXPECT_EQ(red.Cell(10, 10).m_pxColour.Value(), 0xFF808080u);
    // The paint outside is not touched.
    EXPECT_EQ(red.Cell(5, 5).m_pxColour.Value(), 0xFFFF0000u);
}

TEST(LayerBlur, RefusesARenderingOfAnotherSize)
{
    CPainted painted([](int32_t, int32_t) { return Paint(0xFF102030u); });
    ASSERT_EQ(painted.rendered.SetSize(kSize - 1, kSize), 0);
    EXPECT_EQ(painted.Blur(2.0f), 6);
    EXPECT_EQ(painted.Cell(3, 3).m_pxColour.Value(), 0xFF102030u);
}

TEST(LayerBlur, AmountsOfTheFinalPass)
{
    struct SCase
    {
        float radius;
        float amount;
        int32_t passes;
    };
    for (const SCase& c : {SCase{0.0f, 0.0f, 1}, SCase{3.5f, 3.5f, 1}, SCase{4.0f, 2.8284271f, 2},
                           SCase{20.0f, 14.142136f, 2}})
    {
        float amount = -1.0f;
        int32_t passes = 0;
        CLayerBlur::FinalAmount(c.radius, amount, passes);
        EXPECT_FLOAT_EQ(amount, c.amount) << c.radius;
        EXPECT_EQ(passes, c.passes) << c.radius;
    }
    EXPECT_EQ(CLayerBlur::PreviewMargin(20.0f), 54);
    EXPECT_EQ(CLayerBlur::PreviewMargin(0.5f), 1);
    EXPECT_EQ(CLayerBlur::PreviewMargin(0.0f), 0);
}
} // namespace layerblurtest

namespace layerblurtest
{
uint32_t PlainDivide(uint32_t premultiplied, uint32_t alpha16)
{
    const uint32_t q = (premultiplied << 8) / alpha16;
    return q > 255u ? 255u : q;
}

// The divide against plain division for every alpha: the numerators on both
// sides of every step of the quotient (where a quotient a unit short or long
// would show), and every numerator for a spread of alphas.
TEST(LayerBlur, DivideByteEqualsPlainDivision)
{
    uint64_t mismatches = 0;
    for (uint32_t alpha = 1; alpha < 65536; ++alpha)
    {
        for (uint32_t k = 0; k <= 256; ++k)
        {
            // The first numerator whose quotient is k.
            const uint32_t step = (k * alpha + 255) / 256;
            for (uint32_t p = step > 0 ? step - 1 : 0; p <= step + 1 && p < 65536; ++p)
                mismatches += CLayerBlur::DivideByte(p, alpha) != PlainDivide(p, alpha);
        }
        if (alpha % 251 == 1 || alpha < 8 || alpha > 65528)
            for (uint32_t p = 0; p < 65536; ++p)
                mismatches += CLayerBlur::DivideByte(p, alpha) != PlainDivide(p, alpha);
    }
    EXPECT_EQ(mismatches, 0u);
    EXPECT_EQ(CLayerBlur::DivideByte(0xFFFF, 0xFFFF), 255u);
    EXPECT_EQ(CLayerBlur::DivideByte(0x8000, 0xFFFF), 128u);
    EXPECT_EQ(CLayerBlur::DivideByte(1, 1), 255u);
}

// The row forms against plain division, word by word: for every alpha the
// numerators around every step of the quotient, and the numerators 0 and
// 0xFFFF; rows of lengths that leave every possible tail after the whole
// groups; alpha 0 keeps the red word and gives green and blue 0.
TEST(LayerBlur, DivideRowsEqualPlainDivision)
{
    std::vector<uint32_t> premultiplied, alphas;
    uint64_t mismatches = 0, checked = 0;
    const auto check = [&] {
        for (size_t length : {premultiplied.size(), size_t(1), size_t(7), size_t(9), size_t(15)})
        {
            length = std::min(length, premultiplied.size());
            std::vector<uint32_t> red(length), greenBlue(length), alpha(alphas.begin(), alphas.begin() + long(length));
            for (size_t k = 0; k < length; ++k)
            {
                red[k] = alphas[k] << 16 | premultiplied[k];
                greenBlue[k] = premultiplied[k] << 16 | (premultiplied[length - 1 - k]);
            }
            std::vector<uint32_t> out(length, 0xDEADBEEFu);
            CLayerBlur::DivideRedRow(red.data(), int32_t(length));
            CLayerBlur::DivideGreenBlueRow(greenBlue.data(), alpha.data(), out.data(), int32_t(length));
            for (size_t k = 0; k < length; ++k)
            {
                const uint32_t a = alphas[k], p = premultiplied[k], q = premultiplied[length - 1 - k];
                const uint32_t wantRed = a ? (a << 16 | PlainDivide(p, a)) : (a << 16 | p);
                const uint32_t wantGreenBlue = a ? (PlainDivide(p, a) << 8 | PlainDivide(q, a)) : 0;
                mismatches += red[k] != wantRed;
                mismatches += out[k] != wantGreenBlue;
                ++checked;
            }
        }
        premultiplied.clear();
        alphas.clear();
    };
    for (uint32_t alpha = 0; alpha < 65536; ++alpha)
    {
        for (uint32_t k = 0; k <= 256; ++k)
        {
            const uint32_t step = (k * alpha + 255) / 256;
            for (uint32_t p = step > 0 ? step - 1 : 0; p <= step + 1 && p < 65536; ++p)
            {
                premultiplied.push_back(p);
                alphas.push_back(alpha);
            }
        }
        for (uint32_t p : {0u, 0xFFFFu})
        {
            premultiplied.push_back(p);
            alphas.push_back(alpha);
        }
        // Alphas mixed within the groups too.
        if (alpha % 3 == 2)
            check();
    }
    check();
    EXPECT_EQ(mismatches, 0u);
    EXPECT_GT(checked, 65535u * 257u * 2u);
}

// A translucent noise layer through the whole pass: every cell equals the
// colour worked out with plain division from the same premultiplied words
// (radius 0 leaves the scratch as the sweeps filled it).
TEST(LayerBlur, RadiusZeroDividesBackExactly)
{
    uint32_t seed = 7;
    CPainted painted([&](int32_t, int32_t) {
        seed = seed * 1664525u + 1013904223u;
        return Paint(seed | 0x01000000u);
    });
    CImage before(kSize, kSize);
    {
        CImNav from(&painted.rendered);
        CImNav to(&before);
        for (int32_t y = 0; y < kSize; ++y)
            for (int32_t x = 0; x < kSize; ++x)
                to.Row(y)[x] = from.Row(y)[x];
    }
    ASSERT_EQ(painted.Blur(0.0f), 0);
    CImNav from(&before);
    for (int32_t y = 0; y < kSize; ++y)
        for (int32_t x = 0; x < kSize; ++x)
        {
            const uint32_t v = from.Row(y)[x].Value();
            const uint32_t a = v >> 24;
            const uint32_t a16 = a * 257u;
            const auto pre = [&](uint32_t c) { return (c * a * 0x10202u) >> 16; };
            const uint32_t expected = (a16 >> 8) << 24 | PlainDivide(pre(v >> 16 & 0xFF), a16) << 16 |
                                      PlainDivide(pre(v >> 8 & 0xFF), a16) << 8 | PlainDivide(pre(v & 0xFF), a16);
            const CPaintCell cell = painted.Cell(x, y);
            ASSERT_EQ(cell.m_pxColour.Value(), expected) << x << "," << y;
            ASSERT_EQ(cell.SecondWord(), 0u);
        }
}
} // namespace layerblurtest
