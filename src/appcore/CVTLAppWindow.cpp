// The application's main window and its first painting.
#include <algorithm>

#include "BackbonePayload.h"
#include "CBackdrop.h"
#include "CProjectInfo.h"
#include "CQtWindow.h"
#include "CStartupUIManager.h"
#include "CVTLApp.h"
#include "CVTLBackbone.h"
#include "CWidget.h"
#include "MessageIds.h"
#include "gCAppUtils.h"
#include "gCFolderRef.h"

namespace
{
using BackbonePayload::AsValue;

// Settings of the store that the window's start reads.
constexpr uint32_t kSettingScratchFolder = 0xFF004201;
constexpr uint32_t kSettingGenerations = 0xFF004202;
constexpr uint32_t kSettingMultiThread = 0xFF004200;
constexpr uint32_t kSettingExportQuality = 0xFF003F95;
constexpr uint32_t kGenerationMaximum = 26;

// The main screen's rectangle, the first screen's when there is no window.
gCRect MainScreen()
{
    gCRect rect;
    gDesktopRect(rect, nullptr);
    return rect;
}

// The screen that holds the point; the main screen when none does.
gCRect ScreenAt(gCPoint point)
{
    gCRect rect = MainScreen();
    gDesktopRectForPoint(rect, point, 0);
    return rect;
}
} // namespace

CVTLApp::SWindowPlan CVTLApp::PlanAppWindow(const SWindowSettings* settings)
{
    SWindowPlan plan;
    const SWindowSettings none;
    const SWindowSettings& saved = settings ? *settings : none;
    long w = saved.m_ptSize.x, h = saved.m_ptSize.y;
    if (!settings || w < 100 || h < 100)
    {
        const gCRect screen = MainScreen();
        if (screen.Width() > 1280 && screen.Height() > 1024)
            w = 1280, h = 1024;
        else
        {
            w = CWidget::R(float(screen.Width()) * 0.9f);
            h = CWidget::R(float(screen.Height()) * 0.9f);
        }
    }
    plan.m_ptRememberedSize = gCPoint(int32_t(w), int32_t(h));
    w = std::clamp(w, 400L, 10000L);
    h = std::clamp(h, 300L, 10000L);

    // Onto the screen under the window's centre.
    const long x = saved.m_ptPosition.x, y = saved.m_ptPosition.y;
    const gCRect screen = ScreenAt(gCPoint(int32_t((2 * x + w) >> 1), int32_t((2 * y + h) >> 1)));
    gCRect rect(int32_t(x), int32_t(y), int32_t(x + std::min<long>(w, screen.Width())),
                int32_t(y + std::min<long>(h, screen.Height())));
    if (rect.right > screen.right)
        rect.Offset(screen.right - rect.right, 0);
    if (rect.left < screen.left)
        rect.Offset(screen.left - rect.left, 0);
    if (rect.bottom > screen.bottom)
        rect.Offset(0, screen.bottom - rect.bottom);
    if (rect.top < screen.top)
        rect.Offset(0, screen.top - rect.top);
    if (rect.left >= rect.right || rect.top >= rect.bottom)
    {
        rect = gCRect(0, 0, 1024, 768);
        plan.m_fUsePosition = false;
    }
    else
        plan.m_fUsePosition = saved.m_fPositionFound && rect.left <= screen.right && rect.top <= screen.bottom &&
                              rect.right >= screen.left && rect.bottom >= screen.top;
    plan.m_rcWindow = rect;

    gCPoint painting(rect.Width(), rect.Height());
    if (saved.m_fFullScreen)
    {
        const gCRect full = ScreenAt(gCPoint((rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2));
        painting = gCPoint(full.Width(), full.Height());
    }
    plan.m_ptPainting = gCPoint(std::min(std::max(painting.x, 100), 1280), std::min(std::max(painting.y, 100), 1024));

    plan.m_nFlags = CWindowBase::kResizable;
    if (saved.m_fFullScreen)
        plan.m_nFlags |= CWindowBase::kFullScreen;
    if (!plan.m_fUsePosition)
        plan.m_nFlags |= CWindowBase::kCentreH | CWindowBase::kCentreV;
    return plan;
}

long CVTLApp::CreateAppWindow(CBackdrop* backdrop)
{
    (void)SetSplashString(3000000208);
    if (!backdrop)
        return 24;
    CStartupUIManager* ui = UIManager();
    SWindowSettings settings;
    const bool store = ui && ui->HasSettingsStore();
    if (store)
    {
        settings.m_ptSize = ui->PersistedPoint(0xFF003F86, gCPoint(-1, -1), nullptr);
        settings.m_fFullScreen = ui->PersistedLong(0xFF003021, 0, nullptr);
        bool found = false;
        settings.m_ptPosition = ui->PersistedPoint(0xFF003F87, gCPoint(-1, -1), &found);
        settings.m_fPositionFound = found;
        const gCString scratch = ui->PersistedString(kSettingScratchFolder);
        if (!scratch.IsEmpty())
        {
            gCFolderRef folder;
            if (!folder.SetReference(scratch))
                (void)SetBackboneData(msgScratchFolder, this, AsValue(&folder)); // stored as given
        }
        const long generations = ui->PersistedLong(kSettingGenerations, -1, nullptr);
        if (generations >= 0)
        {
            uint32_t limit = std::min(uint32_t(generations), kGenerationMaximum);
            (void)SetBackboneData(msgGenerationLimit, this, AsValue(&limit)); // stored as given
        }
        // Written with the interface state on every orderly end; without it
        // the painter's choice would last only until the next start.
        bool threadsFound = false;
        const long threads = ui->PersistedLong(kSettingMultiThread, 1, &threadsFound);
        if (threadsFound)
            CAppBase::m_fMultiThreadEnabled = threads ? 1 : 0;
        // Kept as the fraction the exporters scale to 0..100; one outside
        // that range was not written by us, and the default stays.
        bool qualityFound = false;
        const float quality = ui->PersistedReal(kSettingExportQuality, m_rExportQuality, &qualityFound);
        if (qualityFound && quality >= 0.0f && quality <= 1.0f)
            m_rExportQuality = quality;
    }
    const SWindowPlan plan = PlanAppWindow(store ? &settings : nullptr);
    if (ui)
        ui->SetWindowSize(gCRPoint(float(plan.m_ptRememberedSize.x), float(plan.m_ptRememberedSize.y)));

    CProjectInfo first;
    first.m_nWidth = plan.m_ptPainting.x;
    first.m_nHeight = plan.m_ptPainting.y;
    first.m_csName = AppString(3000000530);
    if (IsMissingText(first.m_csName))
        first.m_csName = gCString(u"Untitled");
    first.m_nUnits = ui ? int32_t(ui->MeasurementUnit()) : 0;
    // A painting the backbone cannot make leaves the window empty, not shut.
    (void)SetBackboneData(msgCreateProject, this, AsValue(&first));

    const gCRect& rect = plan.m_rcWindow;
    const long r = MakeWindow(backdrop, -1, plan.m_nFlags, gCRPoint(float(rect.Width()), float(rect.Height())),
                              gCRPoint(float(rect.left), float(rect.top)), nullptr, 1);
    if (r)
    {
        if (r != 4)
            (void)ShowErrorMessage(r, gCString(u"Error creating a new Pigmora window."));
        if (m_pUIManager)
        {
            if (gCCmdTarget::m_pUIModule == m_pUIManager)
                gCCmdTarget::SetUIModule(nullptr);
            delete m_pUIManager;
            m_pUIManager = nullptr;
        }
        return r;
    }
    (void)RegisterDropTargetTypes();
    (void)SetBackboneData(msgFitView, this, 0); // a notice to the canvas
    if (m_pMainWnd)
        m_pMainWnd->SetSysKeyOverride(1);
    if (!settings.m_fFullScreen && ui)
        ui->SetWindowSize(gCRPoint(float(rect.Width()), float(rect.Height())));
    // What was invalidated while the window was made is drawn now, before
    // the splash lets events run.
    (void)backdrop->PassRedraw();
    (void)SetSplashString(-1);
    return 0;
}

long CVTLApp::RegisterDropTargetTypes()
{
    if (auto* window = dynamic_cast<CQtWindow*>(CWindowBase::AppWindow()))
        window->AcceptFileDrops(1);
    return 0;
}
