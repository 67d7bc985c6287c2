#pragma once
#include <QByteArray>
#include <QCoreApplication>
#include <QImage>
#include <QKeyEvent>
#include <QString>

#include <functional>
#include <string>

#include "CBackdrop.h"
#include "CBackdropFace.h"
#include "CClipboardService.h"
#include "CFontService.h"
#include "CQtClipboardService.h"
#include "CQtContentView.h"
#include "CQtFontService.h"
#include "CScopedService.h"
#include "XvfbDesktop.h"
#include "gCString.h"

// The Qt fonts and the X clipboard installed as the services, for a scope.
struct CQtFontsAndClipboard
{
    CQtFontService fonts;
    CScopedService<CFontService> installFonts{&fonts};
    CQtClipboardService clipboard;
    CScopedService<CClipboardService> installClipboard{&clipboard};
};

// One window on the private X server whose content view takes keys as a
// person types them, and whose pixels are read back from the screen.
class CXvfbTypingDesktop : public CXvfbDesktop
{
protected:
    void Key(int key, Qt::KeyboardModifiers modifiers, const QString& text)
    {
        QKeyEvent press(QEvent::KeyPress, key, modifiers, text);
        QCoreApplication::sendEvent(view, &press);
        QKeyEvent release(QEvent::KeyRelease, key, modifiers, text);
        QCoreApplication::sendEvent(view, &release);
    }
    void Type(const QString& text)
    {
        for (QChar c : text)
            Key(c.toUpper().unicode(), c.isUpper() ? Qt::ShiftModifier : Qt::NoModifier, QString(c));
    }
    // The window's pixels on the screen once the check holds for them.
    QImage ScreenWhen(const std::function<bool(const QImage&)>& check) { return ClientShotWhen(window, check); }

    // A new window, kept in `window`, and its root, which takes every event.
    void NewTypingWindow(CBackdrop*& backdrop)
    {
        window = NewWindow();
        backdrop = new CBackdrop;
        ASSERT_EQ(backdrop->EnableEvent(0x3FF, 0), 0);
    }

    // The widget on the root, shown at (x, y) in that size.
    template <class TWidget>
    static void Place(CBackdrop* backdrop, TWidget* widget, long x, long y, long width, long height)
    {
        ASSERT_EQ(backdrop->AddChild(widget, 0), 0);
        ASSERT_EQ(widget->SetVisibility(1, 0), 0);
        ASSERT_EQ(widget->SetPosition(x, y, 0), 0);
        ASSERT_EQ(widget->SetSize(width, height, 0), 0);
    }

    // Shows the window with its root as ShowCentred does, makes it the main
    // window with its content view the one keys go to, and tells the root
    // its creation is complete: false when the window does not show.
    bool ShowForTyping(CBackdropFace* backdrop, const char16_t* title)
    {
        if (!ShowCentred(window, backdrop, title))
            return false;
        CAppBase::m_pMainWnd = window;
        view = window->m_pController->View();
        backdrop->CreationComplete();
        return true;
    }

    // Another program (xclip) puts the UTF-8 text on the X clipboard: true
    // once the application pastes exactly that text.
    static bool OfferThroughXclip(const QByteArray& text)
    {
        Xclip({}, text);
        const std::u16string expected = QString::fromUtf8(text).toStdU16String();
        return Eventually(
            [&]
            {
                gCString pasted;
                return CAppBase::m_pApp->OSPaste(pasted) == 0 && pasted == gCString(expected.c_str());
            });
    }

    CAppWindow* window = nullptr;
    CQtContentView* view = nullptr;
};
