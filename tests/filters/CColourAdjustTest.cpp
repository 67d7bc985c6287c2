#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "CColourAdjust.h"
#include "CColourSpace.h"
#include "CImNav.h"
#include "CImage.h"
#include "CLayer.h"
#include "CPaintCellNav.h"

// The per-pixel colour adjustment: values from its formulas in single
// precision, the limits of each amount, the colourised grey, and the loops
// over cells against the pixel function.
namespace colouradjusttest
{
using Settings = CColourAdjust::SSettings;

Settings Make(float contrast, float brightness, float saturation, float hue, int32_t colourize = 0,
              float colourizeHue = 0.0f)
{
    Settings s;
    s.m_rContrast = contrast;
    s.m_rBrightness = brightness;
    s.m_rSaturation = saturation;
    s.m_rHueShift = hue;
    s.m_fColourize = colourize;
    s.m_rColourizeHue = colourizeHue;
    return s;
}

std::string Hex(uint32_t v)
{
    char text[16];
    std::snprintf(text, sizeof text, "%08X", v);
    return text;
}

float HueOf(uint32_t pixel)
{
    float h = 0, l = 0, s = 0;
    CColourSpace::RGBtoHLS(float((pixel >> 16) & 0xFF) / 255.0f, float((pixel >> 8) & 0xFF) / 255.0f,
                           float(pixel & 0xFF) / 255.0f, h, l, s);
    return h;
}

TEST(ColourAdjust, PixelValuesFromTheFormulas)
{
    struct SCase
    {
        const char* name;
        Settings settings;
        uint32_t in, out;
    };
    const SCase cases[] = {
        {"brightness 0.25", Make(0, 0.25f, 0, 0), 0xFF804020u, 0xFFA66236u},
        {"brightness -0.25", Make(0, -0.25f, 0, 0), 0xFF804020u, 0xFF5A2712u},
        {"contrast 0.5", Make(0.5f, 0, 0, 0), 0xFF804020u, 0xFF81200Du},
        {"contrast -0.5", Make(-0.5f, 0, 0, 0), 0xFF804020u, 0xFF806050u},
        {"contrast 0.5 keeps alpha", Make(0.5f, 0, 0, 0), 0x80102030u, 0x80060D15u},
        {"contrast -1", Make(-1.0f, 0, 0, 0), 0x40FF0010u, 0x40808080u},
        {"contrast -1 on grey", Make(-1.0f, 0, 0, 0), 0xFF808080u, 0xFF808080u},
        {"brightness 1", Make(0, 1.0f, 0, 0), 0xFF804020u, 0xFFFFFFFFu},
        {"brightness 1 on black", Make(0, 1.0f, 0, 0), 0x7F000000u, 0x7FFFFFFFu},
        {"brightness -1", Make(0, -1.0f, 0, 0), 0xFF80FF20u, 0xFF000000u},
        // The grey contrast aims at follows the brightness.
        {"contrast -1 brightness 0.5", Make(-1.0f, 0.5f, 0, 0), 0xFF000000u, 0xFFBFBFBFu},
        {"contrast 1 nearly splits at the middle", Make(1.0f, 0, 0, 0), 0xFF7F8001u, 0xFF02FD00u},
        {"hue half-way round", Make(0, 0, 0, 0.5f), 0xFFFF0000u, 0xFF00FFFFu},
        {"hue half-way back", Make(0, 0, 0, -0.5f), 0xFF00FF00u, 0xFFFF00FFu},
        {"hue a full turn", Make(0, 0, 0, 1.0f), 0xFF804020u, 0xFF804020u},
        {"hue a full turn back", Make(0, 0, 0, -1.0f), 0xFF804020u, 0xFF804020u},
        {"saturation -1 greys", Make(0, 0, -1.0f, 0), 0xFFFF0000u, 0xFF808080u},
        {"saturation 1 saturates fully", Make(0, 0, 1.0f, 0), 0xFF804020u, 0xFFA03500u},
        {"all zero", Make(0, 0, 0, 0), 0x01020304u, 0x01020304u},
        {"alpha 0 gives 0", Make(0, 0, 0, 0), 0x00FFFFFFu, 0u},
        {"alpha 0 gives 0 whatever the settings", Make(0.3f, 0.2f, 0.5f, 0.1f), 0x00804020u, 0u},
    };
    for (const SCase& c : cases)
        EXPECT_EQ(Hex(CColourAdjust(c.settings).Adjust(c.in)), Hex(c.out)) << c.name;
}

// The side-by-side hue step must give the single pixel's bytes: over a
// spread of every colour, with the wraps of the hue, the grey made by a
// saturation of -1, colourised greys, alphas, and a shift too far for the
// side-by-side form.
TEST(ColourAdjust, ManyAtOnceGivesTheSingleBytes)
{
    const Settings cases[] = {
        Make(0.3f, 0.25f, 0.2f, 0.1f),     Make(0, 0, -0.5f, -0.35f),     Make(0, 0, 1.0f, 0),
        Make(0, 0, -1.0f, 0.2f),           Make(0, 0, 0.6f, 0, 1, 0.3f),  Make(-0.4f, -0.6f, 0, 0.999f),
        Make(0, 0, 0, -1.0f),              Make(0.7f, 0.1f, -0.2f, 2.5f), Make(0, 0, 0.5f, 3.0e6f),
        Make(0, 0, 0.3f, 0.5f, 1, -0.75f),
    };
    std::vector<uint32_t> in;
    for (uint32_t rgb = 0; rgb < (1u << 24); rgb += 11)
        in.push_back(0xFF000000u | rgb);
    for (uint32_t v = 0; v < 256; ++v)
        in.push_back(0xFF000000u | v * 0x010101u);
    for (uint32_t k = 0; k < 4096; ++k)
        in.push_back((k * 2654435761u) ^ (k << 24));
    std::vector<uint32_t> out(in.size());
    for (const Settings& settings : cases)
    {
        const CColourAdjust adjust(settings);
        adjust.AdjustMany(in.data(), out.data(), in.size());
        long wrong = 0;
        for (size_t k = 0; k < in.size() && wrong < 5; ++k)
            if (out[k] != adjust.Adjust(in[k]))
            {
                ++wrong;
                ADD_FAILURE() << "shift " << settings.m_rHueShift << " saturation " << settings.m_rSaturation << ": "
                              << Hex(in[k]) << " gives " << Hex(out[k]) << ", alone " << Hex(adjust.Adjust(in[k]));
            }
        // In place, with a count that leaves a group of four and a tail.
        std::vector<uint32_t> same(in.begin(), in.begin() + 4103);
        adjust.AdjustMany(same.data(), same.data(), same.size());
        for (size_t k = 0; k < same.size(); ++k)
            ASSERT_EQ(same[k], adjust.Adjust(in[k])) << k;
    }
}

// Every opaque colour at once against the single pixel, under settings
// where the brightness folds many colours onto greys, white and black (the
// hue step leaves those, and side by side they come back through their
// lightness), with the other steps and colourising on.
TEST(ColourAdjust, EveryColourAtOnceGivesTheSingleBytes)
{
    for (const Settings& settings : {Make(0.3f, 0.9f, 0.4f, 0.15f, 1, 0.7f), Make(-0.2f, -0.85f, 0.3f, -0.6f)})
    {
        const CColourAdjust adjust(settings);
        std::vector<uint32_t> pixels(1u << 24);
        for (uint32_t rgb = 0; rgb < (1u << 24); ++rgb)
            pixels[rgb] = 0xFF000000u | rgb;
        adjust.AdjustMany(pixels.data(), pixels.data(), pixels.size());
        long wrong = 0;
        for (uint32_t rgb = 0; rgb < (1u << 24) && wrong < 5; ++rgb)
            if (pixels[rgb] != adjust.Adjust(0xFF000000u | rgb))
            {
                ++wrong;
                ADD_FAILURE() << "brightness " << settings.m_rBrightness << ": " << Hex(0xFF000000u | rgb)
                              << " gives " << Hex(pixels[rgb]) << ", alone " << Hex(adjust.Adjust(0xFF000000u | rgb));
            }
    }
}

TEST(ColourAdjust, AllZeroLeavesEveryVisibleColour)
{
    const CColourAdjust none(Make(0, 0, 0, 0));
    for (uint32_t v = 0; v < 0x1000000u; v += 0x10101u * 7 + 3)
        for (uint32_t alpha : {1u, 0x80u, 0xFFu})
            ASSERT_EQ(none.Adjust(alpha << 24 | v), alpha << 24 | v) << Hex(v);
}

TEST(ColourAdjust, BrightnessEndsAtWhiteAndBlack)
{
    for (uint32_t c = 0; c < 256; ++c)
    {
        EXPECT_EQ(CColourAdjust::BrightnessChannel(1.0f, c), 255u) << c;
        EXPECT_EQ(CColourAdjust::BrightnessChannel(-1.0f, c), 0u) << c;
        EXPECT_EQ(CColourAdjust::BrightnessChannel(0.0f, c), c) << c;
        EXPECT_EQ(CColourAdjust::ContrastChannel(0.0f, 0.0f, c), c) << c;
        EXPECT_EQ(CColourAdjust::ContrastChannel(-1.0f, 0.0f, c), 128u) << c;
    }
}

TEST(ColourAdjust, ColourizeGivesGreysTheHueOnlyWithPositiveSaturation)
{
    const float blue = 2.0f / 3.0f;
    // Saturation 0: nothing changes, greys included.
    const CColourAdjust off(Make(0, 0, 0, 0, 1, blue));
    for (uint32_t pixel : {0xFF808080u, 0xFF804020u, 0xFF000000u})
        EXPECT_EQ(Hex(off.Adjust(pixel)), Hex(pixel));
    const CColourAdjust on(Make(0, 0, 0.5f, 0, 1, blue));
    // A mid grey takes the blue with saturation 0.25.
    const uint32_t grey = on.Adjust(0xFF808080u);
    EXPECT_GT(grey & 0xFF, (grey >> 16) & 0xFF);
    EXPECT_EQ((grey >> 8) & 0xFF, (grey >> 16) & 0xFF);
    EXPECT_NEAR(HueOf(grey), blue, 0.01f);
    // Black and white stay.
    EXPECT_EQ(Hex(on.Adjust(0xFF000000u)), Hex(0xFF000000u));
    EXPECT_EQ(Hex(on.Adjust(0xFFFFFFFFu)), Hex(0xFFFFFFFFu));
    // A coloured pixel is saturated but keeps its own hue.
    const uint32_t coloured = on.Adjust(0xFF804020u);
    EXPECT_NE(coloured, 0xFF804020u);
    EXPECT_NEAR(HueOf(coloured), HueOf(0xFF804020u), 0.01f);
    // Without the switch a grey stays grey.
    EXPECT_EQ(Hex(CColourAdjust(Make(0, 0, 0.5f, 0, 0, blue)).Adjust(0xFF808080u)), Hex(0xFF808080u));
}

// A layer of cells whose colours and second words vary, with an alpha-0
// cell whose second word is set and a never-painted tile.
class ColourAdjustCellsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_EQ(m_Layer.SetSize(200, 140), 0);
        ASSERT_EQ(m_Copy.SetSize(200, 140), 0);
        for (CLayer* layer : {&m_Layer, &m_Copy})
        {
            CPaintCellNav cells(&layer->PaintCellMap(), nullptr);
            for (int32_t y = 0; y < 140; ++y)
                for (int32_t x = 0; x < 130; ++x)
                {
                    CPaintCell cell;
                    cell.m_pxColour = CPixel(uint32_t(x * 2) << 24 | uint32_t(x * 37 + y) << 16 |
                                             uint32_t(y * 11) << 8 | uint32_t(x ^ y));
                    cell.m_nHeight = uint16_t(x * 100 + y);
                    cell.m_nShine = uint8_t(y & 3);
                    cells.SetRandomCell(x, y, &cell);
                }
        }
    }
    CPaintCell Cell(CLayer& layer, int32_t x, int32_t y)
    {
        CPaintCellNav cells(&layer.PaintCellMap(), nullptr);
        const CPaintCell* cell = cells.GetRandomCell(x, y);
        return cell ? *cell : CPaintCell();
    }
    CLayer m_Layer;
    CLayer m_Copy;
};

TEST_F(ColourAdjustCellsTest, EveryCellIsThePixelFunctionOfItsColourWithItsSecondWord)
{
    for (const Settings& s : {Make(0.3f, -0.2f, 0, 0), Make(-0.4f, 0.1f, 0.6f, 0.25f, 1, 0.5f)})
    {
        SetUp();
        const CColourAdjust adjust(s);
        CLayer work;
        ASSERT_EQ(work.SetSize(200, 140), 0);
        const gCRect rect(5, 3, 180, 139);
        adjust.AdjustCells(&work, &m_Layer, rect);
        adjust.AdjustCells(&m_Copy, &m_Copy, rect);
        for (int32_t y = 0; y < 140; ++y)
            for (int32_t x = 0; x < 200; ++x)
            {
                const CPaintCell before = Cell(m_Layer, x, y);
                const CPaintCell into = Cell(work, x, y);
                const CPaintCell inPlace = Cell(m_Copy, x, y);
                const bool inside = rect.Contains(gCPoint(x, y)) && !before.IsEmpty();
                const uint32_t expected = inside ? adjust.Adjust(before.m_pxColour.Value()) : 0;
                ASSERT_EQ(into.m_pxColour.Value(), expected) << x << "," << y;
                ASSERT_EQ(into.SecondWord(), inside ? before.SecondWord() : 0u) << x << "," << y;
                ASSERT_EQ(inPlace.m_pxColour.Value(), inside ? expected : before.m_pxColour.Value());
                ASSERT_EQ(inPlace.SecondWord(), before.SecondWord());
            }
    }
}

TEST_F(ColourAdjustCellsTest, AllZeroClearsOnlyTheColourOfInvisibleCells)
{
    const CColourAdjust none(Make(0, 0, 0, 0));
    none.AdjustCells(&m_Copy, &m_Copy, gCRect(0, 0, 200, 140));
    for (int32_t y = 0; y < 140; y += 3)
        for (int32_t x = 0; x < 200; x += 3)
        {
            const CPaintCell before = Cell(m_Layer, x, y), after = Cell(m_Copy, x, y);
            ASSERT_EQ(after.SecondWord(), before.SecondWord());
            ASSERT_EQ(after.m_pxColour.Value(), before.m_pxColour.A() ? before.m_pxColour.Value() : 0u);
        }
}

TEST_F(ColourAdjustCellsTest, FlattenTakesTheRenderedColoursAndKeepsCellsUnderClearPixels)
{
    CImage rendered;
    ASSERT_EQ(rendered.SetSize(200, 140), 0);
    {
        CImNav nav(&rendered);
        for (int32_t y = 0; y < 140; ++y)
            for (int32_t x = 0; x < 200; ++x)
                nav.Row(y)[x] = CPixel(x < 60 ? 0u : 0xFF000000u | uint32_t(x) << 8 | uint32_t(y));
    }
    const CColourAdjust adjust(Make(0, 0.25f, 0, 0));
    ASSERT_EQ(adjust.AdjustRendered(&m_Copy, &rendered, gCRect(0, 0, 200, 140)), 0);
    for (int32_t y = 0; y < 140; y += 7)
        for (int32_t x = 0; x < 200; x += 7)
        {
            const CPaintCell before = Cell(m_Layer, x, y), after = Cell(m_Copy, x, y);
            if (x < 60)
            {
                ASSERT_EQ(after.m_pxColour.Value(), before.m_pxColour.Value());
                ASSERT_EQ(after.SecondWord(), before.SecondWord());
                continue;
            }
            ASSERT_EQ(after.m_pxColour.Value(), adjust.Adjust(0xFF000000u | uint32_t(x) << 8 | uint32_t(y)));
            ASSERT_EQ(after.SecondWord(), 0u) << x << "," << y;
        }
}
// Paint in runs of one colour, as strokes lay it: runs of several lengths,
// broken by empty cells and by an alpha-0 cell with a second word, running
// across a tile's edge, and rows that start with a run. Each row's colours
// are folded into runs before the hue step; every cell must still come out
// as the pixel function of its own colour, in place and into another layer.
TEST(ColourAdjustRuns, RunsOfOneColourComeOutAsTheirPixels)
{
    constexpr int32_t kWidth = 150, kHeight = 5;
    CLayer layer, copy;
    ASSERT_EQ(layer.SetSize(kWidth, kHeight), 0);
    ASSERT_EQ(copy.SetSize(kWidth, kHeight), 0);
    const auto paint = [](int32_t x, int32_t y) {
        CPaintCell cell;
        const int32_t run = 1 + y * 3; // 1, 4, 7, 10, 13 cells a colour
        const uint32_t n = uint32_t(x / run);
        if (x % 17 == 16)
            return cell; // empty
        cell.m_pxColour = CPixel(x % 23 == 22 ? 0u : 0xFF000000u | ((n * 0x3F1Du + uint32_t(y) * 0x51u) & 0xFFFFFFu));
        cell.m_nHeight = uint16_t(x + 1);
        return cell;
    };
    for (CLayer* target : {&layer, &copy})
    {
        CPaintCellNav cells(&target->PaintCellMap(), nullptr);
        for (int32_t y = 0; y < kHeight; ++y)
            for (int32_t x = 0; x < kWidth; ++x)
            {
                const CPaintCell cell = paint(x, y);
                cells.SetRandomCell(x, y, &cell);
            }
    }
    const CColourAdjust adjust(Make(0.2f, 0.1f, 0.5f, 0.3f));
    CLayer into;
    ASSERT_EQ(into.SetSize(kWidth, kHeight), 0);
    adjust.AdjustCells(&into, &layer, gCRect(0, 0, kWidth, kHeight));
    adjust.AdjustCells(&copy, &copy, gCRect(0, 0, kWidth, kHeight));
    CPaintCellNav inPlace(&copy.PaintCellMap(), nullptr), other(&into.PaintCellMap(), nullptr);
    for (int32_t y = 0; y < kHeight; ++y)
        for (int32_t x = 0; x < kWidth; ++x)
        {
            const CPaintCell before = paint(x, y);
            const uint32_t expected = before.IsEmpty() ? 0u : adjust.Adjust(before.m_pxColour.Value());
            const CPaintCell* a = inPlace.GetRandomCell(x, y);
            const CPaintCell* b = other.GetRandomCell(x, y);
            ASSERT_EQ(a ? a->m_pxColour.Value() : 0u, expected) << x << "," << y;
            ASSERT_EQ(b ? b->m_pxColour.Value() : 0u, expected) << x << "," << y;
            ASSERT_EQ(a ? a->SecondWord() : 0u, before.SecondWord()) << x << "," << y;
        }
}
// The walk over a row takes a tile's stretch of cells at once where it can:
// here the source lacks a tile the destination has, the destination lacks
// tiles the source has (and the rendered layer paints), and the rectangle
// starts and ends inside tiles. Each cell must come out as one cell at a
// time would make it.
TEST(ColourAdjustTiles, MissingTilesOnEitherSideLeaveTheRightCells)
{
    constexpr int32_t kWidth = 384, kHeight = 140;
    const gCRect rect(3, 2, 379, 137);
    const auto inside = [&](int32_t x, int32_t y) { return rect.Contains(gCPoint(x, y)); };
    // Source paint in the first and third tile columns only, with empty
    // cells and an alpha-0 cell with a second word among it.
    const auto source = [](int32_t x, int32_t y) {
        CPaintCell cell;
        if ((x >= 128 && x < 256) || (x + y) % 13 == 0)
            return cell;
        cell.m_pxColour = CPixel((x + y) % 29 == 0 ? 0u : 0xFF000000u | uint32_t(x * 0x010203 + y * 0x0305));
        cell.m_nHeight = uint16_t(x + 1);
        return cell;
    };
    // What the destination held before: the second and third columns.
    const auto before = [](int32_t x, int32_t y) {
        CPaintCell cell;
        if (x >= 128)
        {
            cell.m_pxColour = CPixel(0xFF123456u + uint32_t(y));
            cell.m_nShine = 6;
        }
        return cell;
    };
    const auto paint = [&](CLayer& layer, const auto& cellAt) {
        ASSERT_EQ(layer.SetSize(kWidth, kHeight), 0);
        CPaintCellNav cells(&layer.PaintCellMap(), nullptr);
        for (int32_t y = 0; y < kHeight; ++y)
            for (int32_t x = 0; x < kWidth; ++x)
            {
                const CPaintCell cell = cellAt(x, y);
                if (!cell.IsEmpty())
                    cells.SetRandomCell(x, y, &cell);
            }
    };
    CLayer from, into, flat;
    paint(from, source);
    paint(into, before);
    paint(flat, before);
    CImage rendered;
    ASSERT_EQ(rendered.SetSize(kWidth, kHeight), 0);
    {
        CImNav nav(&rendered);
        for (int32_t y = 0; y < kHeight; ++y)
            for (int32_t x = 0; x < kWidth; ++x)
                nav.Row(y)[x] = CPixel((x * 7 + y) % 11 == 0 ? 0u : 0x80000000u | uint32_t(x << 8) | uint32_t(y));
    }
    const CColourAdjust adjust(Make(0.2f, 0.1f, 0.5f, 0.3f));
    adjust.AdjustCells(&into, &from, rect);
    ASSERT_EQ(adjust.AdjustRendered(&flat, &rendered, rect), 0);
    CPaintCellNav cellsInto(&into.PaintCellMap(), nullptr), cellsFlat(&flat.PaintCellMap(), nullptr);
    for (int32_t y = 0; y < kHeight; ++y)
        for (int32_t x = 0; x < kWidth; ++x)
        {
            const CPaintCell* a = cellsInto.GetRandomCell(x, y);
            const CPaintCell* b = cellsFlat.GetRandomCell(x, y);
            const CPaintCell got = a ? *a : CPaintCell(), gotFlat = b ? *b : CPaintCell();
            const CPaintCell read = source(x, y), old = before(x, y);
            const bool adjusted = inside(x, y) && !read.IsEmpty();
            ASSERT_EQ(Hex(got.m_pxColour.Value()),
                      Hex(adjusted ? adjust.Adjust(read.m_pxColour.Value()) : old.m_pxColour.Value()))
                << x << "," << y;
            ASSERT_EQ(got.SecondWord(), adjusted ? read.SecondWord() : old.SecondWord()) << x << "," << y;
            CPixel pixel;
            {
                CImNav nav(&rendered);
                pixel = nav.Row(y)[x];
            }
            const bool painted = inside(x, y) && pixel.A() != 0;
            ASSERT_EQ(Hex(gotFlat.m_pxColour.Value()),
                      Hex(painted ? adjust.Adjust(pixel.Value()) : old.m_pxColour.Value()))
                << x << "," << y;
            ASSERT_EQ(gotFlat.SecondWord(), painted ? 0u : old.SecondWord()) << x << "," << y;
        }
}
} // namespace colouradjusttest
