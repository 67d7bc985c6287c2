#pragma once
#include <cstdint>
#include <memory>

#include "CGradient.h"
#include "CWidgetEffectBase.h"

class CImage;

// A linear, radial or angular colour gradient over the owner, combined with
// the image through one of the 28 layer mix modes. A rectangular owner is
// painted directly on every draw (the linear case one addition per pixel in
// 16.16 fixed point); a shaped owner gets the gradient pre-rendered in its
// shape at the first draw after a WidgetChanged, so drawing is one scale and
// one mix per pixel.
//
// The gradient's table has 4096 entries; lookups are held to it.
class CWidgetEffectGradient : public CWidgetEffectBase
{
public:
    // 'grfx'.
    static constexpr uint32_t kTypeID = 0x67726678;

    enum EType : int32_t
    {
        kLinear = 0,
        kRadial = 1,
        kAngular = 2,
    };

    // Black at 0 to white at 1, linear, angle 0, centre (0.5, 0.5), mode 0,
    // opacity 255.
    CWidgetEffectGradient();
    ~CWidgetEffectGradient() override;

    uint32_t TypeID() const override { return kTypeID; }
    long RenderEffect(const gCRect& rect, CImage* image, uint32_t opacity) override;
    // Drops the pre-rendered gradient: the owner is painted directly.
    long WidgetChanged() override;
    long WidgetChanged(CImage* image) override;

    // Each stores, then an owner recomputes the effect (its answer).
    long SetAngle(float turns, long redraw);
    float Angle() const { return m_rAngle; }
    long SetType(long type, long redraw);
    long Type() const { return m_nType; }
    long SetCentre(float x, float y, long redraw);
    float CentreX() const { return m_rCentreX; }
    float CentreY() const { return m_rCentreY; }
    long SetBlendMode(long mode, long redraw);
    long BlendMode() const { return m_nBlendMode; }
    // The gradient, edited through its own operations; GradientChanged then
    // has the owner recompute the effect.
    CGradient& Gradient() { return m_gradient; }
    long GradientChanged(long redraw);
    // The shaped owner's cache: until its first draw it holds the shape
    // alone, as alphas.
    const CImage* Cache() const { return m_pCache.get(); }

    // The table entry at local (x, y) of a w × h owner, −1 for a type that
    // paints nothing. K is the linear form's rounding constant (the cache's
    // or the direct draw's).
    class CSampler;

private:
    long Changed(long redraw);
    long RenderCached(const gCRect& rect, CImage* image, uint32_t opacity);
    // Lays the gradient's colours over the shape the cache holds.
    long ColourCache();
    long RenderDirect(const gCRect& rect, CImage* image, uint32_t opacity);

    std::unique_ptr<CImage> m_pCache;
    bool m_fCacheColoured = false;
    CGradient m_gradient;
    float m_rAngle = 0.0f;
    int32_t m_nType = kLinear;
    float m_rCentreX = 0.5f;
    float m_rCentreY = 0.5f;
    int32_t m_nBlendMode = 0;
};
