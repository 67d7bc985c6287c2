#pragma once
#include <cstdint>
#include <ostream>
#include <vector>

#include "CImNav.h"
#include "CImage.h"
#include "CPixel.h"
#include "CWidget.h"
#include "CWidgetEffectBase.h"

// Small widgets and effects that tests build trees from.

inline void PrintTo(const gCRect& r, std::ostream* os)
{
    *os << "(" << r.left << ", " << r.top << ", " << r.right << ", " << r.bottom << ")";
}

// Blends a colour over a rectangle of the image (which adds its origin) at
// an opacity, as the toolkit's colour widgets do: the colour's alpha
// becomes the top byte of (opacity + 1) × (colour >> 8); opacity 0 draws
// nothing.
inline void FillOver(CImage* image, const gCRect& rect, uint32_t colour, uint32_t opacity)
{
    if (!opacity)
        return;
    const CPixel c((((opacity + 1) * (colour >> 8)) & 0xFF000000u) | (colour & 0x00FFFFFFu));
    CImNav nav(image, &rect);
    for (int32_t y = 0; y < nav.m_nHeight; ++y)
        for (int32_t x = 0; x < nav.m_nWidth; ++x)
            CPixel::m_pBlendProc(&nav.Row(y)[x], c);
}

// The RenderProc of a widget that fills itself with the colour its context
// points at.
inline long FillProc(void* context, CWidget*, const gCRect& rect, CImage* image, uint32_t opacity)
{
    FillOver(image, rect, *static_cast<const uint32_t*>(context), opacity);
    return 0;
}

// A widget that draws (not a plain container): it fills its rectangle with
// one colour, and its declared opaque rectangles with another, and counts
// what it was asked to draw.
class CTestWidget : public CWidget
{
public:
    static constexpr uint32_t kType = 0x74737477; // 'tstw'

    explicit CTestWidget(uint32_t colour = 0, gCRect rect = gCRect()) : m_nColour(colour)
    {
        (void)SetVisibility(1, 0);
        Place(rect);
    }
    uint32_t TypeID() const override { return kType; }
    void Place(const gCRect& rect)
    {
        (void)SetPosition(rect.left, rect.top, 0);
        (void)SetSize(rect.Width(), rect.Height(), 0);
    }
    long RenderArea(const gCRect& rect, CImage* image, uint32_t opacity) override
    {
        ++m_nRenderCalls;
        m_aRendered.push_back(rect);
        m_aOpacities.push_back(opacity);
        FillOver(image, rect, m_nColour, opacity);
        for (long k = 0; k < m_rgnOpaque.GetCount(); ++k)
            FillOver(image, rect.Intersection(m_rgnOpaque.Rects()[k]), m_nOpaqueColour, 255);
        return m_nRenderResult;
    }
    long PreRenderNotification(const gCRect& rect, CImage*, uint32_t) override
    {
        m_aPrepared.push_back(rect);
        return 0;
    }
    long Heartbeat() override
    {
        ++m_nHeartbeats;
        return 0;
    }

    uint32_t m_nColour;
    uint32_t m_nOpaqueColour = 0xFF000000;
    long m_nRenderResult = 0;
    int m_nRenderCalls = 0;
    int m_nHeartbeats = 0;
    std::vector<gCRect> m_aRendered;
    std::vector<gCRect> m_aPrepared;
    std::vector<uint32_t> m_aOpacities;
};

// A plain container placed at a rectangle.
inline CWidget* NewContainer(const gCRect& rect)
{
    auto* w = new CWidget;
    (void)w->SetVisibility(1, 0);
    (void)w->SetPosition(rect.left, rect.top, 0);
    (void)w->SetSize(rect.Width(), rect.Height(), 0);
    return w;
}

// An effect that fills its area, which reaches `margin` pixels beyond its
// owner on every side, with one colour; it records its calls and can tell
// when it is deleted.
class CTestEffect : public CWidgetEffectBase
{
public:
    explicit CTestEffect(uint32_t colour = 0x80FF00FF, int32_t margin = 0, int32_t opacity = 255,
                         bool* deleted = nullptr)
        : m_nColour(colour), m_nMargin(margin), m_pDeleted(deleted)
    {
        m_nOpacity = opacity;
    }
    ~CTestEffect() override
    {
        if (m_pDeleted)
            *m_pDeleted = true;
    }
    uint32_t TypeID() const override { return m_nType; }
    long RenderEffect(const gCRect& rect, CImage* image, uint32_t opacity) override
    {
        m_aRendered.push_back(rect);
        m_aOpacities.push_back(opacity);
        FillOver(image, rect, m_nColour, opacity);
        return 0;
    }
    long PreRenderNotification(const gCRect& rect, CImage*, uint32_t) override
    {
        m_aPrepared.push_back(rect);
        return 0;
    }
    long WidgetChanged() override
    {
        ++m_nChanges;
        const gCRect client = Widget()->ClientRect();
        m_rcArea = gCRect(-m_nMargin, -m_nMargin, client.Width() + m_nMargin, client.Height() + m_nMargin);
        return m_nChangeResult;
    }
    // From the owner's picture: records it, then as from the rectangle.
    long WidgetChanged(CImage* image) override
    {
        m_aImages.push_back(image);
        return WidgetChanged();
    }
    long EffectParentMoved(CWidget* widget, gCRect& rect) override
    {
        m_aMoves.push_back({widget, rect});
        return 0;
    }
    void Exclude(const gCRect& rect) { (void)m_rgnExclusion.AddRect(rect); }

    struct SMove
    {
        CWidget* widget;
        gCRect rect;
    };
    uint32_t m_nColour;
    int32_t m_nMargin;
    bool* m_pDeleted;
    uint32_t m_nType = 0x74737466; // 'tstf'
    long m_nChangeResult = 0;
    int m_nChanges = 0;
    std::vector<gCRect> m_aRendered;
    std::vector<gCRect> m_aPrepared;
    std::vector<uint32_t> m_aOpacities;
    std::vector<SMove> m_aMoves;
    std::vector<CImage*> m_aImages;
};

// A visible root that records every rectangle passed up into it (its own
// local coordinates) and counts the redraws asked of it, directly or with a
// rectangle.
class CRecordingParent : public CWidget
{
public:
    explicit CRecordingParent(const gCRect& rect = gCRect(0, 0, 100, 100))
    {
        (void)SetVisibility(1, 0);
        (void)SetPosition(rect.left, rect.top, 0);
        (void)SetSize(rect.Width(), rect.Height(), 0);
    }
    uint32_t TypeID() const override { return 0x74737472; } // 'tstr'
    long PassInvalidatedAreaToParent(const gCRect& rect, long redraw) override
    {
        m_aInvalidated.push_back(rect);
        m_nRedraws += redraw ? 1 : 0;
        return 0;
    }
    long PassRedraw() override
    {
        ++m_nRedraws;
        return 0;
    }
    void Forget()
    {
        m_aInvalidated.clear();
        m_nRedraws = 0;
    }
    std::vector<gCRect> m_aInvalidated;
    int m_nRedraws = 0;
};

// The rectangles of a region, in order.
inline std::vector<gCRect> RectsOf(const CRegion& region)
{
    return std::vector<gCRect>(region.Rects().GetData(), region.Rects().GetData() + region.GetCount());
}

// The area a region covers, as a set of pixels counted in a grid: regions
// are compared by what they cover, not by how they are cut.
inline std::vector<uint8_t> Coverage(const CRegion& region, int32_t width, int32_t height)
{
    std::vector<uint8_t> cells(size_t(width) * size_t(height), 0);
    for (long k = 0; k < region.GetCount(); ++k)
    {
        const gCRect r = region.Rects()[k].Intersection(gCRect(0, 0, width, height));
        for (int32_t y = r.top; y < r.bottom; ++y)
            for (int32_t x = r.left; x < r.right; ++x)
                ++cells[size_t(y) * size_t(width) + size_t(x)];
    }
    return cells;
}

inline std::vector<uint8_t> Coverage(const std::vector<gCRect>& rects, int32_t width, int32_t height)
{
    CRegion region;
    for (const gCRect& r : rects)
        (void)region.AddRect(r);
    return Coverage(region, width, height);
}
