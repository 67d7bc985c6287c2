#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include <gtest/gtest.h>

#include "CImNav16.h"
#include "CImage16.h"
#include "CLattice.h"
#include "CNoise.h"
#include "gCRect.h"

namespace
{
struct SPicture
{
    int32_t width = 0, height = 0;
    std::vector<uint16_t> pixels;
    uint16_t At(int32_t x, int32_t y) const { return pixels[size_t(y) * width + x]; }
};

// Renders the seamless form into an image of w × h pixels showing the part
// at (left, top) of a picture of fullWidth × fullHeight.
SPicture RenderTiled(CNoise& noise, int32_t w, int32_t h, float zoom, float fullWidth,
                     float fullHeight, float left = 0.0f, float top = 0.0f, long plain = 1,
                     long* result = nullptr)
{
    CImage16 image(w, h);
    CImNav16 nav(&image);
    nav.Fill(0x1234);
    const long r = noise.RenderTiled(&nav, zoom, fullWidth, fullHeight, left, top, plain);
    if (result)
        *result = r;
    SPicture p;
    p.width = w;
    p.height = h;
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x)
            p.pixels.push_back(nav.Row(y)[x]);
    return p;
}

struct SSeamReport
{
    double repeatMismatch = 0; // share of pixels where the continuation differs from the tile
    double seamStep = 0;       // mean step across the tile's edges, laid beside itself
    double worstStep = 0;      // largest mean step between neighbouring columns (rows) inside
};

// Lays the tile beside itself and compares that with the pattern's own
// continuation past the picture's edges, and the steps across the edges with
// the steps between the tile's own neighbouring columns and rows.
SSeamReport Seams(CNoise& noise, int32_t w, int32_t h, float zoom, long plain = 1)
{
    const float fw = float(w), fh = float(h);
    const SPicture tile = RenderTiled(noise, w, h, zoom, fw, fh, 0.0f, 0.0f, plain);
    // The picture and what lies right of and below it.
    const SPicture wide = RenderTiled(noise, 2 * w, 2 * h, zoom, fw, fh, 0.0f, 0.0f, plain);
    SSeamReport r;
    int64_t mismatches = 0, count = 0;
    for (int32_t y = 0; y < 2 * h; ++y)
        for (int32_t x = 0; x < 2 * w; ++x)
        {
            const int d = std::abs(int(wide.At(x, y)) - int(tile.At(x % w, y % h)));
            mismatches += d > 2048;
            ++count;
        }
    r.repeatMismatch = double(mismatches) / double(count);

    auto columnStep = [&](int32_t a, int32_t b) {
        double sum = 0;
        for (int32_t y = 0; y < h; ++y)
            sum += std::abs(int(tile.At(a, y)) - int(tile.At(b, y)));
        return sum / h;
    };
    auto rowStep = [&](int32_t a, int32_t b) {
        double sum = 0;
        for (int32_t x = 0; x < w; ++x)
            sum += std::abs(int(tile.At(x, a)) - int(tile.At(x, b)));
        return sum / w;
    };
    r.seamStep = std::max(columnStep(w - 1, 0), rowStep(h - 1, 0));
    for (int32_t x = 0; x + 1 < w; ++x)
        r.worstStep = std::max(r.worstStep, columnStep(x, x + 1));
    for (int32_t y = 0; y + 1 < h; ++y)
        r.worstStep = std::max(r.worstStep, rowStep(y, y + 1));
    return r;
}

TEST(CNoiseTiled, EveryTypeTilesSeamlessly)
{
    struct
    {
        int32_t w, h;
        float zoom, scaleH, scaleV, angle;
    } const settings[] = {
        {96, 96, 1.0f, 0.1f, 0.1f, 0.0f},     {120, 72, 1.0f, 0.06f, 0.15f, 0.0f},
        {90, 110, 2.0f, 0.2f, 0.2f, 0.25f},   {100, 80, 1.0f, 0.1f, 0.1f, 0.3f},
        {80, 100, 1.0f, 0.08f, 0.12f, 0.55f}, {112, 64, 1.0f, 0.1f, 0.1f, 0.9f},
        {320, 200, 1.0f, 0.03f, 0.04f, 0.0f},
    };
    for (int type = 0; type < CNoise::NoiseCount; ++type)
        for (const auto& s : settings)
        {
            CNoise noise;
            noise.m_nSeed = 0x0000000900000077ull + uint64_t(type);
            noise.SetNoiseType(CNoise::ENoiseType(type));
            noise.m_rScaleH = s.scaleH;
            noise.m_rScaleV = s.scaleV;
            noise.m_rAngle = s.angle;
            // Off the pixel centres, so that no hard edge of a pattern falls
            // exactly on one.
            noise.m_rPanH = 13.37f;
            noise.m_rPanV = -7.71f;
            const SSeamReport r = Seams(noise, s.w, s.h, s.zoom);
            EXPECT_LT(r.repeatMismatch, 0.002) << "type " << type << " " << s.w << "x" << s.h
                                              << " angle " << s.angle;
            EXPECT_LE(r.seamStep, r.worstStep * 1.25 + 256.0)
                << "type " << type << " " << s.w << "x" << s.h << " angle " << s.angle;
        }
}
TEST(CNoiseTiled, SeamlessLatticeWrapsAtItsPeriods)
{
    const CRandom rnd(0xABCD, 0);
    const int32_t big = 0x40000000;
    for (int32_t x = 0x1234; x < 0x900000; x += 0x3F0F1)
        for (int32_t y = 0x777; y < 0x900000; y += 0x51235)
        {
            // Away from the wrap: the plain lattice.
            ASSERT_EQ(CNoise::SNoiseTiled(x, y, big, big, rnd),
                      long(rnd.SmoothLevel(x, y, 16)));
            ASSERT_EQ(CNoise::SCloud16Tiled(1.0f, 4, 0, 0, 0, 0, x, y, big, big, 0, rnd),
                      rnd.SCloud16(x, y));
            ASSERT_EQ(CNoise::SSMarbleTiled(1.0f, 4, 0, 0, 0, 0, x, y, big, big, 0, rnd),
                      rnd.SSMarble(x, y));
            // Whole cells of period: one period on is the same place.
            const int32_t px = 0x50000, py = 0x30000;
            ASSERT_EQ(CNoise::SNoiseTiled(x + px, y - 2 * py, px, py, rnd),
                      CNoise::SNoiseTiled(x, y, px, py, rnd));
            ASSERT_EQ(CNoise::SNoiseTiled(x - 3 * px, 0, px, 1, rnd), CNoise::SNoiseTiled(x, 0, px, 1, rnd));
            ASSERT_EQ(CNoise::SNoiseTiled(x + px, px, rnd), CNoise::SNoiseTiled(x, px, rnd));
        }
    // Periods of 0 (or below) are taken as the smallest; nothing divides by 0.
    for (int32_t period : {0, -1, -0x10000, INT32_MIN})
    {
        const long one = CNoise::SNoiseTiled(0x12345, period, rnd);
        const long two = CNoise::SNoiseTiled(0x12345, 0x6789, period, period, rnd);
        const long seam =
            CNoise::SNoiseTiled(3.0f, 0, 0x10000, 50, 0, 10, 0x12345, 0x6789, period, period, 3, rnd);
        const long lowest = CNoise::SNoiseTiled(INT32_MIN, INT32_MIN, period, period, rnd);
        for (long v : {one, two, seam, lowest})
            EXPECT_TRUE(v >= 0 && v <= 65535) << period;
    }
}

TEST(CNoiseTiled, SeamShiftsTheRowsBeyondTheSeam)
{
    const uint32_t seed = 0x5151;
    const CRandom rnd(seed, 0);
    // Column 2 at half its width, row 3 exactly, over 8 × 5 cells; rows beyond
    // the seam are shifted by 4 (mod 5).
    const int32_t x = 0x28000, y = 0x30000, px = 0x80000, py = 0x50000, shift = 4;
    auto expected = [&](int32_t jL, int32_t jR) {
        return long(CLattice::L(CLattice::V(2, uint32_t(jL), seed), CLattice::V(3, uint32_t(jR), seed),
                                CLattice::S(0x8000)));
    };
    struct
    {
        int32_t quadrant, column, row;
        float ratio;
        int32_t jL, jR;
    } const cases[] = {
        {0, 11, 0, 1.0f, 3, (3 - 4 + 5) % 5}, // beyond the limit: the right column's rows
        {0, 0, 0, 5.0f, (3 + 4) % 5, 3},      // before the first whole period: the left's
        {0, 5, 0, 5.0f, 3, 3},                // neither
        {2, 11, 0, 1.0f, (3 - 4 + 5) % 5, 3}, // turned over: the other column
        {2, 0, 0, 5.0f, 3, (3 + 4) % 5},
        {1, 0, 11, 1.0f, 3, (3 - 4 + 5) % 5}, // odd quarters count rows
        {1, 11, 5, 1.0f, 3, 3},
        {4, 11, 11, 1.0f, 3, 3}, // no seam at all
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(::testing::Message() << "quadrant " << c.quadrant << " column " << c.column
                                          << " row " << c.row << " ratio " << c.ratio);
        EXPECT_EQ(CNoise::SNoiseTiled(c.ratio, c.quadrant, 0, c.column, c.row, 10, x, y, px, py, shift, rnd),
                  expected(c.jL, c.jR))
            << c.quadrant << " " << c.column << " " << c.row;
    }
}

// The second type of the masking blend is fitted to the picture as the
// pattern is, so that the masked tile repeats too.
TEST(CNoiseTiled, MaskedTilesAreSeamless)
{
    struct
    {
        CNoise::ENoiseType pattern, mask;
        float angle;
    } const pairs[] = {
        {CNoise::NoisePerlin, CNoise::NoiseVoronoi, 0.0f},
        {CNoise::NoiseBubbles, CNoise::NoiseCloud, 0.3f},
        {CNoise::NoiseWeave, CNoise::NoiseCheckers, 0.0f},
        {CNoise::NoiseCircles, CNoise::NoiseSpirals, 0.6f},
    };
    for (const auto& p : pairs)
    {
        CNoise noise;
        noise.SetNoiseType(p.pattern);
        noise.SetBlendType(CNoise::BlendTypeMask);
        noise.m_eMaskType = p.mask;
        noise.m_rScaleH = 0.08f;
        noise.m_rScaleV = 0.11f;
        noise.m_rAngle = p.angle;
        noise.m_rPanH = 13.37f;
        noise.m_rPanV = -7.71f;
        const SSeamReport r = Seams(noise, 150, 110, 1.0f, 0);
        EXPECT_LT(r.repeatMismatch, 0.002) << p.pattern << " " << p.mask;
        EXPECT_LE(r.seamStep, r.worstStep * 1.25 + 256.0) << p.pattern << " " << p.mask;
    }
}

// The crack types lay their dendrites on every other cell of a checkerboard,
// which only wraps onto itself over an even number of cells: where a tile's
// cells wrap, a crack must go on as it does across the tile's other cell
// borders, not break off.
TEST(CNoiseTiled, CracksContinueAcrossTheWrapOfTheirCells)
{
    const float base = CNoise::m_ptTileBasePeriod[CNoise::NoiseFissures].x;
    ASSERT_EQ(base, CNoise::m_ptTileBasePeriod[CNoise::NoiseCrackles].x);
    for (CNoise::TTiledProc proc : {&CNoise::FissuresTiled, &CNoise::CracklesTiled})
        for (int periods : {1, 2, 3})
        {
            const float period = base * float(periods);
            const int cells = int(period / 1000.0f);
            // Breaks of the pattern across the cell border at 0.001 x + 0.5 = u.
            auto breaks = [&](float u, const CRandom& rnd) {
                const float x = (u - 0.5f) * 1000.0f, d = 0.01f;
                int n = 0;
                for (int k = 0; k < 2000; ++k)
                {
                    const float y = float(k) * period / 2000.0f;
                    n += std::abs(proc(1.0f, 0, 0.0f, 0, 0, 1000, x - d, y, period, period, 0, rnd) -
                                  proc(1.0f, 0, 0.0f, 0, 0, 1000, x + d, y, period, period, 0, rnd)) >
                         8192;
                }
                return n;
            };
            int atWrap = 0, inside = 0;
            for (uint32_t seed = 0; seed < 8; ++seed)
            {
                const CRandom rnd(seed * 7919u, 0);
                atWrap += breaks(float(cells), rnd);
                for (int u = 1; u < cells; ++u)
                    inside += breaks(float(u), rnd);
            }
            const int perBorder = cells > 1 ? inside / (cells - 1) : 0;
            EXPECT_LE(atWrap, 2 * perBorder + 20) << cells << " cells";
        }
}

// The seamless cracks are the plain ones wherever no cell index wraps.
TEST(CNoiseTiled, CracksMatchThePlainFormsInsideTheTile)
{
    const CRandom rnd(0x2545, 0);
    const float period = 40000.0f;
    for (int i = 0; i < 60; ++i)
        for (int j = 0; j < 60; ++j)
        {
            const float x = 1600.0f + float(i) * 61.3f, y = 1550.0f + float(j) * 63.9f;
            ASSERT_EQ(CNoise::FissuresTiled(1.0f, 0, 0.0f, 0, 0, 1000, x, y, period, period, 0, rnd),
                      CNoise::Fissures(x, y, rnd));
            ASSERT_EQ(CNoise::CracklesTiled(1.0f, 0, 0.0f, 0, 0, 1000, x, y, period, period, 0, rnd),
                      CNoise::Crackles(x, y, rnd));
        }
}
} // namespace
