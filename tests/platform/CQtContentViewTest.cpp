#include <QApplication>
#include <QDropEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPointingDevice>
#include <QTabletEvent>
#include <QTimer>
#include <QUrl>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <unistd.h>

#include "CAppQt.h"
#include "CAppWindow.h"
#include "CQtApplicationGlue.h"
#include "CQtContentView.h"
#include "CQtEventQueue.h"
#include "CQtTabletFeed.h"
#include "CQtWindowController.h"
#include "CTabletServices.h"
#include "QtTestSupport.h"
#include "CShortcutManagerBase.h"
#include "RecordingBackdrop.h"

// Qt's input events given to a window's content view, as the window system
// gives them, and what reaches the window's handlers.
namespace
{
using Log = std::vector<std::string>;

// Takes the dropped files.
class CDropApp : public CAppQt
{
public:
    long OSFilesDropped(const gCArray<gCString>& paths) override
    {
        for (long k = 0; k < paths.GetSize(); ++k)
            m_aDropped.push_back(std::u16string(paths[k].c_str(), size_t(paths[k].GetLength())));
        return 0;
    }
    void StylusIDChanged(uint64_t id) override { m_aStyluses.push_back(id); }
    std::vector<std::u16string> m_aDropped;
    std::vector<uint64_t> m_aStyluses;
};

class CQtContentViewTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        app.InitServices();
        window = static_cast<CAppWindow*>(app.NewWindow());
        backdrop = new CRecordingBackdrop;
        window->AttachBackdrop(backdrop, 0);
        ASSERT_EQ(window->MakeWindow(CWindowBase::kResizable, gCRPoint(300, 200), gCRPoint(0, 0), gCString(), 0), 1);
        CAppBase::m_pMainWnd = window;
        window->ShowWindow(1);
        view = window->m_pController->View();
        ASSERT_NE(view, nullptr);
    }
    void TearDown() override { app.DoSystemQuit(); }

    void Key(QEvent::Type type, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier,
             const QString& text = QString())
    {
        QKeyEvent event(type, key, modifiers, text);
        QCoreApplication::sendEvent(view, &event);
    }
    void Press(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier, const QString& text = QString())
    {
        Key(QEvent::KeyPress, key, modifiers, text);
        Key(QEvent::KeyRelease, key, modifiers, text);
    }
    void Mouse(QEvent::Type type, QPointF at, Qt::MouseButton button, Qt::MouseButtons buttons,
               Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QMouseEvent event(type, at, view->mapToGlobal(at), button, buttons, modifiers);
        QCoreApplication::sendEvent(view, &event);
    }
    Log& Events() { return backdrop->m_aLog; }

    QApplication application{g_argc, g_argv};
    CDropApp app;
    CAppWindow* window = nullptr;
    CRecordingBackdrop* backdrop = nullptr;
    CQtContentView* view = nullptr;
};

TEST_F(CQtContentViewTest, KeysArriveAsTheCharacterTypedOrTheFrameworksCode)
{
    Press(Qt::Key_A, Qt::NoModifier, "a");
    Press(Qt::Key_A, Qt::ShiftModifier, "A");
    Press(Qt::Key_Left);
    Press(Qt::Key_PageDown);
    Press(Qt::Key_F1);
    Press(Qt::Key_F20);
    Press(Qt::Key_Backspace, Qt::NoModifier, "\b");
    Press(Qt::Key_Delete, Qt::NoModifier, "\x7f");
    Press(Qt::Key_Tab, Qt::NoModifier, "\t");
    Press(Qt::Key_Escape, Qt::NoModifier, "\x1b");
    Press(Qt::Key_Return, Qt::NoModifier, "\r");
    Press(Qt::Key_Space, Qt::NoModifier, " ");
    Press(Qt::Key_Shift, Qt::ShiftModifier);
    EXPECT_EQ(Events(), Log({"key 97", "key 65", "key 4294967040", "key 4294967047", "key 4294967048",
                             "key 4294967067", "key 8", "key 127", "key 9", "key 27", "key 13", "key 32"}));
}

TEST_F(CQtContentViewTest, WithCommandHeldTheKeysOwnCharacterArrivesNotTheControlCharacter)
{
    // The texts X11 gives with Ctrl held.
    const struct
    {
        int key;
        Qt::KeyboardModifiers modifiers;
        const char* text;
        const char* arrives;
    } cases[] = {
        {Qt::Key_A, Qt::ControlModifier, "\x01", "key 97"},
        {Qt::Key_J, Qt::ControlModifier | Qt::ShiftModifier, "\n", "key 74"},
        {Qt::Key_C, Qt::ControlModifier, "\x03", "key 99"},
        {Qt::Key_V, Qt::ControlModifier | Qt::ShiftModifier, "\x16", "key 86"},
        {Qt::Key_5, Qt::ControlModifier, "5", "key 53"},
        {Qt::Key_Delete, Qt::ControlModifier, "\x7f", "key 127"},
        {Qt::Key_Left, Qt::ControlModifier, "", "key 4294967040"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.arrives);
        Events().clear();
        Press(c.key, c.modifiers, QString::fromLatin1(c.text));
        EXPECT_EQ(Events(), Log({c.arrives}));
    }
}

TEST_F(CQtContentViewTest, TheHeldKeysAndModifiersFollowQtAtOnce)
{
    Key(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, "a");
    Key(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, " ");
    Key(QEvent::KeyPress, Qt::Key_Escape);
    EXPECT_EQ(app.IsKeyDown('A'), 1);
    EXPECT_EQ(app.IsKeyDown('a'), 1);
    EXPECT_EQ(app.IsKeyDown(143), 1);
    EXPECT_EQ(app.IsKeyDown(27), 1);
    // An unknown code, and a code the table has that is not down.
    EXPECT_EQ(app.IsKeyDown(300), 0);
    EXPECT_EQ(app.IsKeyDown(128), 0);
    EXPECT_EQ(app.IsKeyDown('B'), 0);
    // A repeat of the held key is not its release.
    QKeyEvent repeat(QEvent::KeyRelease, Qt::Key_A, Qt::NoModifier, "a", true);
    QCoreApplication::sendEvent(view, &repeat);
    EXPECT_EQ(app.IsKeyDown('A'), 1);
    Key(QEvent::KeyRelease, Qt::Key_A, Qt::NoModifier, "a");
    EXPECT_EQ(app.IsKeyDown('A'), 0);

    struct
    {
        Qt::KeyboardModifiers modifiers;
        long shift, command, option, control;
    } cases[] = {
        {Qt::ShiftModifier, 1, 0, 0, 0},
        {Qt::ControlModifier, 0, 1, 0, 0},
        {Qt::AltModifier, 0, 0, 1, 0},
        {Qt::MetaModifier, 0, 0, 0, 1},
    };
    for (const auto& c : cases)
    {
        Mouse(QEvent::MouseMove, QPointF(5, 5), Qt::NoButton, Qt::NoButton, c.modifiers);
        EXPECT_EQ(app.IsShiftKeyDown(), c.shift);
        EXPECT_EQ(app.IsCtrlKeyDown(), c.command);
        EXPECT_EQ(app.IsAltKeyDown(), c.option);
        EXPECT_EQ(app.IsMenuKeyDown(), c.control);
    }
    // The keyboard went elsewhere: nothing is held any more.
    app.ReleaseAllKeys();
    EXPECT_EQ(app.IsKeyDown(143), 0);
}

TEST_F(CQtContentViewTest, PressesMovesAndReleasesReachTheHandlersWithTheirButtons)
{
    Mouse(QEvent::MouseButtonPress, QPointF(10.7, 20.2), Qt::LeftButton, Qt::LeftButton);
    EXPECT_EQ(app.LButtonDown(), 1);
    CTabletPoint sample;
    app.TabletServices()->GetMacData(sample);
    EXPECT_EQ(sample.m_rX, 10.0f);
    EXPECT_EQ(sample.m_rPressure, 1.0f) << "a mouse presses fully";
    Mouse(QEvent::MouseMove, QPointF(12, 22), Qt::NoButton, Qt::LeftButton);
    Mouse(QEvent::MouseButtonRelease, QPointF(12, 22), Qt::LeftButton, Qt::NoButton);
    EXPECT_EQ(app.AnyButtonDown(), 0);

    Mouse(QEvent::MouseButtonPress, QPointF(30, 40), Qt::MiddleButton, Qt::MiddleButton);
    EXPECT_EQ(app.MButtonDown(), 1) << "the middle button is the middle button";
    EXPECT_EQ(app.LButtonDown() + app.RButtonDown(), 0);
    Mouse(QEvent::MouseButtonRelease, QPointF(30, 40), Qt::MiddleButton, Qt::NoButton);
    EXPECT_EQ(app.MButtonDown(), 0);

    Mouse(QEvent::MouseButtonPress, QPointF(50, 60), Qt::RightButton, Qt::RightButton);
    EXPECT_EQ(app.RButtonDown(), 1);
    Mouse(QEvent::MouseButtonRelease, QPointF(50, 60), Qt::RightButton, Qt::NoButton);

    // A drag whose press never came brings its press first.
    Mouse(QEvent::MouseMove, QPointF(70, 80), Qt::NoButton, Qt::LeftButton);
    Mouse(QEvent::MouseButtonRelease, QPointF(71, 80), Qt::LeftButton, Qt::NoButton);
    EXPECT_EQ(Events(), Log({"L down 10,20", "move 12,22", "L up 12,22", "M down 30,40", "M up 30,40", "R down 50,60",
                             "R up 50,60", "L down 70,80", "move 70,80", "L up 71,80"}));
}

// A held button whose release can never reach us counts as up, so that
// the loops waiting for it end: when the window holding the press is
// hidden (the window system then gives the pointer to whatever lies
// beneath), and when another application takes the front. Another window
// going leaves the press alone.
TEST_F(CQtContentViewTest, AHeldButtonIsUpOnceItsReleaseCanNoLongerReachUs)
{
    CQtApplicationGlue glue;
    auto* other = static_cast<CAppWindow*>(app.NewWindow());
    ASSERT_EQ(other->MakeWindow(CWindowBase::kResizable, gCRPoint(100, 100), gCRPoint(400, 0), gCString(), 0), 1);
    struct
    {
        const char* what;
        std::function<void()> meanwhile;
        long stillDown;
    } cases[] = {
        {"another window hidden", [&] { (void)other->ShowWindow(1), (void)other->ShowWindow(0); }, 1},
        {"the window holding the press hidden", [&] { window->ShowWindow(0); }, 0},
        {"the application no longer in front", [&] { glue.ApplicationDeactivated(); }, 0},
    };
    for (const auto& c : cases)
    {
        window->ShowWindow(1);
        Mouse(QEvent::MouseButtonPress, QPointF(10, 20), Qt::LeftButton, Qt::LeftButton);
        ASSERT_EQ(app.LButtonStillDown(), 1) << c.what;
        c.meanwhile();
        EXPECT_EQ(app.LButtonStillDown(), c.stillDown) << c.what;
        EXPECT_EQ(app.AnyButtonDown(), c.stillDown) << c.what;
        Mouse(QEvent::MouseButtonRelease, QPointF(10, 20), Qt::LeftButton, Qt::NoButton);
    }
    // A window whose click is over holds no press: hiding it leaves the
    // press held in another window alone.
    window->ShowWindow(1);
    other->ShowWindow(1);
    Mouse(QEvent::MouseButtonPress, QPointF(10, 20), Qt::RightButton, Qt::RightButton);
    Mouse(QEvent::MouseButtonRelease, QPointF(10, 20), Qt::RightButton, Qt::NoButton);
    CQtContentView* otherView = other->m_pController->View();
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(5, 5), otherView->mapToGlobal(QPointF(5, 5)), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(otherView, &press);
    window->ShowWindow(0);
    EXPECT_EQ(app.LButtonStillDown(), 1) << "a press held in the other window";
    other->ShowWindow(0);
    EXPECT_EQ(app.LButtonStillDown(), 0);
}

TEST_F(CQtContentViewTest, APlainMouseStoresASampleWithoutPressureAndAPenOneWithItsOwn)
{
    QPointingDevice pen(QStringLiteral("pen"), 3, QInputDevice::DeviceType::Stylus, QPointingDevice::PointerType::Pen,
                        QInputDevice::Capability::Position | QInputDevice::Capability::Pressure, 1, 2, QString(),
                        QPointingDeviceUniqueId::fromNumericId(43));
    auto penDown = [&](QPointF at, float pressure)
    {
        QTabletEvent sample(QEvent::TabletPress, &pen, at, view->mapToGlobal(at), pressure, 0, 0, 0, 0, 0,
                            Qt::NoModifier, Qt::LeftButton, Qt::LeftButton);
        QCoreApplication::sendEvent(view, &sample);
        QMouseEvent made(QEvent::MouseButtonPress, at, view->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                         Qt::NoModifier, &pen);
        QCoreApplication::sendEvent(view, &made);
        QMouseEvent up(QEvent::MouseButtonRelease, at, view->mapToGlobal(at), Qt::LeftButton, Qt::NoButton,
                       Qt::NoModifier, &pen);
        QCoreApplication::sendEvent(view, &up);
    };
    CTabletServices& tablet = *app.TabletServices();
    CTabletPoint point;
    // A pen, then the mouse, then the pen again, each after a flush.
    penDown(QPointF(10, 20), 0.3f);
    EXPECT_EQ(tablet.GetPoint(point), 0);
    EXPECT_FLOAT_EQ(point.m_rPressure, 0.3f);
    EXPECT_EQ(point.m_rX, 10.0f);
    tablet.FlushQueue();
    Mouse(QEvent::MouseButtonPress, QPointF(30, 40), Qt::LeftButton, Qt::LeftButton);
    Mouse(QEvent::MouseButtonRelease, QPointF(30, 40), Qt::LeftButton, Qt::NoButton);
    EXPECT_EQ(tablet.GetPoint(point), 1) << "a plain mouse has no pressure";
    EXPECT_EQ(point.m_rX, 30.0f);
    tablet.FlushQueue();
    EXPECT_EQ(tablet.GetPoint(point), 1);
    penDown(QPointF(50, 60), 0.8f);
    EXPECT_EQ(tablet.GetPoint(point), 0);
    EXPECT_FLOAT_EQ(point.m_rPressure, 0.8f);
}

TEST_F(CQtContentViewTest, AMetaClickIsARightClickAndStoresNoSample)
{
    CTabletPoint before;
    app.TabletServices()->GetMacData(before);
    Mouse(QEvent::MouseButtonPress, QPointF(15, 25), Qt::LeftButton, Qt::LeftButton, Qt::MetaModifier);
    EXPECT_EQ(app.RButtonDown(), 1);
    EXPECT_EQ(app.LButtonDown(), 0);
    Mouse(QEvent::MouseButtonRelease, QPointF(15, 25), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    EXPECT_EQ(Events(), Log({"R down 15,25", "R up 15,25"}));
    CTabletPoint after;
    app.TabletServices()->GetMacData(after);
    EXPECT_EQ(after.m_rPressure, before.m_rPressure);
}

TEST_F(CQtContentViewTest, AWheelNotchIsFiveUnitsAgainstItsDirection)
{
    struct
    {
        int angleY;
        const char* expected;
    } cases[] = {
        {168, "wheel 0,-5 at 40,50"},  // 1.4 notches
        {-60, "wheel 0,5 at 40,50"},   // -0.5
        {120, "wheel 0,-5 at 40,50"},
        {-240, "wheel 0,10 at 40,50"},
        {40, "wheel 0,0 at 40,50"},    // a third of a notch
    };
    for (const auto& c : cases)
    {
        Events().clear();
        QWheelEvent event(QPointF(40.9, 50.1), view->mapToGlobal(QPointF(40.9, 50.1)), QPoint(), QPoint(0, c.angleY),
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(view, &event);
        EXPECT_EQ(Events(), Log({c.expected})) << c.angleY;
    }
}

// Takes the keys it is told to.
class CTakingShortcuts : public CShortcutManagerBase
{
public:
    long ProcessShortcut(uint32_t key, long shift, long control, long) override
    {
        m_aOffered.push_back(key);
        m_aShift.push_back(shift);
        m_aControl.push_back(control);
        return key == m_nTaken ? 2 : 0;
    }
    std::vector<uint32_t> m_aOffered;
    std::vector<long> m_aShift;
    std::vector<long> m_aControl;
    uint32_t m_nTaken = 0;
};

TEST_F(CQtContentViewTest, TheShortcutManagerSeesEveryKeyFirst)
{
    CTakingShortcuts shortcuts;
    app.m_pShortcutManager = &shortcuts;
    shortcuts.m_nTaken = 'S';
    Press(Qt::Key_S, Qt::ControlModifier, "\x13");
    Press(Qt::Key_D, Qt::NoModifier, "d");
    shortcuts.m_nTaken = 9;
    Press(Qt::Key_Tab, Qt::NoModifier, "\t");
    Press(Qt::Key_Right);
    EXPECT_EQ(shortcuts.m_aOffered, std::vector<uint32_t>({'S', 'D', 9, 0xFFFFFF01}));
    EXPECT_EQ(shortcuts.m_aControl.front(), 1) << "Command is held while the key is offered";
    EXPECT_EQ(app.IsKeyDown(133), 0) << "and let go after it";
    EXPECT_EQ(shortcuts.m_fShortcutConsumed, 0);
    EXPECT_EQ(Events(), Log({"key 100", "key 4294967041"}));
    app.m_pShortcutManager = nullptr;
}

// A busy program handles Ctrl+Shift+Z after the hand has let go of all
// three keys: it is still a redo, not a Z.
TEST_F(CQtContentViewTest, AQueuedKeyIsOfferedWithTheModifiersHeldWhenItWentDown)
{
    CTakingShortcuts shortcuts;
    app.m_pShortcutManager = &shortcuts;
    {
        CQtEventQueue::CPumping running;
        Key(QEvent::KeyPress, Qt::Key_Control, Qt::NoModifier);
        Key(QEvent::KeyPress, Qt::Key_Shift, Qt::ControlModifier);
        Key(QEvent::KeyPress, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier, "\x1a");
        Key(QEvent::KeyRelease, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier, "\x1a");
        Key(QEvent::KeyRelease, Qt::Key_Shift, Qt::ControlModifier | Qt::ShiftModifier);
        Key(QEvent::KeyRelease, Qt::Key_Control, Qt::ControlModifier);
    }
    EXPECT_EQ(app.IsShiftKeyDown(), 0) << "the keys are up as far as the keyboard goes";
    CQtEventQueue::Instance().Drain();
    ASSERT_EQ(shortcuts.m_aOffered, std::vector<uint32_t>({'Z'}));
    EXPECT_EQ(shortcuts.m_aShift.front(), 1);
    EXPECT_EQ(shortcuts.m_aControl.front(), 1);
    EXPECT_EQ(app.IsShiftKeyDown(), 0);
    EXPECT_EQ(app.IsCtrlKeyDown(), 0);
    app.m_pShortcutManager = nullptr;
}

TEST_F(CQtContentViewTest, AModalWidgetInTheWindowKeepsItsKeysFromTheShortcuts)
{
    CTakingShortcuts shortcuts;
    app.m_pShortcutManager = &shortcuts;
    shortcuts.m_nTaken = 'S';
    backdrop->m_fModalUp = 1;
    Press(Qt::Key_S, Qt::NoModifier, "s");
    EXPECT_TRUE(shortcuts.m_aOffered.empty());
    EXPECT_EQ(Events(), Log({"key 115"})) << "the key goes to the window's widgets instead";
    backdrop->m_fModalUp = 0;
    Press(Qt::Key_S, Qt::NoModifier, "s");
    EXPECT_EQ(shortcuts.m_aOffered, std::vector<uint32_t>({'S'}));
    app.m_pShortcutManager = nullptr;
}

TEST_F(CQtContentViewTest, AKeyStaysQueuedWhileANestedLoopPumpsForTheMouse)
{
    Mouse(QEvent::MouseButtonPress, QPointF(5, 5), Qt::LeftButton, Qt::LeftButton);
    // What the user does while the press is being handled: still in Qt's
    // queue when the handler's loop pumps.
    QCoreApplication::postEvent(view, new QKeyEvent(QEvent::KeyPress, Qt::Key_X, Qt::NoModifier, "x"));
    QCoreApplication::postEvent(view, new QMouseEvent(QEvent::MouseMove, QPointF(6, 6), view->mapToGlobal(QPointF(6, 6)),
                                                      Qt::NoButton, Qt::LeftButton, Qt::NoModifier));
    QCoreApplication::postEvent(view,
                                new QMouseEvent(QEvent::MouseButtonRelease, QPointF(7, 7),
                                                view->mapToGlobal(QPointF(7, 7)), Qt::LeftButton, Qt::NoButton,
                                                Qt::NoModifier));
    // The press's handler loops until the button comes up; each pump takes
    // one drag or release and leaves the key.
    EXPECT_EQ(app.PumpMessage(), 0);
    EXPECT_EQ(Events(), Log({"L down 5,5", "move 6,6"}));
    EXPECT_EQ(app.IsKeyDown('X'), 1) << "the key is down though it waits";
    EXPECT_EQ(app.PumpMessage(), 0);
    EXPECT_EQ(Events(), Log({"L down 5,5", "move 6,6", "L up 7,7"}));
    EXPECT_EQ(app.PumpMessage(), 0);
    EXPECT_EQ(Events().size(), 3u);
    ASSERT_EQ(CQtEventQueue::Instance().Count(), 1);
    EXPECT_EQ(CQtEventQueue::Instance().Events().front().kind, SQtInputEvent::kKeyDown);

    CQtEventQueue::Instance().Drain();
    EXPECT_EQ(Events().back(), "key 120");
    EXPECT_EQ(CQtEventQueue::Instance().Count(), 0);
}

// A quick stroke reaches us from the window system all at once, while the
// press's handler still loops: the loop must go on seeing the button held
// until it has taken every drag and the release's turn comes, or the
// stroke would end at its first point.
TEST_F(CQtContentViewTest, APressLoopSeesTheButtonHeldUntilTheQueuedReleasesTurn)
{
    Mouse(QEvent::MouseButtonPress, QPointF(5, 5), Qt::LeftButton, Qt::LeftButton);
    {
        CQtEventQueue::CPumping running;
        Mouse(QEvent::MouseMove, QPointF(6, 6), Qt::NoButton, Qt::LeftButton);
        Mouse(QEvent::MouseMove, QPointF(7, 7), Qt::NoButton, Qt::LeftButton);
        Mouse(QEvent::MouseButtonRelease, QPointF(8, 8), Qt::LeftButton, Qt::NoButton);
    }
    EXPECT_EQ(app.LButtonStillDown(), 1) << "the release waits behind two drags";
    EXPECT_EQ(app.PumpMessage(), 0);
    EXPECT_EQ(app.PumpMessage(), 0);
    EXPECT_EQ(app.LButtonStillDown(), 1);
    EXPECT_EQ(Events(), Log({"L down 5,5", "move 6,6", "move 7,7"}));
    EXPECT_EQ(app.PumpMessage(), 0);
    EXPECT_EQ(app.LButtonStillDown(), 0);
    EXPECT_EQ(Events().back(), "L up 8,8");

    // A release that is dropped with the queue, or that can no longer reach
    // us at all, still ends the loop; queued drags do not press it again.
    struct
    {
        const char* what;
        bool flush;
    } cases[] = {{"flushed", true}, {"lost", false}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        Mouse(QEvent::MouseButtonPress, QPointF(5, 5), Qt::LeftButton, Qt::LeftButton);
        {
            CQtEventQueue::CPumping running;
            Mouse(QEvent::MouseMove, QPointF(6, 6), Qt::NoButton, Qt::LeftButton);
            if (c.flush)
                Mouse(QEvent::MouseButtonRelease, QPointF(8, 8), Qt::LeftButton, Qt::NoButton);
        }
        EXPECT_EQ(app.LButtonStillDown(), 1);
        if (c.flush)
            app.TabletServices()->FlushQueue();
        else
            app.ReleaseAllButtons();
        EXPECT_EQ(app.LButtonStillDown(), 0);
        EXPECT_EQ(app.PumpMessage(), 0);
        EXPECT_EQ(app.LButtonStillDown(), 0);
    }
}

// A click and an Option-drag a busy program handles after the hand has
// let go and moved on: the press's handler loops until the release, then
// asks where the pointer is (is the release on the control?) and which
// modifiers are held. It is answered from the events it has taken, in the
// order the hand made them; once the press is handled, from the hand.
TEST_F(CQtContentViewTest, APressHandledLateSeesThePointerAndModifiersOfItsOwnEvents)
{
    std::vector<long> altWhileHeld;
    gCPoint released;
    long altAtRelease = -1;
    backdrop->m_fnPressed = [&]
    {
        while (app.LButtonStillDown())
        {
            EXPECT_EQ(app.PumpMessage(), 0);
            altWhileHeld.push_back(app.IsAltKeyDown());
        }
        released = app.CursorLoc();
        altAtRelease = app.IsAltKeyDown();
    };
    {
        CQtEventQueue::CPumping running;
        Key(QEvent::KeyPress, Qt::Key_Alt, Qt::NoModifier);
        Mouse(QEvent::MouseButtonPress, QPointF(5, 5), Qt::LeftButton, Qt::LeftButton, Qt::AltModifier);
        Mouse(QEvent::MouseMove, QPointF(20, 20), Qt::NoButton, Qt::LeftButton, Qt::AltModifier);
        Mouse(QEvent::MouseButtonRelease, QPointF(20, 20), Qt::LeftButton, Qt::NoButton, Qt::AltModifier);
        Key(QEvent::KeyRelease, Qt::Key_Alt, Qt::AltModifier);
        Mouse(QEvent::MouseMove, QPointF(90, 90), Qt::NoButton, Qt::NoButton);
    }
    CQtEventQueue::Instance().Drain();
    EXPECT_EQ(altWhileHeld, std::vector<long>({1, 1}));
    const QPoint release = view->mapToGlobal(QPoint(20, 20));
    EXPECT_EQ(released.x, release.x());
    EXPECT_EQ(released.y, release.y());
    EXPECT_EQ(altAtRelease, 1);
    EXPECT_EQ(app.IsAltKeyDown(), 0) << "handled, the press leaves the hand's own state";

    // A modifier pressed while the press is held and nothing of it waits:
    // seen at once, as a stroke's constraint key must be.
    std::vector<long> shiftWhileHeld;
    backdrop->m_fnPressed = [&]
    {
        shiftWhileHeld.push_back(app.IsShiftKeyDown());
        Key(QEvent::KeyPress, Qt::Key_Shift, Qt::NoModifier);
        shiftWhileHeld.push_back(app.IsShiftKeyDown());
        QCoreApplication::postEvent(view, new QMouseEvent(QEvent::MouseButtonRelease, QPointF(7, 7),
                                                          view->mapToGlobal(QPointF(7, 7)), Qt::LeftButton,
                                                          Qt::NoButton, Qt::ShiftModifier));
        while (app.LButtonStillDown())
            EXPECT_EQ(app.PumpMessage(), 0);
    };
    Mouse(QEvent::MouseButtonPress, QPointF(5, 5), Qt::LeftButton, Qt::LeftButton);
    EXPECT_EQ(shiftWhileHeld, std::vector<long>({0, 1}));
    backdrop->m_fnPressed = nullptr;
}

// The keys go; of the mouse events, what a press loop left behind goes,
// and a click the hand made after it stays to be handled.
TEST_F(CQtContentViewTest, FlushingDropsTheQueuedKeysAndTheMouseEventsBeforeTheNextPress)
{
    {
        CQtEventQueue::CPumping running;
        Press(Qt::Key_Q, Qt::NoModifier, "q");
        Mouse(QEvent::MouseMove, QPointF(4, 4), Qt::NoButton, Qt::LeftButton);
        Mouse(QEvent::MouseButtonRelease, QPointF(4, 4), Qt::LeftButton, Qt::NoButton);
        Mouse(QEvent::MouseButtonPress, QPointF(5, 5), Qt::LeftButton, Qt::LeftButton);
        Mouse(QEvent::MouseButtonRelease, QPointF(5, 5), Qt::LeftButton, Qt::NoButton);
        EXPECT_EQ(CQtEventQueue::Instance().Count(), 6);
        app.FlushKeyboard();
        EXPECT_EQ(CQtEventQueue::Instance().Count(), 4);
        app.TabletServices()->FlushQueue();
        ASSERT_EQ(CQtEventQueue::Instance().Count(), 2);
        EXPECT_EQ(CQtEventQueue::Instance().Events().front().kind, SQtInputEvent::kLeftDown);
        (void)CQtEventQueue::Instance().DropMouse();
    }
    CTabletPoint point;
    EXPECT_EQ(app.TabletServices()->GetPoint(point), 0);
    EXPECT_EQ(point.m_rPressure, 0.0f);
    EXPECT_TRUE(Events().empty());
}

TEST_F(CQtContentViewTest, DroppedFilesGoToTheApplicationAsAList)
{
    window->AcceptFileDrops(1);
    EXPECT_TRUE(view->acceptDrops());
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile("/tmp/a%b.ptg"), QUrl::fromLocalFile("/tmp/c d.png")});
    QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    // (Qt hands a drop only to the target of a drag in progress.)
    static_cast<QObject*>(view)->event(&drop);
    EXPECT_TRUE(drop.isAccepted());
    EXPECT_EQ(app.m_aDropped, std::vector<std::u16string>({u"/tmp/a%b.ptg", u"/tmp/c d.png"}));
}

TEST_F(CQtContentViewTest, AStylusInProximityIsToldOnceAndItsSamplesAreStoredAsTheyCome)
{
    CQtApplicationGlue glue;
    QPointingDevice eraser(QStringLiteral("pen"), 1, QInputDevice::DeviceType::Stylus,
                           QPointingDevice::PointerType::Eraser, QInputDevice::Capability::Position |
                           QInputDevice::Capability::Pressure, 1, 2, QString(),
                           QPointingDeviceUniqueId::fromNumericId(42));
    auto proximity = [&](QEvent::Type type, const QPointingDevice* device)
    {
        QTabletEvent event(type, device, QPointF(), QPointF(), 0, 0, 0, 0, 0, 0, Qt::NoModifier, Qt::NoButton,
                           Qt::NoButton);
        QCoreApplication::sendEvent(QCoreApplication::instance(), &event);
    };
    proximity(QEvent::TabletEnterProximity, &eraser);
    EXPECT_EQ(CTabletPoint::m_fInverted, 1);
    proximity(QEvent::TabletLeaveProximity, &eraser);
    EXPECT_EQ(app.m_aStyluses, std::vector<uint64_t>({42})) << "the same stylus is told once";
    EXPECT_EQ(glue.StylusID(), 42u);

    // A sample of the hovering stylus is stored as it comes, before any
    // mouse event, in the window's pixels as the mouse's are, wherever the
    // window is on the desktop.
    QTabletEvent point(QEvent::TabletMove, &eraser, QPointF(3.6, 4.2), QPointF(1003.6, 504.2), 0.25, 30, 0, 0, 90,
                       0, Qt::NoModifier, Qt::NoButton, Qt::NoButton);
    QCoreApplication::sendEvent(view, &point);
    CTabletPoint sample;
    app.TabletServices()->GetMacData(sample);
    EXPECT_FLOAT_EQ(sample.m_rPressure, 0.25f);
    EXPECT_FLOAT_EQ(sample.m_rRotation, 0.25f);
    EXPECT_FLOAT_EQ(sample.m_rTiltAltitude, 0.5f);
    EXPECT_EQ(sample.m_rX, 3.0f);
    EXPECT_EQ(sample.m_rY, 4.0f);
    EXPECT_TRUE(Events().empty()) << "no handler for a tablet sample";
    // With the button held, the stroke's samples come in order with its
    // mouse events: a tablet event alone stores nothing ahead of them.
    QTabletEvent held(QEvent::TabletMove, &eraser, QPointF(50, 60), QPointF(1050, 560), 0.75, 0, 0, 0, 0, 0,
                      Qt::NoModifier, Qt::NoButton, Qt::LeftButton);
    QCoreApplication::sendEvent(view, &held);
    app.TabletServices()->GetMacData(sample);
    EXPECT_EQ(sample.m_rX, 3.0f);
    EXPECT_FLOAT_EQ(sample.m_rPressure, 0.25f);
    CTabletPoint::m_fInverted = 0;
}

TEST_F(CQtContentViewTest, TheTestTabletsLinesReachTheWindowAsAStylusWithItsIdAndPressure)
{
    CQtApplicationGlue glue;
    const std::filesystem::path path =
        std::filesystem::temp_directory_path() / ("content-tablet-feed-" + std::to_string(getpid()));
    const QPoint origin = view->mapToGlobal(QPoint(0, 0));
    auto write = [&](const char* verb, int x, int y, const char* rest)
    {
        std::ofstream out(path, std::ios::app);
        out << verb << ' ' << origin.x() + x << ' ' << origin.y() + y << ' ' << rest << '\n';
    };
    std::filesystem::remove(path);
    CQtTabletFeed feed(QString::fromStdString(path.string()));
    write("press", 10, 20, "0.4 77 pen");
    EXPECT_EQ(feed.Poll(), 1);
    CTabletPoint point;
    EXPECT_EQ(app.TabletServices()->GetPoint(point), 0);
    EXPECT_FLOAT_EQ(point.m_rPressure, 0.4f);
    write("move", 30, 40, "0.6 77 pen");
    write("release", 30, 40, "0 77 pen");
    EXPECT_EQ(feed.Poll(), 2);
    EXPECT_EQ(app.m_aStyluses, std::vector<uint64_t>({77}));
    EXPECT_EQ(Events(), Log({"L down 10,20", "move 30,40", "L up 30,40"}));
    EXPECT_EQ(app.LButtonStillDown(), 0);
    std::filesystem::remove(path);
}

TEST_F(CQtContentViewTest, TheSpecialKeysMapToTheSystemsCharactersAndKeyCodes)
{
    EXPECT_EQ(CQtContentView::SystemKeyOf(Qt::Key_Left), 0xF702u);
    EXPECT_EQ(CQtContentView::SystemKeyOf(Qt::Key_Insert), 0xF746u);
    EXPECT_EQ(CQtContentView::SystemKeyOf(Qt::Key_F12), 0xF70Fu);
    EXPECT_EQ(CQtContentView::SystemKeyOf(Qt::Key_A), 0u);
    EXPECT_EQ(CQtContentView::KeyStateCodeOf(Qt::Key_7, false), uint32_t('7'));
    EXPECT_EQ(CQtContentView::KeyStateCodeOf(Qt::Key_7, true), 0u) << "the keypad's digits are other keys";
    EXPECT_EQ(CQtContentView::KeyStateCodeOf(Qt::Key_F12, false), 163u);
    EXPECT_EQ(CQtContentView::KeyStateCodeOf(Qt::Key_Return, false), 136u);
    EXPECT_EQ(CQtContentView::KeyStateCodeOf(Qt::Key_Enter, false), 13u);
    EXPECT_EQ(CQtContentView::KeyStateCodeOf(Qt::Key_Print, false), 0u);
}
} // namespace

// A click while a long operation shows its progress: the progress lets the
// windows repaint, and the click runs once the operation has returned,
// never inside it (a second save inside the first).
TEST_F(CQtContentViewTest, AClickDuringAProgressWaitsUntilTheOperationReturns)
{
    {
        // The operation runs inside the handling of an earlier event.
        CQtEventQueue::CPumping operation;
        Mouse(QEvent::MouseButtonPress, QPointF(10, 20), Qt::LeftButton, Qt::LeftButton);
        Mouse(QEvent::MouseButtonRelease, QPointF(10, 20), Qt::LeftButton, Qt::NoButton);
        for (int k = 0; k < 100; ++k)
            EXPECT_EQ(app.PumpWindowEvents(), 0);
        EXPECT_TRUE(Events().empty());
        EXPECT_EQ(CQtEventQueue::Instance().Count(), 2);
    }
    CQtEventQueue::Instance().Drain();
    EXPECT_EQ(Events(), Log({"L down 10,20", "L up 10,20"}));
}
