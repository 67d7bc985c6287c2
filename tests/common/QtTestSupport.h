#pragma once
#include <QApplication>
#include <QByteArray>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QProcess>
#include <QStringList>
#include <QThread>
#include <QWidget>
#include <QWindow>

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <optional>
#include <string>

#include "XvfbServer.h"

// What the tests on a real Qt application share: a command line for it, an
// X server of their own, environment variables for a scope and polling.

inline int g_argc = 1;
inline char g_name[] = "test";
inline char* g_argv[] = {g_name, nullptr};

inline bool OnPath(const char* program)
{
    const std::string command = std::string("command -v ") + program + " >/dev/null 2>&1";
    return std::system(command.c_str()) == 0;
}

// Sets an environment variable, or with no value removes it, for the time of
// a scope.
class CEnv
{
public:
    CEnv(const char* name, const std::string& value) : CEnv(name) { setenv(name, value.c_str(), 1); }
    explicit CEnv(const char* name) : m_sName(name)
    {
        const char* old = std::getenv(name);
        if (old)
        {
            m_fHad = true;
            m_sOld = old;
        }
        unsetenv(name);
    }
    ~CEnv()
    {
        if (m_fHad)
            setenv(m_sName.c_str(), m_sOld.c_str(), 1);
        else
            unsetenv(m_sName.c_str());
    }
    CEnv(const CEnv&) = delete;
    CEnv& operator=(const CEnv&) = delete;

private:
    std::string m_sName, m_sOld;
    bool m_fHad = false;
};

// A private X server for the time of a scope, and the environment that
// makes a Qt application made afterwards use it: the xcb platform, and
// nothing of the user's desktop session (Qt's X11 side would look for its
// message bus).
class CPrivateX11
{
public:
    explicit CPrivateX11(const char* screen = "320x240x24")
        : m_Server(screen), m_Display("DISPLAY", m_Server.Display()), m_Platform("QT_QPA_PLATFORM", "xcb"),
          m_Bus("DBUS_SESSION_BUS_ADDRESS", "disabled:")
    {
    }
    bool Started() const { return !m_Server.Display().empty(); }

private:
    CXvfb m_Server;
    CEnv m_Display;
    CEnv m_Platform;
    CEnv m_Bus;
};

// A Qt application on a private X server of its own, from Start until the
// holder goes (or Stop): the server goes after the application.
class CXvfbApplication
{
public:
    // A failed start is a fatal test failure (check it with
    // ASSERT_NO_FATAL_FAILURE); no application is made without the server.
    void Start(const char* screen = "320x240x24")
    {
        m_X11.emplace(screen);
        ASSERT_TRUE(m_X11->Started()) << "Xvfb did not start";
        m_Application.emplace(g_argc, g_argv);
        ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
    }
    void Stop()
    {
        m_Application.reset();
        m_X11.reset();
    }
    ~CXvfbApplication() { Stop(); }

private:
    std::optional<CPrivateX11> m_X11;
    std::optional<QApplication> m_Application;
};

// Polls until the check passes, serving the Qt application meanwhile; the
// check is asked once more when the time is up.
inline bool Eventually(const std::function<bool()>& check, int milliSeconds = kXvfbPatienceMs)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < milliSeconds)
    {
        if (check())
            return true;
        QCoreApplication::processEvents();
        QThread::msleep(10);
    }
    return check();
}

// Runs a program to its end while this process keeps serving the display,
// so it can ask us for the clipboard. Answers its output.
inline QByteArray RunProgram(const QString& program, const QStringList& arguments,
                             const QByteArray& input = {})
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForStarted(kXvfbPatienceMs))
        return {};
    process.write(input);
    process.closeWriteChannel();
    QElapsedTimer timer;
    timer.start();
    while (process.state() != QProcess::NotRunning && timer.elapsed() < kXvfbPatienceMs)
    {
        QCoreApplication::processEvents();
        process.waitForFinished(5);
    }
    return process.readAllStandardOutput();
}

// Runs xclip on the X clipboard selection with the further arguments and
// the input: answers what it writes.
inline QByteArray Xclip(const QStringList& arguments, const QByteArray& input = {})
{
    return RunProgram(QStringLiteral("xclip"),
                      QStringList{QStringLiteral("-selection"), QStringLiteral("clipboard")} + arguments,
                      input);
}

// What xclip reads from the X clipboard once the check holds for it, read
// again until then (the last reading when it never does).
inline QByteArray XclipReadsWhen(const QStringList& arguments,
                                 const std::function<bool(const QByteArray&)>& check)
{
    QByteArray read;
    Eventually(
        [&]
        {
            read = Xclip(arguments);
            return check(read);
        });
    return read;
}
inline QByteArray XclipReads(const QStringList& arguments, const QByteArray& expected)
{
    return XclipReadsWhen(arguments, [&](const QByteArray& read) { return read == expected; });
}

// Shows the widget: true once the X server has it on screen.
inline bool ShownOnScreen(QWidget& window)
{
    window.show();
    return Eventually([&] { return window.isVisible() && window.windowHandle()->isExposed(); });
}
