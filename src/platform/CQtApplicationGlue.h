#pragma once
#include <QObject>
#include <QStringList>
#include <QTimer>

#include <cstdint>

#include "gCArray.h"
#include "gCString.h"

class CAppQt;
class QAction;
class QMenu;
class QMenuBar;
class QTabletEvent;

// The application's glue to the Qt application, in place of an application
// delegate: it starts the application object (CAppQt::MacMain) when the
// event loop first runs, with the documents named on the command line;
// drives the idle step with a precise 0.01 s timer, which rests while the
// step has nothing to do (CIdleBeat) and takes up its pace again with the
// next event Qt delivers; routes documents opened later to the application
// (message 0xF1000304); answers termination
// requests; ends tooltips when the application is hidden or loses the
// focus; keeps the cursor usable while a menu is open; passes menu updates,
// validation and choices to the command system's menu manager; and tells
// the application which stylus is in proximity.
//
// One per Qt application, made after it; Current() is the one alive. Main
// thread only.
class CQtApplicationGlue : public QObject
{
public:
    CQtApplicationGlue();
    ~CQtApplicationGlue() override;
    CQtApplicationGlue(const CQtApplicationGlue&) = delete;
    CQtApplicationGlue& operator=(const CQtApplicationGlue&) = delete;

    static CQtApplicationGlue* Current();
    // The application object, when it is Qt's.
    static CAppQt* App();

    // The documents of the command line (the arguments after the program's
    // name that Qt left), as absolute paths.
    static gCArray<gCString> FilesOf(const QStringList& arguments);

    // --- Launching ---
    // The launch: the documents are opened first (OpenFiles) when there are
    // any, then launching is finished (DidFinishLaunching).
    void Launch(const gCArray<gCString>& files);
    // Installs the timer unless it is installed; while the application has
    // not started (or its start failed and it is not closing), starts it
    // without documents.
    void DidFinishLaunching();
    // Installs the timer unless it is installed; starts the application with
    // the documents when it has not started, otherwise offers them as
    // message 0xF1000304 (the application object takes them).
    void OpenFiles(const gCArray<gCString>& files);

    // --- The idle timer ---
    void InstallEventTimer();
    bool IsTimerActive() const { return m_Timer.isActive(); }
    // The wait the timer keeps between two beats now, in milliseconds.
    int TimerInterval() const { return m_Timer.interval(); }
    // One beat: the idle step, then the wait before the next one as its
    // needs and the last event say (CIdleBeat::Wait).
    void Beat();
    // Any event Qt delivers: the beat takes up its pace at once.
    void EventArrived();

    // --- Termination ---
    // False when the application's DoOSShutDown answers 4 (cancel).
    bool ShouldTerminate();
    // Asks ShouldTerminate; when the application may end, stops the timer
    // and has the Qt event loop return the code. Answers whether it ends.
    bool Terminate(int code);
    // Stops the timer.
    void WillTerminate();

    // --- The application hidden or inactive: the tooltip goes, and every
    // button counts as up (its release will not reach us). ---
    void ApplicationDeactivated();

    // --- Menus ---
    // Hears the menu's showing, hiding and choices (a CQtMenu does it
    // itself).
    void AttachMenu(QMenu* menu);
    // A menu is about to show: menu tracking starts with the first open
    // menu, the command system rebuilds the menu and every item is
    // validated.
    void MenuWillShow(QMenu* menu);
    // A menu went; tracking ends with the last one.
    void MenuDidHide(QMenu* menu);
    // The cursor is shown while menus are tracked; the application counts
    // the tracking.
    void MenuStartTracking();
    void MenuEndTracking();
    // Ticks and enables the item as the menu manager says; the first
    // validation of a pass first clears the manager's custom data. Without
    // a menu manager every item is enabled. Answers whether it is enabled.
    bool ValidateMenuItem(QMenu* menu, QAction* action);
    // Runs the item of a framework menu through the menu manager; items of
    // other menus do nothing.
    void MenuAction(QMenu* menu, QAction* action);
    // The menu bar is pressed: its own items (those that open no menu) are
    // validated with menu id -1. No menu opens for them, so unless a pass
    // was running they make a pass of their own.
    void ValidateMenuBar(QMenuBar* bar);
    // An item of the bar's own was chosen: it runs through the menu manager
    // as an item of the bar (menu id 0, no handler). Choices in the bar's
    // menus are theirs.
    void MenuBarAction(QMenuBar* bar, QAction* action);

    // --- The stylus ---
    // A stylus came into or left proximity: the eraser flag follows its
    // pointer type and a new stylus is told to the application.
    void TabletProximity(const QTabletEvent& event);
    uint64_t StylusID() const { return m_nStylusID; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Sets the timer's wait unless it was stopped.
    void Pace(uint64_t wait);

    QTimer m_Timer;
    // On CTimer's clock: the last event delivered, the last beat that was
    // needed.
    uint64_t m_nLastEvent = 0;
    uint64_t m_nLastBusy = 0;
    long m_nOpenMenus = 0;
    long m_fCursorWasVisible = 1;
    uint64_t m_nStylusID = 0;
};
