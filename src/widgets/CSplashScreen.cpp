/*
 * Works out where a splash goes, makes its window and composites its frames. CreateSplash takes
 * the rectangle from CalcArea, which runs Axis once across and once down, lays an optional black
 * backing from CaptureDesktop, then makes the window through CSplashWindowFace and adds the
 * widget. PassRedraw composites what has been invalidated. Once attached, the splash belongs to
 * the window, so Show and Destroy act through m_pwndSplash.
 */
#include "CSplashScreen.h"

#include <cmath>
#include <memory>

#include "CAppBase.h"
#include "CImNav.h"
#include "CImage.h"
#include "CScreenService.h"
#include "CSplashWindowFace.h"
#include "CStretcher.h"
#include "CWindowBase.h"
#include "gCErrors.h"

namespace
{
// Rounds to the nearest whole number, halves away from zero: 2.5 gives 3 and -2.5 gives -3. The
// cast alone would truncate.
long R(double v)
{
    return long(v > 0 ? v + 0.5 : v - 0.5);
}

// One axis of the positioner against the desktop span [origin, origin +
// span): the extent, then the start. Centred and plain positions count from
// the desktop's origin, edge-relative ones from its far edge, so a screen
// that does not start at 0 places them alike.
void Axis(float size, long sizePercent, long sizeRelative, float pos, long percent, long fromFar, long farEdge,
          long centre, long origin, long span, long& outStart, long& outSize)
{
    // A relative size is what remains of the span after size is taken off; a percentage is a
    // fraction of 1, so 0.25 of 1920 gives 480. Relative wins when both flags are set.
    long w = sizeRelative ? span - R(size) : sizePercent ? R(double(size) * double(span)) : R(size);
    long x;
    // Centring ignores pos: a width of 480 in 1920 starts at origin + 720.
    if (centre)
        x = origin + R(double(span - w) * 0.5);
    else
    {
        const long v = percent ? R(double(pos) * double(span)) : R(pos);
        x = fromFar ? origin + span - v : origin + v;
    }
    // Here the position names the window's far side, so the start moves back by the size: 10 from
    // the right with a width of 100 in 1920 gives 1910, then 1810.
    if (farEdge)
        x -= w;
    outStart = x;
    outSize = w < 0 ? 0 : w;
}

// Restarts the heartbeat that making the window stopped, however creation
// ends: caret blinks and animations must not freeze after a splash.
struct SHeartbeatRestart
{
    ~SHeartbeatRestart()
    {
        if (CAppBase* app = CAppBase::m_pApp)
            app->StartHeartbeat();
    }
};
} // namespace

gCRect CSplashScreen::CalcArea(CWidget* widget, CWidget::CPositioner* positioner)
{
    if (!positioner && widget)
        positioner = widget->Positioner();
    if (!positioner)
        return gCRect();
    const gCRect D = CScreenService::Current()->WindowScreen(CWindowBase::AppWindow());
    const CWidget::CPositioner& p = *positioner;
    long x, y, w, h;
    Axis(p.m_rWidth, p.m_fWidthPercent, p.m_fWidthRelative, p.m_rX, p.m_fXPercent, p.m_fXFromRight, p.m_fXFarEdge,
         p.m_fXCentre, D.left, D.Width(), x, w);
    Axis(p.m_rHeight, p.m_fHeightPercent, p.m_fHeightRelative, p.m_rY, p.m_fYPercent, p.m_fYFromBottom,
         p.m_fYFarEdge, p.m_fYCentre, D.top, D.Height(), y, h);
    return gCRect(int32_t(x), int32_t(y), int32_t(x + w), int32_t(y + h));
}

long CSplashScreen::CaptureDesktop(CImage* image, gCRect&)
{
    if (!image || !image->HasPixels())
        return 5;
    CImNav nav(image);
    if (!nav.IsLocked())
        return 5;
    nav.Fill(CPixel(0xFF000000u));
    return 0;
}

CSplashScreen* CSplashScreen::CreateSplash(CWidget* widget, const char* title, CWidget::CPositioner* positioner,
                                           long backing, long show)
{
    if (!widget)
        return nullptr;
    gCRect area = CalcArea(widget, positioner);
    std::unique_ptr<CSplashScreen> splash(new CSplashScreen);
    if (splash->SetSize(area.Width(), area.Height(), 0))
        return nullptr;
    if (backing)
    {
        std::unique_ptr<CImage> backdropImage(new CImage(area.Width(), area.Height(), 0));
        std::unique_ptr<CImage> capture(new CImage(area.Width(), area.Height(), 0));
        if (CaptureDesktop(capture.get(), area))
            return nullptr;
        {
            CImNav to(backdropImage.get());
            CImNav from(capture.get());
            if (!to.IsLocked() || !from.IsLocked() || CStretcher::Blit(&to, &from))
                return nullptr;
        }
        if (splash->m_imBackground && !splash->m_imBackground->IsPoolOwned())
            delete splash->m_imBackground;
        splash->m_imBackground = backdropImage.release();
        (void)splash->InvalidateClient(0);
    }
    if (!CSplashWindowFace::m_pNewWindow)
        return nullptr;
    CSplashWindowFace* face = CSplashWindowFace::m_pNewWindow();
    if (!face)
        return nullptr;
    CWindowBase* window = face->SplashWindow();
    splash->m_pwndSplash = face;
    // Declared after splash, so on failure it runs before that pointer is destroyed; on success it
    // runs after the first redraw and the pumped message.
    SHeartbeatRestart restart;
    const gCString text = title ? gCString(title) : gCString(u"Splash Screen");
    long failed = face->MakeWindow(area, text) ? 0 : 1;
    bool attached = false;
    if (!failed)
    {
        (void)window->AttachBackdrop(splash.get(), 1);
        // Until now the unique_ptr deleted the splash on failure. From here the window does, so
        // the failure path must release the pointer first or the splash would be deleted twice.
        attached = true;
        splash->CreationComplete();
        failed = splash->AddChild(widget, 0);
        if (!failed && show)
            failed = window->ShowWindow(1);
    }
    if (failed)
    {
        // The window takes an attached splash with it.
        if (attached)
            (void)splash.release();
        (void)window->DestroyWindow();
        return nullptr;
    }
    CSplashScreen* made = splash.release();
    (void)made->PassRedraw();
    if (CAppBase* app = CAppBase::m_pApp)
        (void)app->PumpMessage();
    return made;
}

long CSplashScreen::Show(long show)
{
    if (m_pwndSplash)
        (void)m_pwndSplash->SplashWindow()->ShowWindow(show);
    return 0;
}

long CSplashScreen::Destroy()
{
    if (m_pwndSplash)
        (void)m_pwndSplash->SplashWindow()->DestroyWindow(); // deletes this splash
    // If there was a window, this object is gone by now, so nothing here may read a member.
    return 0;
}

long CSplashScreen::BackdropPassKeyDown(CWidget*& handled, uint32_t key)
{
    return CBackdrop::PassKeyDown(handled, key);
}

long CSplashScreen::PassRedraw()
{
    if (!m_fCreationComplete)
        return 0;
    for (long k = 0; k < m_crInvalid.GetCount(); ++k)
    {
        const gCRect rect = m_crInvalid.Rects()[k];
        long r = PassPreRenderNotification(rect, m_imBackdrop, 255);
        if (!r)
            r = CompositeArea(rect);
        if (r)
        {
            // The first failure ends the pass, yet the list is still emptied and 0 returned: the
            // remaining areas wait until something invalidates them again.
            ReportError(r);
            break;
        }
    }
    m_crInvalid.Reset();
    ++m_nRenderCycle;
    return 0;
}
