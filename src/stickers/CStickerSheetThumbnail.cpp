#include <algorithm>

#include "CImNav.h"
#include "CImage.h"
#include "CSticker.h"
#include "CStickerInstance.h"
#include "CStickerSheet.h"
#include "CStretcher.h"
#include "CThreadGroup.h"
#include "CThreadPool.h"
#include "gCMaths.h"

namespace
{
// One sticker's reduced copies, made ahead of the drawing.
void ThumbnailPrepareSticker(void* data)
{
    (void)static_cast<CSticker*>(data)->PrepareHelperMaps(); // a sticker without them is drawn from its maps
}
} // namespace

namespace sheetthumbnail
{
// The picture resampled into its rectangle fitted centred inside the target
// (never enlarged). 5 when either cannot be reached.
long FitInto(CImage& target, CImage& picture)
{
    const gCRect fitted = gCRect::FitInside(gCRect(0, 0, picture.GetWidth(), picture.GetHeight()),
                                            gCRect(0, 0, target.GetWidth(), target.GetHeight()));
    if (fitted.IsEmpty())
        return 0;
    CImNav dst(&target, &fitted);
    CImNav src(&picture);
    if (!dst.m_pPixels || !src.m_pPixels)
        return 5;
    return CStretcher::StretchHiQ(&dst, &src);
}
} // namespace sheetthumbnail

long CStickerSheet::GenerateThumbnail(CImage* target, long index, long flag)
{
    if (!target || !target->HasPixels())
        return 6;
    {
        CImNav clear(target);
        if (!clear.m_pPixels)
            return 5;
        clear.Fill(CPixel(0u));
    }
    if (index == -1)
    {
        if (!m_pThumbnail)
            if (long r = GenerateThumbnail())
                return r;
        auto* thumbnail = dynamic_cast<CImage*>(m_pThumbnail.get());
        return thumbnail && thumbnail->HasPixels() ? sheetthumbnail::FitInto(*target, *thumbnail) : 0;
    }
    if (m_aStickers.empty())
        if (long r = LoadSheet())
            return r;
    if (index == -2)
        for (long k = 0; k < StickerCount() && index == -2; ++k)
            if (Sticker(k))
                index = k;
    CSticker* sticker = Sticker(index);
    if (!sticker)
        return 0;
    if (flag)
    {
        CStickerInstance instance;
        CStickerInstanceVariationParam v;
        v.m_pSheet = this;
        v.m_nSticker = int32_t(index);
        v.m_rSize = 0.9f * float(std::min(target->GetWidth(), target->GetHeight()));
        v.m_pxShadowColour = 0u;
        if (long r = instance.SetInstanceVariation(v, 1, 0))
            return r;
        if (!instance.m_imBuilt || !instance.m_imBuilt->HasPixels())
            return 5;
        (void)instance.m_imBuilt->Decompress(); // built plain: nothing to do
        return sheetthumbnail::FitInto(*target, *instance.m_imBuilt);
    }
    // The colour maps are always 32-bit.
    auto* colour = dynamic_cast<CImage*>(sticker->Map(0));
    if (!colour || !colour->HasPixels())
        colour = dynamic_cast<CImage*>(sticker->Map(4));
    return colour && colour->HasPixels() ? sheetthumbnail::FitInto(*target, *colour) : 0;
}

long CStickerSheet::GenerateThumbnail()
{
    m_pThumbnail.reset();
    if (m_aStickers.empty())
        if (long r = LoadSheet())
            return r;
    bool any = false;
    for (const auto& sticker : m_aStickers)
        if (sticker)
        {
            any = true;
            m_nLargestWidth = std::max(m_nLargestWidth, sticker->Width());
            m_nLargestHeight = std::max(m_nLargestHeight, sticker->Height());
        }
    if (!any || m_ptSize.x <= 0 || m_ptSize.y <= 0)
        return 0;
    const gCRect fitted = m_ptSize.x <= kThumbnailSide && m_ptSize.y <= kThumbnailSide
                              ? gCRect(0, 0, m_ptSize.x, m_ptSize.y)
                              : gCRect::FitInside(gCRect(0, 0, m_ptSize.x, m_ptSize.y),
                                                  gCRect(0, 0, kThumbnailSide, kThumbnailSide));
    const int32_t tw = std::max(1, fitted.Width()), th = std::max(1, fitted.Height());
    auto thumbnail = std::make_unique<CImage>(tw, th);
    if (!thumbnail->HasPixels())
        return 5;
    // Every sticker is drawn from its reduced copies, which share nothing
    // between stickers: made side by side first, they are the same as made
    // one by one in the drawing below, which then finds them ready.
    {
        CThreadGroup group(CThreadPool::GetApplicationPool());
        for (const auto& sticker : m_aStickers)
            if (sticker && group.RunThread(ThumbnailPrepareSticker, sticker.get()))
                ThumbnailPrepareSticker(sticker.get()); // no job for it: made here
        group.WaitForThreads();
    }
    const float scale = std::min(float(tw) / float(m_ptSize.x), float(th) / float(m_ptSize.y));
    const float size = float(std::max(m_nLargestWidth, m_nLargestHeight)) * scale;
    for (long index = 0; index < StickerCount(); ++index)
    {
        CSticker* sticker = Sticker(index);
        if (!sticker)
            continue;
        CStickerInstance instance;
        CStickerInstanceVariationParam v;
        v.m_pSheet = this;
        v.m_nSticker = int32_t(index);
        v.m_rSize = size;
        v.m_pxShadowColour = 0u;
        if (instance.SetInstanceVariation(v, 1, 0) || !instance.m_imBuilt ||
            !instance.m_imBuilt->HasPixels())
            continue; // a sticker that cannot be drawn leaves its place clear
        const int32_t w = int32_t(RoundFloatToLong(float(sticker->Width()) * scale));
        const int32_t h = int32_t(RoundFloatToLong(float(sticker->Height()) * scale));
        const gCRPoint at = sticker->SheetPosition();
        const int32_t cx = int32_t(RoundFloatToLong(float(tw) * at.x));
        const int32_t cy = int32_t(RoundFloatToLong(float(th) * at.y));
        const gCRect target(cx - w / 2, cy - h / 2, cx - w / 2 + w, cy - h / 2 + h);
        if (target.IsEmpty())
            continue;
        (void)instance.m_imBuilt->Decompress(); // built plain: nothing to do
        CImNav dst(thumbnail.get(), &target);
        CImNav src(instance.m_imBuilt.get());
        if (dst.m_pPixels && src.m_pPixels && dst.m_nWidth > 0 && dst.m_nHeight > 0)
            (void)CStretcher::StretchHiQ(
                &dst, &src); // a sticker that cannot be drawn leaves its place clear
    }
    m_pThumbnail = std::move(thumbnail);
    return 0;
}
