/*
 * Renders noise patterns onto small 16-bit images and compares the pixels with values worked out
 * separately: Samples repeats the position arithmetic and calls the pattern procedure, and Tone
 * puts each result through the grey curve. SCanvas supplies a known picture for blends to act on,
 * and Pixels turns an image into a flat list that can be compared. Further tests cover the
 * setters, dragging, mutation, the tagged stream format and seamless tiling. CNoise keeps two
 * generators and a vector table as statics shared by all noises, so tests that depend on a draw
 * set or copy the generator first. The test of the table's first filling runs in a process of its
 * own.
 */
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "CImNav16.h"
#include "CImage16.h"
#include "CLattice.h"
#include "CNoise.h"
#include "CThreadGroup.h"
#include "CThreadPool.h"
#include "gCMemFile.h"
#include "gCRect.h"

namespace
{
constexpr int32_t kW = 24, kH = 16;

// Lists the pixels row by row, so pixel (x, y) is at y × width + x. Samples pushes its values in
// the same order, which lets the tests compare both lists by one index.
std::vector<uint16_t> Pixels(CImage16& image)
{
    CImNav16 nav(&image);
    std::vector<uint16_t> out;
    for (int32_t y = 0; y < nav.m_nHeight; ++y)
        for (int32_t x = 0; x < nav.m_nWidth; ++x)
            out.push_back(nav.Row(y)[x]);
    return out;
}

// An image of kW × kH filled with a ramp, so that a blend has something to
// blend with.
struct SCanvas
{
    CImage16 image{kW, kH};

    SCanvas()
    {
        // The brightest pixel is 1000 + 2000 × 23 + 500 × 15 = 54500, so the ramp never wraps in
        // 16 bits at this size. A larger kW or kH needs smaller steps. The slope is the same
        // everywhere and differs between the axes.
        CImNav16 nav(&image);
        for (int32_t y = 0; y < kH; ++y)
            for (int32_t x = 0; x < kW; ++x)
                nav.Row(y)[x] = uint16_t(1000 + 2000 * x + 500 * y);
    }
    // Covers the whole image from origin 0, 0 at zoom 1, the same conditions that Samples assumes.
    // A nonzero plain writes the mapped pattern value over the old pixel, whatever the blend type
    // and amount are. The result is the noise's status, 0 for success.
    long Render(CNoise& noise, long plain = 0)
    {
        CImNav16 nav(&image);
        return noise.Render(&nav, 1.0f, float(kW), float(kH), 0.0f, 0.0f, plain);
    }
    long RenderTiled(CNoise& noise, long plain = 0)
    {
        CImNav16 nav(&image);
        return noise.RenderTiled(&nav, 1.0f, float(kW), float(kH), 0.0f, 0.0f, plain);
    }
    std::vector<uint16_t> Values() { return Pixels(image); }
};

// The mapped value of a pattern value through the noise's grey curve.
uint32_t Tone(CNoise& noise, uint32_t v)
{
    // The curve must be rebuilt before m_anLut is read, since a new noise starts with its gradient
    // marked dirty.
    noise.m_grad.Rebuild();
    // The upper 16 bits of t pick the table entry and the lower 16 the way to the next one. For v
    // = 40000, t is 163800000, so k is 2499 and the fraction 25536. The product fits 32 bits even
    // for v = 65535, where k is 4094 and the fraction 61441, so k + 1 never goes past entry 4095.
    const uint32_t t = v * 4095, k = t >> 16;
    return CLattice::L(noise.m_grad.m_anLut[k] & 0xFFFF, noise.m_grad.m_anLut[k + 1] & 0xFFFF,
                       t & 0xFFFF);
}

// The pattern values of a render of kW × kH from the origin at zoom 1, the
// positions accumulated row by row and column by column in single precision.
std::vector<uint32_t> Samples(CNoise& noise, CNoise::TPatternProc proc)
{
    // m_rAngle counts whole turns, so 0.25 becomes minus a quarter circle in radians. Sine and
    // cosine are taken in double and then narrowed; another order of rounding could change the
    // last bit and break the exact comparisons.
    const float t = noise.m_rAngle * -6.2831855f;
    const float c = float(std::cos(double(t))), s = float(std::sin(double(t)));
    // Pattern units per pixel: a scale of 0.1 gives 1 / 0.2001, about 4.9975, so a larger scale
    // means a coarser pattern. The added 0.0001 keeps the divisor above zero at scale 0.
    const float kV = 1.0f / (2.0f * noise.m_rScaleV + 0.0001f);
    const float kH_ = 1.0f / (2.0f * noise.m_rScaleH + 0.0001f);
    // Measuring from half the width and height makes turning and scaling act about the middle of
    // the image. With no pan and no angle, the pixel at column 12, row 8 samples close to (200,
    // 200).
    const float pH = noise.m_rPanH - (float(kW) * 0.5f), pV = noise.m_rPanV - (float(kH) * 0.5f);
    float rowY = kV * s * pH + kV * c * pV + 200.0f, rowX = kH_ * c * pH - kH_ * s * pV + 200.0f;
    // The low word of the 64-bit seed becomes the generator's first word and the high word its
    // second.
    const CRandom rnd(uint32_t(noise.m_nSeed), uint32_t(noise.m_nSeed >> 32));
    std::vector<uint32_t> out;
    for (int32_t i = 0; i < kH; ++i)
    {
        // Positions are summed step by step and not computed as rowX + j × step. The two forms
        // round differently in single precision, and the tests that use these samples ask for
        // equal pixels.
        float x = rowX, y = rowY;
        for (int32_t j = 0; j < kW; ++j)
        {
            out.push_back(uint32_t(proc(x, y, rnd)));
            x += kH_ * c;
            y += kV * s;
        }
        // A step down a row is at right angles to a step along it, before the two scales stretch
        // the axes.
        rowX += -kH_ * s;
        rowY += kV * c;
    }
    return out;
}

TEST(CNoise, NewNoiseDefaults)
{
    CNoise noise;
    EXPECT_EQ(noise.m_rScaleV, 0.1f);
    EXPECT_EQ(noise.m_rScaleH, 0.1f);
    EXPECT_EQ(noise.m_rAngle, 0.0f);
    EXPECT_EQ(noise.m_nSeed, 0u);
    EXPECT_EQ(noise.m_fActive, 1);
    EXPECT_EQ(noise.m_rBlendAmount, 1.0f);
    EXPECT_EQ(noise.m_eNoiseType, CNoise::NoiseTurbulence);
    EXPECT_EQ(noise.m_eBlendType, CNoise::BlendTypeReplace);
    EXPECT_EQ(noise.m_fChanged, 1);
    EXPECT_EQ(noise.m_pNoiseProc, &CNoise::TurbulenceNoise);
    EXPECT_EQ(noise.m_pBlendProc, &CNoise::BlendReplace);
    EXPECT_EQ(noise.m_grad.m_fGrey16, 1);
    EXPECT_EQ(noise.m_grad.m_fDirty, 1);
    ASSERT_EQ(noise.m_grad.GetLastIndex(), 1);
    // The default gradient has two points, opaque black and opaque white, which makes the tone
    // curve a plain grey ramp.
    EXPECT_EQ(noise.m_grad.m_aPoints[0].m_pxColour.Value(), 0xFF000000u);
    EXPECT_EQ(noise.m_grad.m_aPoints[1].m_pxColour.Value(), 0xFFFFFFFFu);
    // Entry 0 names the absence of noise and entry 39 the count, with 38 names between them.
    EXPECT_EQ(std::u16string(CNoise::m_csName[0]), u"No Noise");
    EXPECT_EQ(std::u16string(CNoise::m_csName[2]), u"Egg Carton");
    EXPECT_EQ(std::u16string(CNoise::m_csName[38]), u"Balls");
    EXPECT_EQ(std::u16string(CNoise::m_csName[39]), u"Noise Count");
    // The first construction has filled the vector table.
    EXPECT_NE(CNoise::m_ptPerlinVector[0], gCPoint(0, 0));
}

TEST(CNoise, NewNoiseRendersToneMappedTurbulence)
{
    CNoise noise;
    SCanvas canvas;
    ASSERT_EQ(canvas.Render(noise), 0);
    // A successful render clears the changed flag that a new noise starts with.
    EXPECT_EQ(noise.m_fChanged, 0);
    const std::vector<uint32_t> v = Samples(noise, &CNoise::TurbulenceNoise);
    const std::vector<uint16_t> got = canvas.Values();
    for (size_t k = 0; k < got.size(); ++k)
        ASSERT_EQ(got[k], Tone(noise, v[k])) << k;
    // The default curve is close to the identity. Values worked out apart
    // from the code, by a short script from the grey ramp and the tone map as
    // the text gives them.
    const struct
    {
        // Each pair is a raw pattern value and the curve's result. The curve loses up to 2 steps,
        // which is why later tests expect 39998 for 40000 and leave margins around thresholds.
        uint32_t v, mapped;
    } tones[] = {{0, 0}, {1000, 998}, {32768, 32766}, {40000, 39998}, {65535, 65533}};
    for (const auto& t : tones)
        EXPECT_EQ(Tone(noise, t.v), t.mapped) << "value " << t.v;
}

TEST(CNoise, EveryTypeRendersThroughItsProcedure)
{
    // Pan, angle, scales and a seed of both words: the positions and the
    // seed reach each procedure as the render describes them.
    for (int type = 0; type < CNoise::NoiseCount; ++type)
    {
        CNoise noise;
        noise.SetNoiseType(CNoise::ENoiseType(type));
        // The low word is 0x42 and the high word 0x1234, so swapped or dropped halves would show
        // in patterns that use the seed. The two pans and the two scales also differ from each
        // other, which exposes mixed-up axes.
        noise.m_nSeed = 0x0000123400000042ull;
        noise.m_rAngle = 0.15f;
        noise.m_rPanH = 31.0f;
        noise.m_rPanV = -12.5f;
        noise.m_rScaleH = 0.07f;
        noise.m_rScaleV = 0.12f;
        SCanvas canvas;
        // The seed reaches the procedures in the render's own generator;
        // the shared one is left alone.
        CNoise::m_rndRand.SetWords(0, 0);
        // Plain mode keeps the old pixels out of the result, so each one must equal the mapped
        // sample exactly. A type without a procedure would return 6 here, and the assertion stops
        // the test before Samples could call a null pointer.
        ASSERT_EQ(canvas.Render(noise, 1), 0);
        EXPECT_EQ(CNoise::m_rndRand.m_nFirst, 0u);
        EXPECT_EQ(CNoise::m_rndRand.m_nSecond, 0u);
        const std::vector<uint32_t> v = Samples(noise, noise.m_pNoiseProc);
        const std::vector<uint16_t> got = canvas.Values();
        for (size_t k = 0; k < got.size(); ++k)
            ASSERT_EQ(got[k], Tone(noise, v[k])) << type << " " << k;
    }
}

TEST(CNoise, AmountIsHeldToZeroToOne)
{
    CNoise reference;
    SCanvas full;
    ASSERT_EQ(full.Render(reference), 0);
    // A canvas that is never rendered supplies the bare ramp.
    const std::vector<uint16_t> untouched = SCanvas().Values();
    struct
    {
        // Amounts of zero or less and NaN must leave the picture alone, and amounts above 1 must
        // act as 1. The last case is the narrow one: 1.0000153 × 65536 is about 65537, one step
        // above the full weight of 65536.
        float amount;
        bool changes;
    } const cases[] = {
        {0.0f, false},
        {-0.5f, false},
        {std::numeric_limits<float>::quiet_NaN(), false},
        {1.5f, true},
        {1.0000153f, true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(::testing::Message() << "amount " << c.amount);
        CNoise noise;
        noise.m_rBlendAmount = c.amount;
        SCanvas canvas;
        ASSERT_EQ(canvas.Render(noise), 0);
        EXPECT_EQ(canvas.Values(), c.changes ? full.Values() : untouched) << c.amount;
    }
}

TEST(CNoise, PlainAndNoBlendWriteTheMappedValue)
{
    CNoise reference;
    SCanvas expected;
    ASSERT_EQ(expected.Render(reference, 1), 0);
    struct
    {
        // With plain 0, the types -1, 13 and 200 have no blend to apply and write the value
        // unblended, even at an amount of 0.25. With plain 1, the same must hold for types that
        // would otherwise warp, mask or blend.
        int blend;
        long plain;
    } const cases[] = {{-1, 0}, {13, 0}, {200, 0}, {12, 1}, {10, 1}, {11, 1}, {3, 1}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(::testing::Message() << "blend " << c.blend << " plain " << c.plain);
        CNoise noise;
        noise.SetBlendType(CNoise::EBlendType(c.blend));
        noise.m_rBlendAmount = 0.25f;
        SCanvas canvas;
        ASSERT_EQ(canvas.Render(noise, c.plain), 0);
        EXPECT_EQ(canvas.Values(), expected.Values()) << c.blend << " " << c.plain;
    }
}

TEST(CNoise, BlendProcedures)
{
    using P = CNoise::TBlendProc;
    struct
    {
        P proc;
        // d is the old pixel, v the mapped pattern value and a the weight, where 65536 is the
        // whole. The weight moves the pixel from d towards the full result: subtracting 3000 from
        // 5000 gives 2000, and half the weight stops at 3500. Sums are held at 65535 and
        // differences at 0, and the average of 1000 and 3001 rounds down to 2000.
        uint32_t d, v, a, expected;
    } const cases[] = {
        {&CNoise::BlendReplace, 1000, 3000, 65536, 3000},
        {&CNoise::BlendReplace, 1000, 3000, 0, 1000},
        {&CNoise::BlendReplace, 1000, 3000, 32768, 2000},
        {&CNoise::BlendAdd, 60000, 10000, 65536, 65535},
        {&CNoise::BlendAdd, 1000, 2000, 65536, 3000},
        {&CNoise::BlendSubtract, 1000, 3000, 65536, 0},
        {&CNoise::BlendSubtract, 5000, 3000, 65536, 2000},
        {&CNoise::BlendSubtract, 5000, 3000, 32768, 3500},
        {&CNoise::BlendMultiply, 32768, 32768, 65536, 16384},
        {&CNoise::BlendDifference, 1000, 3000, 65536, 2000},
        {&CNoise::BlendSimilarity, 1000, 3000, 65536, 63535},
        {&CNoise::BlendAverage, 1000, 3001, 65536, 2000},
        {&CNoise::BlendLighten, 1000, 3000, 65536, 3000},
        {&CNoise::BlendDarken, 1000, 3000, 65536, 1000},
        // Multiply below mid grey, screen from 0x8000 on.
        {&CNoise::BlendProcedural, 0x7FFF, 0x8000, 65536, (0x8000u * 0x7FFF) >> 15},
        {&CNoise::BlendProcedural, 0x8000, 0x8000,
         65536, 0xFFFFu ^ ((0x7FFFu * 0x7FFFu) >> 15)},
        {&CNoise::BlendNone, 1000, 3000, 0, 3000},
    };
    for (const auto& c : cases)
    {
        // The procedures change the pixel in place through a reference, so each case starts from a
        // fresh one. In the two procedural cases only d differs, which shows that the old pixel
        // chooses the branch; the results are 32767 and 32769, so the branches nearly meet at mid
        // grey.
        uint16_t pixel = uint16_t(c.d);
        c.proc(pixel, c.v, c.a);
        EXPECT_EQ(pixel, c.expected) << c.d << " " << c.v << " " << c.a;
    }
    EXPECT_EQ(CNoise::BlendProc(CNoise::BlendTypeAdd), &CNoise::BlendAdd);
    // Slope warp and mask have no procedure, so the render has to treat them itself and must not
    // call the pointer. Value warp does have one, BlendNone: its effect lies in where the pattern
    // is sampled.
    EXPECT_EQ(CNoise::BlendProc(CNoise::BlendTypeSlopeWarp), nullptr);
    EXPECT_EQ(CNoise::BlendProc(CNoise::BlendTypeMask), nullptr);
    EXPECT_EQ(CNoise::BlendProc(CNoise::BlendTypeValueWarp), &CNoise::BlendNone);
    EXPECT_EQ(CNoise::BlendProc(CNoise::BlendTypeNone), &CNoise::BlendNone);
}

// Patterns of a fixed value, for the masking blend.
uint32_t g_nMaskValue = 0;
// Pattern procedures are plain function pointers and cannot carry state, so the value comes in
// through the global, which has to be set before the render.
long MaskOf(float, float, const CRandom&)
{
    return long(g_nMaskValue);
}
long Constant40000(float, float, const CRandom&)
{
    return 40000;
}

TEST(CNoise, MaskThresholds)
{
    CNoise probe;
    ASSERT_EQ(Tone(probe, 40000), 39998u);
    const uint32_t mapped = 39998;
    // 0.75 × 65536, the amount as a fixed-point weight.
    const uint32_t A = 49152; // amount 0.75
    struct
    {
        // Between 0x7000 and 0x9000 the weight is ((mask - 0x7000) × A) >> 13, because that span
        // is 0x2000 wide. For 0x7800 this is 2048 × 49152 / 8192 = 12288. Below the span the
        // weight is 0 and above it A. The mask counts as the procedure returned it, without tone
        // mapping: 0x7001 must already give 6.
        uint32_t mask, weight;
    } const cases[] = {
        // 0x7800 applies a quarter of the amount; (1 × A) >> 13 = 6 and
        // (0x1FFF × A) >> 13 = 49146.
        {0x0000, 0}, {0x7000, 0}, {0x7001, 6},      {0x7800, 12288},
        {0x8FFF, 49146},          {0x9000, A},      {0xFFFF, A},
    };
    for (const auto& c : cases)
    {
        CNoise noise;
        // The masking blend has to be chosen before m_pMaskProc is set, because choosing it draws
        // a random second type and overwrites the pointer.
        noise.SetBlendType(CNoise::BlendTypeMask);
        noise.m_pMaskProc = &MaskOf;
        noise.m_pNoiseProc = &Constant40000;
        noise.m_rBlendAmount = 0.75f;
        g_nMaskValue = c.mask;
        SCanvas canvas;
        const std::vector<uint16_t> before = canvas.Values();
        ASSERT_EQ(canvas.Render(noise), 0);
        const std::vector<uint16_t> after = canvas.Values();
        // The two weights add up to 65536, so the sum is at most 65535 × 65536 and fits unsigned
        // 32-bit arithmetic.
        for (size_t k = 0; k < after.size(); ++k)
            ASSERT_EQ(after[k], (before[k] * (65536 - c.weight) + mapped * c.weight) >> 16)
                << std::hex << c.mask;
    }
}

// Noises of different seeds rendered at the same time on the pool give what
// each gives alone, bit for bit: the seed is the render's own.
TEST(CNoise, NoisesOfDifferentSeedsRenderAtOnceAsTheyDoAlone)
{
    // One render task with its own noise and image, so that jobs running together share nothing
    // except the statics of CNoise. The result of the solitary run is kept in alone for
    // comparison.
    struct SJob
    {
        SJob(const char* n, CNoise::ENoiseType t, uint64_t s, bool tl)
            : name(n), type(t), seed(s), tiled(tl)
        {
        }

        const char* name;
        CNoise::ENoiseType type;
        uint64_t seed;
        bool tiled;
        CNoise noise;
        CImage16 image{96, 64};
        std::vector<uint16_t> alone;

        // Runs on the test's own thread first and on pool threads later. Clearing the image first
        // makes sure that a pixel left over from an earlier round cannot pass for a new one.
        void Render()
        {
            CImNav16 nav(&image);
            nav.Fill(0);
            const long r = tiled ? noise.RenderTiled(&nav, 1.0f, 96.0f, 64.0f, 0.0f, 0.0f, 1)
                                 : noise.Render(&nav, 1.0f, 96.0f, 64.0f, 0.0f, 0.0f, 1);
            EXPECT_EQ(r, 0) << name;
        }
    };
    SJob jobs[] = {
        {"turbulence, seed 1", CNoise::NoiseTurbulence, 1, false},
        {"turbulence, seed 2", CNoise::NoiseTurbulence, 0x0000000200000009ull, false},
        {"voronoi, seed 3", CNoise::NoiseVoronoi, 3, false},
        {"voronoi tiled, seed 4", CNoise::NoiseVoronoi, 4, true},
        {"Perlin clouds tiled, seed 5", CNoise::NoisePerlinClouds, 5, true},
        {"Perlin clouds, seed 6", CNoise::NoisePerlinClouds, 6, false},
    };
    // The references are made one after another on this thread before the pool starts.
    for (SJob& job : jobs)
    {
        job.noise.SetNoiseType(job.type);
        job.noise.m_nSeed = job.seed;
        job.Render();
        job.alone = Pixels(job.image);
    }
    // Eight threads for six jobs leave room for all the jobs to run at once. The four rounds give
    // the threads more chances to overlap in different ways.
    CThreadPool pool(8);
    for (int round = 0; round < 4; ++round)
    {
        CThreadGroup group(&pool);
        for (SJob& job : jobs)
            ASSERT_EQ(group.RunThread([](void* data) { static_cast<SJob*>(data)->Render(); }, &job),
                      0);
        // The workers write into the jobs' images through bare pointers, so the images may be
        // read, and the array may go out of scope, only after this wait.
        group.WaitForThreads();
        for (SJob& job : jobs)
        {
            SCOPED_TRACE(job.name);
            EXPECT_EQ(Pixels(job.image), job.alone) << "round " << round;
        }
    }
}

TEST(CNoise, ChoosingTheMaskingBlendDrawsTheSecondType)
{
    CNoise noise;
    noise.SetNoiseType(CNoise::NoiseBricks);
    // The words are set directly before the call under test, so nothing done earlier to the noise
    // can use up a draw.
    CNoise::m_rndRand.SetWords(0x1234, 0x5678);
    noise.SetBlendType(CNoise::BlendTypeMask);
    // Worked out by hand from the generator's recurrence: the words step to
    // 0x0A47FB51 and 0xB5F74F39, the draw is their XOR 0xBFB0B468, and
    // (0xB468 × 38) >> 16 = 26, the weave.
    EXPECT_EQ(noise.m_eMaskType, CNoise::NoiseWeave);
    EXPECT_EQ(noise.m_pMaskProc, &CNoise::Weave);
    EXPECT_EQ(noise.m_eNoiseType, CNoise::NoiseBricks);
    EXPECT_EQ(noise.m_pNoiseProc, &CNoise::Bricks);
    EXPECT_EQ(noise.m_pBlendProc, nullptr);
    // The shared generator has moved by exactly one step, so choosing the mask takes a single
    // draw.
    EXPECT_EQ(CNoise::m_rndRand.m_nFirst, 0x0A47FB51u);
    EXPECT_EQ(CNoise::m_rndRand.m_nSecond, 0xB5F74F39u);
}

TEST(CNoise, SlopeWarpOnAFlatImageSamplesAsReplace)
{
    CNoise warp, plain;
    warp.SetBlendType(CNoise::BlendTypeSlopeWarp);
    // Both noises need the same amount, since the warp without any slope must blend exactly as
    // replace does. A flat image has no slope, so no sample moves and the pixels must be equal,
    // not just close.
    warp.m_rBlendAmount = plain.m_rBlendAmount = 0.6f;
    CImage16 a(kW, kH), b(kW, kH);
    {
        // The navigators live only in this block and are gone before Pixels opens new ones on the
        // same images.
        CImNav16 na(&a), nb(&b);
        na.Fill(20000);
        nb.Fill(20000);
        ASSERT_EQ(warp.Render(&na, 1.0f, kW, kH, 0.0f, 0.0f, 0), 0);
        ASSERT_EQ(plain.Render(&nb, 1.0f, kW, kH, 0.0f, 0.0f, 0), 0);
    }
    EXPECT_EQ(Pixels(a), Pixels(b));
    // On a slope the samples move.
    SCanvas ramp;
    SCanvas unwarped;
    ASSERT_EQ(ramp.Render(warp), 0);
    ASSERT_EQ(unwarped.Render(plain), 0);
    EXPECT_NE(ramp.Values(), unwarped.Values());
}

TEST(CNoise, ValueWarpDisplacesBySamplesOfTheOldPixel)
{
    CNoise noise;
    noise.SetBlendType(CNoise::BlendTypeValueWarp);
    noise.SetNoiseType(CNoise::NoiseSineWave);
    noise.m_rBlendAmount = 1.0f;
    CImage16 flat(kW, kH);
    {
        CImNav16 nav(&flat);
        nav.Fill(2000);
        ASSERT_EQ(noise.Render(&nav, 1.0f, kW, kH, 0.0f, 0.0f, 0), 0);
    }
    // Every sample moves by 2000 × 0.005 = 10 units along both axes.
    CNoise shifted;
    shifted.SetNoiseType(CNoise::NoiseSineWave);
    // Turns 10 pattern units into a pan in pixels: the step is 1 / 0.2001, so the pan is about
    // 2.001. Only the horizontal pan changes, which relies on the sine wave being constant along
    // the other axis. The positions are rounded along different paths, hence the tolerance of 40
    // below.
    shifted.m_rPanH = 10.0f / (1.0f / (2.0f * 0.1f + 0.0001f));
    CImage16 expected(kW, kH);
    {
        CImNav16 nav(&expected);
        ASSERT_EQ(shifted.Render(&nav, 1.0f, kW, kH, 0.0f, 0.0f, 1), 0);
    }
    const std::vector<uint16_t> got = Pixels(flat), want = Pixels(expected);
    for (size_t k = 0; k < got.size(); ++k)
        EXPECT_NEAR(double(got[k]), double(want[k]), 40.0) << k;
}

TEST(CNoise, WarpsNeedAWidth)
{
    CImage16 image(8, 8);
    // The clip rectangle lies wholly outside the 8 × 8 image, which leaves a navigator of width 0.
    const gCRect outside(20, 20, 30, 30);
    for (int blend = -1; blend <= 13; ++blend)
    {
        CNoise noise;
        noise.SetBlendType(CNoise::EBlendType(blend));
        CImNav16 empty(&image, &outside);
        ASSERT_EQ(empty.m_nWidth, 0);
        // Types 10 and 12 refuse an empty width with status 5, while the others succeed without
        // drawing. Plain mode skips the warp and so the refusal, and the tiled render refuses only
        // type 10.
        const long warp = blend == 10 || blend == 12 ? 5 : 0;
        EXPECT_EQ(noise.Render(&empty, 1.0f, 8, 8, 0, 0, 0), warp) << blend;
        EXPECT_EQ(noise.Render(&empty, 1.0f, 8, 8, 0, 0, 1), 0) << blend;
        EXPECT_EQ(noise.RenderTiled(&empty, 1.0f, 8, 8, 0, 0, 0), blend == 10 ? 5 : 0) << blend;
    }
}

TEST(CNoise, TypesWithoutAProcedureDrawNothing)
{
    for (int type : {-1, 38, 1000})
    {
        // The default blend is replace at full amount, so if anything were drawn before the
        // refusal it would show in the picture.
        CNoise noise;
        noise.SetNoiseType(CNoise::ENoiseType(type));
        EXPECT_EQ(noise.m_pNoiseProc, nullptr);
        SCanvas canvas;
        const std::vector<uint16_t> before = canvas.Values();
        EXPECT_EQ(canvas.Render(noise), 6) << type;
        EXPECT_EQ(canvas.RenderTiled(noise), 6) << type;
        EXPECT_EQ(canvas.Values(), before);
    }
    CNoise noise;
    EXPECT_EQ(noise.Render(nullptr, 1.0f, 8, 8, 0, 0, 0), 6);
    EXPECT_EQ(noise.RenderTiled(nullptr, 1.0f, 8, 8, 0, 0, 0), 6);
    // A second type out of range for the tiled masking blend.
    noise.SetBlendType(CNoise::BlendTypeMask);
    // Choosing the mask has already drawn a valid type and pointer, so the bad type is written in
    // directly. The tiled render must go by m_eMaskType here, since m_pMaskProc still points to a
    // procedure.
    noise.m_eMaskType = CNoise::NoiseCount;
    SCanvas canvas;
    EXPECT_EQ(canvas.RenderTiled(noise), 6);
}

TEST(CNoise, SettersMarkChanged)
{
    CNoise noise;
    SCanvas canvas;
    // Renders first to clear the flag, then makes one change and returns the flag, so each case is
    // independent of the one before it. The last case shows that a tiled render does not count as
    // a change.
    auto after = [&](auto change) {
        canvas.Render(noise, 1);
        EXPECT_EQ(noise.m_fChanged, 0);
        change();
        return noise.m_fChanged;
    };
    EXPECT_EQ(after([&] { noise.SetNoiseType(CNoise::NoiseBricks); }), 1);
    EXPECT_EQ(after([&] { noise.SetBlendType(CNoise::BlendTypeAdd); }), 1);
    EXPECT_EQ(after([&] { noise.SetAngle(0.1f, 0, 0, 0); }), 1);
    EXPECT_EQ(after([&] { noise.DynamicParam(4, gCPoint(1, 1)); }), 1);
    EXPECT_EQ(after([&] { noise.Mutate(4, 0.5f); }), 1);
    EXPECT_EQ(after([&] { canvas.RenderTiled(noise, 1); }), 0);
}

TEST(CNoise, AngleTurnsThePan)
{
    CNoise noise;
    noise.m_rPanH = 100.0f;
    // A nonzero second argument turns the pan along with the angle: a quarter turn takes (100, 0)
    // to (0, 100). With 0, as in the second call, only the angle is replaced and the pan stays.
    noise.SetAngle(0.25f, 1, 0, 0);
    EXPECT_EQ(noise.m_rAngle, 0.25f);
    EXPECT_NEAR(noise.m_rPanH, 0.0f, 1e-3);
    EXPECT_NEAR(noise.m_rPanV, 100.0f, 1e-3);
    noise.SetAngle(0.5f, 0, 0, 0);
    EXPECT_NEAR(noise.m_rPanV, 100.0f, 1e-3);
}

TEST(CNoise, DragTurnsZoomsAndPans)
{
    struct
    {
        float from;
        int32_t dx;
        // Dragging 800 pixels is one whole turn, and only the fraction of a turn is kept. So 0.9 +
        // 240 / 800 = 1.2 becomes 0.2, 0.1 - 0.3 = -0.2 becomes 0.8, and exactly one turn ends at
        // 0, not 1.
        float to;
    } const turns[] = {{0.0f, 1000, 0.25f}, {0.5f, -1000, 0.25f}, {0.9f, 240, 0.2f},
                       {0.1f, -240, 0.8f},  {0.0f, 800, 0.0f}};
    for (const auto& t : turns)
    {
        CNoise noise;
        noise.m_rAngle = t.from;
        EXPECT_EQ(noise.DynamicParam(2, gCPoint(t.dx, 0)), 0);
        EXPECT_NEAR(noise.m_rAngle, t.to, 1e-6) << t.from << " " << t.dx;
    }

    CNoise noise;
    noise.m_rPanH = 10.0f;
    noise.m_rPanV = 20.0f;
    // The pan moves against the drag: 10 - 3 = 7 and 20 + 4 = 24. The first argument selects the
    // action, 1 for zoom, 2 for turn and 4 for pan, and 0 does nothing yet succeeds.
    EXPECT_EQ(noise.DynamicParam(4, gCPoint(3, -4)), 0);
    EXPECT_EQ(noise.m_rPanH, 7.0f);
    EXPECT_EQ(noise.m_rPanV, 24.0f);
    // Eighty pixels down zoom the rows' scale by 10/9, eighty right the
    // columns'; the pan follows.
    EXPECT_EQ(noise.DynamicParam(1, gCPoint(80, 80)), 0);
    EXPECT_NEAR(noise.m_rScaleV, 0.1f * 10.0f / 9.0f, 1e-6);
    EXPECT_NEAR(noise.m_rScaleH, 0.1f * 10.0f / 9.0f, 1e-6);
    EXPECT_NEAR(noise.m_rPanH, 7.0f * 10.0f / 9.0f, 1e-5);
    // The scales stay within a factor of 30 of each other.
    EXPECT_EQ(noise.DynamicParam(1, gCPoint(0, 80 * 60)), 0);
    EXPECT_NEAR(noise.m_rScaleV / noise.m_rScaleH, 30.0f, 1e-3);
    EXPECT_EQ(noise.DynamicParam(0, gCPoint(5, 5)), 0);
}

TEST(CNoise, MutationByNothing)
{
    CNoise noise;
    noise.m_grad.AddPoint(CPixel(0xFF404040u), 0.3f);
    noise.m_grad.AddPoint(CPixel(0xFF808080u), 0.6f);
    // The two points added above went in between the ends, so the old black and white ends are now
    // at 0 and 3. Recolouring by these indexes works only after both insertions. The greys now run
    // from 0x20 to 0xA0, which leaves the stretch something to do.
    noise.m_grad.m_aPoints.GetData()[0].m_pxColour = CPixel(0xFF202020u);
    noise.m_grad.m_aPoints.GetData()[3].m_pxColour = CPixel(0xFFA0A0A0u);
    noise.m_rPanH = 5.0f;
    noise.m_rAngle = 0.3f;
    const CRandom before = CNoise::m_rndMutate;
    ASSERT_EQ(noise.Mutate(1 | 2 | 4 | 8, 0.0f), 0);
    // The generator moves on even for a strength of 0, so the draws are made and then scaled away.
    EXPECT_NE(CNoise::m_rndMutate.m_nFirst, before.m_nFirst);
    EXPECT_EQ(noise.m_rScaleH, 0.1f);
    EXPECT_EQ(noise.m_rScaleV, 0.1f);
    EXPECT_EQ(noise.m_rAngle, 0.3f);
    EXPECT_EQ(noise.m_rPanH, 5.0f);
    EXPECT_EQ(noise.m_rPanV, 0.0f);
    // Positions stay, the grey levels are stretched to span black to white.
    ASSERT_EQ(noise.m_grad.GetLastIndex(), 3);
    const float positions[] = {0.0f, 0.3f, 0.6f, 1.0f};
    // For 0x40 this is 32 × 255 / 128 = 63.75, cut to 63, and for 0x80 it is 191.25, cut to 191.
    const uint32_t levels[] = {0, 63, 191, 255}; // (l - 0x20) × 255 / 0x80
    for (int k = 0; k < 4; ++k)
    {
        EXPECT_EQ(noise.m_grad.m_aPoints[k].m_rPosition, positions[k]);
        EXPECT_EQ(noise.m_grad.m_aPoints[k].m_pxColour.Value(), 0xFF000000u + levels[k] * 0x010101u)
            << k;
    }
    EXPECT_EQ(noise.m_grad.m_fDirty, 1);
    EXPECT_EQ(noise.Mutate(0, 1.0f), 0);
}

TEST(CNoise, MutationKeepsScalesTogetherAndAmountsInRange)
{
    // Fixed words make the 300 mutations the same on each run. The strength goes from 0 to 1 in
    // steps of a tenth.
    CNoise::m_rndMutate.SetWords(77, 88);
    for (int k = 0; k < 300; ++k)
    {
        CNoise noise;
        ASSERT_EQ(noise.Mutate(1 | 2 | 4 | 8 | 16 | 32, float(k % 11) / 10.0f), 0);
        // Mutation holds the scales within a factor of 9, tighter than the 30 allowed when
        // dragging; the extra 0.0001 absorbs rounding.
        EXPECT_LE(noise.m_rScaleV, noise.m_rScaleH * 9.0001f);
        EXPECT_LE(noise.m_rScaleH, noise.m_rScaleV * 9.0001f);
        EXPECT_GE(noise.m_rAngle, 0.0f);
        EXPECT_LE(noise.m_rAngle, 1.0f);
        EXPECT_GE(noise.m_rBlendAmount, 0.0f);
        EXPECT_LE(noise.m_rBlendAmount, 1.0f);
        EXPECT_GE(noise.m_eNoiseType, 0);
        EXPECT_LT(noise.m_eNoiseType, CNoise::NoiseCount);
        EXPECT_GE(noise.m_eBlendType, -1);
        EXPECT_LE(noise.m_eBlendType, 12);
        EXPECT_GE(noise.m_grad.GetLastIndex(), 1);
    }
    // A draw whose low word is 65535 makes the quotient 65536 / 65535: the
    // amount is held to 1. Find generator words that give it as the third draw
    // of a blend-only mutation (type draw, chance draw, amount draw).
    bool found = false;
    // About one start in 65536 gives the wanted low word, so two million tries should meet some
    // thirty, and the search ends at the first.
    for (uint32_t w = 0; w < 2000000 && !found; ++w)
    {
        CRandom probe(w, 12345);
        // These two calls stand for the type and chance draws. If the order or number of draws in
        // Mutate changes, they have to change with it.
        probe.Next();
        probe.Next();
        if ((probe.Next() & 0xFFFF) != 0xFFFF)
            continue;
        found = true;
        CNoise::m_rndMutate.SetWords(w, 12345);
        CNoise noise;
        noise.m_rBlendAmount = 0.5f;
        ASSERT_EQ(noise.Mutate(32, 1.0f), 0);
        EXPECT_EQ(noise.m_rBlendAmount, 1.0f);
    }
    EXPECT_TRUE(found);
}

TEST(CNoise, AssignmentCopiesTheSettings)
{
    CNoise source;
    source.m_rScaleH = 0.01f;
    source.m_rScaleV = 0.5f; // beyond 30 times: held to 0.3
    source.m_rAngle = 0.4f;
    source.m_rPanH = 3.0f;
    source.m_rPanV = 4.0f;
    source.m_rBlendAmount = 0.7f;
    source.m_nSeed = 0x123456789ull;
    source.m_fActive = 0;
    source.SetNoiseType(CNoise::NoiseVoronoi);
    source.SetBlendType(CNoise::BlendTypeMask);
    // Set after the blend type, whose setter draws a mask at random. Pointer and type are set to
    // match, and the copy must take over both instead of drawing anew.
    source.m_pMaskProc = &CNoise::Checkers;
    source.m_eMaskType = CNoise::NoiseCheckers;
    source.m_grad.AddPoint(CPixel(0xFF808080u), 0.5f);
    CNoise copy;
    copy = source;
    EXPECT_EQ(copy.m_rScaleH, 0.01f);
    // Assignment applies the limit to the copy: 30 × 0.01 = 0.3, although the source holds 0.5.
    EXPECT_NEAR(copy.m_rScaleV, 0.3f, 1e-6);
    EXPECT_EQ(copy.m_rAngle, 0.4f);
    EXPECT_EQ(copy.m_rPanH, 3.0f);
    EXPECT_EQ(copy.m_rPanV, 4.0f);
    EXPECT_EQ(copy.m_rBlendAmount, 0.7f);
    EXPECT_EQ(copy.m_nSeed, 0x123456789ull);
    EXPECT_EQ(copy.m_fActive, 0);
    EXPECT_EQ(copy.m_eNoiseType, CNoise::NoiseVoronoi);
    EXPECT_EQ(copy.m_pNoiseProc, &CNoise::Voronoi);
    EXPECT_EQ(copy.m_eBlendType, CNoise::BlendTypeMask);
    EXPECT_EQ(copy.m_eMaskType, CNoise::NoiseCheckers);
    EXPECT_EQ(copy.m_pMaskProc, &CNoise::Checkers);
    EXPECT_EQ(copy.m_grad.GetLastIndex(), 2);
    EXPECT_EQ(copy.m_fChanged, 1);
}

// ------------------------------------------------------------ stream --

void WriteRecord(gCStream& s, int32_t tag, const void* payload, int64_t size)
{
    EXPECT_EQ(0, s.WriteInt32(tag));
    EXPECT_EQ(0, s.WriteInt64(size));
    EXPECT_EQ(0, s.WriteBlock(payload, size));
}

TEST(CNoise, StreamRoundTrip)
{
    CNoise source;
    source.m_rScaleH = 0.2f;
    source.m_rScaleV = 0.05f;
    source.m_rAngle = 0.7f;
    source.m_fActive = 0;
    source.m_rPanH = -12.0f;
    source.m_rPanV = 99.5f;
    source.m_rBlendAmount = 0.3f;
    source.m_nSeed = 0xFEDCBA9876543210ull;
    source.SetNoiseType(CNoise::NoiseRainBomb);
    source.SetBlendType(CNoise::BlendTypeDarken);
    source.m_grad.AddPoint(CPixel(0xFF336699u), 0.25f);
    source.m_grad.m_nInterpolation = 1;
    gCMemFile file;
    ASSERT_EQ(source.Write(&file), 0);
    // Block header, 7 fixed records, the gradient's record, the seed's.
    const int64_t gradient = 20 + 3 * 8;
    EXPECT_EQ(file.Length(), 12 + 12 + 8 + 12 + 4 + 12 + 4 + 12 + 8 + 12 + 4 + 12 + 4 + 12 + 4 +
                                 12 + gradient + 12 + 8);

    ASSERT_EQ(file.SetFilePos(0), 0);
    CNoise copy;
    // A new noise already counts as changed, so the flag is cleared to show that Read sets it.
    copy.m_fChanged = 0;
    ASSERT_EQ(copy.Read(&file), 0);
    EXPECT_EQ(file.GetFilePos(), file.Length());
    EXPECT_EQ(copy.m_rScaleH, 0.2f);
    EXPECT_EQ(copy.m_rScaleV, 0.05f);
    EXPECT_EQ(copy.m_rAngle, 0.7f);
    EXPECT_EQ(copy.m_fActive, 0);
    EXPECT_EQ(copy.m_rPanH, -12.0f);
    EXPECT_EQ(copy.m_rPanV, 99.5f);
    EXPECT_EQ(copy.m_rBlendAmount, 0.3f);
    EXPECT_EQ(copy.m_nSeed, 0xFEDCBA9876543210ull);
    EXPECT_EQ(copy.m_eNoiseType, CNoise::NoiseRainBomb);
    EXPECT_EQ(copy.m_pNoiseProc, &CNoise::RainBomb);
    EXPECT_EQ(copy.m_eBlendType, CNoise::BlendTypeDarken);
    EXPECT_EQ(copy.m_pBlendProc, &CNoise::BlendDarken);
    ASSERT_EQ(copy.m_grad.GetLastIndex(), 2);
    EXPECT_EQ(copy.m_grad.m_aPoints[1].m_pxColour.Value(), 0xFF336699u);
    EXPECT_EQ(copy.m_grad.m_aPoints[1].m_rPosition, 0.25f);
    EXPECT_EQ(copy.m_grad.m_nInterpolation, 1);
    EXPECT_EQ(copy.m_fChanged, 1);
}

TEST(CNoise, StreamSkipsUnknownRecordsAndKeepsMissingOnes)
{
    gCMemFile file;
    ASSERT_EQ(0, file.WriteInt32(CNoise::kTagNoise));
    // The size is only a placeholder here and is filled in once the records have been written.
    ASSERT_EQ(0, file.WriteInt64(0));
    // The vertical scale comes first. At 1.0 it is more than 30 times the horizontal 0.01, so
    // reading must hold it to 0.3.
    const float scale[2] = {1.0f, 0.01f};
    WriteRecord(file, CNoise::kTagScale, scale, 8);
    const char junk[5] = {1, 2, 3, 4, 5};
    WriteRecord(file, 0x6A756E6B, junk, 5); // 'junk'
    const float angle = 0.125f;
    WriteRecord(file, CNoise::kTagAngle, &angle, 4);
    // A known record too short for its payload is stepped over.
    const uint16_t half = 7;
    WriteRecord(file, CNoise::kTagType, &half, 2);
    const int64_t end = file.GetFilePos();
    ASSERT_EQ(0, file.SetFilePos(4));
    // Position 4 is just behind the tag. The block's own 12-byte header is not part of its size.
    ASSERT_EQ(0, file.WriteInt64(end - 12));
    ASSERT_EQ(0, file.SetFilePos(end));
    ASSERT_EQ(0, file.WriteInt32(0x7A7A7A7A)); // what follows the block is not read

    ASSERT_EQ(file.SetFilePos(0), 0);
    CNoise noise;
    ASSERT_EQ(noise.Read(&file), 0);
    EXPECT_EQ(file.GetFilePos(), end);
    EXPECT_EQ(noise.m_rScaleH, 0.01f);
    EXPECT_NEAR(noise.m_rScaleV, 0.3f, 1e-6);
    EXPECT_EQ(noise.m_rAngle, 0.125f);
    EXPECT_EQ(noise.m_eNoiseType, CNoise::NoiseTurbulence);
    EXPECT_EQ(noise.m_rPanH, 0.0f);
    EXPECT_EQ(noise.m_rBlendAmount, 1.0f);
}

TEST(CNoise, StreamRefusesBadBlocks)
{
    // Lets the caller write a stream, rewinds it and returns the status of reading it into a new
    // noise. The cases below expect 6 for a foreign tag and 16 for sizes that do not fit.
    auto read = [](auto build) {
        gCMemFile file;
        build(file);
        EXPECT_EQ(0, file.SetFilePos(0));
        CNoise noise;
        return noise.Read(&file);
    };
    // An empty block reads as success and changes nothing.
    EXPECT_EQ(read([](gCStream& f) {
                  EXPECT_EQ(0, f.WriteInt32(CNoise::kTagNoise));
                  EXPECT_EQ(0, f.WriteInt64(0));
              }),
              0);
    EXPECT_EQ(read([](gCStream& f) {
                  EXPECT_EQ(0, f.WriteInt32(CNoise::kTagGradient));
                  EXPECT_EQ(0, f.WriteInt64(0));
                  EXPECT_EQ(0, f.WriteInt32(0));
              }),
              6);
    // Block sizes that are negative or run past the data.
    EXPECT_EQ(read([](gCStream& f) {
                  EXPECT_EQ(0, f.WriteInt32(CNoise::kTagNoise));
                  EXPECT_EQ(0, f.WriteInt64(-5));
                  EXPECT_EQ(0, f.WriteInt32(0));
              }),
              16);
    EXPECT_EQ(read([](gCStream& f) {
                  EXPECT_EQ(0, f.WriteInt32(CNoise::kTagNoise));
                  EXPECT_EQ(0, f.WriteInt64(1000));
                  EXPECT_EQ(0, f.WriteInt32(0));
              }),
              16);
    // Record sizes that are negative or run past the block.
    for (int64_t size : {int64_t(-1), int64_t(-12), int64_t(9), int64_t(1) << 40})
        EXPECT_EQ(read([size](gCStream& f) {
                      EXPECT_EQ(0, f.WriteInt32(CNoise::kTagNoise));
                      // The 20 bytes are one record header of 12 and 8 bytes of data, so a size of
                      // 9 is too long by one. A size of -12 would lead back to the start of the
                      // same record, and accepting it could repeat that record forever. 1 << 40
                      // does not fit 32 bits and would be lost if the size were narrowed.
                      EXPECT_EQ(0, f.WriteInt64(20));
                      EXPECT_EQ(0, f.WriteInt32(CNoise::kTagAngle));
                      EXPECT_EQ(0, f.WriteInt64(size));
                      EXPECT_EQ(0, f.WriteReal(0.5f));
                      EXPECT_EQ(0, f.WriteInt32(0));
                  }),
                  16)
            << size;
    // A record cut short by the end of the data.
    EXPECT_EQ(read([](gCStream& f) {
                  EXPECT_EQ(0, f.WriteInt32(CNoise::kTagNoise));
                  // Only 6 bytes are left, while a record header alone needs 12.
                  EXPECT_EQ(0, f.WriteInt64(6));
                  EXPECT_EQ(0, f.WriteInt32(CNoise::kTagAngle));
                  EXPECT_EQ(0, f.WriteInt16(0));
              }),
              16);
    CNoise noise;
    EXPECT_EQ(noise.Read(nullptr), 6);
    EXPECT_EQ(noise.Write(nullptr), 6);
}

// ----------------------------------------------------------- tiling --

TEST(CNoise, TileAdjustScale)
{
    CNoise noise;
    noise.SetNoiseType(CNoise::NoiseCheckers);
    noise.m_rScaleH = 5.0f; // far less than one period of 400 across 100 pixels
    noise.m_rScaleV = 0.01f;
    noise.m_rPanH = 250.0f;
    noise.m_rPanV = -130.0f;
    noise.m_fChanged = 0;
    noise.TileAdjustScale(1.0f, 100.0f, 80.0f);
    // The fit inverts the scale formula: 400 units over 100 pixels is a step of 4, and (1 / 4 -
    // 0.0001) / 2 = 0.12495 gives that step. The vertical scale stays, because 80 pixels at 0.01
    // already span about 3980 units.
    EXPECT_NEAR(noise.m_rScaleH, (1.0f / (400.0f / 100.0f) - 0.0001f) * 0.5f, 1e-7);
    EXPECT_EQ(noise.m_rScaleV, 0.01f);
    // The pan is reduced to less than one tile: 250 leaves 50 over a width of 100, and -130 leaves
    // -50 over a height of 80.
    EXPECT_EQ(noise.m_rPanH, 50.0f);
    EXPECT_EQ(noise.m_rPanV, -50.0f); // the remainder keeps the pan's sign
    EXPECT_EQ(noise.m_fChanged, 0);

    // With the masking blend the adjustment leaves scale and pan as they are.
    CNoise masked;
    masked.SetBlendType(CNoise::BlendTypeMask);
    masked.m_rScaleH = 5.0f;
    masked.m_rPanH = 250.0f;
    masked.TileAdjustScale(1.0f, 100.0f, 80.0f);
    EXPECT_EQ(masked.m_rScaleH, 5.0f);
    EXPECT_EQ(masked.m_rPanH, 250.0f);
}

TEST(CNoise, TiledCheckersFitOnePeriod)
{
    // 64 pixels at scale 0.1 are less than 400 units: fitted to exactly one
    // period, two cells each way.
    CNoise noise;
    noise.SetNoiseType(CNoise::NoiseCheckers);
    noise.m_rPanH = 3.3f;
    noise.m_rPanV = 1.7f;
    CImage16 image(64, 64);
    CImNav16 nav(&image);
    ASSERT_EQ(noise.RenderTiled(&nav, 1.0f, 64, 64, 0, 0, 1), 0);
    for (int32_t k = 0; k < 64; ++k)
    {
        int across = 0, down = 0;
        for (int32_t m = 0; m < 64; ++m)
        {
            // The modulo compares the last pixel with the first, so the seam counts as a neighbour
            // too. Two changes around the loop mean one dark and one light run, with no extra edge
            // where the tiles meet.
            across += nav.Row(k)[m] != nav.Row(k)[(m + 1) % 64];
            down += nav.Row(m)[k] != nav.Row((m + 1) % 64)[k];
        }
        ASSERT_EQ(across, 2) << k;
        ASSERT_EQ(down, 2) << k;
    }
}

TEST(CNoise, TiledQuarterTurns)
{
    // The sine wave of the seamless form runs down the rows: unturned, each
    // row is one value; a quarter turn makes each column one value; a half
    // turn flips the rows over.
    auto render = [](float angle) {
        CNoise noise;
        noise.SetNoiseType(CNoise::NoiseSineWave);
        noise.m_rAngle = angle;
        CImage16 image(40, 40);
        CImNav16 nav(&image);
        EXPECT_EQ(noise.RenderTiled(&nav, 1.0f, 40, 40, 0, 0, 1), 0);
        return Pixels(image);
    };
    const std::vector<uint16_t> flat = render(0.0f), quarter = render(0.25f), half = render(0.5f);
    bool varies = false;
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 40; ++x)
        {
            ASSERT_EQ(flat[y * 40 + x], flat[y * 40]);
            ASSERT_EQ(quarter[y * 40 + x], quarter[x]);
            // Row 0 stays in place under a half turn and row 1 goes to row 39, hence the modulo.
            // The sampled positions are rounded differently after turning, so the values need only
            // be close.
            ASSERT_NEAR(half[y * 40 + x], flat[((40 - y) % 40) * 40 + x], 64) << y;
            varies = varies || flat[y * 40] != flat[0];
        }
    // An image of a single value would pass all the checks above, so the rows must also differ.
    EXPECT_TRUE(varies);
}

TEST(CNoise, TiledBlendsAndMask)
{
    // Amount 0 leaves the picture; the masking blend fades the pattern in
    // where its second type passes 0x7000.
    CNoise none;
    none.m_rBlendAmount = 0.0f;
    SCanvas canvas;
    const std::vector<uint16_t> before = canvas.Values();
    ASSERT_EQ(canvas.RenderTiled(none), 0);
    EXPECT_EQ(canvas.Values(), before);

    // Two seamless types of one base period share their tracks.
    CNoise masked;
    masked.SetNoiseType(CNoise::NoisePyramids);
    masked.SetBlendType(CNoise::BlendTypeMask);
    // Replaces the type that the line above drew at random. The pointer can stay as it is, because
    // the tiled render goes by the type.
    masked.m_eMaskType = CNoise::NoiseSineWave;
    CImage16 image(64, 64), mask(64, 64), pattern(64, 64);
    {
        CImNav16 nav(&image);
        // On a black ground a hidden pixel is exactly 0, a fully shown one equals the plain
        // pattern, and a partly shown one cannot exceed it.
        nav.Fill(0);
        ASSERT_EQ(masked.RenderTiled(&nav, 1.0f, 64, 64, 0, 0, 0), 0);
    }
    CNoise sine, pyramids;
    sine.SetNoiseType(CNoise::NoiseSineWave);
    pyramids.SetNoiseType(CNoise::NoisePyramids);
    {
        CImNav16 m(&mask), p(&pattern);
        ASSERT_EQ(sine.RenderTiled(&m, 1.0f, 64, 64, 0, 0, 1), 0);
        ASSERT_EQ(pyramids.RenderTiled(&p, 1.0f, 64, 64, 0, 0, 1), 0);
    }
    // The reference mask went through the near-identity tone curve: leave
    // out the values within its reach of the thresholds.
    const std::vector<uint16_t> got = Pixels(image), m = Pixels(mask), p = Pixels(pattern);
    int hidden = 0, shown = 0;
    for (size_t k = 0; k < got.size(); ++k)
        if (m[k] < 0x7000 - 64)
        {
            ASSERT_EQ(got[k], 0) << k;
            ++hidden;
        }
        else if (m[k] > 0x9000 + 64)
        {
            ASSERT_EQ(got[k], p[k]) << k;
            ++shown;
        }
        else
            ASSERT_LE(got[k], p[k]) << k;
    // Both kinds must occur, or the loop would have proved nothing about one side of the mask.
    EXPECT_GT(hidden, 0);
    EXPECT_GT(shown, 0);
}

// Runs in a child process and reports through its exit code, since the parent sees only that. It
// needs a process where no noise has been constructed and the mutation generator is untouched,
// because either would disturb what it checks.
void SampleFromManyThreads()
{
    std::vector<std::thread> threads;
    // Sized before the threads start, so no element moves while they run. Each thread writes only
    // its own element, so no lock is needed.
    std::vector<long> values(8);
    for (int t = 0; t < 8; ++t)
        threads.emplace_back(
            [&values, t]
            {
                const CRandom rnd(0, 0);
                values[t] = CNoise::PerlinClouds(12.3f, 45.6f, rnd);
            });
    for (auto& t : threads)
        t.join();
    // Repeats the filling of the table from its starting words 10000 and 0, with one draw for each
    // of the 4096 vectors.
    CRandom r(10000, 0);
    bool same = true;
    for (int k = 0; k < 4096; ++k)
    {
        const uint32_t d = r.Next();
        // The factor 3.7252903e-9 is 2 to the power -28, so the 28 bits kept become a fraction of
        // a turn and then radians. The narrowing to float is part of the result and has to stay.
        const double a = double(float((d ^ (d << 16)) & 0x0FFFFFFF) * 3.7252903e-9f * 6.2831855f);
        const double x = std::sin(a) * 32767.0;
        // Halves are rounded away from zero on both sides; a bare cast would cut towards zero.
        same = same && CNoise::m_ptPerlinVector[k].x == int32_t(x > 0 ? x + 0.5 : x - 0.5);
    }
    // The mutation generator goes on from the 4096 draws.
    same = same && CNoise::m_rndMutate.m_nFirst == r.m_nFirst &&
           CNoise::m_rndMutate.m_nSecond == r.m_nSecond;
    for (long v : values)
        same = same && v == values[0];
    std::exit(same ? 0 : 1);
}

// The vector table is filled once, before the first Perlin sample, whichever
// thread asks first. In a fresh process many threads sample at once.
TEST(CNoiseDeathTest, PerlinVectorsFilledOnceFromManyThreads)
{
    // This style starts the program again for the child and runs only this test there, so the
    // table is still empty. A plain fork would inherit a table already filled by an earlier test
    // in the same process.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(SampleFromManyThreads(), ::testing::ExitedWithCode(0), "");
}
} // namespace
