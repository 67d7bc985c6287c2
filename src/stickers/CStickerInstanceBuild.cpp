/*
 * Turns an instance's values into m_imBuilt and m_rcBounds. BuildSticker places and clips the
 * turned rectangle, then has BlitToWorking resample each map into working images of that size, and
 * RenderLayer blends them into a window of the built image by the flat or the lit path. Larger
 * steps fill job records in the instance's work arrays; a static entry unpacks each record and
 * calls the member function, and RunJobs joins before the codes are read. The steps read
 * m_Variation and m_imBuilt directly, so neither may be changed from outside during a build.
 */
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "CAppBase.h"
#include "CBlur.h"
#include "CColourSpace.h"
#include "CImNav.h"
#include "CImNav16.h"
#include "CImNav8.h"
#include "CImage16.h"
#include "CImage8.h"
#include "CQK3Renderer.h"
#include "CQK3RendererFace.h"
#include "CSticker.h"
#include "CStickerInstance.h"
#include "CStickerSheet.h"
#include "CThreadGroup.h"
#include "CThreadPool.h"
#include "CVTLBackboneFace.h"
#include "gCMaths.h"
#include "gCRRect.h"

// Building runs in the steps of the instance renderer: the lower layer's
// maps are resampled and drawn, then the upper layer's, each lit like relief
// paint; the shadow mask gathers both layers' alpha, is blurred and set under
// the result; sparkle brightens glossy metal at half resolution. Row chunks
// write disjoint rows and read only what no chunk writes, so any number of
// workers gives the same bytes.

namespace
{
constexpr float kTwoPi = 6.28318530717958647692f;

// The row split of one step: n chunks of `step` rows, or one chunk (n 1)
// when the work stays on this thread.
struct SSplit
{
    long m_nCount = 1;
    long m_nStep = 0;
};

// For 100 rows, 4 processors and a cap of 8, n drops from 9 to 8, the step is 100 / 7 + 1 = 15 and
// the count is 7, the last chunk having 10 rows. The step is at least 4, so 12 rows make 3 chunks
// and not 8 tiny ones.
SSplit SplitRows(long rows, long threshold, long cap)
{
    SSplit split;
    split.m_nStep = rows;
    const long processors = CAppBase::m_nProcessorCount;
    if (!CAppBase::m_fMultiThreadEnabled || processors < 2 || rows < threshold)
        return split;
    long n = 2 * processors + 1;
    if (cap > 0)
        n = std::min(n, cap);
    split.m_nStep = std::max(4L, rows / (n - 1) + 1);
    // Chunks are issued until n are, or the next would start past the rows.
    split.m_nCount = std::min(n, (rows + split.m_nStep - 1) / split.m_nStep);
    return split;
}

// Runs every job on the pool and joins; the first failure any reports is
// the answer.
template <class Job> long RunJobs(std::vector<Job>& jobs, long count, void (*entry)(void*))
{
    {
        // The workers get addresses inside the vector, so it must have its final size before this
        // point and must not grow until they are done.
        CThreadGroup group(CThreadPool::GetApplicationPool());
        for (long k = 0; k < count; ++k)
            if (group.RunThread(entry, &jobs[size_t(k)]))
                entry(&jobs[size_t(k)]); // no worker for it: run here
        // The wait has to come before the results are read and before the caller returns: the
        // records point at navigators and images that live in the caller's frame.
        group.WaitForThreads();
    }
    // A failing job does not stop the others. The code returned is that of the lowest numbered
    // failure, not the earliest in time, so it does not depend on scheduling.
    for (long k = 0; k < count; ++k)
        if (jobs[size_t(k)].m_nResult)
            return jobs[size_t(k)].m_nResult;
    return 0;
}

uint32_t RoundAlpha(uint32_t alpha, float opacity)
{
    // Alpha 200 at opacity 0.5 gives 100. Faint paint can round to 0, as 255 at 0.001 does, and
    // the renderers then skip the pixel.
    const long a = RoundFloatToLong(float(alpha) * opacity);
    return uint32_t(std::clamp(a, 0L, 255L));
}

bool HasShift(const CStickerInstanceVariationParam& v)
{
    return v.m_rHueShift != 0.0f || v.m_rLightnessShift != 0.0f || v.m_rSaturationShift != 0.0f;
}

// The colour moved in hue (wrapping), lightness and saturation (clamped);
// alpha stays.
void ShiftColour(CPixel& c, const CStickerInstanceVariationParam& v)
{
    float hue = 0.0f, lightness = 0.0f, saturation = 0.0f;
    CColourSpace::RGBtoHLS(float(c.R()) / 255.0f, float(c.G()) / 255.0f, float(c.B()) / 255.0f, hue,
                           lightness, saturation);
    hue += v.m_rHueShift;
    // One turn is enough for shifts of -1 to 1, the range ParseLoadBlock keeps: hue 0.9 shifted by
    // 0.3 gives 1.2 and lands on 0.2.
    if (hue < 0.0f)
        hue += 1.0f;
    else if (hue >= 1.0f)
        hue -= 1.0f;
    saturation = std::clamp(saturation + v.m_rSaturationShift, 0.0f, 1.0f);
    lightness = std::clamp(lightness + v.m_rLightnessShift, 0.0f, 1.0f);
    c.SetHLS(hue, lightness, saturation);
}

int32_t FixedStep(double value)
{
    // 1.0 becomes 65536 and 0.5 becomes 32768. The clamp comes before the conversion because a
    // double outside the range of int32_t has no defined result there.
    const double clamped = std::clamp(value * 65536.0, -2147483647.0, 2147483647.0);
    return int32_t(RoundToLong(clamped));
}

// A layer is four maps in a row, starting at 0 for the upper layer and at 4 for the lower. Sparkle
// is given only to a layer that has all four.
bool Complete(CSticker* sticker, long first)
{
    for (long k = first; k < first + 4; ++k)
        if (!sticker->Map(k))
            return false;
    return true;
}

// The working images of one layer, freed together.
struct SWorking
{
    CImageBase* m_apImages[4] = {};
    ~SWorking() { Free(); }
    void Free()
    {
        for (CImageBase*& image : m_apImages)
        {
            delete image;
            // Clearing the pointer lets BuildSticker free a layer early and the destructor run
            // later without deleting it twice.
            image = nullptr;
        }
    }
};
} // namespace

CQK3RendererFace* CStickerInstance::Renderer()
{
    if (m_pRendererOverride)
        return m_pRendererOverride;
    CVTLBackboneFace* backbone = CVTLBackboneFace::Current();
    return backbone ? backbone->CurrentRenderer() : nullptr;
}

// --- Thread entries ---

void CStickerInstance::BlitToWorkingThreadEntry(void* data)
{
    // The cast is unchecked, so an entry must be paired with the job array of its own record type.
    // The entry cannot return a value, so the code travels back in m_nResult; the other entries
    // work the same way.
    auto* job = static_cast<SBlitToWorkingThreadData*>(data);
    job->m_nResult = job->m_pInstance->BlitToWorking(job->m_pTarget, job->m_pSticker, job->m_nMap,
                                                     job->m_ptCentre, job->m_rAngle, job->m_ptSize);
}

void CStickerInstance::RenderFlatLayerThreadEntry(void* data)
{
    auto* job = static_cast<SRenderFlatLayerThreadData*>(data);
    job->m_nResult = job->m_pInstance->RenderFlatLayer(
        *job->m_pTarget, *job->m_pColour, job->m_nFirstRow, job->m_nEndRow, *job->m_pVariation);
}

void CStickerInstance::RenderNonFlatLayerThreadEntry(void* data)
{
    auto* job = static_cast<SRenderNonFlatLayerThreadData*>(data);
    job->m_nResult = job->m_pInstance->RenderNonFlatLayer(
        job->m_pSticker, *job->m_pTarget, job->m_pWorking, *job->m_pVariation, job->m_rReliefFactor,
        job->m_pSparkle, job->m_nFirstRow, job->m_nEndRow);
}

void CStickerInstance::ShadowChunkThreadEntry(void* data)
{
    auto* job = static_cast<SShadowThreadData*>(data);
    job->m_nResult = job->m_pInstance->CompositeShadow(*job->m_pBuilt, *job->m_pShadow,
                                                       job->m_nFirstRow, job->m_nEndRow);
}

void CStickerInstance::SparkleChunkThreadEntry(void* data)
{
    auto* job = static_cast<SSparkleThreadData*>(data);
    job->m_nResult =
        job->m_pInstance->SparkleChunk(*job->m_pSparkle, job->m_nFirstRow, job->m_nEndRow);
}

// --- The build ---

long CStickerInstance::BuildSticker(long compress)
{
    const CStickerInstanceVariationParam& v = m_Variation;
    CStickerSheet* sheet = v.m_pSheet;
    CSticker* sticker = sheet ? sheet->Sticker(v.m_nSticker) : nullptr;
    // This exit and the others before m_imBuilt is reset leave the previous image and rectangle in
    // place.
    if (!sticker || !sticker->HasColourMap() || v.m_rScale == 0.0f)
        return 0;
    // The reduced maps are made here on one thread, before several BlitToWorking jobs pick levels
    // from them.
    if (long r = sticker->PrepareHelperMaps())
        return r;
    // The size applies to the largest sticker of the sheet, so stickers of one sheet keep their
    // proportions to each other. With a largest side of 400, size 100 and scale 2, f is 0.5: a 200
    // by 100 sticker is drawn 100 by 50, and relief is 400 * 0.5 / 200 = 1.
    const float largest = float(std::max(sheet->m_nLargestWidth, sheet->m_nLargestHeight));
    if (!(largest > 0.0f))
        return 0;
    const float f = v.m_rSize / largest * v.m_rScale;
    const float relief = largest * f / 200.0f;
    const float w = float(sticker->Width()) * f, h = float(sticker->Height()) * f;
    const float ox = v.m_ptOrigin.x, oy = v.m_ptOrigin.y;
    const gCRRect rect(ox - w / 2.0f, oy - h / 2.0f, ox - w / 2.0f + w, oy - h / 2.0f + h);
    const float angle = v.m_rAngle * kTwoPi;
    const gCRRect turned = rect.GetBoundsRotate(angle, v.m_ptOrigin);
    // The test is written so that it must hold to go on: a coordinate that is not a number fails
    // every comparison and ends the build here.
    if (!(rect.left < rect.right && rect.top < rect.bottom && turned.left < turned.right &&
          turned.top < turned.bottom))
        return 0;

    // The bounds in 64 bits, then clipped to where the sticker can be seen:
    // a stored scale of 1000 at size 2000 must not ask for a picture the
    // size of a city.
    const long margin = RoundFloatToLong(v.m_rShadowBlur * 2.5f);
    const bool shadow = v.m_pxShadowColour.A() != 0;
    // A sticker just outside the limit can still throw its shadow inside. The 20 matches the
    // largest offset ParseLoadBlock keeps, and 1 is spare: a blur of 10 gives 25 + 20 + 1 = 46
    // pixels.
    const int64_t reach = margin + 20 + 1;
    // These limits hold the sticker's own rectangle to 4096 pixels a side at most; the shadow
    // margin comes on top of that.
    int64_t limitL = int64_t(std::floor(ox)) - kMaxReach,
            limitT = int64_t(std::floor(oy)) - kMaxReach;
    int64_t limitR = int64_t(std::floor(ox)) + kMaxReach,
            limitB = int64_t(std::floor(oy)) + kMaxReach;
    if (!m_rcLimit.IsEmpty())
    {
        limitL = std::max(limitL, int64_t(m_rcLimit.left) - reach);
        limitT = std::max(limitT, int64_t(m_rcLimit.top) - reach);
        limitR = std::min(limitR, int64_t(m_rcLimit.right) + reach);
        limitB = std::min(limitB, int64_t(m_rcLimit.bottom) + reach);
    }
    const auto bound = [](double value, int64_t low, int64_t high)
    {
        const double clamped = std::clamp(value, double(low), double(high));
        return int64_t(clamped);
    };
    // The spare pixels make up for the truncation towards zero on either side of the axis: 10.3 to
    // 20.2 becomes 9 to 21, and a left edge of -10.3 becomes -11, so no touched pixel is cut off.
    const int64_t left = bound(double(turned.left) - 1.0, limitL, limitR);
    const int64_t top = bound(double(turned.top) - 1.0, limitT, limitB);
    const int64_t right = bound(double(turned.right) + 1.5, limitL, limitR);
    const int64_t bottom = bound(double(turned.bottom) + 1.5, limitT, limitB);
    if (left >= right || top >= bottom)
        return 0;
    const gCRect pixel{int32_t(left), int32_t(top), int32_t(right), int32_t(bottom)};
    const int32_t width = pixel.right - pixel.left, height = pixel.bottom - pixel.top;
    // The origin seen from the corner of the clipped rectangle. Clipping moves that corner and not
    // the sticker, so the centre may lie outside the working images.
    const gCRPoint centre(ox - float(pixel.left), oy - float(pixel.top));
    const gCRPoint size(w, h);

    // The maps of one layer into their working images.
    const auto blitLayer = [&](long first, SWorking& working) -> long
    {
        long present = 0;
        for (long k = 0; k < 4; ++k)
        {
            if (!sticker->Map(first + k))
                continue;
            // The place in the array tells the later steps what a map is: 0 is the 32-bit colour,
            // and 1, 2 and 3 are the 8-bit relief, gloss and metal. BlitToWorking and the
            // renderers cast by that rule.
            working.m_apImages[k] = k == 0 ? static_cast<CImageBase*>(new CImage(width, height))
                                           : static_cast<CImageBase*>(new CImage8(width, height));
            // The images made so far belong to the caller's SWorking, whose destructor frees them.
            if (!working.m_apImages[k]->HasPixels())
                return 5;
            ++present;
        }
        // The work is split by map here, not by rows: each job fills a whole image of its own.
        // With a single map there would be nothing to share out.
        if (height >= 40 && present >= 2 && CAppBase::m_fMultiThreadEnabled &&
            CAppBase::m_nProcessorCount >= 2)
        {
            m_aBlitJobs.resize(4);
            long count = 0;
            // Present maps are packed to the front, because RunJobs starts the first count
            // records: with only maps 0 and 2 present, jobs 0 and 1 are used.
            for (long k = 0; k < 4; ++k)
                if (working.m_apImages[k])
                    m_aBlitJobs[size_t(count++)] = {this,    working.m_apImages[k],
                                                    sticker, int32_t(first + k),
                                                    centre,  angle,
                                                    size,    0};
            return RunJobs(m_aBlitJobs, count, BlitToWorkingThreadEntry);
        }
        for (long k = 0; k < 4; ++k)
            if (working.m_apImages[k])
                if (long r = BlitToWorking(working.m_apImages[k], sticker, first + k, centre, angle,
                                           size))
                    return r;
        return 0;
    };

    // The lower layer is drawn first, so that the upper one blends over it.
    SWorking lower;
    if (long r = blitLayer(4, lower))
        return r;

    gCRect shadowRect;
    std::unique_ptr<CImage16> mask;
    if (shadow)
    {
        // The offset is part of this rectangle only. Inside the mask a sticker pixel lies at x +
        // margin, y + margin, and the shift shows when the mask is laid under the built image.
        shadowRect = gCRect(pixel.left - int32_t(margin) + v.m_ptShadowOffset.x,
                            pixel.top - int32_t(margin) + v.m_ptShadowOffset.y,
                            pixel.right + int32_t(margin) + v.m_ptShadowOffset.x,
                            pixel.bottom + int32_t(margin) + v.m_ptShadowOffset.y);
        mask = std::make_unique<CImage16>(shadowRect.right - shadowRect.left,
                                          shadowRect.bottom - shadowRect.top);
        if (!mask->HasPixels())
            return 5;
        if (lower.m_apImages[0])
        {
            CImNav colour(static_cast<CImage*>(lower.m_apImages[0]));
            CImNav16 shadowNav(mask.get());
            for (int32_t y = 0; y < colour.m_nHeight; ++y)
            {
                const CPixel* src = colour.Row(y);
                uint16_t* dst = shadowNav.Row(y + int32_t(margin));
                // Times 257 spreads 8 bits over 16 exactly: 255 becomes 65535. Opacity is left
                // out, because CompositeShadow applies it to the finished mask.
                for (int32_t x = 0; x < colour.m_nWidth; ++x)
                    if (src[x].A())
                        dst[x + margin] = uint16_t(src[x].A() * 257u);
            }
        }
    }

    // The union is needed since neither rectangle has to contain the other. For a sticker from 0
    // to 100, margin 25 and offset 10 give a shadow from -15 to 135, which covers it; margin 5 and
    // offset 20 give 15 to 125, so the image runs from 0 to 125.
    const gCRect builtRect =
        shadow ? gCRect(std::min(pixel.left, shadowRect.left), std::min(pixel.top, shadowRect.top),
                        std::max(pixel.right, shadowRect.right),
                        std::max(pixel.bottom, shadowRect.bottom))
               : pixel;
    // The old image is released before the new one is allocated, so the two are not held together.
    // From here on a failing build no longer has the previous picture to fall back on.
    m_imBuilt.reset();
    m_imBuilt = std::make_unique<CImage>(builtRect.right - builtRect.left,
                                         builtRect.bottom - builtRect.top);
    if (!m_imBuilt->HasPixels())
        return 5;
    const gCRect inBuilt(pixel.left - builtRect.left, pixel.top - builtRect.top,
                         pixel.right - builtRect.left, pixel.bottom - builtRect.top);
    auto target = std::make_unique<CImNav>(m_imBuilt.get(), &inBuilt);
    // The renderers index the target and the working images with the same x and y, so the window
    // must have exactly their size.
    if (target->m_nWidth != width || target->m_nHeight != height)
        return 6;

    std::unique_ptr<CImage> sparkleSource, sparkleResult;
    std::unique_ptr<CImNav> sparkle;
    const bool lowerComplete = Complete(sticker, 4), upperComplete = Complete(sticker, 0);
    if (lowerComplete || upperComplete)
    {
        // The spare pixels leave room for the right and lower neighbour SparkleChunk reads: a
        // width of 100 gives 52 columns, and column 99 uses 49 and 50.
        const int32_t sw = m_imBuilt->GetWidth() / 2 + 2, sh = m_imBuilt->GetHeight() / 2 + 2;
        sparkleSource = std::make_unique<CImage>(sw, sh);
        sparkleResult = std::make_unique<CImage>(sw, sh);
        if (sparkleSource->HasPixels() && sparkleResult->HasPixels())
            sparkle = std::make_unique<CImNav>(sparkleSource.get());
        // Sparkle is optional: when memory for it runs out all three are dropped and the build
        // goes on without it.
        if (!sparkle || !sparkle->m_pPixels)
        {
            sparkle.reset();
            sparkleSource.reset();
            sparkleResult.reset();
        }
    }

    if (long r = RenderLayer(sticker, *target, lower.m_apImages, v, relief,
                             lowerComplete ? sparkle.get() : nullptr))
        return r;
    // Freed before the upper layer's images are allocated, so only one layer's working set exists
    // at a time.
    lower.Free();

    SWorking upper;
    if (long r = blitLayer(0, upper))
        return r;
    if (shadow)
    {
        if (upper.m_apImages[0])
        {
            CImNav colour(static_cast<CImage*>(upper.m_apImages[0]));
            CImNav16 shadowNav(mask.get());
            for (int32_t y = 0; y < colour.m_nHeight; ++y)
            {
                const CPixel* src = colour.Row(y);
                uint16_t* dst = shadowNav.Row(y + int32_t(margin));
                for (int32_t x = 0; x < colour.m_nWidth; ++x)
                    if (const uint32_t a = src[x].A())
                    {
                        // Adds the upper layer's cover to what the lower one left open, so the
                        // mask cannot pass 65535. Two layers of alpha 128 give 32896 + 16383 =
                        // 49279, about three quarters. The largest product, 65535 * 65535, still
                        // fits in 32 bits.
                        const uint32_t s = dst[x + margin];
                        dst[x + margin] = uint16_t(s + (((65535u - s) * (a * 257u)) >> 16));
                    }
            }
        }
        // The blur answers 1 when done, 0 when it could not walk the mask.
        if (CBlur::GaussianBlur(mask.get(), v.m_rShadowBlur) == 0)
            return 5;
    }
    if (long r = RenderLayer(sticker, *target, upper.m_apImages, v, relief,
                             upperComplete ? sparkle.get() : nullptr))
        return r;
    // Sparkle is added after both layers are drawn but before the shadow is set under them, so
    // there is no shadow colour yet for it to brighten.
    if (sparkle)
    {
        sparkle.reset();
        if (long r = RenderSparkle(sparkleSource.get(), sparkleResult.get()))
            return r;
    }
    upper.Free();

    // Set only once both layers and the sparkle have succeeded; an earlier failure leaves the
    // former rectangle.
    m_rcBounds = builtRect;
    if (shadow)
    {
        // The shadow's rectangle in the coordinates of the built image. This window lines up row
        // and column 0 of the mask with the right built pixel, offset included.
        const gCRect shadowInBuilt(shadowRect.left - builtRect.left, shadowRect.top - builtRect.top,
                                   shadowRect.right - builtRect.left,
                                   shadowRect.bottom - builtRect.top);
        CImNav built(m_imBuilt.get(), &shadowInBuilt);
        CImNav16 shadowNav(mask.get());
        if (!built.m_pPixels || !shadowNav.m_pPixels)
            return 5;
        const SSplit split = SplitRows(built.m_nHeight, 12, 8);
        if (split.m_nCount > 1)
        {
            m_aShadowJobs.resize(size_t(split.m_nCount));
            for (long k = 0; k < split.m_nCount; ++k)
                m_aShadowJobs[size_t(k)] = {
                    this,
                    &built,
                    &shadowNav,
                    int32_t(k * split.m_nStep),
                    int32_t(std::min<long>((k + 1) * split.m_nStep, built.m_nHeight)),
                    0};
            if (long r = RunJobs(m_aShadowJobs, split.m_nCount, ShadowChunkThreadEntry))
                return r;
        }
        else if (long r = CompositeShadow(built, shadowNav, 0, built.m_nHeight))
            return r;
    }
    // The navigator refers to the image's plain pixels, so it is dropped before Compress changes
    // how they are held.
    target.reset();
    if (compress)
        (void)m_imBuilt->Compress(); // an image that stays plain is still the built image
    return 0;
}

long CStickerInstance::BlitToWorking(CImageBase* target, CSticker* sticker, long map,
                                     gCRPoint centre, float angle, gCRPoint size)
{
    // The unsigned comparison also rejects negative map numbers. A missing map counts as nothing
    // to do, not as a failure.
    if (uint32_t(map) > 7 || !target || !sticker || !sticker->Map(map))
        return 0;
    CImageBase* source = sticker->Map(map);
    const float ratio =
        std::max(size.x / float(source->GetWidth()), size.y / float(source->GetHeight()));
    // At half size or less each step would jump two or more source pixels and miss those between,
    // so a reduced level is read instead. A 512 pixel map drawn 128 wide has a ratio of 0.25.
    if (ratio <= 0.5f)
    {
        source = sticker->HelperMap(map).ChooseLevelImage(ratio);
        if (!source)
            return 25;
    }
    // Measured on the chosen level, not the full map, since the steps below count in pixels of the
    // image that is really read.
    const double W = source->GetWidth(), H = source->GetHeight();
    if (angle < 0.0f)
        angle += kTwoPi;
    // The factor puts a full turn at about 7999 table steps, so a quarter turn gives about
    // 1999.75: entries 1999 and 2000 mixed a quarter to three quarters. The upper clamp keeps i +
    // 1 inside the table.
    const float p = std::clamp(angle * 63992.0f / 50.265484f, 0.0f, float(kSinCosLutSize - 2));
    const int32_t i = int32_t(p);
    const float frac = p - float(i);
    const SSinCos* lut = SinCosLut();
    const float sine = lut[i].rSin + (lut[i + 1].rSin - lut[i].rSin) * frac;
    const float cosine = lut[i].rCos + (lut[i + 1].rCos - lut[i].rCos) * frac;
    // Source pixels per target pixel: a 256 pixel map drawn 128 wide steps by 2. A negative step
    // mirrors the picture about its own centre, so the sticker stays in place.
    double sx = W / double(size.x), sy = H / double(size.y);
    if (m_Variation.m_fMirrorHoriz)
        sx = -sx;
    if (m_Variation.m_fMirrorVert)
        sy = -sy;
    // The mapping runs backwards, from target pixel to source. With dx and dy measured from the
    // centre, u = W/2 + sx * (cos * dx - sin * dy) and v = H/2 + sy * (sin * dx + cos * dy).
    // Unturned, with W 200 drawn 100 wide and the centre at 51, u starts at 100 - 102 = -2, grows
    // by 2 a pixel and reaches 100 at the centre.
    const double cx = centre.x, cy = centre.y;
    // 16.16 steps, each rounded once; positions walk by adding them.
    const int64_t u0 = FixedStep(W / 2.0 + sx * (-double(cosine) * cx + double(sine) * cy));
    const int64_t v0 = FixedStep(H / 2.0 + sy * (-double(sine) * cx - double(cosine) * cy));
    const int64_t duX = FixedStep(sx * cosine), dvX = FixedStep(sy * sine);
    const int64_t duY = FixedStep(-sx * sine), dvY = FixedStep(sy * cosine);
    // The walk is kept in 64 bits, where it cannot wrap, and is narrowed only for the sampler. The
    // limit of 2^30 stands for 16384 source pixels.
    const auto fixed = [](int64_t value)
    { return int32_t(std::clamp<int64_t>(value, -(1LL << 30), 1LL << 30)); };

    // Depth picks the navigator type: the colour map and its reduced levels are CImage, the other
    // maps CImage8. The casts rest on blitLayer having made the target to match the map.
    const bool deep = target->GetBitsPerPixel() == 32;
    if (deep)
    {
        CImNav dst(static_cast<CImage*>(target));
        CImNav src(static_cast<CImage*>(source));
        if (!dst.m_pPixels || !src.m_pPixels)
            return 5;
        for (int32_t y = 0; y < dst.m_nHeight; ++y)
        {
            // Each row starts from its own product and not from the end of the row before, so the
            // adding along one row cannot disturb the next.
            int64_t u = u0 + duY * y, vv = v0 + dvY * y;
            CPixel* row = dst.Row(y);
            for (int32_t x = 0; x < dst.m_nWidth; ++x, u += duX, vv += dvX)
                row[x] = src.SubSample(fixed(u), fixed(vv));
        }
        return 0;
    }
    CImNav8 dst(static_cast<CImage8*>(target));
    CImNav8 src(static_cast<CImage8*>(source));
    if (!dst.m_pPixels || !src.m_pPixels)
        return 5;
    for (int32_t y = 0; y < dst.m_nHeight; ++y)
    {
        int64_t u = u0 + duY * y, vv = v0 + dvY * y;
        unsigned char* row = dst.Row(y);
        for (int32_t x = 0; x < dst.m_nWidth; ++x, u += duX, vv += dvX)
            row[x] = src.SubSample(fixed(u), fixed(vv));
    }
    return 0;
}

long CStickerInstance::RenderLayer(CSticker* sticker, CImNav& target, CImageBase** working,
                                   const CStickerInstanceVariationParam& variation,
                                   float reliefFactor, CImNav* sparkle)
{
    // Any one of relief, gloss or metal sends the layer through the lighting. With colour alone
    // the cheaper flat path will do, and a layer with no maps at all is left out.
    const bool lit = working[1] || working[2] || working[3];
    if (!lit && !working[0])
        return 0;
    const SSplit split = SplitRows(target.m_nHeight, 12, 8);
    if (lit)
    {
        if (split.m_nCount == 1)
            return RenderNonFlatLayer(sticker, target, working, variation, reliefFactor, sparkle, 0,
                                      target.m_nHeight);
        m_aNonFlatJobs.resize(size_t(split.m_nCount));
        // The records share one target, one set of working images and one variation record, all of
        // which outlive RunJobs. The last chunk is cut at the final row.
        for (long k = 0; k < split.m_nCount; ++k)
            m_aNonFlatJobs[size_t(k)] = {
                this,
                sticker,
                &target,
                working,
                &variation,
                reliefFactor,
                sparkle,
                int32_t(k * split.m_nStep),
                int32_t(std::min<long>((k + 1) * split.m_nStep, target.m_nHeight)),
                0};
        return RunJobs(m_aNonFlatJobs, split.m_nCount, RenderNonFlatLayerThreadEntry);
    }
    // One navigator serves every flat chunk, since they only read from it.
    CImNav colour(static_cast<CImage*>(working[0]));
    if (!colour.m_pPixels)
        return 5;
    if (split.m_nCount == 1)
        return RenderFlatLayer(target, colour, 0, target.m_nHeight, variation);
    m_aFlatJobs.resize(size_t(split.m_nCount));
    for (long k = 0; k < split.m_nCount; ++k)
        m_aFlatJobs[size_t(k)] = {
            this,
            &target,
            &colour,
            int32_t(k * split.m_nStep),
            int32_t(std::min<long>((k + 1) * split.m_nStep, target.m_nHeight)),
            &variation,
            0};
    return RunJobs(m_aFlatJobs, split.m_nCount, RenderFlatLayerThreadEntry);
}

long CStickerInstance::RenderFlatLayer(CImNav& target, CImNav& colour, long firstRow, long endRow,
                                       const CStickerInstanceVariationParam& variation)
{
    const bool shift = HasShift(variation);
    const float o = variation.m_rOpacity;
    for (long y = firstRow; y < endRow; ++y)
    {
        const CPixel* src = colour.Row(int32_t(y));
        CPixel* dst = target.Row(int32_t(y));
        for (int32_t x = 0; x < target.m_nWidth; ++x)
        {
            CPixel c = src[x];
            // The alpha is settled first, so clear pixels skip the colour conversion that
            // ShiftColour needs.
            const uint32_t a = RoundAlpha(c.A(), o);
            if (a == 0)
                continue;
            if (shift)
                ShiftColour(c, variation);
            // The scaled alpha is both stored in the colour and passed as the blend weight, so
            // opacity counts once in each.
            c.SetAlpha(a);
            dst[x].AlphaBlend255(a, c);
        }
    }
    return 0;
}

long CStickerInstance::RenderNonFlatLayer(CSticker* /*sticker*/, CImNav& target,
                                          CImageBase** working,
                                          const CStickerInstanceVariationParam& variation,
                                          float reliefFactor, CImNav* sparkle, long firstRow,
                                          long endRow)
{
    // With no renderer the layer is still drawn: each pixel keeps its own colour, and gloss, metal
    // and relief have no effect.
    const CQK3RendererFace* renderer = Renderer();
    CImage8* environmentImage = renderer ? renderer->EnvironmentImage() : nullptr;
    std::unique_ptr<CImNav8> environment;
    if (environmentImage)
        environment = std::make_unique<CImNav8>(environmentImage);
    CImNav8* env = environment && environment->m_pPixels ? environment.get() : nullptr;

    // Every chunk opens its own navigators on the shared working images, and those on absent maps
    // stay null.
    std::unique_ptr<CImNav> colour;
    std::unique_ptr<CImNav8> reliefNav, glossNav, metalNav;
    if (working[0])
        colour = std::make_unique<CImNav>(static_cast<CImage*>(working[0]));
    if (working[1])
        reliefNav = std::make_unique<CImNav8>(static_cast<CImage8*>(working[1]));
    if (working[2])
        glossNav = std::make_unique<CImNav8>(static_cast<CImage8*>(working[2]));
    if (working[3])
        metalNav = std::make_unique<CImNav8>(static_cast<CImage8*>(working[3]));

    const int32_t halfW = m_imBuilt ? m_imBuilt->GetWidth() / 2 : 0;
    const int32_t halfH = m_imBuilt ? m_imBuilt->GetHeight() / 2 : 0;
    // Leans the normal slightly with the distance from the middle, so even flat relief meets
    // different parts of the environment image. At halfW pixels away the lean is 240000 / 87,
    // about 2759, against a depth of 112680, whatever the size of the image. Without an
    // environment there is no lean.
    const float kx = env && halfW ? (-240000.0f / float(halfW)) / 87.0f : 0.0f;
    const float ky = env && halfH ? (-240000.0f / float(halfH)) / 87.0f : 0.0f;
    // Height differences are scaled by the drawn size. At a relief factor of 1 the gain is 1794,
    // so neighbours 10 levels apart tilt the normal by 17940 against 112680, or about 0.16.
    const float gain = float(RoundFloatToLong(reliefFactor * 1794.0f));
    const float o = variation.m_rOpacity;
    const bool shift = HasShift(variation);
    // The target is a window inside the built image, while the sparkle image covers all of it at
    // half size. With the window at 25, column 3 is built column 28 and sparkle column 14.
    const int32_t offX = target.m_rcRect.left, offY = target.m_rcRect.top;
    const int32_t lastX = target.m_nWidth - 1, lastY = target.m_nHeight - 1;
    // Neighbours past the border repeat the edge value, so the edge makes no false slope. A chunk
    // may read rows of the chunk next to it here, which is harmless as the working maps no longer
    // change.
    const auto height = [&](int32_t col, int32_t row)
    { return float(reliefNav->Row(std::clamp(row, 0, lastY))[std::clamp(col, 0, lastX)]); };

    for (long yy = firstRow; yy < endRow; ++yy)
    {
        const int32_t y = int32_t(yy);
        CPixel* dst = target.Row(y);
        for (int32_t x = 0; x < target.m_nWidth; ++x)
        {
            // Without a colour map the alpha is 0, so a layer that has only relief, gloss or metal
            // draws nothing.
            CPixel c = colour ? colour->Row(y)[x] : CPixel(0);
            const uint32_t a = RoundAlpha(c.A(), o);
            // Nothing shows where the paint is clear; the lighting of it
            // would be thrown away.
            if (a == 0)
                continue;
            if (shift)
                ShiftColour(c, variation);
            const long metal = metalNav ? metalNav->Row(y)[x] : 0;
            // A missing gloss map is replaced by the metal value, and failing that by the paint's
            // own alpha, so a layer with only relief shines more where it is denser.
            const long gloss = glossNav    ? glossNav->Row(y)[x]
                               : metalNav  ? metal
                               : reliefNav ? long(a)
                                           : 0;
            // Straight at the viewer. This stays in use without a relief map, and also when both
            // slopes are 0.
            C3RPoint normal(0.0f, 0.0f, -1.0f);
            if (reliefNav)
            {
                const float gy =
                    (height(x, y - 1) - height(x, y + 1)) * gain - float(y - halfH) * ky;
                const float gx =
                    (height(x - 1, y) - height(x + 1, y)) * gain - float(x - halfW) * kx;
                if (gx != 0.0f || gy != 0.0f)
                {
                    // The fixed depth keeps the length above zero, so the divisions below always
                    // have a divisor.
                    const float length = std::sqrt(gx * gx + gy * gy + 112680.0f * 112680.0f);
                    normal = C3RPoint(gx / length, gy / length, -112680.0f / length);
                }
            }
            CPixel* glint = sparkle ? &sparkle->Row((offY + y) / 2)[(offX + x) / 2] : nullptr;
            CPixel lit =
                renderer ? renderer->RenderTransparentPixel(normal, c, env, gloss, metal + 1, glint)
                         : c;
            // The lit colour keeps the paint's alpha, so its opacity is a.
            lit.SetAlpha(a);
            dst[x].AlphaBlend255(a, lit);
        }
    }
    return 0;
}

long CStickerInstance::CompositeShadow(CImNav& built, CImNav16& shadow, long firstRow, long endRow)
{
    const CStickerInstanceVariationParam& v = m_Variation;
    // 64 bits: a full mask (65535) times a full opacity (65536) is 2^32.
    const uint64_t k = uint64_t(std::max(0L, RoundFloatToLong(v.m_rOpacity * 65536.0f)));
    const uint64_t alpha = v.m_pxShadowColour.A();
    const uint32_t rgb = v.m_pxShadowColour.Colour();
    // Both sizes are respected, since the shadow's window and the mask are separate images and
    // either could end first.
    const int32_t width = std::min(built.m_nWidth, shadow.m_nWidth);
    endRow = std::min<long>(endRow, std::min(built.m_nHeight, shadow.m_nHeight));
    for (long y = firstRow; y < endRow; ++y)
    {
        CPixel* row = built.Row(int32_t(y));
        const uint16_t* mask = shadow.Row(int32_t(y));
        for (int32_t x = 0; x < width; ++x)
        {
            // The result carries 24 bits, so that multiplied by an 8-bit alpha the new alpha
            // stands in the top byte. Full mask, opacity and alpha give 0xFFFF00 * 255 =
            // 0xFEFF0100, an alpha of 254; a shadow alpha of 128 gives 127. The low bits are cut
            // off and the colour put in their place.
            const uint64_t t = (uint64_t(mask[x]) * k) >> 8;
            if (t == 0)
                continue;
            CPixel under(uint32_t(((t * alpha) & 0xFF000000u) | rgb));
            const CPixel over = row[x];
            // The sticker is blended over the shadow and the result stored back. Blending the
            // other way round would lay the shadow on top of the paint.
            under.AlphaBlend255(over.A(), over);
            row[x] = under;
        }
    }
    return 0;
}

long CStickerInstance::RenderSparkle(CImage* source, CImage* result)
{
    CImNav src(source);
    CImNav dst(result);
    if (!src.m_pPixels || !dst.m_pPixels)
        return 5;
    // The first pass filters the glints into the result image, the second works on that image in
    // place. An answer of 0 from either ends the step with 0, so the sticker is built without
    // sparkle and does not fail.
    if (CQK3Renderer::TriFilter(dst, src, 1) == 0)
        return 0;
    if (CQK3Renderer::TriFilter(dst, dst, 0) == 0)
        return 0;
    // The rows are those of the full-size built image, not of the half-size sparkle, because that
    // is what the chunks write.
    const long rows = m_imBuilt ? m_imBuilt->GetHeight() : 0;
    const SSplit split = SplitRows(rows, 12, 8);
    if (split.m_nCount == 1)
        return SparkleChunk(dst, 0, rows);
    m_aSparkleJobs.resize(size_t(split.m_nCount));
    for (long k = 0; k < split.m_nCount; ++k)
        m_aSparkleJobs[size_t(k)] = {this, &dst, int32_t(k * split.m_nStep),
                                     int32_t(std::min<long>((k + 1) * split.m_nStep, rows)), 0};
    return RunJobs(m_aSparkleJobs, split.m_nCount, SparkleChunkThreadEntry);
}

long CStickerInstance::SparkleChunk(CImNav& sparkle, long firstRow, long endRow)
{
    CImNav built(m_imBuilt.get());
    if (!built.m_pPixels)
        return 5;
    const auto boost = [](uint32_t s) -> uint32_t
    {
        // Steep gain with a small threshold: 1 gives 8 - 15 and so nothing, 2 gives 2, 10 gives 85
        // - 15 = 70, and from 32 upwards the full 255 is reached.
        const uint32_t scaled = s * 2200u;
        const long b = (scaled > 69119u ? 270L : long(scaled >> 8)) - 15L;
        return uint32_t(std::clamp(b, 0L, 255L));
    };
    const int32_t lastX = sparkle.m_nWidth - 1, lastY = sparkle.m_nHeight - 1;
    for (long yy = firstRow; yy < endRow; ++yy)
    {
        const int32_t y = int32_t(yy);
        CPixel* row = built.Row(y);
        // Doubles the sparkle's size as it goes: an even row uses one sparkle row, an odd one lies
        // between two. Row 7 takes rows 3 and 4, held at the last row.
        const int32_t sy = std::min(y / 2, lastY), sy2 = std::min(sy + ((y & 1) ? 1 : 0), lastY);
        for (int32_t x = 0; x < built.m_nWidth; ++x)
        {
            const CPixel p = row[x];
            // White cannot get any brighter, so the sampling is skipped.
            if (p.R() == 255 && p.G() == 255 && p.B() == 255)
                continue;
            const int32_t sx = std::min(x / 2, lastX),
                          sx2 = std::min(sx + ((x & 1) ? 1 : 0), lastX);
            const CPixel a = sparkle.Row(sy)[sx], b = sparkle.Row(sy)[sx2];
            const CPixel c = sparkle.Row(sy2)[sx], d = sparkle.Row(sy2)[sx2];
            uint32_t s[3];
            for (int ch = 0; ch < 3; ++ch)
            {
                // Red sits at bit 16, green at 8 and blue at 0, in the order R, G, B that s is
                // read in below.
                const int shift = 16 - 8 * ch;
                const uint32_t va = (a >> shift) & 0xFF, vb = (b >> shift) & 0xFF;
                const uint32_t vc = (c >> shift) & 0xFF, vd = (d >> shift) & 0xFF;
                // Odd on both axes means the middle of four sparkle pixels, odd on one the middle
                // of two. An even position falls on a sparkle pixel and takes it unmixed.
                if ((y & 1) && (x & 1))
                    s[ch] = (va + vb + vc + vd) / 4;
                else if (y & 1)
                    s[ch] = (va + vc) / 2;
                else if (x & 1)
                    s[ch] = (va + vb) / 2;
                else
                    s[ch] = va;
            }
            uint32_t R = p.R() + boost(s[0]), G = p.G() + boost(s[1]), B = p.B() + boost(s[2]);
            // What a channel has above 255 is halved and given to the other two, so strong glints
            // drift towards white and do not stop at a flat hue: 355, 100, 50 becomes 255, 150,
            // 100.
            if (R > 255)
            {
                const uint32_t e = (R - 255) >> 1;
                B += e;
                G += e;
                R = 255;
            }
            // Red is already capped, so what it cannot take goes on to blue: 255, 275, 100 has 10
            // to give each way, red passes its 10 on, and the result is 255, 255, 120.
            if (G > 255)
            {
                uint32_t e = (G - 255) >> 1;
                R += e;
                if (R > 255)
                {
                    e += R - 255;
                    R = 255;
                }
                B += e;
                G = 255;
            }
            // Blue comes last, as it may have grown in both steps above. Red's surplus goes to
            // green: 250, 200, 275 becomes 255, 215, 255.
            if (B > 255)
            {
                uint32_t e = (B - 255) >> 1;
                R += e;
                if (R > 255)
                {
                    e += R - 255;
                    R = 255;
                }
                G += e;
                B = 255;
                if (G > 255)
                {
                    // Green's surplus can only go back to red, and the cap at 255 ends the passing
                    // round.
                    R = std::min(R + G - 255, 255u);
                    G = 255;
                }
            }
            // The alpha is the old one, so sparkle changes colour but never the sticker's outline
            // or what Hit answers.
            row[x] = CPixel(p.A(), R, G, B);
        }
    }
    return 0;
}
