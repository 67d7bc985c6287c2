#pragma once

#include <cstdint>

#include "CImWidget.h"
#include "CLayerMix.h"
#include "CPixel.h"
#include "gCPoint.h"
#include "gCRPoint.h"

class CImage;

// A round gauge drawn into its own picture: a ring between two radii about
// a centre, inked from the zero-point angle up to the angle of the value
// and blended onto a base layer, with an optional top layer mixed over it.
// It also turns pointer positions into values of its range along the same
// arc, so that the dial control can follow a turning pointer.
//
// Angles are fractions of a turn clockwise from straight up (y grows
// downwards); radii are fractions of the larger side less one pixel; the
// centre is a fraction of (width - 1) and (height - 1).
class CQK3DialWidget : public CImWidget
{
public:
    CQK3DialWidget() = default;
    // The layers go with the widget unless they belong to a pool.
    ~CQK3DialWidget() override;

    // Every setter stores, marks the picture stale and invalidates the
    // widget with the redraw flag: 0, unless said otherwise.
    // 6 (nothing changed) for minimum >= maximum; the value is held inside.
    long SetRange(float minimum, float maximum, long redraw);
    // Held inside the range.
    long SetValue(float value, long redraw);
    long SetInkColour(CPixel colour, long redraw);
    long SetInkBlendMode(CLayerMix::EMixMode mode, long redraw);
    long SetTopBlendMode(CLayerMix::EMixMode mode, long redraw);
    long SetInnerRadius(float radius, long redraw);
    long SetOuterRadius(float radius, long redraw);
    // 6 (the old angles kept) for an angle that would make an arc of no
    // length with a negative zero-point angle: no value could be found
    // along it.
    long SetZeroPointAngle(float angle, long redraw);
    long SetOnePointAngle(float angle, long redraw);
    long SetDialCentre(gCRPoint centre, long redraw);
    // The old layer goes unless a pool owns it. The base layer is painted
    // in at once: MakeContents' error, else 0.
    long SetTopLayerImage(CImage* image, long redraw);
    long SetBaseLayerImage(CImage* image, long redraw);

    // The value of the range under a point in the widget's coordinates,
    // not held inside the range; pointers in the gap beyond the arc give
    // one end or the other. Changes nothing.
    float ValueFromPoint(const gCPoint& point);
    // The value becomes that of the point, held inside the range; the
    // unheld value is returned.
    float SetValueFromPoint(const gCPoint& point, long redraw);

    // Paints the picture: 0, 5 when it cannot be locked (left stale), or the
    // base layer's copying error. Layers of another size than the widget
    // are left out. A widget without a picture answers 0.
    long MakeContents() override;
    // Paints first when stale.
    long RenderArea(const gCRect& rect, CImage* image, uint32_t opacity) override;

    float Value() const { return m_rValue; }
    float RangeMinimum() const { return m_rMinimum; }
    float RangeMaximum() const { return m_rMaximum; }
    float ZeroPointAngle() const { return m_rZeroPoint; }
    float OnePointAngle() const { return m_rOnePoint; }
    CPixel InkColour() const { return m_pxInk; }
    CImage* BaseLayer() const { return m_pBase; }
    CImage* TopLayer() const { return m_pTop; }
    long ContentsDirty() const { return m_fDirty; }

    // The arc's ends as the painting and the value mapping use them: the
    // zero point a turn later when negative, the one point a turn later
    // when it comes before the zero point.
    static void ArcEnds(float zeroPoint, float onePoint, float& z0, float& o1);

protected:
    // Stores nothing; marks stale and invalidates.
    long Changed(long redraw);

    CImage* m_pBase = nullptr;
    CImage* m_pTop = nullptr;
    CLayerMix::EMixMode m_nInkMode = CLayerMix::kMixColour;
    CLayerMix::EMixMode m_nTopMode = CLayerMix::kMixMultiply;
    float m_rInner = 0.275f;
    float m_rOuter = 0.465f;
    float m_rZeroPoint = -0.25f;
    float m_rOnePoint = 0.25f;
    gCRPoint m_ptCentre{0.5f, 1.0f};
    float m_rValue = 0.3f;
    int32_t m_fDirty = 1;
    CPixel m_pxInk{0xFF7ECF2Fu};
    float m_rMinimum = 0.0f;
    float m_rMaximum = 1.0f;
};
