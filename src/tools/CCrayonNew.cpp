/*
 * Lays a dry, grain-dependent crayon mark and, in the blended style, keeps a head that picks up
 * and carries colour. CalcInputEffectsBeforeStrokeSegment first fixes the softness, colour,
 * metallicity and head profiles for a segment; MixCellFromSurface and PutToSurface then work from
 * those values. PutToSurface runs per cell and turns head, pressure and grain into an alpha, lays
 * the colour in one of two styles and scrapes the height. The segment values must therefore be
 * complete before any cell of the segment is painted.
 */
#include "CCrayonNew.h"

#include <algorithm>
#include <cmath>

#include "CPaintCell.h"
#include "HeadToolMaths.h"

using namespace HeadTool;

// Named, so that its helpers never meet another file's in a unity build.
namespace crayonnew
{
// The lengths of both tables are repeated as numbers in SetupInputEffects (1 and 2) and must be
// kept in step.
constexpr CToolBase::CStylusInputEffect kPressureEffects[] = {{CToolBase::kSettingSize, 0.0f}};
constexpr CToolBase::CStylusInputEffect kWheelEffects[] = {{CToolBase::kSettingSize, 1.0f},
                                                           {CCrayonNew::kSettingSoftness, 0.0f}};
constexpr SSetting kSettings[] = {
    {CCrayonNew::kSettingStyle, CToolProperty::kTabs, 2, CCrayonNew::kStyleTextList},
    {CToolBase::kSettingWeight, CToolProperty::kSliderAlt},
    {CCrayonNew::kSettingSoftness, CToolProperty::kSliderAlt},
    {CToolBase::kSettingSize, CToolProperty::kSize},
};

// v moved toward t by 180/256 of the difference, halves toward zero.
int32_t TowardByLoad(int32_t v, int32_t t)
{
    // The bias of 127 follows the sign of the difference, so rising and falling values move alike:
    // 100 toward 200 gives 170, and 200 toward 100 gives 130.
    const int32_t d = (t - v) * 180;
    return v + (d >= 0 ? (d + 127) / 256 : -((127 - d) / 256));
}
} // namespace crayonnew

CCrayonNew::CCrayonNew()
{
    m_nType = kCrayon;
}

void CCrayonNew::ResetTool()
{
    m_rSoftness = 0.5f;
    // No real size equals -1, so the next segment is forced to rebuild the head profiles.
    m_rLastProfileSize = -1.0f;
    m_fSpeckled = 0;
    CToolBase::ResetTool();
}

void CCrayonNew::SetupInputEffects()
{
    // Fixed lists of a few entries.
    (void)SetSettingAffectedByInput(kInputPressure, crayonnew::kPressureEffects, 1);
    (void)SetSettingAffectedByInput(kInputWheel, crayonnew::kWheelEffects, 2);
    (void)SetSettingAffectedByInput(kInputRotation, nullptr, 0);
    (void)SetSettingAffectedByInput(kInputTilt, nullptr, 0);
}

long CCrayonNew::SaveLocalToolData(gCStream& stream)
{
    CLocalBlockWriter w(stream);
    w.Real(m_rSoftness);
    w.Flag(m_fSpeckled);
    return w.Result();
}

long CCrayonNew::LoadLocalToolData(gCStream& stream, long length)
{
    CLocalBlockReader r(stream, length);
    r.Real(m_rSoftness);
    r.Flag(m_fSpeckled);
    // Stored data may hold a value outside 0 to 1, so the softness is clamped after reading.
    m_rSoftness = Clamp01(m_rSoftness);
    return r.Result();
}

long CCrayonNew::GetPropertyList(gCArray<CToolProperty*>* list)
{
    return AppendProperties(list, crayonnew::kSettings, int(std::size(crayonnew::kSettings)));
}

long CCrayonNew::SetToolProperty(uint32_t id, float value)
{
    switch (id)
    {
    case kSettingStyle:
        m_fSpeckled = value != 0.0f;
        break;
    case kSettingWeight:
        SetToolWeight(value);
        break;
    case kSettingSoftness:
        m_rSoftness = value;
        break;
    case kSettingSize:
        SetToolSize(value);
        break;
    default:
        break;
    }
    return 0;
}

// Every setting the list offers answers its value, so that the settings
// pane shows what the crayon paints with.
float CCrayonNew::GetToolProperty(uint32_t id)
{
    switch (id)
    {
    case kSettingStyle:
        return m_fSpeckled ? 1.0f : 0.0f;
    case kSettingWeight:
        return ToolWeight();
    case kSettingSoftness:
        return m_rSoftness;
    case kSettingSize:
        return ToolSize();
    default:
        return 0.0f;
    }
}

void CCrayonNew::CalcInputEffectsBeforeStrokeSegment()
{
    // The mean pressure of both ends serves the whole segment: 0.4 and 0.8 give 0.6.
    const float pm = Clamp01((m_segStart.m_Point.m_rPressure + m_segEnd.m_Point.m_rPressure) / 2.0f);
    m_rSegSoftness = m_rSoftness * InputTerm(InputEffect(kInputPressure, kSettingSoftness), pm);
    m_pxSegColour = CurrentColour();
    m_nSegMetallicity = int32_t(Nint(255.0f * CurrentMetallicity()));
    const float a = m_rSize * InputTerm(InputEffect(kInputPressure, kSettingSize), pm);
    // The profiles depend on the effective size alone, so an unchanged size skips the loop.
    // Softness, colour and metallicity are set above this return because they can change while the
    // size does not.
    if (a == m_rLastProfileSize)
        return;
    m_rLastProfileSize = a;
    // Sizes of 1 and above share one shape: g is 0.12 and h is 1 / 0.96 - 2, about -0.958.
    const float g = 0.12f * std::min(a, 1.0f), h = 1.0f / (g + 0.84f) - 2.0f;
    for (int32_t i = 0; i < kHeadCells; ++i)
    {
        // c runs across the head and is 0 at cell 60, where l peaks at 0.9025; at 60 cells to
        // either side l drops to 0. With h at -0.958 the second value goes from about 0.054 in the
        // middle to 1 at those edges.
        const float c = 0.95f * float(i - 60) / 60.0f, l = 0.9025f - c * c;
        m_aHeadPairs[i][0] = l;
        m_aHeadPairs[i][1] = 1.0f - 0.95f * l / ((1.0f - l) * h + 1.0f);
    }
}

float CCrayonNew::ToolPixelSize(const CTabletPoint& point)
{
    const float a = m_rSize * InputTerm(InputEffect(kInputPressure, kSettingSize), point.m_rPressure);
    return StickWidth(a, point.m_rPressure);
}

void CCrayonNew::LoadToolHead()
{
    const CPixel c = CurrentColour();
    const int32_t m = int32_t(Nint(255.0f * CurrentMetallicity()));
    // The gloss target follows the metallicity: 230 for 0 and 254 for 255, by integer division.
    const int32_t gt = 25 * m / 256 + 230;
    // What the head still holds stays on top of the new colour.
    for (CHeadCell& cell : m_segEnd.m_aHead)
    {
        cell.m_pxColour = m_BlendProfile.Blend(c, AlphaScaled(cell.m_pxColour, 181));
        cell.m_nMetallicity = uint8_t(crayonnew::TowardByLoad(cell.m_nMetallicity, m));
        cell.m_nGloss = uint8_t(crayonnew::TowardByLoad(cell.m_nGloss, gt));
        cell.m_nHeightLoad = 0;
    }
}

void CCrayonNew::MixCellFromSurface(const CPaintCell* surface, CHeadCell* head, long index)
{
    if (!surface)
        return;
    const float P = m_segEnd.m_Point.m_rPressure;
    // The fifth power keeps the refresh weak until the pressure is high: in the middle of the
    // head, pressure 1 gives 230 but 0.5 only 7. The floor of 3 lets a little of the current
    // colour in even at the edges.
    const int32_t d = int32_t(std::clamp<long>(Nint(255.0f * std::pow(P, 5.0f) * m_aHeadPairs[index][0]), 3, 255));
    // The start cap picks up more of the surface than later segments, 200 against 128 at full
    // pressure.
    const float t = m_nSegmentKind == kSegmentStartCap ? 200.0f : 128.0f;
    const CPixel under = AlphaScaled(surface->m_pxColour, uint32_t(std::clamp<long>(Nint(P * t), 0, 255) + 1));
    // The picked-up colour is blended in first and the current colour over it, so the refresh is
    // not covered by what lay underneath.
    head->m_pxColour = m_BlendProfile.Blend(m_BlendProfile.Blend(head->m_pxColour, under),
                                            AlphaScaled(m_pxSegColour, uint32_t(d + 1)));
    head->m_nMetallicity = RoundedLerp(head->m_nMetallicity, m_nSegMetallicity, d + 1);
    head->m_nGloss = RoundedLerp(head->m_nGloss, 230, d + 1);
}

long CCrayonNew::PutToSurface(CPaintCell& C, long grain, const gCRPoint& position, float width, uint32_t v)
{
    const float x = position.x, y = position.y;
    CPaintCell head;
    float a = 0.0f;
    GetToolHeadCell(head, a, x, m_fReversed ? 1.0f - y : y, width);
    const CPixel hc = head.m_pxColour;
    float q, lo, hi;
    if (PenShape(m_nSegmentKind, x, y, q, lo, hi))
        a = Ramp(a, q, lo, hi);
    const int32_t Kd = int32_t(Nint(float(v) * float(hc.A()) * a)) >> 8;
    const SGrainSpan g = GrainBetweenExtremes(m_segStart, m_segEnd, x, grain);
    const float Ps = m_segStart.m_Point.m_rPressure, Pe = m_segEnd.m_Point.m_rPressure;
    // Pressure is interpolated along the segment and then squared: halfway between 0.4 and 0.6 it
    // is 0.5, and C2 is 0.25.
    const float C1 = Ps + (Pe - Ps) * x, C2 = C1 * C1, S = m_rSegSoftness;
    const float F = 0.2f * (1.0f - S) + 0.2f * C2;
    float D = 0.0f;
    // Returns the alpha to lay and also fills D, which the scraping below needs.
    const long I = DryMarkAlpha(Kd, C2, a, F, 25.0f * S + 230.0f, g, D);
    if (I > 0)
    {
        if (m_fSpeckled)
        {
            const uint32_t r = CellDraw(m_Random, m_nPutCellX, m_nPutCellY);
            LaySpeckled(C, hc, I, r, int32_t((uint32_t(head.m_nMetal) * r) >> 16));
        }
        else
        {
            m_BlendProfile.Blend(C, WithAlpha(hc, uint32_t(I)), head.m_nShine & 0xFE, head.m_nMetal);
        }
        // Clears the lowest gloss bit after either style, whatever the laying left there.
        C.m_nShine &= 0xFE;
    }
    // Stands outside the test above, so a cell that took no colour still goes through the scraping
    // with its D.
    Scrape(C, D);
    return 0;
}
