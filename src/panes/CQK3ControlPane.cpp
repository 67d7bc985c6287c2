#include "CQK3ControlPane.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "CAppBase.h"
#include "CBackdrop.h"
#include "CCoWidget.h"
#include "CImWidget.h"
#include "CQK2Button.h"
#include "CQK3MenuInfo.h"
#include "CQK3MenuManagerFace.h"
#include "CQK3PanelState.h"
#include "CQK3PanelStateManager.h"
#include "CQK3PushButton.h"
#include "CQK3UIManagerFace.h"
#include "CTxWidget.h"
#include "MessageIds.h"
#include "gCStringTable.h"

namespace
{
gCStringTable* Strings()
{
    return CAppBase::m_pApp ? CAppBase::m_pApp->GetStringTable() : nullptr;
}

// The text of the id, or empty when the table has none or the text is
// marked as no text ("%..."): a title or an offset that is not there.
gCString UsableText(uint32_t id)
{
    gCStringTable* table = Strings();
    if (!table)
        return gCString();
    const gCString text = table->GetString(id, 0);
    if (text.IsEmpty() || text == gCStringTable::ErrorText() || text[0] == u'%')
        return gCString();
    return text;
}
} // namespace

CQK3ControlPane::CQK3ControlPane()
{
    m_nPanelID = kFrameRootID;
    // The frame strip offers the title menu, and its own close box takes the
    // place of the platter's.
    m_fTitleMenu = 0;
    m_fCloseButton = 0;
}

CQK3ControlPane::~CQK3ControlPane()
{
    CQK2Control::DeleteAllIn(m_aControls);
}

CQK2Control* CQK3ControlPane::AddControl(CQK2Control* control, CWidget* widget, int64_t creator, long id)
{
    if (!widget || control->SetupRoot(widget, this, creator, id) || m_aControls.Add(control))
    {
        delete control;
        return nullptr;
    }
    // A press reaches a widget only through ancestors that take presses.
    const uint32_t presses = widget->EventsHandled() & (CWidget::kEventButtonL | CWidget::kEventButtonR);
    if (presses)
        (void)widget->EnableEvent(presses, 1);
    return control;
}

long CQK3ControlPane::ChildHeight(uint32_t id) const
{
    CWidget* child = m_pRoot ? m_pRoot->FindByID(id) : nullptr;
    return child ? child->Height() : 0;
}

// --- Set-up ---

long CQK3ControlPane::LocalSetup(int64_t creator)
{
    if (m_nContentsResource == -1)
        return 0;
    if (CQK3PanelStateManager* states = CQK3PanelStateManager::Current())
        if (CQK3PanelState* state = states->GetStateForPanel(m_nPersistencyID, 1))
            m_nSavedContentsHeight = state->m_nLocalHeight;

    m_pContents = CWidget::CreateFromRes(m_nContentsResource, nullptr, nullptr);
    if (!m_pContents)
        return 24;
    // From here on the pane is known by its contents.
    m_pRoot->SetResourceID(m_nContentsResource);
    m_nPanelID = m_nContentsResource;
    if (m_pRoot->AddChild(m_pContents, 1))
    {
        delete m_pContents;
        m_pContents = nullptr;
        return 24;
    }
    (void)SetWidth(m_pContents->Width(), 0);
    if (m_fResizable && m_nSavedContentsHeight >= 0)
        (void)m_pContents->SetHeight(m_nSavedContentsHeight, 0);

    if (m_fResizable)
        if (CWidget* grip = CWidget::CreateFromRes(kGripID, nullptr, nullptr))
        {
            if (m_pRoot->AddChild(grip, 0))
                delete grip;
            else if (CQK2Control* button = AddControl(new CQK2Button, grip, 0, kGripID))
                button->SetTipString(UsableText(kGripTip));
        }

    if (m_fModal)
        (void)BuildButtonBar();

    m_pFrame = m_pRoot->FindByID(kFrameStripID);
    if (!m_pFrame)
        return 24;
    (void)AddControl(new CQK2Button, m_pFrame, 0, kFrameStripID);

    SetupTitle();

    if (CWidget* close = m_pFrame->FindByID(kCloseBoxID))
    {
        // A dialog is closed by its own buttons only.
        if (m_fModal)
            (void)close->SetVisibility(0, 0);
        else
            (void)AddControl(new CQK2Button, close, 0, kCloseBoxID);
    }

    if (long r = SetupContents(creator))
        return r == 2 ? 0 : 24;

    if (!m_pFrame)
        m_fFrameShown = 0;
    else
        // A subclass that wants no frame strip gets none drawn either, so
        // that the contents, moved up into its place, are not covered.
        (void)m_pFrame->SetVisibility(m_fFrameShown ? 1 : 0, 0);

    (void)SizeAroundContents(0);
    CQK3UIManagerFace* ui = UIManager();
    (void)UpdatePanelStyle(CPixel(ui ? ui->PanelColour() : 0xFFD3FF4Cu), 0);
    return 0;
}

long CQK3ControlPane::BuildButtonBar()
{
    CCoWidget* bar = CCoWidget::CreateFromRes(m_fAlternativeButtons ? kIconButtonBarID : kButtonBarID, nullptr, nullptr);
    if (!bar)
    {
        // Without its buttons a dialog could never be closed: it becomes an
        // ordinary pane with a close box.
        m_fModal = 0;
        return 0;
    }
    bar->SetResourceID(kButtonBarID);
    if (m_fResizable)
    {
        // The shaded bar hides whatever lies beneath it, so the compositor
        // need not draw that.
        (void)GenerateShadedArea(nullptr, nullptr, 0, bar);
        (void)bar->SetOpacity(255, 0);
        (void)bar->SetOpaqueBlit(1);
    }
    if (m_pRoot->AddChild(bar, 0))
    {
        delete bar;
        bar = nullptr;
    }
    else
    {
        if (CWidget* grip = m_pRoot->FindByID(kGripID))
        {
            bar->Positioner()->m_rY = float(grip->Height());
            (void)bar->RecalcSizePosition(0);
        }
        for (int32_t i = 0; i < 2; ++i)
        {
            const int32_t widgetID = m_fAlternativeButtons ? kOKIconWidget + i : kOKID + i;
            const int64_t creator = m_fAlternativeButtons ? (i ? kCancelIcon : kOKIcon)
                                                          : int64_t(i ? kCancelText : kOKText);
            if (CWidget* widget = bar->FindByID(uint32_t(widgetID)))
                (void)AddControl(new CQK3PushButton, widget, creator, kOKID + i);
        }
    }
    if (m_pXForm)
        (void)m_pXForm->SetKeyDown(&CQK3ControlPane::RootKey, this);
    return 0;
}

void CQK3ControlPane::SetupTitle()
{
    auto* title = m_pXForm ? dynamic_cast<CTxWidget*>(m_pXForm->FindByID(kTitleTextID)) : nullptr;
    if (!title)
        return;
    gCString text = UsableText(uint32_t(m_nPanelID));
    if (text.IsEmpty() && m_nTitleID != -1)
        text = UsableText(uint32_t(m_nTitleID));
    if (text.IsEmpty())
        (void)title->SetVisibility(0, 0);
    else
    {
        // A menu-style name ("Brushes...") reads as a title here.
        (void)title->SetText(text.GetTrimRight(u'.'), 1, 0);
        (void)title->SetVisibility(1, 0);
    }
    m_nTitleWidth = int32_t(title->Width());
    if (const gCString offset = UsableText(kTitleOffsetText); !offset.IsEmpty())
        if (const int32_t dy = offset.Int32())
            (void)title->SetYPos(long(CWidget::R(title->Positioner()->m_rY)) + dy, 0);
}

// --- Sizes and looks ---

long CQK3ControlPane::SizeAroundContents(long redraw)
{
    if (!m_pRoot || !m_pContents)
        return 0;
    long height = 0;
    if (m_fFrameShown && m_pFrame)
    {
        height = m_pFrame->Height();
        (void)m_pContents->SetYPos(height, 0);
    }
    if (m_pContents->Visible() && m_pContents->Active())
        height += m_pContents->Height();
    height += ChildHeight(kGripID) + ChildHeight(kButtonBarID);
    (void)SetHeight(height, 0);
    if (redraw)
        (void)m_pRoot->PassRedraw();
    return 0;
}

long CQK3ControlPane::UpdatePanelStyle(CPixel colour, long redraw)
{
    if (auto* tint = m_pRoot ? dynamic_cast<CCoWidget*>(m_pRoot->FindByID(kTintID)) : nullptr)
        (void)tint->SetClientColour(colour, 0);
    for (long k = 0; k < m_aControls.GetSize(); ++k)
        (void)m_aControls[k]->UpdateCustomColourItems(colour, 0);
    (void)UpdateLocalPanelStyle(colour);
    if (redraw && m_pRoot)
        (void)m_pRoot->PassRedraw();
    return 0;
}

long CQK3ControlPane::UpdateLocalPanelState(CQK3PanelState* state)
{
    if (state && m_pContents)
        state->m_nLocalHeight = int32_t(m_pContents->Height());
    return 0;
}

long CQK3ControlPane::LocalDoWorkbenchModalDisplay()
{
    if (m_fFrameShown && m_pFrame)
        (void)m_pFrame->SetVisibility(0, 0);
    return 0;
}

long CQK3ControlPane::LocalEndWorkbenchModalDisplay()
{
    if (m_fFrameShown && m_pFrame)
        (void)m_pFrame->SetVisibility(1, 0);
    return 0;
}

long CQK3ControlPane::TitlebarHeight()
{
    return ChildHeight(kFrameStripID);
}

// --- Routing ---

CQK2Control* CQK3ControlPane::GetControl(long id)
{
    for (long k = 0; k < m_aControls.GetSize(); ++k)
        if (CQK2Control* control = m_aControls[k]; control && uint32_t(control->ID()) == uint32_t(id))
            return control;
    return GetLocalControl(id);
}

long CQK3ControlPane::ProcessLocalData(uint32_t code, const void* data, int64_t value, long flag)
{
    if (const long r = ProcessContentData(code, data, value, flag))
        return r == 2 ? 0 : r == 3 ? 2 : r;
    // A control's report carries the control. Reports of controls that
    // answer to someone else reach every pane as broadcasts: the frame
    // handles only its own.
    auto own = [&]() -> CQK2Control* {
        auto* control = static_cast<CQK2Control*>(const_cast<void*>(data));
        return control && control->Target() == static_cast<gCCmdTarget*>(this) ? control : nullptr;
    };
    switch (code)
    {
    case msgPopupMenuChoice:
    {
        const long r = HandlePopupSelection(long(intptr_t(data)), long(value));
        return r == 2 ? 0 : r;
    }
    case msgDeleteAllPanels:
        // The controls reach into the widgets they were built on: they go
        // first, not later with the pane, when those widgets are gone.
        CQK2Control::DeleteAllIn(m_aControls);
        DeleteContents();
        return 0;
    case msgControlPressed:
        return HandleButtonDown(own(), value);
    case msgControlClicked:
        return HandleButtonClick(own(), value);
    case msgControlRightClicked:
        (void)HandleButtonRightClick(own(), value);
        return 0;
    default:
        return 0;
    }
}

long CQK3ControlPane::HandleSubPaneMenuSelection(long menu, long item)
{
    const long r = HandlePopupSelection(menu, item);
    return r == 2 ? 0 : r;
}

// --- The frame's controls ---

long CQK3ControlPane::HandleButtonDown(CQK2Control* control, int64_t value)
{
    if (!control)
        return 0;
    if (long r = HandleLocalButtonDown(control, value))
        return r;
    switch (control->ID())
    {
    case kGripID:
        return HandlePaneResizeDrag();
    case kFrameStripID:
        return FollowFrameStrip();
    default:
        return 0;
    }
}

long CQK3ControlPane::FollowFrameStrip()
{
    CAppBase* app = CAppBase::m_pApp;
    if (!app)
        return 0;
    const CLifeToken::CCheck live = LiveCheck();
    const gCPoint pressed = app->CursorLoc();
    while (app->LButtonStillDown())
    {
        const long beat = app->AppHeartbeat();
        // Whatever the beat did, a pane that went (or an application that
        // ended) is not touched again, and a hidden one is not dragged; 2
        // keeps the strip's button from tracking a press whose widgets may
        // be gone.
        if (app != CAppBase::m_pApp || !live() || !Visible())
            return 2;
        if (beat)
            return beat;
        gCPoint at = app->CursorLoc();
        const long dx = long(at.x) - long(pressed.x);
        const long dy = long(at.y) - long(pressed.y);
        const long far = std::max(std::abs(dx), std::abs(dy));
        if (far <= kFrameDragSlop)
            continue;
        if (!m_pPlatter)
            return 2;
        // The pane follows from where the pointer crossed the slop on its
        // way from the press: a busy program takes the moves of a whole
        // drag as one sample far past it, and following from that sample
        // would leave the pane where it was.
        const gCPoint crossed(int32_t(long(pressed.x) + std::lround(double(dx) * (kFrameDragSlop + 1) / double(far))),
                              int32_t(long(pressed.y) + std::lround(double(dy) * (kFrameDragSlop + 1) / double(far))));
        m_pPlatter->DesktopToLocal(at);
        CWidget* handled = nullptr;
        (void)PlatterPress(m_pPlatter, handled, at, &crossed);
        return 2;
    }
    return 0;
}

long CQK3ControlPane::HandlePaneResizeDrag()
{
    long fixed = m_fFrameShown && m_pFrame ? m_pFrame->Height() : 0;
    if (!m_fResizable)
        return 0;
    fixed += ChildHeight(kGripID) + ChildHeight(kButtonBarID);
    CAppBase* app = CAppBase::m_pApp;
    CWidget* grip = m_pRoot ? m_pRoot->FindByID(kGripID) : nullptr;
    if (!app || !m_pContents || !m_pXForm || !grip)
        return 0;

    const long startHeight = m_pContents->Height();
    const gCPoint start = app->CursorLoc();
    gCPoint last = start;
    bool moved = false;
    CBackdrop* backdrop = grip->Backdrop();
    if (backdrop)
        (void)backdrop->DoModal(grip);
    const CLifeToken::CCheck live = LiveCheck();
    long result = 0;
    bool hidden = false;
    while (app->LButtonStillDown())
    {
        result = app->AppHeartbeat();
        if (app != CAppBase::m_pApp || !live())
            return 2; // the grip and its backdrop may be gone with the pane
        if (result)
            break;
        if (!Visible())
        {
            hidden = true;
            break;
        }
        const gCPoint at = app->CursorLoc();
        const long dx = long(at.x) - long(start.x);
        const long dy = long(at.y) - long(start.y);
        if (!moved)
        {
            if (dx * dx + dy * dy <= kResizeSlop * kResizeSlop)
                continue;
            moved = true;
        }
        if (at == last)
            continue;
        last = at;
        // The pointer's movement in the pane's own frame: the pane may be
        // turned and scaled, and the grip follows the pointer along the
        // pane's vertical.
        const float angle = m_pXForm->Rotation() * -6.2831855f;
        const float change = (float(dx) * std::sin(angle) + float(dy) * std::cos(angle)) / m_pXForm->Scale();
        const long height = startHeight + CWidget::R(change);
        if (height == m_pContents->Height() || height < m_nMinContentsHeight)
            continue;
        (void)m_pContents->SetHeight(height, 0);
        (void)ContentsResized();
        (void)SetExpandedSize(m_pRoot->Width(), height + fixed, 0);
        (void)m_pRoot->PassRedraw();
        // Kept at every step: a program ended while the button is still
        // down comes back at the height it showed.
        (void)UpdatePanelStateData();
    }
    if (backdrop && CBackdrop::TopModal() == grip)
        (void)backdrop->EndModal();
    (void)UpdatePanelStateData();
    if (result)
        return result;
    return moved || hidden ? 2 : 0;
}

long CQK3ControlPane::HandleButtonClick(CQK2Control* control, int64_t value)
{
    if (!control)
        return 0;
    if (long r = HandleLocalButtonClick(control, value))
        return r;
    switch (control->ID())
    {
    case kOKID:
    case kCancelID:
        (void)CloseModalPane(control->ID());
        break;
    case kCloseBoxID:
        (void)Hide(1, 1, 0);
        break;
    default:
        break;
    }
    return 0;
}

long CQK3ControlPane::HandleButtonRightClick(CQK2Control* control, int64_t value)
{
    if (!control)
        return 0;
    if (long r = HandleLocalButtonRightClick(control, value))
        return r == 2 ? 0 : r;
    if (control->ID() != kFrameStripID)
        return 0;
    CQK3MenuManagerFace* menus = MenuManager();
    if (!menus)
        return 0;
    CQK3MenuInfo info;
    info.m_nTextListID = kTitleMenuID;
    info.m_nMenuID = kTitleMenuID;
    info.m_pAnchor = control->Root();
    info.m_nPlacement = 0;
    // Nothing to reset while the pane shows as it was set up.
    if (m_pXForm && m_pXForm->Scale() == m_rDefaultScale && m_pXForm->Rotation() == m_rDefaultRotation)
        info.m_aDisabled.push_back(kItemReset);
    (void)menus->DoPopupMenu(&info, this);
    return 0;
}

long CQK3ControlPane::RootKey(void* context, CWidget* widget, CWidget*& handled, uint32_t key)
{
    auto* pane = static_cast<CQK3ControlPane*>(context);
    handled = pane->m_pXForm;
    if (long r = pane->HandleLocalKey(context, widget, handled, key))
        return r == 2 ? 0 : r;
    switch (key)
    {
    case kKeyEscape:
        return pane->CloseModalPane(0);
    case kKeyReturn:
        return pane->CloseModalPane(kOKID);
    default:
        return 0;
    }
}
