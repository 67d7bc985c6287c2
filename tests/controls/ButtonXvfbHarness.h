#pragma once
// What the tests of the button-type controls on an X server of their own
// share: xdotool run beside the application, a target that notes when each
// notification came, a watch on the pointer's arrival, and a fixture that
// puts a control's root in a palette window.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QObject>
#include <QThread>
#include <QTimer>
#include <QWindow>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "CBackdrop.h"
#include "CFakeUIManager.h"
#include "CNativePath.h"
#include "CPaletteWindow.h"
#include "CQK2Control.h"
#include "CQtApplicationGlue.h"
#include "CQtClockService.h"
#include "CQtContentView.h"
#include "CQtWindowController.h"
#include "CRecordingModule.h"
#include "CScopedService.h"
#include "CWidgetConstructor.h"
#include "MessageIds.h"
#include "XdotoolThread.h"
#include "ResourceCompiler.h"
#include "XvfbDesktop.h"
#include "gCFRef.h"
#include "gCFile.h"

// Named, so that its helpers never meet another test file's in a unity build.
namespace buttonxvfb
{
using Clock = std::chrono::steady_clock;

inline double MilliSecondsSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// What the whole process has spent on all its threads.
inline double ProcessCpuMilliSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1000.0 + double(t.tv_nsec) / 1e6;
}

// The palette lies at (100, 100), 160 × 100; the button's root at (20, 30)
// in it, large enough to hold the point over the button and clear of the
// one beside it. The main window is centred on the 1440 × 900 screen.
constexpr int kPaletteX = 100, kPaletteY = 100;
constexpr int kRootX = 20, kRootY = 30;
// A point over the button, in root coordinates and on the screen.
constexpr int kOverX = 13, kOverY = 7;
const std::string kOverButton =
    std::to_string(kPaletteX + kRootX + kOverX) + " " + std::to_string(kPaletteY + kRootY + kOverY);
// In the palette beside the button, on the bare desktop, and far from every
// window of ours.
const std::string kBesideButton =
    std::to_string(kPaletteX + 130) + " " + std::to_string(kPaletteY + 80);
const std::string kBareDesktop = "40 40";
const std::string kFarOutside = "1300 820";

// The button's target: each notification with when it came and, for the
// press and click codes, the point it carried (the address is only valid
// during the call). A hook runs on the left press, inside the button's
// tracking.
class CButtonTarget : public CRecordingModule
{
public:
    struct SNote
    {
        uint32_t code;
        Clock::time_point at;
        gCPoint point;
    };
    long ProcessData(uint32_t code, const void* data, int64_t value, long flag) override
    {
        SNote note{code, Clock::now(), gCPoint()};
        const bool carriesPoint = code == msgControlPressed || code == msgControlClicked ||
                                  code == msgControlRightPressed || code == msgControlRightClicked;
        if (carriesPoint && value)
            note.point = *reinterpret_cast<const gCPoint*>(intptr_t(value));
        m_aNotes.push_back(note);
        if (code == msgControlPressed && m_fnOnPress)
            m_fnOnPress();
        return CRecordingModule::ProcessData(code, data, value, flag);
    }
    std::vector<SNote> NotesOf(uint32_t code) const
    {
        std::vector<SNote> found;
        for (const SNote& n : m_aNotes)
            if (n.code == code)
                found.push_back(n);
        return found;
    }
    void Clear()
    {
        m_aNotes.clear();
        m_aRequests.clear();
    }
    std::vector<SNote> m_aNotes;
    std::function<void()> m_fnOnPress;
};

// Notes when the pointer's first move reaches a widget after Arm.
class CMoveWatch : public QObject
{
public:
    void Arm()
    {
        m_fSeen = false;
        m_fArmed = true;
    }
    bool Seen() const { return m_fSeen; }
    Clock::time_point At() const { return m_At; }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (m_fArmed && !m_fSeen && event->type() == QEvent::MouseMove)
        {
            m_fSeen = true;
            m_At = Clock::now();
        }
        return false;
    }

private:
    bool m_fArmed = false;
    bool m_fSeen = false;
    Clock::time_point m_At;
};

// A control's root in a palette window of its own, the pointer driven by
// xdotool; the program's idle step runs from the glue's timer. A test names
// the root's resource (id kButtonID) and binds and unbinds its control.
class CButtonPaletteTest : public CXvfbDesktop
{
protected:
    static constexpr int32_t kButtonID = 7001;
    // Longer than any press loop of these tests may take; a loop still
    // running then is ended by force, and the test fails instead of
    // hanging.
    static constexpr int kLoopPatienceMs = 20000;

    // The root's resource and widget type, and the control bound to it.
    virtual std::string RootResource() const = 0;
    virtual uint32_t RootType() const = 0;
    virtual void Bind() = 0;
    virtual void Unbind() = 0;
    // The palette's size: room for the root at its place.
    virtual gCPoint PaletteSize() const { return gCPoint(160, 100); }

    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(CXvfbDesktop::SetUp());
        ASSERT_TRUE(OnPath("xdotool")) << "xdotool is part of the machine's packages";
        CQK2Control::m_pTipControl = nullptr;
        CQK2Control::m_pTipLock = nullptr;
        m_pApp->m_pUIManager = &ui;
        ASSERT_EQ(CWidgetConstructor::RegisterWidgetKinds(), 0);

        const std::string grf = restest::TempPath("button.grf");
        ASSERT_TRUE(restest::Compile(RootResource(), grf)) << RootResource();
        gCString path;
        ASSERT_TRUE(CNativePath::ToString(grf.data(), grf.size(), path));
        gCFRef ref(path);
        ASSERT_EQ(m_File.Open(&ref, 1), 0);
        root = CWidgetConstructor::Construct(kButtonID, RootType(), nullptr, &m_File);
        ASSERT_NE(root, nullptr);

        // The main window first, as the program makes it before its
        // palettes.
        m_pMain = NewWindow();
        auto* mainRoot = new CBackdrop;
        ASSERT_TRUE(ShowCentred(m_pMain, mainRoot, u"Painting"));
        CAppBase::m_pMainWnd = m_pMain;
        (void)mainRoot->SetWidgetRolloverEnabled(1);
        mainRoot->CreationComplete();

        palette = new CPaletteWindow;
        ASSERT_EQ(palette->MakeWindow(
                      gCRect(kPaletteX, kPaletteY, kPaletteX + PaletteSize().x, kPaletteY + PaletteSize().y), 0, 0),
                  1);
        backdrop = dynamic_cast<CBackdrop*>(palette->GetBackdrop());
        ASSERT_NE(backdrop, nullptr);
        ASSERT_EQ(backdrop->EnableEvent(CWidget::kEventHeartbeat | CWidget::kEventButtonL |
                                            CWidget::kEventMouseMove,
                                        0),
                  0);
        (void)backdrop->SetWidgetRolloverEnabled(1);
        ASSERT_EQ(backdrop->AddChild(root, 0), 0);
        backdrop->CreationComplete();

        ASSERT_NO_FATAL_FAILURE(Bind());

        (void)palette->ShowWindow(1);
        QWindow* handle = palette->m_pController->windowHandle();
        ASSERT_TRUE(handle && Eventually([&] { return handle->isExposed(); }));
        palette->m_pController->View()->installEventFilter(&m_Moves);

        // The program's idle step: the glue's 10 ms timer.
        m_pGlue = std::make_unique<CQtApplicationGlue>();
        m_pGlue->InstallEventTimer();
        m_pApp->StartHeartbeat();
        m_Watchdog.setSingleShot(true);
        QObject::connect(&m_Watchdog, &QTimer::timeout,
                         [this]
                         {
                             m_fForced = true;
                             m_pApp->SetButtonState(0);
                         });

        // The pointer starts on the bare desktop.
        ASSERT_TRUE(Xdotool("mousemove " + kBareDesktop));
        ASSERT_TRUE(Eventually([&] { return backdrop->WidgetRollover() == nullptr; }));
    }

    void TearDown() override
    {
        target.m_fnOnPress = nullptr;
        // Controls go before the widgets they drive.
        Unbind();
        m_pGlue.reset();
        CXvfbDesktop::TearDown();
        (void)m_File.Close();
        CQK2Control::m_pTipControl = nullptr;
        CQK2Control::m_pTipLock = nullptr;
    }

    // Runs xdotool to its end, serving the application meanwhile.
    static bool Xdotool(const std::string& arguments)
    {
        CXdotool run(arguments);
        return Eventually([&] { return run.Done(); }) && run.Result() == 0;
    }

    // Serves the application for the time given, in steps of a millisecond.
    static void Serve(double milliSeconds, const std::function<bool()>& until = {})
    {
        const Clock::time_point start = Clock::now();
        while (MilliSecondsSince(start) < milliSeconds)
        {
            QCoreApplication::processEvents();
            if (until && until())
                return;
            QThread::msleep(1);
        }
    }

    // When the press loop ended, and the processor time spent by then.
    struct SLoopEnd
    {
        Clock::time_point at;
        double cpuMs = 0.0;
    };
    // Runs the press script while this thread serves the application (and
    // sits in the button's press loop) until the loop has ended.
    SLoopEnd PressThrough(const std::string& script)
    {
        m_fForced = false;
        m_Watchdog.start(kLoopPatienceMs);
        CXdotool run(script);
        SLoopEnd end;
        EXPECT_TRUE(Eventually(
            [&]
            {
                if (target.NotesOf(msgControlPressed).empty() || CBackdrop::TopModal() == root)
                    return false;
                end = {Clock::now(), ProcessCpuMilliSeconds()};
                return true;
            }))
            << "the button never saw the press";
        EXPECT_TRUE(Eventually([&] { return run.Done(); }));
        EXPECT_EQ(run.Result(), 0) << script;
        m_Watchdog.stop();
        return end;
    }

    // The program's clock: the ramp and the tip run on real time.
    CQtClockService m_Clock;
    CScopedService<CClockService> m_InstallClock{&m_Clock};
    CFakeUIManager ui;
    CScopedUIModule m_Module{&ui};
    CButtonTarget target;
    gCFile m_File;
    CAppWindow* m_pMain = nullptr;
    CPaletteWindow* palette = nullptr;
    CBackdrop* backdrop = nullptr;
    CWidget* root = nullptr;
    std::unique_ptr<CQtApplicationGlue> m_pGlue;
    CMoveWatch m_Moves;
    QTimer m_Watchdog;
    bool m_fForced = false;
};

} // namespace buttonxvfb
