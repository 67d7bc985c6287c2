#pragma once
#include <QApplication>
#include <QGuiApplication>
#include <QWindow>

#include <gtest/gtest.h>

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
        m_pServer = std::make_unique<CXvfb>("1440x900x24");
        ASSERT_FALSE(m_pServer->Display().empty()) << "Xvfb did not start";
        m_pDisplay = std::make_unique<CEnv>("DISPLAY", m_pServer->Display());
        m_pPlatform = std::make_unique<CEnv>("QT_QPA_PLATFORM", "xcb");
        // Nothing of the user's desktop session: Qt's X11 side would look
        // for its message bus.
        m_pBus = std::make_unique<CEnv>("DBUS_SESSION_BUS_ADDRESS", "disabled:");
        m_pApplication = std::make_unique<QApplication>(g_argc, g_argv);
        ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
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
        m_pApplication.reset();
        m_pBus.reset();
        m_pPlatform.reset();
        m_pDisplay.reset();
        m_pServer.reset();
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

    std::unique_ptr<CXvfb> m_pServer;
    std::unique_ptr<CEnv> m_pDisplay, m_pPlatform, m_pBus;
    std::unique_ptr<QApplication> m_pApplication;
    std::unique_ptr<CAppQt> m_pApp;
};
