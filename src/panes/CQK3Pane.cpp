#include "CQK3Pane.h"

#include <cmath>
#include <memory>

#include "CAppBase.h"
#include "CWindowBase.h"
#include "CBackdrop.h"
#include "CImWidget.h"
#include "CImage.h"
#include "CPaletteWindow.h"
#include "CQK2Button.h"
#include "CQK3PushButton.h"
#include "CQK3PanelState.h"
#include "CQK3PanelStateManager.h"
#include "CQK3PodManager.h"
#include "CQK3UIManagerFace.h"
#include "CShowSystemCursor.h"
#include "CStretcher.h"
#include "CTimeStep.h"
#include "CTxWidget.h"
#include "CWidgetEffectShadow.h"
#include "ClearOfPods.h"
#include "MessageIds.h"
#include "gCAppUtils.h"
#include "gCStringTable.h"

namespace
{
CQK3PanelStateManager* States()
{
    return CQK3PanelStateManager::Current();
}

long Round(float v)
{
    return long(CWidget::R(v));
}
} // namespace

CQK3Pane::CQK3Pane() = default;

CQK3Pane::~CQK3Pane()
{
    // The application's manager, not the one kept at registration: that
    // one may be gone already.
    if (CQK3UIManagerFace* ui = CAppBase::m_pApp ? CAppBase::m_pApp->m_pUIManager : nullptr)
        ui->RemoveFromDragCheck(this);
    // Nothing the panel states keep may point at the pane once it is gone.
    if (CQK3PanelStateManager* states = States())
        states->ForgetPane(this);
    DeleteContents();
}

CBackdrop* CQK3Pane::MainBackdrop()
{
    CWindowBase* main = CAppBase::m_pMainWnd;
    return main ? dynamic_cast<CBackdrop*>(main->GetBackdrop()) : nullptr;
}

CQK3UIManagerFace* CQK3Pane::UIManager() const
{
    if (m_pUIManager)
        return m_pUIManager;
    return CAppBase::m_pApp ? CAppBase::m_pApp->m_pUIManager : nullptr;
}

CQK3MenuManagerFace* CQK3Pane::MenuManager() const
{
    CQK3UIManagerFace* ui = UIManager();
    return ui ? ui->m_pMenuManager : nullptr;
}

bool CQK3Pane::AnimationOn() const
{
    CQK3UIManagerFace* ui = UIManager();
    return !ui || ui->PanelAnimation();
}

long CQK3Pane::Visible() const
{
    return m_pXForm && m_pXForm->Visible() ? 1 : 0;
}

CTimeStep* CQK3Pane::FadeStep() const
{
    return m_pXForm ? dynamic_cast<CTimeStep*>(m_pXForm->GetUserObject(0)) : nullptr;
}

// --- Set-up ---

long CQK3Pane::SetupRoot(gCCmdTarget* target, CWidget* parent, int64_t value)
{
    m_pTarget = target;
    CQK3PanelStateManager* states = States();
    if (states)
    {
        m_rDefaultScale = states->m_rGlobalScale;
        m_rDefaultRotation = states->m_rGlobalRotation;
    }
    CQK3PanelState* state = states ? states->GetStateForPanel(m_nPersistencyID, 1) : nullptr;

    if (LocalCreateRoot(value))
        return kPanelNotMade;
    float rotation = 0.0f;
    if (!m_pXForm)
        if (long r = BuildTree(rotation, state))
            return r;

    // Attach.
    if (parent)
    {
        if (!m_pXForm->Parent() && parent->AddChild(m_pXForm, 0))
        {
            DropTree();
            return kPanelNotMade;
        }
    }
    else
    {
        if (long r = ConstructPaletteForPane(nullptr))
            return r;
        if (rotation != 0.0f && m_pPaletteWindow)
            (void)m_pXForm->SetRotation(rotation, 1, 0, 0);
    }

    // A pane inside a parent gets a shadow of its own; a window has the
    // system's.
    if (!m_pPaletteWindow && m_fShadow && !m_pXForm->EffectUnder(0))
    {
        auto* shadow = new CWidgetEffectShadow;
        (void)shadow->SetOpacity(110, 0);
        (void)shadow->SetRadius(8.0f, 0);
        (void)shadow->ShadowOffset(gCPoint(4, 4), 0);
        (void)shadow->SetKnockout(1, 0);
        if (m_pXForm->AddEffectU(shadow, 0, 0) == 6) // else the widget owns it
            delete shadow;
    }

    // The fade: one step of 0.01 every 2.5 ms, so 0 to 1 takes 250 ms.
    if (!FadeStep())
    {
        (void)m_pXForm->DestroyUserObjectAt(0);
        (void)m_pXForm->SetUserObject(0, new CTimeStep(1.0f, 1.0f, 2.5f, 0.01f, 1));
    }
    (void)m_pXForm->SetHeartbeat(&CQK3Pane::RootHeart, this);
    (void)m_pXForm->SetHeartbeatDue(&CQK3Pane::RootHeartDue);

    if (long r = LocalSetup(value))
        return r;
    const bool firstPlace = !state || state->m_fUseDefaultPosition;
    PlacePane(state);
    (void)m_pXForm->DoPostConstruction(0);
    if (firstPlace)
        AppearClearOfPods();
    return 0;
}

void CQK3Pane::AppearClearOfPods()
{
    // A pane in a parent is laid out by it (the pods, the workbench), the
    // corner panels are pods themselves, and a window that only shows (a
    // tooltip) goes where its owner puts it.
    if (!m_pPaletteWindow || m_pPaletteWindow->PassesInput() ||
        CQK3PodManager::IsCornerPanel(m_nPanelID))
        return;
    const gCRect client = m_pPaletteWindow->ClientArea();
    const gCRect clear = clearofpods::PlaceWindowClearOfPods(client);
    if (!(clear == client))
        (void)m_pPaletteWindow->SetPosition(long(clear.left), long(clear.top), 0L);
}

long CQK3Pane::BuildTree(float& rotation, CQK3PanelState* state)
{
    if (m_nPanelID == -1)
        return kPanelNotMade;
    m_pRoot = CWidget::CreateFromRes(m_nPanelID, nullptr, nullptr);
    if (!m_pRoot)
        return kPanelNotMade;

    // Where the platter goes, when the root marks a place for it.
    gCRect area;
    bool placeholder = false;
    if (m_nPlatterAreaID != -1)
        if (CWidget* mark = m_pRoot->FindByID(uint32_t(m_nPlatterAreaID)))
        {
            placeholder = true;
            area = mark->ClientRect();
            (void)mark->SetVisibility(0, 0);
            (void)mark->SetActive(0);
        }

    m_pXForm = new CXFormWidget;
    (void)m_pXForm->SetOpaqueThreshold(1);
    (void)m_pXForm->EnableEvent(0xFFFFFFFFu, 0);
    (void)m_pXForm->SetSize(m_pRoot->Width(), m_pRoot->Height(), 0);
    // The pane turns and scales through its platter only.
    m_pXForm->m_fGestureRotate = 0;
    m_pXForm->m_fGestureScale = 0;

    m_pPlatter = CImWidget::CreateFromRes(kPlatterID, nullptr, nullptr);
    if (!m_pPlatter)
    {
        DropTree();
        return kPanelNotMade;
    }
    (void)m_pPlatter->SetVisibility(1, 0);
    CWidget::CPositioner* place = m_pPlatter->Positioner();
    *place = CWidget::CPositioner();
    if (!placeholder)
    {
        place->m_rWidth = 1.0f;
        place->m_rHeight = 1.0f;
        place->m_fWidthPercent = 1;
        place->m_fHeightPercent = 1;
    }
    else
    {
        place->m_rX = float(area.left);
        place->m_rY = float(area.top);
        place->m_rWidth = float(area.Width());
        place->m_rHeight = float(area.Height());
        if (area.Width() <= 0 || area.Height() <= 0)
            (void)m_pPlatter->SetVisibility(0, 0);
    }
    (void)m_pPlatter->EnableEvent(CWidget::kEventButtonL, 0);
    (void)m_pPlatter->SetButtonDownL(&CQK3Pane::PlatterClick, this);

    if (m_fTitleBar)
        (void)BuildTitleBar();

    // The platter first: the root, added after it, lies above and gets
    // presses first.
    if (m_pXForm->AddChild(m_pPlatter, 0))
    {
        DropTree();
        return kPanelNotMade;
    }
    if (m_pXForm->AddChild(m_pRoot, 0))
    {
        DropTree();
        return kPanelNotMade;
    }
    (void)m_pPlatter->RecalcSizePosition(0);
    (void)m_pXForm->ResizeContainer(m_pRoot->Width(), m_pRoot->Height(), 0);
    const float scale = state ? state->m_rScale : m_rDefaultScale;
    rotation = state ? state->m_rRotation : m_rDefaultRotation;
    (void)m_pXForm->SetScale(scale, 0, 1, 1);
    return 0;
}

long CQK3Pane::BuildTitleBar()
{
    CWidget* bar = CWidget::CreateFromRes(kTitleBarID, nullptr, nullptr);
    if (!bar)
        return 0;
    if (m_pPlatter->AddChild(bar, 0))
    {
        delete bar;
        return 0;
    }
    // To the platter too: a widget passes down only the presses it takes
    // itself, and the platter takes left presses only, so a right press
    // would never reach the title bar and its menu.
    (void)bar->EnableEvent(CWidget::kEventButtonL | (m_fTitleMenu ? CWidget::kEventButtonR : 0u), 1);
    if (m_fTitleMenu)
        (void)bar->SetButtonDownR(&CQK3Pane::TitlebarRClick, this);
    (void)bar->SetButtonDownL(&CQK3Pane::TitlebarClick, this);

    if (CWidget* close = bar->FindByID(kCloseButtonID))
    {
        // A dialog is closed by its own buttons only.
        if (m_fModal || !m_fCloseButton)
            (void)close->Parent()->RemoveChild(close, 0);
        else
        {
            auto* button = new CQK2Button;
            button->m_rIdleOpacity = 255.0f;
            button->m_rRolloverOpacity = 240.0f;
            button->m_rStepTime = 1.0f;
            button->m_fRolloverHighlight = 1;
            if (button->SetupRoot(close, this, 0, -1))
                delete button;
            else
                m_pCloseButton = button;
        }
    }
    if (m_nTitleID != -1)
        if (gCStringTable* table = CAppBase::m_pApp ? CAppBase::m_pApp->GetStringTable() : nullptr)
        {
            const gCString title = table->GetString(uint32_t(m_nTitleID), 0);
            if (!title.IsEmpty() && title != gCStringTable::ErrorText())
                (void)SetTitle(title, 0);
        }
    return 0;
}

void CQK3Pane::DropTree()
{
    // The platter may already be the transform's child, the root too:
    // deleting the transform takes whichever it holds.
    const bool platterHeld = m_pXForm && m_pPlatter && m_pXForm->GetChildIndex(m_pPlatter) >= 0;
    const bool rootHeld = m_pXForm && m_pRoot && m_pXForm->GetChildIndex(m_pRoot) >= 0;
    if (!rootHeld)
        delete m_pRoot;
    if (!platterHeld)
        delete m_pPlatter;
    delete m_pXForm;
    m_pRoot = nullptr;
    m_pPlatter = nullptr;
    m_pXForm = nullptr;
    delete m_pCloseButton;
    m_pCloseButton = nullptr;
}

void CQK3Pane::PlacePane(CQK3PanelState* state)
{
    CWidget::CPositioner place;
    CXFormWidget::ERelativeScreen screen = CXFormWidget::eMainWindowRoot;
    if (state && !state->m_fUseDefaultPosition)
    {
        place.m_rX = float(state->m_nXPosition);
        place.m_rY = float(state->m_nYPosition);
        screen = CXFormWidget::eScreenOfPoint;
    }
    else if (GetDefaultPositionForPane(&place, &screen) != 2)
    {
        place.m_fXCentre = 1;
        place.m_fYCentre = 1;
    }
    if (m_pPaletteWindow)
        (void)m_pXForm->SetRelativePosition(place, screen, 0);
    else
        (void)m_pXForm->SetRelativePosition(place, CXFormWidget::eMainWindowRoot, 0);
}

long CQK3Pane::ConstructPaletteForPane(const gCPoint* size)
{
    if (m_pPaletteWindow || !m_pXForm || m_pXForm->Parent())
        return 0;
    CQK3PanelStateManager* states = States();
    CQK3PanelState* state = states ? states->GetStateForPanel(m_nPersistencyID, 1) : nullptr;
    const gCPoint extent = size ? *size : gCPoint(10, 10);
    m_pPaletteWindow = NewPaletteWindow();
    if (!m_pPaletteWindow)
        return 24;
    if (!m_pPaletteWindow->MakeWindow(gCRect(0, 0, extent.x, extent.y), m_fModal, 1))
        return 24; // the window object stays with the pane and goes with it
    m_rWindowOpacity = 1.0f; // a new window is opaque
    auto* backdrop = dynamic_cast<CBackdrop*>(m_pPaletteWindow->GetBackdrop());
    if (!backdrop)
        return 24;
    backdrop->m_pxBackground = CPixel(0x00000000u);
    (void)backdrop->InvalidateClient(1);
    (void)backdrop->SetWidgetRolloverEnabled(1);
    if (state)
        (void)m_pPaletteWindow->SetPosition(long(state->m_nXPosition), long(state->m_nYPosition), 0);
    if (backdrop->AddChild(m_pXForm, 0))
    {
        DropTree();
        CPaletteWindow* window = m_pPaletteWindow;
        m_pPaletteWindow = nullptr;
        (void)window->DestroyWindow(); // deletes the window object too
        return kPanelNotMade;
    }
    (void)m_pXForm->SetManagePaletteWindow(1, 0);
    (void)backdrop->SetOpaqueThreshold(128);
    (void)m_pXForm->SetOpaqueThreshold(128);
    m_pPaletteWindow->SetSysKeyOverride(1);
    backdrop->CreationComplete();
    return 0;
}

void CQK3Pane::DeleteContents()
{
    delete m_pCloseButton;
    m_pCloseButton = nullptr;
    if (m_pRoot)
    {
        if (CWidget* parent = m_pRoot->Parent())
            (void)parent->RemoveChild(m_pRoot, 0);
        else
            delete m_pRoot;
        m_pRoot = nullptr;
    }
    if (m_pXForm)
    {
        // The window's backdrop holds the transform: destroying the window
        // releases both, and the window object with them.
        CBackdrop* held = m_pPaletteWindow ? dynamic_cast<CBackdrop*>(m_pPaletteWindow->GetBackdrop()) : nullptr;
        if (held && m_pXForm->Parent() == held)
        {
            CPaletteWindow* window = m_pPaletteWindow;
            m_pPaletteWindow = nullptr;
            (void)window->DestroyWindow();
        }
        else if (CWidget* parent = m_pXForm->Parent())
            (void)parent->RemoveChild(m_pXForm, 0);
        else
            delete m_pXForm;
        m_pXForm = nullptr;
        m_pPlatter = nullptr;
    }
    delete m_pPaletteWindow;
    m_pPaletteWindow = nullptr;
    delete m_pShowCursor;
    m_pShowCursor = nullptr;
}

// --- Title and sizes ---

long CQK3Pane::SetTitle(const gCString& title, long redraw)
{
    if (!m_pPlatter)
        return 0;
    auto* text = dynamic_cast<CTxWidget*>(m_pPlatter->FindByID(kTitleTextID));
    if (!text)
        return 0;
    // A menu-style title ("Sizes...") reads as a name here.
    (void)text->SetText(title.GetTrimRight(u'.'), 1, 0);
    (void)text->SetVisibility(1, redraw);
    return 0;
}

bool CQK3Pane::ResizeRoot(long width, long height)
{
    if (!m_pRoot || !m_pXForm)
        return false;
    if (m_pRoot->Width() == width && m_pRoot->Height() == height)
        return false;
    (void)m_pRoot->SetSize(width, height, 0);
    (void)m_pXForm->ResizeContainer(width, height, 0);
    // A shown pane's kept place is its centre, which moves with its size:
    // kept now, a pane rebuilt taller or shorter comes back at the next
    // start where it stands, not where its old centre was.
    if (m_pXForm->Visible())
        (void)UpdatePanelStateData();
    return true;
}

long CQK3Pane::SetExpandedSize(long width, long height, long)
{
    return ResizeRoot(width, height) ? UpdatePlatterContents() : 0;
}

long CQK3Pane::SetSize(long width, long height, long redraw)
{
    if (!ResizeRoot(width, height))
        return 0;
    (void)UpdatePlatterContents();
    (void)LocalSetSize(width, height);
    CBackdrop* backdrop = m_pXForm->Backdrop();
    if (backdrop)
        backdrop->SetRedrawPrevented(1);
    (void)m_pRoot->PassRedraw();
    if (backdrop)
        backdrop->SetRedrawPrevented(0);
    return m_pXForm->AlphaChanged(redraw);
}

long CQK3Pane::SetWidth(long width, long redraw)
{
    return m_pRoot ? SetSize(width, m_pRoot->Height(), redraw) : 0;
}

long CQK3Pane::SetHeight(long height, long redraw)
{
    return m_pRoot ? SetSize(m_pRoot->Width(), height, redraw) : 0;
}

long CQK3Pane::UpdatePlatterContents()
{
    if (!m_pPlatter)
        return 0;
    CImage* skin = CImage::CreateSharedFromRes(m_fWorkbenchPopup ? kPopupPlatterSkin : kPlatterSkin, nullptr, nullptr);
    if (!skin)
        return 0;
    (void)m_pPlatter->RecalcSizePosition(0);
    CImage* picture = m_pPlatter->Image();
    if (!picture || picture->GetWidth() != m_pPlatter->Width() || picture->GetHeight() != m_pPlatter->Height())
    {
        (void)m_pPlatter->SizeChanged();
        picture = m_pPlatter->Image();
    }
    if (picture)
        (void)CStretcher::ConstructFromCorners(picture, skin, 1);
    (void)LocalUpdatePlatterContents();
    return m_pXForm ? m_pXForm->DoPostConstruction(0) : 0;
}

// --- Places ---

long CQK3Pane::ClampToWindow(long redraw)
{
    if (!m_pPaletteWindow || !m_pXForm)
        return 0;
    const gCRect client = m_pPaletteWindow->ClientArea();
    gCRect desktop;
    gVirtualDesktopRect(desktop);
    gCPoint at(client.left + m_pXForm->Width() / 2, client.top);
    at.x = std::clamp(at.x, desktop.left, std::max(desktop.left, desktop.right));
    at.y = std::clamp(at.y, desktop.top, std::max(desktop.top, desktop.bottom));
    gCRect screen;
    gDesktopRectForPoint(screen, at, 0);
    if (screen.IsEmpty())
        screen = desktop;
    // Below the main window's menu bar: a pane restored from where an older
    // run left it, or placed over the bar, comes back in under it.
    gFloatingAreaRect(screen);

    gCRect pane(client.left, client.top, client.left + m_pXForm->Width(), client.top + m_pXForm->Height());
    if (pane.left >= screen.left && pane.top >= screen.top && pane.right <= screen.right &&
        pane.bottom <= screen.bottom)
        return 0;
    long left = pane.left;
    long top = pane.top;
    if (pane.bottom > screen.bottom)
        top -= pane.bottom - screen.bottom;
    if (pane.right > screen.right)
        left -= pane.right - screen.right;
    left = std::max<long>(left, screen.left);
    top = std::max<long>(top, screen.top);
    return m_pPaletteWindow->SetPosition(left, top, redraw);
}

long CQK3Pane::SetPositionForNewWindowSize(gCPoint size, long redraw)
{
    if (SetLocalPositionForNewWindowSize(size, 0) == 2 || !redraw)
        return 0;
    CBackdrop* backdrop = m_pXForm ? m_pXForm->Backdrop() : nullptr;
    return backdrop ? backdrop->PassRedraw() : 0;
}

long CQK3Pane::DestroyPane()
{
    if (m_pTarget)
        (void)m_pTarget->ProcessData(msgPaneRemoved, this, m_nPanelID, 1);
    // The pane is freed at the next idle step: no beat or key may reach it
    // through its widgets from now on, whichever of them a pane hooked.
    if (m_pXForm)
    {
        (void)m_pXForm->SetHeartbeat(nullptr, nullptr);
        (void)m_pXForm->SetKeyDown(nullptr, nullptr);
    }
    if (m_pRoot)
        (void)m_pRoot->SetHeartbeat(nullptr, nullptr);
    if (CQK3UIManagerFace* ui = UIManager())
        (void)ui->RemovePanel(this);
    return 0;
}

long CQK3Pane::UpdatePanelStateData()
{
    if (m_fWorkbenchPopup || !CQK3PanelStateManager::KeepsState(m_nPersistencyID) || !m_pXForm)
        return 0;
    CQK3PanelStateManager* states = States();
    CQK3PanelState* state = states ? states->GetStateForPanel(m_nPersistencyID, 1) : nullptr;
    if (!state)
        return 0;
    if (!m_pDockOwner)
    {
        state->m_fUseDefaultPosition = 0;
        state->m_rRotation = m_pXForm->Rotation();
    }
    state->m_rScale = m_pXForm->Scale();
    state->m_fVisible = m_pXForm->Visible() ? 1 : 0;
    state->m_fInMainWindow = 1;
    const gCRPoint origin = m_pXForm->Origin();
    if (m_pPaletteWindow)
    {
        // The window's corner is the box's: its kept centre brings the
        // window back to the same pixel at the next start.
        const gCPoint at = m_pPaletteWindow->Position();
        const gCPoint kept = m_pXForm->KeptCentre();
        state->m_nXPosition = int32_t(at.x + kept.x);
        state->m_nYPosition = int32_t(at.y + kept.y);
        state->m_fInMainWindow = 0;
    }
    else if (!m_pDockOwner)
    {
        state->m_nXPosition = int32_t(Round(origin.x));
        state->m_nYPosition = int32_t(Round(origin.y));
    }
    return UpdateLocalPanelState(state);
}

long CQK3Pane::UpdatePanelStyle(CPixel, long)
{
    return 0;
}

void CQK3Pane::ShowArrowForQuestion(bool flash)
{
    if (CAppBase* app = CAppBase::m_pApp)
    {
        app->ShowSystemCursor();
        (void)app->CursorHeartbeat();
    }
    if (CWindowBase* main = flash ? CWindowBase::AppWindow() : nullptr)
        (void)main->FlashWindow();
}

void CQK3Pane::DressPlatterWithFrame(int32_t imageID, int32_t opaqueThreshold)
{
    if (!m_pPlatter)
        return;
    auto frame = std::make_unique<CImage>();
    if (frame->GetFromRes(imageID, nullptr, nullptr) != 0 || !frame->HasPixels() ||
        m_pPlatter->SetImage(frame.get(), 0, 0) != 0)
        return;
    (void)frame.release(); // the platter's now
    (void)m_pPlatter->SetOpaqueThreshold(opaqueThreshold);
    (void)m_pPlatter->CompressImage();
    (void)m_pPlatter->AlphaChanged(0);
    if (m_pXForm)
        (void)m_pXForm->AlphaChanged(0);
}

void CQK3Pane::AddPushButtons(std::initializer_list<std::pair<long, int64_t>> buttons, gCArray<CQK2Control*>& controls)
{
    for (const auto& [id, icon] : buttons)
    {
        CWidget* widget = m_pRoot ? m_pRoot->FindByID(uint32_t(id)) : nullptr;
        if (!widget)
            continue;
        auto* button = new CQK3PushButton;
        if (button->SetupRoot(widget, this, icon, id) || controls.Add(button))
            delete button;
    }
}
