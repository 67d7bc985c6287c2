#pragma once
#include <cstdint>
#include <memory>

#include "CPixel.h"
#include "CRLE8.h"
#include "CWidgetEffectBase.h"
#include "gCPoint.h"

// An inner shadow that makes the owner look cut into the surface: the
// owner's coverage, blurred and moved by the offset, is inverted and laid
// inside the owner, dark along the edges that face away from the offset.
// The mask is kept run-length coded at the owner's size, with the owner's
// coverage beside it so that a new offset needs no new coverage.
class CWidgetEffectCutout : public CWidgetEffectBase
{
public:
    // 'ctfx'.
    static constexpr uint32_t kTypeID = 0x63746678;

    // Opaque black, radius 1, offset (1, 1), opacity 255.
    CWidgetEffectCutout();
    ~CWidgetEffectCutout() override;

    uint32_t TypeID() const override { return kTypeID; }
    long RenderEffect(const gCRect& rect, CImage* image, uint32_t opacity) override;
    long WidgetChanged() override;
    long WidgetChanged(CImage* image) override;

    // Stores the offset and rebuilds the mask (its failure is answered); an
    // owner repaints.
    long ShadowOffset(const gCPoint& offset, long redraw);
    gCPoint Offset() const { return m_ptOffset; }
    // The mask from the owner's coverage: 0 without coverage; 5 without
    // memory or when the blur fails.
    long RegenShadow();

    // Red, green and blue; the alpha stays. The owner repaints.
    long SetColour(CPixel colour, long redraw);
    CPixel Colour() const { return m_pxColour; }
    // Through the owner's EffectChanged (its answer).
    long SetRadius(float radius, long redraw);
    float Radius() const { return m_rRadius; }
    const CRLE8* Mask() const { return m_pMask.get(); }

private:
    // The owner's coverage made by fill, then the mask.
    template <class TFill> long KeepCoverage(TFill&& fill);

    std::unique_ptr<CRLE8> m_pMask;
    std::unique_ptr<CRLE8> m_pOwnerAlpha;
    CPixel m_pxColour = CPixel(0xFF000000u);
    float m_rRadius = 1.0f;
    gCPoint m_ptOffset = gCPoint(1, 1);
};
