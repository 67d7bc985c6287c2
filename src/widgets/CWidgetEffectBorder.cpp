/*
 * Draws a frame one pixel wide along the sides of the owner's rectangle, each side in its own
 * colour. The setters store their values and then go through Changed, which asks the owner to
 * bring the effect up to date. WidgetChanged takes the frame's area from the owner's size, and
 * RenderEffect compares the rectangle it is given with that area to decide which sides to draw.
 */
#include "CWidgetEffectBorder.h"

#include "CImage.h"
#include "CWidget.h"
#include "EffectDraw.h"

CWidgetEffectBorder::CWidgetEffectBorder()
{
    (void)SetEdgeStyle(kTop | kBottom | kLeft | kRight, 0xFFFFFFFFu, 0); // no owner yet: it only stores
}

CWidgetEffectBorder::~CWidgetEffectBorder() = default;

long CWidgetEffectBorder::Changed(long redraw)
{
    return m_pWidget ? m_pWidget->EffectChanged(this, redraw) : 0;
}

long CWidgetEffectBorder::SetBorderThickness(float thickness, long redraw)
{
    m_rThickness = thickness;
    return Changed(redraw);
}

long CWidgetEffectBorder::SetEdgeStyle(uint32_t edges, uint32_t pattern, long redraw)
{
    // The bits are tested one by one, so a call can set several edges at once and an edge not
    // named keeps its pattern.
    if (edges & kTop)
        m_nTopStyle = pattern;
    if (edges & kBottom)
        m_nBottomStyle = pattern;
    if (edges & kLeft)
        m_nLeftStyle = pattern;
    if (edges & kRight)
        m_nRightStyle = pattern;
    return Changed(redraw);
}

long CWidgetEffectBorder::SetEdgeColour(uint32_t edges, CPixel colour, long redraw)
{
    if (edges & kTop)
        m_pxTopColour = colour;
    if (edges & kBottom)
        m_pxBottomColour = colour;
    if (edges & kLeft)
        m_pxLeftColour = colour;
    if (edges & kRight)
        m_pxRightColour = colour;
    return Changed(redraw);
}

CPixel CWidgetEffectBorder::EdgeColour(uint32_t edge) const
{
    // Compares whole values, not bits: anything other than exactly kTop, kBottom or kLeft, a
    // combination included, answers with the right edge.
    return edge == kTop ? m_pxTopColour : edge == kBottom ? m_pxBottomColour : edge == kLeft ? m_pxLeftColour
                                                                                             : m_pxRightColour;
}

uint32_t CWidgetEffectBorder::EdgeStyle(uint32_t edge) const
{
    return edge == kTop ? m_nTopStyle : edge == kBottom ? m_nBottomStyle : edge == kLeft ? m_nLeftStyle
                                                                                         : m_nRightStyle;
}

long CWidgetEffectBorder::WidgetChanged()
{
    // An owner without width or height leaves the previous area in place.
    if (m_pWidget && m_pWidget->Width() > 0 && m_pWidget->Height() > 0)
        m_rcArea = gCRect(0, 0, m_pWidget->Width(), m_pWidget->Height());
    return 0;
}

long CWidgetEffectBorder::WidgetChanged(CImage*)
{
    return WidgetChanged();
}

long CWidgetEffectBorder::RenderEffect(const gCRect& rect, CImage* image, uint32_t opacity)
{
    if (opacity == 0)
        return 0;
    effectdraw::STarget target(image, rect);
    if (!target.nav.IsLocked())
        return 5;
    // One strip of rect (local coordinates) in one colour, where the image
    // has pixels.
    auto strip = [&](const gCRect& edge, CPixel colour)
    {
        const gCRect part = edge.Intersection(target.area);
        const CPixel c = effectdraw::AtOpacity(colour, opacity);
        for (int32_t y = part.top; y < part.bottom; ++y)
        {
            // Row 0 and column 0 of the locked target lie at the corner of target.area, so local
            // coordinates are shifted by that corner.
            CPixel* d = target.nav.Row(y - target.area.top);
            for (int32_t x = part.left; x < part.right; ++x)
                CPixel::m_pBlendProc(&d[x - target.area.left], c);
        }
    };
    // A side is drawn only if rect reaches it, so a partial repaint puts no lines inside the
    // frame. For an area 100 wide, a rect from x 40 to 100 gets the right strip at x 99 and no
    // left one.
    if (rect.left == 0)
        strip(gCRect(rect.left, rect.top, rect.left + 1, rect.bottom), m_pxLeftColour);
    if (rect.top == 0)
        strip(gCRect(rect.left, rect.top, rect.right, rect.top + 1), m_pxTopColour);
    if (rect.right == m_rcArea.right)
        strip(gCRect(rect.right - 1, rect.top, rect.right, rect.bottom), m_pxRightColour);
    if (rect.bottom == m_rcArea.bottom)
        strip(gCRect(rect.left, rect.bottom - 1, rect.right, rect.bottom), m_pxBottomColour);
    return 0;
}
