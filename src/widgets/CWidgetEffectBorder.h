#pragma once
#include <cstdint>

#include "CPixel.h"
#include "CWidgetEffectBase.h"

// A one-pixel bevel frame on the owner's rectangle: light top and left
// edges, dark bottom and right ones by default. Each edge has a colour and
// a dash pattern, and the frame a thickness; the pattern and the thickness
// are kept and reported, but the frame is always drawn one pixel wide and
// solid. Corner pixels are laid over twice (left then top, right then
// bottom).
class CWidgetEffectBorder : public CWidgetEffectBase
{
public:
    // 'bdfx'.
    static constexpr uint32_t kTypeID = 0x62646678;

    // Edges, as the setters select them.
    enum : uint32_t
    {
        kTop = 1,
        kBottom = 2,
        kLeft = 4,
        kRight = 8,
    };

    CWidgetEffectBorder();
    ~CWidgetEffectBorder() override;

    uint32_t TypeID() const override { return kTypeID; }
    long RenderEffect(const gCRect& rect, CImage* image, uint32_t opacity) override;
    // The owner's rectangle; the image is not read.
    long WidgetChanged() override;
    long WidgetChanged(CImage* image) override;

    // Each stores, then an owner recomputes the effect (its answer).
    virtual long SetBorderThickness(float thickness, long redraw);
    virtual float BorderThickness() const { return m_rThickness; }
    virtual long SetEdgeStyle(uint32_t edges, uint32_t pattern, long redraw);
    virtual long SetEdgeColour(uint32_t edges, CPixel colour, long redraw);
    virtual long SetTopLeftColour(CPixel colour, long redraw) { return SetEdgeColour(kTop | kLeft, colour, redraw); }
    virtual long SetBottomRightColour(CPixel colour, long redraw)
    {
        return SetEdgeColour(kBottom | kRight, colour, redraw);
    }

    // The colour and pattern of one edge (kTop, kBottom, kLeft or kRight).
    CPixel EdgeColour(uint32_t edge) const;
    uint32_t EdgeStyle(uint32_t edge) const;

private:
    long Changed(long redraw);

    CPixel m_pxTopColour = CPixel(0xA0FFFFFFu);
    CPixel m_pxLeftColour = CPixel(0xA0FFFFFFu);
    CPixel m_pxBottomColour = CPixel(0x80000000u);
    CPixel m_pxRightColour = CPixel(0x80000000u);
    float m_rThickness = 0.0f;
    uint32_t m_nTopStyle = 0;
    uint32_t m_nLeftStyle = 0;
    uint32_t m_nRightStyle = 0;
    uint32_t m_nBottomStyle = 0;
};
