// The rich-text editor's shadow masks: each row's glyphs, with those of the
// rows next to it, cast by the offset onto a 16-bit work image, blurred,
// and kept as the row's 8-bit coverage.
#include <algorithm>
#include <cstdint>

#include "CBlur.h"
#include "CImNav.h"
#include "CImNav16.h"
#include "CImNav8.h"
#include "CImage16.h"
#include "CRichTextWidget.h"

long CRichTextWidget::RebuildShadows()
{
    if (!m_fShadowsDirty)
        return 0;
    m_fShadowsDirty = 0;
    for (long r = 0; r < m_aRows.GetSize(); ++r)
        if (long e = RebuildShadowRow(r))
            return e;
    return 0;
}

long CRichTextWidget::RebuildShadowRow(long index)
{
    if (index < 0 || index >= m_aRows.GetSize())
        return 0;
    CRowData& row = m_aRows.GetData()[index];
    if (!m_fUseShadow || row.m_nHeight <= 0)
    {
        row.m_imShadow.reset();
        return 0;
    }
    const int32_t W = m_rcClient.Width();
    if (W <= 0)
    {
        row.m_imShadow.reset();
        return 0;
    }
    if (!row.m_imShadow)
    {
        row.m_imShadow.reset(new CImage8);
        if (!row.m_imShadow)
            return 5;
    }
    if (row.m_imShadow->SetSize(W, row.m_nHeight))
        return 5;
    const int32_t maskW = W, maskH = row.m_nHeight;
    // A negative radius blurs nothing and takes no margin; one whose margin
    // makes the work image larger than an image can be is refused like an
    // image that cannot be made.
    const int64_t margin = std::max<int64_t>(0, R(m_rShadowRadius * 2.2f));
    if (int64_t(maskW) + 2 * margin > 65535 || int64_t(maskH) + 2 * margin > 65535)
        return 5;
    const int32_t m = int32_t(margin);
    CImage16 work;
    if (work.SetSize(maskW + 2 * m, maskH + 2 * m))
        return 5;
    if (long e = CastNeighbours(index, work, m))
        return e;
    // The blur answers 1 when it blurred, 0 when it could not.
    if (CBlur::GaussianBlur(&work, m_rShadowRadius) == 0)
        return 5;
    CImNav16 in(&work);
    CImNav8 mask(row.m_imShadow.get());
    if (!in.IsLocked() || !mask.IsLocked())
        return 5;
    const int32_t w = std::min(in.m_nWidth, W), h = std::min(in.m_nHeight, maskH);
    for (int32_t y = 0; y < h && y + m < in.m_nHeight; ++y)
    {
        const uint16_t* src = in.Row(y + m);
        uint8_t* dst = mask.Row(y);
        for (int32_t x = 0; x < w && x + m < in.m_nWidth; ++x)
            dst[x] = uint8_t(src[x + m] >> 8);
    }
    return 0;
}

long CRichTextWidget::CastNeighbours(long index, CImage16& work, int32_t m)
{
    CImNav16 out(&work);
    if (!out.IsLocked())
        return 5;
    const CRowData& row = m_aRows[index];
    const int32_t W = m_rcClient.Width(), maskW = W, maskH = row.m_nHeight;
    const int32_t dx = m_ptShadowOffset.x, dy = m_ptShadowOffset.y;
    const int32_t top = row.m_nTop;
    // Neighbouring rows cast their descenders' and ascenders' shadows into
    // this one.
    for (long g = std::max(index - 1, 0L); g <= std::min(index + 1, m_aRows.GetSize() - 1); ++g)
    {
        const CRowData& source = m_aRows[g];
        if (!source.m_imRow || !source.m_imRow->HasPixels())
            continue;
        CImNav in(source.m_imRow.get());
        if (!in.IsLocked())
            return 5;
        const int32_t yFrom = std::max({top - m - dy, source.m_nTop, int32_t(0)});
        const int32_t yTo = std::min(top + maskH + m - dy, source.m_nTop + in.m_nHeight);
        const int32_t xFrom = std::max(0, -m - dx);
        const int32_t xTo = std::min({W, maskW + m - dx, in.m_nWidth});
        for (int32_t y = yFrom; y < yTo; ++y)
        {
            const CPixel* src = in.Row(y - source.m_nTop);
            const int32_t wy = y - top + m + dy;
            if (wy < 0 || wy >= out.m_nHeight)
                continue;
            uint16_t* dst = out.Row(wy);
            for (int32_t x = xFrom; x < xTo; ++x)
            {
                const int32_t wx = x + m + dx;
                if (wx >= 0 && wx < out.m_nWidth)
                    dst[wx] = uint16_t(src[x].A() * 257u);
            }
        }
    }
    return 0;
}
