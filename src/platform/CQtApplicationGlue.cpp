#include "CQtApplicationGlue.h"
#include "CPaletteWindow.h"

#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMenu>
#include <QMenuBar>
#include <QPointingDevice>
#include <QSessionManager>
#include <QTabletEvent>

#include "CAppQt.h"
#include "CIdleBeat.h"
#include "CQK3MenuManagerFace.h"
#include "CQK3UIManagerFace.h"
#include "CQtMenu.h"
#include "CTestLog.h"
#include "CTabletPoint.h"
#include "CTimer.h"
#include "CWindowBase.h"

namespace
{
CQtApplicationGlue* g_pGlue = nullptr;

// The registered UI module's menu manager, or null.
CQK3MenuManagerFace* MenuManager()
{
    auto* ui = dynamic_cast<CQK3UIManagerFace*>(gCCmdTarget::m_pUIModule);
    return ui ? ui->m_pMenuManager : nullptr;
}
} // namespace

CQtApplicationGlue::CQtApplicationGlue()
{
    g_pGlue = this;
    m_Timer.setTimerType(Qt::PreciseTimer);
    m_Timer.setInterval(int(CIdleBeat::kPeriod));
    connect(&m_Timer, &QTimer::timeout, this, [this] { Beat(); });
    if (QCoreApplication* application = QCoreApplication::instance())
        application->installEventFilter(this);
    if (auto* gui = qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
    {
        connect(gui, &QGuiApplication::applicationStateChanged, this,
                [this](Qt::ApplicationState state)
                {
                    CWindowBase::m_fActive = state == Qt::ApplicationActive ? 1 : 0;
                    // The tooltip ends first: a palette that is up when the
                    // application goes comes back with it, and the tip must
                    // not.
                    if (state != Qt::ApplicationActive)
                        ApplicationDeactivated();
                    // Palettes hide while another application is in front.
                    CPaletteWindow::ApplicationStateChanged(CWindowBase::m_fActive);
                });
        // The session asks before it ends the application.
        connect(gui, &QGuiApplication::commitDataRequest, this,
                [this](QSessionManager& manager)
                {
                    if (!ShouldTerminate())
                        manager.cancel();
                });
    }
}

CQtApplicationGlue::~CQtApplicationGlue()
{
    m_Timer.stop();
    if (QCoreApplication* application = QCoreApplication::instance())
        application->removeEventFilter(this);
    if (g_pGlue == this)
        g_pGlue = nullptr;
}

CQtApplicationGlue* CQtApplicationGlue::Current()
{
    return g_pGlue;
}

CAppQt* CQtApplicationGlue::App()
{
    return dynamic_cast<CAppQt*>(CAppBase::m_pApp);
}

gCArray<gCString> CQtApplicationGlue::FilesOf(const QStringList& arguments)
{
    gCArray<gCString> files;
    for (qsizetype k = 1; k < arguments.size(); ++k)
    {
        if (arguments[k].isEmpty())
            continue;
        const QString path = QFileInfo(arguments[k]).absoluteFilePath();
        gCString file;
        file.CopySystemString(reinterpret_cast<const char16_t*>(path.utf16()), long(path.size()));
        if (files.Add(file))
            break;
    }
    return files;
}

// ---------------------------------------------------------------------------
// Launching

void CQtApplicationGlue::Launch(const gCArray<gCString>& files)
{
    if (files.GetSize() > 0)
        OpenFiles(files);
    DidFinishLaunching();
}

void CQtApplicationGlue::DidFinishLaunching()
{
    CAppQt* app = App();
    if (!app)
        return;
    if (!app->IsEventTimerInstalled())
        InstallEventTimer();
    // A start that failed has ended the application: it is not tried again.
    if (app->GetStartupState() < 2 && !app->IsAppClosing())
        app->MacMain(gCArray<gCString>());
}

void CQtApplicationGlue::OpenFiles(const gCArray<gCString>& files)
{
    CAppQt* app = App();
    if (!app)
        return;
    if (!app->IsEventTimerInstalled())
        InstallEventTimer();
    if (app->GetStartupState() == 0)
        app->MacMain(files);
    else
    {
        // The message is handled before PassMessage returns and only reads
        // the list, so the caller's list is passed as it is.
        app->PassMessage(CAppQt::kMsgOpenFiles, app, uint64_t(reinterpret_cast<uintptr_t>(&files)));
    }
}

// ---------------------------------------------------------------------------
// The idle timer and termination

void CQtApplicationGlue::InstallEventTimer()
{
    if (CAppQt* app = App())
        app->SetEventTimerInstalled(1);
    m_nLastEvent = CTimer::MilliSeconds();
    m_Timer.start(int(CIdleBeat::kPeriod));
}

void CQtApplicationGlue::Beat()
{
    CAppQt* app = App();
    const uint64_t start = CTimer::MilliSeconds();
    // While events come the step's own work is all there is: its needs are
    // asked only once they have stopped.
    const bool ask = start >= m_nLastEvent + CIdleBeat::kAfterEvent;
    const uint64_t due = app ? app->IdleTick(ask) : CIdleBeat::kNow;
    const uint64_t now = CTimer::MilliSeconds();
    if (due <= now + CIdleBeat::kPeriod)
        m_nLastBusy = now;
    Pace(CIdleBeat::Wait(now, m_nLastEvent, m_nLastBusy, due));
}

void CQtApplicationGlue::Pace(uint64_t wait)
{
    // A stopped timer stays stopped: the application has ended it.
    const int interval = int(wait);
    if (m_Timer.isActive() && m_Timer.interval() != interval)
        m_Timer.start(interval);
}

void CQtApplicationGlue::EventArrived()
{
    m_nLastEvent = CTimer::MilliSeconds();
    if (m_Timer.isActive() && m_Timer.interval() != int(CIdleBeat::kPeriod))
        m_Timer.start(int(CIdleBeat::kPeriod));
}

bool CQtApplicationGlue::ShouldTerminate()
{
    CAppQt* app = App();
    return !(app && app->DoOSShutDown() == 4);
}

bool CQtApplicationGlue::Terminate(int code)
{
    if (!ShouldTerminate())
        return false;
    WillTerminate();
    QCoreApplication::exit(code);
    return true;
}

void CQtApplicationGlue::WillTerminate()
{
    m_Timer.stop();
}

void CQtApplicationGlue::ApplicationDeactivated()
{
    CAppQt* app = App();
    if (!app)
        return;
    // A button held when another application takes over is released
    // there, out of our sight: the press loops must not wait for it.
    app->ReleaseAllButtons();
    // The same for keys: a loop that lasts while a key is held ends.
    app->ReleaseAllKeys();
    if (app->m_pUIManager)
        app->m_pUIManager->EndToolTip(1, 0);
}

// ---------------------------------------------------------------------------
// Menus

void CQtApplicationGlue::AttachMenu(QMenu* menu)
{
    if (!menu)
        return;
    connect(menu, &QMenu::aboutToShow, this, [this, menu] { MenuWillShow(menu); });
    connect(menu, &QMenu::aboutToHide, this, [this, menu] { MenuDidHide(menu); });
    connect(menu, &QMenu::triggered, this, [this, menu](QAction* action) { MenuAction(menu, action); });
}

void CQtApplicationGlue::MenuWillShow(QMenu* menu)
{
    if (m_nOpenMenus++ == 0)
        MenuStartTracking();
    auto* ours = dynamic_cast<CQtMenu*>(menu);
    if (CQK3MenuManagerFace* manager = MenuManager(); manager && ours)
        manager->UpdateMenuBeforeDisplay(long(ours->MenuID()), ours);
    for (QAction* action : menu->actions())
        if (!action->isSeparator() && !action->menu())
            ValidateMenuItem(menu, action);
}

void CQtApplicationGlue::MenuDidHide(QMenu*)
{
    if (m_nOpenMenus > 0 && --m_nOpenMenus == 0)
        MenuEndTracking();
}

void CQtApplicationGlue::MenuStartTracking()
{
    CAppQt* app = App();
    if (!app)
        return;
    m_fCursorWasVisible = app->IsSystemCursorVisible();
    if (!m_fCursorWasVisible)
        app->ShowSystemCursor();
    ++app->m_nMenuTrackingCount;
}

void CQtApplicationGlue::MenuEndTracking()
{
    CAppQt* app = App();
    if (!app)
        return;
    if (!m_fCursorWasVisible)
        app->HideSystemCursor();
    if (app->m_nMenuTrackingCount > 0)
        --app->m_nMenuTrackingCount;
    if (CQK3MenuManagerFace* manager = MenuManager())
        manager->m_fValidationPass = 0;
}

bool CQtApplicationGlue::ValidateMenuItem(QMenu* menu, QAction* action)
{
    CQK3MenuManagerFace* manager = MenuManager();
    if (!manager || !action)
    {
        // Before the command system is up every item may be chosen.
        if (action)
            action->setEnabled(true);
        return true;
    }
    if (!manager->m_fValidationPass)
    {
        manager->ClearCustomData();
        manager->m_fValidationPass = 1;
    }
    auto* ours = dynamic_cast<CQtMenu*>(menu);
    const long menuID = ours ? long(ours->MenuID()) : -1;
    const uint32_t tag = CQtMenu::TagOf(action);
    const bool ticked = manager->IsItemTicked(menuID, tag) != 0;
    const bool enabled = manager->IsItemDisabled(menuID, tag) == 0;
    action->setCheckable(ticked || action->isChecked());
    action->setChecked(ticked);
    action->setEnabled(enabled);
    return enabled;
}

void CQtApplicationGlue::MenuAction(QMenu* menu, QAction* action)
{
    // Qt tells a parent menu of its submenus' choices too.
    if (!menu || !action || !menu->actions().contains(action))
        return;
    auto* ours = dynamic_cast<CQtMenu*>(menu);
    if (!ours)
        return;
    if (CTestLog::IsOn())
        CTestLog::Line(QStringLiteral("menuchoice %1 %2").arg(ours->MenuID()).arg(CQtMenu::TagOf(action)).toUtf8().constData());
    if (CQK3MenuManagerFace* manager = MenuManager())
        manager->HandleMenuMessage(ours->MenuID(), long(CQtMenu::TagOf(action)), ours->Handler());
}

void CQtApplicationGlue::ValidateMenuBar(QMenuBar* bar)
{
    if (!bar)
        return;
    CQK3MenuManagerFace* manager = MenuManager();
    const bool passRunning = manager && manager->m_fValidationPass;
    for (QAction* action : bar->actions())
        if (!action->isSeparator() && !action->menu())
            ValidateMenuItem(nullptr, action);
    if (manager && !passRunning)
        manager->m_fValidationPass = 0;
}

void CQtApplicationGlue::MenuBarAction(QMenuBar* bar, QAction* action)
{
    // Qt tells the bar of its menus' choices too.
    if (!bar || !action || action->menu() || !bar->actions().contains(action))
        return;
    if (CQK3MenuManagerFace* manager = MenuManager())
        manager->HandleMenuMessage(0, long(CQtMenu::TagOf(action)), nullptr);
}

// ---------------------------------------------------------------------------
// The stylus

void CQtApplicationGlue::TabletProximity(const QTabletEvent& event)
{
    CTabletPoint::m_fInverted = event.pointerType() == QPointingDevice::PointerType::Eraser ? 1 : 0;
    const QPointingDevice* device = event.pointingDevice();
    const uint64_t id = device ? uint64_t(device->uniqueId().numericId()) : 0;
    if (id == 0 || id == m_nStylusID)
        return;
    m_nStylusID = id;
    if (CAppBase* app = CAppBase::m_pApp)
        app->StylusIDChanged(id);
}

bool CQtApplicationGlue::eventFilter(QObject* watched, QEvent* event)
{
    // Whatever Qt delivers may be the start of something the beat serves;
    // only the beat's own timer is none.
    if (watched != &m_Timer)
        EventArrived();
    if (watched == QCoreApplication::instance() &&
        (event->type() == QEvent::TabletEnterProximity || event->type() == QEvent::TabletLeaveProximity))
        TabletProximity(*static_cast<QTabletEvent*>(event));
    return QObject::eventFilter(watched, event);
}
