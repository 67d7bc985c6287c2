#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "CBlur.h"
#include "CFrisketWidget.h"
#include "CImNav.h"
#include "CImNav16.h"
#include "CImNav8.h"
#include "CImage.h"
#include "CImage16.h"
#include "CImage8.h"
#include "CThreadGroup.h"
#include "CThreadPool.h"
#include "CWorkSplit.h"
#include "gCMaths.h"

namespace frisketimages
{
int32_t RoundAway(float v)
{
    return int32_t(std::lround(v));
}

int32_t Fixed(double v)
{
    return int32_t(std::lround(v * 65536.0));
}

// The next level: each pixel the sum of its 2 × 2 block over 4, a block's
// missing pixels (past an odd edge) counting 0.
void HalveInto(CImage8& from, CImage8& to)
{
    CImNav8 src(&from);
    CImNav8 dst(&to);
    if (!src.IsLocked() || !dst.IsLocked())
        return;
    const int32_t w = src.m_nWidth, h = src.m_nHeight;
    for (int32_t y = 0; y < dst.m_nHeight; ++y)
    {
        const unsigned char* a = src.Row(2 * y);
        const unsigned char* b = 2 * y + 1 < h ? src.Row(2 * y + 1) : nullptr;
        unsigned char* out = dst.Row(y);
        for (int32_t x = 0; x < dst.m_nWidth; ++x)
        {
            const int32_t x0 = 2 * x, x1 = 2 * x + 1;
            uint32_t sum = a[x0] + (x1 < w ? a[x1] : 0);
            if (b)
                sum += b[x0] + (x1 < w ? b[x1] : 0);
            out[x] = (unsigned char)(sum >> 2);
        }
    }
}

// The reading of one level along a stencil's inverse mapping: bilinear
// samples, inverted or not, averaged over several source pixels along one
// axis where the stencil shrinks its source by two or more.
struct SSampler
{
    const CImNav8* m_pNav = nullptr;
    bool m_fInvert = false;
    int32_t m_nCount = 1;    // samples averaged
    int32_t m_nStepX = 0;    // 16.16 between them
    int32_t m_nStepY = 0;
    int32_t m_nBackX = 0;    // from the position to the first sample
    int32_t m_nBackY = 0;

    uint32_t One(int32_t x, int32_t y) const
    {
        if (m_fInvert)
            return uint32_t(CFrisketWidget::InverseSubSample(const_cast<CImNav8&>(*m_pNav), x, y));
        const int32_t ix = x >> 16, iy = y >> 16;
        // Away from the level's edges the four pixels are read directly; at
        // and beyond them the navigator's own sample counts the outside 0.
        if (uint32_t(ix) < uint32_t(m_pNav->m_nWidth - 1) && uint32_t(iy) < uint32_t(m_pNav->m_nHeight - 1))
        {
            const unsigned char* a = m_pNav->Row(iy) + ix;
            const unsigned char* b = a + m_pNav->m_nRowBytes;
            const uint32_t fx = uint32_t(x >> 8) & 255, fy = uint32_t(y >> 8) & 255;
            const uint32_t top = CPixel::Step(a[0], a[1], fx);
            const uint32_t bottom = CPixel::Step(b[0], b[1], fx);
            return CPixel::Step(top, bottom, fy);
        }
        return m_pNav->SubSample(x, y);
    }
    uint32_t At(int32_t x, int32_t y) const
    {
        if (m_nCount <= 1)
            return One(x, y);
        x -= m_nBackX;
        y -= m_nBackY;
        uint32_t sum = 0;
        for (int32_t k = 0; k < m_nCount; ++k, x += m_nStepX, y += m_nStepY)
            sum += One(x, y);
        return sum / uint32_t(m_nCount);
    }
};

// Pixels [x, end) of a row drawn by the plain sampler, the first at the
// level's position (px, py) and each next one step (sx, sy) on: the
// coverage in alpha, green and blue. Four pixels at a time whose samples
// all lie inside the level take their bilinear steps side by side, with the
// rounding of CPixel::Step; the others, and those past the last four, are
// read one by one.
void PlainRow(const SSampler& sampler, CPixel* row, int32_t x, int32_t end, int32_t px, int32_t py,
              int32_t sx, int32_t sy)
{
#if defined(__SSE2__)
    const CImNav8& nav = *sampler.m_pNav;
    const uint32_t lastX = uint32_t(nav.m_nWidth - 1), lastY = uint32_t(nav.m_nHeight - 1);
    const size_t rowBytes = size_t(nav.m_nRowBytes);
    // Step for four lanes of 0..255: a + (b − a) · w / 256, the distance
    // rounded the same way up or down.
    auto step = [](__m128i a, __m128i b, __m128i w)
    {
        const __m128i diff = _mm_sub_epi32(b, a);
        const __m128i sign = _mm_srai_epi32(diff, 31);
        const __m128i size = _mm_sub_epi32(_mm_xor_si128(diff, sign), sign);
        // Both factors below 256: the product fits the low 16 bits.
        const __m128i t =
            _mm_srli_epi32(_mm_add_epi32(_mm_mullo_epi16(size, w), _mm_set1_epi32(127)), 8);
        return _mm_add_epi32(a, _mm_sub_epi32(_mm_xor_si128(t, sign), sign));
    };
    const __m128i byte = _mm_set1_epi32(255);
    for (; x + 4 <= end; x += 4, px += 4 * sx, py += 4 * sy)
    {
        // The positions move in a straight line: when the first and the
        // last of the four lie inside the level, so do the two between.
        auto inside = [&](int32_t k)
        {
            return uint32_t((px + k * sx) >> 16) < lastX && uint32_t((py + k * sy) >> 16) < lastY;
        };
        if (!inside(0) || !inside(3))
        {
            for (int32_t k = 0; k < 4; ++k)
                row[x + k] = CPixel(sampler.One(px + k * sx, py + k * sy) * 0x01000101u);
            continue;
        }
        // Each pixel's four source bytes in one word: the two above in the
        // low half, the two below in the high half. The words are made in
        // registers: gathered through memory, they stalled the loads that
        // read them back as one vector.
        auto fetch = [&](int32_t k)
        {
            const unsigned char* a = nav.Row((py + k * sy) >> 16) + ((px + k * sx) >> 16);
            uint16_t above, below;
            std::memcpy(&above, a, 2);
            std::memcpy(&below, a + rowBytes, 2);
            return int32_t(uint32_t(above) | uint32_t(below) << 16);
        };
        const int32_t w0 = fetch(0), w1 = fetch(1), w2 = fetch(2), w3 = fetch(3);
        const __m128i four = _mm_setr_epi32(w0, w1, w2, w3);
        const __m128i qx = _mm_setr_epi32(px, px + sx, px + 2 * sx, px + 3 * sx);
        const __m128i qy = _mm_setr_epi32(py, py + sy, py + 2 * sy, py + 3 * sy);
        const __m128i fx = _mm_and_si128(_mm_srai_epi32(qx, 8), byte);
        const __m128i fy = _mm_and_si128(_mm_srai_epi32(qy, 8), byte);
        const __m128i top =
            step(_mm_and_si128(four, byte), _mm_and_si128(_mm_srli_epi32(four, 8), byte), fx);
        const __m128i bottom =
            step(_mm_and_si128(_mm_srli_epi32(four, 16), byte), _mm_srli_epi32(four, 24), fx);
        const __m128i v = step(top, bottom, fy);
        const __m128i out =
            _mm_or_si128(_mm_or_si128(v, _mm_slli_epi32(v, 8)), _mm_slli_epi32(v, 24));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(row + x), out);
    }
#endif
    for (; x < end; ++x, px += sx, py += sy)
        row[x] = CPixel(sampler.One(px, py) * 0x01000101u);
}

// Where a stencil's level lies on a target grid: the position in the level
// (16.16) of the target's pixel centre (x + 0.5, y + 0.5), an affine map,
// and its steps along a row.
struct SMapping
{
    double m_a[2][3] = {{1.0, 0.0, 0.0}, {0.0, 1.0, 0.0}};

    // Unrounded, in 16.16 units: far from the stencil it may not fit 32
    // bits.
    void StartReal(int32_t x, int32_t y, double& sx, double& sy) const
    {
        const double X = double(x) + 0.5, Y = double(y) + 0.5;
        sx = (m_a[0][0] * X + m_a[0][1] * Y + m_a[0][2]) * 65536.0;
        sy = (m_a[1][0] * X + m_a[1][1] * Y + m_a[1][2]) * 65536.0;
    }
    void Start(int32_t x, int32_t y, int32_t& sx, int32_t& sy) const
    {
        double rx = 0.0, ry = 0.0;
        StartReal(x, y, rx, ry);
        sx = int32_t(std::llround(rx));
        sy = int32_t(std::llround(ry));
    }
    int32_t StepX() const { return Fixed(m_a[0][0]); }
    int32_t StepY() const { return Fixed(m_a[1][0]); }
};

// How a target grid lies on the document: target point (X, Y) is document
// point m_ptOrigin + X · m_ptAcross + Y · m_ptDown.
struct SGrid
{
    gCRPoint m_ptOrigin{0.0f, 0.0f};
    gCRPoint m_ptAcross{1.0f, 0.0f};
    gCRPoint m_ptDown{0.0f, 1.0f};
};

// Everything both renderers need to read the source at scales s1 × s2
// (target pixels per source pixel), the stencil turned by `turns` about the
// target point (cx, cy).
struct SSetup
{
    SMapping m_Map;
    SSampler m_Sampler;
    std::unique_ptr<CImNav8> m_pNav;
    float m_rHalfW = 0.0f; // half extents of the turned box on the target
    float m_rHalfH = 0.0f;
};

// Of the pixels [left, right) of row y, those [first, end) whose samples may read the level: every
// sample outside them is 0. Turned stencils so skip the corners of their
// bounding box.
void Span(const SSetup& setup, int32_t left, int32_t right, int32_t y, int32_t& first, int32_t& end)
{
    double sx = 0.0, sy = 0.0;
    setup.m_Map.StartReal(left, y, sx, sy);
    const double margin = 65536.0 * (2 + setup.m_Sampler.m_nCount);
    double lo = 0.0, hi = double(right - left);
    auto clip = [&](double f0, double k, double limit)
    {
        const double fl = -margin, fh = limit + margin;
        if (k == 0.0)
        {
            if (f0 < fl || f0 > fh)
                hi = -1.0;
            return;
        }
        double t1 = (fl - f0) / k, t2 = (fh - f0) / k;
        if (t1 > t2)
            std::swap(t1, t2);
        lo = std::max(lo, t1);
        hi = std::min(hi, t2);
    };
    clip(sx, setup.m_Map.StepX(), 65536.0 * setup.m_pNav->m_nWidth);
    clip(sy, setup.m_Map.StepY(), 65536.0 * setup.m_pNav->m_nHeight);
    if (lo > hi)
    {
        first = end = left;
        return;
    }
    first = left + std::max(0, int32_t(std::floor(lo)) - 1);
    end = left + std::min(right - left, int32_t(std::ceil(hi)) + 2);
    first = std::min(first, end);
}

// s1 × s2 are the target pixels per source pixel (they choose the level and
// the reduction), the grid places the target on the document, about the
// stencil's centre there.
bool Prepare(const CFrisketWidget& stencil, float s1, float s2, const SGrid& grid, const gCRPoint& centre,
             bool reduce, SSetup& setup)
{
    const long level = stencil.ChooseLevel(s1, s2);
    CImage8* image = stencil.Level(level);
    const int32_t w0 = stencil.SourceRect().Width(), h0 = stencil.SourceRect().Height();
    if (!image || w0 <= 0 || h0 <= 0 || s1 <= 0.0f || s2 <= 0.0f || stencil.Scale() <= 0.0f)
        return false;
    setup.m_pNav = std::make_unique<CImNav8>(image);
    if (!setup.m_pNav->IsLocked())
        return false;
    const double lw = image->GetWidth(), lh = image->GetHeight();
    const double a = -double(stencil.Rotation()) * double(CFrisketWidget::kTurn);
    const double ca = std::cos(a), sa = std::sin(a);
    const double root = std::sqrt(double(stencil.Aspect()));
    // Source pixels per document unit along the stencil's own axes.
    const double kx = (lw / w0) / (double(stencil.Scale()) * root) * (stencil.FlipX() ? -1.0 : 1.0);
    const double ky = (lh / h0) / (double(stencil.Scale()) / root) * (stencil.FlipY() ? -1.0 : 1.0);
    // Document → the stencil's unturned frame → the level.
    auto local = [&](double dx, double dy, double& u, double& v)
    {
        u = dx * ca - dy * sa;
        v = dx * sa + dy * ca;
    };
    SMapping& m = setup.m_Map;
    double u = 0.0, v = 0.0;
    local(grid.m_ptAcross.x, grid.m_ptAcross.y, u, v);
    m.m_a[0][0] = u * kx;
    m.m_a[1][0] = v * ky;
    local(grid.m_ptDown.x, grid.m_ptDown.y, u, v);
    m.m_a[0][1] = u * kx;
    m.m_a[1][1] = v * ky;
    local(double(grid.m_ptOrigin.x) - centre.x, double(grid.m_ptOrigin.y) - centre.y, u, v);
    m.m_a[0][2] = lw * 0.5 - 0.5 + u * kx;
    m.m_a[1][2] = lh * 0.5 - 0.5 + v * ky;
    const double ix = (1.0 / s1) * (lw / w0) * (stencil.FlipX() ? -1.0 : 1.0);
    const double iy = (1.0 / s2) * (lh / h0) * (stencil.FlipY() ? -1.0 : 1.0);

    SSampler& s = setup.m_Sampler;
    s.m_pNav = setup.m_pNav.get();
    s.m_fInvert = stencil.Invert() != 0;
    const int32_t tx = int32_t(ix), ty = int32_t(iy);
    if (reduce && std::min(s1, s2) <= 0.5f && (tx > 1 || ty >= 2))
    {
        // One axis only: the one the source shrinks along.
        s.m_nCount = ty < 2 ? tx : ty;
        if (ty < 2)
            s.m_nStepX = 65536;
        else
            s.m_nStepY = 65536;
        s.m_nBackX = Fixed((s.m_nCount - 1) * 0.5) * (s.m_nStepX ? 1 : 0);
        s.m_nBackY = Fixed((s.m_nCount - 1) * 0.5) * (s.m_nStepY ? 1 : 0);
    }

    const float hw = s1 * float(w0) * 0.5f, hh = s2 * float(h0) * 0.5f;
    const float c = float(ca), sn = float(sa);
    setup.m_rHalfH = std::max(std::fabs(c * hh + sn * hw), std::fabs(c * hh - sn * hw));
    setup.m_rHalfW = std::max(std::fabs(-sn * hh + c * hw), std::fabs(-sn * hh - c * hw));
    return true;
}

// Runs rows(first, end) over bands of the rows on the application's
// workers, when the work is large enough to pay for them.
template <class F> void EachBand(int32_t first, int32_t end, int32_t width, F& rows)
{
    const int32_t h = end - first;
    CThreadPool* pool = CThreadPool::GetApplicationPool();
    const long jobs = pool && h > 0 ? CWorkSplit::Jobs(h, int64_t(h) * width) : 1;
    if (jobs < 2)
    {
        if (h > 0)
            rows(first, end);
        return;
    }
    struct SBand
    {
        F* m_pRows;
        int32_t m_nFirst, m_nEnd;
    };
    const int32_t step = int32_t(CWorkSplit::RowsPerJob(h, jobs));
    std::vector<SBand> bands;
    for (int32_t y = first; y < end; y += step)
        bands.push_back({&rows, y, std::min(end, y + step)});
    auto run = [](void* data)
    {
        auto* band = static_cast<SBand*>(data);
        (*band->m_pRows)(band->m_nFirst, band->m_nEnd);
    };
    CThreadGroup group(pool);
    for (SBand& band : bands)
        if (group.RunThread(run, &band) != 0)
            run(&band);
    group.WaitForThreads();
}

void RaiseLowByte(uint16_t& pixel, uint32_t value)
{
    if (value > (pixel & 0xFFu))
        pixel = uint16_t((pixel & 0xFF00u) | value);
}

// The colours of a picture row: lighter toward the top (grey 255 at the
// top row, 0 below the last), and the relief moving each pixel toward
// black or toward white (toward grey for a white stencil). The grey changes
// every few rows: the shades are made again only when it does.
class CRowShades
{
public:
    explicit CRowShades(CPixel colour)
        : m_Colour(colour),
          m_LightTarget(colour.R() + colour.G() + colour.B() >= 663 ? CPixel(0xFF808080u)
                                                                    : CPixel(0xFFFFFFFFu))
    {
    }
    // Row y of h: the colour without alpha for each relief value.
    const CPixel* Row(int32_t y, int32_t h)
    {
        const uint32_t grey = 255u - uint32_t(y) * 255u / uint32_t(h);
        if (grey == m_nGrey)
            return m_aShades;
        m_nGrey = grey;
        CPixel rowColour = m_Colour;
        rowColour.Blend255(0x30, CPixel(255, grey, grey, grey));
        for (uint32_t r = 0; r < 256; ++r)
        {
            CPixel c = rowColour;
            if (r < 129)
                c.Blend255(128 - r, CPixel(0xFF000000u));
            else
                c.Blend255(r - 128, m_LightTarget);
            m_aShades[r] = CPixel(c.Value() & 0x00FFFFFFu);
        }
        return m_aShades;
    }

private:
    CPixel m_Colour;
    CPixel m_LightTarget;
    uint32_t m_nGrey = 256;
    CPixel m_aShades[256];
};
} // namespace frisketimages
using namespace frisketimages;

// ---------------------------------------------------------------------------
// The source

long CFrisketWidget::SetImage(CImage8* image)
{
    if (!image || !image->HasPixels())
        return 6;
    for (long i = 0; i < m_aSource.GetSize(); ++i)
        delete m_aSource[i];
    m_aSource.RemoveAll();
    CImage8* level0 = image;
    if (image->IsPoolOwned())
    {
        // The pool keeps its image; the stencil keeps a copy.
        auto copy = std::make_unique<CImage8>(image->GetWidth(), image->GetHeight());
        if (!copy->HasPixels())
            return 5;
        CImNav8 from(image);
        CImNav8 to(copy.get());
        if (!from.IsLocked() || !to.IsLocked())
            return 5;
        for (int32_t y = 0; y < from.m_nHeight; ++y)
            std::memcpy(to.Row(y), from.Row(y), size_t(from.m_nWidth));
        level0 = copy.release();
    }
    if (m_aSource.Add(level0))
    {
        if (level0 != image)
            delete level0;
        return 5;
    }
    m_rcSource = gCRect(0, 0, level0->GetWidth(), level0->GetHeight());
    m_nType = kTypeImage;
    m_fRebuild = 1;
    for (CImage8* last = level0; last->GetWidth() >= 8 && last->GetHeight() >= 8;)
    {
        auto next = std::make_unique<CImage8>((last->GetWidth() + 1) / 2, (last->GetHeight() + 1) / 2);
        if (!next->HasPixels())
            return 5;
        HalveInto(*last, *next);
        if (m_aSource.Add(next.get()))
            return 5;
        last = next.release();
    }
    return 0;
}

long CFrisketWidget::ChooseLevel(float scaleX, float scaleY) const
{
    if (std::min(scaleX, scaleY) > 0.5f || scaleX <= 0.0f || scaleY <= 0.0f)
        return 0;
    const double n = std::log(std::min(1.0 / scaleX, 1.0 / scaleY)) / 0.6931471805599453;
    const long last = std::max(0L, m_aSource.GetSize() - 1);
    return std::clamp(long(n), 0L, last);
}

long CFrisketWidget::InverseSubSample(CImNav8& nav, int32_t x, int32_t y)
{
    const int32_t w = nav.m_nWidth, h = nav.m_nHeight;
    if (x < 0 || y < 0 || (x >> 16) >= w - 1 || (y >> 16) >= h - 1)
        return 0;
    const int32_t ix = x >> 16, iy = y >> 16;
    // Inverted, with the outermost pixels free: the stencil fades out at the
    // edge of its image.
    auto at = [&](int32_t cx, int32_t cy) -> uint32_t
    {
        if (cx == 0 || cy == 0 || cx == w - 1 || cy == h - 1)
            return 0;
        return 255u - nav.Row(cy)[cx];
    };
    const uint32_t fx = uint32_t(x >> 8) & 255, fy = uint32_t(y >> 8) & 255;
    const uint32_t top = CPixel::Step(at(ix, iy), at(ix + 1, iy), fx);
    const uint32_t bottom = CPixel::Step(at(ix, iy + 1), at(ix + 1, iy + 1), fx);
    return long(CPixel::Step(top, bottom, fy));
}

// ---------------------------------------------------------------------------
// The mask

long CFrisketWidget::CreateMask(CImage16* mask, gCRect area)
{
    if (!mask || !mask->HasPixels())
        return 0;
    if (m_nType == kTypeImage)
        return CreateImageMask(mask, area);
    if (m_nType == kTypeRuler)
        return CreateRulerMask(mask, area);
    return 0;
}

long CFrisketWidget::CreateImageMask(CImage16* mask, const gCRect& area)
{
    if (m_aSource.GetSize() < 2)
        return 0;
    const float root = std::sqrt(m_rAspect);
    const float sx = m_rScale * root, sy = m_rScale / root;
    const float cx = float(mask->GetWidth()) * 0.5f + m_ptOrigin.x;
    const float cy = float(mask->GetHeight()) * 0.5f + m_ptOrigin.y;
    SSetup setup;
    if (!Prepare(*this, sx, sy, SGrid(), gCRPoint(cx, cy), true, setup))
        return setup.m_pNav ? 5 : 0;
    const gCRect box(RoundAway(cx - setup.m_rHalfW - 2.0f), RoundAway(cy - setup.m_rHalfH - 2.0f),
                     RoundAway(cx + setup.m_rHalfW + 2.0f), RoundAway(cy + setup.m_rHalfH + 2.0f));
    const gCRect part =
        area.Intersection(box).Intersection(gCRect(0, 0, mask->GetWidth(), mask->GetHeight()));
    if (part.IsEmpty())
        return 0;
    CImNav16 out(mask);
    if (!out.IsLocked())
        return 5;
    const int32_t stepXX = setup.m_Map.StepX(), stepXY = setup.m_Map.StepY();
    auto rows = [&](int32_t first, int32_t end)
    {
        for (int32_t y = first; y < end; ++y)
        {
            int32_t px = 0, py = 0, first = 0, end = 0;
            Span(setup, part.left, part.right, y, first, end);
            setup.m_Map.Start(first, y, px, py);
            uint16_t* row = out.Row(y);
            for (int32_t x = first; x < end; ++x, px += stepXX, py += stepXY)
                RaiseLowByte(row[x], setup.m_Sampler.At(px, py));
        }
    };
    EachBand(part.top, part.bottom, part.Width(), rows);
    return 0;
}

long CFrisketWidget::CreateRulerMask(CImage16* mask, const gCRect& area)
{
    const float z = ViewScale();
    const float length = std::max(10.0f, m_rRulerLength * m_rScale * z) / z;
    const float width = std::max(2.0f, 65.0f * m_rScale * z) / z;
    // A ruler looks the same after half a turn.
    float t = std::fmod(m_rRotation, 0.5f);
    if (t < 0.0f)
        t += 0.5f;
    if (t < 1e-5f || t >= 0.49999f)
        t = 0.0f;
    const float cx = float(mask->GetWidth()) * 0.5f + m_ptOrigin.x;
    const float cy = float(mask->GetHeight()) * 0.5f + m_ptOrigin.y;
    const float a = t * kTurn, c = std::cos(a), s = std::sin(a);
    const float hl = length * 0.5f, hb = width * 0.5f;
    // Corners in order round the ruler: edges 0-1 and 2-3 are the long ones.
    gCRPoint corner[4];
    const float signs[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
    float minX = 1e30f, maxX = -1e30f, minY = 1e30f, maxY = -1e30f;
    for (int k = 0; k < 4; ++k)
    {
        const float px = signs[k][0] * hl, py = signs[k][1] * hb;
        corner[k] = gCRPoint(cx + px * c - py * s, cy + px * s + py * c);
        minX = std::min(minX, corner[k].x);
        maxX = std::max(maxX, corner[k].x);
        minY = std::min(minY, corner[k].y);
        maxY = std::max(maxY, corner[k].y);
    }
    const gCRect box(RoundAway(minX - 2.0f), RoundAway(minY - 2.0f), RoundAway(maxX + 2.0f), RoundAway(maxY + 2.0f));
    const gCRect part =
        area.Intersection(box).Intersection(gCRect(0, 0, mask->GetWidth(), mask->GetHeight()));
    if (part.IsEmpty())
        return 0;
    CImNav16 out(mask);
    if (!out.IsLocked())
        return 5;
    const bool axis = t == 0.0f || t == 0.25f;
    const int32_t firstRow = std::max(part.top, int32_t(minY));
    const int32_t lastRow = std::min(part.bottom - 1, int32_t(maxY));
    for (int32_t y = firstRow; y <= lastRow; ++y)
    {
        float left = minX, right = maxX, leftSlope = 0.0f, rightSlope = 0.0f;
        if (!axis)
        {
            float xs[4], slopes[4];
            int n = 0;
            for (int e = 0; e < 4; ++e)
            {
                const gCRPoint& p = corner[e];
                const gCRPoint& q = corner[(e + 1) % 4];
                const float x = YIntersection(p, q, float(y));
                if (x == -1e7f || n == 4)
                    continue;
                xs[n] = x;
                slopes[n] = q.y != p.y ? std::fabs((q.x - p.x) / (q.y - p.y)) : 0.0f;
                ++n;
            }
            if (n < 2)
                continue;
            int lo = 0, hi = 0;
            for (int k = 1; k < n; ++k)
            {
                if (xs[k] < xs[lo])
                    lo = k;
                if (xs[k] > xs[hi])
                    hi = k;
            }
            left = xs[lo];
            right = xs[hi];
            leftSlope = slopes[lo];
            rightSlope = slopes[hi];
        }
        const int32_t x0 = std::max(part.left, int32_t(left));
        const int32_t x1 = std::min(part.right - 1, int32_t(right) + 1);
        uint16_t* row = out.Row(y);
        const bool edgeRow = float(y) < minY + 2.0f || float(y) > maxY - 2.0f;
        uint32_t rowFactor = 255;
        if (y == int32_t(minY))
            rowFactor = uint32_t(std::clamp(255 - RoundAway((minY - float(y)) * 255.0f), 0, 255));
        else if (y == int32_t(maxY))
            rowFactor = uint32_t(std::clamp(RoundAway((maxY - float(y)) * 255.0f), 0, 255));
        const float full = edgeRow ? 256.0f : 255.0f;
        const float leftRate = full / (1.0f + leftSlope), rightRate = full / (1.0f + rightSlope);
        for (int32_t x = x0; x <= x1; ++x)
        {
            const uint32_t lc = uint32_t(std::clamp(RoundAway(leftRate * (float(x) - left)), 0, 255));
            const uint32_t rc = uint32_t(std::clamp(RoundAway(rightRate * (right - float(x))), 0, 255));
            const uint32_t value = edgeRow ? (lc * rowFactor * rc) / 65536u : std::min(lc, rc);
            RaiseLowByte(row[x], value);
        }
    }
    return 0;
}

// ---------------------------------------------------------------------------
// The picture

long CFrisketWidget::FastPassTwo(CImNav& half, CImNav& area, CPixel colour)
{
    // The block averages (in the low 16 bits, × 257) soften a little, then
    // every covered pixel takes the relief of its lower-right against its
    // upper-left neighbour, read from the half-size averages between their
    // blocks: r = 128 + Ã(x + 1, y + 1) / 2 − Ã(x − 1, y − 1) / 2,
    // positions beyond the area wrapping to its other side. The averages
    // are blurred alone, as the colour blur blurs a pixel's green: the
    // other channels were constants nobody read. The relief picks the
    // pixel's colour at once, in the same pass over the picture.
    const int32_t hw = half.m_nWidth, hh = half.m_nHeight;
    const int32_t w = area.m_nWidth, h = area.m_nHeight;
    if (hw <= 0 || hh <= 0 || w <= 0 || h <= 0)
        return 0;
    (void)CBlur::GaussianBlur(half, 0.5f, 0); // 1 when blurred, 0 when too small to need it
    auto average = [](const CPixel& p) { return (p.Value() >> 8) & 0xFFu; };
    // Half the half-size average interpolated to row y (the relief only
    // ever takes halves): between two block rows on odd rows, and between
    // two blocks on odd columns. One more entry at each end holds the
    // value from the other side, so that the pass reads its neighbours
    // without wrapping them itself.
    // Unsigned throughout: the halves and quarters are then plain shifts.
    auto interpolatedRow = [&](int32_t y, uint32_t* out, uint32_t* sums)
    {
        y = ((y % h) + h) % h;
        const int32_t i = y >> 1;
        const CPixel* a = half.Row(i);
        const CPixel* b = (y & 1) ? half.Row(i + 1 < hh ? i + 1 : 0) : a;
        // Column sums of the one or two block rows, then the means: even
        // columns take their block, odd ones the block and the next.
        for (int32_t k = 0; k < hw; ++k)
            sums[k] = average(a[k]) + average(b[k]);
        sums[hw] = sums[0];
        for (int32_t k = 0; 2 * k < w; ++k)
        {
            out[2 * k + 1] = sums[k] / 2 / 2;
            if (2 * k + 1 < w)
                out[2 * k + 2] = (sums[k] + sums[k + 1]) / 4 / 2;
        }
        out[0] = out[w];
        out[w + 1] = out[1];
    };
    auto rows = [&](int32_t first, int32_t end)
    {
        // Each interpolated row serves as the row below one pixel row and
        // the row above another: three are kept in turn.
        const size_t stride = size_t(w) + 2;
        std::vector<uint32_t> store(stride * 3), sums(size_t(hw) + 1);
        uint32_t* ring[3] = {store.data(), store.data() + stride, store.data() + 2 * stride};
        CRowShades shades(colour);
        interpolatedRow(first - 1, ring[0], sums.data());
        interpolatedRow(first, ring[1], sums.data());
        for (int32_t y = first; y < end; ++y)
        {
            interpolatedRow(y + 1, ring[2], sums.data());
            // Pixel x reads entry x + 2 below and entry x above.
            const uint32_t* lit = ring[2] + 2;
            const uint32_t* shade = ring[0];
            const CPixel* tint = shades.Row(y, h);
            CPixel* row = area.Row(y);
            for (int32_t x = 0; x < w; ++x)
            {
                const uint32_t v = row[x].Value();
                if (!(v >> 24))
                    continue;
                const uint32_t relief = (128u + lit[x] - shade[x]) & 0xFFu;
                row[x] = CPixel(tint[relief].Value() | (v & 0xFF000000u));
            }
            std::swap(ring[0], ring[1]);
            std::swap(ring[1], ring[2]);
        }
    };
    EachBand(0, h, w, rows);
    return 0;
}

long CFrisketWidget::MakeSourceImage(CImage* image)
{
    if (m_aSource.GetSize() < 2 || !image || !image->HasPixels())
        return 0;
    const float z = ViewScale();
    const float root = std::sqrt(m_rAspect);
    const float sx = m_rScale * root * z, sy = m_rScale / root * z;
    // The widget's pixels on the document, through the view's own mapping:
    // turned, zoomed and mirrored as the canvas shows the painting.
    // (Placed before it has a parent, the widget's rectangle is already in
    // view coordinates.)
    gCRect place = ClientRect();
    if (const CWidget* parent = Parent())
        parent->LocalToBackdrop(place);
    const gCRPoint at(float(place.left), float(place.top));
    SGrid grid;
    grid.m_ptOrigin = ToDocument(at);
    const gCRPoint across = ToDocument(gCRPoint(at.x + 1.0f, at.y));
    const gCRPoint down = ToDocument(gCRPoint(at.x, at.y + 1.0f));
    grid.m_ptAcross = gCRPoint(across.x - grid.m_ptOrigin.x, across.y - grid.m_ptOrigin.y);
    grid.m_ptDown = gCRPoint(down.x - grid.m_ptOrigin.x, down.y - grid.m_ptOrigin.y);
    const gCRPoint centre = Centre();
    // The picture is drawn whole, every pixel: where nothing of the stencil
    // can show, it is clear.
    auto clear = [image]
    {
        CImNav nav(image);
        if (nav.IsLocked())
            nav.Fill(CPixel(0));
    };
    SSetup setup;
    if (!Prepare(*this, sx, sy, grid, centre, !m_fDoFast, setup))
    {
        clear();
        return setup.m_pNav ? 5 : 0;
    }
    // The drawing area: the stencil's corners in the widget, 2 pixels more.
    const gCRPoint extent = Extent();
    const float angle = m_rRotation * kTurn, ca = std::cos(angle), sa = std::sin(angle);
    float minX = 1e30f, maxX = -1e30f, minY = 1e30f, maxY = -1e30f;
    for (const float fx : {-0.5f, 0.5f})
        for (const float fy : {-0.5f, 0.5f})
        {
            const float px = fx * extent.x, py = fy * extent.y;
            const gCRPoint p = ToView(gCRPoint(centre.x + px * ca - py * sa, centre.y + px * sa + py * ca));
            minX = std::min(minX, p.x - at.x);
            maxX = std::max(maxX, p.x - at.x);
            minY = std::min(minY, p.y - at.y);
            maxY = std::max(maxY, p.y - at.y);
        }
    const int32_t w = image->GetWidth(), h = image->GetHeight();
    const gCRect part(std::max(0, RoundAway(minX - 2.0f)), std::max(0, RoundAway(minY - 2.0f)),
                      std::min(w, RoundAway(maxX + 2.0f)), std::min(h, RoundAway(maxY + 2.0f)));
    if (part.IsEmpty())
    {
        clear();
        return 0;
    }
    CImNav whole(image);
    if (!whole.IsLocked())
        return 5;
    // Outside the drawing area nothing shows; inside, each pixel takes its
    // coverage as alpha (and, for the relief, green).
    const int32_t stepXX = setup.m_Map.StepX(), stepXY = setup.m_Map.StepY();
    const bool plain = setup.m_Sampler.m_nCount <= 1;
    auto sampleRow = [&](int32_t y)
    {
        CPixel* row = whole.Row(y);
        int32_t px = 0, py = 0, first = 0, end = 0;
        Span(setup, part.left, part.right, y, first, end);
        setup.m_Map.Start(first, y, px, py);
        std::fill(row, row + first, CPixel(0));
        std::fill(row + end, row + w, CPixel(0));
        if (plain && !setup.m_Sampler.m_fInvert)
            PlainRow(setup.m_Sampler, row, first, end, px, py, stepXX, stepXY);
        else if (plain)
            for (int32_t x = first; x < end; ++x, px += stepXX, py += stepXY)
                row[x] = CPixel(setup.m_Sampler.One(px, py) * 0x01000101u);
        else
            for (int32_t x = first; x < end; ++x, px += stepXX, py += stepXY)
                row[x] = CPixel(setup.m_Sampler.At(px, py) * 0x01000101u);
    };
    const int32_t aw = part.Width(), ah = part.Height();
    if (m_fDoFast)
    {
        for (int32_t y = 0; y < h; ++y)
            if (y < part.top || y >= part.bottom)
                std::fill(whole.Row(y), whole.Row(y) + w, CPixel(0));
        // Averages of 2 × 2 blocks at half size, taken from each pair of
        // rows as soon as it is drawn, while it is still at hand. Kept from
        // one drag step to the next and only ever grown: a fresh image each
        // step (the drawing area changes as the stencil turns) costs more
        // in page faults than the pass itself.
        const int32_t hw = (aw + 1) / 2, hh = (ah + 1) / 2;
        thread_local std::unique_ptr<CImage> blocks;
        if (!blocks || blocks->GetWidth() < hw || blocks->GetHeight() < hh || !blocks->HasPixels())
        {
            const int32_t bw = std::max(hw, blocks ? blocks->GetWidth() : 0);
            const int32_t bh = std::max(hh, blocks ? blocks->GetHeight() : 0);
            blocks = std::make_unique<CImage>(bw, bh);
            if (!blocks->HasPixels())
            {
                blocks.reset();
                return 5;
            }
        }
        const gCRect used(0, 0, hw, hh);
        CImNav half(blocks.get(), &used);
        if (!half.IsLocked())
            return 5;
        auto sampleAndAverage = [&](int32_t first, int32_t end)
        {
            for (int32_t i = first; i < end; ++i)
            {
                const int32_t y = part.top + 2 * i;
                sampleRow(y);
                const bool pair = y + 1 < part.bottom;
                if (pair)
                    sampleRow(y + 1);
                CPixel* out = half.Row(i);
                const CPixel* a = whole.Row(y) + part.left;
                const CPixel* b = pair ? whole.Row(y + 1) + part.left : nullptr;
                for (int32_t k = 0; k < hw; ++k)
                {
                    const int32_t x = 2 * k;
                    uint32_t sum = a[x].A() + (x + 1 < aw ? a[x + 1].A() : 0);
                    if (b)
                        sum += b[x].A() + (x + 1 < aw ? b[x + 1].A() : 0);
                    out[k] = CPixel((sum >> 2) * 257u);
                }
            }
        };
        EachBand(0, hh, 2 * w, sampleAndAverage);
        whole.Unlock();
        CImNav nav(image, &part);
        if (!nav.IsLocked())
            return 5;
        return FastPassTwo(half, nav, GetClientColour());
    }
    auto sample = [&](int32_t first, int32_t end)
    {
        for (int32_t y = first; y < end; ++y)
        {
            if (y < part.top || y >= part.bottom)
                std::fill(whole.Row(y), whole.Row(y) + w, CPixel(0));
            else
                sampleRow(y);
        }
    };
    EachBand(0, h, w, sample);
    whole.Unlock();

    CImNav nav(image, &part);
    if (!nav.IsLocked())
        return 5;
    (void)CBlur::GaussianBlurRGBA(nav, 1.0f); // as in FastPassTwo
    // Relief from the blurred coverage: lit where it rises toward the
    // lower right, shaded where it falls. Only red is written and only
    // green and alpha are read, byte by byte (blue, green, red, alpha in
    // memory), so bands of rows may run side by side.
    auto relief = [&](int32_t first, int32_t end)
    {
        for (int32_t y = first; y < end; ++y)
        {
            const auto* below = reinterpret_cast<const uint8_t*>(nav.Row(std::min(y + 1, ah - 1)));
            const auto* above = reinterpret_cast<const uint8_t*>(nav.Row(std::max(y - 1, 0)));
            auto* row = reinterpret_cast<uint8_t*>(nav.Row(y));
            for (int32_t x = 0; x < aw; ++x)
            {
                if (row[4 * x + 3] == 0)
                    continue;
                const int32_t lit = below[4 * std::min(x + 1, aw - 1) + 1];
                const int32_t shade = above[4 * std::max(x - 1, 0) + 1];
                row[4 * x + 2] = uint8_t(uint32_t(128 + lit / 2 - shade / 2) & 0xFFu);
            }
        }
    };
    EachBand(0, ah, aw, relief);

    // Colour: lighter at the top, the relief moving each pixel toward black
    // or toward white (toward grey for a white stencil).
    const CPixel colour = GetClientColour();
    auto paint = [&](int32_t first, int32_t end)
    {
        CRowShades shades(colour);
        for (int32_t y = first; y < end; ++y)
        {
            const CPixel* tint = shades.Row(y, ah);
            CPixel* row = nav.Row(y);
            for (int32_t x = 0; x < aw; ++x)
            {
                const uint32_t v = row[x].Value();
                if (v >> 24)
                    row[x] = CPixel(tint[(v >> 16) & 0xFF].Value() | (v & 0xFF000000u));
            }
        }
    };
    EachBand(0, ah, aw, paint);
    return 0;
}
