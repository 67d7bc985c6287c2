// The drop shadow on screen: drawn by itself, or only through the mattes of
// its destination containers in the render cycle in which they gathered
// it; from the fall-off tables of a rectangular owner or the mask of a
// shaped one.
#include <vector>

#include "CBackdrop.h"
#include "CImNav8.h"
#include "CImage.h"
#include "CImage8.h"
#include "CWidget.h"
#include "CWidgetEffectLayerShadow.h"
#include "CWidgetEffectShadow.h"
#include "EffectDraw.h"

namespace
{
// One row of mask values, reused by every draw of the thread.
std::vector<unsigned char>& RowScratch(int32_t width)
{
    // The buffer keeps the values of the previous draw, so a caller must overwrite its first width
    // entries before reading them.
    thread_local std::vector<unsigned char> row;
    // The row only grows. A later call on the same thread with a larger width may move the
    // storage, so a pointer from row.data() must not be kept across calls.
    if (row.size() < size_t(width))
        row.resize(size_t(width));
    return row;
}
} // namespace

// Opacity 0 draws nothing, and a shadow flagged as drawn by a layer shadow leaves its painting to
// that one. Without destination containers it is drawn directly, with no matte.
long CWidgetEffectShadow::RenderEffect(const gCRect& rect, CImage* image, uint32_t opacity)
{
    if (opacity == 0 || m_fInLayerShadow)
        return 0;
    if (m_aDestContainerIDs.GetSize() == 0)
        return DoShadowRender(rect, image, opacity, nullptr);
    return RenderThroughContainers(rect, image, opacity);
}

// Draws the shadow once for each layer shadow with a usable matte found on a destination
// container. A container no longer in the hierarchy is passed over, and the first failing draw
// ends the work.
long CWidgetEffectShadow::RenderThroughContainers(const gCRect& rect, CImage* image, uint32_t opacity)
{
    CBackdrop* backdrop = m_pWidget ? m_pWidget->Backdrop() : nullptr;
    // Outside the cycle in which a container gathered this shadow, the
    // container draws it.
    if (!backdrop || m_nPendingCycle != uint32_t(backdrop->RenderCycle()))
        return 0;
    for (long k = 0; k < m_aDestContainerIDs.GetSize(); ++k)
    {
        CWidget* container = m_pWidget->FindInHierarchy(m_aDestContainerIDs[k]);
        if (!container)
            continue;
        // p becomes the container's top-left corner in this widget's coordinates, by way of the
        // backdrop. With plain offsets, a container at (100, 50) and a widget at (130, 60) give p
        // = (-30, -10).
        gCPoint p(0, 0);
        container->LocalToBackdrop(p);
        m_pWidget->BackdropToLocal(p);
        for (long slot = 0; slot < 4; ++slot)
        {
            CWidgetEffectBase* effect = container->EffectBetween(slot);
            if (!effect || effect->TypeID() != CWidgetEffectLayerShadow::kTypeID)
                continue;
            CImage8* matte = static_cast<CWidgetEffectLayerShadow*>(effect)->ContainerAlpha();
            if (!matte || !matte->HasPixels())
                continue;
            // The matte belongs to the container's effect, so its origin is only borrowed for this
            // draw. It is put back before the result is tested, so a failure also leaves the matte
            // as it was found.
            const int32_t ox = matte->GetOriginX(), oy = matte->GetOriginY();
            matte->SetOrigin(-p.x, -p.y);
            const long r = DoShadowRender(rect, image, opacity, matte);
            matte->SetOrigin(ox, oy);
            if (r)
                return r;
        }
    }
    return 0;
}

long CWidgetEffectShadow::DoShadowRender(const gCRect& rect, CImage* image, uint32_t opacity, CImage8* matte)
{
    if (!image || !image->HasPixels())
        return 5;
    // The tables and the mask cover the area and nothing beyond it.
    gCRect clipped = rect.Intersection(m_rcArea);
    if (matte)
    {
        // The origin is the negated place of the matte's first pixel: origin (30, 10) means the
        // matte starts at (-30, -10). Outside the matte nothing may be drawn, as there is no
        // weight to read.
        const int32_t ox = -matte->GetOriginX(), oy = -matte->GetOriginY();
        clipped = clipped.Intersection(gCRect(ox, oy, ox + matte->GetWidth(), oy + matte->GetHeight()));
    }
    if (clipped.IsEmpty())
        return 0;
    // A waiting mask is blurred only once something of the shadow is known to be visible. It must
    // happen before the lines below, where m_pMask decides both the cutting and the way of
    // drawing.
    if (long r = MakePendingMask())
        return r;
    // Opacity 0 to 255 becomes a factor of up to 256, so that a shift by 8 loses nothing at full
    // opacity: (200 × 256) >> 8 is 200.
    const uint32_t op = opacity + 1;
    // A shaped owner's mask already has the owner cut out.
    gCRect pieces[4];
    const long n = Pieces(clipped, m_fKnockout && m_pWidget && !m_pMask, pieces);
    for (long k = 0; k < n; ++k)
        if (long r = m_pMask ? DrawFromMask(pieces[k], image, op, matte) : DrawFromTables(pieces[k], image, op, matte))
            return r;
    return 0;
}

long CWidgetEffectShadow::DrawFromMask(const gCRect& rect, CImage* image, uint32_t op, CImage8* matte)
{
    const effectdraw::SWeightedTarget t(image, rect, matte);
    if (!t.open)
        return 5;
    const gCRect& area = t.area;
    const int32_t w = t.w, h = t.h;
    if (w <= 0 || h <= 0)
        return 0;
    // Mask column 0 lies at the area's left edge, so a local coordinate is read at itself plus g
    // minus the offset. Radius 7 gives g = 15; with offset 8 the area starts at -7, and -7 + 15 -
    // 8 = 0.
    const int32_t g = Margin();
    const CPixel colour = m_pxColour;
    std::vector<unsigned char>& row = RowScratch(w);
    picturedraw::WithBlend(
        [&](auto policy)
        {
            using TBlend = decltype(policy);
            for (int32_t y = 0; y < h; ++y)
            {
                m_pMask->StartRLE(area.left + g - m_ptOffset.x, area.top + y + g - m_ptOffset.y);
                m_pMask->ReadPixels(row.data(), w);
                CPixel* d = t.Row(y);
                const unsigned char* mv = matte ? t.weights.Row(y) : nullptr;
                for (int32_t x = 0; x < w; ++x)
                {
                    const uint32_t t = row[size_t(x)];
                    // The matte adds a second factor, hence the shift by 16. Full values give (256
                    // × 256 × 255) >> 16 = 255, and a mask value of 0 still gives 0, since (1 ×
                    // 256 × 255) >> 16 is 0.
                    const uint32_t weight = mv ? ((t + 1) * op * mv[x]) >> 16 : (t * op) >> 8;
                    if (weight)
                        TBlend::Blend(&d[x], weight, colour);
                }
            }
        });
    return 0;
}

long CWidgetEffectShadow::DrawFromTables(const gCRect& rect, CImage* image, uint32_t op, CImage8* matte)
{
    const effectdraw::SWeightedTarget t(image, rect, matte);
    if (!t.open)
        return 5;
    const gCRect& area = t.area;
    const int32_t w = t.w, h = t.h;
    if (w <= 0 || h <= 0)
        return 0;
    const int32_t g = Margin();
    // The first table entries to read, by the same shift as for the mask: with radius 7 and offset
    // 8, local x = 20 reads entry 20 + 15 - 8 = 27.
    const int32_t cx = area.left + g - m_ptOffset.x, cy = area.top + g - m_ptOffset.y;
    // A table shorter than the area (no owner yet) draws nothing.
    if (cx < 0 || cy < 0 || uint64_t(cx) + uint64_t(w) > m_aLUTX.m_nCount ||
        uint64_t(cy) + uint64_t(h) > m_aLUTY.m_nCount)
        return 0;
    const float* lx = m_aLUTX.m_pData + cx;
    const float* lyTable = m_aLUTY.m_pData + cy;
    const uint32_t rgb = m_pxColour.Colour();
    effectdraw::WithOver(
        [&](auto policy)
        {
            using TOver = decltype(policy);
            for (int32_t y = 0; y < h; ++y)
            {
                CPixel* d = t.Row(y);
                if (matte)
                {
                    const unsigned char* mv = t.weights.Row(y);
                    // Dividing by 255 here lets the matte byte be multiplied in directly: a byte
                    // of 255 gives the same alpha as drawing without a matte.
                    const float ly = lyTable[y] * float(op) / 255.0f;
                    for (int32_t x = 0; x < w; ++x)
                    {
                        const int32_t a = effectdraw::RoundUp(lx[x] * ly * float(mv[x]));
                        if (a > 0)
                            TOver::Blend(&d[x], CPixel((uint32_t(a < 255 ? a : 255) << 24) | rgb));
                    }
                    continue;
                }
                const float ly = lyTable[y] * float(op);
                for (int32_t x = 0; x < w; ++x)
                {
                    // op can be 256, so the result may pass 255. It is held to 255 before the
                    // shift, because 256 << 24 would leave the 32 bits and turn the strongest
                    // pixel transparent.
                    const int32_t a = effectdraw::RoundUp(lx[x] * ly);
                    if (a > 0)
                        TOver::Blend(&d[x], CPixel((uint32_t(a < 255 ? a : 255) << 24) | rgb));
                }
            }
        });
    return 0;
}
