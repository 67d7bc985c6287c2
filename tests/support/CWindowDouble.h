#pragma once
#include <vector>

#include "CWindowBase.h"
#include "gCRect.h"

// A window without a window system: visible, under the pointer, and
// recording the calls the framework makes of the platform, among them the
// rectangles its backdrop has drawn anew.
class CWindowDouble : public CWindowBase
{
public:
    long MakeWindow(long, long, gCString, long) override { return 1; }
    long MakeWindow(long flags, gCRPoint size, gCRPoint position, gCString, long) override
    {
        m_aMade.push_back({flags, size, nullptr});
        m_aMadePositions.push_back(position);
        return m_nMakeAnswer;
    }
    long SetDisplayMode(long, long, long) override { return 0; }
    long SetDisplayModeR(float, float, long) override { return 0; }
    long ShowWindow(long show) override
    {
        m_aShown.push_back(show);
        return 0;
    }
    long SetWindowIcon(uint32_t) override { return 0; }
    long IsWindowVisible() override { return m_fVisible; }
    long DestroyWindow() override
    {
        delete this;
        return 0;
    }
    long SetPosition(long, long, long) override { return 0; }
    long SetPosition(float, float, long) override { return 0; }
    using CWindowBase::SetPosition;
    gCPoint Position() override { return {}; }
    gCRect ClientArea() override { return m_rcClientArea; }
    gCRect MenuBarArea() override { return m_rcMenuBar; }
    long CentreWindow(long) override { return 0; }
    long SetSizeAndPosition(long x, long y, long width, long height, long) override
    {
        m_aPlaced.push_back(gCRect(int32_t(x), int32_t(y), int32_t(x + width), int32_t(y + height)));
        return 0;
    }
    long SetWindowSizeAndPosition(long flags, gCRPoint size, gCRPoint* position, long) override
    {
        m_aFitted.push_back({flags, size, position});
        return 0;
    }
    gCRRect GetWindowTargetSizeAndPosition(long, gCRPoint, gCRPoint*, long&) override { return {}; }
    long PlatformSetOSMenuHidden(long hidden, long) override
    {
        m_aMenuHidden.push_back(hidden);
        return 0;
    }
    long BringToFront() override { return 0; }
    long SetWindowTitle(gCString title) override
    {
        m_csTitle = title;
        return 0;
    }
    gCString WindowTitle() override { return m_csTitle; }
    long SetOpacity(float) override { return 0; }
    float Opacity() override { return 1.0f; }
    long FlashWindow() override { return 0; }
    long OnPaint() override { return 0; }
    long IsMouseInWindow() override { return m_fMouseIn; }
    long ShowBackdropRects(const gCArray<gCRect>& rects) override
    {
        std::vector<gCRect> shown;
        for (long k = 0; k < rects.GetSize(); ++k)
            shown.push_back(rects[k]);
        m_aShownRects.push_back(shown);
        return 0;
    }

    // The client area moves to the bounds at once, as a window system
    // would place it.
    long SetQtBounds(const gCRect& rect) override
    {
        m_aBounds.push_back(rect);
        m_rcClientArea = rect;
        return 0;
    }
    void InvalidateShadow() override { ++m_nShadowRefreshes; }

    struct SFit
    {
        long flags;
        gCRPoint size;
        gCRPoint* position;
    };
    gCString m_csTitle;
    // Where the client area lies on the desktop.
    gCRect m_rcClientArea = gCRect(100, 50, 740, 530);
    // Where its menu bar lies on the desktop: none unless a test gives one.
    gCRect m_rcMenuBar;
    long m_fVisible = 1;
    long m_fMouseIn = 1;
    // What the position form of MakeWindow answers: 1 made, 0 not.
    long m_nMakeAnswer = 1;
    std::vector<SFit> m_aMade;
    std::vector<gCRPoint> m_aMadePositions;
    std::vector<long> m_aShown;
    std::vector<long> m_aMenuHidden;
    std::vector<SFit> m_aFitted;
    // The frames SetSizeAndPosition was given, as rectangles.
    std::vector<gCRect> m_aPlaced;
    // Every SetQtBounds, and the shadow refreshes asked for.
    std::vector<gCRect> m_aBounds;
    long m_nShadowRefreshes = 0;
    // The rectangles of each ShowBackdropRects, in order.
    std::vector<std::vector<gCRect>> m_aShownRects;
};
