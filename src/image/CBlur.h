#pragma once
#include <cstdint>

#include "gCRect.h"

class CImage;
class CImage16;
class CImNav;
class CImNav16;
class CImNavBase;

// Blurs the pixels of an image or of a navigator's rectangle in place. The
// blur is separable (every row, then every column) and not a sampled
// Gaussian: each side is filtered by a cascade of three-tap binomial passes
// at power-of-two spacings, the widest weighted by the fractional part of the
// radius's logarithm, so that the cost per pixel grows with the logarithm of
// the radius and the result approaches a Gaussian bell. Only pixels inside
// the rectangle are read or written; its border pixels stand for everything
// beyond it.
//
// What is filtered of a pixel: the low 24 bits as one number (the 24-bit
// forms), one 16-bit half of a 32-bit pixel, both halves independently
// (16x2), a CImage16 value, or the channels of a CPixel (the colour forms,
// through a working image of 16-bit halves; colour is not weighted by
// alpha). The other bits of a pixel never change.
//
// The blurs answer 1 when the pixels were blurred or the radius is below
// 0.000001 (nothing changes), 0 when nothing could be done: a navigator
// without pixels (an image without pixels, a failed lock, an empty
// rectangle), or a working image that cannot be made. Large blurs of the
// threaded forms are split over the application's thread pool; the job
// records live on the caller's stack, so any number of blurs may run at once
// on different pixels.
class CBlur
{
public:
    CBlur() = delete;

    // One band of a threaded blur.
    struct SThreadData
    {
        CImNavBase* pNav;
        int32_t nFirst; // first row (row job) or column (column job)
        int32_t nCount; // rows or columns in the band
        float rLevel;   // the blur level, from which the job derives step and fraction
        int32_t fRows;  // 1 row job, 0 column job
    };
    // A threaded blur uses at most this many jobs per pass.
    static constexpr long kMaxJobs = 8;

    // --- 24-bit value (not threaded) ---
    static long GaussianBlur24(CImage* image, float radius);
    static long GaussianBlur24H(CImage* image, float radius);
    static long GaussianBlur24V(CImage* image, float radius);

    // --- One 16-bit half: the high half when high is non-zero ---
    static long GaussianBlur(CImage* image, float radius, long high);
    static long GaussianBlur(CImNav& nav, float radius, long high);
    static long GaussianBlurH(CImage* image, float radius, long high);
    static long GaussianBlurH(CImNav& nav, float radius, long high);
    static long GaussianBlurV(CImage* image, float radius, long high);
    static long GaussianBlurV(CImNav& nav, float radius, long high);

    // --- Both 16-bit halves ---
    static long GaussianBlur16x2(CImage* image, float radius);
    static long GaussianBlur16x2(CImNav& nav, float radius);
    static long GaussianBlur16x2H(CImage* image, float radius);
    static long GaussianBlur16x2H(CImNav& nav, float radius);
    static long GaussianBlur16x2V(CImage* image, float radius);
    static long GaussianBlur16x2V(CImNav& nav, float radius);

    // --- 16-bit images ---
    static long GaussianBlur(CImage16* image, float radius);
    static long GaussianBlur(CImNav16& nav, float radius);
    // GaussianBlur's bytes on the calling thread for a small image, each
    // pass worked out for a whole line (rows) or a whole row of columns at
    // once from a copy of the values before it, several values a time.
    static long GaussianBlurSmall(CImNav16& nav, float radius);
    // GaussianBlurSmall takes sixteen values at a time where the processor
    // has AVX2 unless a test clears this to run the narrower form.
    static inline bool m_fWideSmallLanes = true;
    // GaussianBlurSmall's values then stretched so that the largest is
    // 65535 (each v · 65535 / the largest, rounded down; an image of 0s, or
    // one whose largest is 65535 already, left as blurred), in the blur's
    // own run over the image, where the wide form takes it (AVX2, 8 to 80
    // values either way, a radius that blurs): true then, and false with
    // the image left where it does not, for the caller to blur and stretch
    // apart.
    static bool GaussianBlurSmallStretched(CImNav16& nav, float radius);
    static long GaussianBlurH(CImage16* image, float radius);
    static long GaussianBlurH(CImNav16& nav, float radius);
    static long GaussianBlurV(CImage16* image, float radius);
    static long GaussianBlurV(CImNav16& nav, float radius);

    // --- Colour: red, green and blue (alpha unchanged), or all four ---
    // The image forms blur the rectangle, or the whole image for null.
    static long GaussianBlurRGB(CImage* image, float radius, const gCRect* rect = nullptr);
    static long GaussianBlurRGB(CImNav& nav, float radius);
    static long GaussianBlurRGBH(CImage* image, float radius, const gCRect* rect = nullptr);
    static long GaussianBlurRGBH(CImNav& nav, float radius);
    static long GaussianBlurRGBV(CImage* image, float radius, const gCRect* rect = nullptr);
    static long GaussianBlurRGBV(CImNav& nav, float radius);
    static long GaussianBlurRGBA(CImage* image, float radius, const gCRect* rect = nullptr);
    static long GaussianBlurRGBA(CImNav& nav, float radius);
    static long GaussianBlurRGBAH(CImage* image, float radius, const gCRect* rect = nullptr);
    static long GaussianBlurRGBAH(CImNav& nav, float radius);
    static long GaussianBlurRGBAV(CImage* image, float radius, const gCRect* rect = nullptr);
    static long GaussianBlurRGBAV(CImNav& nav, float radius);

    // Copies each pixel's high half into its low half, or the reverse. The
    // image forms answer 5 for a null, compressed or unlockable image, else
    // 0; the navigator forms answer 0.
    static long CopyFromHiToLow16(CImage* image);
    static long CopyFromHiToLow16(CImNav& nav);
    static long CopyFromLowToHi16(CImage* image);
    static long CopyFromLowToHi16(CImNav& nav);

    // --- The level of a radius ---
    // b = ln(r′) / ln 2 + 1 with r′ = 0.5·r + 0.5 below 1, else r.
    static float Level(float radius);
    // The start step S = 2^k (k the whole part of b), the fraction f = b − k
    // and its 16.16 form.
    static void LevelSteps(float level, uint32_t& step, float& fraction, uint32_t& fixedFraction);

    // --- Kernels: one side of length elements in place ---
    // Rows round their later passes to nearest, columns truncate. The V4
    // kernels filter the four adjacent columns starting at top, exactly as
    // four V1 calls would. Strides are in elements.
    static void Blur24H(uint32_t* row, uint32_t step, float fraction, uint32_t length);
    static void Blur24V4(uint32_t* top, uint32_t step, float fraction, uint32_t length,
                         uint32_t stride);
    static void Blur24V1(uint32_t* top, uint32_t step, float fraction, uint32_t length,
                         uint32_t stride);
    static void BlurHi16H(uint32_t* row, uint32_t step, uint32_t fraction, uint32_t length);
    static void BlurHi16V4(uint32_t* top, uint32_t step, uint32_t fraction, uint32_t length,
                           uint32_t stride);
    static void BlurHi16V1(uint32_t* top, uint32_t step, uint32_t fraction, uint32_t length,
                           uint32_t stride);
    // The low half of 32-bit pixels.
    static void BlurH(uint32_t* row, uint32_t step, uint32_t fraction, uint32_t length);
    static void BlurV4(uint32_t* top, uint32_t step, uint32_t fraction, uint32_t length,
                       uint32_t stride);
    static void BlurV1(uint32_t* top, uint32_t step, uint32_t fraction, uint32_t length,
                       uint32_t stride);
    static void BlurH_16x2(uint32_t* row, uint32_t step, uint32_t fraction, uint32_t length);
    static void BlurV4_16x2(uint32_t* top, uint32_t step, uint32_t fraction, uint32_t length,
                            uint32_t stride);
    static void BlurV1_16x2(uint32_t* top, uint32_t step, uint32_t fraction, uint32_t length,
                            uint32_t stride);
    // 16-bit values.
    static void BlurH(uint16_t* row, uint32_t step, uint32_t fraction, uint32_t length);
    static void BlurV4(uint16_t* top, uint32_t step, uint32_t fraction, uint32_t length,
                       uint32_t stride);
    static void BlurV1(uint16_t* top, uint32_t step, uint32_t fraction, uint32_t length,
                       uint32_t stride);

    // --- Threads ---
    // Workers, each given an SThreadData*.
    static void ThreadBlur16Lo(void* data);
    static void ThreadBlur16Hi(void* data);
    static void ThreadBlur16x2(void* data);
    static void ThreadBlur16(void* data);
    // Cuts a side into the bands of a threaded pass for the given count of
    // processors (min(2p + 1, 8) slots, bands of side / (slots − 1) + 1, at
    // least 4), filling first and count of jobs[0..]; answers the number of
    // jobs. jobs has room for kMaxJobs.
    static long SplitBands(int32_t side, long processors, SThreadData* jobs);
};
