/*
 * Paints two sets of rectangles in two colours: the client region in the widget's colour and the
 * frame region in the region colour. AddRect and RemoveRect move a rectangle from one region to
 * the other through MoveRect, which keeps the two apart. A size change rebuilds the client region
 * from the new size and either empties the frame or cuts it out again. Resource loading adds the
 * region colour to the tags CCoWidget reads.
 */
#include "CFrameWidget.h"

#include "CImNav.h"
#include "CImage.h"
#include "WidgetResData.h"

CFrameWidget::~CFrameWidget() = default;

CFrameWidget* CFrameWidget::CreateFromRes(int32_t id, gCFile* file, gCResourceIndex* index)
{
    return widgetres::NewFromRes<CFrameWidget>(id, file, index);
}

CFrameWidget* CFrameWidget::CreateFromRes(const gCString& name, gCFile* file, gCResourceIndex* index)
{
    return widgetres::NewFromRes<CFrameWidget>(name, file, index);
}

long CFrameWidget::SetRegionColour(CPixel colour, long redraw)
{
    m_pxRegionColour = colour;
    return InvalidateClient(redraw);
}

long CFrameWidget::SetAutoClearOnSize(long flag)
{
    m_fAutoClearOnSize = flag ? 1 : 0;
    return 0;
}

long CFrameWidget::MoveRect(CRegion& from, CRegion& to, const gCRect& rect, long redraw)
{
    // The rectangle leaves one region before it enters the other. Were it in both, RenderArea
    // would paint it twice, the region colour over the client colour.
    if (long r = from.RemoveRect(rect))
        return r;
    if (long r = to.AddRect(rect))
        return r;
    (void)InvalidateArea(rect, redraw); // the regions hold the change whatever the repaint finds
    return 0;
}

long CFrameWidget::AddRect(const gCRect& rect, long redraw)
{
    return MoveRect(m_crClient, m_crFrame, rect, redraw);
}

long CFrameWidget::RemoveRect(const gCRect& rect, long redraw)
{
    return MoveRect(m_crFrame, m_crClient, rect, redraw);
}

long CFrameWidget::WholeClient()
{
    // Only the client region is reset here, so a caller must then empty the frame region or
    // subtract it, or the two overlap.
    m_crClient.Reset();
    return m_crClient.AddRect(gCRect(0, 0, Width(), Height()));
}

long CFrameWidget::ClearAll(long redraw)
{
    if (long r = WholeClient())
        return r;
    m_crFrame.Reset();
    (void)InvalidateClient(redraw);
    return 0;
}

long CFrameWidget::SizeChanged()
{
    if (long r = WholeClient())
        return r;
    if (m_fAutoClearOnSize)
    {
        m_crFrame.Reset();
        return 0;
    }
    // A 100×50 widget with a frame rectangle from 0,0 to 100,10 is left with a client region from
    // 0,10 to 100,50. The frame rectangles keep their positions and are not clipped to the new
    // size.
    for (long k = 0; k < m_crFrame.GetCount(); ++k)
        if (long r = m_crClient.RemoveRect(m_crFrame.Rects()[k]))
            return r;
    return 0;
}

long CFrameWidget::PaintRegion(const CRegion& region, const gCRect& rect, CImage* image, CPixel colour)
{
    // Laying over a colour of alpha 0 shows nothing, so no pixels are locked for it. An opaque
    // blit does not end here, as its alpha is forced to 255.
    if (colour.A() == 0)
        return 0;
    for (long k = 0; k < region.GetCount(); ++k)
    {
        const gCRect part = region.Rects()[k].Intersection(rect);
        if (part.IsEmpty())
            continue;
        CImNav nav(image, &part);
        if (!nav.IsLocked())
            return 5;
        // The mode is fixed at 0, so m_nBlendMode has no effect on either region.
        PaintColour(nav, colour, 0);
    }
    return 0;
}

long CFrameWidget::RenderArea(const gCRect& rect, CImage* image, uint32_t opacity)
{
    if (opacity == 0)
        return 0;
    const long opaque = OpaqueBlit();
    if (long r = PaintRegion(m_crClient, rect, image, EffectiveColour(m_pxClientColour, opacity, opaque)))
        return r;
    return PaintRegion(m_crFrame, rect, image, EffectiveColour(m_pxRegionColour, opacity, opaque));
}

long CFrameWidget::SetFromResData(gCFile* file)
{
    CWidgetDataHolder holder;
    return widgetres::ReadWidgetBlock(*this, file, holder, [&](uint32_t tag, gCMemFile* stream)
                                      { return ParseResData(tag, stream, &holder); });
}

long CFrameWidget::ParseResData(uint32_t tag, gCMemFile* stream, CWidgetDataHolder* holder)
{
    if (tag != widgetres::Tag("frcl"))
        return CCoWidget::ParseResData(tag, stream, holder);
    int32_t v = 0;
    if (long r = widgetres::ReadInt(stream, v, u"FrameWidget frcl."))
        return r;
    m_pxRegionColour = CPixel(uint32_t(v));
    return 0;
}
