#include <gtest/gtest.h>

#include <algorithm>

#include "BackdropTestSupport.h"
#include "CHeadlessScreenService.h"
#include "CImage.h"
#include "CImage8.h"
#include "CProjectInfo.h"
#include "CScopedService.h"
#include "CScreenService.h"
#include "MessageIds.h"
#include "gCFile.h"
#include "gCMemFile.h"

using namespace appcoretest;

namespace
{
class CVTLBackdropTest : public CBackdropTest
{
};

// Scripts the pointer and the left button for the grip's loop: the button
// stays down while positions remain.
class CPointerApp : public CTestApp
{
public:
    gCPoint CursorLoc() const override { return m_aPath.empty() ? m_ptLast : m_aPath.front(); }
    long LButtonStillDown() const override
    {
        auto* self = const_cast<CPointerApp*>(this);
        if (self->m_fStarted && !self->m_aPath.empty())
        {
            self->m_ptLast = self->m_aPath.front();
            self->m_aPath.erase(self->m_aPath.begin());
        }
        self->m_fStarted = true;
        return m_aPath.empty() ? 0 : 1;
    }
    std::vector<gCPoint> m_aPath;
    gCPoint m_ptLast;
    bool m_fStarted = false;
};
} // namespace

TEST_F(CVTLBackdropTest, SetUpHandsOutTheHostsFillsTheWindowWithTheCanvasAreaAndMarksTheInterfaceReady)
{
    SetUpInterface(640, 480);
    CWidget* canvasArea = m_pBackdrop->FindByID(CVTLBackdrop::kInterfaceRootID);
    ASSERT_NE(canvasArea, nullptr);
    EXPECT_EQ(m_pBackdrop->m_pInterfaceRoot, canvasArea);
    EXPECT_EQ(canvasArea->ClientRect(), gCRect(0, 0, 640, 480));
    EXPECT_EQ(m_Spine.m_XFormOverlay.m_pHost, m_pBackdrop->FindByID(CVTLBackdrop::kOverlayHostID));
    ASSERT_EQ(m_Spine.m_XFormOverlay.m_aImages.size(), 3u);
    EXPECT_NE(m_Spine.m_XFormOverlay.m_aImages[0], nullptr);
    EXPECT_NE(m_Spine.m_XFormOverlay.m_aImages[1], nullptr);
    EXPECT_EQ(m_Spine.m_XFormOverlay.m_aImages[2], nullptr);
    EXPECT_EQ(m_Spine.CountOf(msgSetupPrinting), 1);
    EXPECT_EQ(m_pApp->m_fInterfaceReady, 1);
    // The grip lies on top, in the bottom right corner.
    ASSERT_NE(m_pBackdrop->m_pResizeGrip, nullptr);
    EXPECT_EQ(m_pBackdrop->Child(0), m_pBackdrop->m_pResizeGrip);
    EXPECT_EQ(m_pBackdrop->m_pResizeGrip->ClientRect().right, 640);
    EXPECT_EQ(m_pBackdrop->m_pResizeGrip->ClientRect().bottom, 480);
    EXPECT_NE(m_pBackdrop->PanelContainer(), nullptr);
    // The canvas area, both hosts: presses right after a button click do
    // not count there.
    EXPECT_EQ(m_pBackdrop->m_awgNoRepeatPress.GetSize(), 3);
}

// The transform frame and the symmetry guide are drawn anywhere on the view:
// a host smaller than the canvas area clips them (a host of no size never
// draws at all), however the window is sized.
TEST_F(CVTLBackdropTest, TheOverlayAndSymmetryHostsCoverTheWholeCanvasAreaAtEverySize)
{
    SetUpInterface(640, 480);
    for (const gCPoint size : {gCPoint(640, 480), gCPoint(1296, 810), gCPoint(300, 900)})
    {
        SCOPED_TRACE(testing::Message() << size.x << "x" << size.y);
        ASSERT_EQ(m_pBackdrop->SetSize(size.x, size.y, 0), 0);
        for (uint32_t id : {CVTLBackdrop::kOverlayHostID, CVTLBackdrop::kSymmetryHostID})
        {
            SCOPED_TRACE(id);
            CWidget* host = m_pBackdrop->FindByID(id);
            ASSERT_NE(host, nullptr);
            EXPECT_EQ(host->ClientRect(), gCRect(0, 0, size.x, size.y));
            EXPECT_NE(host->Visible(), 0);
        }
    }
}

TEST_F(CVTLBackdropTest, AMissingRequiredChildEndsTheSetUpWith22BeforeTheLaterSteps)
{
    for (uint32_t id : {CVTLBackdrop::kInterfaceRootID, CVTLBackdrop::kOverlayHostID, CVTLBackdrop::kSymmetryHostID})
    {
        SCOPED_TRACE(id);
        auto* backdrop = new CTestBackdrop;
        ASSERT_EQ(backdrop->GetFromRes(gCString(u"Pigmora"), m_pApp->GetResourceFile(), m_pApp->GetResourceIndex()), 0);
        ASSERT_EQ(backdrop->RemoveChildByID(id, 0), 0);
        m_pApp->m_fInterfaceReady = 0;
        EXPECT_EQ(backdrop->SetupInterface(), 22);
        EXPECT_EQ(backdrop->m_pResizeGrip, nullptr);
        EXPECT_EQ(m_pApp->m_fInterfaceReady, 0);
        delete backdrop;
    }
}

TEST_F(CVTLBackdropTest, ResizingKeepsThirtyPixelsAndMapsOfTheNewSize)
{
    SetUpInterface();
    ASSERT_EQ(m_pBackdrop->SetSize(10, 10, 0), 0);
    EXPECT_EQ(m_pBackdrop->Width(), 30);
    EXPECT_EQ(m_pBackdrop->Height(), 30);
    ASSERT_TRUE(m_pBackdrop->m_pEdgeMap && m_pBackdrop->m_pMarqueeBits);
    EXPECT_EQ(m_pBackdrop->m_pEdgeMap->GetWidth(), 30);
    EXPECT_EQ(m_pBackdrop->m_pEdgeMap->GetHeight(), 30);
    EXPECT_EQ(m_pBackdrop->m_pMarqueeBits->GetWidth(), 1);
    EXPECT_EQ(m_pBackdrop->m_pMarqueeBits->GetHeight(), 30);
    ASSERT_EQ(m_pBackdrop->SetSize(65, 40, 0), 0);
    EXPECT_EQ(m_pBackdrop->m_pMarqueeBits->GetWidth(), 3);
    // The window does not fill the desktop: the UI manager remembers it.
    EXPECT_EQ(m_UI.WindowSize(), gCRPoint(65, 40));
}

TEST_F(CVTLBackdropTest, TheCanvasPointAtTheWindowCentreStaysThereAndAFirstSizeAsksNothing)
{
    ASSERT_EQ(m_pBackdrop->SetupInterface(), 0);
    ASSERT_EQ(m_pBackdrop->Width(), 0);
    m_Spine.StoreSetting(msgSetViewOrigin, gCPoint(-100, 40));
    ASSERT_EQ(m_pBackdrop->SetSize(400, 300, 0), 0);
    EXPECT_EQ(m_Spine.CountOf(msgSetViewOrigin), 0);
    // The view's corner lay 300, 110 from the centre (200, 150).
    ASSERT_EQ(m_pBackdrop->SetSize(801, 500, 0), 0);
    EXPECT_EQ(m_Spine.CountOf(msgSetViewOrigin), 2);
    EXPECT_EQ(m_Spine.Setting<gCPoint>(msgSetViewOrigin), gCPoint(400 - 300, 250 - 110));
}

TEST_F(CVTLBackdropTest, TheToggleFillsTheDesktopOrRestoresANormalWindow)
{
    CHeadlessScreenService screens;
    screens.m_aScreens = {gCRect(0, 0, 1920, 1200)};
    CScopedService<CScreenService> install(&screens);
    SetUpInterface(1000, 700);
    ASSERT_EQ(m_pBackdrop->ToggleWindowSize(), 0);
    ASSERT_EQ(m_pWindow->m_aFitted.size(), 1u);
    EXPECT_EQ(m_pWindow->m_aFitted[0].flags, CWindowBase::kFullScreen);
    EXPECT_EQ(m_pWindow->m_aFitted[0].size, gCRPoint(-1, -1));

    struct SCase
    {
        gCPoint backdrop;
        gCRPoint saved;
        gCRPoint restored;
        gCRPoint remembered;
    };
    const SCase cases[] = {
        // Not wider than 1024: 90 %, at least 480 high, whatever was saved.
        {{1000, 500}, {300, 200}, {900, 480}, {300, 200}},
        // A saved size that fits the desktop is used.
        {{1920, 1200}, {1500, 900}, {1500, 900}, {1500, 900}},
        // One as wide or high as the desktop gives way to 90 %, stored.
        {{2000, 1200}, {2000, 1200}, {1800, 1080}, {1800, 1080}},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.backdrop.x);
        m_pWindow->m_fFullScreen = 0;
        ASSERT_EQ(m_pBackdrop->SetSize(c.backdrop.x, c.backdrop.y, 0), 0);
        m_UI.SetWindowSize(c.saved);
        m_pWindow->m_fFullScreen = 1;
        m_pWindow->m_rcClientArea = gCRect(0, 0, c.backdrop.x, c.backdrop.y);
        m_pWindow->m_aFitted.clear();
        ASSERT_EQ(m_pBackdrop->ToggleWindowSize(), 0);
        ASSERT_EQ(m_pWindow->m_aFitted.size(), 1u);
        EXPECT_EQ(m_pWindow->m_aFitted[0].flags, CWindowBase::kCentreH | CWindowBase::kCentreV);
        EXPECT_EQ(m_pWindow->m_aFitted[0].size, c.restored);
        EXPECT_EQ(m_UI.WindowSize(), c.remembered);
    }
}

TEST_F(CVTLBackdropTest, TheGripResizesWithThePointerAndStopsAt200)
{
    // The grip's loop reads the application's pointer: this test's app.
    m_pApp.reset();
    auto app = std::make_unique<CPointerApp>();
    ASSERT_EQ(app->InitResFile(), 0);
    auto* backdrop = new CTestBackdrop;
    ASSERT_EQ(backdrop->GetFromRes(gCString(u"Pigmora"), app->GetResourceFile(), app->GetResourceIndex()), 0);
    auto* window = new CWindowDouble;
    (void)window->AttachBackdrop(backdrop, 0);
    CAppBase::m_pMainWnd = window;
    m_UI.SetBackdrop(backdrop);
    ASSERT_EQ(backdrop->SetupInterface(), 0);
    window->m_nWidth = 800;
    window->m_nHeight = 600;
    window->m_rcClientArea = gCRect(50, 60, 850, 660);
    app->m_aPath = {gCPoint(1000, 900), gCPoint(1000, 900), gCPoint(1100, 950), gCPoint(300, 890)};
    CWidget* handled = nullptr;
    gCPoint at(0, 0);
    EXPECT_EQ(CVTLBackdrop::OSXResizeClick(backdrop, backdrop->m_pResizeGrip, handled, at), 0);
    ASSERT_EQ(window->m_aPlaced.size(), 2u);
    EXPECT_EQ(window->m_aPlaced[0], gCRect(50, 60, 50 + 900, 60 + 650));
    EXPECT_EQ(window->m_aPlaced[1], gCRect(50, 60, 50 + 200, 60 + 590));
    EXPECT_EQ(CBackdrop::TopModal(), nullptr);
}

TEST_F(CVTLBackdropTest, TheTitleIsThePaintingsNameElseTheProductAndItsVersion)
{
    CProjectInfo painting;
    m_Spine.m_pProjectInfo = &painting;
    struct SCase
    {
        const char16_t* name;
        const char16_t* string200;
        std::string title;
    };
    const SCase cases[] = {
        {u"Harbour at dusk", u"Pigmora 0", "Harbour at dusk"},
        {u"%%%", u"Pigmora 7", "Pigmora 0.1"},
        {u"%%%", u"%%gone", "Pigmora 0.1"},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.title);
        painting.m_csName = gCString(c.name);
        SetString(200, c.string200);
        SetString(100, u"Development|0.1");
        m_pBackdrop->UpdateWindowTitle();
        EXPECT_EQ(Utf8(m_pWindow->WindowTitle()), c.title);
    }
}

TEST_F(CVTLBackdropTest, TheScriptsEdgeMapGrowsShrinksOnlyWhenForcedAndNeverBelowTheWindow)
{
    SetUpInterface(60, 60);
    struct SCase
    {
        gCPoint asked;
        long force;
        gCPoint map;
        long notices;
    };
    const SCase cases[] = {
        {{100, 80}, 0, {100, 80}, 1}, // grows
        {{50, 40}, 0, {100, 80}, 0},  // smaller without force: kept
        {{50, 40}, 1, {60, 60}, 1},   // forced: shrinks, to the window at least
        {{60, 60}, 1, {60, 60}, 0},   // the same size: nothing
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.asked.x);
        m_UI.m_aIds.clear();
        ASSERT_EQ(m_pBackdrop->ProcessScriptSetEdgeMapSize(c.asked.x, c.asked.y, c.force), 0);
        EXPECT_EQ(m_pBackdrop->m_pEdgeMap->GetWidth(), c.map.x);
        EXPECT_EQ(m_pBackdrop->m_pEdgeMap->GetHeight(), c.map.y);
        EXPECT_EQ(std::count(m_UI.m_aIds.begin(), m_UI.m_aIds.end(), CVTLBackdrop::kEdgeMapResized), c.notices);
    }
}

TEST_F(CVTLBackdropTest, TheMenuBarRecordSetsTheWindowsFlagAndOtherRecordsAreIgnored)
{
    gCMemFile file;
    ASSERT_EQ(file.WriteFlag(1), 0);
    ASSERT_EQ(file.SetFilePos(0), 0);
    EXPECT_EQ(m_pBackdrop->ReadPersistency(0xFF003023, &file), 0);
    EXPECT_EQ(m_pWindow->m_fOSMenuHidden, 0);
    EXPECT_EQ(m_pBackdrop->ReadPersistency(CVTLBackdrop::kMenuBarRecord, &file), 0);
    EXPECT_EQ(m_pWindow->m_fOSMenuHidden, 1);
}

TEST_F(CVTLBackdropTest, APopupsPressOutsideBecomesAPressOnTheBackdropAndTheCanvasAreaRefusesTheRightClickHelper)
{
    SetUpInterface(640, 480);
    struct SPress
    {
        int count = 0;
        gCPoint at;
    } press;
    auto record = [](void* context, CWidget*, CWidget*& handled, gCPoint& point) -> long
    {
        auto* p = static_cast<SPress*>(context);
        ++p->count;
        p->at = point;
        handled = nullptr;
        return 0;
    };
    // The canvas shows its area once it has a painting; here the test does.
    ASSERT_EQ(m_pBackdrop->m_pInterfaceRoot->SetVisibility(1, 0), 0);
    ASSERT_EQ(m_pBackdrop->m_pInterfaceRoot->SetButtonDownL(record, &press), 0);
    // The window's client area starts at (100, 50) on the desktop.
    EXPECT_EQ(m_pBackdrop->TriggerClickEvent(msgUnclaimedButtonDownL, gCPoint(150, 110)), 0);
    EXPECT_EQ(press.count, 1);
    EXPECT_EQ(press.at, gCPoint(50, 60));
    EXPECT_EQ(m_pBackdrop->TriggerClickEvent(0xF0000008, gCPoint(150, 110)), 0);
    EXPECT_EQ(press.count, 1) << "other messages press nothing";

    m_pBackdrop->m_wgRollover = m_pBackdrop->m_pInterfaceRoot;
    EXPECT_EQ(m_pBackdrop->DisableRightClickHelper(), 1);
    m_pBackdrop->m_wgRollover = m_pBackdrop->m_pResizeGrip;
    EXPECT_EQ(m_pBackdrop->DisableRightClickHelper(), 0);
    m_pBackdrop->m_wgRollover = nullptr;
    EXPECT_EQ(m_pBackdrop->DisableRightClickHelper(), 0);
}
