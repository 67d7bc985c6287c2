// The blur blend: the channels of the cells under the dab are sampled into
// 16-bit images (colour premultiplied by alpha), blurred, and mixed back
// into the cells with a round Gaussian fall-off. Channels that hold one
// value throughout the dab are not blurred at all.
#include <algorithm>
#include <cmath>
#include <mutex>

#include "CBlur.h"
#include "CImNav.h"
#include "CImNav16.h"
#include "CLayer.h"
#include "CLayerNavs.h"
#include "CPaintCellNav.h"
#include "CSmudgeNew.h"
#include "HeadToolMaths.h"

using namespace HeadTool;

namespace
{
// The first value of a channel a chunk saw, and whether a later one
// differed.
struct SChannel
{
    // Stays -1 until the first cell is seen. Channel values are never negative, so -1 cannot be
    // mistaken for one.
    long value = -1;
    long varies = 0;

    void See(long v)
    {
        if (value < 0)
            value = v;
        else if (v != value)
            varies = 1;
    }
};

// A chunk's channel merged into the shared value (under the tool mutex).
void Merge(const SChannel& chunk, long& shared, long& varies)
{
    // A chunk that met no cells leaves the shared value alone. Otherwise two chunks with different
    // values set varies, and after that the shared value is no longer used, so it does not matter
    // which chunk's value is left in it.
    if (chunk.value < 0)
        return;
    if (shared < 0)
    {
        shared = chunk.value;
    }
    else if (shared != chunk.value)
    {
        shared = chunk.value;
        varies = 1;
    }
}

// The blurred cell from one pixel of each image, whose alpha half A is not
// 0. Colour blurred premultiplied is divided by the blurred alpha again; a
// channel that held one value over the whole dab takes that value.
CPaintCell BlurredCell(uint32_t ar, uint32_t gb, uint32_t bump, uint16_t reflect, const CSmudgeNew::SChannelFlags& flags)
{
    // The halves are 16-bit. Alpha 128 with red 200 was sampled as A = 32896 and R16 = 25800. If
    // the blur leaves them so, 25800 · 256 / 32896 gives 200 again. The cap of 255 catches a
    // colour half that comes out slightly above its alpha.
    const uint32_t A = ar >> 16, R16 = ar & 0xFFFFu, G16 = gb >> 16, B16 = gb & 0xFFFFu;
    CPaintCell c;
    if (flags.m_fNotAllOpaque)
        c.m_pxColour = CPixel(A >> 8, std::min(255u, R16 * 256u / A), std::min(255u, G16 * 256u / A),
                              std::min(255u, B16 * 256u / A));
    else
        c.m_pxColour = CPixel(A >> 8, R16 >> 8, G16 >> 8, B16 >> 8);
    // A channel that did not vary was not blurred, so its image must not be read here. The max
    // turns the "none seen" value of -1 into 0.
    c.m_nHeight = uint16_t(flags.m_fHeightVaries ? bump >> 16 : uint32_t(std::max(flags.m_nHeight, 0L)));
    c.m_nShine = uint8_t(flags.m_fGlossVaries ? ((bump & 0xFFFFu) >> 8) & 0xFEu
                                              : uint32_t(std::max(flags.m_nGloss, 0L)) & 0xFEu);
    c.m_nMetal = uint8_t(flags.m_fMetalVaries ? uint32_t(reflect >> 8) : uint32_t(std::max(flags.m_nMetal, 0L)));
    return c;
}

// Readies a class-wide image for a dab of this size, or returns the failure to resize it. Each
// side keeps the larger of its old and new length: a 150 × 40 image asked for 60 × 90 becomes 150
// × 90. The image can therefore exceed the dab, which is why the navigators are limited to the
// dab's rectangle.
long Grow(CImageBase& image, int32_t width, int32_t height)
{
    if (!image.HasPixels() || image.GetWidth() < width || image.GetHeight() < height)
    {
        // The images only grow during a stroke.
        const bool had = image.HasPixels() != 0;
        return image.SetSize(had ? std::max(image.GetWidth(), width) : width,
                             had ? std::max(image.GetHeight(), height) : height);
    }
    image.Zero();
    return 0;
}
} // namespace

// Runs three phases in strict order: sample all rows, blur the images, mix back into the cells. A
// blurred pixel draws on neighbouring rows, possibly from another chunk, so no phase may start
// before the previous one is joined. The area stays empty if nothing is under the dab.
long CSmudgeNew::DoBlendTypeBlur(CLayerNavs* navs, gCRect& area)
{
    area = gCRect(0, 0, 0, 0);
    if (!navs || !navs->m_pLayerCells)
        return 5;
    const CStrokePoint& point = m_segEnd.m_Point;
    // The dab's size once, before any chunk runs: the chunks share it and
    // never compute it themselves.
    const float r = ToolPixelSize(point) / 2.0f;
    m_rChunkRadius = r;
    int32_t width = 0, height = 0;
    PaintArea(navs, width, height);
    // Right and bottom are exclusive: a centre of 10 with radius 5 covers columns 5 to 14. Column
    // 15 would lie exactly on the rim, where the fall-off test rejects it anyway.
    const gCRect clipped(std::max(int32_t(Nint(point.m_rX - r)), 0), std::max(int32_t(Nint(point.m_rY - r)), 0),
                         std::min(int32_t(Nint(point.m_rX + r)), width),
                         std::min(int32_t(Nint(point.m_rY + r)), height));
    if (clipped.IsEmpty())
        return 0;
    area = clipped;
    // Must come before any cell changes, since undo needs the cells as they were.
    if (long e = Protect(navs, clipped))
        return e;
    // The dab's top left corner is pixel (0, 0) of the images, so image row j belongs to canvas
    // row clipped.top + j.
    const gCRect image(0, 0, clipped.Width(), clipped.Height());
    for (CImageBase* im : std::initializer_list<CImageBase*>{&m_imBlurAR, &m_imBlurGB, &m_imBlurBumpShine, &m_imBlurReflect})
        if (long e = Grow(*im, image.right, image.bottom))
            return e;
    // Relies on the ToolPixelSize call above having refreshed m_rLastPixelSize. A blur amount of
    // 0.1, weight factors of 1 and a size of 100 give 0.2 · 100 / 20 = 1. At size 20 the result
    // would be 0.2 and is raised to 0.25.
    const float R = std::max(0.25f, (m_rSegBlurAmount + 0.1f) * MeanWeightFactor() * m_rLastPixelSize / 20.0f);
    SChannelFlags flags;
    const long rows = clipped.Height();
    const long chunks = ChunkCount(rows, clipped.Width());
    long used = 0;
    if (chunks > 1)
    {
        if (long e = MakeChunks(m_aBlurBlendThreadData, chunks, rows, RowsPerChunk(rows, chunks, 4), used,
                                [&](SBlurBlendThreadData& job, long first, long end) {
                                    // The jobs point at the flags on this stack frame. That holds
                                    // because RunChunks joins its threads before it returns, even
                                    // on failure. The same records serve the apply phase later.
                                    job = SBlurBlendThreadData{navs, clipped, image, &flags, first, end, 0};
                                }))
            return e;
        if (long e = RunChunks(m_aBlurBlendThreadData, used, BlurBlendSampleThreadEntry))
            return e;
    }
    else if (long e = BlurBlendSampleChunk(navs, clipped, image, flags, 0, rows))
    {
        return e;
    }
    // With no paint under the dab, blurring could bring none in, so the cells stay untouched.
    if (!flags.m_fHasPaint)
        return 0;

    // The blurs, on this thread, over the dab's part of the images.
    {
        CImNav ar(&m_imBlurAR, &image), gb(&m_imBlurGB, &image), bump(&m_imBlurBumpShine, &image);
        // When every cell is opaque the alpha half is 65535 throughout, so only the red half needs
        // blurring.
        if (flags.m_fNotAllOpaque)
            (void)CBlur::GaussianBlur16x2(ar, R); // 0 only for a navigator without pixels, which Grow ruled out
        else
            (void)CBlur::GaussianBlur(ar, R, 0); // as above
        (void)CBlur::GaussianBlur16x2(gb, R);     // as above
        // Height sits in the upper half of each pixel and gloss in the lower, so a half is blurred
        // only if its channel varies. BlurredCell tests the same flags and must stay in step with
        // this choice.
        if (flags.m_fHeightVaries && flags.m_fGlossVaries)
            (void)CBlur::GaussianBlur16x2(bump, R); // as above
        else if (flags.m_fHeightVaries)
            (void)CBlur::GaussianBlur(bump, R, 1); // as above
        else if (flags.m_fGlossVaries)
            (void)CBlur::GaussianBlur(bump, R, 0); // as above
        if (flags.m_fMetalVaries)
        {
            CImNav16 reflect(&m_imBlurReflect, &image);
            (void)CBlur::GaussianBlur(reflect, R); // as above
        }
    }

    // The flags and images are only read from here on, so the apply chunks use them without the
    // mutex.
    if (chunks > 1)
        return RunChunks(m_aBlurBlendThreadData, used, BlurBlendApplyThreadEntry);
    return BlurBlendApplyChunk(navs, clipped, image, flags, 0, rows);
}

void CSmudgeNew::BlurBlendSampleThreadEntry(void* engine, void* data)
{
    auto* job = static_cast<SBlurBlendThreadData*>(data);
    // The failure goes into the record, where RunChunks looks for it after the join.
    job->m_nResult = static_cast<CSmudgeNew*>(engine)->BlurBlendSampleChunk(
        job->m_pNavs, job->m_rcCanvas, job->m_rcImage, *job->m_pFlags, job->m_nFirstRow, job->m_nEndRow);
}

void CSmudgeNew::BlurBlendApplyThreadEntry(void* engine, void* data)
{
    auto* job = static_cast<SBlurBlendThreadData*>(data);
    job->m_nResult = static_cast<CSmudgeNew*>(engine)->BlurBlendApplyChunk(
        job->m_pNavs, job->m_rcCanvas, job->m_rcImage, *job->m_pFlags, job->m_nFirstRow, job->m_nEndRow);
}

long CSmudgeNew::BlurBlendSampleChunk(CLayerNavs* navs, const gCRect& canvas, const gCRect& image,
                                      SChannelFlags& flags, long firstRow, long endRow)
{
    CPaintCellNav cells(navs->m_pLayerCells->m_pMap, nullptr);
    CImNav ar(&m_imBlurAR, &image), gb(&m_imBlurGB, &image), bump(&m_imBlurBumpShine, &image);
    CImNav16 reflect(&m_imBlurReflect, &image);
    if (!ar.IsLocked() || !gb.IsLocked() || !bump.IsLocked() || !reflect.IsLocked())
        return 5;
    long notAllOpaque = 0, hasPaint = 0;
    SChannel height, gloss, metal;
    const int32_t width = canvas.Width();
    for (long j = firstRow; j < endRow; ++j)
    {
        CPixel* rowAR = ar.Row(int32_t(j));
        CPixel* rowGB = gb.Row(int32_t(j));
        CPixel* rowBump = bump.Row(int32_t(j));
        uint16_t* rowReflect = reflect.Row(int32_t(j));
        cells.StartAt(canvas.left, canvas.top + int32_t(j));
        for (int32_t i = 0; i < width; ++i)
        {
            const CPaintCell* cell = cells.GetNext(1);
            if (!cell)
            {
                // A missing cell counts as transparent. It adds nothing to the heights, gloss or
                // metallicity seen, whereas an existing cell with alpha 0 does.
                notAllOpaque = 1;
                continue;
            }
            const CPixel c = cell->m_pxColour;
            // 66050 is about 65536 · 257 / 255, so channel · k holds the premultiplied 16-bit
            // value in its upper half. The largest product, 255 · 255 · 66050, still fits in 32
            // bits.
            const uint32_t a = c.A(), k = a * 66050u;
            rowAR[i] = CPixel((a * 257u) << 16 | ((c.R() * k) >> 16));
            rowGB[i] = CPixel(((c.G() * k) & 0xFFFF0000u) | ((c.B() * k) >> 16));
            // The lowest bit of m_nShine is not gloss. It is left out of the blur, and the apply
            // chunk puts the cell's own bit back.
            const uint32_t shine = cell->m_nShine & 0xFEu;
            rowBump[i] = CPixel(uint32_t(cell->m_nHeight) << 16 | shine * 257u);
            rowReflect[i] = uint16_t(cell->m_nMetal * 257u);
            hasPaint |= a != 0;
            notAllOpaque |= a != 255;
            height.See(cell->m_nHeight);
            gloss.See(long(shine));
            metal.See(cell->m_nMetal);
        }
    }
    cells.Unlock();
    // Only a flag's rise from 0 to 1 comes from a chunk, so the order the
    // chunks end in changes nothing.
    std::lock_guard<CMutex> lock(m_mutex);
    // Merge compares only the first value of each chunk. A chunk that saw heights 10 and then 20
    // reports 10, which may match the others, so the flags its own rows raised are added below.
    Merge(height, flags.m_nHeight, flags.m_fHeightVaries);
    Merge(gloss, flags.m_nGloss, flags.m_fGlossVaries);
    Merge(metal, flags.m_nMetal, flags.m_fMetalVaries);
    flags.m_fNotAllOpaque |= notAllOpaque;
    flags.m_fHasPaint |= hasPaint;
    flags.m_fHeightVaries |= height.varies;
    flags.m_fGlossVaries |= gloss.varies;
    flags.m_fMetalVaries |= metal.varies;
    return 0;
}

long CSmudgeNew::BlurBlendApplyChunk(CLayerNavs* navs, const gCRect& canvas, const gCRect& image,
                                     const SChannelFlags& flags, long firstRow, long endRow)
{
    const float r = m_rChunkRadius;
    // Written this way round so that a NaN radius is turned away too, before the divisions by r.
    if (!(r > 0.0f))
        return 0;
    const CStrokePoint& point = m_segEnd.m_Point;
    CPaintCellNav cells(navs->m_pLayerCells->m_pMap, nullptr);
    CImNav ar(&m_imBlurAR, &image), gb(&m_imBlurGB, &image), bump(&m_imBlurBumpShine, &image);
    CImNav16 reflect(&m_imBlurReflect, &image);
    if (!ar.IsLocked() || !gb.IsLocked() || !bump.IsLocked() || !reflect.IsLocked())
        return 5;
    // The mask counts only while there is a scratch map, because partly selected cells need their
    // tile copied there before they change.
    CImNav16* mask = navs->m_pScratchCells ? navs->m_pMask : nullptr;
    const bool preserve = navs->m_pLayer && navs->m_pLayer->LayerPreserveTransparency();
    const CPixel paper = PaperColour();
    const int32_t width = canvas.Width();
    const CPaintCell empty;
    int32_t changedTop = INT32_MAX, changedBottom = -1;
    long result = 0;
    for (long j = firstRow; j < endRow; ++j)
    {
        const int32_t y = canvas.top + int32_t(j);
        const uint16_t* maskRow = mask && y < mask->m_nHeight ? mask->Row(y) : nullptr;
        const CPixel* rowAR = ar.Row(int32_t(j));
        const CPixel* rowGB = gb.Row(int32_t(j));
        const CPixel* rowBump = bump.Row(int32_t(j));
        const uint16_t* rowReflect = reflect.Row(int32_t(j));
        const float fy = (float(y) - point.m_rY) / r;
        int32_t least = INT32_MAX, greatest = -1;
        cells.StartAt(canvas.left, y);
        for (int32_t i = 0; i < width; ++i)
        {
            const int32_t x = canvas.left + i;
            const float fx = (float(x) - point.m_rX) / r;
            // Squared distance in units of the radius, 1 at the rim. With a radius of 10, a cell 5
            // columns from the centre on its row has D = 0.25.
            const float D = fx * fx + fy * fy;
            const int32_t open = OpennessAt(mask, maskRow, x);
            // Openness only decides whether the cell is touched and does not weigh the mix. A mask
            // value of 0x00FE gives 1 · 255 = 255 and passes, while 0xFEFE gives 1 and is left.
            bool act = D < 1.0f && open >= 255;
            // Comes before the cell is fetched and mixed, so the scratch copy holds the old paint.
            // A failure skips this cell alone, and the loop goes on.
            act = act && KeepIfPartly(navs, open, x, y, result);
            const uint32_t A = rowAR[i].Value() >> 16;
            // Only blurred paint needs a tile; a missing one stays empty
            // when no paint comes to it.
            CPaintCell* cell = cells.GetNext(act && A != 0 ? 0 : 1);
            // Tested only after GetNext, which has to run for every column to keep the navigator
            // in step with i.
            if (!act)
                continue;
            least = std::min(least, x);
            greatest = std::max(greatest, x);
            if (!cell)
                continue;
            const float w = Gauss(D);
            // Alpha and the low shine bit are read before the mix, because both are needed
            // afterwards and LerpAB changes the cell.
            const uint32_t a0 = cell->m_pxColour.A();
            const uint8_t wet = cell->m_nShine & 1u;
            if (A == 0)
            {
                // No paint in the blur and none in the cell leaves nothing to mix. A cell that has
                // paint fades towards empty instead.
                if (a0 == 0)
                    continue;
                m_BlendProfile.LerpAB(*cell, empty, w);
            }
            else
            {
                const CPaintCell blurred = BlurredCell(rowAR[i].Value(), rowGB[i].Value(), rowBump[i].Value(),
                                                       rowReflect[i], flags);
                m_BlendProfile.LerpAB(*cell, blurred, w);
            }
            cell->m_nShine = uint8_t((cell->m_nShine & 0xFEu) | wet);
            if (preserve)
                SmudgeKeepAlpha(a0, *cell, paper);
        }
        MarkRow(y, least, greatest, true, changedTop, changedBottom);
    }
    cells.Unlock();
    MarkRows(changedTop, changedBottom, true);
    // The first failure to keep a scratch tile, reported only after all rows are done and marked.
    return result;
}
