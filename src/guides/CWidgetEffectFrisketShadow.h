#pragma once
#include <cstdint>
#include <memory>

#include "CRLE8.h"
#include "CWidgetEffectBase.h"
#include "gCPoint.h"

class CImage;
class CImNav;
class CImWidget;

// The soft drop shadow a stencil casts on the canvas, so that it reads as a
// sheet lying over the painting. It also draws the stencil's own pixels:
// once it has seen the widget's picture it installs a render procedure that
// draws nothing and composes each widget pixel over the shadow itself, so
// stencil and shadow reach the canvas view in one pass.
//
// Two settings: A, a full-size shadow for a stencil at rest, its blurred
// coverage kept run-length coded; B, a quarter-size shadow cheap enough to
// rebuild on every step of a drag (a box average of 4 × 4 blocks, then a
// small blur of its own on the bytes), kept raw. The shadow reaches
// e = trunc(2.7 × radius) beyond the widget on each side before the offset
// moves it; the effect's area is that rectangle joined with the widget's own,
// since the widget is drawn only where the effect draws.
//
// Only image widgets ('imwg') and rotating widgets ('rtwg') get a shadow;
// any other kind draws itself and the effect draws nothing.
class CWidgetEffectFrisketShadow : public CWidgetEffectBase
{
public:
    // Effect opacity 180; radius 7 and offset (8, 8) in both settings; A in
    // force.
    CWidgetEffectFrisketShadow();
    // Hands the widget its own drawing back when the shadow goes first.
    ~CWidgetEffectFrisketShadow() override;

    // Shadow and widget over the part of rect (local coordinates) the area
    // holds. 0 (nothing drawn) at opacity 0 or without a widget of the two
    // kinds; 5 when the widget's picture has no pixels or a side cannot be
    // opened; 6 in setting B with a run-length mask.
    long RenderEffect(const gCRect& rect, CImage* image, uint32_t opacity) override;
    // Without the picture there is nothing to shape the shadow: 0.
    long WidgetChanged() override;
    // The mask and the area rebuilt from the picture's alpha in the setting
    // in force. 0; 5 without memory or when the blur fails (the previous
    // mask stays, except that B clears it first, and the area is not moved
    // by the offset).
    long WidgetChanged(CImage* image) override;

    // Store the radius; for the setting in force the widget rebuilds the
    // shadow (its answer). With redraw the widget is redrawn.
    long SetShadowRadiusA(float radius, long redraw);
    long SetShadowRadiusB(float radius, long redraw);
    // Store the offset; for the setting in force the area moves with it and
    // the old and new places are repainted.
    long SetShadowOffsetA(const gCPoint& offset, long redraw);
    long SetShadowOffsetB(const gCPoint& offset, long redraw);
    // Chooses setting B (non-zero) or A; a change rebuilds the shadow (the
    // widget's answer).
    long SetDoB(long flag, long redraw);

    float ShadowRadiusA() const { return m_rRadiusA; }
    float ShadowRadiusB() const { return m_rRadiusB; }
    gCPoint ShadowOffsetA() const { return m_ptOffsetA; }
    gCPoint ShadowOffsetB() const { return m_ptOffsetB; }
    long DoB() const { return m_fUseB; }
    const CRLE8* Mask() const { return m_pMask.get(); }

    // How far a shadow of that radius reaches beyond the widget:
    // trunc(2.7 × radius). A radius that is not a positive number reaches
    // nowhere, and one beyond kMaxRadius reaches as far as kMaxRadius, so
    // that the working images stay of a size a widget can have.
    static constexpr float kMaxRadius = 256.0f;
    static float UsableRadius(float radius);
    static int32_t Reach(float radius);

    // The widget's render procedure while the shadow draws it: nothing.
    static long WidgetRenderProc(void* context, CWidget* widget, const gCRect& rect, CImage* image,
                                 uint32_t opacity);

    // Blurs a raw 8-bit mask in place by repeated binomial passes at
    // power-of-two spacings: 1 when done (or r < 1e-6, nothing changes), 0
    // for a run-length mask.
    static long GaussianBlur(CRLE8* mask, float radius);
    // The start spacing L and the 16.16 weight F of the widest pass.
    static void PassWidth(float radius, uint32_t& step, uint32_t& fraction);
    // One pass set along a line of `length` bytes in place: a row; four
    // adjacent columns read and written as one 32-bit word per row; one
    // column. Strides in bytes. Rows round their later passes, columns
    // truncate.
    static void BlurH(uint8_t* row, uint32_t step, uint32_t fraction, uint32_t length);
    static void BlurV4(uint8_t* top, uint32_t step, uint32_t fraction, uint32_t length,
                       uint32_t stride);
    static void BlurV1(uint8_t* top, uint32_t step, uint32_t fraction, uint32_t length,
                       uint32_t stride);

    // Setting B's box average into a raw mask: the mean alpha (the sum
    // shifted right by 4) of each 4 × 4 block of the picture's pixels whose
    // top-left corner is (2 + 4i, 2 + 4j), at mask position (first + i,
    // first + j), for the blocks that lie wholly inside both the pixels and
    // the mask. The plain loop and the one the build uses (vector where the
    // machine has it) give the same bytes.
    static void BoxAverage(const CImNav& picture, CRLE8& mask, int32_t first);
    static void BoxAveragePlain(const CImNav& picture, CRLE8& mask, int32_t first);

protected:
    // The widget as the picture-holding kind the shadow works with; null
    // for any other.
    CImWidget* Owner() const;
    float RadiusInForce() const { return m_fUseB ? m_rRadiusB : m_rRadiusA; }
    gCPoint OffsetInForce() const { return m_fUseB ? m_ptOffsetB : m_ptOffsetA; }

    std::unique_ptr<CRLE8> m_pMask;
    float m_rRadiusA = 7.0f;
    float m_rRadiusB = 7.0f;
    gCPoint m_ptOffsetA = gCPoint(8, 8);
    gCPoint m_ptOffsetB = gCPoint(8, 8);
    int32_t m_fUseB = 0;

private:
    // What the mask was made for: the widget's size and the reach e, which
    // the drawing indexes the mask with.
    int32_t m_nBuiltW = 0;
    int32_t m_nBuiltH = 0;
    int32_t m_nBuiltReach = 0;

    long BuildA(CImNav& picture);
    long BuildB(CImNav& picture);
    // The area: the shadow's rectangle moved by the offset (or not moved),
    // joined with the widget's own.
    void PlaceArea(const gCPoint& offset);
    long SetRadius(float& radius, bool inForce, float value, long redraw);
    long SetOffset(gCPoint& offset, bool inForce, const gCPoint& value, long redraw);
    // The shadow values of row y of the widget over [left, left + count),
    // 0 where the mask has none.
    void ShadowRowA(int32_t y, int32_t left, int32_t count, uint8_t* out);
    void ShadowRowB(int32_t y, int32_t left, int32_t count, uint8_t* out) const;
};
