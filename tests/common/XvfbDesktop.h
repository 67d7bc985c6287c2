#pragma once
#include <QApplication>
#include <QGuiApplication>
#include <QImage>
#include <QScreen>
#include <QWindow>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "CAppQt.h"
#include "CAppWindow.h"
#include "CBackdropStub.h"
#include "CQtWindowController.h"
#include "QtTestSupport.h"

// Windows on a real X server of their own with one screen of 1440 × 900.
class CXvfbDesktop : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(OnPath("Xvfb")) << "Xvfb is part of the machine's packages";
        ASSERT_NO_FATAL_FAILURE(m_Xvfb.Start("1440x900x24"));
        m_pApp = std::make_unique<CAppQt>();
    }
    // Windows made without a root get one, as the program's do.
    CDefaultBackdropStub m_DefaultBackdrop;
    void TearDown() override
    {
        if (m_pApp)
            m_pApp->DoSystemQuit();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        m_pApp.reset();
        m_Xvfb.Stop();
    }

    CAppWindow* NewWindow()
    {
        auto* window = static_cast<CAppWindow*>(m_pApp->NewWindow());
        EXPECT_NE(window, nullptr);
        return window;
    }

    // Gives the window its root, makes it 300 × 200 in the middle of the
    // screen and shows it: true once the X server has it on screen.
    static bool ShowCentred(CAppWindow* window, CBackdropFace* backdrop, const char16_t* title)
    {
        window->AttachBackdrop(backdrop, 1);
        if (window->MakeWindow(CWindowBase::kCentreH | CWindowBase::kCentreV, gCRPoint(300, 200), gCRPoint(0, 0),
                               gCString(title), 0) != 1)
            return false;
        window->ShowWindow(1);
        QWindow* handle = window->m_pController->windowHandle();
        return handle && Eventually([&] { return handle->isExposed(); });
    }

    // The window's client area as the screen shows it, once the check holds
    // for its pixels (a failed wait is a test failure; the last shot returns).
    static QImage ClientShotWhen(CAppWindow* window, const std::function<bool(const QImage&)>& check)
    {
        const gCRect client = window->ClientArea();
        QImage shot;
        EXPECT_TRUE(Eventually(
            [&]
            {
                shot = QGuiApplication::primaryScreen()
                           ->grabWindow(0, client.left, client.top, client.Width(), client.Height())
                           .toImage();
                return !shot.isNull() && check(shot);
            }));
        return shot;
    }

    CXvfbApplication m_Xvfb;
    std::unique_ptr<CAppQt> m_pApp;
};
