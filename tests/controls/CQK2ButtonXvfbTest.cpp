// The plain button in a real palette window on an X server of the test's
// own, the pointer driven by xdotool as a person drives it: the highlight
// and its notifications, the tooltip, the click and its point, and the
// press loop, which must end however the press ends and must not spin
// while the button is held.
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
#include "CCoWidget.h"
#include "CFakeUIManager.h"
#include "CNativePath.h"
#include "CPaletteWindow.h"
#include "CQK2Button.h"
#include "CQtApplicationGlue.h"
#include "CQtClockService.h"
#include "CQtContentView.h"
#include "CQtWindowController.h"
#include "CRecordingModule.h"
#include "CScopedService.h"
#include "CTimeStep.h"
#include "CWidgetConstructor.h"
#include "MessageIds.h"
#include "ResourceCompiler.h"
#include "XvfbDesktop.h"
#include "gCFRef.h"
#include "gCFile.h"

// Named, so that its helpers never meet another test file's in a unity build.
namespace buttonxvfb
{
using Clock = std::chrono::steady_clock;

double MilliSecondsSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// What the whole process has spent on all its threads.
double ProcessCpuMilliSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1000.0 + double(t.tv_nsec) / 1e6;
}

// The palette lies at (100, 100), 160 × 100; the button's root at (20, 30)
// in it, 60 × 40. The main window is centred on the 1440 × 900 screen.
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

// An xdotool command line run on a thread of its own, so that this thread
// can stay inside a press loop meanwhile; joined when it goes.
class CXdotool
{
public:
    explicit CXdotool(const std::string& arguments)
        : m_Thread(
              [this, command = "xdotool " + arguments]
              {
                  m_nResult = std::system(command.c_str());
                  m_fDone = true;
              })
    {
    }
    ~CXdotool() { m_Thread.join(); }
    CXdotool(const CXdotool&) = delete;
    CXdotool& operator=(const CXdotool&) = delete;
    bool Done() const { return m_fDone; }
    int Result() const { return m_nResult; }

private:
    std::atomic<bool> m_fDone{false};
    std::atomic<int> m_nResult{-1};
    std::thread m_Thread;
};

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

class CButtonXvfbTest : public CXvfbDesktop
{
protected:
    static constexpr int32_t kButtonID = 7001;
    // Longer than any press loop of these tests may take; a loop still
    // running then is ended by force, and the test fails instead of
    // hanging.
    static constexpr int kLoopPatienceMs = 20000;

    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(CXvfbDesktop::SetUp());
        ASSERT_TRUE(OnPath("xdotool")) << "xdotool is part of the machine's packages";
        CQK2Control::m_pTipControl = nullptr;
        CQK2Control::m_pTipLock = nullptr;
        m_pApp->m_pUIManager = &ui;
        ASSERT_EQ(CWidgetConstructor::RegisterWidgetKinds(), 0);

        // The button's widget, as a pane's resource describes it: a blue
        // panel drawn at opacity 200 that takes left presses.
        const std::string grf = restest::TempPath("button.grf");
        ASSERT_TRUE(restest::Compile("widget cowg 7001 \"Test Button\"\n"
                                     "int colr 0xFF2050C0\n"
                                     "int opac 200\n"
                                     "int lbdn 1\n"
                                     "int vsbl 1\n"
                                     "real xpos 20\nreal ypos 30\nreal xsiz 60\nreal ysiz 40\n",
                                     grf));
        gCString path;
        ASSERT_TRUE(CNativePath::ToString(grf.data(), grf.size(), path));
        gCFRef ref(path);
        ASSERT_EQ(m_File.Open(&ref, 1), 0);
        root = CCoWidget::CreateFromRes(kButtonID, &m_File, nullptr);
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
                      gCRect(kPaletteX, kPaletteY, kPaletteX + 160, kPaletteY + 100), 0, 0),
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

        button = std::make_unique<CQK2Button>();
        button->SetTipString(gCString(u"Mixes the paint"));
        ASSERT_EQ(button->SetupRoot(root, &target, 0, -1), 0);
        ASSERT_EQ(root->Opacity(), 200u);
        ASSERT_NE(dynamic_cast<CTimeStep*>(root->GetUserObject(0)), nullptr)
            << "a translucent root ramps";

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
        button.reset();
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

    // Puts the pointer over the button and waits until the highlight has
    // risen.
    bool PointerOnButton()
    {
        return Xdotool("mousemove " + kOverButton) &&
               Eventually(
                   [&] { return backdrop->WidgetRollover() == root && root->Opacity() == 240u; });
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
    CCoWidget* root = nullptr;
    std::unique_ptr<CQK2Button> button;
    std::unique_ptr<CQtApplicationGlue> m_pGlue;
    CMoveWatch m_Moves;
    QTimer m_Watchdog;
    bool m_fForced = false;
};

TEST_F(CButtonXvfbTest, ThePointerBrightensTheButtonRestingShowsItsTipAndAClickReportsItsPoint)
{
    m_Moves.Arm();
    ASSERT_TRUE(Xdotool("mousemove " + kOverButton));
    ASSERT_TRUE(Eventually([&] { return m_Moves.Seen(); }));
    const Clock::time_point arrived = m_Moves.At();
    Serve(1000, [&] { return root->Opacity() == 240u; });
    const double rise = MilliSecondsSince(arrived);
    ASSERT_EQ(root->Opacity(), 240u);
    EXPECT_LE(rise, 100.0) << "from the pointer's arrival to the full highlight";
    ASSERT_EQ(target.NotesOf(msgControlRolloverOn).size(), 1u);
    const std::chrono::duration<double, std::milli> told =
        target.NotesOf(msgControlRolloverOn)[0].at - arrived;
    EXPECT_LE(told.count(), 100.0) << "from the pointer's arrival to the notification";

    // The tip waits for the delay and then is asked for once.
    Serve(450 - MilliSecondsSince(arrived));
    EXPECT_TRUE(ui.m_aTooltipsAsked.empty()) << "no tip before the delay";
    Serve(600 - MilliSecondsSince(arrived));
    ASSERT_EQ(ui.m_aTooltipsAsked.size(), 1u) << "after resting 600 ms";
    EXPECT_EQ(ui.m_aTooltipsAsked[0], gCString(u"Mixes the paint"));
    Serve(600);
    EXPECT_EQ(ui.m_aTooltipsAsked.size(), 1u) << "the tip is asked for once";

    // A click where the pointer rests: one press, one click, both at the
    // pointer in the root's coordinates.
    PressThrough("click 1");
    EXPECT_FALSE(m_fForced);
    const auto presses = target.NotesOf(msgControlPressed);
    const auto clicks = target.NotesOf(msgControlClicked);
    ASSERT_EQ(presses.size(), 1u);
    ASSERT_EQ(clicks.size(), 1u);
    EXPECT_EQ(presses[0].point, gCPoint(kOverX, kOverY));
    EXPECT_EQ(clicks[0].point, gCPoint(kOverX, kOverY));
    Serve(100);
    EXPECT_EQ(target.NotesOf(msgControlClicked).size(), 1u);
    EXPECT_EQ(target.NotesOf(msgControlRolloverOn).size(), 1u) << "the highlight rose once";
    EXPECT_TRUE(target.NotesOf(msgControlRolloverOff).empty());
    EXPECT_EQ(ui.m_aTooltipsAsked.size(), 1u);
}

// However a held press ends, the press loop ends with it and reports no
// click: released after moving off the button, released far from every
// window of ours, or the window hidden while the button is still held (the
// release then never comes to us). While the button is held the loop waits
// rather than spins.
TEST_F(CButtonXvfbTest, EveryWayAHeldPressEndsEndsThePressLoopWithoutAClick)
{
    struct
    {
        const char* what;
        std::string script;
        bool hide;
    } cases[] = {
        {"released beside the button",
         "mousedown 1 sleep 1.2 mousemove " + kBesideButton + " sleep 0.1 mouseup 1", false},
        {"released far outside every window",
         "mousedown 1 sleep 1.2 mousemove " + kFarOutside + " sleep 0.1 mouseup 1", false},
        // The release comes long after the window went.
        {"the window hidden", "mousedown 1 sleep 4 mouseup 1", true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(PointerOnButton());
        target.Clear();
        double cpuAtPress = 0.0;
        Clock::time_point pressed;
        target.m_fnOnPress = [&]
        {
            pressed = Clock::now();
            cpuAtPress = ProcessCpuMilliSeconds();
            if (c.hide)
                QTimer::singleShot(300, [this] { (void)palette->ShowWindow(0); });
        };
        const SLoopEnd end = PressThrough(c.script);
        const double cpu = end.cpuMs - cpuAtPress;
        target.m_fnOnPress = nullptr;
        EXPECT_FALSE(m_fForced) << "the press loop did not end";
        ASSERT_EQ(target.NotesOf(msgControlPressed).size(), 1u);
        EXPECT_TRUE(target.NotesOf(msgControlClicked).empty());
        EXPECT_TRUE(target.NotesOf(msgControlRightPressed).empty());
        EXPECT_TRUE(target.NotesOf(msgControlRightClicked).empty());
        // Only the highlight may follow the pointer away.
        for (const auto& note : target.m_aNotes)
            EXPECT_TRUE(note.code == msgControlPressed || note.code == msgControlRolloverOff)
                << std::hex << note.code;
        const double held = std::chrono::duration<double, std::milli>(end.at - pressed).count();
        if (c.hide)
        {
            EXPECT_LT(held, 3000.0) << "the loop ended with the window, not with the release";
            continue;
        }
        EXPECT_GE(held, 1000.0);
        EXPECT_LT(cpu / held, 0.10) << cpu << " ms of processor time over " << held << " ms held";
    }
}
} // namespace buttonxvfb
