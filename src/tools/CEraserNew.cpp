/*
 * Takes paint off a paint layer cell by cell, or whole stickers off a sticker layer; the stroke
 * methods ask StickerLayer on each call which of the two applies. For paint they hand over to
 * CToolBase, and CalcInputEffectsBeforeStrokeSegment has to run before a segment's cells: it sets
 * the segment's weight and the head table that PutToSurface then reads through Amount. The sticker
 * path uses neither Amount nor PutToSurface. It gives the layer one dab per segment, so it keeps
 * the drawn positions and the stroke length itself.
 */
#include "CEraserNew.h"

#include <algorithm>
#include <cmath>

#include "CLayer.h"
#include "CLayerNavs.h"
#include "CPaintCell.h"
#include "CStickerLayerFace.h"
#include "HeadToolMaths.h"
#include "StrokeGeometry.h"

using namespace HeadTool;

// Named, so that its helpers never meet another file's in a unity build.
namespace erasernew
{
// By default pressure drives the weight alone and the wheel the size alone. SetupInputEffects
// passes each list with a literal count of 3, which has to follow any change of length here.
constexpr CToolBase::CStylusInputEffect kPressureEffects[] = {{CToolBase::kSettingWeight, 1.0f},
                                                              {CToolBase::kSettingSize, 0.0f},
                                                              {CEraserNew::kSettingSoftness, 0.0f}};
constexpr CToolBase::CStylusInputEffect kWheelEffects[] = {{CToolBase::kSettingWeight, 0.0f},
                                                           {CToolBase::kSettingSize, 1.0f},
                                                           {CEraserNew::kSettingSoftness, 0.0f}};
constexpr SSetting kSettings[] = {
    {CToolBase::kSettingWeight, CToolProperty::kSliderAlt},
    {CEraserNew::kSettingSoftness, CToolProperty::kSliderAlt},
    {CToolBase::kSettingSize, CToolProperty::kSize},
};

// Null for missing navs, a missing layer or a layer of another type; the stroke methods take null
// as the sign to paint.
CStickerLayerFace* StickerLayer(const CLayerNavs* navs)
{
    if (!navs || !navs->m_pLayer || navs->m_pLayer->LayerType() != CLayerBase::kLayerSticker)
        return nullptr;
    return dynamic_cast<CStickerLayerFace*>(navs->m_pLayer);
}
} // namespace erasernew

CEraserNew::CEraserNew()
{
    m_nType = kEraser;
}

void CEraserNew::ResetTool()
{
    m_rSoftness = 0.5f;
    CToolBase::ResetTool();
}

void CEraserNew::SetupInputEffects()
{
    // Fixed lists of a few entries.
    (void)SetSettingAffectedByInput(kInputPressure, erasernew::kPressureEffects, 3);
    (void)SetSettingAffectedByInput(kInputWheel, erasernew::kWheelEffects, 3);
    (void)SetSettingAffectedByInput(kInputRotation, nullptr, 0);
    (void)SetSettingAffectedByInput(kInputTilt, nullptr, 0);
}

long CEraserNew::SaveLocalToolData(gCStream& stream)
{
    CLocalBlockWriter w(stream);
    w.Real(m_rSoftness);
    return w.Result();
}

long CEraserNew::LoadLocalToolData(gCStream& stream, long length)
{
    CLocalBlockReader r(stream, length);
    r.Real(m_rSoftness);
    if (long e = r.Result())
        return e;
    // The head profile divides by 1 - 0.5 * softness, which would reach 0 at a softness of 2; up
    // to 1 it stays at 0.5 or more.
    m_rSoftness = Clamp01(m_rSoftness);
    SetupDerivedTool();
    return 0;
}

long CEraserNew::GetPropertyList(gCArray<CToolProperty*>* list)
{
    return AppendProperties(list, erasernew::kSettings, int(std::size(erasernew::kSettings)));
}

long CEraserNew::SetToolProperty(uint32_t id, float value)
{
    switch (id)
    {
    case kSettingSize:
        SetToolSize(value);
        break;
    case kSettingSoftness:
        m_rSoftness = value;
        SetupDerivedTool();
        break;
    case kSettingWeight:
        SetToolWeight(value);
        break;
    default:
        break;
    }
    return 0;
}

float CEraserNew::GetToolProperty(uint32_t id)
{
    switch (id)
    {
    case kSettingSize:
        return ToolSize();
    case kSettingSoftness:
        return m_rSoftness;
    case kSettingWeight:
        return ToolWeight();
    default:
        return 0.0f;
    }
}

void CEraserNew::CalcInputEffectsBeforeStrokeSegment()
{
    const float previous = m_rSegSoftness;
    const float pm = Clamp01((m_segStart.m_Point.m_rPressure + m_segEnd.m_Point.m_rPressure) / 2.0f);
    m_rSegSoftness = m_rSoftness * InputTerm(InputEffect(kInputPressure, kSettingSoftness), pm);
    m_rSegWeight = ToolWeight() * InputTerm(InputEffect(kInputPressure, kSettingWeight), pm);
    // The weight is set before this return because it changes from segment to segment without
    // touching the table, which depends on the softness alone.
    if (m_rSegSoftness == previous)
        return;
    // A bell across the head, flattened toward a hard edge as the softness
    // falls: softness 0 gives full strength everywhere.
    const float k = 1.0f / (1.0f - 0.5f * m_rSegSoftness) - 2.0f;
    for (int32_t i = 0; i < kHeadCells; ++i)
    {
        const float h = float(i - 60) / 60.0f;
        const float l = CapFalloff(h);
        // At softness 1, k is 0 and the bell stays as it is; at softness 0, k is -1 and the
        // quotient becomes l / l. At 0.5, k is about -0.667, so a bell value of 0.5 rises to 0.75.
        m_aHeadPairs[i][0] = l / (k * (1.0f - l) + 1.0f);
        m_aHeadPairs[i][1] = 0.0f;
    }
}

float CEraserNew::ToolPixelSize(const CTabletPoint& point)
{
    const float a = m_rSize * InputTerm(InputEffect(kInputPressure, kSettingSize), point.m_rPressure);
    // A product a of 0 gives 1.99 pixels and a product of 1 gives 100.99.
    return 1.0f + 99.0f * (a + 0.01f);
}

float CEraserNew::Amount(float x, float y, float width)
{
    float a = 0.0f, unused = 0.0f;
    if (m_nSegmentKind == kSegmentSingleDab)
    {
        // A dab erases the disc inscribed in its square, its rim
        // anti-aliased over the last pixel.
        const float r2 = 4.0f * ((x - 0.5f) * (x - 0.5f) + (y - 0.5f) * (y - 0.5f));
        if (r2 > 1.0f)
            return 0.0f;
        const float r = std::sqrt(r2);
        // The radius is mapped onto half the head: the dab's centre reads the profile at 0.5 and
        // its rim reads it at 0.
        GetToolHeadCell(a, unused, 0.5f - 0.5f * r, width);
        // At width 20 the radius is 10 pixels, so the fade starts at r 0.9, and at r 0.95 it
        // halves the amount.
        if (2.0f / width > 1.0f - r)
            a = (1.0f - r) * width * 0.5f * a;
        return a;
    }
    GetToolHeadCell(a, unused, m_fReversed ? 1.0f - y : y, width);
    if (m_nSegmentKind == kSegmentBody)
        return a;
    // Start caps and incoming corners measure their falloff from x = 1, the remaining kinds from x
    // = 0.
    const bool fromStart = m_nSegmentKind == kSegmentStartCap || m_nSegmentKind == kSegmentCornerIn;
    const float q = CapFalloff(y - 0.5f) * CapFalloff(fromStart ? 1.0f - x : x);
    return Ramp(a, q, 0.0f, 0.3f);
}

long CEraserNew::PutToSurface(CPaintCell& C, long, const gCRPoint& position, float width, uint32_t v)
{
    const float x = position.x;
    const float a = Amount(x, position.y, width);
    const float Ps = m_segStart.m_Point.m_rPressure, Pe = m_segEnd.m_Point.m_rPressure;
    // Computed wide: a tall cell under full pressure, weight and coverage
    // asks for more than the 16-bit height holds.
    const int64_t J = Nint((double(C.m_nHeight) + 280.0) * double(Ps + (Pe - Ps) * x) * double(m_rSegWeight) *
                           double(a) * double(v) / 240.0);
    // With height 1000, pressure 1, weight 0.5, amount 1 and v 240, J is 1280 * 0.5 = 640, which
    // leaves 360 and touches nothing but the height. At height 100, J is 190, so the height goes
    // to 0 and R = 90 is left for alpha, gloss and metal.
    if (J < int64_t(C.m_nHeight))
    {
        C.m_nHeight = Saturated16(int64_t(C.m_nHeight) - std::max<int64_t>(J, 0));
        return 0;
    }
    const int64_t R = J - int64_t(C.m_nHeight);
    C.m_nHeight = 0;
    C.m_pxColour.SetAlpha(uint32_t(std::max<int64_t>(0, int64_t(C.m_pxColour.A()) - R)));
    // The gloss sits above the lowest bit of m_nShine, so taking 2 * R lowers it by R steps.
    // Masking that bit clears the wet flag.
    const int64_t gloss = std::max<int64_t>(0, int64_t(C.m_nShine & 0xFE) - 2 * R);
    C.m_nShine = uint8_t(gloss & 0xFE);
    C.m_nMetal = uint8_t(std::max<int64_t>(0, int64_t(C.m_nMetal) - R));
    return 0;
}

long CEraserNew::StickerSegment(CLayerNavs* navs, gCRect& area)
{
    // Not tested for null here: the callers have already had a layer from StickerLayer for the
    // same navs.
    CStickerLayerFace* layer = erasernew::StickerLayer(navs);
    const CStrokePoint& e = m_segEnd.m_Point;
    m_ptDrawn = gCRPoint(e.m_rX, e.m_rY);
    // Measured before m_ptLastDrawn moves on at the end, otherwise the step would be 0 and the
    // stroke length would stand still.
    m_rStepDistance = StrokeGeometry::Length(StrokeGeometry::Sub(m_ptDrawn, m_ptLastDrawn));
    if (e.m_fBreak)
        m_fReversed = !m_fReversed;
    m_nSegmentKind = kSegmentBody;
    const float pm = (m_segStart.m_Point.m_rPressure + e.m_rPressure) / 2.0f;
    CTabletPoint held = e;
    held.m_rPressure = Clamp01(pm);
    const float w = ToolPixelSize(held);
    // A locked layer or one that is not active refuses, and the interface
    // has been told; the stroke goes on.
    (void)layer->DoEraserDab(m_ptDrawn, w / 2.0f, m_rSegSoftness, pm, area);
    m_rStrokeLength += m_rStepDistance;
    m_ptLastDrawn = m_ptDrawn;
    return 2;
}

long CEraserNew::StrokeStart(CLayerNavs* navs, gCRect& area)
{
    // On a sticker layer the start removes nothing; it records where the first step is measured
    // from.
    if (!erasernew::StickerLayer(navs))
        return CToolBase::StrokeStart(navs, area);
    const CStrokePoint& e = m_segEnd.m_Point;
    m_ptLastDrawn = m_ptDrawn = gCRPoint(e.m_rX, e.m_rY);
    area = gCRect();
    return 0;
}

long CEraserNew::StrokeMain(CLayerNavs* navs, gCRect& area)
{
    return erasernew::StickerLayer(navs) ? StickerSegment(navs, area) : CToolBase::StrokeMain(navs, area);
}

long CEraserNew::StrokeEnd(CLayerNavs* navs, gCRect& area)
{
    // On a sticker layer the end of the stroke is one more segment with its own dab, going through
    // StrokeMain.
    return erasernew::StickerLayer(navs) ? StrokeMain(navs, area) : CToolBase::StrokeEnd(navs, area);
}
