/*
 * Checks how a paint cell map trades rectangles of samples with a plug-in's image buffer, through
 * GetSetPluginChannelData with 0 to read the map and 1 to write it. A typical test paints a small
 * map, makes a buffer of one layout, joins the two in an exchange record and compares samples,
 * cells, tile count or active area with worked values. The record points at the buffer, so the
 * buffer must outlive it. Results are 0 for success, even with nothing to exchange, 6 for a
 * refusal and 5 when memory runs out. A get resamples if rectangle and buffer differ in size; a
 * set is refused.
 */
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "CPSFilterImageBuffer.h"
#include "CPaintCell.h"
#include "CPaintCellMap.h"
#include "CPaintCellNav.h"
#include "CPluginFilterTargetImageData.h"
#include "DocumentTestSupport.h"
#include "FailingMemory.h"

// Named, so that its helpers never meet another file's in a unity build.
namespace paintcellmapplugintest
{
using namespace DocumentTest;

// Unscoped on purpose of use: the values convert by themselves to the int32_t type arguments and
// case fields below.
enum
{
    kGrey8 = CPSFilterImageBuffer::kTypeGray8,
    kGrey16 = CPSFilterImageBuffer::kTypeGray16,
    kRGB8 = CPSFilterImageBuffer::kTypeRGB8,
    kRGB16 = CPSFilterImageBuffer::kTypeRGB16,
};

// --- Cells and maps ---

// Cells of every kind: absent, transparent with colour bits and relief,
// faint, half and opaque paint, wet or dry.
void PaintRandom(CPaintCellMap& map, uint32_t seed, bool opaqueOnly = false)
{
    // The caller's seed starts the generator, so a failing map can be painted again exactly by
    // running the same test.
    std::mt19937 random(seed);
    CPaintCellNav nav(&map, nullptr);
    for (int32_t y = 0; y < map.Height(); ++y)
    {
        // SetNext moves along the row by itself, so the position is set once per row and the cells
        // follow from left to right.
        nav.StartAt(0, y);
        for (int32_t x = 0; x < map.Width(); ++x)
        {
            // Kind 3 is the opaque one. Fixing it skips a draw, so the same seed gives different
            // cells with and without opaqueOnly.
            const uint32_t kind = opaqueOnly ? 3 : random() % 6;
            const CPaintCell c = RandomCell(random, kind);
            // Kind 0 passes null and leaves the cell absent. RandomCell has still run for it, so
            // its draws are used up whatever the kind.
            nav.SetNext(kind == 0 ? nullptr : &c);
        }
    }
}

// --- Buffers ---

int32_t BytesOf(int32_t type)
{
    // Any type other than the two 16-bit ones counts as one byte per sample.
    return type == kGrey16 || type == kRGB16 ? 2 : 1;
}

// A buffer of the layout, every byte set to `fill` so that bytes left alone
// show.
void MakeBuffer(CPSFilterImageBuffer& buffer, int32_t width, int32_t height, int32_t planes, int32_t type,
                uint8_t fill = 0)
{
    // ASSERT needs a function returning void, and on failure it leaves this helper, not the test
    // that called it.
    ASSERT_EQ(buffer.SetSize(width, height, planes, BytesOf(type), type), 0);
    // An empty buffer is skipped, so memset never gets a pointer that may be null. The count is in
    // bytes, so a 16-bit sample filled with 0xEE reads as 0xEEEE.
    if (buffer.m_nCount)
        std::memset(buffer.m_pData, fill, buffer.m_nCount);
}

// Sample (x, y, plane) of the whole buffer, not of its active area.
uint32_t Sample(const CPSFilterImageBuffer& b, int32_t x, int32_t y, int32_t plane)
{
    // Planes are interleaved, and rows step by the row bytes rather than by the width. With 4
    // planes of 2 bytes, plane 2 of pixel 1 lies (1 × 4 + 2) × 2 = 12 bytes into its row. The
    // casts widen each factor before it is multiplied.
    const unsigned char* p = b.m_pData + size_t(y) * size_t(b.m_nRowBytes) +
                             (size_t(x) * size_t(b.m_nPlanes) + size_t(plane)) * size_t(b.m_nBytesPerSample);
    if (b.m_nBytesPerSample == 1)
        return *p;
    // Copied out rather than read through a cast pointer, so neither alignment nor aliasing
    // matters. The bytes are taken in the machine's own order.
    uint16_t v;
    std::memcpy(&v, p, 2);
    return v;
}

// The counterpart of Sample, with the same addressing. The value is cut to the sample's width, not
// clamped, so a case must give one that fits: up to 255 or 65535.
void SetSample(CPSFilterImageBuffer& b, int32_t x, int32_t y, int32_t plane, uint32_t value)
{
    unsigned char* p = b.m_pData + size_t(y) * size_t(b.m_nRowBytes) +
                       (size_t(x) * size_t(b.m_nPlanes) + size_t(plane)) * size_t(b.m_nBytesPerSample);
    if (b.m_nBytesPerSample == 1)
        *p = uint8_t(value);
    else
    {
        const uint16_t v = uint16_t(value);
        std::memcpy(p, &v, 2);
    }
}

// Builds the record that both directions share. The channel range includes both ends, so 0..3 is
// red, green, blue and alpha. Keeping one record for a get and a following set sends the same
// rectangle and planes back.
CPluginFilterTargetImageData Exchange(CPSFilterImageBuffer& buffer, const gCRect& rect, int32_t lo, int32_t hi,
                                      int32_t interpolate = 0)
{
    CPluginFilterTargetImageData d;
    d.m_pBuffer = &buffer;
    d.m_Rect = rect;
    d.m_nLoPlane = lo;
    d.m_nHiPlane = hi;
    d.m_fInterpolate = interpolate;
    return d;
}

// Names a case by its numbers for the trace, where the table has no name of its own.
std::string Layout(int32_t type, int32_t planes, int32_t lo, int32_t hi)
{
    return "type " + std::to_string(type) + ", " + std::to_string(planes) + " planes, channels " +
           std::to_string(lo) + ".." + std::to_string(hi);
}

// --- One to one: values ---

TEST(CPaintCellMapPlugin, GetWritesEachLayoutsSamples)
{
    const uint32_t kNone = 0x00C0FFEE; // no tile at all: a colour no case paints
    // In colour the planes hold channels lo..hi in order. One grey plane holds grey for channel 0
    // and alpha for another channel; two grey planes hold grey and alpha. Grey is the mean rounded
    // down: (10 + 20 + 31) / 3 gives 20. At 16 bits 255 becomes 32768, so 128 becomes 128 × 32768
    // / 255 = 16448. Grey of (1, 1, 2) is first cut to 1 and then scaled to 128.
    const struct
    {
        const char* name;
        uint32_t colour;
        int32_t type, planes, lo, hi;
        // Expected samples, plane by plane. A list shorter than the plane count means that the
        // remaining planes keep their fill.
        std::vector<uint32_t> samples;
    } cases[] = {
        {"grey of an opaque cell", 0xFF0A141F, kGrey8, 1, 0, 0, {20}},
        {"alpha of an opaque cell", 0xFF0A141F, kGrey8, 1, 1, 1, {255}},
        {"any channel but 0 is alpha in grey", 0x800A141F, kGrey8, 1, 3, 3, {128}},
        {"grey with alpha", 0xC81E3C5A, kGrey8, 2, 0, 0, {60, 200}},
        {"16-bit alpha 255", 0xFF000000, kGrey16, 1, 1, 1, {32768}},
        {"16-bit alpha 128", 0x80000000, kGrey16, 1, 1, 1, {16448}},
        {"16-bit grey takes grey at 8 bits first", 0xFF010102, kGrey16, 1, 0, 0, {128}},
        {"16-bit grey with alpha", 0xFFFFFFFF, kGrey16, 2, 0, 0, {32768, 32768}},
        {"colour, all four", 0x80102030, kRGB8, 4, 0, 3, {0x10, 0x20, 0x30, 0x80}},
        {"colour, green and blue", 0x80102030, kRGB8, 2, 1, 2, {0x20, 0x30}},
        {"colour, alpha alone", 0x80102030, kRGB8, 1, 3, 3, {0x80}},
        {"colour, fewer channels than planes", 0x80102030, kRGB8, 4, 0, 1, {0x10, 0x20, 0xEE, 0xEE}},
        {"16-bit colour", 0xFF80FF00, kRGB16, 4, 0, 3, {16448, 32768, 0, 32768}},
        {"transparent colour bits, 8-bit colour", 0x00FFFFFF, kRGB8, 4, 0, 3, {0, 0, 0, 0}},
        {"transparent colour bits, 16-bit colour", 0x00FFFFFF, kRGB16, 4, 0, 3, {0, 0, 0, 0}},
        {"transparent colour bits, grey", 0x00FFFFFF, kGrey8, 1, 0, 0, {0}},
        {"transparent colour bits, grey with alpha", 0x00FFFFFF, kGrey16, 2, 0, 0, {0, 0}},
        {"no tile, grey with alpha", kNone, kGrey8, 2, 0, 0, {0, 0}},
        {"no tile, colour", kNone, kRGB16, 3, 0, 2, {0, 0, 0}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        CPaintCellMap map(4, 4);
        // The marker leaves the map without a tile, which must read as zeros just like a
        // transparent cell that exists.
        if (c.colour != kNone)
            Put(map, 2, 1, Cell(c.colour, 77, 5, 9));
        CPSFilterImageBuffer buffer;
        MakeBuffer(buffer, 1, 1, c.planes, c.type, 0xEE);
        // The rectangle covers the one painted cell, as right and bottom are exclusive, and
        // matches the 1 x 1 buffer, so nothing is resampled.
        CPluginFilterTargetImageData d = Exchange(buffer, gCRect(2, 1, 3, 2), c.lo, c.hi);
        ASSERT_EQ(map.GetSetPluginChannelData(&d, 0), 0);
        for (int32_t p = 0; p < c.planes; ++p)
        {
            // Planes past the channel range must still show the fill. Four colour planes asked for
            // channels 0..1 keep 0xEE in planes 2 and 3.
            const uint32_t expected =
                p < int32_t(c.samples.size()) ? c.samples[p] : (c.type == kRGB16 ? 0xEEEEu : 0xEEu);
            EXPECT_EQ(Sample(buffer, 0, 0, p), expected) << "plane " << p;
        }
        EXPECT_EQ(TileCount(map), c.colour == kNone ? 0 : 1) << "a get makes no tile";
    }
}

// What a set replaces depends on the layout. Grey with alpha replaces the whole cell, while the
// other layouts change colour bytes and leave wetness, relief and metal alone. The cell next to
// the target has the same paint, so a write one column too far would show.
TEST(CPaintCellMapPlugin, SetChangesWhatEachLayoutCarries)
{
    const CPaintCell wet = Cell(0x80102030, 900, 0x51, 60); // wet, shine 0x50, relief, metal
    // A 16-bit sample returns to a byte as (v × 255 + 16384) >> 15, held at 255. So 16448 gives
    // 128, 128 gives 1 and 65535 gives 255. Grey 7 alone sets all three colour bytes to 7 and the
    // alpha to 255.
    const struct
    {
        const char* name;
        int32_t type, planes, lo, hi;
        std::vector<uint32_t> samples;
        CPaintCell expected;
    } cases[] = {
        {"grey with alpha lands dry and flat", kGrey8, 2, 0, 0, {60, 200}, Cell(0xC83C3C3C)},
        {"16-bit grey with alpha lands dry and flat", kGrey16, 2, 0, 0, {32768, 16448}, Cell(0x80FFFFFF)},
        {"grey alone makes opaque grey, the rest stays", kGrey8, 1, 0, 0, {7}, Cell(0xFF070707, 900, 0x51, 60)},
        {"alpha alone keeps the colour bits", kGrey8, 1, 1, 1, {3}, Cell(0x03102030, 900, 0x51, 60)},
        {"16-bit alpha alone", kGrey16, 1, 2, 2, {32768}, Cell(0xFF102030, 900, 0x51, 60)},
        {"colour keeps height, shine, metal and wet flag", kRGB8, 4, 0, 3, {1, 2, 3, 4},
         Cell(0x04010203, 900, 0x51, 60)},
        {"colour range leaves the other bytes", kRGB8, 2, 1, 2, {0xAA, 0xBB}, Cell(0x8010AABB, 900, 0x51, 60)},
        {"16-bit red 32768 gives 255", kRGB16, 1, 0, 0, {32768}, Cell(0x80FF2030, 900, 0x51, 60)},
        // Rounded back: 16384 is what a read of 128 gives less a quarter.
        {"16-bit 16384 gives 128", kRGB16, 1, 0, 0, {16384}, Cell(0x80802030, 900, 0x51, 60)},
        {"16-bit past 32768 saturates", kRGB16, 1, 3, 3, {65535}, Cell(0xFF102030, 900, 0x51, 60)},
        {"16-bit 128 gives 1", kRGB16, 1, 2, 2, {128}, Cell(0x80102001, 900, 0x51, 60)},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        CPaintCellMap map(4, 4);
        Put(map, 1, 2, wet);
        Put(map, 2, 2, wet);
        CPSFilterImageBuffer buffer;
        MakeBuffer(buffer, 1, 1, c.planes, c.type);
        // Loads the case's samples into the single pixel. The buffer was filled with 0 before.
        for (int32_t p = 0; p < int32_t(c.samples.size()); ++p)
            SetSample(buffer, 0, 0, p, c.samples[p]);
        CPluginFilterTargetImageData d = Exchange(buffer, gCRect(1, 2, 2, 3), c.lo, c.hi);
        ASSERT_EQ(map.GetSetPluginChannelData(&d, 1), 0);
        EXPECT_TRUE(Same(At(map, 1, 2), c.expected)) << Describe(At(map, 1, 2)) << " expected " << Describe(c.expected);
        EXPECT_TRUE(Same(At(map, 2, 2), wet)) << "the neighbour is not touched";
    }
}

// Writing over absent cells must not fill the map with tiles that hold nothing visible. What
// counts is the alpha that results: colour without alpha leaves it at 0 and makes no tile, whereas
// grey alone makes opaque paint, so even grey 0 needs tiles.
TEST(CPaintCellMapPlugin, SetOverEmptyRegionsMakesTilesOnlyForPaint)
{
    const struct
    {
        const char* name;
        int32_t type, planes, lo, hi;
        std::vector<uint32_t> values;
        // Tiles expected afterwards: four if the paint is visible, since the rectangle touches
        // four, otherwise none.
        long tiles;
    } cases[] = {
        {"grey with alpha of zeros", kGrey8, 2, 0, 0, {0, 0}, 0},
        {"grey without alpha", kGrey16, 2, 0, 0, {30000, 0}, 0},
        {"alpha 0", kGrey8, 1, 1, 1, {0}, 0},
        {"alpha 1", kGrey8, 1, 1, 1, {1}, 4},
        {"grey 0 is opaque black", kGrey8, 1, 0, 0, {0}, 4},
        {"colour without alpha", kRGB8, 3, 0, 2, {200, 200, 200}, 0},
        {"colour with alpha 0", kRGB16, 4, 0, 3, {5000, 5000, 5000, 0}, 0},
        {"alpha that rounds to 1", kRGB16, 4, 0, 3, {0, 0, 0, 128}, 4},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        CPaintCellMap map(300, 300);
        CPSFilterImageBuffer buffer;
        // Straddles four tiles.
        MakeBuffer(buffer, 40, 40, c.planes, c.type);
        for (int32_t y = 0; y < 40; ++y)
            for (int32_t x = 0; x < 40; ++x)
                for (int32_t p = 0; p < c.planes; ++p)
                    SetSample(buffer, x, y, p, c.values[p]);
        // Tiles are 128 cells wide and high, so 110..150 crosses a border on both axes.
        CPluginFilterTargetImageData d = Exchange(buffer, gCRect(110, 110, 150, 150), c.lo, c.hi);
        ASSERT_EQ(map.GetSetPluginChannelData(&d, 1), 0);
        EXPECT_EQ(TileCount(map), c.tiles);
    }
}

// --- One to one: which part is exchanged ---

TEST(CPaintCellMapPlugin, RectangleIsClippedToTheMapOnBothSides)
{
    // The part cut off the rectangle on the left and top shifts the buffer part by as much. A left
    // edge of -10 leaves map columns 0..90 and buffer columns 10..100; a right edge of 250 on a
    // map of 200 leaves buffer columns 0..50.
    const struct
    {
        gCRect rect;
        gCRect mapPart;
        gCRect bufferPart;
    } cases[] = {
        {gCRect(-10, -10, 90, 90), gCRect(0, 0, 90, 90), gCRect(10, 10, 100, 100)},
        {gCRect(150, 170, 250, 270), gCRect(150, 170, 200, 200), gCRect(0, 0, 50, 30)},
        {gCRect(-5, 120, 215, 140), gCRect(0, 120, 200, 140), gCRect(5, 0, 205, 20)},
        {gCRect(30, 40, 60, 45), gCRect(30, 40, 60, 45), gCRect(0, 0, 30, 5)},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(Describe(c.rect));
        CPaintCellMap source(200, 200);
        PaintRandom(source, 11);
        const int32_t bw = c.rect.Width(), bh = c.rect.Height();

        CPSFilterImageBuffer buffer;
        MakeBuffer(buffer, bw, bh, 4, kRGB8, 0xEE);
        CPluginFilterTargetImageData d = Exchange(buffer, c.rect, 0, 3);
        ASSERT_EQ(source.GetSetPluginChannelData(&d, 0), 0);
        // The get reports the part it filled as the buffer's active area, in buffer coordinates.
        EXPECT_EQ(Describe(buffer.m_ActiveArea), Describe(c.bufferPart));
        for (int32_t y = 0; y < bh; ++y)
            for (int32_t x = 0; x < bw; ++x)
            {
                // Buffer pixels outside the clipped part must keep the fill, so that a plug-in's
                // margins are not overwritten.
                const bool inside = x >= c.bufferPart.left && x < c.bufferPart.right && y >= c.bufferPart.top &&
                                    y < c.bufferPart.bottom;
                uint32_t expected[4] = {0xEE, 0xEE, 0xEE, 0xEE};
                if (inside)
                {
                    // Takes a buffer position back to its map cell: off the buffer part's corner,
                    // then on to the map part's corner. In the first case buffer (10, 10) is cell
                    // (0, 0).
                    const uint32_t colour =
                        At(source, x - c.bufferPart.left + c.mapPart.left, y - c.bufferPart.top + c.mapPart.top)
                            .m_pxColour.Value();
                    // Red, green and blue sit at shifts 16, 8 and 0 and alpha at 24. A cell of
                    // alpha 0 reads as zeros, whatever colour bits it holds.
                    for (int32_t p = 0; p < 4; ++p)
                        expected[p] = colour >> 24 ? (colour >> (p == 3 ? 24 : 16 - 8 * p)) & 0xFF : 0;
                }
                for (int32_t p = 0; p < 4; ++p)
                    ASSERT_EQ(Sample(buffer, x, y, p), expected[p]) << "buffer " << x << ", " << y << " plane " << p;
            }

        // The same rectangle written into an empty map lands on the same
        // cells and nowhere else.
        CPaintCellMap target(200, 200);
        // Uses the record and buffer of the get again. The margins still hold 0xEE, which would be
        // visible paint if the set failed to clip.
        ASSERT_EQ(target.GetSetPluginChannelData(&d, 1), 0);
        for (int32_t y = 0; y < 200; ++y)
            for (int32_t x = 0; x < 200; ++x)
            {
                const bool inside =
                    x >= c.mapPart.left && x < c.mapPart.right && y >= c.mapPart.top && y < c.mapPart.bottom;
                const CPaintCell original = At(source, x, y);
                // Colour bits under alpha 0 were read as zeros, so they do not come back: such a
                // cell is expected to be 0 in the target.
                const uint32_t expected = inside && original.m_pxColour.A() ? original.m_pxColour.Value() : 0;
                ASSERT_EQ(At(target, x, y).m_pxColour.Value(), expected) << "map " << x << ", " << y;
            }
    }
}

// A rectangle wholly off the map is no error: both directions return 0 and change nothing. The
// rectangles starting at 200 only touch the map's edge, which is exclusive. Those at the ends of
// the 32-bit range matter because a plain int32_t difference such as 0 - INT32_MIN would overflow.
TEST(CPaintCellMapPlugin, RectangleOffTheMapExchangesNothing)
{
    const gCRect rects[] = {gCRect(-30, 0, -10, 20), gCRect(0, 200, 20, 220), gCRect(200, 5, 210, 15),
                            gCRect(INT32_MIN, INT32_MIN, INT32_MIN + 10, INT32_MIN + 10),
                            gCRect(INT32_MAX - 10, 0, INT32_MAX, 10)};
    for (const gCRect& rect : rects)
        for (int32_t set = 0; set < 2; ++set)
        {
            SCOPED_TRACE(Describe(rect) + (set ? " set" : " get"));
            CPaintCellMap map(200, 200);
            PaintRandom(map, 3);
            // A copy of the cells taken beforehand, as the map itself is the thing that might
            // change.
            const std::vector<CPaintCell> before = Read(map).cells;
            CPSFilterImageBuffer buffer;
            MakeBuffer(buffer, rect.Width(), rect.Height(), 4, kRGB8, 0x77);
            CPluginFilterTargetImageData d = Exchange(buffer, rect, 0, 3);
            EXPECT_EQ(map.GetSetPluginChannelData(&d, set), 0);
            for (unsigned long k = 0; k < buffer.m_nCount; ++k)
                ASSERT_EQ(buffer.m_pData[k], 0x77) << "byte " << k;
            const std::vector<CPaintCell> after = Read(map).cells;
            for (size_t k = 0; k < after.size(); ++k)
                ASSERT_TRUE(Same(after[k], before[k])) << "cell " << k;
        }
}

// --- Round trips ---

TEST(CPaintCellMapPlugin, GetThenSetGivesTheCellsBackWhereTheLayoutCarriesThem)
{
    // What a read and write back leaves of a cell: what the layout cannot
    // carry is replaced by what it reads as.
    auto colourKept = [](int32_t lo, int32_t hi)
    {
        // The range is captured by value, because the inner function is called long after
        // colourKept has returned.
        return [lo, hi](const CPaintCell& c)
        {
            // Transparent paint reads as zeros in every channel read.
            CPaintCell r = c;
            if (c.m_pxColour.A() == 0)
            {
                uint32_t colour = c.m_pxColour.Value();
                // Clears the bytes of the channels exchanged and no others. With channels 1..3, a
                // transparent 0x00FFFFFF comes back as 0x00FF0000, because red was never read.
                for (int32_t ch = lo; ch <= hi; ++ch)
                    colour &= ~(0xFFu << (ch == 3 ? 24 : 16 - 8 * ch));
                r.m_pxColour = CPixel(colour);
            }
            return r;
        };
    };
    // Two grey planes carry colour and alpha but neither wetness nor relief, so the expected cell
    // is built from the colour alone. Alpha 0 gives a cell of zeros.
    auto greyAlpha = [](const CPaintCell& c)
    {
        const uint32_t v = c.m_pxColour.Value(), a = v >> 24;
        const uint32_t grey = a ? (((v >> 16) & 0xFF) + ((v >> 8) & 0xFF) + (v & 0xFF)) / 3 : 0;
        // Multiplying by 0x010101 puts the grey byte into red, green and blue: 0x3C becomes
        // 0x3C3C3C.
        return Cell(a << 24 | grey * 0x010101u);
    };
    // One plane of grey has no alpha to give back, so the cell becomes opaque. Even a transparent
    // or absent cell ends as opaque black, with its other fields kept.
    auto greyOpaque = [](const CPaintCell& c)
    {
        const uint32_t v = c.m_pxColour.Value();
        const uint32_t grey = v >> 24 ? (((v >> 16) & 0xFF) + ((v >> 8) & 0xFF) + (v & 0xFF)) / 3 : 0;
        CPaintCell r = c;
        r.m_pxColour = CPixel(0xFF000000u | grey * 0x010101u);
        return r;
    };
    // Alpha alone survives unchanged: a byte scaled to 32768 and rounded back gives the same byte,
    // and the colour bits are not touched.
    auto same = [](const CPaintCell& c) { return c; };
    const struct
    {
        int32_t type, planes, lo, hi;
        // Turns a cell as it was before the exchange into the cell expected after the get and the
        // set.
        std::function<CPaintCell(const CPaintCell&)> expect;
    } cases[] = {
        {kGrey8, 1, 1, 1, same},         {kGrey16, 1, 1, 1, same},        {kGrey8, 1, 0, 0, greyOpaque},
        {kGrey16, 1, 0, 0, greyOpaque},  {kGrey8, 2, 0, 0, greyAlpha},    {kGrey16, 2, 0, 0, greyAlpha},
        {kRGB8, 4, 0, 3, colourKept(0, 3)}, {kRGB16, 4, 0, 3, colourKept(0, 3)}, {kRGB8, 3, 0, 2, colourKept(0, 2)},
        {kRGB16, 3, 1, 3, colourKept(1, 3)}, {kRGB8, 2, 2, 3, colourKept(2, 3)}, {kRGB16, 1, 0, 0, colourKept(0, 0)},
        {kRGB8, 1, 3, 3, same},          {kRGB16, 1, 3, 3, same},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(Layout(c.type, c.planes, c.lo, c.hi));
        CPaintCellMap map(300, 140);
        // The layout takes part in the seed, which varies the paint between cases but keeps each
        // one repeatable.
        PaintRandom(map, 1234 + uint32_t(c.type * 16 + c.planes * 4 + c.lo));
        const std::vector<CPaintCell> before = Read(map).cells;
        // 300 columns from -3 end at 297, so the map's last three columns stay outside and must
        // not change. The map is 300 x 140, wide enough to cover several tiles.
        const gCRect rect(-3, -2, 297, 140); // clipped on the left and the top
        CPSFilterImageBuffer buffer;
        MakeBuffer(buffer, rect.Width(), rect.Height(), c.planes, c.type);
        CPluginFilterTargetImageData d = Exchange(buffer, rect, c.lo, c.hi);
        ASSERT_EQ(map.GetSetPluginChannelData(&d, 0), 0);
        ASSERT_EQ(map.GetSetPluginChannelData(&d, 1), 0);
        const std::vector<CPaintCell> after = Read(map).cells;
        // Stops after five bad cells, so a broken layout does not flood the log. The failures are
        // not fatal, so the remaining layouts still run.
        int failures = 0;
        for (int32_t y = 0; y < map.Height() && failures < 5; ++y)
            for (int32_t x = 0; x < map.Width() && failures < 5; ++x)
            {
                const size_t k = size_t(y) * map.Width() + x;
                // The right edge is the one limit to test: the clipped left and top edges, and the
                // bottom at 140, leave no other cell out.
                const bool exchanged = x < rect.right;
                const CPaintCell expected = exchanged ? c.expect(before[k]) : before[k];
                if (!Same(after[k], expected))
                {
                    ++failures;
                    ADD_FAILURE() << "cell " << x << ", " << y << ": " << Describe(after[k]) << " expected "
                                  << Describe(expected) << " from " << Describe(before[k]);
                }
            }
    }
}

// --- Another scale ---

TEST(CPaintCellMapPlugin, SetAtAnotherScaleIsRefusedAndChangesNothing)
{
    // Size is compared with the whole rectangle before it is clipped. An empty rectangle with a 10
    // x 10 buffer, or one off the map with the wrong size, is therefore refused with 6, although
    // an off-map rectangle of matching size returns 0.
    const struct
    {
        int32_t width, height;
        gCRect rect;
    } cases[] = {
        {50, 50, gCRect(0, 0, 100, 100)},  // half
        {100, 50, gCRect(0, 0, 100, 100)}, // half along one axis
        {15, 15, gCRect(-10, -10, 20, 20)},
        {10, 10, gCRect(0, 0, 0, 0)},      // nothing to write into
        {8, 8, gCRect(300, 300, 304, 304)}, // off the map
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height) + " for " + Describe(c.rect));
        CPaintCellMap map(200, 200);
        PaintRandom(map, 8);
        const std::vector<CPaintCell> before = Read(map).cells;
        const long tiles = TileCount(map);
        CPSFilterImageBuffer buffer;
        // Opaque white, so a write that got through would leave paint that shows.
        MakeBuffer(buffer, c.width, c.height, 4, kRGB8, 0xFF);
        CPluginFilterTargetImageData d = Exchange(buffer, c.rect, 0, 3);
        EXPECT_EQ(map.GetSetPluginChannelData(&d, 1), 6);
        EXPECT_EQ(TileCount(map), tiles);
        const std::vector<CPaintCell> after = Read(map).cells;
        for (size_t k = 0; k < after.size(); ++k)
            ASSERT_TRUE(Same(after[k], before[k])) << "cell " << k;
    }
}

TEST(CPaintCellMapPlugin, ScaledGetAveragesWhenShrinkingUnlessAskedToInterpolate)
{
    // 4 x 2 cells into one pixel of 2 x 1: box average of the left 2 x 2
    // block, or the bilinear sample, which lands exactly on cell (1, 1).
    CPaintCellMap map(4, 2);
    // Two opaque cells on a diagonal; the other two of the left block stay absent and count as
    // transparent in the average.
    Put(map, 0, 0, Cell(0xFFFF0000));
    Put(map, 1, 1, Cell(0xFF0000FF));
    // The box finds two opaque cells of four, so alpha is 510 / 4, cut to 127. The colour is
    // averaged over the paint alone: half red, half blue, again 127 each. The bilinear sample sees
    // just the blue cell and gives full blue and full alpha.
    const struct
    {
        const char* name;
        int32_t interpolate;
        int32_t type;
        std::vector<uint32_t> pixel0;
    } cases[] = {
        {"box, 8-bit", 0, kRGB8, {127, 0, 127, 127}},
        {"box, 16-bit", 0, kRGB16, {16383, 0, 16383, 16383}},
        {"interpolated, 8-bit", 1, kRGB8, {0, 0, 255, 255}},
        {"interpolated, 16-bit", 1, kRGB16, {0, 0, 32768, 32768}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        CPSFilterImageBuffer buffer;
        MakeBuffer(buffer, 2, 1, 4, c.type, 0xEE);
        CPluginFilterTargetImageData d = Exchange(buffer, gCRect(0, 0, 4, 2), 0, 3, c.interpolate);
        ASSERT_EQ(map.GetSetPluginChannelData(&d, 0), 0);
        for (int32_t p = 0; p < 4; ++p)
            EXPECT_EQ(Sample(buffer, 0, 0, p), c.pixel0[p]) << "plane " << p;
    }
}

TEST(CPaintCellMapPlugin, ScaledGetWritesEachLayout)
{
    const uint32_t kNone = 0x00C0FFEE; // a colour no case paints
    // Colour is weighted by alpha, so one red cell among two absent ones stays 255 red while alpha
    // falls to 255 / 3 = 85, or 32768 / 3 = 10922 at 16 bits. Red's own grey is also 255 / 3 = 85.
    // The grey of 0x306090 is (48 + 96 + 144) / 3 = 96, which is 0x60.
    const struct
    {
        const char* name;
        // Three cells in a row, shrunk into one pixel; kNone: no paint.
        uint32_t cells[3];
        int32_t type, planes, lo, hi, interpolate;
        std::vector<uint32_t> samples;
    } cases[] = {
        {"lone red among absent cells keeps its colour", {0xFFFF0000, kNone, kNone}, kRGB8, 4, 0, 3, 0,
         {255, 0, 0, 85}},
        {"the same at 16 bits", {0xFFFF0000, kNone, kNone}, kRGB16, 4, 0, 3, 0, {32768, 0, 0, 10922}},
        {"grey buffer asked for channel 1 gets alpha", {0xFFFF0000, kNone, kNone}, kGrey8, 1, 1, 1, 0, {85}},
        {"grey buffer asked for channel 0 gets grey", {0xFFFF0000, kNone, kNone}, kGrey8, 1, 0, 0, 0, {85}},
        {"grey with alpha", {0xFF306090, 0xFF306090, 0xFF306090}, kGrey8, 2, 0, 0, 0, {0x60, 255}},
        {"opaque white in 16-bit grey", {0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF}, kGrey16, 1, 0, 0, 0, {32768}},
        {"alpha 128 in 16-bit grey", {0x80FFFFFF, 0x80FFFFFF, 0x80FFFFFF}, kGrey16, 1, 1, 1, 0, {16448}},
        {"alpha 128 in 16-bit grey, interpolated", {0x80FFFFFF, 0x80FFFFFF, 0x80FFFFFF}, kGrey16, 2, 0, 0, 1,
         {32768, 16448}},
        {"transparent colour bits give zeros", {0x00FFFFFF, 0x00ABCDEF, 0x00FFFFFF}, kRGB8, 4, 0, 3, 0,
         {0, 0, 0, 0}},
        {"transparent colour bits give zeros, interpolated", {0x00FFFFFF, 0x00ABCDEF, 0x00FFFFFF}, kRGB16, 4, 0, 3,
         1, {0, 0, 0, 0}},
        {"channel range", {0xFF102030, 0xFF102030, 0xFF102030}, kRGB8, 2, 1, 2, 1, {0x20, 0x30}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        CPaintCellMap map(3, 1);
        for (int32_t x = 0; x < 3; ++x)
            if (c.cells[x] != kNone)
                Put(map, x, 0, Cell(c.cells[x]));
        CPSFilterImageBuffer buffer;
        MakeBuffer(buffer, 1, 1, c.planes, c.type, 0xEE);
        CPluginFilterTargetImageData d = Exchange(buffer, gCRect(0, 0, 3, 1), c.lo, c.hi, c.interpolate);
        ASSERT_EQ(map.GetSetPluginChannelData(&d, 0), 0);
        for (int32_t p = 0; p < int32_t(c.samples.size()); ++p)
            EXPECT_EQ(Sample(buffer, 0, 0, p), c.samples[p]) << "plane " << p;
    }
}

TEST(CPaintCellMapPlugin, ScaledGetClipsTheAreaByTheScale)
{
    // The clipped edges are carried into the buffer by its size over the rectangle's. In the first
    // case 200 columns go into 100, so the 100 cut off on the left become 50 and the area starts
    // there. In the second 200 go into 50, and the 100 columns still on the map fill 25.
    const struct
    {
        gCRect rect;
        int32_t width, height;
        gCRect area;
    } cases[] = {
        {gCRect(-100, 0, 100, 100), 100, 50, gCRect(50, 0, 100, 50)},
        {gCRect(100, 150, 300, 250), 50, 20, gCRect(0, 0, 25, 10)},
        // 7 × 63 / 212 = 2.08 and 63 - 5 × 63 / 212 = 61.51, rounded.
        {gCRect(-7, 0, 205, 10), 63, 3, gCRect(2, 0, 62, 3)},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(Describe(c.rect));
        CPaintCellMap map(200, 200);
        PaintRandom(map, 5);
        CPSFilterImageBuffer buffer;
        MakeBuffer(buffer, c.width, c.height, 4, kRGB8, 0xEE);
        CPluginFilterTargetImageData d = Exchange(buffer, c.rect, 0, 3);
        ASSERT_EQ(map.GetSetPluginChannelData(&d, 0), 0);
        EXPECT_EQ(Describe(buffer.m_ActiveArea), Describe(c.area));
        // Outside the area nothing is written.
        for (int32_t y = 0; y < c.height; ++y)
            for (int32_t x = 0; x < c.width; ++x)
            {
                // Pixels inside the area hold resampled random paint, which this test does not
                // judge.
                if (x >= c.area.left && x < c.area.right && y >= c.area.top && y < c.area.bottom)
                    continue;
                for (int32_t p = 0; p < 4; ++p)
                    ASSERT_EQ(Sample(buffer, x, y, p), 0xEEu) << x << ", " << y;
            }
    }
}

TEST(CPaintCellMapPlugin, ScaledGetAtBothDepthsAgreesOnOpaquePaint)
{
    // Two routes, 8-bit blends and 16-bit blends, of the same paint: rounded
    // back to bytes they may differ by the rounding of each, never more.
    const struct
    {
        const char* name;
        int32_t width, height, interpolate;
    } cases[] = {
        {"box, a third", 50, 40, 0},
        {"box along one axis", 150, 30, 0},
        {"bilinear, shrinking", 100, 80, 1},
        {"bilinear, enlarging", 333, 257, 0},
    };
    CPaintCellMap map(150, 120);
    // Opaque cells keep partial alpha out of the blends, so the two routes differ by rounding
    // alone.
    PaintRandom(map, 99, true);
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        CPSFilterImageBuffer narrow, wide;
        MakeBuffer(narrow, c.width, c.height, 4, kRGB8);
        MakeBuffer(wide, c.width, c.height, 4, kRGB16);
        CPluginFilterTargetImageData dn = Exchange(narrow, gCRect(0, 0, 150, 120), 0, 3, c.interpolate);
        CPluginFilterTargetImageData dw = Exchange(wide, gCRect(0, 0, 150, 120), 0, 3, c.interpolate);
        ASSERT_EQ(map.GetSetPluginChannelData(&dn, 0), 0);
        ASSERT_EQ(map.GetSetPluginChannelData(&dw, 0), 0);
        for (int32_t y = 0; y < c.height; ++y)
            for (int32_t x = 0; x < c.width; ++x)
                for (int32_t p = 0; p < 4; ++p)
                {
                    // Brings the 16-bit sample back to a byte, rounding to nearest: 32768 gives
                    // 255 and 16448 gives 128. The product stays below 2^24, so 32 bits hold it.
                    const int32_t byte = int32_t((Sample(wide, x, y, p) * 255 + 16384) >> 15);
                    ASSERT_NEAR(byte, int32_t(Sample(narrow, x, y, p)), 2) << x << ", " << y << " plane " << p;
                }
    }
}

// --- Refusals ---

TEST(CPaintCellMapPlugin, BuffersThatWouldBeReachedOutsideAreRefusedWithNothingTouched)
{
    // A case spoils a record and buffer that were valid until then, so the refusal comes from what
    // the case changed.
    struct SCase
    {
        const char* name;
        std::function<void(CPluginFilterTargetImageData&, CPSFilterImageBuffer&)> spoil;
    };
    // A sound buffer is 20 x 20 with 4 planes of one byte, which needs 80 bytes a row. Five planes
    // would need 100, so the rows no longer hold them. One more row, or 4 more bytes in each row,
    // asks for 80 bytes beyond what the samples fill.
    const SCase cases[] = {
        {"unknown type", [](auto&, auto& b) { b.m_nType = 4; }},
        {"no type", [](auto&, auto& b) { b.m_nType = -1; }},
        {"16-bit type of 8-bit samples", [](auto&, auto& b) { b.m_nType = kRGB16; }},
        {"8-bit type of 16-bit samples",
         [](auto&, auto& b)
         {
             // Rows of 20 × 4 × 2 = 160 bytes fit the wider samples, so the row length alone does
             // not give the case away.
             b.m_nBytesPerSample = 2;
             b.m_nRowBytes = b.m_nWidth * 8;
         }},
        {"negative width", [](auto&, auto& b) { b.m_nWidth = -20; }},
        {"negative height", [](auto&, auto& b) { b.m_nHeight = -20; }},
        {"no planes", [](auto&, auto& b) { b.m_nPlanes = 0; }},
        {"more planes than the rows hold", [](auto&, auto& b) { b.m_nPlanes = 5; }},
        {"grey of three planes", [](auto& d, auto& b) { b.m_nType = kGrey8, d.m_nLoPlane = d.m_nHiPlane = 0, b.m_nPlanes = 3; }},
        {"negative first channel", [](auto& d, auto&) { d.m_nLoPlane = -1; }},
        {"channel past alpha", [](auto& d, auto&) { d.m_nHiPlane = 4; }},
        {"range backwards", [](auto& d, auto&) { d.m_nLoPlane = 3, d.m_nHiPlane = 1; }},
        {"range wider than the planes", [](auto& d, auto& b) { b.m_nPlanes = 2, d.m_nLoPlane = 0, d.m_nHiPlane = 2; }},
        // A plug-in's plane numbers are checked before anything counts them.
        {"grey, channels across the whole of 32 bits",
         [](auto& d, auto& b) { b.m_nType = kGrey8, b.m_nPlanes = 1, d.m_nLoPlane = INT32_MIN, d.m_nHiPlane = INT32_MAX; }},
        {"grey, channel past alpha", [](auto& d, auto& b) { b.m_nType = kGrey8, b.m_nPlanes = 1, d.m_nLoPlane = d.m_nHiPlane = 4; }},
        {"colour, channels across the whole of 32 bits",
         [](auto& d, auto&) { d.m_nLoPlane = INT32_MIN, d.m_nHiPlane = INT32_MAX; }},
        {"row bytes too small", [](auto&, auto& b) { b.m_nRowBytes -= 4; }},
        {"negative row bytes", [](auto&, auto& b) { b.m_nRowBytes = -80; }},
        {"more rows than the block", [](auto&, auto& b) { b.m_nHeight += 1; }},
        {"wider than the block", [](auto&, auto& b) { b.m_nRowBytes += 4; }},
        {"no samples", [](auto&, auto& b) { b.m_pData = nullptr; }},
        {"rectangle backwards", [](auto& d, auto&) { d.m_Rect = gCRect(30, 30, 10, 50); }},
        {"rectangle upside down", [](auto& d, auto&) { d.m_Rect = gCRect(10, 50, 30, 30); }},
        {"no buffer", [](auto& d, auto&) { d.m_pBuffer = nullptr; }},
    };
    for (const SCase& c : cases)
        for (int32_t set = 0; set < 2; ++set)
            for (int32_t scaled = 0; scaled < 2; ++scaled)
            {
                SCOPED_TRACE(std::string(c.name) + (set ? ", set" : ", get") + (scaled ? ", scaled" : ""));
                CPaintCellMap map(64, 64);
                PaintRandom(map, 21);
                const std::vector<CPaintCell> before = Read(map).cells;
                const long tiles = TileCount(map);
                CPSFilterImageBuffer buffer;
                MakeBuffer(buffer, 20, 20, 4, kRGB8, 0x5A);
                // An odd little area that no exchange here would produce, so a refused call that
                // had already set the active area would be noticed.
                buffer.SetActiveArea(gCRect(1, 2, 3, 4));
                // Kept before the spoiling, since one case clears the pointer and the samples must
                // still be compared afterwards.
                unsigned char* samples = buffer.m_pData;
                const unsigned long count = buffer.m_nCount;
                // 40 x 40 cells for a 20 x 20 buffer take the scaled path; 5..25 matches the
                // buffer and takes the direct one.
                CPluginFilterTargetImageData d = Exchange(buffer, scaled ? gCRect(0, 0, 40, 40) : gCRect(5, 5, 25, 25), 0, 3);
                c.spoil(d, buffer);
                EXPECT_EQ(map.GetSetPluginChannelData(&d, set), 6);
                for (unsigned long k = 0; k < count; ++k)
                    ASSERT_EQ(samples[k], 0x5A) << "byte " << k;
                EXPECT_EQ(Describe(buffer.m_ActiveArea), Describe(gCRect(1, 2, 3, 4)));
                EXPECT_EQ(TileCount(map), tiles);
                const std::vector<CPaintCell> after = Read(map).cells;
                for (size_t k = 0; k < after.size(); ++k)
                    ASSERT_TRUE(Same(after[k], before[k])) << "cell " << k;
                buffer.m_pData = samples; // the block frees what it made
            }
}

TEST(CPaintCellMapPlugin, NullRecordIsRefused)
{
    CPaintCellMap map(8, 8);
    EXPECT_EQ(map.GetSetPluginChannelData(nullptr, 0), 6);
    EXPECT_EQ(map.GetSetPluginChannelData(nullptr, 1), 6);
    CPaintCellNav nav(&map, nullptr);
    EXPECT_EQ(nav.CopyLocalToPluginChannelData(nullptr), 6);
}

// The resampled copy can be called without GetSetPluginChannelData, which would set the active
// area itself, so it has to check the area on its own. The cases pass each of the four edges of a
// 10 x 10 buffer by one, then turn the area backwards along each axis.
TEST(CPaintCellMapPlugin, ResampledCopyRefusesAnActiveAreaOutsideTheBuffer)
{
    const gCRect areas[] = {gCRect(-1, 0, 4, 4), gCRect(0, -1, 4, 4), gCRect(0, 0, 11, 4), gCRect(0, 0, 4, 11),
                            gCRect(3, 0, 2, 4), gCRect(0, 3, 4, 2)};
    for (const gCRect& area : areas)
    {
        SCOPED_TRACE(Describe(area));
        CPaintCellMap map(40, 40);
        PaintRandom(map, 2);
        CPSFilterImageBuffer buffer;
        MakeBuffer(buffer, 10, 10, 4, kRGB16, 0x5A);
        buffer.m_ActiveArea = area; // set directly, past the clipping setter
        CPluginFilterTargetImageData d = Exchange(buffer, gCRect(0, 0, 40, 40), 0, 3);
        CPaintCellNav nav(&map, nullptr);
        EXPECT_EQ(nav.CopyLocalToPluginChannelData(&d), 6);
        for (unsigned long k = 0; k < buffer.m_nCount; ++k)
            ASSERT_EQ(buffer.m_pData[k], 0x5A) << "byte " << k;
    }
}

// Running out of memory midway does not undo the work. The map is two tiles wide and has the left
// one, so that half is written, the right half stays empty, and the result is 5 instead of 0.
TEST(CPaintCellMapPlugin, SetThatCannotMakeTilesSaysSoAndWritesWhatItCan)
{
    CPaintCellMap map(256, 128);
    Put(map, 0, 0, Cell(0xFF000000)); // the left tile exists
    CPSFilterImageBuffer buffer;
    // With each byte 0x80, the cells written become 0x80808080. That is visible paint, so the
    // missing right tile is really needed.
    MakeBuffer(buffer, 256, 4, 4, kRGB8, 0x80);
    CPluginFilterTargetImageData d = Exchange(buffer, gCRect(0, 0, 256, 4), 0, 3);
    long result;
    {
        // Allocations fail while this object lives. The block ends it before the checks, which may
        // need memory themselves.
        CFailingMemory failing;
        result = map.GetSetPluginChannelData(&d, 1);
    }
    EXPECT_EQ(result, 5);
    EXPECT_EQ(TileCount(map), 1);
    // Cell 127 is the last column of the left tile and row 3 the last row of the rectangle, so the
    // whole part in that tile was reached.
    EXPECT_EQ(At(map, 127, 3).m_pxColour.Value(), 0x80808080u) << "the existing tile is written";
    EXPECT_EQ(At(map, 128, 0).m_pxColour.Value(), 0u);
}

// The scaled get needs working memory. Without it the result is 5 and the buffer keeps its fill,
// with no half-finished rows.
TEST(CPaintCellMapPlugin, ScaledGetWithoutScratchMemoryWritesNothing)
{
    CPaintCellMap map(40, 40);
    PaintRandom(map, 4);
    CPSFilterImageBuffer buffer;
    MakeBuffer(buffer, 10, 10, 4, kRGB8, 0x5A);
    // 40 cells for 10 pixels forces the resampling path, which is the one that allocates.
    CPluginFilterTargetImageData d = Exchange(buffer, gCRect(0, 0, 40, 40), 0, 3);
    long result;
    {
        CFailingMemory failing;
        result = map.GetSetPluginChannelData(&d, 0);
    }
    EXPECT_EQ(result, 5);
    for (unsigned long k = 0; k < buffer.m_nCount; ++k)
        ASSERT_EQ(buffer.m_pData[k], 0x5A) << "byte " << k;
}

} // namespace paintcellmapplugintest
