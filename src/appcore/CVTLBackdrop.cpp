#include "CVTLBackdrop.h"

#include <algorithm>
#include <cmath>

#include "CAppBase.h"
#include "CImage.h"
#include "CImage8.h"
#include "CPaintSymmetryManagerFace.h"
#include "CProjectInfo.h"
#include "CQK3PaneFace.h"
#include "CRoRectWidget.h"
#include "CStartupUIManager.h"
#include "CVTLApp.h"
#include "CVTLBackboneFace.h"
#include "CWindowBase.h"
#include "CXFormOverlayManagerFace.h"
#include "MessageIds.h"
#include "gCAppUtils.h"
#include "gCStream.h"
#include "gCStringTable.h"

namespace
{
CVTLBackboneFace* Spine()
{
    return dynamic_cast<CVTLBackboneFace*>(gCCmdTarget::m_pBackboneModule);
}

int64_t At(const void* p)
{
    return int64_t(reinterpret_cast<intptr_t>(p));
}

bool Missing(const gCString& text)
{
    return text.GetLength() >= 2 && text[0] == u'%' && text[1] == u'%';
}
} // namespace

CVTLBackdrop::CVTLBackdrop()
{
    (void)SetWidgetRolloverEnabled(1);
    m_rndFootprints.Randomize();
}

CVTLBackdrop::~CVTLBackdrop()
{
    if (CVTLBackboneFace* spine = Spine())
    {
        if (CXFormOverlayManagerFace* overlay = spine->XFormOverlayManager())
            overlay->SetHost(nullptr);
        if (CPaintSymmetryManagerFace* symmetry = spine->SymmetryManager())
            symmetry->SetHost(nullptr);
    }
    // The notice is a child: the tree takes it with the rest.
    m_pNotice = nullptr;
    // The window takes its backdrop with it, while the interface lives on
    // to write the preferences and tell the last announcements: it must not
    // reach into the backdrop after that.
    if (auto* app = dynamic_cast<CVTLApp*>(CAppBase::m_pApp))
        if (CStartupUIManager* ui = app->UIManager(); ui && ui->Backdrop() == this)
            ui->SetBackdrop(nullptr);
}

gCString CVTLBackdrop::AppText(uint32_t id, long field)
{
    const gCStringTable* table = CAppBase::m_pApp ? CAppBase::m_pApp->GetStringTable() : nullptr;
    if (!table)
        return gCString();
    gCString text = table->GetString(id, field);
    return Missing(text) ? gCString() : text;
}

// ---------------------------------------------------------------------------
// Set-up

long CVTLBackdrop::SetupInterface()
{
    (void)SetBackboneData(msgSetupPrinting, this, 0); // the backbone's own set-up; nothing to answer
    m_pUIManager = dynamic_cast<CStartupUIManager*>(gCCmdTarget::m_pUIModule);

    m_pInterfaceRoot = FindByID(kInterfaceRootID);
    if (!m_pInterfaceRoot)
        return 22;
    CPositioner* place = m_pInterfaceRoot->Positioner();
    place->m_rWidth = 1.0f;
    place->m_rHeight = 1.0f;
    // The whole of the backdrop, whatever its size.
    place->m_fWidthPercent = place->m_fHeightPercent = 1;
    place->m_fWidthRelative = place->m_fHeightRelative = 0;
    (void)m_pInterfaceRoot->SetPosition(0, 0, 0);
    (void)m_pInterfaceRoot->RecalcSizePosition(0);
    (void)m_pInterfaceRoot->SetOpaqueBlit(1);
    (void)m_pInterfaceRoot->EnableEvent(0xFFFFFFFFu, 0);
    (void)m_awgNoRepeatPress.Add(m_pInterfaceRoot);

    CWidget* overlayHost = FindByID(kOverlayHostID);
    if (!overlayHost)
        return 22;
    CVTLBackboneFace* spine = Spine();
    if (CXFormOverlayManagerFace* overlay = spine ? spine->XFormOverlayManager() : nullptr)
        overlay->SetHost(overlayHost);
    CWidget* symmetryHost = FindByID(kSymmetryHostID);
    if (!symmetryHost)
        return 22;
    if (CPaintSymmetryManagerFace* symmetry = spine ? spine->SymmetryManager() : nullptr)
        symmetry->SetHost(symmetryHost);
    m_imOverlayA.reset(CImage::CreateFromRes(kOverlayImageA, nullptr, nullptr));
    m_imOverlayB.reset(CImage::CreateFromRes(kOverlayImageB, nullptr, nullptr));
    if (CXFormOverlayManagerFace* overlay = spine ? spine->XFormOverlayManager() : nullptr)
        overlay->SetImages(m_imOverlayA.get(), m_imOverlayB.get(), nullptr);
    (void)m_awgNoRepeatPress.Add(overlayHost);
    (void)m_awgNoRepeatPress.Add(symmetryHost);

    m_pResizeGrip = FindByID(kResizeGripID);
    if (m_pResizeGrip)
    {
        (void)m_pResizeGrip->SetVisibility(1, 0);
        (void)m_pResizeGrip->SetMeHighestPriority(0);
        (void)m_pResizeGrip->SetButtonDownL(&CVTLBackdrop::OSXResizeClick, this);
    }

    // The saved backdrop colour, or the usual grey when none was saved;
    // without a settings store the resource's colour stays.
    if (m_pUIManager && m_pUIManager->HasSettingsStore())
    {
        uint32_t colour = m_pUIManager->SavedBackdropColour();
        if (colour == 0xFFFFFFFFu)
            colour = 0xFF535353u;
        m_pxBackground = CPixel(colour);
        (void)InvalidateClient(0);
        if (m_imBackground && !m_imBackground->IsPoolOwned())
            delete m_imBackground;
        m_imBackground = nullptr;
        (void)InvalidateClient(1);
    }

    if (auto* app = dynamic_cast<CVTLApp*>(CAppBase::m_pApp))
        app->m_fInterfaceReady = 1;
    UpdateWindowTitle();
    // The window is made and not yet shown: what it holds besides the
    // backdrop (the menu bar) comes now, so that it shows whole at once.
    return m_pUIManager ? m_pUIManager->RunWindowSteps() : 0;
}

void CVTLBackdrop::UpdateWindowTitle()
{
    CWindowBase* window = CWindowBase::AppWindow();
    if (!window)
        return;
    CProjectInfo* project = nullptr;
    (void)GetBackboneData(msgGetProjectInfo, this, At(&project)); // no backbone: no painting
    gCString title;
    if (project && !Missing(project->m_csName))
        title = project->m_csName;
    else
    {
        title = AppText(200, 0);
        if (title.IsEmpty())
            title = gCString(u"Pigmora 4");
        // String 200 ends in a version number of its own; the build's
        // version (the second field of string 100) takes its place.
        title.RemoveChar(title.GetLength() - 1, 1);
        title = title + AppText(100, 1);
    }
    (void)window->SetWindowTitle(title);
}

// ---------------------------------------------------------------------------
// The window's size

long CVTLBackdrop::SetSize(long width, long height, long redraw)
{
    // The managers told below (stencils, pods, the spotlight editor, the
    // workbench) belong to an interface that has none of them yet.
    long oldSize[2] = {m_nWidth, m_nHeight};
    bool keepView = false;
    gCPoint offset;
    if ((m_nWidth != 0 || m_nHeight != 0) && m_pInterfaceRoot)
    {
        gCPoint origin;
        (void)GetBackboneData(msgSetViewOrigin, this, At(&origin)); // no canvas: the origin stays 0
        offset = gCPoint(int32_t(m_nWidth / 2 - origin.x), int32_t(m_nHeight / 2 - origin.y));
        keepView = true;
    }
    if (long r = CBackdrop::SetSize(std::max(width, 30L), std::max(height, 30L), 0))
        return r;
    const int32_t w = int32_t(m_nWidth), h = int32_t(m_nHeight);
    m_pEdgeMap.reset();
    m_pMarqueeBits.reset();
    auto map = std::make_unique<CImage8>();
    if (map->Create(w, h))
        return 5;
    auto bits = std::make_unique<CImage>();
    if (bits->Create((w + 31) / 32, h))
        return 5;
    m_pEdgeMap = std::move(map);
    m_pMarqueeBits = std::move(bits);
    m_rcSelection = gCRect();
    if (keepView)
    {
        gCPoint origin(int32_t(w / 2 - offset.x), int32_t(h / 2 - offset.y));
        (void)SetBackboneData(msgSetViewOrigin, this, At(&origin)); // the canvas keeps its view reachable
    }
    for (long k = 0; k < m_aPanes.GetSize(); ++k)
        if (m_aPanes[k])
            (void)m_aPanes[k]->ProcessData(kWindowResized, this, At(oldSize), 1);
    // The interface hears the new size too: the corner panels keep to
    // their corners.
    if (w != oldSize[0] || h != oldSize[1])
    {
        gCPoint newSize(w, h);
        (void)SetUIData(kWindowResized, this, At(&newSize));
    }
    if (redraw)
        (void)PassRedraw();
    CWindowBase* window = CWindowBase::AppWindow();
    if (m_pUIManager && !(window && window->GetBackdrop() == this && window->m_fFullScreen))
        m_pUIManager->SetWindowSize(gCRPoint(float(w), float(h)));
    return 0;
}

long CVTLBackdrop::ToggleWindowSize()
{
    CWindowBase* window = m_pwndWindow ? m_pwndWindow : CWindowBase::AppWindow();
    if (!window)
        return 0;
    if (!window->m_fFullScreen)
    {
        (void)window->SetWindowSizeAndPosition(CWindowBase::kFullScreen, gCRPoint(-1, -1), nullptr, 1);
        return 0;
    }
    long w = std::max(long(CWidget::R(float(m_nWidth) * 0.9f)), 640L);
    long h = std::max(long(CWidget::R(float(m_nHeight) * 0.9f)), 480L);
    if (m_nWidth > 1024 && m_pUIManager)
    {
        const gCRect client = window->ClientArea();
        gCRect desk;
        gDesktopRectForPoint(desk, gCPoint((client.left + client.right) / 2, (client.top + client.bottom) / 2), 0);
        const gCRPoint saved = m_pUIManager->WindowSize();
        if (saved.x >= float(desk.Width()) || saved.y >= float(desk.Height()))
            m_pUIManager->SetWindowSize(gCRPoint(float(w), float(h)));
        else
        {
            w = long(saved.x);
            h = long(saved.y);
        }
    }
    (void)window->SetWindowSizeAndPosition(CWindowBase::kCentreH | CWindowBase::kCentreV,
                                           gCRPoint(float(w), float(h)), nullptr, 1);
    UpdateWindowTitle();
    return 0;
}

long CVTLBackdrop::OSXResizeClick(void* context, CWidget* widget, CWidget*& handled, gCPoint&)
{
    auto* self = static_cast<CVTLBackdrop*>(context);
    CAppBase* app = CAppBase::m_pApp;
    CWindowBase* window = self ? self->m_pwndWindow : nullptr;
    handled = widget;
    if (!app || !window)
        return 0;
    (void)self->DoModal(widget);
    const gCPoint start = app->CursorLoc();
    gCPoint last = start;
    const long startWidth = window->m_nWidth, startHeight = window->m_nHeight;
    // AppHeartbeat waits for the next event or the idle tick, so the loop
    // sleeps between moves of the pointer.
    while (app->LButtonStillDown())
    {
        (void)app->AppHeartbeat();
        const gCPoint p = app->CursorLoc();
        if (p.x == last.x && p.y == last.y)
            continue;
        last = p;
        const long w = std::max(long(p.x) + startWidth - start.x, 200L);
        const long h = std::max(long(p.y) + startHeight - start.y, 200L);
        if (w != window->m_nWidth || h != window->m_nHeight)
        {
            const gCRect client = window->ClientArea();
            (void)window->SetSizeAndPosition(client.left, client.top, w, h, 1);
        }
    }
    (void)self->EndModal();
    return 0;
}

long CVTLBackdrop::ReadPersistency(long id, gCStream* file)
{
    if (uint32_t(id) != kMenuBarRecord || !file)
        return 0;
    int32_t flag = 0;
    if (file->ReadFlag(flag)) // a damaged record leaves the flag as it was
        return 0;
    if (CWindowBase* window = CWindowBase::AppWindow())
        window->m_fOSMenuHidden = flag ? 1 : 0;
    return 0;
}

long CVTLBackdrop::SetBaseUIVisibility(long show, long mode, long redraw)
{
    if (!show)
    {
        for (long k = 0; k < m_aPanes.GetSize(); ++k)
        {
            CQK3PaneFace* pane = m_aPanes[k];
            if (pane && pane->Visible() && pane->TemporaryHide(mode) == 0)
                (void)m_aHiddenPanes.Add(pane);
        }
        if (m_pResizeGrip)
            (void)m_pResizeGrip->SetVisibility(0, 0);
        if (redraw)
            (void)PassRedraw();
        return 0;
    }
    for (long k = 0; k < m_aHiddenPanes.GetSize(); ++k)
        (void)m_aHiddenPanes[k]->TemporaryShow(mode);
    m_aHiddenPanes.RemoveAll();
    if (redraw)
        (void)PassRedraw();
    if (m_pResizeGrip)
    {
        (void)m_pResizeGrip->SetVisibility(1, redraw);
        (void)m_pResizeGrip->SetMeHighestPriority(redraw);
    }
    return 0;
}

long CVTLBackdrop::ProcessScriptSetEdgeMapSize(long width, long height, long force)
{
    long w = std::max(width, m_nWidth), h = std::max(height, m_nHeight);
    if (!force && m_pEdgeMap)
    {
        w = std::max(w, long(m_pEdgeMap->GetWidth()));
        h = std::max(h, long(m_pEdgeMap->GetHeight()));
    }
    if (!m_pEdgeMap)
    {
        auto map = std::make_unique<CImage8>();
        if (map->Create(int32_t(w), int32_t(h)))
            return 24;
        m_pEdgeMap = std::move(map);
    }
    else if (m_pEdgeMap->GetWidth() == w && m_pEdgeMap->GetHeight() == h)
        return 0;
    else if (long r = m_pEdgeMap->Create(int32_t(w), int32_t(h)))
        return r;
    (void)SetUIData(kEdgeMapResized, this, 0); // a notice
    return 0;
}

CWidget* CVTLBackdrop::PanelContainer()
{
    return FindByID(kPanelContainerID);
}

long CVTLBackdrop::TriggerClickEvent(long message, gCPoint point)
{
    DesktopToLocal(point);
    CWidget* handled = nullptr;
    switch (uint32_t(message))
    {
    case msgUnclaimedButtonDownL:
        return PassButtonDownL(handled, point);
    case msgUnclaimedButtonDownM:
        return PassButtonDownM(handled, point);
    case msgUnclaimedButtonDownR:
        return PassButtonDownR(handled, point);
    default:
        return 0;
    }
}

long CVTLBackdrop::DisableRightClickHelper()
{
    CWidget* under = WidgetRollover();
    if (!under)
        return 0;
    if (uint32_t(under->GetResourceID()) == kInterfaceRootID)
        return 1;
    return uint32_t(under->GetResourceID()) == kRightClickPanelID && under->GetUserData(0) != 0 ? 1 : 0;
}
