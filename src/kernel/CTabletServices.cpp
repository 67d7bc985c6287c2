/*
 * Keeps one stored sample that every new event overwrites, and shapes its pressure only when it is
 * read. The setters also record whether a plain mouse sent the sample; GetPoint uses that flag and
 * the no-sample marker to choose between the bare curve weight and a scaled stylus pressure.
 */
#include "CTabletServices.h"

#include <cmath>

#include "CAppBase.h"

CTabletServices::CTabletServices()
{
    m_tpLast.m_rPressure = kNoSample;
    m_fTiltSupported = 0;
    m_fBarrelWheelSupported = 0;
    m_fBarrelRotationSupported = 0;
}

CTabletServices::~CTabletServices() = default;

long CTabletServices::SetupServices()
{
    return 0;
}

void CTabletServices::SetMacData(const CTabletPoint& point)
{
    m_tpLast = point;
    m_fMouseSample = false;
}

void CTabletServices::SetMouseData(const CTabletPoint& point)
{
    m_tpLast = point;
    m_fMouseSample = true;
    CTabletPoint::m_fInverted = 0;
}

void CTabletServices::GetMacData(CTabletPoint& point) const
{
    point = m_tpLast;
}

float CTabletServices::ShapedWeight()
{
    const float local = m_rLocalWeight;
    const float global = m_rGlobalWeight;
    // A global weight of 0.5 leaves the local one unchanged; local 0.5 with global 0.25 gives 0.5
    // / (2 * 0.5 + 1) = 0.25.
    const float weight = local / ((1.0f / global - 2.0f) * (1.0f - local) + 1.0f);
    // A global weight of 0 with a local weight of 1 is 1 / (inf * 0): the
    // curve's limit there is the local weight.
    return std::isnan(weight) ? local : weight;
}

long CTabletServices::GetPoint(CTabletPoint& point)
{
    const float weight = ShapedWeight();
    if (m_tpLast.m_rPressure == kNoSample)
    {
        CTabletPoint::m_fInverted = 0;
        point = m_tpLast;
        point.m_rPressure = weight;
        return 1;
    }
    point = m_tpLast;
    if (m_fMouseSample)
    {
        // Whatever the mouse event stored, the reader's curve decides.
        point.m_rPressure = weight;
        point.m_nReserved = 0;
        return 1;
    }
    const float stored = m_tpLast.m_rPressure;
    // Both branches meet at weight 0.5 with a factor of 1; weight 0 keeps a quarter of the stored
    // pressure, weight 1 doubles it up to the cap.
    float pressure = weight < 0.5f ? (weight * 1.5f + 0.25f) * stored : std::fmin(1.0f, 2.0f * weight * stored);
    // The flushed marker reads as no pressure at all.
    if (!(pressure > 0.0f))
        pressure = 0.0f;
    point.m_rPressure = pressure;
    point.m_nReserved = 0;
    return 0;
}

void CTabletServices::FlushQueue()
{
    // Position and mouse flag stay, so a flushed mouse sample still makes GetPoint return 1.
    m_tpLast.m_rPressure = kFlushed;
    if (CAppBase* app = CAppBase::m_pApp)
        app->FlushMouseEvents();
}

long CTabletServices::ButtonDown()
{
    return CAppBase::m_pApp ? CAppBase::m_pApp->LButtonDown() : 0;
}

long CTabletServices::IsWacomTablet()
{
    return 0;
}
