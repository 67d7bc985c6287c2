/*
 * Checks the blurs of CBlur on synthetic images against hand-worked sides, a plain
 * reimplementation of the filter, and one another. A test fills an image with Noise or Line, blurs
 * it in place, reads it back row by row through Pixels or Levels, and compares the values with
 * what Reference, another form of the blur, or a copy taken beforehand gives. Later tests repeat
 * blurs with a thread pool in place, on several threads at once, and inside a rectangle. The
 * static CBlur::m_fWideSmallLanes is shared by the tests, so one that clears it has to set it
 * again before the next blur that relies on it.
 */
#include <algorithm>
#include <functional>
#include <iterator>
#include <memory>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "CBlur.h"
#include "CImNav.h"
#include "CImNav16.h"
#include "CImage.h"
#include "CImage16.h"
#include "CPoolForTest.h"
#include "CThreadGroup.h"
#include "CThreadPool.h"
#include "CThreadSettings.h"

// Named, so that its helpers never meet another file's in a unity build.
namespace blurtest
{
using Values = std::vector<uint32_t>;

// Copies the values out in row order, so pixel (x, y) is at index y * width + x; the tests that
// pick rows, columns or rectangles out of the result count on that layout. Being a copy, it stays
// as it was when the image is blurred afterwards.
Values Pixels(CImage& image)
{
    Values out;
    CImNav nav(&image);
    for (int32_t y = 0; y < nav.m_nHeight; ++y)
        for (int32_t x = 0; x < nav.m_nWidth; ++x)
            out.push_back(nav.Row(y)[x].Value());
    return out;
}

// Each 16-bit value is widened to uint32_t, so that results from both kinds of image share the
// type Values and can be compared with the same expected lists.
Values Levels(CImage16& image)
{
    Values out;
    CImNav16 nav(&image);
    for (int32_t y = 0; y < nav.m_nHeight; ++y)
        for (int32_t x = 0; x < nav.m_nWidth; ++x)
            out.push_back(nav.Row(y)[x]);
    return out;
}

void Noise(CImage& image, uint32_t seed)
{
    CImNav nav(&image);
    for (int32_t y = 0; y < nav.m_nHeight; ++y)
        for (int32_t x = 0; x < nav.m_nWidth; ++x)
        {
            // Unsigned arithmetic wraps at 32 bits, which makes the sequence the same on every run
            // for a given seed. Multiplier and addend are both odd, so the lowest bit merely flips
            // from step to step; the shift by 13 below mixes higher bits into the low ones before
            // they become a pixel.
            seed = seed * 1664525u + 1013904223u;
            nav.Row(y)[x] = CPixel(seed ^ (seed >> 13));
        }
}

void Noise(CImage16& image, uint32_t seed)
{
    CImNav16 nav(&image);
    for (int32_t y = 0; y < nav.m_nHeight; ++y)
        for (int32_t x = 0; x < nav.m_nWidth; ++x)
        {
            // The same sequence as for CImage, but the upper half of the state is stored, because
            // the low bits of such a generator repeat after few steps.
            seed = seed * 1664525u + 1013904223u;
            nav.Row(y)[x] = uint16_t(seed >> 16);
        }
}

// A 1-pixel-high image holding the values (optionally with other bits in the
// pixel), or a 1-pixel-wide one.
std::unique_ptr<CImage> Line(const Values& values, bool vertical, uint32_t extra = 0)
{
    // The bits of extra are ORed into each value, so they must not overlap the values: 0xABCD0000
    // goes with values in the low half, 0x1234 with values already shifted into the high half. A
    // test can then tell whether a blur of one half touched the other.
    const int32_t n = int32_t(values.size());
    std::unique_ptr<CImage> image(new CImage(vertical ? 1 : n, vertical ? n : 1));
    CImNav nav(image.get());
    for (int32_t i = 0; i < n; ++i)
        (vertical ? nav.Row(i)[0] : nav.Row(0)[i]) = CPixel(values[size_t(i)] | extra);
    return image;
}

// --- A plain reference of one side, straight from the definition ---
Values Reference(Values v, uint32_t step, uint32_t fraction, uint32_t round)
{
    // Step and fraction come from CBlur::LevelSteps. The first pass mixes each element with its
    // neighbours at distance n, weighted by the fraction; passes at n/2, n/4 and so on down to 1
    // follow with weights 1, 2, 1. Callers give round as 2 for rows and 0 for columns, since rows
    // round to nearest and columns cut off.
    const int64_t length = int64_t(v.size());
    if (length == 0)
        return v;
    uint64_t n = step;
    if (n > uint64_t(length))
    {
        // A step longer than the side is halved until it fits, and the first pass then takes its
        // full weight whatever the fraction was. A step of 128 over 8 elements becomes 8, with
        // 65536 >> 2 = 16384 for each neighbour and 32768 for the centre.
        fraction = 65536;
        while (n > uint64_t(length))
            n >>= 1;
    }
    // The two ends are taken once, before any pass, and stand for everything beyond the side in
    // all passes. For {100, 0, 0, 0} at radius 2 the spacing-2 pass turns the first element into
    // 75, yet the last pass reads 100 to its left: (100 + 150 + 25 + 2) >> 2 = 69. Reading the
    // filtered 75 there would give 63.
    const uint32_t e0 = v.front(), e1 = v.back();
    auto at = [&](const Values& old, int64_t j) {
        return j < 0 ? e0 : j >= length ? e1 : old[size_t(j)];
    };
    // The weights add up to exactly 65536, so a constant side is unchanged. With 16-bit values the
    // sum is at most 65536 * 65535 = 4294901760, which just fits uint32_t; wider values would
    // wrap. A fraction of 0 gives w = 0 and c = 65536, and the first pass changes nothing.
    const uint32_t w = fraction >> 2, c = 65536 - 2 * w;
    Values old = v;
    for (int64_t i = 0; i < length; ++i)
        v[size_t(i)] =
            (c * old[size_t(i)] + w * (at(old, i - int64_t(n)) + at(old, i + int64_t(n)))) >> 16;
    // Halving an unsigned 1 gives 0, which ends the loop. With n = 1 the loop does not run at all,
    // so the weighted pass above is the whole filter.
    for (uint64_t d = n / 2; d >= 1; d /= 2)
    {
        // Each pass reads from a copy of the previous result. Filtering in place would feed
        // already filtered elements into the ones after them.
        old = v;
        for (int64_t i = 0; i < length; ++i)
            v[size_t(i)] =
                (at(old, i - int64_t(d)) + 2 * old[size_t(i)] + at(old, i + int64_t(d)) + round) >>
                2;
    }
    return v;
}

// --- Level ---

TEST(CBlur, LevelOfARadius)
{
    struct SCase
    {
        float radius;
        uint32_t step;
        uint32_t fixed;
    };
    // The whole part of the level gives the step as a power of two; the rest, times 65536 and cut
    // off, gives the fixed fraction. Radius 0.5 has level 0.584962, hence step 1 and 0.584962 *
    // 65536 = 38336. Radii 1, 2 and 64 fall on whole levels and leave a fraction of 0.
    const SCase cases[] = {
        {0.5f, 1, 38336}, {1.0f, 2, 0},       {2.0f, 4, 0},
        {3.0f, 4, 38336}, {10.0f, 16, 21097}, {64.0f, 128, 0},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(::testing::Message() << "radius " << c.radius);
        uint32_t step = 0, fixed = 0;
        float fraction = 0;
        CBlur::LevelSteps(CBlur::Level(c.radius), step, fraction, fixed);
        EXPECT_EQ(step, c.step) << c.radius;
        EXPECT_EQ(fixed, c.fixed) << c.radius;
    }
    EXPECT_NEAR(CBlur::Level(0.5f), 0.584962f, 1e-6f);
}

// --- Known sides ---

TEST(CBlur, KnownRowsAndColumns)
{
    struct SCase
    {
        Values in;
        float radius;
        Values row;
        Values column; // empty: not stated
    };
    // Rows add 2 before the shift and columns do not, which {2, 0, 0} at radius 1 shows: the first
    // element is (2 + 4 + 0 + 2) >> 2 = 2 in a row but 6 >> 2 = 1 in a column. The weighted first
    // pass cuts off in both: 1000 at radius 0.5 gives (46368 + 9584) * 1000 >> 16 = 853, and its
    // neighbour 9584000 >> 16 = 146.
    const SCase cases[] = {
        {{0, 0, 4000, 0, 0}, 1.0f, {0, 1000, 2000, 1000, 0}, {}},
        {{2, 0, 0}, 1.0f, {2, 1, 0}, {1, 0, 0}},
        // The spacing-1 pass still sees 100, not 75, left of the first element.
        {{100, 0, 0, 0}, 2.0f, {69, 38, 19, 6}, {}},
        // A start wider than the side: spacing 8 with the full quarter weight.
        {{800, 0, 0, 0, 0, 0, 0, 0}, 100.0f, {597, 466, 378, 306, 250, 197, 147, 91}, {}},
        // One pass at spacing 1, weights 9584 and 46368.
        {{1000, 0, 0}, 0.5f, {853, 146, 0}, {}},
        {{1234}, 7.0f, {1234}, {1234}},
    };
    // The same side goes through every horizontal reading: low half, high half, both halves at
    // once and a 16-bit image. All four must give the one expected row.
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(::testing::Message() << "radius " << c.radius);
        // The low half, with a high half that must stay.
        auto low = Line(c.in, false, 0xABCD0000u);
        EXPECT_EQ(CBlur::GaussianBlurH(low.get(), c.radius, 0), 1);
        Values got;
        for (uint32_t p : Pixels(*low))
        {
            EXPECT_EQ(p >> 16, 0xABCDu);
            got.push_back(p & 0xFFFF);
        }
        EXPECT_EQ(got, c.row) << c.radius;

        // The high half, the same.
        Values shifted;
        for (uint32_t v : c.in)
            shifted.push_back(v << 16);
        auto high = Line(shifted, false, 0x1234u);
        EXPECT_EQ(CBlur::GaussianBlurH(high.get(), c.radius, 1), 1);
        got.clear();
        for (uint32_t p : Pixels(*high))
        {
            EXPECT_EQ(p & 0xFFFF, 0x1234u);
            got.push_back(p >> 16);
        }
        EXPECT_EQ(got, c.row) << c.radius;

        // Both halves and a 16-bit image.
        Values both;
        // Equal values in both halves must come out equal. A carry from the low half's sums into
        // the high half would make the halves differ below.
        for (uint32_t v : c.in)
            both.push_back(v << 16 | v);
        auto pair = Line(both, false);
        EXPECT_EQ(CBlur::GaussianBlur16x2H(pair.get(), c.radius), 1);
        got.clear();
        for (uint32_t p : Pixels(*pair))
        {
            EXPECT_EQ(p >> 16, p & 0xFFFF);
            got.push_back(p & 0xFFFF);
        }
        EXPECT_EQ(got, c.row) << c.radius;

        CImage16 words(int32_t(c.in.size()), 1);
        {
            CImNav16 n(&words);
            for (size_t i = 0; i < c.in.size(); ++i)
                n.Row(0)[i] = uint16_t(c.in[i]);
        }
        EXPECT_EQ(CBlur::GaussianBlurH(&words, c.radius), 1);
        EXPECT_EQ(Levels(words), c.row) << c.radius;

        if (!c.column.empty())
        {
            // A vertical Line with no extra bits, so whole pixels can be compared with the stated
            // column without masking.
            auto column = Line(c.in, true);
            EXPECT_EQ(CBlur::GaussianBlurV(column.get(), c.radius, 0), 1);
            EXPECT_EQ(Pixels(*column), c.column);
        }
    }
}

// Every reading and both directions against the plain definition, over
// sides of many lengths and radii, columns in groups of four and singly.
TEST(CBlur, KernelsMatchTheDefinition)
{
    const float radii[] = {0.3f, 0.5f, 1.0f, 1.5f, 2.0f, 3.0f, 5.5f, 16.0f, 37.0f, 1000.0f};
    const int32_t sizes[][2] = {{1, 1}, {2, 3}, {7, 5}, {9, 16}, {33, 17}, {64, 11}};
    uint32_t seed = 1;
    for (float radius : radii)
        for (const auto& size : sizes)
        {
            const int32_t w = size[0], h = size[1];
            uint32_t step, fixed;
            float fraction;
            // Step and fraction depend on the radius alone; Reference shortens the step itself
            // when a side is shorter, separately for rows of w and columns of h elements.
            CBlur::LevelSteps(CBlur::Level(radius), step, fraction, fixed);
            for (int form = 0; form < 4; ++form)
            {
                // Rows: low half, high half, both halves, 16-bit image.
                CImage image(w, h), columns(w, h);
                // Rows and columns get images of their own, so each direction is checked by itself
                // and not as the second half of a two-way blur. The noise fills all 32 bits, which
                // gives the half that a form leaves alone something to lose.
                Noise(image, ++seed);
                Noise(columns, ++seed);
                const Values in = Pixels(image), inColumns = Pixels(columns);
                CImage16 words(w, h), wordColumns(w, h);
                Noise(words, ++seed);
                Noise(wordColumns, ++seed);
                const Values inWords = Levels(words), inWordColumns = Levels(wordColumns);
                switch (form)
                {
                case 0:
                    CBlur::GaussianBlurH(&image, radius, 0);
                    CBlur::GaussianBlurV(&columns, radius, 0);
                    break;
                case 1:
                    CBlur::GaussianBlurH(&image, radius, 1);
                    CBlur::GaussianBlurV(&columns, radius, 1);
                    break;
                case 2:
                    CBlur::GaussianBlur16x2H(&image, radius);
                    CBlur::GaussianBlur16x2V(&columns, radius);
                    break;
                default:
                    CBlur::GaussianBlurH(&words, radius);
                    CBlur::GaussianBlurV(&wordColumns, radius);
                    break;
                }
                const Values out = Pixels(image), outColumns = Pixels(columns);
                const Values outWords = Levels(words), outWordColumns = Levels(wordColumns);
                for (int half = 0; half < 2; ++half)
                {
                    const int shift = half * 16;
                    // Forms 0 and 1 blur only the half of their own number and form 2 blurs both.
                    // The half that is not filtered is expected back exactly as it went in.
                    const bool filtered = form == 2 || form == half;
                    auto part = [shift](uint32_t p) { return (p >> shift) & 0xFFFF; };
                    if (form == 3)
                        break;
                    for (int32_t y = 0; y < h; ++y)
                    {
                        Values row;
                        for (int32_t x = 0; x < w; ++x)
                            row.push_back(part(in[size_t(y * w + x)]));
                        const Values expected = filtered ? Reference(row, step, fixed, 2) : row;
                        for (int32_t x = 0; x < w; ++x)
                            ASSERT_EQ(part(out[size_t(y * w + x)]), expected[size_t(x)])
                                << "form " << form << " r " << radius << " row " << y;
                    }
                    for (int32_t x = 0; x < w; ++x)
                    {
                        Values column;
                        for (int32_t y = 0; y < h; ++y)
                            column.push_back(part(inColumns[size_t(y * w + x)]));
                        const Values expected =
                            filtered ? Reference(column, step, fixed, 0) : column;
                        for (int32_t y = 0; y < h; ++y)
                            ASSERT_EQ(part(outColumns[size_t(y * w + x)]), expected[size_t(y)])
                                << "form " << form << " r " << radius << " column " << x;
                    }
                }
                // Only form 3 blurs the 16-bit images, so only there are they compared with
                // Reference; the other forms were checked half by half above.
                if (form != 3)
                    continue;
                for (int32_t y = 0; y < h; ++y)
                {
                    const Values row(inWords.begin() + y * w, inWords.begin() + (y + 1) * w);
                    const Values expected = Reference(row, step, fixed, 2);
                    for (int32_t x = 0; x < w; ++x)
                        ASSERT_EQ(outWords[size_t(y * w + x)], expected[size_t(x)]);
                }
                for (int32_t x = 0; x < w; ++x)
                {
                    Values column;
                    for (int32_t y = 0; y < h; ++y)
                        column.push_back(inWordColumns[size_t(y * w + x)]);
                    const Values expected = Reference(column, step, fixed, 0);
                    for (int32_t y = 0; y < h; ++y)
                        ASSERT_EQ(outWordColumns[size_t(y * w + x)], expected[size_t(y)]);
                }
            }
        }
}

// --- Early exits ---

// The small-image form, sixteen and eight values at a time, against the
// general one: random values (noise, and
// sparse discs as the watercolour's map holds) over sizes from one pixel
// to wider than the first step, radii whose first pass weighs nothing
// (powers of two), little, or spans the image, and a navigator onto part
// of a larger image.
TEST(CBlur, SmallFormGivesTheGeneralBytes)
{
    struct SCase
    {
        int32_t w, h;
        float radius;
    };
    std::vector<SCase> cases = {{1, 1, 3.0f},   {1, 9, 2.5f},   {9, 1, 2.5f},  {2, 2, 0.3f},    {7, 5, 1.0f},
                                {54, 54, 8.8f}, {80, 80, 6.6f}, {80, 80, 4.0f}, {33, 17, 40.0f}, {17, 33, 16.0f},
                                {64, 3, 11.3f}, {3, 64, 0.75f}, {100, 90, 2.01f}};
    // Images of 8 to 16 values either way, a row to a vector, at radii whose
    // widest pass is each of the distances, weighted or not, and wider than
    // the image.
    for (const int32_t w : {8, 9, 14, 16})
        for (const int32_t h : {8, 13, 14, 16})
            for (const float radius : {0.3f, 0.6f, 0.75f, 1.0f, 1.3f, 1.7f, 2.0f, 2.01f, 2.5f, 3.0f, 3.3f, 4.0f, 5.0f,
                                       6.6f, 8.0f, 8.8f, 11.3f, 16.0f, 23.0f, 40.0f})
                cases.push_back({w, h, radius});
    // Rows of two to five vectors, the last one full or holding one value
    // to fifteen, at passes along them that reach within a vector, to the
    // next and past the next.
    for (const int32_t w : {17, 24, 31, 32, 33, 47, 54, 63, 64, 65, 79, 80})
        for (const int32_t h : {8, 15, 54, 80})
            for (const float radius : {0.6f, 2.01f, 3.3f, 8.8f, 16.0f, 23.0f, 40.0f, 90.0f})
                cases.push_back({w, h, radius});
    uint32_t seed = 1;
    for (const SCase& c : cases)
        for (int sparse = 0; sparse < 2; ++sparse)
        {
            // Each image is 6 wider and 4 higher than the case, which leaves a border of 3 columns
            // left and right and 2 rows above and below the part that is blurred.
            CImage16 general(c.w + 6, c.h + 4), small(c.w + 6, c.h + 4);
            Noise(general, seed++);
            if (sparse)
            {
                CImNav16 nav(&general);
                for (int32_t y = 0; y < nav.m_nHeight; ++y)
                    for (int32_t x = 0; x < nav.m_nWidth; ++x)
                    {
                        // The disc sits in the middle across and a third of the way down, so
                        // mirrored rows or columns would not go unnoticed. For 54 x 54 the limit
                        // is 2916 / 8 = 364, a radius of about 19; for 1 x 1 it is 0 and no pixel
                        // is set.
                        const int32_t dx = x - nav.m_nWidth / 2, dy = y - nav.m_nHeight / 3;
                        nav.Row(y)[x] = dx * dx + dy * dy < c.w * c.h / 8 ? 65535 : 0;
                    }
            }
            {
                CImNav16 from(&general), to(&small);
                for (int32_t y = 0; y < from.m_nHeight; ++y)
                    std::copy(from.Row(y), from.Row(y) + from.m_nWidth, to.Row(y));
            }
            // A third copy, taken before any blur, for the run with eight values at a time. All
            // three images have to start from the same values for the comparison below to mean
            // anything.
            CImage16 narrow(c.w + 6, c.h + 4);
            {
                CImNav16 from(&small), to(&narrow);
                for (int32_t y = 0; y < from.m_nHeight; ++y)
                    std::copy(from.Row(y), from.Row(y) + from.m_nWidth, to.Row(y));
            }
            const gCRect part(3, 2, 3 + c.w, 2 + c.h);
            CImNav16 a(&general, &part), b(&small, &part), d(&narrow, &part);
            // Both the answers and the pixels have to agree: the small form is expected to return
            // what the general one returns for the same part and radius.
            ASSERT_EQ(CBlur::GaussianBlur(a, c.radius), CBlur::GaussianBlurSmall(b, c.radius));
            // Eight values at a time, where the processor would take sixteen.
            CBlur::m_fWideSmallLanes = false;
            ASSERT_EQ(CBlur::GaussianBlurSmall(d, c.radius), 1);
            CBlur::m_fWideSmallLanes = true;
            // These navigators cover the whole images, border included. A vector store that ran
            // past the edge of the part would change the noise or disc around it and show up here,
            // even if the part itself were right.
            CImNav16 x(&general), y(&small), z(&narrow);
            for (int32_t row = 0; row < x.m_nHeight; ++row)
            {
                ASSERT_TRUE(std::equal(x.Row(row), x.Row(row) + x.m_nWidth, y.Row(row)))
                    << c.w << "x" << c.h << " radius " << c.radius << " sparse " << sparse << " row " << row;
                ASSERT_TRUE(std::equal(x.Row(row), x.Row(row) + x.m_nWidth, z.Row(row)))
                    << c.w << "x" << c.h << " radius " << c.radius << " sparse " << sparse << " row " << row
                    << ", eight at a time";
            }
        }
}

// The stretched small form against the small form and a stretch apart
// (v · 65535 / the largest, rounded down), on rows of one to five vectors:
// noise, sparse discs, values far below 65535 (so the scale is large), an
// image of 0s and one of 65535s, which are left as blurred; and the images
// the vectors do not take, left as they were.
TEST(CBlur, StretchedSmallFormGivesTheBlurStretched)
{
    enum EFill
    {
        eNoise,
        eSparse,
        eFaint,
        eZeros,
        eFull
    };
    // The field taken says whether the call is expected to do the work. A side of 7 or 81 and a
    // radius of 0 are refused, while sides from 8 to 80 are accepted, so a caller has to look at
    // the answer and blur by another form when it is false.
    struct SCase
    {
        int32_t w, h;
        float radius;
        EFill fill;
        bool taken;
    };
    const SCase cases[] = {
        {8, 8, 1.0f, eNoise, true},     {14, 14, 2.01f, eSparse, true},  {16, 13, 8.8f, eFaint, true},
        {14, 14, 3.3f, eZeros, true},   {14, 14, 3.3f, eFull, true},     {17, 8, 0.6f, eNoise, true},
        {33, 40, 16.0f, eSparse, true}, {54, 54, 8.8f, eSparse, true},   {54, 54, 8.8f, eFaint, true},
        {63, 20, 3.3f, eNoise, true},   {80, 80, 6.6f, eSparse, true},   {80, 80, 40.0f, eFaint, true},
        {54, 54, 2.0f, eZeros, true},   {79, 15, 23.0f, eFull, true},    {7, 8, 2.0f, eNoise, false},
        {8, 7, 2.0f, eNoise, false},    {81, 20, 2.0f, eNoise, false},   {20, 81, 2.0f, eNoise, false},
        {14, 14, 0.0f, eNoise, false},
    };
    uint32_t seed = 7;
    for (const SCase& c : cases)
    {
        CImage16 blurred(c.w + 6, c.h + 4), stretched(c.w + 6, c.h + 4);
        Noise(blurred, seed++);
        const gCRect part(3, 2, 3 + c.w, 2 + c.h);
        {
            // Only the part gets the fill; the border keeps its noise. The largest value that sets
            // the scale must therefore come from the part alone, since a bright border pixel would
            // give the faint images a wrong scale.
            CImNav16 nav(&blurred, &part);
            for (int32_t y = 0; y < nav.m_nHeight; ++y)
                for (int32_t x = 0; x < nav.m_nWidth; ++x)
                {
                    uint16_t& v = nav.Row(y)[x];
                    const int32_t dx = x - nav.m_nWidth / 2, dy = y - nav.m_nHeight / 3;
                    const bool inside = dx * dx + dy * dy < c.w * c.h / 8;
                    v = c.fill == eSparse ? (inside ? 65535 : 0)
                        : c.fill == eFaint ? uint16_t(v % 300)
                        : c.fill == eZeros ? 0
                        : c.fill == eFull  ? 65535
                                           : v;
                }
        }
        {
            CImNav16 from(&blurred), to(&stretched);
            for (int32_t y = 0; y < from.m_nHeight; ++y)
                std::copy(from.Row(y), from.Row(y) + from.m_nWidth, to.Row(y));
        }
        // Taken after the fill and before the call, so that a refusal can be shown to have left
        // every pixel alone, border included.
        const Values before = Levels(stretched);
        CImNav16 a(&blurred, &part), b(&stretched, &part);
        ASSERT_EQ(CBlur::GaussianBlurSmallStretched(b, c.radius), c.taken) << c.w << "x" << c.h;
        if (!c.taken)
        {
            EXPECT_EQ(Levels(stretched), before) << c.w << "x" << c.h;
            continue;
        }
        ASSERT_EQ(CBlur::GaussianBlurSmall(a, c.radius), 1);
        // The expected result is made in two separate steps, the plain small blur and then a scan
        // for its largest value. The scan has to follow the blur, because blurring lowers peaks
        // and the scale is set by what is left.
        uint32_t most = 0;
        for (int32_t y = 0; y < a.m_nHeight; ++y)
            for (int32_t x = 0; x < a.m_nWidth; ++x)
                most = std::max<uint32_t>(most, a.Row(y)[x]);
        // A largest value of 0 would divide by zero, and 65535 already fills the range. Otherwise,
        // with a largest value of 299, a 150 becomes 150 * 65535 / 299 = 32877, and 299 itself
        // becomes 65535. No value exceeds the largest, so the result fits 16 bits.
        if (most != 0 && most != 65535)
            for (int32_t y = 0; y < a.m_nHeight; ++y)
                for (int32_t x = 0; x < a.m_nWidth; ++x)
                    a.Row(y)[x] = uint16_t(uint64_t(a.Row(y)[x]) * 65535u / most);
        EXPECT_EQ(Levels(stretched), Levels(blurred)) << c.w << "x" << c.h << " radius " << c.radius;
    }
    // Where a test clears the wide lanes the vectors take nothing.
    CBlur::m_fWideSmallLanes = false;
    CImage16 image(14, 14);
    Noise(image, 3);
    const Values before = Levels(image);
    CImNav16 nav(&image);
    // The answer is stored and checked only once the flag is set again. The size and radius would
    // be accepted with the wide lanes on, so a false here comes from the flag.
    const bool taken = CBlur::GaussianBlurSmallStretched(nav, 3.0f);
    CBlur::m_fWideSmallLanes = true;
    EXPECT_FALSE(taken);
    EXPECT_EQ(Levels(image), before);
}

// A radius of zero, next to zero or below zero counts as done: the forms answer 1, as after a real
// blur, and leave the image alone. The answer therefore does not tell a caller whether pixels were
// changed.
TEST(CBlur, TinyRadiusChangesNothing)
{
    CImage image(9, 7);
    Noise(image, 3);
    const Values before = Pixels(image);
    CImage16 words(9, 7);
    Noise(words, 4);
    const Values wordsBefore = Levels(words);
    using Form = std::function<long(float)>;
    // The lambdas work on the same two images by reference, and both images are compared after
    // each call. A form that changed anything would be caught at its own index first.
    const Form forms[] = {
        [&](float r) { return CBlur::GaussianBlur(&image, r, 0); },
        [&](float r) { return CBlur::GaussianBlur(&image, r, 1); },
        [&](float r) { return CBlur::GaussianBlurH(&image, r, 0); },
        [&](float r) { return CBlur::GaussianBlurV(&image, r, 1); },
        [&](float r) { return CBlur::GaussianBlur16x2(&image, r); },
        [&](float r) { return CBlur::GaussianBlur16x2H(&image, r); },
        [&](float r) { return CBlur::GaussianBlur16x2V(&image, r); },
        [&](float r) { return CBlur::GaussianBlur24(&image, r); },
        [&](float r) { return CBlur::GaussianBlur24V(&image, r); },
        [&](float r) { return CBlur::GaussianBlurRGB(&image, r); },
        [&](float r) { return CBlur::GaussianBlurRGBV(&image, r); },
        [&](float r) { return CBlur::GaussianBlurRGBA(&image, r); },
        [&](float r) { return CBlur::GaussianBlurRGBAH(&image, r); },
        [&](float r) { return CBlur::GaussianBlur(&words, r); },
        [&](float r) { return CBlur::GaussianBlurV(&words, r); },
    };
    for (float radius : {0.0f, 0.0000005f, -3.0f})
        for (size_t i = 0; i < std::size(forms); ++i)
        {
            EXPECT_EQ(forms[i](radius), 1) << i;
            EXPECT_EQ(Pixels(image), before) << i;
            EXPECT_EQ(Levels(words), wordsBefore) << i;
        }
}

// Two early exits meet here: a radius too small to blur answers 1, and nothing to blur answers 0.
// Where both hold, the answer shows which is tested first, and that is part of what callers see.
TEST(CBlur, NavigatorsWithoutPixels)
{
    CImage empty;
    CImNav nav(&empty);
    CImage16 empty16;
    CImNav16 nav16(&empty16);
    // The order of the two exits differs by form.
    EXPECT_EQ(CBlur::GaussianBlur(nav, 0.0f, 0), 1);
    // With an empty navigator and radius 0, the horizontal form looks at the radius first and
    // gives 1, while the vertical one below looks at the pixels first and gives 0. Reordering the
    // exits in either would break these lines.
    EXPECT_EQ(CBlur::GaussianBlurH(nav, 0.0f, 0), 1);
    EXPECT_EQ(CBlur::GaussianBlurV(nav, 0.0f, 0), 0);
    EXPECT_EQ(CBlur::GaussianBlur16x2(nav, 0.0f), 1);
    EXPECT_EQ(CBlur::GaussianBlur(nav16, 0.0f), 0);
    // The same blur called with an image instead of a navigator answers 0 for radius 0, because
    // here the missing pixels are noticed first. GaussianBlur24 below goes the other way and
    // answers 1.
    EXPECT_EQ(CBlur::GaussianBlur(&empty, 0.0f, 0), 0);
    EXPECT_EQ(CBlur::GaussianBlur24(&empty, 0.0f), 1);
    EXPECT_EQ(CBlur::GaussianBlur24(&empty, 2.0f), 0);
    EXPECT_EQ(CBlur::GaussianBlur(nav, 2.0f, 1), 0);
    EXPECT_EQ(CBlur::GaussianBlur16x2V(nav, 2.0f), 0);
    EXPECT_EQ(CBlur::GaussianBlurRGB(nav, 2.0f), 0);
    EXPECT_EQ(CBlur::GaussianBlurRGBA(&empty, 2.0f), 0);
    // The cast chooses the 16-bit overload, which a bare nullptr could not do. A null image is
    // answered with 0, like an empty one.
    EXPECT_EQ(CBlur::GaussianBlur(static_cast<CImage16*>(nullptr), 2.0f), 0);
    EXPECT_EQ(CBlur::GaussianBlur(&empty16, 0.0f), 0);

    // An empty rectangle holds no pixels either.
    CImage image(5, 5);
    // Left and right are both 2, so the rectangle has height 2 but no width.
    const gCRect none(2, 2, 2, 4);
    CImNav flat(&image, &none);
    EXPECT_EQ(CBlur::GaussianBlur(flat, 2.0f, 0), 0);
    EXPECT_EQ(CBlur::GaussianBlurRGB(&image, 2.0f, &none), 0);
}

// The weights of each pass add up to a power of two that the shift divides out again, so a
// constant v comes back exactly: (4v + 2) >> 2 is v. An overflow, a lost carry or a wrong weight
// at the border would show as a changed pixel. Radius 300 also covers a step far wider than the
// image.
TEST(CBlur, ConstantImagesStayConstant)
{
    for (float radius : {0.4f, 1.0f, 2.5f, 9.0f, 300.0f})
    {
        CImage image(23, 19);
        // The two halves, 0xC8FF and 0x0137, and all four bytes differ, so mixing up halves or
        // channels would show. The blurs run one after another on the same image, each of which
        // must hand it on unchanged.
        CImNav(&image).Fill(CPixel(0xC8FF0137));
        EXPECT_EQ(CBlur::GaussianBlur(&image, radius, 0), 1);
        EXPECT_EQ(CBlur::GaussianBlur(&image, radius, 1), 1);
        EXPECT_EQ(CBlur::GaussianBlur16x2(&image, radius), 1);
        EXPECT_EQ(CBlur::GaussianBlurRGBA(&image, radius), 1);
        EXPECT_EQ(CBlur::GaussianBlurRGB(&image, radius), 1);
        EXPECT_EQ(Pixels(image), Values(23 * 19, 0xC8FF0137u)) << radius;

        // 24 bits: the whole value, also at the top of its range.
        CImage full(23, 19);
        CImNav(&full).Fill(CPixel(0xFFFFFFFF));
        EXPECT_EQ(CBlur::GaussianBlur24(&full, radius), 1);
        EXPECT_EQ(Pixels(full), Values(23 * 19, 0xFFFFFFFFu)) << radius;

        CImage16 words(23, 19);
        CImNav16(&words).Fill(0xFFFF);
        EXPECT_EQ(CBlur::GaussianBlur(&words, radius), 1);
        EXPECT_EQ(Levels(words), Values(23 * 19, 0xFFFFu)) << radius;
    }
}

// --- 24-bit values ---

TEST(CBlur, TwentyFourBitValues)
{
    // The middle is (0 + 0 + 4000000 + 2) >> 2 = 1000000. The last element also stands for its
    // missing right neighbour, so it becomes (0 + 8000000 + 4000000 + 2) >> 2 = 3000000.
    auto row = Line({0, 0, 4000000}, false);
    EXPECT_EQ(CBlur::GaussianBlur24H(row.get(), 1.0f), 1);
    EXPECT_EQ(Pixels(*row), Values({0, 1000000, 3000000}));

    // The top byte is not part of the value and stays as it was.
    auto withAlpha = Line({0, 0, 4000000}, false, 0xFF000000u);
    EXPECT_EQ(CBlur::GaussianBlur24H(withAlpha.get(), 1.0f), 1);
    EXPECT_EQ(Pixels(*withAlpha),
              Values({0xFF000000u, 0xFF000000u | 1000000, 0xFF000000u | 3000000}));

    // Each pixel has a different top byte, so one that was blurred, cleared or copied from a
    // neighbour would be found out.
    auto column = Line({0x7F000000u | 0, 0x01000000u | 0, 0x80000000u | 4000000}, true);
    EXPECT_EQ(CBlur::GaussianBlur24V(column.get(), 1.0f), 1);
    const Values out = Pixels(*column);
    EXPECT_EQ(out[0] >> 24, 0x7Fu);
    EXPECT_EQ(out[1] >> 24, 0x01u);
    EXPECT_EQ(out[2] >> 24, 0x80u);
    // Columns truncate: (0 + 0 + 4000000) / 4, (0 + 8000000 + 4000000) / 4.
    EXPECT_EQ(out[1] & 0xFFFFFF, 1000000u);
    EXPECT_EQ(out[2] & 0xFFFFFF, 3000000u);
}

// --- Threads ---

TEST(CBlur, SplitBands)
{
    struct SCase
    {
        int32_t side;
        long processors;
        std::vector<int32_t> counts;
    };
    // The bands are equally wide apart from the last, which takes what is left: 100 on 4
    // processors gives six bands of 15, making 90, and one of 10. Short sides get fewer bands
    // instead of very narrow ones, so 10 on 8 processors is split into only 4, 4 and 2.
    const SCase cases[] = {
        {100, 4, {15, 15, 15, 15, 15, 15, 10}},
        {100, 1, {51, 49}},
        {100, 2, {26, 26, 26, 22}},
        {10, 8, {4, 4, 2}},
        {14, 3, {4, 4, 4, 2}},
        {4096, 16, {586, 586, 586, 586, 586, 586, 580}},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(::testing::Message()
                     << "side " << c.side << ", " << c.processors << " processors");
        // SplitBands writes its records into the caller's array and returns how many it used; the
        // array is sized by kMaxJobs to hold them.
        CBlur::SThreadData jobs[CBlur::kMaxJobs];
        const long n = CBlur::SplitBands(c.side, c.processors, jobs);
        std::vector<int32_t> counts;
        int32_t first = 0;
        for (long j = 0; j < n; ++j)
        {
            // Each band has to start where the one before ended, and the total must equal the
            // side. Together this rules out gaps, which would stay unblurred, and overlaps, which
            // two jobs would write at once.
            EXPECT_EQ(jobs[j].nFirst, first);
            first += jobs[j].nCount;
            counts.push_back(jobs[j].nCount);
        }
        EXPECT_EQ(counts, c.counts) << c.side << " on " << c.processors;
        EXPECT_EQ(first, c.side);
    }
}

// Splitting a blur into bands must not change a single value. Each size and radius is blurred once
// before a pool is made, and that result is the measure for all the pool settings that follow.
TEST(CBlur, ThreadedEqualsUnthreaded)
{
    struct SSize
    {
        int32_t w, h;
    };
    const SSize sizes[] = {{61, 53}, {100, 100}, {16, 300}, {9, 9}, {300, 240}};
    for (const SSize s : sizes)
        for (float radius : {1.7f, 6.0f, 40.0f})
        {
            CImage source(s.w, s.h);
            Noise(source, uint32_t(s.w * 31 + s.h));
            CImage16 source16(s.w, s.h);
            Noise(source16, uint32_t(s.h));
            // Runs the four 32-bit forms, each on a fresh copy of the source, and appends their
            // pixels to one list; the 16-bit result goes into the second. Starting from copies
            // matters because the blurs work in place and would otherwise build on each other.
            auto run = [&](Values& out, Values& out16)
            {
                out.clear();
                for (int form = 0; form < 4; ++form)
                {
                    CImage image(&source);
                    switch (form)
                    {
                    case 0:
                        EXPECT_EQ(CBlur::GaussianBlur(&image, radius, 0), 1);
                        break;
                    case 1:
                        EXPECT_EQ(CBlur::GaussianBlur(&image, radius, 1), 1);
                        break;
                    case 2:
                        EXPECT_EQ(CBlur::GaussianBlur16x2(&image, radius), 1);
                        break;
                    default:
                        EXPECT_EQ(CBlur::GaussianBlurRGBA(&image, radius), 1);
                        break;
                    }
                    const Values p = Pixels(image);
                    out.insert(out.end(), p.begin(), p.end());
                }
                CImage16 words(s.w, s.h);
                {
                    CImNav16 to(&words), from(&source16);
                    for (int32_t y = 0; y < s.h; ++y)
                        for (int32_t x = 0; x < s.w; ++x)
                            to.Row(y)[x] = from.Row(y)[x];
                }
                EXPECT_EQ(CBlur::GaussianBlur(&words, radius), 1);
                out16 = Levels(words);
            };
            Values expected, expected16;
            run(expected, expected16);
            const struct
            {
                long processors;
                long multiThreadEnabled;
            } settings[] = {{1, 1}, {2, 1}, {4, 1}, {8, 1}, {4, 0}};
            for (const auto& setting : settings)
            {
                SCOPED_TRACE(::testing::Message() << s.w << "x" << s.h << " r " << radius << " p "
                                                  << setting.processors << " switch "
                                                  << setting.multiThreadEnabled);
                // The pool lives for one setting only, so the thread count read below belongs to
                // the blurs just run and not to an earlier setting.
                CPoolForTest pool(setting.processors, setting.multiThreadEnabled);
                Values got, got16;
                run(got, got16);
                EXPECT_EQ(got, expected);
                EXPECT_EQ(got16, expected16);
                if (!setting.multiThreadEnabled)
                {
                    EXPECT_EQ(pool.Pool().GetThreadCount(), 0) << "switched off, yet split";
                }
                else if (setting.processors > 1 && s.w >= 16 && s.h >= 16)
                {
                    // Equal results alone would also be reached by never splitting, so the count
                    // has to show that workers were really used. The 9 x 9 image is left out by
                    // the test on the sides, as nothing is demanded of so small a blur.
                    EXPECT_GT(pool.Pool().GetThreadCount(), 0);
                }
            }
        }
}

// A blur started on a worker runs its jobs there, and blurs on several
// threads at once keep to their own job records.
TEST(CBlur, BlursFromSeveralThreadsAtOnce)
{
    CImage source(64, 48);
    Noise(source, 5);
    CImage reference(&source);
    CBlur::GaussianBlur16x2(&reference, 5.0f);
    const Values expected = Pixels(reference);

    CPoolForTest pool(4);
    // Six blurs on a pool set up for four processors, each of which may itself want to split into
    // jobs on the same pool.
    constexpr int kBlurs = 6;
    std::vector<CImage*> images;
    for (int i = 0; i < kBlurs; ++i)
        images.push_back(new CImage(&source));
    // Declared after the pool, so it is destroyed before the pool it points to.
    CThreadGroup group(&pool.Pool());
    for (CImage* image : images)
        ASSERT_EQ(group.RunThread([](void* p)
                                  { CBlur::GaussianBlur16x2(static_cast<CImage*>(p), 5.0f); },
                                  image),
                  0);
    // The images may be read and deleted only after this returns, since until then the workers
    // still hold their pointers.
    group.WaitForThreads();
    for (CImage* image : images)
    {
        EXPECT_EQ(Pixels(*image), expected);
        delete image;
    }
}

TEST(CBlur, WorkingImageKeptBetweenCallsChangesNoResult)
{
    // Each colour blur's result from a thread of its own, whose working
    // image is new; then the same blurs one after another on this thread,
    // sizes and contents alternating, and all at once on several threads.
    struct SCase
    {
        const char* name;
        int32_t width, height;
        uint32_t seed;
    };
    // The order matters: the second case finds a working image of the same size with other
    // contents, the third needs another shape, and the fourth goes back to the first size.
    // Leftover pixels or a stale size would show in the one that follows.
    const SCase cases[] = {{"wide", 80, 30, 11},
                           {"same size, other pixels", 80, 30, 12},
                           {"tall", 20, 90, 13},
                           {"wide again", 80, 30, 14}};
    const auto blur = [](const SCase& c) {
        CImage image(c.width, c.height);
        Noise(image, c.seed);
        CBlur::GaussianBlurRGBA(&image, 3.0f);
        return Pixels(image);
    };
    // Each thread is joined before the next is started, so push_back needs no lock and expected
    // keeps the order of cases.
    std::vector<Values> expected;
    for (const SCase& c : cases)
        std::thread([&] { expected.push_back(blur(c)); }).join();
    // The second round begins with whatever the last case of the first round left behind, so the
    // first case is also tried after another blur.
    for (int round = 0; round < 2; ++round)
        for (size_t i = 0; i < std::size(cases); ++i)
            EXPECT_EQ(blur(cases[i]), expected[i]) << cases[i].name << ", round " << round;
    // Sized in advance so that each thread writes to its own element and nothing is reallocated.
    // The index is captured by value because the loop goes on changing i while the threads run.
    std::vector<Values> together(std::size(cases));
    std::vector<std::thread> threads;
    for (size_t i = 0; i < std::size(cases); ++i)
        threads.emplace_back([&, i] { together[i] = blur(cases[i]); });
    for (std::thread& t : threads)
        t.join();
    for (size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(together[i], expected[i]) << cases[i].name << ", on threads at once";
}

// --- Rectangles and colour ---

TEST(CBlur, RectangleBlurLeavesTheOutsideAlone)
{
    // Blurring a rectangle must give what blurring the same pixels as an image of their own gives:
    // the border of the rectangle acts as the end of the side, and pixels outside are neither
    // changed nor read into the result.
    CImage image(40, 30);
    Noise(image, 77);
    const Values before = Pixels(image);
    const gCRect area(5, 6, 27, 21);

    // The same pixels cut out into an image of their own.
    CImage alone(area.Width(), area.Height());
    {
        CImNav from(&image, &area), to(&alone);
        for (int32_t y = 0; y < from.m_nHeight; ++y)
            for (int32_t x = 0; x < from.m_nWidth; ++x)
                to.Row(y)[x] = from.Row(y)[x];
    }
    CPoolForTest pool(4);
    EXPECT_EQ(CBlur::GaussianBlurRGB(&image, 4.0f, &area), 1);
    EXPECT_EQ(CBlur::GaussianBlurRGB(&alone, 4.0f), 1);
    {
        CImNav part(&image, &area);
        EXPECT_EQ(CBlur::GaussianBlur(part, 3.0f, 1), 1);
    }
    EXPECT_EQ(CBlur::GaussianBlur(&alone, 3.0f, 1), 1);

    const Values after = Pixels(image), cut = Pixels(alone);
    size_t changed = 0;
    for (int32_t y = 0; y < 30; ++y)
        for (int32_t x = 0; x < 40; ++x)
        {
            const size_t i = size_t(y * 40 + x);
            if (area.Contains(gCPoint(x, y)))
            {
                // Turns a position in the image into one in the cut-out, which is 22 wide: (5, 6)
                // maps to 0 and (26, 20) to 14 * 22 + 21 = 329, the last of its 330 pixels.
                EXPECT_EQ(after[i], cut[size_t((y - area.top) * area.Width() + x - area.left)]);
                changed += after[i] != before[i];
            }
            else
                EXPECT_EQ(after[i], before[i]) << x << "," << y;
        }
    // If the blurs did nothing, image and cut-out would still agree, so more than half of the 330
    // pixels must really have changed.
    EXPECT_GT(changed, size_t(area.Width() * area.Height() / 2));
}

// The colour forms have to match three or four separate 16-bit blurs, one per byte, in the
// directions the form covers. Where a form leaves alpha out, that byte must come back as it was.
TEST(CBlur, ColourFormsBlurEachChannelAlone)
{
    CImage image(21, 17);
    Noise(image, 12);
    const Values before = Pixels(image);
    const float radius = 2.6f;

    // Each channel's expected result: its v × 257 blurred as a low half,
    // then its top byte.
    auto channel = [&](int shift, bool rows, bool columns)
    {
        // Multiplying by 257 repeats the byte in both halves of a 16-bit value, 0xAB becoming
        // 0xABAB, so 0 to 255 spreads over 0 to 65535. The blur then works with finer steps, and
        // taking the top byte afterwards returns an unblurred value exactly.
        CImage plane(21, 17);
        {
            CImNav to(&plane), from(&image);
            for (int32_t y = 0; y < 17; ++y)
                for (int32_t x = 0; x < 21; ++x)
                    to.Row(y)[x] = CPixel(((from.Row(y)[x].Value() >> shift) & 0xFF) * 257);
        }
        if (rows && columns)
            CBlur::GaussianBlur(&plane, radius, 0);
        else if (rows)
            CBlur::GaussianBlurH(&plane, radius, 0);
        else
            CBlur::GaussianBlurV(&plane, radius, 0);
        Values out;
        for (uint32_t p : Pixels(plane))
            out.push_back((p >> 8) & 0xFF);
        return out;
    };
    struct SForm
    {
        // The pointer's type chooses the overload that takes an image. Default arguments do not
        // carry over to a call through a pointer, which is why the rectangle is passed as nullptr
        // below.
        long (*blur)(CImage*, float, const gCRect*);
        bool rows, columns, alpha;
    };
    const SForm forms[] = {
        {CBlur::GaussianBlurRGB, true, true, false},
        {CBlur::GaussianBlurRGBH, true, false, false},
        {CBlur::GaussianBlurRGBV, false, true, false},
        {CBlur::GaussianBlurRGBA, true, true, true},
        {CBlur::GaussianBlurRGBAH, true, false, true},
        {CBlur::GaussianBlurRGBAV, false, true, true},
    };
    for (const SForm& f : forms)
    {
        CImage copy(&image);
        EXPECT_EQ(f.blur(&copy, radius, nullptr), 1);
        const Values got = Pixels(copy);
        for (int shift = 0; shift < 32; shift += 8)
        {
            const bool blurred = shift < 24 || f.alpha;
            const Values expected = blurred ? channel(shift, f.rows, f.columns) : Values();
            for (size_t i = 0; i < got.size(); ++i)
                ASSERT_EQ((got[i] >> shift) & 0xFF,
                          blurred ? expected[i] : (before[i] >> shift) & 0xFF)
                    << "channel " << shift << " alpha " << f.alpha << " rows " << f.rows;
        }
    }
}

// These copies answer 0 when done, unlike the blurs, where 1 means done. A null, an empty and a
// compressed image are each refused with 5.
TEST(CBlur, CopiesBetweenHalves)
{
    CImage image(3, 2);
    CImNav(&image).Fill(CPixel(0x12345678));
    EXPECT_EQ(CBlur::CopyFromHiToLow16(&image), 0);
    EXPECT_EQ(Pixels(image), Values(6, 0x12341234u));
    {
        CImNav nav(&image);
        // Filled anew because the first copy left both halves equal, and the copy in the other
        // direction would then change nothing that could be checked.
        nav.Fill(CPixel(0x12345678));
        EXPECT_EQ(CBlur::CopyFromLowToHi16(nav), 0);
    }
    EXPECT_EQ(Pixels(image), Values(6, 0x56785678u));

    EXPECT_EQ(CBlur::CopyFromHiToLow16(static_cast<CImage*>(nullptr)), 5);
    CImage empty;
    EXPECT_EQ(CBlur::CopyFromLowToHi16(&empty), 5);
    CImage flat(30, 30);
    CImNav(&flat).Fill(CPixel(0xFF102030));
    // A single colour is used so that the image can be compressed; the check after it makes sure
    // that the refusal below is really tried on a compressed image.
    ASSERT_EQ(flat.Compress(), 0);
    ASSERT_TRUE(flat.IsCompressed());
    EXPECT_EQ(CBlur::CopyFromHiToLow16(&flat), 5);
}
} // namespace blurtest
