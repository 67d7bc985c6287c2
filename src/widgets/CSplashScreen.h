#pragma once
#include <cstdint>

#include "CBackdrop.h"

class CImage;
class CSplashWindowFace;

// A ready-made splash: a widget (the splash picture) alone in a borderless
// window of its own, placed on the desktop by a positioner, optionally over
// an opaque backing, shown at once while the application goes on starting.
// The splash composites its frames but does not present them: the window's
// view draws its image whenever the window is displayed. Its type is not a
// backdrop's, so widgets inside it do not find it as their Backdrop().
class CSplashScreen : public CBackdrop
{
public:
    // 'spls'.
    static constexpr uint32_t kTypeID = 0x73706C73;

    CSplashScreen() = default;
    ~CSplashScreen() override = default;

    uint32_t TypeID() const override { return kTypeID; }

    // The widget in a new splash window; the title is 8-bit text (null:
    // "Splash Screen"), the positioner null for the widget's own. Null,
    // with no splash window left behind, when anything fails.
    [[nodiscard]] static CSplashScreen* CreateSplash(CWidget* widget, const char* title,
                                                     CWidget::CPositioner* positioner, long backing, long show);
    // The desktop rectangle a splash of the widget would occupy, on the
    // screen of the application's window.
    static gCRect CalcArea(CWidget* widget, CWidget::CPositioner* positioner);
    // The backing: the screen is not read; the image becomes opaque black.
    // 5 when it has no pixels.
    static long CaptureDesktop(CImage* image, gCRect& area);

    virtual long Show(long show);
    // Destroys the splash window, and with it this splash.
    virtual long Destroy();
    virtual long BackdropPassKeyDown(CWidget*& handled, uint32_t key);
    long PassRedraw() override;
    long Blit(const gCRect&) { return 0; }

    // The window that shows the splash; not owned.
    CSplashWindowFace* m_pwndSplash = nullptr;
};
