/*
 * Paints a colour ramp over a widget, either straight onto the target or through a cached picture
 * cut to the widget's shape. A sampler turns pixel positions into entries of the colour table, and
 * both paths fetch their colours through the same helper. WidgetChanged picks the path: a usable
 * picture leaves its alphas in the cache, anything else drops the cache. The first cached draw
 * lays the colours over those alphas, which may happen only once per stored shape. A dirty
 * gradient has to be rebuilt before its table is read.
 */
#include "CWidgetEffectGradient.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "CImNav.h"
#include "CImage.h"
#include "CWidget.h"
#include "EffectDraw.h"

// Named, so that its helpers never meet another file's in a unity build.
namespace widgeteffectgradient
{
constexpr float kTwoPi = 6.2831855f;
constexpr float kPi = 3.1415927f;
// The linear form's rounding constants: 4095 × 32767 when filling the
// cache, 4095 × 32768 when drawing directly (both put the owner's centre on
// the middle of the table).
constexpr int64_t kCacheK = 4095LL * 32767;
constexpr int64_t kDirectK = 4095LL * 32768;

int32_t HeldEntry(int64_t entry)
{
    // Rounding and positions beyond the ramp's ends can give entries outside the table; holding
    // them to 0..4095 keeps the unchecked lookup in Colours within bounds.
    return int32_t(std::clamp<int64_t>(entry, 0, CGradient::kTableSize - 1));
}

int64_t RoundAway(float v)
{
    // The cast cuts towards zero, so half is added away from zero first: 2.5 becomes 3 and -2.5
    // becomes -3.
    return int64_t(v > 0.0f ? v + 0.5f : v - 0.5f);
}
} // namespace widgeteffectgradient

// The table entries of one owner size: prepared once per draw or cache
// fill, then asked row by row.
class CWidgetEffectGradient::CSampler
{
public:
    // Copies what it needs from the effect, so later changes to the settings do not reach an
    // existing sampler. An angle of exactly 0 is the flat case, where a row has a single colour; a
    // whole turn of 1 still goes through the table.
    CSampler(const CWidgetEffectGradient& effect, int32_t w, int32_t h, int64_t k)
        : m_nType(effect.m_nType), m_nH(h), m_fFlat(effect.m_rAngle == 0.0f)
    {
        if (m_nType == kLinear && !m_fFlat)
        {
            const float theta = effect.m_rAngle * widgeteffectgradient::kTwoPi;
            const float s = std::sin(theta), c = std::cos(theta);
            const float b = std::fabs(float(h) * c) + std::fabs(float(w) * s);
            // RenderDirect builds the sampler before it tests the owner's size, so a 0 × 0 owner
            // gets here and must not divide by zero.
            if (b > 0.0f)
            {
                m_nSX = widgeteffectgradient::RoundAway(-s / b * 65535.0f * 4095.0f);
                m_nSY = widgeteffectgradient::RoundAway(c / b * 65535.0f * 4095.0f);
            }
            // Chosen so that the owner's centre yields k, which is entry 2047 after the shift by
            // 16. For a 100 × 50 owner at angle 0.25, m_nSX is about -2683658 and m_nSY is 0:
            // column 0 gives entry 4094, column 50 gives 2047 and column 99 gives 40.
            m_nStart = -(int64_t(w) * m_nSX) / 2 - (int64_t(h) * m_nSY) / 2 + k;
        }
        m_nCX = int32_t(widgeteffectgradient::RoundAway(effect.m_rCentreX * float(w)));
        m_nCY = int32_t(widgeteffectgradient::RoundAway(effect.m_rCentreY * float(h)));
        if (m_nType == kRadial)
        {
            // Measures the distance to the farthest corner, so that this corner gets the last
            // entry. A 40 × 80 owner with centre (0.25, 0.5) has a = 30, bb = 40 and far = 50,
            // hence a scale of 81.9, and 50 * 81.9 is 4095.
            const float a = std::max(effect.m_rCentreX, 1.0f - effect.m_rCentreX) * float(w);
            const float bb = std::max(effect.m_rCentreY, 1.0f - effect.m_rCentreY) * float(h);
            const float far = std::sqrt(a * a + bb * bb);
            m_rScale = far > 0.0f ? 4095.0f / far : 0.0f;
        }
        if (m_nType == kAngular)
        {
            // One turn is added or taken at most once, which brings angles from -1.25 to 1.75 into
            // 0..2π. Row relies on that range.
            m_rTheta0 = (1.0f - effect.m_rAngle - 0.25f) * widgeteffectgradient::kTwoPi;
            if (m_rTheta0 < 0.0f)
                m_rTheta0 += widgeteffectgradient::kTwoPi;
            else if (m_rTheta0 > widgeteffectgradient::kTwoPi)
                m_rTheta0 -= widgeteffectgradient::kTwoPi;
        }
    }

    // Whether the type paints at all.
    bool Paints() const { return m_nType >= kLinear && m_nType <= kAngular; }

    // Entries of row y for n pixels from local x0; flat rows ask the
    // gradient for their one colour instead (entry −1).
    void Row(int32_t y, int32_t x0, int32_t n, int32_t* out) const
    {
        if (m_nType == kLinear)
        {
            // The row's start is computed from scratch and only the columns accumulate, so a row
            // can begin at any x0 and still match a full draw.
            int64_t v = m_nStart + int64_t(y) * m_nSY + int64_t(x0) * m_nSX;
            for (int32_t i = 0; i < n; ++i, v += m_nSX)
                out[i] = widgeteffectgradient::HeldEntry(v >> 16);
            return;
        }
        const float dy = float(y - m_nCY);
        for (int32_t i = 0; i < n; ++i)
        {
            const float dx = float(x0 + i - m_nCX);
            if (m_nType == kRadial)
                out[i] = widgeteffectgradient::HeldEntry(widgeteffectgradient::RoundAway(std::sqrt(dx * dx + dy * dy) * m_rScale));
            else
            {
                // atan2 answers -π..π, so with m_rTheta0 in 0..2π the sum stays within 0..4π and
                // one subtraction is enough. At angle 0 a pixel right of the centre gives 0 + 1.5π
                // + π, reduced to π/2, which is entry 1024; one to the left gives 3071. Entries
                // therefore grow clockwise from a seam straight above the centre.
                float theta = std::atan2(dy, dx) + m_rTheta0 + widgeteffectgradient::kPi;
                if (theta > widgeteffectgradient::kTwoPi)
                    theta -= widgeteffectgradient::kTwoPi;
                out[i] = widgeteffectgradient::HeldEntry(widgeteffectgradient::RoundAway(theta * 651.7395f));
            }
        }
    }

    bool Flat() const { return m_nType == kLinear && m_fFlat; }
    int32_t Height() const { return m_nH; }

private:
    int32_t m_nType;
    int32_t m_nH;
    bool m_fFlat;
    int64_t m_nSX = 0, m_nSY = 0, m_nStart = 0;
    int32_t m_nCX = 0, m_nCY = 0;
    float m_rScale = 0.0f;
    float m_rTheta0 = 0.0f;
};

namespace widgeteffectgradient
{
// The colours of row y for n pixels from local x0.
void Colours(CGradient& gradient, const CWidgetEffectGradient::CSampler& sampler, int32_t y, int32_t x0, int32_t n,
             std::vector<int32_t>& entries, uint32_t* out)
{
    // Flat rows bypass the table and ask the gradient once per row. The other rows need room for n
    // values in entries and a table that the caller has already rebuilt.
    if (sampler.Flat())
    {
        std::fill_n(out, n, gradient.GetColourAtPoint(long(y), long(sampler.Height())).Value());
        return;
    }
    sampler.Row(y, x0, n, entries.data());
    for (int32_t i = 0; i < n; ++i)
        out[i] = gradient.m_anLut[entries[size_t(i)]];
}
} // namespace widgeteffectgradient

CWidgetEffectGradient::CWidgetEffectGradient() : m_gradient(CPixel(0xFF000000u), CPixel(0xFFFFFFFFu)) {}

CWidgetEffectGradient::~CWidgetEffectGradient() = default;

long CWidgetEffectGradient::Changed(long redraw)
{
    // Without an owner the setters only store their values and answer 0, which lets a reader fill
    // in the effect before it is attached.
    return m_pWidget ? m_pWidget->EffectChanged(this, redraw) : 0;
}

long CWidgetEffectGradient::SetAngle(float turns, long redraw)
{
    m_rAngle = turns;
    return Changed(redraw);
}

long CWidgetEffectGradient::SetType(long type, long redraw)
{
    m_nType = int32_t(type);
    return Changed(redraw);
}

long CWidgetEffectGradient::SetCentre(float x, float y, long redraw)
{
    m_rCentreX = x;
    m_rCentreY = y;
    return Changed(redraw);
}

long CWidgetEffectGradient::SetBlendMode(long mode, long redraw)
{
    m_nBlendMode = int32_t(mode);
    return Changed(redraw);
}

long CWidgetEffectGradient::GradientChanged(long redraw)
{
    return Changed(redraw);
}

long CWidgetEffectGradient::WidgetChanged()
{
    // Without a cache RenderEffect takes the direct path. An owner without a size leaves the
    // previous area in place.
    m_pCache.reset();
    if (m_pWidget && m_pWidget->Width() > 0 && m_pWidget->Height() > 0)
        m_rcArea = gCRect(0, 0, m_pWidget->Width(), m_pWidget->Height());
    return 0;
}

long CWidgetEffectGradient::WidgetChanged(CImage* image)
{
    // A shape can be taken only from a readable, uncompressed picture of an owner that is not
    // blitted opaquely; all other cases fall back to direct painting.
    if (!image || !image->HasPixels() || image->IsCompressed() || !m_pWidget || m_pWidget->OpaqueBlit())
        return WidgetChanged();
    const int32_t w = m_pWidget->Width(), h = m_pWidget->Height();
    if (w <= 0 || h <= 0)
        return 0;
    m_rcArea = gCRect(0, 0, w, h);
    if (!m_pCache)
    {
        m_pCache = std::make_unique<CImage>();
        if (!m_pCache)
            return 5;
    }
    if (long r = m_pCache->SetSize(w, h))
        return r;
    CImNav out(m_pCache.get());
    CImNav shape(image);
    if (!out.IsLocked() || !shape.IsLocked())
        return 5;
    // Only the shape is kept now, as the alphas of the cache: the colours
    // are laid over it at the first draw, so an owner placed and then
    // tinted before it is drawn builds its ramp and colours its cache once.
    for (int32_t y = 0; y < h; ++y)
    {
        CPixel* d = out.Row(y);
        // The owner's pixels that exist: its picture may be smaller.
        const int32_t owned = y < shape.m_nHeight ? std::min(w, shape.m_nWidth) : 0;
        // With an owner 40 wide and a picture 30 wide, 30 alphas are taken over and the loop below
        // clears the other 10. Rows below the picture pass no source and are cleared whole.
        effectdraw::AlphaOnlyRow(owned > 0 ? shape.Row(y) : nullptr, owned, d);
        for (int32_t x = std::max(owned, 0); x < w; ++x)
            d[x] = CPixel(0u);
    }
    m_fCacheColoured = false;
    return 0;
}

long CWidgetEffectGradient::ColourCache()
{
    const int32_t w = m_pCache->GetWidth(), h = m_pCache->GetHeight();
    CImNav out(m_pCache.get());
    if (!out.IsLocked())
        return 5;
    // Marked only once the colours are laid: a cache whose lock failed keeps
    // its shape and is coloured at the next draw, where colouring it twice
    // would take the colours' alphas for the shape's.
    m_fCacheColoured = true;
    const CSampler sampler(*this, w, h, widgeteffectgradient::kCacheK);
    // A type outside the three kinds leaves a fully transparent cache that still counts as
    // coloured, so later draws do not come back here.
    if (!sampler.Paints())
    {
        out.Fill(CPixel(0u));
        return 0;
    }
    if (m_gradient.m_fDirty)
        m_gradient.Rebuild();
    std::vector<int32_t> entries(static_cast<size_t>(w));
    std::vector<uint32_t> colours(static_cast<size_t>(w));
    for (int32_t y = 0; y < h; ++y)
    {
        widgeteffectgradient::Colours(m_gradient, sampler, y, 0, w, entries, colours.data());
        CPixel* d = out.Row(y);
        for (int32_t x = 0; x < w; ++x)
        {
            // Reads the shape's alpha before the pixel is overwritten. The + 1 lets full coverage
            // keep the colour's alpha: with a colour alpha of 255, a = 255 gives 255, a = 127
            // gives 127 and a = 0 gives 0.
            const uint32_t a = d[x].A();
            const CPixel c(colours[size_t(x)]);
            d[x] = effectdraw::WithAlpha(c, (c.A() * (a + 1)) >> 8);
        }
    }
    return 0;
}

long CWidgetEffectGradient::RenderEffect(const gCRect& rect, CImage* image, uint32_t opacity)
{
    if (opacity == 0)
        return 0;
    // The presence of the cache alone selects the path.
    return m_pCache ? RenderCached(rect, image, opacity) : RenderDirect(rect, image, opacity);
}

long CWidgetEffectGradient::RenderCached(const gCRect& rect, CImage* image, uint32_t opacity)
{
    if (!m_fCacheColoured)
        if (long r = ColourCache())
            return r;
    effectdraw::STarget target(image, rect);
    if (!target.nav.IsLocked())
        return 5;
    // The target is also held to the cache's size, since the cache may be smaller than the
    // rectangle asked for.
    const gCRect area = target.area.Intersection(gCRect(0, 0, m_pCache->GetWidth(), m_pCache->GetHeight()));
    if (area.IsEmpty())
        return 0;
    CImNav cache(m_pCache.get(), &area);
    if (!cache.IsLocked())
        return 5;
    const CLayerMix::MixFunction mix = effectdraw::MixOf(m_nBlendMode);
    for (int32_t y = 0; y < cache.m_nHeight; ++y)
    {
        // Target rows count from target.area and cache rows from the shared area, so the
        // difference of their corners has to be added on the target side.
        CPixel* d = target.nav.Row(area.top - target.area.top + y) + (area.left - target.area.left);
        const CPixel* s = cache.Row(y);
        for (int32_t x = 0; x < cache.m_nWidth; ++x)
            d[x] = mix(effectdraw::AtOpacity(s[x], opacity), d[x]);
    }
    return 0;
}

long CWidgetEffectGradient::RenderDirect(const gCRect& rect, CImage* image, uint32_t opacity)
{
    effectdraw::STarget target(image, rect);
    if (!target.nav.IsLocked())
        return 5;
    // An effect without an owner is measured by the last area it was given.
    const int32_t w = m_pWidget ? m_pWidget->Width() : m_rcArea.Width();
    const int32_t h = m_pWidget ? m_pWidget->Height() : m_rcArea.Height();
    const CSampler sampler(*this, w, h, widgeteffectgradient::kDirectK);
    const gCRect& area = target.area;
    // An empty area must leave before its width becomes the size of the vectors below.
    if (!sampler.Paints() || area.IsEmpty() || w <= 0 || h <= 0)
        return 0;
    if (m_gradient.m_fDirty)
        m_gradient.Rebuild();
    const CLayerMix::MixFunction mix = effectdraw::MixOf(m_nBlendMode);
    const int32_t n = area.Width();
    std::vector<int32_t> entries(static_cast<size_t>(n));
    std::vector<uint32_t> colours(static_cast<size_t>(n));
    for (int32_t y = 0; y < area.Height(); ++y)
    {
        // Positions are passed in owner coordinates, not relative to the redrawn piece, so a
        // partial repaint gets the same colours as a full one.
        widgeteffectgradient::Colours(m_gradient, sampler, area.top + y, area.left, n, entries, colours.data());
        CPixel* d = target.nav.Row(y);
        for (int32_t x = 0; x < n; ++x)
            d[x] = mix(effectdraw::AtOpacity(CPixel(colours[size_t(x)]), opacity), d[x]);
    }
    return 0;
}
