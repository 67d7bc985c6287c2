// The shiny widget's lit picture: the normals of the height field, the
// per-pixel lighting in fixed point, and the turn into the widget's picture.
#include <algorithm>
#include <cmath>
#include <memory>

#include "CImNav.h"
#include "CImage.h"
#include "CShinyWidget.h"
#include "gCMaths.h"

namespace
{
// Half away from zero.
int32_t Round(double v)
{
    return int32_t(v < 0 ? v - 0.5 : v + 0.5);
}

int32_t Dot(const C3Point& a, const C3Point& b)
{
    return int32_t(int64_t(a.x) * b.x + int64_t(a.y) * b.y + int64_t(a.z) * b.z);
}

// The pixel at (x, y) with the position held inside the picture: the edge
// repeats, so a reflection near the border never reads beyond it.
uint32_t EdgeHeld(const CImNav& nav, int32_t x, int32_t y)
{
    x = std::clamp(x, 0, nav.m_nWidth - 1);
    y = std::clamp(y, 0, nav.m_nHeight - 1);
    return nav.Row(y)[x].Value();
}
// Light over full intensity (0xFFFFFF) in one channel spills half its
// excess into the other two, red first, then blue, then green.
void Spill(uint32_t& r, uint32_t& g, uint32_t& b)
{
    constexpr uint32_t kFull = 0xFFFFFF;
    if (r > kFull)
    {
        const uint32_t half = (r - kFull) >> 1;
        g += half;
        b += half;
        r = kFull;
    }
    if (b > kFull)
    {
        const uint32_t half = (b - kFull) >> 1;
        g += half;
        r += half;
        b = kFull;
        if (r > kFull)
        {
            g += r - kFull;
            r = kFull;
        }
    }
    if (g > kFull)
    {
        const uint32_t half = (g - kFull) >> 1;
        b += half;
        r += half;
        if (r > kFull)
        {
            b += r - kFull;
            g = r = kFull;
        }
        else
        {
            g = kFull;
            if (b > kFull)
            {
                r += b - kFull;
                b = kFull;
            }
        }
    }
}
} // namespace

C3Point CShinyWidget::Normal(int32_t u, int32_t v, int32_t p) const
{
    const double a = double(u) * m_rBumpStrength, b = double(v) * m_rBumpStrength;
    if (!m_fDome)
    {
        if (u == 0 && v == 0)
            return C3Point(0, 0, 16384);
        const double q = 16383.0 / std::sqrt(a * a + b * b + 5000.0 * 5000.0);
        return C3Point(Round(a * q), Round(b * q), Round(5000.0 * q));
    }
    const double w = double(p - 32767) / 32768.0;
    // A slope that the bump strength flattens to nothing has no direction
    // to lean in: it is the flat case, not a division by zero.
    if ((u == 0 && v == 0) || a * a + b * b == 0.0)
        return C3Point(0, 0, (p - 32767) >> 1);
    const double scale = std::sqrt(std::max(0.0, 1.0 - w * w) / (a * a + b * b)) * 16383.0;
    return C3Point(Round(a * scale), Round(b * scale), Round(w * 16383.0));
}

CPixel CShinyWidget::RenderPixel(const C3Point& nl, const C3Point& ne, CPixel source) const
{
    uint32_t r = source.R(), g = source.G(), b = source.B();
    // Unsigned accumulators: a subtractive term wraps below zero, which the
    // 0x10000000 test below turns into black.
    uint32_t aR = uint32_t(CLight::m_nAmbientR), aG = uint32_t(CLight::m_nAmbientG),
             aB = uint32_t(CLight::m_nAmbientB);
    if (m_pEnvironment)
    {
        const CImNav& env = *m_pEnvironment;
        const int32_t ew = env.m_nWidth, eh = env.m_nHeight;
        const int32_t vx = (ne.x * m_nCos16 - ne.y * m_nSin16) >> 16;
        const int32_t vy = (-ne.y * m_nCos16 - ne.x * m_nSin16) >> 16;
        const int32_t tx = (ew * 8192 + ((ew - 1) >> 1) * vx - 8192) >> 6;
        const int32_t ty = (eh * 8192 + ((eh - 1) >> 1) * vy - 8192) >> 6;
        const int32_t cx = tx >> 8, cy = ty >> 8;
        const CPixel e(Blerp(EdgeHeld(env, cx, cy), EdgeHeld(env, cx + 1, cy), EdgeHeld(env, cx, cy + 1),
                             EdgeHeld(env, cx + 1, cy + 1), uint32_t(tx & 255), uint32_t(ty & 255)));
        const uint32_t k = uint32_t(m_nEnvironmentStrength);
        aR += k * e.R();
        aG += k * e.G();
        aB += k * e.B();
    }
    aR *= r;
    aG *= g;
    aB *= b;
    for (long i = 0; i < m_aWorkLight.GetSize(); ++i)
    {
        const CLight& light = m_aWorkLight[i];
        if (!light.m_fActive)
            continue;
        const uint32_t lr = light.m_nR, lg = light.m_nG, lb = light.m_nB;
        // Each light tints the surface as the lights before it left it.
        r = ((r * lr) >> 8) + 1;
        g = ((g * lg) >> 8) + 1;
        b = ((b * lb) >> 8) + 1;
        const uint32_t p16 = uint32_t(light.m_nPhongStrength);
        if (p16 != 0)
        {
            const int32_t u = Dot(nl, light.m_ptHalf) >> 14;
            const uint32_t n = uint32_t(light.m_nPhongExponent);
            // A rational stand-in for u^n: one division per light.
            uint32_t sp = u > 0 ? p16 * uint32_t(u) / (n * 65536u - (n - 1) * uint32_t(u)) : 0;
            if (light.m_fSubtract)
                sp = 0u - sp;
            if (sp != 0)
            {
                if (light.m_fMetal)
                {
                    aR += sp * r;
                    aG += sp * g;
                    aB += sp * b;
                }
                else
                {
                    aR += sp * lr;
                    aG += sp * lg;
                    aB += sp * lb;
                }
            }
        }
        const int32_t d = std::max(0, Dot(nl, light.m_ptDiffuse) >> 14);
        const int32_t e = light.m_fSubtract ? 1 - d : d + 1;
        if (e != 0)
        {
            aR += uint32_t((int32_t(lr) * e) >> 8) * r;
            aG += uint32_t((int32_t(lg) * e) >> 8) * g;
            aB += uint32_t((int32_t(lb) * e) >> 8) * b;
        }
    }
    for (uint32_t* a : {&aR, &aG, &aB})
        if (*a & 0x10000000u)
            *a = 0;
    if (uint64_t(aR) + aG + aB >= 0x3000000u)
        return CPixel(source.Value() | 0x00FFFFFFu);
    Spill(aR, aG, aB);
    return CPixel((source.Value() & 0xFF000000u) | (((aR >> 16) & 255u) << 16) | (((aG >> 16) & 255u) << 8) |
                  ((aB >> 16) & 255u));
}

long CShinyWidget::MakeSourceImage()
{
    if (!m_imSource || !m_imSource->HasPixels() || !m_imBlurMap || !m_imBlurMap->HasPixels() || !m_imImage ||
        !m_imImage->HasPixels())
        return 0;
    m_imImage->Zero();
    m_aWorkLight.RemoveAll();
    const gCArray<CLight>& lights = m_aLocalLight.GetSize() > 0 ? m_aLocalLight : m_aLight;
    for (long i = 0; i < lights.GetSize(); ++i)
        if (m_aWorkLight.Add(lights[i]))
            return 5;
    const double s = std::sin(-double(m_rAngle)), c = std::cos(-double(m_rAngle));
    for (long i = 0; i < m_aWorkLight.GetSize(); ++i)
    {
        CLight& light = m_aWorkLight.GetData()[i];
        const C3RPoint d = light.m_ptDirection;
        light.SetDirection(C3RPoint(float(-d.x * s - d.y * c), float(d.y * s - d.x * c), d.z));
    }
    m_nSin16 = Round(65536.0 * s);
    m_nCos16 = Round(65536.0 * c);
    CImage lit(m_imBlurMap->GetWidth(), m_imBlurMap->GetHeight());
    if (!lit.HasPixels())
        return 5;
    lit.Zero();
    if (long r = LightSurface(lit))
        return r;
    return PlaceLit(lit);
}

long CShinyWidget::LightSurface(CImage& lit)
{
    CImNav src(m_imSource);
    CImNav height(m_imBlurMap);
    CImNav out(&lit);
    if (!src.IsLocked() || !height.IsLocked() || !out.IsLocked())
        return 5;
    const int32_t D = height.m_nWidth, Hh = height.m_nHeight;
    int32_t sx = 0, sy = 0;
    if (m_imEnvironment && m_imEnvironment->HasPixels() && m_nEnvironmentStrength != 0)
    {
        sx = Round(double(m_imEnvironment->GetWidth()) / m_rEnvironmentSpread);
        sy = Round(double(m_imEnvironment->GetHeight()) / m_rEnvironmentSpread);
    }
    const int32_t g = Round(double(m_rCurvature) * 8.0);
    // The environment stays open for the whole picture; RenderPixel reads it
    // through m_pEnvironment.
    std::unique_ptr<CImNav> env;
    if (m_imEnvironment && m_imEnvironment->HasPixels() && m_nEnvironmentStrength != 0)
    {
        env = std::make_unique<CImNav>(m_imEnvironment);
        if (!env->IsLocked() || env->m_nWidth <= 0 || env->m_nHeight <= 0)
            return 5;
    }
    struct SOpen
    {
        const CImNav*& slot;
        ~SOpen() { slot = nullptr; }
    } open{m_pEnvironment};
    m_pEnvironment = env.get();
    // The source may be smaller than the height field after a failed
    // resize: pixels beyond it are transparent.
    const int32_t sw = src.m_nWidth, sh = src.m_nHeight;
    auto h = [&](int32_t x, int32_t y) { return int32_t(height.Row(y)[x].Value()); };
    for (int32_t m = 0; m < Hh; ++m)
    {
        const int32_t next = m + 1 < Hh ? m + 1 : m, prev = m > 0 ? m - 1 : m;
        int32_t ox = -(sx * (D / 2));
        const int32_t oy = (m - Hh / 2) * sy;
        int32_t cx = -((D / 2) * g);
        const int32_t cy = (m - Hh / 2) * g;
        CPixel* o = out.Row(m);
        // The last column has no right neighbour for its slope: it stays
        // transparent.
        for (int32_t j = 0; j + 1 < D; ++j, ox += sx, cx += g)
        {
            if (j >= sw || m >= sh)
                continue;
            const CPixel px = src.Row(m)[j];
            if (px.A() == 0)
                continue;
            const int32_t O = h(j, m), P = h(j + 1, m), t = h(j, next) - h(j, prev);
            const C3Point nl = Normal(O - P + cx, t - cy, P);
            const C3Point ne = m_fDome ? nl : Normal(O - P + ox, t - oy, P);
            o[j] = RenderPixel(nl, ne, px);
        }
    }
    return 0;
}

long CShinyWidget::PlaceLit(CImage& lit)
{
    const double f = double(m_imImage->GetWidth()) / double(m_imSource->GetWidth()) * m_rScale;
    if (!(f > 0.0))
        return 0;
    const double pw = m_imImage->GetWidth(), ph = m_imImage->GetHeight();
    const double D = lit.GetWidth(), Hh = lit.GetHeight();
    const double sw = m_imSource->GetWidth(), sh = m_imSource->GetHeight();
    const double s = std::sin(-double(m_rAngle)), c = std::cos(-double(m_rAngle));
    const double hy = std::max(std::fabs(c * sh / 2 * f + s * sw / 2 * f), std::fabs(c * sh / 2 * f - s * sw / 2 * f));
    const double hx = std::max(std::fabs(sw / 2 * f * c - s * sh / 2 * f), std::fabs(-s * sh / 2 * f - sw / 2 * f * c));
    const gCRect box(Round(std::max(0.0, pw / 2 - hx - 2)), Round(std::max(0.0, ph / 2 - hy - 2)),
                     Round(std::min(pw, pw / 2 + hx + 2)), Round(std::min(ph, ph / 2 + hy + 2)));
    if (box.IsEmpty())
        return 0;
    CImNav from(&lit);
    CImNav to(m_imImage, &box);
    if (!from.IsLocked() || !to.IsLocked())
        return 5;
    // 16.16 steps along a row and from row to row.
    const int32_t stepXx = Round(c / f * 65536.0), stepYx = Round(s / f * 65536.0);
    const int32_t stepXy = Round(-s / f * 65536.0), stepYy = Round(c / f * 65536.0);
    const double dx = box.left - pw / 2, dy = box.top - ph / 2;
    int32_t rowX = Round((D / 2 - 0.5 + (dx * c - dy * s) / f) * 65536.0);
    int32_t rowY = Round((Hh / 2 - 0.5 + (dx * s + dy * c) / f) * 65536.0);
    for (int32_t y = 0; y < to.m_nHeight; ++y)
    {
        CPixel* o = to.Row(y);
        int32_t px = rowX, py = rowY;
        for (int32_t x = 0; x < to.m_nWidth; ++x, px += stepXx, py += stepYx)
        {
            // Outside the lit picture by more than a pixel nothing is
            // written; at its border the missing neighbours count as clear.
            const CPixel v = from.SubSample(px, py);
            if (v.A() != 0)
                o[x] = v;
        }
        rowX += stepXy;
        rowY += stepYy;
    }
    return 0;
}
