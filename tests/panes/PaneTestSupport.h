#pragma once
// What the pane tests share: an application with a scripted pointer and the
// modal-display count, a recording UI manager that owns a panel state
// manager and keeps the scales transform widgets were asked to take, a main
// window double with its backdrop, a held clock, the platform's screens and
// codecs, a Qt application on the offscreen platform for the panes' palette
// windows, and the frame and test roots compiled into a resource file of
// the test's own.
#include <QApplication>

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "CBackdrop.h"
#include "CClockService.h"
#include "CFakeMenuManager.h"
#include "CFakeUIManager.h"
#include "CHeadlessClockService.h"
#include "CHeadlessScreenService.h"
#include "CNativePath.h"
#include "CPaletteWindow.h"
#include "CQK3Pane.h"
#include "CQK3PanelStateManager.h"
#include "CQtImageCodecService.h"
#include "CScopedService.h"
#include "CScreenService.h"
#include "CVTLApp.h"
#include "CWidgetConstructor.h"
#include "CWindowDouble.h"
#include "MessageIds.h"
#include "ResourceCompiler.h"
#include "TextWidgetKinds.h"
#include "gCFRef.h"
#include "gCFile.h"
#include "gCResourceIndex.h"

namespace panetest
{
// The roots of the test resource: a plain 200 × 120 root; one whose
// placeholder (7190) has no size; one whose placeholder lies at (10, 20),
// 40 × 30.
constexpr int32_t kPlainRoot = 7100;
constexpr int32_t kEmptyPlaceholderRoot = 7101;
constexpr int32_t kPlaceholderRoot = 7102;
constexpr int32_t kPlaceholder = 7190;
constexpr uint32_t kFirstState = CQK3PanelStateManager::kFirstPersistencyID;

inline std::string Description()
{
    const std::string images = std::string(PIGMORA_TEST_DATA) + "/../../resources/images/";
    return "vers 1\n"
           "imag 130011 \"Pane Skin\" \"" +
           images + "pane-skin.png\"\n"
                    "imag 200012 \"Pane Close Picture\" \"" +
           images +
           "pane-close.png\"\n"
           "widget imwg 200000 \"Pane Platter\"\nint vsbl 1\nint opct 1\n"
           "widget wdgt 200002 \"Pane Title Bar\"\nint vsbl 1\nint opct 1\nint xszr 1\nreal xsiz 1.0\n"
           "real ysiz 22\nhier txwg \"Pane Title\" imwg \"Pane Close Box\"\n"
           "widget txwg 200010 \"Pane Title\"\ncolour colr 0xFF303038\nreal fsiz 12\nreal xpos 12\n"
           "widget imwg 200011 \"Pane Close Box\"\nstring imag \"Pane Close Picture\"\nint stim 1\n"
           "int vsbl 1\nint xpsd 1\nint xgrd 1\nreal xpos 6\nreal ypos 4\n"
           "widget wdgt 7100 \"Plain Root\"\nint vsbl 1\nreal xsiz 200\nreal ysiz 120\n"
           "widget wdgt 7101 \"Empty Placeholder Root\"\nint vsbl 1\nreal xsiz 200\nreal ysiz 120\n"
           "hier wdgt \"Empty Placeholder\"\n"
           "widget wdgt 7190 \"Empty Placeholder\"\nint vsbl 1\nreal xpos 10\nreal ypos 20\n"
           "widget wdgt 7102 \"Placeholder Root\"\nint vsbl 1\nreal xsiz 200\nreal ysiz 120\n"
           "hier wdgt \"Placeholder\"\n"
           "widget wdgt 7191 \"Placeholder\"\nint vsbl 1\nreal xpos 10\nreal ypos 20\nreal xsiz 40\n"
           "real ysiz 30\n";
}

// The application: the real one's modal-display count, with the pointer,
// buttons and held keys scripted as CAppDouble scripts them.
class CPaneApp : public CVTLApp
{
public:
    gCPoint CursorLoc() const override { return m_ptCursor; }
    long LButtonStillDown() const override { return m_fLButtonDown; }
    long RButtonStillDown() const override { return m_fRButtonDown; }
    long AnyButtonDown() const override { return m_fLButtonDown || m_fRButtonDown; }
    long AnyButtonStillDown() const override { return AnyButtonDown(); }
    long IsKeyDown(uint32_t key) const override { return m_aKeysDown.count(key) ? 1 : 0; }
    long PumpMessage() override
    {
        if (m_aScript.empty())
        {
            // A loop never waits on a pointer the script no longer moves.
            m_fLButtonDown = m_fRButtonDown = 0;
            return 0;
        }
        m_ptCursor = m_aScript.front();
        m_aScript.pop_front();
        return 0;
    }
    long AppHeartbeat() override
    {
        (void)PumpMessage();
        // What else a beat runs: a test's command that closes a pane.
        if (m_fnBeat)
            m_fnBeat();
        return CAppBase::AppHeartbeat();
    }
    long ShowErrorMessage(long code, gCString message) override
    {
        m_aErrors.push_back(code);
        m_aErrorTexts.push_back(message);
        return 0;
    }
    void SetResources(gCFile* file, gCResourceIndex* index)
    {
        m_pfileResource = file;
        m_pResourceIndex = index;
    }
    // The texts panes look up, the test's own (not owned).
    void SetStringTable(gCStringTable* table) { m_pStringTable = table; }
    // The tablet services a test gives the application (not owned; null:
    // none).
    void SetTabletServices(CTabletServices* tablet) { m_pTabletServices = tablet; }
    // How many targets application messages are offered to.
    long MessageTargetCount() const { return m_Hub.GetCount(); }
    void ShowSystemCursor() override
    {
        ++m_nSystemCursorShown;
        CVTLApp::ShowSystemCursor();
    }
    // Beats of the cursor heartbeat that moved the framework cursor (those
    // while it was stopped do nothing), and whether it runs now.
    long CursorHeartbeat() override
    {
        if (m_fCursorHeart)
            ++m_nCursorBeats;
        return CVTLApp::CursorHeartbeat();
    }
    long CursorHeartRuns() const { return m_fCursorHeart; }

    gCPoint m_ptCursor;
    int m_nSystemCursorShown = 0;
    int m_nCursorBeats = 0;
    long m_fLButtonDown = 0;
    long m_fRButtonDown = 0;
    std::set<uint32_t> m_aKeysDown;
    // The pointer's places, one per pump; the buttons go up once it ends.
    std::deque<gCPoint> m_aScript;
    std::function<void()> m_fnBeat;
    std::vector<long> m_aErrors;
    // The texts shown with them, in the same order.
    std::vector<gCString> m_aErrorTexts;
};

// The UI manager, keeping each scale a transform widget announced and
// refusing it when asked to (a scale of 200 would build a picture of
// gigabytes).
class CPaneUIManager : public CFakeUIManager
{
public:
    long ProcessData(uint32_t id, const void* data, int64_t value, long flag) override
    {
        if (id == msgTransformScaleChanging && value)
        {
            m_aScales.push_back(*reinterpret_cast<const float*>(intptr_t(value)));
            if (m_fRefuseScales)
                return 1;
        }
        return CFakeUIManager::ProcessData(id, data, value, flag);
    }
    std::vector<float> m_aScales;
    bool m_fRefuseScales = false;
};

// A pane of the test resource that counts its hooks and answers from the
// test's settings.
class CTestPane : public CQK3Pane
{
public:
    explicit CTestPane(int32_t panelID = kPlainRoot) { m_nPanelID = panelID; }
    long PrepareForShow(long, long, int64_t) override { return m_nPrepareShowAnswer; }
    long PrepareForHide(long, long, int64_t) override { return m_nPrepareHideAnswer; }
    long DoPostHideOperations(int64_t) override
    {
        ++m_nPostHide;
        return m_nPostHideAnswer;
    }
    long HideAnimationComplete() override
    {
        ++m_nHideComplete;
        return 0;
    }
    long DoPostShowOperations() override
    {
        ++m_nPostShow;
        return 0;
    }
    long ScaleChanged() override
    {
        ++m_nScaleChanged;
        return 0;
    }
    long m_nPrepareShowAnswer = 0;
    long m_nPrepareHideAnswer = 0;
    long m_nPostHideAnswer = 0;
    int m_nPostHide = 0;
    int m_nHideComplete = 0;
    int m_nPostShow = 0;
    int m_nScaleChanged = 0;
};

// The offscreen Qt application of one test, gone with the test: a test on an
// X server of its own makes its own application in the same process.
inline std::unique_ptr<QApplication> OffscreenQt()
{
    static int argc = 1;
    static char name[] = "test_panes";
    static char* argv[] = {name, nullptr};
    if (QCoreApplication::instance())
        return nullptr;
    return std::make_unique<QApplication>(argc, argv);
}

class CPaneFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_pQt = OffscreenQt();
        CWidget::ResetGestureState();
        CPaletteWindow::ResetDragState();
        ASSERT_EQ(CWidgetConstructor::RegisterWidgetKinds(), 0);
        ASSERT_EQ(textwidgets::RegisterWidgetKinds(), 0);
        const std::string grf = restest::TempPath("panes.grf");
        ASSERT_TRUE(restest::Compile(Resources(), grf));
        gCString path;
        ASSERT_TRUE(CNativePath::ToString(grf.data(), grf.size(), path));
        gCFRef ref(path);
        ASSERT_EQ(m_File.Open(&ref, 1), 0);
        ASSERT_EQ(m_Index.SetupIndex(&m_File), 0);
        app.SetResources(&m_File, &m_Index);

        app.m_pUIManager = &ui;
        ui.m_pMenuManager = &menus;
        auto states = std::make_unique<CQK3PanelStateManager>();
        m_pStates = states.get();
        ui.AdoptManager(CQK3PanelStateManager::kManagerKey, std::move(states));

        screens.m_aScreens = {gCRect(0, 0, 1280, 800)};
        window = new CWindowDouble;
        window->m_rcClientArea = gCRect(0, 0, 1000, 700);
        backdrop = new CBackdrop;
        window->AttachBackdrop(backdrop, 0);
        CAppBase::m_pMainWnd = window;
        ASSERT_EQ(backdrop->SetSize(1000, 700, 0), 0);
        backdrop->CreationComplete();
        (void)backdrop->SetWidgetRolloverEnabled(1);
        // The panes' parent takes presses, as a pod's widget does, and
        // passes them on to the panes.
        parent = new CWidget;
        (void)parent->EnableEvent(CWidget::kEventButtonL | CWidget::kEventButtonR, 0);
        (void)parent->SetVisibility(1, 0);
        (void)parent->SetSize(1000, 700, 0);
        ASSERT_EQ(backdrop->AddChild(parent, 0), 0);
    }
    void TearDown() override
    {
        app.m_fnBeat = nullptr;
        m_aPanes.clear();
        ui.DeleteRemovedPanels();
        while (CBackdrop::TopModal())
            (void)backdrop->EndModal();
        CBackdrop::m_aModality.RemoveAll();
        CAppBase::m_pMainWnd = nullptr;
        delete window;
        app.SetResources(nullptr, nullptr);
        (void)m_File.Close();
        CWidget::ResetGestureState();
        // Windows the panes closed go before the application does.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        m_pQt.reset();
    }

    // What the test's resource file holds.
    virtual std::string Resources() const { return Description(); }

    // A pane set up into the parent, or into a window of its own.
    CTestPane* Make(bool ownWindow, int32_t panelID = kPlainRoot, uint32_t persistencyID = kFirstState,
                    void (*before)(CTestPane&) = nullptr)
    {
        auto pane = std::make_unique<CTestPane>(panelID);
        pane->m_nPersistencyID = int32_t(persistencyID);
        if (before)
            before(*pane);
        const long r = pane->SetupRoot(&target, ownWindow ? nullptr : parent, 0);
        EXPECT_EQ(r, 0);
        if (r)
            return nullptr;
        m_aPanes.push_back(std::move(pane));
        return m_aPanes.back().get();
    }
    void Advance(uint64_t ms) { clock.AdvanceMilliSeconds(ms); }
    long ModalDisplays() const { return app.m_nModalDisplays; }

    std::unique_ptr<QApplication> m_pQt;
    CPaneApp app;
    CPaneUIManager ui;
    CScopedUIModule m_Module{&ui};
    CRecordingModule backbone;
    CScopedBackboneModule m_Backbone{&backbone};
    CFakeMenuManager menus;
    CHeadlessClockService clock{uint64_t(1) << 40};
    CScopedService<CClockService> m_InstallClock{&clock};
    CHeadlessScreenService screens;
    CScopedService<CScreenService> m_InstallScreens{&screens};
    CQtImageCodecService codecs;
    CScopedService<CImageCodecService> m_InstallCodecs{&codecs};
    CRecordingModule target;
    gCFile m_File;
    gCResourceIndex m_Index;
    CQK3PanelStateManager* m_pStates = nullptr;
    CWindowDouble* window = nullptr;
    CBackdrop* backdrop = nullptr;
    CWidget* parent = nullptr;
    std::vector<std::unique_ptr<CTestPane>> m_aPanes;
};
} // namespace panetest
