#include "ReferenceSpray.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "CCanvas.h"
#include "CImNav16.h"
#include "CLayerNavs.h"
#include "CPaintCellNav.h"
#include "CTabletServices.h"
#include "CTransitWriter.h"
#include "HeadToolMaths.h"
#include "gCMaths.h"

using namespace HeadTool;

namespace
{
constexpr float kTurn = 6.2831855f;

// Coverage c grown by n (0 .. 65536) of what it lacks to full.
uint16_t Accumulate(uint16_t c, long n)
{
    return uint16_t(std::min<long>(65535, long(c) + ((n * (65535 - long(c))) >> 16)));
}

float Distance(const gCRPoint& a, const gCRPoint& b)
{
    return std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y));
}
} // namespace

long CReferenceAirBrush::StrokeMain(CLayerNavs* navs, gCRect& area)
{
    BuildLUT();
    const CStrokePoint& p0 = m_segStart.m_Point;
    const CStrokePoint& p1 = m_segEnd.m_Point;
    const float X = p1.m_rX, Y = p1.m_rY;
    m_ptDrawn = gCRPoint(X, Y);
    m_rStepDistance = Distance(m_ptLastDrawn, m_ptDrawn);
    m_nSegmentKind = kSegmentBody;
    CStrokePoint averaged = p1;
    averaged.m_rPressure = std::clamp((p0.m_rPressure + p1.m_rPressure) / 2.0f, 0.0f, 1.0f);
    const float A = (p0.m_rTiltAltitude + p1.m_rTiltAltitude) / 2.0f;
    if (p1.m_fBreak)
        m_fReversed = !m_fReversed;
    float w = p1.m_rTiltDirection;
    if (A > 0.95f)
    {
        // An upright stylus sprays along the stroke.
        w = std::atan2(m_segEnd.m_ptTangent.y, m_segEnd.m_ptTangent.x) / kTurn;
        if (m_fReversed)
            w += 0.5f;
    }
    const float theta = (1.5f - w) * kTurn;
    const float s = std::sin(theta), c = std::cos(theta);
    const float r = ToolPixelSize(averaged) / 2.0f;

    const float I = Intensity(p0.m_rPressure, p1.m_rPressure);
    const float G = TiltFactor(A);

    gCRect rect;
    CPaintCellMap* map = navs && navs->m_pLayerCells ? navs->m_pLayerCells->m_pMap : nullptr;
    if (r > 0.0f && map && Footprint(X, Y, r, s, c, G, rect))
    {
        area = rect;
        // The spatter reaches the whole spray radius (and a particle's
        // radius beyond) in every direction, also behind a stretched spot's
        // footprint: undo must restore every cell written.
        const float f = std::max(1.0f, 2.0f * r / 60.0f);
        const float reach = m_rSpatter > 0.0f ? r + f + 2.0f : 0.0f;
        gCRect protect = rect;
        if (reach > 0.0f)
        {
            protect = protect.Union(gCRect(int32_t(std::floor(X - reach)), int32_t(std::floor(Y - reach)),
                                           int32_t(std::ceil(X + reach)) + 1, int32_t(std::ceil(Y + reach)) + 1));
            protect = gCRect(std::max(protect.left, 0), std::max(protect.top, 0),
                             std::min(protect.right, map->Width()), std::min(protect.bottom, map->Height()));
            area = protect;
        }
        if (CCanvas* canvas = StrokeCanvas())
            if (long rr = canvas->ProtectArea(navs, protect))
                return rr;
        if (m_rSpatter < 1.0f)
            Spot(navs, rect, r, s, c, G, I);
        if (m_rSpatter > 0.0f)
            Spatter(navs, X, Y, r, s, c, G, I);
    }
    m_rStrokeLength += Distance(m_ptLastDrawn, m_ptDrawn);
    m_ptLastDrawn = m_ptDrawn;
    return 2;
}

void CReferenceAirBrush::Spot(CLayerNavs* navs, const gCRect& rc, float r, float s, float c, float G, float I)
{
    CPaintCellMap* map = navs->m_pLayerCells->m_pMap;
    const float k = 199.9975f / r;
    const float X = m_segEnd.m_Point.m_rX, Y = m_segEnd.m_Point.m_rY;
    const float cx = X - float(rc.left), cy = Y - float(rc.top);
    const float h = m_rHardness, G2 = G * G;
    const bool clone = m_nType == kCloneBrush;
    const bool cloneCounts = clone && (m_rHardnessSetting > 0.9f || (m_rSize < 0.2f && m_rHardnessSetting > 0.5f));
    CPaintCellNav cells(map, nullptr);
    CTransitWriter writer(*this, navs);
    for (int32_t y = 0; y < rc.bottom - rc.top; ++y)
    {
        const int32_t docY = rc.top + y;
        int32_t changedLeft = INT32_MAX, changedRight = -1;
        cells.StartTransitAt(rc.left, docY);
        const float ty = (cy - float(y)) * k;
        for (int32_t x = 0; x < rc.right - rc.left; ++x)
        {
            const float tx = (cx - float(x)) * k;
            const float u = tx * s + ty * c, t = tx * c - ty * s;
            const long i = Nint(t * t + G * u * u);
            if (i > kGaussEntries - 1)
            {
                (void)cells.GetNextTransit(1);
                continue;
            }
            uint16_t* value = cells.GetNextTransit(0);
            const int32_t docX = rc.left + x;
            if (!value || !writer.MayWrite(docX, docY))
                continue;
            if (cloneCounts)
            {
                changedLeft = std::min(changedLeft, docX);
                changedRight = std::max(changedRight, docX);
            }
            const float q = u / 399.995f;
            const float C = std::clamp(q + (0.5f - q) * G2, 0.0f, 1.0f);
            float K = Bias(m_rAirGauss[i] - m_rAirGaussZeroPoint, C);
            if (h > 0.0f)
            {
                K = Gain(Bias(K, 0.5f + 0.495f * h), 0.5f - 0.495f * h);
                if (h == 1.0f)
                    K = K >= 0.5f ? 1.0f : 0.0f;
            }
            const long n = Nint(K * I);
            if (n <= 0)
                continue;
            const uint16_t before = *value;
            *value = Accumulate(before, n);
            if (*value != before)
            {
                changedLeft = std::min(changedLeft, docX);
                changedRight = std::max(changedRight, docX);
            }
        }
        if (clone && changedRight >= 0)
        {
            changedLeft = std::max(rc.left, changedLeft - 4);
            changedRight = std::min(rc.right - 1, changedRight + 4);
        }
        writer.RowChanged(docY, changedLeft, changedRight);
    }
}

void CReferenceAirBrush::Spatter(CLayerNavs* navs, float X, float Y, float r, float s, float c, float G,
                                      float I)
{
    CPaintCellMap* map = navs->m_pLayerCells->m_pMap;
    const float f = std::max(1.0f, 2.0f * r / 60.0f);
    const long N = Nint(r * r / (f * f));
    const bool hard = m_rHardness == 1.0f;
    CPaintCellNav cells(map, nullptr);
    CTransitWriter writer(*this, navs);
    for (long p = 0; p < N; ++p)
    {
        const long chosen = Nint(float(kParticleCount - 1) * Draw());
        CImage16& image = m_aParticle[size_t(std::clamp<long>(chosen, 0, kParticleCount - 1))];
        const float E = std::sqrt(Draw()) * (r - f);
        const float F = kTurn * Draw();
        float sinF, cosF;
        LutSinCos(F, sinF, cosF);
        const float dx = E * sinF, dy = E * cosF;
        const float L = -(dx * s + dy * c) * 199.0f / r;
        const float M = std::max(0.0f, L / 398.0f + (0.5f - L / 398.0f) * G * G);
        const float across = (dx * c - dy * s) * 199.0f / r;
        const float J = (across * across + L * L * G) / 39601.0f;
        const long o = std::clamp<long>(Nint(std::sqrt(std::max(0.0f, Bias(J, 1.0f - M)) * 39601.0f)), 0,
                                        kSpatterEntries - 1);
        if (!(m_rSpatterLut[o] >= Draw()))
            continue;
        const float px = X + dx, py = Y + dy;
        const int32_t S = int32_t(Nint(f + 1.0f) - Nint(-1.0f - f));
        const int32_t left = std::max<int32_t>(0, int32_t(Nint(px)) - S / 2);
        const int32_t top = std::max<int32_t>(0, int32_t(Nint(py)) - S / 2);
        const int32_t right = std::min<int32_t>(map->Width(), int32_t(Nint(px)) - S / 2 + S);
        const int32_t bottom = std::min<int32_t>(map->Height(), int32_t(Nint(py)) - S / 2 + S);
        if (left >= right || top >= bottom)
            continue;
        float sinPhi, cosPhi;
        LutSinCos(kTurn * Draw(), sinPhi, cosPhi);
        CImNav16 particle(&image);
        if (!particle.IsLocked() || particle.m_nWidth <= 0)
            return;
        const float hw = float(particle.m_nWidth - 1) * 0.5f * 65536.0f;
        for (int32_t y = top; y < bottom; ++y)
        {
            int32_t changedLeft = INT32_MAX, changedRight = -1;
            const float ey = (float(y) - py) / f;
            cells.StartTransitAt(left, y);
            for (int32_t x = left; x < right; ++x)
            {
                const float ex = (float(x) - px) / f;
                if (ex * ex + ey * ey >= 1.0f)
                {
                    (void)cells.GetNextTransit(1);
                    continue;
                }
                long sample = particle.SubSample(int32_t(Nint(hw * (1.0f + ex * cosPhi - ey * sinPhi))),
                                                 int32_t(Nint(hw * (1.0f + ex * sinPhi + ey * cosPhi))));
                if (sample == 0)
                {
                    (void)cells.GetNextTransit(1);
                    continue;
                }
                uint16_t* value = cells.GetNextTransit(0);
                if (!value || !writer.MayWrite(x, y))
                    continue;
                if (hard)
                    sample = sample >= 0x8000 ? 65536 : 0;
                const long n = std::clamp<long>(Nint(float(sample) * I / 65535.0f), 0, 65536);
                if (n == 0)
                    continue;
                const uint16_t before = *value;
                *value = Accumulate(before, n);
                if (*value != before)
                {
                    changedLeft = std::min(changedLeft, x);
                    changedRight = std::max(changedRight, x);
                }
            }
            writer.RowChanged(y, changedLeft, changedRight);
        }
    }
}
