/*
 * Checks a gradient from its list of coloured points to the 4097-entry table built from them and
 * the colours looked up in it. Edits to the points or fields mark the table stale, Rebuild fills
 * it and clears the mark, and lookups read it, so many tests set or check m_fDirty between those
 * steps. Later tests feed the same point list from a stream record and from resource data, whole
 * and damaged, and compare result codes as well as points. The resource tests share a fixture that
 * writes a temporary file and catches the alerts shown.
 */
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <unistd.h>

#include "CAlertService.h"
#include "CGradient.h"
#include "CHeadlessAlertService.h"
#include "CImNav.h"
#include "CImage.h"
#include "CScopedService.h"
#include "FailingMemory.h"
#include "gCErrors.h"
#include "gCFRef.h"
#include "gCFile.h"
#include "gCMemFile.h"
#include "gCMemory.h"
#include "gCResourceIndex.h"

namespace
{
// Colours are written as 0xAARRGGBB, with alpha in the top byte, so both ends are opaque.
constexpr uint32_t kBlack = 0xFF000000, kWhite = 0xFFFFFFFF;

// The expected tables below were computed by a short Python script written
// from the gradient's and the pixel's rules as the text states them (the ramp
// steps, the truncating and rounded channel steps, the grey form), not from
// this code: entries as literals and, for whole tables, the FNV-1a hash of
// the 4097 entries as little-endian bytes.
uint32_t TableHash(const CGradient& g)
{
    // Each entry is fed in low byte first by shifting, so the hash does not depend on the byte
    // order of the machine. The loop takes in the closing entry 4096 too, so a stray write there
    // changes the result.
    uint32_t h = 0x811C9DC5u;
    for (uint32_t v : g.m_anLut)
        for (int k = 0; k < 4; ++k)
            h = (h ^ ((v >> (8 * k)) & 0xFF)) * 0x01000193u;
    return h;
}

struct SEntry
{
    long index;
    uint32_t value;
};

// Uses EXPECT, so one wrong entry does not hide the others. The index goes straight into the table
// and must lie in 0 to 4096.
void ExpectEntries(const CGradient& g, std::initializer_list<SEntry> entries)
{
    for (const SEntry& e : entries)
        EXPECT_EQ(g.m_anLut[e.index], e.value) << "entry " << e.index;
}

TEST(CGradient, NewBlackToWhite)
{
    // Construction only marks the table stale: the entries stay 0 until Rebuild, which is why they
    // are checked before and after it.
    CGradient g(kBlack, kWhite);
    EXPECT_EQ(g.GetType(), 0x67726164u);
    EXPECT_EQ(g.m_fDirty, 1);
    EXPECT_EQ(g.GetLastIndex(), 1);
    for (long k = 0; k <= 4096; ++k)
        ASSERT_EQ(g.m_anLut[k], 0u);
    g.Rebuild();
    EXPECT_EQ(g.m_fDirty, 0);
    EXPECT_EQ(g.m_anLut[0], kBlack);
    EXPECT_EQ(g.m_anLut[4095], kWhite);
    // Entry 4096 is not part of the ramp. It stays 0, and an integer lookup at the range itself
    // lands on it.
    EXPECT_EQ(g.m_anLut[4096], 0u);
    ExpectEntries(g, {{1, 0xFF000000}, {256, 0xFF0F0F0F}, {1000, 0xFF3D3D3D}, {2047, 0xFF7E7E7E},
                      {2048, 0xFF808080}, {4094, 0xFFFFFFFF}});
    EXPECT_EQ(TableHash(g), 0x745A79D5u);
}

TEST(CGradient, SpansStartFromBlackAndEndTowardWhite)
{
    CGradient g(kBlack, kWhite);
    // Leaves white at 1 as the only point, so the new red point goes in at index 0 and the span
    // before it has no point to start from.
    g.RemovePoint(0);
    ASSERT_EQ(g.AddPoint(CPixel(0xFFFF0000), 0.5f), 0);
    // Entry 3000 lies 952 entries into the 2047 from red to white: 952 × 256 / 2047 truncates to
    // 119, and 119 × 255 / 256 to 118, the 0x76 in green and blue.
    g.Rebuild();
    // rnd(0.5 × 4095) = 2048.
    ExpectEntries(g, {{0, 0xFF000000}, {1, 0xFF000000}, {1024, 0xFF800000}, {2047, 0xFFFF0000},
                      {3000, 0xFFFF7676}, {4094, 0xFFFFFFFF}});
    EXPECT_EQ(TableHash(g), 0x846769F5u);
    EXPECT_EQ(g.m_anLut[2048], 0xFFFF0000u);
    EXPECT_EQ(g.m_anLut[4095], kWhite);

    // The last point before the end: a ramp toward white, whose end is
    // written too, whatever an earlier table left there.
    CGradient h(kBlack, 0xFF0000FF);
    // This first table puts blue in entry 4095, so that white found there after the second Rebuild
    // must have been written by it.
    h.Rebuild();
    EXPECT_EQ(h.m_anLut[4095], 0xFF0000FFu);
    // The position is changed behind the gradient's back through the raw array, so the test has to
    // mark the table stale itself.
    h.m_aPoints.GetData()[1].m_rPosition = 0.5f;
    h.m_fDirty = 1;
    h.Rebuild();
    EXPECT_EQ(h.m_anLut[2048], 0xFF0000FFu);
    EXPECT_EQ(h.m_anLut[3000], 0xFF7676FFu);
    EXPECT_EQ(h.m_anLut[4095], kWhite);
}

TEST(CGradient, PointsOnOneEntryOrOutOfOrder)
{
    CGradient g(kBlack, kWhite);
    // Both at entry 2048: the span between them writes nothing.
    ASSERT_EQ(g.AddPoint(CPixel(0xFFFF0000), 0.5f), 1);
    // The positions differ, so this is a second point and not a replacement, yet 0.50001 × 4095 =
    // 2047.54 also rounds to entry 2048.
    ASSERT_EQ(g.AddPoint(CPixel(0xFF00FF00), 0.50001f), 2);
    g.Rebuild();
    EXPECT_EQ(g.m_anLut[2047], 0xFFFF0000u);
    // Of two points on one entry the later one in the list gives the colour; red still reaches
    // full strength in the entry before.
    EXPECT_EQ(g.m_anLut[2048], 0xFF00FF00u);
    EXPECT_EQ(g.m_anLut[2049], 0xFF00FF00u);

    // Out of order after a read: the later point's entry starts the next span.
    gCMemFile stream;
    // AddPoint places points by position, while a stored record keeps the order it was written in,
    // so the unsorted list is brought in through Read.
    ASSERT_EQ(0, stream.WriteUint32(CGradient::kResourceType));
    ASSERT_EQ(0, stream.WriteUint32(1));
    ASSERT_EQ(0, stream.WriteFlag(0));
    ASSERT_EQ(0, stream.WriteInt32(0));
    ASSERT_EQ(0, stream.WriteInt32(2));
    ASSERT_EQ(0, stream.WriteReal(0.8f));
    ASSERT_EQ(0, stream.WriteUint32(0xFFFF0000));
    ASSERT_EQ(0, stream.WriteReal(0.2f));
    ASSERT_EQ(0, stream.WriteUint32(0xFF0000FF));
    ASSERT_EQ(0, stream.Rewind());
    CGradient h(kBlack, kWhite);
    ASSERT_EQ(h.Read(&stream), 0);
    h.Rebuild();
    // rnd(0.8 × 4095) = 3276, rnd(0.2 × 4095) = 819.
    EXPECT_EQ(h.m_anLut[100], 0xFF060000u);
    // The ramp from black to red runs up to entry 3276 and so crosses this one; blue here shows
    // that the last span wrote over it.
    EXPECT_EQ(h.m_anLut[819], 0xFF0000FFu);
    // 3181 entries past 819 out of 3276: 3181 × 256 / 3276 truncates to 248, which gives the 0xF8
    // in red and green on the way from blue to white.
    EXPECT_EQ(h.m_anLut[4000], 0xFFF8F8FFu);
}

TEST(CGradient, SmoothAndCubicFillings)
{
    CGradient g(kBlack, kWhite);
    // -1 chooses the smooth filling, which eases at both ends: entry 1000 is 0x25 where the
    // straight ramp has 0x3D, while entry 2047 is 0x7E in both.
    g.m_nInterpolation = -1;
    g.Rebuild();
    ExpectEntries(g, {{0, 0xFF000000}, {1, 0xFF000000}, {1000, 0xFF252525}, {2047, 0xFF7E7E7E},
                      {3000, 0xFFD3D3D3}, {4094, 0xFFFFFFFF}});
    EXPECT_EQ(g.m_anLut[4095], kWhite);

    // The Catmull-Rom segment from black to white with both outer points
    // doubled: 0.5 × (255t + 765t² − 510t³), symmetric about the middle.
    g.m_nInterpolation = 1;
    // Setting the filling directly does not mark the table stale, and the Rebuild above cleared
    // the mark.
    g.m_fDirty = 1;
    g.Rebuild();
    EXPECT_EQ(g.m_anLut[0], kBlack);
    // Here t is close to 0.25: 0.5 × (63.75 + 47.81 − 7.97) = 51.8, rounded to 52 = 0x34. The
    // mirrored entry below is 255 − 52 = 203 = 0xCB.
    EXPECT_EQ(g.m_anLut[1024], 0xFF343434u);
    EXPECT_EQ(g.m_anLut[4095 - 1024], 0xFFCBCBCBu);
    EXPECT_EQ(g.m_anLut[4095], kWhite);

    // An unknown filling writes nothing between the points.
    CGradient u(kBlack, kWhite);
    u.m_nInterpolation = 7;
    u.Rebuild();
    // The entry keeps the 0 it had from construction, while the points' own entries are still
    // written, as the white end shows.
    EXPECT_EQ(u.m_anLut[1000], 0u);
    EXPECT_EQ(u.m_anLut[4095], kWhite);
}

TEST(CGradient, GreyForm)
{
    CGradient g(kBlack, kWhite);
    // In this form an entry holds alpha in the top byte and one 16-bit grey in the low two. That
    // gives finer steps: entry 1 is already 0x000F, where the colour table is still black.
    g.m_fGrey16 = 1;
    g.Rebuild();
    EXPECT_EQ(g.m_anLut[0], 0xFF000000u);
    EXPECT_EQ(g.m_anLut[4095], 0xFF00FFFFu);
    ExpectEntries(g, {{1, 0xFF00000F}, {2048, 0xFF008007}, {4094, 0xFF00FFEE}});
    // A colour enters as ((r + g + b) / 3) × 257 with its alpha.
    CGradient c(0x80102030, 0x40FF0000);
    c.m_fGrey16 = 1;
    c.Rebuild();
    // 0x10 + 0x20 + 0x30 = 0x60, / 3 = 0x20, × 257 = 0x2020; 0xFF / 3 = 0x55.
    EXPECT_EQ(c.m_anLut[0], 0x80002020u);
    EXPECT_EQ(c.m_anLut[4095], 0x40005555u);
    // Alpha and grey are interpolated apart between entries.
    // Entries 100 and 101 are 0x7E00216C and 0x7E00216F: half way, the grey
    // gains floor(128 × 3 / 256) = 1 and the alpha stays.
    ExpectEntries(c, {{100, 0x7E00216C}, {101, 0x7E00216F}});
    EXPECT_EQ(c.GetInterpColour(100 * 256 + 128).Value(), 0x7E00216Du);

    // Drawn as opaque greys of the grey word's high byte.
    CImage image(4, 1);
    ASSERT_EQ(c.FillGradientImage(&image, 0, 0), 0);
    CImNav nav(&image);
    // Entry 0's grey word 0x2020 has the high byte 0x20.
    EXPECT_EQ(nav.Row(0)[0].Value(), 0xFF202020u);
}

TEST(CGradient, Lookups)
{
    // Rebuild is not called here: the first lookup finds the table stale and has to build it, or
    // it would answer 0.
    CGradient g(kBlack, kWhite);
    // One entry per step under 2048; at the range itself the zero entry.
    EXPECT_EQ(g.GetColourAtPoint(1L, 16L).Value(), 0xFF0F0F0Fu);
    // 16 × 4096 / 16 is entry 4096, the one left at 0, so a position equal to a small range gives
    // transparent black and not the white end.
    EXPECT_EQ(g.GetColourAtPoint(16L, 16L).Value(), 0u);
    // Interpolated from 2048 on, reaching entry 4095 at the range.
    EXPECT_EQ(g.GetColourAtPoint(3000L, 3000L).Value(), kWhite);
    // Position 0x7FF80: half way from entry 2047 (0x7E greys) to 2048 (0x80),
    // the weight 128 widened to 129.
    EXPECT_EQ(g.GetColourAtPoint(1500L, 3000L).Value(), 0xFF7F7F7Fu);
    // The float form reaches entry 4095 at 1.0, unlike the integer form with a small range.
    EXPECT_EQ(g.GetColourAtPoint(1.0f).Value(), kWhite);
    EXPECT_EQ(g.GetColourAtPoint(0.0f).Value(), kBlack);
    // Between two entries by a weight of 0..256.
    const CPixel half = g.GetInterpColour(2047 * 256 + 255);
    // The low byte of the argument is the weight and the rest the entry. A weight of 255 is
    // widened to 256, so the result is entry 2048 in full, with nothing left of entry 2047.
    EXPECT_EQ(half.Value(), 0xFF808080u);
    // Outside the range nothing is read beyond the table.
    EXPECT_EQ(g.GetColourAtPoint(-5L, 16L).Value(), kBlack);
    // Past the range the integer form stays on the zero entry, while the float form below stays on
    // the last colour.
    EXPECT_EQ(g.GetColourAtPoint(99L, 16L).Value(), 0u);
    // A range of zero or less gives the first colour, so no division by it can take place.
    EXPECT_EQ(g.GetColourAtPoint(5L, 0L).Value(), kBlack);
    EXPECT_EQ(g.GetColourAtPoint(5L, -3L).Value(), kBlack);
    EXPECT_EQ(g.GetColourAtPoint(1e9f).Value(), kWhite);
    EXPECT_EQ(g.GetColourAtPoint(std::numeric_limits<float>::quiet_NaN()).Value(), kBlack);
    EXPECT_EQ(g.GetInterpColour(0xFFFFFFFFu).Value(), kWhite);
}

TEST(CGradient, AddPoints)
{
    // AddPoint answers the index where the point now stands. A replaced point leaves the count
    // alone, so after three calls the last index is 3 and not 4.
    CGradient g(kBlack, kWhite);
    EXPECT_EQ(g.AddPoint(CPixel(0xFF112233), 0.25f), 1);
    EXPECT_EQ(g.AddPoint(CPixel(0xFF445566), 0.75f), 2);
    // At an existing position the point is replaced.
    EXPECT_EQ(g.AddPoint(CPixel(0xFF778899), 0.25f), 1);
    EXPECT_EQ(g.GetLastIndex(), 3);
    EXPECT_EQ(g.m_aPoints[1].m_pxColour.Value(), 0xFF778899u);
    // The ends.
    EXPECT_EQ(g.AddPoint(CPixel(0xFF0000FF), 0.0f), 0);
    EXPECT_EQ(g.AddPoint(CPixel(0xFFFF0000), 1.0f), 3);
    EXPECT_EQ(g.m_aPoints[3].m_pxColour.Value(), 0xFFFF0000u);
    // The integer form takes a position and a range: 1 of 2 is 0.5, which falls between 0.25 and
    // 0.75 and pushes the later points up by one.
    EXPECT_EQ(g.AddPoint(CPixel(0xFF000001), 1L, 2L), 2);
    EXPECT_EQ(g.GetLastIndex(), 4);
    // Positions outside the gradient place nothing.
    for (float bad : {-0.1f, 1.5f, std::numeric_limits<float>::quiet_NaN()})
        EXPECT_EQ(g.AddPoint(CPixel(0xFF000000), bad), -1);
    EXPECT_EQ(g.AddPoint(CPixel(0xFF000000), 5L, 0L), -1);
    EXPECT_EQ(g.GetLastIndex(), 4);

    EXPECT_EQ(g.IsPointAtPos(0.25f), 1);
    // Positions are compared exactly: the nearest floats around 0.25 already count as other
    // places.
    EXPECT_EQ(g.IsPointAtPos(0.2500001f), -1);
    EXPECT_EQ(g.IsPointAtPos(1L, 2L), 2);
    EXPECT_EQ(g.IsPointAtPos(0.3f), -1);
}

TEST(CGradient, AddAlphaColourAndNullPoints)
{
    CGradient g(kBlack, kWhite);
    // Read before the point is added, since the new point takes its colour from what the gradient
    // shows at that place and only its alpha from the caller.
    const CPixel mid = g.GetColourAtPoint(0.5f);
    EXPECT_EQ(g.AddAlphaPoint(128, 0.5f), 1);
    EXPECT_EQ(g.GetLastIndex(), 2);
    EXPECT_EQ(g.m_aPoints[1].m_pxColour.Value(), 0x80000000u | mid.Colour());
    EXPECT_EQ(g.m_aPoints[0].m_pxColour.Value(), kBlack);
    EXPECT_EQ(g.m_aPoints[2].m_pxColour.Value(), kWhite);
    // The lookup above built the table and cleared the mark, so this 1 was set by adding the
    // point.
    EXPECT_EQ(g.m_fDirty, 1);

    // Both ends have alpha 0x40, so the gradient does at every place between them. AddColourPoint
    // must keep that and drop the 0xFF passed with the colour.
    CGradient c(0x40000000, 0x40FFFFFF);
    EXPECT_EQ(c.AddColourPoint(CPixel(0xFFFF0000), 0.5f), 1);
    EXPECT_EQ(c.m_aPoints[1].m_pxColour.Value(), 0x40FF0000u);
    EXPECT_EQ(c.AddColourPoint(1L, 4L, CPixel(0xFF00FF00)), 1);
    EXPECT_EQ(c.m_aPoints[1].m_pxColour.Value() & 0xFFFFFF, 0x00FF00u);

    CGradient n(kBlack, kWhite);
    const CPixel shown = n.GetColourAtPoint(0.375f);
    // A null point takes both colour and alpha from the gradient at its place, so adding it leaves
    // the colour shown there as it was.
    EXPECT_EQ(n.AddNullPoint(3L, 8L), 1);
    EXPECT_EQ(n.m_aPoints[1].m_pxColour.Value(), shown.Value());
    EXPECT_EQ(n.m_aPoints[1].m_rPosition, 0.375f);
    // The table shows it at its own entry, rnd(0.375 × 4095) = 1536.
    n.Rebuild();
    EXPECT_EQ(n.m_anLut[1536], shown.Value());
    // This form takes the position and range first and the alpha last, the reverse of the float
    // form. 1 of 4 is 0.25, so the point goes in before the one at 0.375.
    EXPECT_EQ(n.AddAlphaPoint(1L, 4L, 0x20L), 1);
    EXPECT_EQ(n.m_aPoints[1].m_pxColour.A(), 0x20u);
}

TEST(CGradient, EditingPoints)
{
    CGradient g(kBlack, kWhite);
    for (float p : {0.2f, 0.4f, 0.6f})
        g.AddPoint(CPixel(0xFF808080), p);
    ASSERT_EQ(g.GetLastIndex(), 4);
    // Strictly between 0 and 5, the count.
    EXPECT_EQ(g.ClearPointsBetweenIndices(0, 5), 0);
    // Indices 1 to 4 went, the end point at 1 among them; the upper bound may equal the count for
    // this.
    EXPECT_EQ(g.GetLastIndex(), 0);

    CGradient h(kBlack, kWhite);
    for (float p : {0.2f, 0.4f, 0.6f})
        h.AddPoint(CPixel(0xFF808080), p);
    EXPECT_EQ(h.ClearPointsBetweenIndices(1, 3), 0);
    // Only index 2, the point at 0.4, lay strictly between, so the one at 0.6 moves down into its
    // place.
    EXPECT_EQ(h.GetLastIndex(), 3);
    EXPECT_EQ(h.m_aPoints[2].m_rPosition, 0.6f);
    // Refused with 6, as nothing lies between neighbours. The next two calls are refused for a
    // bound past the count and for a negative one, and the list stays as it is.
    EXPECT_EQ(h.ClearPointsBetweenIndices(3, 4), 6);
    EXPECT_EQ(h.ClearPointsBetweenIndices(1, 9), 6);
    EXPECT_EQ(h.ClearPointsBetweenIndices(-3, 1), 6);
    EXPECT_EQ(h.GetLastIndex(), 3);

    // SetColourAtIndex holds an index to the list, so 99 recolours the last point and -4 the
    // first. RemovePoint below ignores such an index instead, or it would delete an end.
    h.SetColourAtIndex(99, CPixel(0xFF123456));
    EXPECT_EQ(h.m_aPoints[3].m_pxColour.Value(), 0xFF123456u);
    h.SetColourAtIndex(-4, CPixel(0xFF654321));
    EXPECT_EQ(h.m_aPoints[0].m_pxColour.Value(), 0xFF654321u);
    h.RemovePoint(7);
    h.RemovePoint(-1);
    EXPECT_EQ(h.GetLastIndex(), 3);
    h.RemovePoint(1);
    EXPECT_EQ(h.GetLastIndex(), 2);

    CGradient copy(kWhite, kBlack);
    // Building the target's table clears its mark, so the 1 checked after the assignment comes
    // from the assignment.
    copy.Rebuild();
    h.m_fGrey16 = 1;
    h.m_nInterpolation = -1;
    copy = h;
    EXPECT_EQ(copy.GetLastIndex(), 2);
    EXPECT_EQ(copy.m_fGrey16, 1);
    EXPECT_EQ(copy.m_nInterpolation, -1);
    EXPECT_EQ(copy.m_fDirty, 1);
    EXPECT_EQ(copy.m_aPoints[2].m_pxColour.Value(), 0xFF123456u);
}

TEST(CGradient, AdjustHoldsChannelsInRange)
{
    CGradientPoint p;
    // Every channel starts at 0x80 = 128: 428 is held to 255, −172 to 0, 138 is 0x8A, and alpha
    // 128 − 129 is held to 0. Without the limit a channel would spill into its neighbour.
    p.SetPoint(CPixel(0x80808080), 0.5f);
    p.AdjustR(300);
    p.AdjustG(-300);
    p.AdjustB(10);
    p.AdjustA(-0x81);
    EXPECT_EQ(p.m_pxColour.Value(), 0x00FF008Au);
    p.AdjustA(255);
    p.AdjustR(-255);
    EXPECT_EQ(p.m_pxColour.Value(), 0xFF00008Au);
    EXPECT_EQ(p.m_rPosition, 0.5f);
}

TEST(CGradient, AddPointOnAnEmptyListAppends)
{
    gCMemFile stream;
    ASSERT_EQ(0, stream.WriteUint32(CGradient::kResourceType));
    ASSERT_EQ(0, stream.WriteUint32(1));
    ASSERT_EQ(0, stream.WriteFlag(0));
    ASSERT_EQ(0, stream.WriteInt32(0));
    ASSERT_EQ(0, stream.WriteInt32(0));
    ASSERT_EQ(0, stream.Rewind());
    CGradient g(kBlack, kWhite);
    ASSERT_EQ(g.Read(&stream), 0);
    // A count of 0 is a valid record and replaces the two points the gradient was made with, so
    // the last index is -1.
    EXPECT_EQ(g.GetLastIndex(), -1);
    g.Rebuild();
    // Without points: black to white over entries 0 to 4094.
    EXPECT_EQ(g.m_anLut[0], kBlack);
    EXPECT_EQ(g.m_anLut[4095], kWhite);
    EXPECT_EQ(g.AddPoint(CPixel(0xFF00FF00), 1.0f), 0);
    // Position 0 replaces the first point even though that one stands at 1.0, so the list still
    // holds a single point.
    EXPECT_EQ(g.AddPoint(CPixel(0xFF0000FF), 0.0f), 0);
    EXPECT_EQ(g.GetLastIndex(), 0);
    EXPECT_EQ(g.m_aPoints[0].m_pxColour.Value(), 0xFF0000FFu);
}

TEST(CGradient, AddPointThatFailsAnswersMinusOne)
{
    CGradient g(kBlack, kWhite);
    // Fill the list's room, so that the next insertion must grow it.
    for (float p = 0.1f; g.m_aPoints.GetSize() < g.m_aPoints.GetCapacity(); p += 0.01f)
        ASSERT_GE(g.AddPoint(CPixel(0xFF808080), p), 0);
    const long last = g.GetLastIndex();
    // Declared outside the block so that the checks run after memory works again; a failing check
    // needs memory for its message.
    long r;
    {
        // Allocations fail while this object lives. The list is full by now, so the insertion has
        // to ask for room and cannot get it.
        CFailingMemory failing;
        r = g.AddPoint(CPixel(0xFF808080), 0.05f);
    }
    EXPECT_EQ(r, -1);
    EXPECT_EQ(g.GetLastIndex(), last);
}

// Writes the stream form: tag, version, grey flag, filling, count, then position and colour of
// each point. The count is passed apart from the points so that a record can claim more than it
// holds.
void WriteRecord(gCStream& s, uint32_t tag, uint32_t version, int32_t grey, int32_t mode,
                 int32_t count, const std::vector<std::pair<float, uint32_t>>& points)
{
    EXPECT_EQ(0, s.WriteUint32(tag));
    EXPECT_EQ(0, s.WriteUint32(version));
    EXPECT_EQ(0, s.WriteFlag(grey));
    EXPECT_EQ(0, s.WriteInt32(mode));
    EXPECT_EQ(0, s.WriteInt32(count));
    for (const auto& [pos, colour] : points)
    {
        EXPECT_EQ(0, s.WriteReal(pos));
        EXPECT_EQ(0, s.WriteUint32(colour));
    }
}

TEST(CGradient, StreamRoundTrip)
{
    CGradient g(0x80112233, 0xFF445566);
    g.AddPoint(CPixel(0x12345678), 0.3f);
    g.m_fGrey16 = 1;
    g.m_nInterpolation = 1;
    gCMemFile stream;
    ASSERT_EQ(g.Write(&stream), 0);
    // Five fields of 4 bytes make 20, and each of the three points adds 4 for its position and 4
    // for its colour: 44 bytes.
    EXPECT_EQ(stream.Length(), 20 + 8 * 3);
    ASSERT_EQ(0, stream.Rewind());
    uint32_t tag = 0, version = 0;
    ASSERT_EQ(0, stream.ReadUint32(tag));
    ASSERT_EQ(0, stream.ReadUint32(version));
    EXPECT_EQ(tag, 0x67726164u);
    EXPECT_EQ(version, 1u);
    ASSERT_EQ(0, stream.Rewind());

    CGradient h(kBlack, kWhite);
    // Clears the mark first, so that the check after Read shows that reading sets it.
    h.Rebuild();
    ASSERT_EQ(h.Read(&stream), 0);
    EXPECT_EQ(h.m_fDirty, 1);
    EXPECT_EQ(h.m_fGrey16, 1);
    EXPECT_EQ(h.m_nInterpolation, 1);
    ASSERT_EQ(h.GetLastIndex(), 2);
    for (long i = 0; i <= 2; ++i)
    {
        EXPECT_EQ(h.m_aPoints[i].m_pxColour.Value(), g.m_aPoints[i].m_pxColour.Value());
        EXPECT_EQ(h.m_aPoints[i].m_rPosition, g.m_aPoints[i].m_rPosition);
    }
    g.Rebuild();
    h.Rebuild();
    EXPECT_EQ(std::vector<uint32_t>(g.m_anLut, g.m_anLut + 4097),
              std::vector<uint32_t>(h.m_anLut, h.m_anLut + 4097));
    EXPECT_EQ(g.Write(nullptr), 6);
    EXPECT_EQ(g.Read(nullptr), 6);
}

TEST(CGradient, StreamRecordsRefused)
{
    // The expected result is 6 for a wrong tag, a wrong version or a negative count, and 16 where
    // the stream ends before the points claimed.
    struct
    {
        uint32_t tag, version;
        int32_t count;
        size_t pointsStored;
        long result;
    } cases[] = {
        {CGradient::kResourceType, 2, 1, 1, 6},
        {0x67726165, 1, 1, 1, 6},
        {CGradient::kResourceType, 1, -1, 0, 6},
        // More points claimed than the record holds.
        {CGradient::kResourceType, 1, 1000000, 2, 16},
        {CGradient::kResourceType, 1, 0x7FFFFFFF, 0, 16},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(::testing::Message() << std::hex << "tag " << c.tag << std::dec << " version "
                                          << c.version << " count " << c.count);
        gCMemFile stream;
        WriteRecord(stream, c.tag, c.version, 1, -1, c.count,
                    std::vector<std::pair<float, uint32_t>>(c.pointsStored, {0.5f, 0xFF808080}));
        ASSERT_EQ(0, stream.Rewind());
        CGradient g(kBlack, kWhite);
        EXPECT_EQ(g.Read(&stream), c.result) << c.tag << " " << c.version << " " << c.count;
        // The gradient's own two points survive a refused record, also when some stored points had
        // been read before the data ran out.
        EXPECT_EQ(g.GetLastIndex(), 1);
        // The negative count is left out, because the grey flag stands before the count and has
        // been read by the time the count is refused.
        if (c.result == 6 && c.count >= 0)
        {
            EXPECT_EQ(g.m_fGrey16, 0) << "nothing changes before the tag and version match";
        }
    }
    // A record cut inside a point: the read's failure.
    gCMemFile cut;
    WriteRecord(cut, CGradient::kResourceType, 1, 0, 0, 2, {{0.1f, 0xFF000000}});
    // The second point gets its position but no colour.
    ASSERT_EQ(0, cut.WriteReal(0.9f));
    ASSERT_EQ(0, cut.Rewind());
    CGradient g(kBlack, kWhite);
    EXPECT_EQ(g.Read(&cut), 16);
}

TEST(CGradient, StoredPositionsAreHeldToTheRange)
{
    gCMemFile stream;
    WriteRecord(stream, CGradient::kResourceType, 1, 0, 0, 4,
                {{-0.5f, 0xFF0000FF},
                 {std::numeric_limits<float>::quiet_NaN(), 0xFF00FF00},
                 {0.5f, 0xFF808080},
                 {7.0f, 0xFFFF0000}});
    ASSERT_EQ(0, stream.Rewind());
    CGradient g(kBlack, kWhite);
    // Unheld, 7.0 × 4095 would be entry 28665, far beyond the table. Below 0 and not a number both
    // become 0, above 1 becomes 1.
    ASSERT_EQ(g.Read(&stream), 0);
    EXPECT_EQ(g.m_aPoints[0].m_rPosition, 0.0f);
    EXPECT_EQ(g.m_aPoints[1].m_rPosition, 0.0f);
    EXPECT_EQ(g.m_aPoints[2].m_rPosition, 0.5f);
    EXPECT_EQ(g.m_aPoints[3].m_rPosition, 1.0f);
    g.Rebuild();
    EXPECT_EQ(g.m_anLut[4095], 0xFFFF0000u);
    EXPECT_EQ(g.m_anLut[4096], 0u);
}

TEST(CGradient, FillGradientImage)
{
    CGradient g(kBlack, kWhite);
    CImage image(4, 8);
    // The second argument runs the gradient down the rows instead of along the columns. Row y of 8
    // takes entry y × 4096 / 8, so the last row shows entry 3584 and not the end colour.
    ASSERT_EQ(g.FillGradientImage(&image, 1, 0), 0);
    {
        CImNav nav(&image);
        for (int32_t y = 0; y < 8; ++y)
            for (int32_t x = 0; x < 4; ++x)
                EXPECT_EQ(nav.Row(y)[x].Value(), g.m_anLut[y * 512]) << x << "," << y;
    }
    ASSERT_EQ(g.FillGradientImage(&image, 0, 0), 0);
    {
        CImNav nav(&image);
        for (int32_t y = 0; y < 8; ++y)
            for (int32_t x = 0; x < 4; ++x)
                EXPECT_EQ(nav.Row(y)[x].Value(), g.m_anLut[x * 1024]);
    }
    // Half transparent over squares of 4 pixels: light grey where
    // (x ^ y) & 4, white elsewhere.
    CGradient clear(0x80000000, 0x80000000);
    CImage checked(8, 8);
    ASSERT_EQ(clear.FillGradientImage(&checked, 0, 1), 0);
    CImNav nav(&checked);
    const uint32_t onWhite = CPixel::Blend(0xFFFFFFFF, 0x80000000).Value();
    const uint32_t onGrey = CPixel::Blend(0xFFCCCCCC, 0x80000000).Value();
    // If both blends were equal, the checks of the pattern below would prove nothing.
    EXPECT_NE(onWhite, onGrey);
    EXPECT_EQ(nav.Row(0)[0].Value(), onWhite);
    EXPECT_EQ(nav.Row(0)[4].Value(), onGrey);
    EXPECT_EQ(nav.Row(4)[0].Value(), onGrey);
    EXPECT_EQ(nav.Row(7)[7].Value(), onWhite);
    // 3 ^ 5 = 6 has the 4 bit set, so this is a grey square; 7 ^ 7 = 0 above has not.
    EXPECT_EQ(nav.Row(3)[5].Value(), onGrey);

    CImage empty;
    EXPECT_EQ(g.FillGradientImage(&empty, 0, 0), 5);
    EXPECT_EQ(g.FillGradientImage(nullptr, 0, 0), 6);
}

// A resource block's data in a file of the test's temporary folder.
class CGradientResourceData : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The process id keeps test runs side by side from sharing a file. TMPDIR must be set in
        // the environment.
        m_sPath = std::string(std::getenv("TMPDIR")) + "/gradient-" + std::to_string(getpid()) + ".dat";
    }
    void TearDown() override { std::remove(m_sPath.c_str()); }
    // Writes the words and opens the file for reading.
    void Open(gCFile& file, const std::vector<uint32_t>& words)
    {
        std::vector<uint8_t> bytes;
        for (uint32_t w : words)
            Put(bytes, w);
        OpenBytes(file, bytes);
    }
    // The ASSERT lines leave only this helper when they fail; the calling test goes on.
    void OpenBytes(gCFile& file, const std::vector<uint8_t>& bytes)
    {
        FILE* f = std::fopen(m_sPath.c_str(), "wb");
        ASSERT_TRUE(f);
        // An empty vector may have no data pointer to hand over; the file is still created, with
        // no bytes in it.
        if (!bytes.empty())
            std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
        gCFRef ref{gCString(m_sPath.c_str())};
        ASSERT_EQ(file.Open(&ref, 1), 0);
    }
    // Low byte first, whatever the byte order of the machine.
    static void Put(std::vector<uint8_t>& out, uint32_t w)
    {
        for (int k = 0; k < 4; ++k)
            out.push_back(uint8_t(w >> (8 * k)));
    }
    // A chunk of the resource file: tag, size, then the id, the UTF-16 name
    // with CR LF and the data.
    static void Chunk(std::vector<uint8_t>& out, uint32_t tag, int32_t id, const std::u16string& name,
                      const std::vector<uint32_t>& data)
    {
        // Built apart because its size is written ahead of it. For "Sky" with five data words that
        // is 4 + 5 × 2 + 20 = 34 bytes, the id and line end included.
        std::vector<uint8_t> payload;
        Put(payload, uint32_t(id));
        for (char16_t c : name + u"\r\n")
        {
            payload.push_back(uint8_t(c));
            payload.push_back(uint8_t(c >> 8));
        }
        for (uint32_t w : data)
            Put(payload, w);
        Put(out, tag);
        Put(out, uint32_t(payload.size()));
        out.insert(out.end(), payload.begin(), payload.end());
    }
    // The alert text carries error 23 even where the call itself answers 16, so the result and the
    // message are checked apart.
    gCString Report(const char16_t* message)
    {
        gCString text;
        GetErrorString(23, &text);
        text += u'\n';
        text += message;
        return text;
    }
    static uint32_t Bits(float f)
    {
        uint32_t u;
        // Copies the bit pattern; a cast would convert the value and turn 0.5 into 0.
        std::memcpy(&u, &f, 4);
        return u;
    }

    std::string m_sPath;
    CHeadlessAlertService m_Alerts;
    // Declared after m_Alerts, so it is destroyed first and the service it points to outlives the
    // installation.
    CScopedService<CAlertService> m_Install{&m_Alerts};
};

TEST_F(CGradientResourceData, PointsMergeIntoTheGradient)
{
    gCFile file;
    // Resource data has no tag or version: a count, then for each point the colour before the
    // position, the reverse of the stream record's order.
    Open(file, {3, 0xFF0000FF, Bits(0.0f), 0xFF00FF00, Bits(0.5f), 0xFFFF0000, Bits(2.0f)});
    CGradient g(kBlack, kWhite);
    ASSERT_EQ(g.SetFromResData(&file), 0);
    ASSERT_EQ(g.GetLastIndex(), 2);
    EXPECT_EQ(g.m_aPoints[0].m_pxColour.Value(), 0xFF0000FFu);
    EXPECT_EQ(g.m_aPoints[1].m_pxColour.Value(), 0xFF00FF00u);
    EXPECT_EQ(g.m_aPoints[1].m_rPosition, 0.5f);
    // Beyond the end: held to 1, so it replaces the white end.
    EXPECT_EQ(g.m_aPoints[2].m_pxColour.Value(), 0xFFFF0000u);
    EXPECT_EQ(g.m_aPoints[2].m_rPosition, 1.0f);
    EXPECT_TRUE(m_Alerts.Shown().empty());
}

TEST_F(CGradientResourceData, FailuresAreReported)
{
    struct
    {
        std::vector<uint32_t> words;
        long result;
        const char16_t* message;
        // Compared with the last index, not the number of points: 1 means that just the two ends
        // are there.
        long pointsAfter;
    } cases[] = {
        {{}, 16, u"Error reading number of gradient items.", 1},
        {{uint32_t(-2)}, 23, u"Error reading number of gradient items.", 1},
        {{2, 0xFF00FF00, Bits(0.5f), 0xFF}, 16, u"Error reading gradient point colour.", 2},
        {{2, 0xFF00FF00, Bits(0.5f), 0xFF123456}, 16, u"Error reading gradient position.", 2},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(::testing::PrintToString(std::u16string(c.message)));
        // The fixture's service lives through all cases, so earlier alerts must go before the
        // count of one is checked.
        m_Alerts.Clear();
        gCFile file;
        Open(file, c.words);
        // A fourth word of 0xFF marks the case whose file is shortened after it is written, since
        // whole words cannot end inside a colour.
        if (c.words.size() == 4 && c.words[3] == 0xFF)
        {
            // Cut the colour of the second point to two bytes.
            ASSERT_EQ(0, file.Close());
            // 4 bytes of count and 8 of the first point leave 2 of the second point's colour.
            ASSERT_EQ(truncate(m_sPath.c_str(), 14), 0);
            gCFRef ref{gCString(m_sPath.c_str())};
            ASSERT_EQ(file.Open(&ref, 1), 0);
        }
        CGradient g(kBlack, kWhite);
        EXPECT_EQ(g.SetFromResData(&file), c.result);
        ASSERT_EQ(m_Alerts.Shown().size(), 1u);
        EXPECT_TRUE(m_Alerts.Shown()[0].message == Report(c.message));
        // What was placed before the failure stays.
        EXPECT_EQ(g.GetLastIndex(), c.pointsAfter);
    }

    // A point with nowhere to go.
    m_Alerts.Clear();
    gCFile file;
    Open(file, {1, 0xFF00FF00, Bits(0.5f)});
    CGradient g(kBlack, kWhite);
    g.RemovePoint(1);
    // The only point now stands at 0.25. The new one at 0.5 is neither an end nor before an
    // existing point, so AddPoint refuses it and the load answers 23.
    g.m_aPoints.GetData()[0].m_rPosition = 0.25f;
    EXPECT_EQ(g.SetFromResData(&file), 23);
    ASSERT_EQ(m_Alerts.Shown().size(), 1u);
    EXPECT_TRUE(m_Alerts.Shown()[0].message == Report(u"Error adding gradient point."));
}

TEST_F(CGradientResourceData, LoadsByIdAndByName)
{
    std::vector<uint8_t> bytes;
    // Another kind of block with the same id and name as the gradient wanted, placed before it:
    // the search must match the tag as well.
    Chunk(bytes, 0x696D6167, 7, u"Sky", {1, 2, 3});
    Chunk(bytes, CGradient::kResourceType, 5, u"Dusk", {1, 0xFF112233, Bits(0.5f)});
    Chunk(bytes, CGradient::kResourceType, 7, u"Sky",
          {2, 0xFF0000FF, Bits(0.0f), 0xFF00FF00, Bits(0.25f)});
    gCFile file;
    OpenBytes(file, bytes);

    CGradient* sky = CGradient::CreateFromRes(7L, &file, nullptr);
    ASSERT_NE(sky, nullptr);
    EXPECT_EQ(sky->GetResourceID(), 7);
    EXPECT_TRUE(sky->GetName() == u"Sky");
    // Two points are stored but three result: blue replaces the starting end, green is added and
    // the white end of the new gradient stays.
    ASSERT_EQ(sky->GetLastIndex(), 2);
    EXPECT_EQ(sky->m_aPoints[0].m_pxColour.Value(), 0xFF0000FFu);
    EXPECT_EQ(sky->m_aPoints[1].m_rPosition, 0.25f);
    EXPECT_EQ(sky->m_aPoints[2].m_pxColour.Value(), kWhite);
    delete sky;

    // By name, the search wrapping round from where the last load ended.
    CGradient* dusk = CGradient::CreateFromRes(gCString(u"Dusk"), &file, nullptr);
    ASSERT_NE(dusk, nullptr);
    EXPECT_EQ(dusk->GetResourceID(), 5);
    EXPECT_EQ(dusk->m_aPoints[1].m_pxColour.Value(), 0xFF112233u);
    // The caller owns what CreateFromRes returns.
    delete dusk;

    // Through an index, from a file left at its end.
    gCResourceIndex index;
    ASSERT_EQ(0, file.Rewind());
    ASSERT_EQ(index.SetupIndex(&file), 0);
    ASSERT_EQ(0, file.FastForward());
    CGradient g(kBlack, kWhite);
    EXPECT_EQ(g.GetFromRes(gCString(u"Sky"), &file, &index), 0);
    EXPECT_EQ(g.GetLastIndex(), 2);

    // A missing block gives 22 here, while CreateFromRes below answers a null pointer.
    EXPECT_EQ(g.GetFromRes(99L, &file, nullptr), 22);
    EXPECT_EQ(CGradient::CreateFromRes(gCString(u"Dawn"), &file, nullptr), nullptr);
    // The application's file, without an application.
    EXPECT_EQ(g.GetFromRes(7L, nullptr, nullptr), 6);
    gCFile closed;
    EXPECT_EQ(g.GetFromRes(7L, &closed, nullptr), 17);
    // A block that cannot be found or a file that cannot be used is told by the result alone; the
    // alerts are for damaged data.
    EXPECT_TRUE(m_Alerts.Shown().empty());
}
} // namespace
