/*
 * Lays dry, grain-dependent chalk marks on paint cells, with size and weight as its settings.
 * Colour and metallicity are taken once before a stroke segment and PutToSurface reads them for
 * its cell, so CalcInputEffectsBeforeStrokeSegment has to run first.
 */
#include "CChalkNew.h"

#include <algorithm>
#include <cmath>

#include "CPaintCell.h"
#include "HeadToolMaths.h"

using namespace HeadTool;

// Named, so that its helpers never meet another file's in a unity build.
namespace chalknew
{
constexpr CToolBase::CStylusInputEffect kPressureEffects[] = {{CToolBase::kSettingSize, 0.0f}};
constexpr CToolBase::CStylusInputEffect kWheelEffects[] = {{CToolBase::kSettingSize, 1.0f}};
constexpr SSetting kSettings[] = {
    {CToolBase::kSettingWeight, CToolProperty::kSliderAlt},
    {CToolBase::kSettingSize, CToolProperty::kSize},
};
} // namespace chalknew

CChalkNew::CChalkNew()
{
    m_nType = kChalk;
}

void CChalkNew::SetupInputEffects()
{
    (void)SetSettingAffectedByInput(kInputPressure, chalknew::kPressureEffects, 1);
    (void)SetSettingAffectedByInput(kInputWheel, chalknew::kWheelEffects, 1);
    (void)SetSettingAffectedByInput(kInputRotation, nullptr, 0);
    (void)SetSettingAffectedByInput(kInputTilt, nullptr, 0);
}

long CChalkNew::GetPropertyList(gCArray<CToolProperty*>* list)
{
    return AppendProperties(list, chalknew::kSettings, int(std::size(chalknew::kSettings)));
}

long CChalkNew::SetToolProperty(uint32_t id, float value)
{
    if (id == kSettingSize)
        SetToolSize(value);
    else if (id == kSettingWeight)
        SetToolWeight(value);
    // An id that is neither setting is ignored and gives 0 as well.
    return 0;
}

float CChalkNew::GetToolProperty(uint32_t id)
{
    if (id == kSettingSize)
        return ToolSize();
    return id == kSettingWeight ? ToolWeight() : 0.0f;
}

void CChalkNew::CalcInputEffectsBeforeStrokeSegment()
{
    m_pxSegColour = CurrentColour();
    m_rSegMetallicity = CurrentMetallicity();
}

float CChalkNew::ToolPixelSize(const CTabletPoint& point)
{
    // Pressure enters twice: through the size effect here, then again in StickWidth.
    const float a = m_rSize * InputTerm(InputEffect(kInputPressure, kSettingSize), point.m_rPressure);
    return StickWidth(a, point.m_rPressure);
}

void CChalkNew::SetupDerivedTool()
{
    // A parabola across the head, 0.9025 in the middle and 0 at the edge.
    for (int32_t i = 0; i < kHeadCells; ++i)
    {
        // Half way out, at i = 30, c is -0.475 and the cell gets 0.9025 - 0.2256 = 0.6769.
        const float c = 0.95f * float(i - 60) / 60.0f;
        m_aHeadPairs[i][0] = 0.9025f - c * c;
        m_aHeadPairs[i][1] = 0.0f;
    }
}

long CChalkNew::PutToSurface(CPaintCell& C, long grain, const gCRPoint& position, float width, uint32_t v)
{
    const float x = position.x, y = position.y;
    float a = 0.0f, unused = 0.0f;
    GetToolHeadCell(a, unused, m_fReversed ? 1.0f - y : y, width);
    const CPixel hc = m_pxSegColour;
    float q, lo, hi;
    // q, lo and hi start without a value, so they are read only when PenShape returns true.
    if (PenShape(m_nSegmentKind, x, y, q, lo, hi))
        a = Ramp(a, q, lo, hi);
    // With v = 200, alpha 255 and a = 0.5 the product is 25500, and the shift leaves 99.
    const int32_t Kd = int32_t(Nint(float(v) * float(hc.A()) * a)) >> 8;
    const SGrainSpan g = GrainBetweenExtremes(m_segStart, m_segEnd, x, grain);
    const float Ps = m_segStart.m_Point.m_rPressure, Pe = m_segEnd.m_Point.m_rPressure;
    const float C1 = Ps + (Pe - Ps) * x;
    // F is 0.2 at no pressure and 0.4 at pressure 1.
    const float F = std::min(1.0f, 0.2f * C1 + 0.2f);
    float D = 0.0f;
    const long I = DryMarkAlpha(Kd, C1, a, F, 255.0f, g, D);
    if (I > 0)
    {
        // One draw feeds both the speckle and the metallicity, so the two vary together.
        const uint32_t r = CellDraw(m_Random, m_nPutCellX, m_nPutCellY);
        LaySpeckled(C, hc, I, r, int32_t(Nint(float(r) * m_rSegMetallicity)) >> 8);
    }
    // Runs even when no colour was laid.
    Scrape(C, D);
    return 0;
}
