/*
 * Builds a one-row tool bar from widget resources, binds controls to its widgets and keeps labels,
 * tints and availability in step with the application. LocalSetup has to run before the rest is
 * useful: it fills m_aControls, the shared array that layout, tinting and lookup by id then walk.
 * Notifications come in through ProcessLocalData, which passes button events to the Handle methods
 * and state changes to the Update methods. The typed zoom takes its own path: a click on the zoom
 * display opens the entry, and the entry's two callbacks close it. m_fZoomEditOpen pairs each
 * opening with one closing, because opening also raises a count on the backdrop and disables the
 * menus.
 */
#include "CQK3PodMenuBar.h"

#include <cmath>

#include "CAppBase.h"
#include "CBackdrop.h"
#include "CCoWidget.h"
#include "CImWidget.h"
#include "CImage.h"
#include "CQK2Button.h"
#include "CQK3MenuInfo.h"
#include "CQK3MenuManagerFace.h"
#include "CQK3PodManager.h"
#include "CScriptManagerFace.h"
#include "CStartupUIManager.h"
#include "CStretcher.h"
#include "CTextList.h"
#include "CTxEdWidget.h"
#include "CTxWidget.h"
#include "CVTLBackboneFace.h"
#include "MessageIds.h"
#include "PaneLookups.h"
#include "PodPaneSupport.h"

using panelookup::At;

namespace
{
// The edge picture the floating bar's platter is made from.
constexpr int32_t kPlatterEdges = 109058;
constexpr uint32_t kLanguageOffset = 294;

// Pairs a button's widget resource with the command it runs.
struct SBarButton
{
    int32_t m_nID;
    long m_nCommand;
};
// SetupButtons makes the buttons in this order, so it also decides their order along the bar. The
// -1 of the close button is never handed to a control: SetupButtons branches on kClose first, and
// HandleButtonClick runs that command itself.
constexpr SBarButton kBarButtons[] = {
    {CQK3PodMenuBar::kUndo, CQK3PodMenuBar::kUndoCommand},
    {CQK3PodMenuBar::kRedo, CQK3PodMenuBar::kRedoCommand},
    {CQK3PodMenuBar::kCanvasMover, CQK3PodMenuBar::kCanvasMoverCommand},
    {CQK3PodMenuBar::kHideWindow, CQK3PodMenuBar::kHideWindowCommand},
    {CQK3PodMenuBar::kWindowSize, CQK3PodMenuBar::kWindowSizeCommand},
    {CQK3PodMenuBar::kClose, -1},
};

// Blends a colour into a widget. A null pointer, or a widget that is not a CCoWidget, fails the
// cast and is left alone, so callers can pass the result of FindByID unchecked.
void Tint(CWidget* widget, long mode, CPixel colour)
{
    if (auto* coloured = dynamic_cast<CCoWidget*>(widget))
    {
        (void)coloured->SetBlendMode(mode, 0);
        (void)coloured->SetClientColour(colour, 0);
    }
}

bool IsMenuTitle(long id)
{
    // kFirstMenu does not fit a signed 32-bit integer, so an id may arrive sign-extended in a
    // long. Cutting it to 32 bits first makes both forms compare alike. The range covers eight
    // titles, list indexes 0 to 7.
    return uint32_t(id) >= CQK3PodMenuBar::kFirstMenu && uint32_t(id) <= CQK3PodMenuBar::kFirstMenu + 7;
}

// Turns a zoom factor into a whole percentage: 0.125 gives 12.5, shown as 13, and 8.0 gives 800.
long ZoomPercent(float zoom)
{
    // Half away from zero, as the display always rounded.
    return long(std::lround(double(zoom) * 100.0));
}
} // namespace

CQK3PodMenuBar::CQK3PodMenuBar()
{
    m_nPanelID = kPanelID;
    m_nPersistencyID = kPersistencyID;
    m_fTitleBar = 0;
    m_fFixedInParent = 1;
}

// The bar owns the controls in m_aControls and deletes them here, after undoing the effects of a
// zoom entry that HideZoomEdit did not get to close.
CQK3PodMenuBar::~CQK3PodMenuBar()
{
    // An entry still open gives back what it took.
    if (m_fZoomEditOpen)
    {
        if (CBackdrop* backdrop = panelookup::MainBackdrop())
            if (backdrop->m_nOpenTextEntries > 0 && --backdrop->m_nOpenTextEntries == 0)
                if (CQK3UIManagerFace* ui = UIManager(); ui && ui->m_pMenuManager)
                    (void)ui->m_pMenuManager->EnableAllMenus();
    }
    CQK2Control::DeleteAllIn(m_aControls);
}

// Takes the panel colour from the UI manager, or a fixed colour when there is none, so that set-up
// can tint without checking.
CPixel CQK3PodMenuBar::StyleColour() const
{
    CQK3UIManagerFace* ui = UIManager();
    return CPixel(ui ? ui->PanelColour() : 0xFFD3FF4Cu);
}

// Finds the list that a title opens by splitting its entry of the menu bar list at the first ">".
// An entry "File>123" has its cut at 4 and a length of 8, so the last 8 - 4 - 1 = 3 characters,
// "123", name the list. An index out of range or an entry without ">" gives null.
CTextList* CQK3PodMenuBar::TitleMenu(long index)
{
    CTextList* bar = CAppBase::m_pApp ? CTextList::CreateSharedFromRes(kMenuList, nullptr, nullptr, nullptr) : nullptr;
    if (!bar || index < 0 || index >= bar->GetCount())
        return nullptr;
    const gCString entry = bar->GetTextByIndex(index);
    const long cut = entry.Find(gCString(u">"), 0);
    if (cut < 0)
        return nullptr;
    return CTextList::CreateSharedFromRes(entry.GetRight(entry.GetLength() - cut - 1), nullptr, nullptr, nullptr);
}

bool CQK3PodMenuBar::InWindowMenus() const
{
    // Off until the user switches the titles on: the platform's menu bar
    // holds the menus.
    auto* startup = dynamic_cast<CStartupUIManager*>(UIManager());
    // A UI manager that is absent or of another type counts as the setting being off.
    return startup && startup->PersistedLong(kInWindowMenuSetting, 0, nullptr) != 0;
}

CQK2Control* CQK3PodMenuBar::GetControl(long id) const
{
    return CQK2Control::FindInList(m_aControls, id);
}

CTxEdWidget* CQK3PodMenuBar::ZoomEntry() const
{
    return m_pRoot ? dynamic_cast<CTxEdWidget*>(m_pRoot->FindByID(kZoomEntry)) : nullptr;
}

// --- Set-up ---

long CQK3PodMenuBar::LocalSetup(int64_t)
{
    // The controls must exist before the style pass. Set-up tints them with the plain colour mix,
    // and UpdatePanelStyle then goes over them again and swaps in the grey tint when the panel
    // colour is too dull.
    if (long r = SetupCustomControls())
        return r;
    (void)UpdatePanelStyle(StyleColour(), 0);
    if (m_pXForm)
        m_pXForm->SetTransformationPin(gCRPoint(0, 0));
    return 0;
}

CWidget* CQK3PodMenuBar::AddFromRes(int32_t id)
{
    // The zoom group is a plain widget; the titles and buttons are colour
    // widgets.
    CWidget* widget = id == kZoomGroup ? CWidget::CreateFromRes(id, nullptr, nullptr)
                                       : CCoWidget::CreateFromRes(id, nullptr, nullptr);
    if (!widget)
        return nullptr;
    // AddChild returns nonzero on failure. The root has not taken the widget then, so it is
    // deleted here and the caller sees null.
    if (m_pRoot->AddChild(widget, 0))
    {
        delete widget;
        return nullptr;
    }
    return widget;
}

// Creates the controls in the order they stand on the bar: grip, titles, zoom group, buttons. The
// undo and redo state can be set only after SetupButtons has made those buttons, and the layout
// comes last because it needs the final widths.
long CQK3PodMenuBar::SetupCustomControls()
{
    if (!m_pRoot)
        return 24;
    const CPixel colour = StyleColour();
    if (CWidget* grip = m_pRoot->FindByID(kGrip))
    {
        Tint(grip, kMixColour, colour);
        auto* button = new CQK2Button;
        button->SetTipString(podpane::AppString(kGripTip));
        (void)podpane::Bind(m_aControls, button, grip, this, 0, -1);
    }
    if (InWindowMenus())
        SetupMenuTitles(colour);
    SetupZoomGroup(colour);
    SetupButtons(colour);
    (void)UpdateUndoRedoButtons(0);
    return PositionCustomControls();
}

void CQK3PodMenuBar::SetupMenuTitles(CPixel colour)
{
    CAppBase* app = CAppBase::m_pApp;
    CTextList* list = app ? CTextList::CreateSharedFromRes(kMenuList, nullptr, nullptr, nullptr) : nullptr;
    if (!list)
        return;
    const gCString offsetText = podpane::AppString(kLanguageOffset);
    // The string resource holds a vertical shift for the title text. One that starts with "%" is
    // not read as a number and means no shift.
    const long offset = podpane::StartsWith(offsetText, u"%") ? 0 : offsetText.Int32();
    for (long k = 0; k < list->GetCount(); ++k)
    {
        gCString title = list->GetTextByIndex(k);
        const long cut = title.Find(gCString(u">"), 0);
        // Only the part before ">" is shown: "File>123" gives "File". An entry without ">" is
        // shown whole, but TitleMenu finds no list for it, so pressing it opens nothing.
        if (cut >= 0)
            title = title.GetLeft(cut);
        CWidget* widget = AddFromRes(kTitleTemplate);
        if (!widget)
            continue;
        Tint(widget, kMixColour, colour);
        // The text is set before its width is read, so that the title widget fits the words it
        // shows.
        if (auto* text = dynamic_cast<CTxWidget*>(widget->FindByID(kTitleText)))
        {
            (void)text->SetText(title, 1, 0);
            (void)widget->SetWidth(text->Width() + kTitlePadding, 0);
            if (offset)
                (void)text->SetYPos(text->ClientRect().top + offset, 0);
        }
        // The id is kFirstMenu plus the list index, which HandleButtonDown subtracts again to find
        // the menu. A title whose widget could not be made is skipped without renumbering the
        // later ones.
        auto* button = new CQK2Button;
        button->m_rRolloverOpacity = kTitleRollover;
        (void)podpane::Bind(m_aControls, button, widget, this, 0, long(kFirstMenu) + k);
    }
}

// Adds the zoom group and binds its parts. The group gets a control of its own so that the layout
// can place it as one block, with the two zoom buttons and the display moving along inside it.
void CQK3PodMenuBar::SetupZoomGroup(CPixel colour)
{
    CWidget* group = AddFromRes(kZoomGroup);
    if (!group)
        return;
    if (!podpane::Bind(m_aControls, new CQK2Control, group, this, 0, -1))
        return;
    for (int32_t id : {kZoomOut, kZoomDisplay, kZoomIn})
    {
        CWidget* widget = group->FindByID(uint32_t(id));
        if (!widget)
            continue;
        auto* button = new CQK2Button;
        // The display gets no command, tip or tint. A click on it reaches HandleButtonClick, which
        // opens the typed entry instead.
        if (id != kZoomDisplay)
        {
            const long command = id == kZoomOut ? kZoomOutCommand : kZoomInCommand;
            button->m_nCommandID = int32_t(command);
            button->SetTipID(command);
            button->m_rRolloverOpacity = kTitleRollover;
            Tint(widget, kMixColour, colour);
        }
        (void)podpane::Bind(m_aControls, button, widget, this, 0, -1);
    }
    // The entry starts hidden and stays so until ShowZoomEdit. Its two callbacks get the bar as a
    // raw pointer, so the bar must outlive their use.
    if (auto* entry = dynamic_cast<CTxEdWidget*>(group->FindByID(kZoomEntry)))
    {
        (void)entry->SetNumeric(1, 1);
        (void)entry->SetMessage(&CQK3PodMenuBar::EditMessage, this);
        (void)entry->SetKeyDown(&CQK3PodMenuBar::TextEditKey, this);
        (void)entry->SetJustify(CTextRenderer::eJustifyRight, 0, 0);
        (void)entry->SetVisibility(0, 0);
    }
    (void)UpdateZoomValue(0, kAskZoom);
}

void CQK3PodMenuBar::SetupButtons(CPixel colour)
{
    for (const SBarButton& b : kBarButtons)
    {
        CWidget* widget = AddFromRes(b.m_nID);
        if (!widget)
            continue;
        Tint(widget, kMixColour, colour);
        auto* button = new CQK2Button;
        if (b.m_nID == kClose)
        {
            // RemoveChild returns 0 when the child has been detached. Only then is it deleted,
            // since otherwise it still belongs to its parent.
            if (CWidget* leftover = widget->FindByID(kCloseLeftover))
                if (!widget->RemoveChild(leftover, 0))
                    delete leftover;
            button->SetTipID(kCloseCommand);
            button->m_fRolloverHighlight = 0;
            Tint(widget->FindByID(kCloseColour), kMixColour, colour);
        }
        else
        {
            button->m_nCommandID = int32_t(b.m_nCommand);
            button->SetTipID(b.m_nCommand);
        }
        (void)podpane::Bind(m_aControls, button, widget, this, 0, -1);
    }
}

long CQK3PodMenuBar::PositionCustomControls()
{
    // x is the running left edge. Widths of 20, 60 and 30 put three controls at 0, 20 and 80 and
    // make the bar 110 wide. The zoom buttons and the display are passed over because their
    // group's width already counts them.
    long x = 0;
    for (long k = 0; k < m_aControls.GetSize(); ++k)
    {
        CQK2Control* control = m_aControls[k];
        const long id = control->ID();
        if (!control->Root() || id == kZoomOut || id == kZoomDisplay || id == kZoomIn)
            continue;
        (void)control->Root()->SetXPos(x, 0);
        x += control->Root()->Width();
    }
    (void)SetWidth(x, 0);
    return 0;
}

// --- What the bar shows ---

long CQK3PodMenuBar::UpdateZoomValue(long redraw, float zoom)
{
    auto* text = m_pRoot ? dynamic_cast<CTxWidget*>(m_pRoot->FindByID(kZoomText)) : nullptr;
    if (!text)
        return 0;
    // An exact float comparison works here, as callers pass the constant itself and 99999 has an
    // exact float form. If the backbone refuses, the method returns before it touches the text or
    // the buttons, so the last zoom stays on show.
    if (zoom == kAskZoom)
        if (long r = GetBackboneData(msgSetViewScale, this, At(&zoom)))
            return r;
    CQK2Control* out = GetControl(kZoomOut);
    CQK2Control* in = GetControl(kZoomIn);
    // Active state and lock are changed together. At a zoom of 0.05 the zoom-out button is locked
    // and the zoom-in button is free; at 8.0 it is the other way round.
    auto set = [](CQK2Control* button, bool available)
    {
        if (!button)
            return;
        (void)button->SetActive(available ? 1 : 0, 1, 0);
        if (available)
            (void)button->UnlockState();
        else
            (void)button->LockState(0, 1, 0);
    };
    set(out, !(zoom <= kMinZoom));
    set(in, !(zoom >= kMaxZoom));
    const gCString shown = gCString(std::to_string(ZoomPercent(zoom)).c_str()) + gCString(u"%");
    (void)text->SetText(shown, 0, redraw);
    return 0;
}

// Asks the backbone whether undo and redo are possible and sets each button's active state, lock
// and icon opacity from the answer. A button that was not created is skipped.
long CQK3PodMenuBar::UpdateUndoRedoButtons(long redraw)
{
    struct SHistory
    {
        int32_t m_nButton;
        int32_t m_nIcon;
        uint32_t m_nQuestion;
    };
    for (const SHistory& h : {SHistory{kUndo, kUndoIcon, msgCanUndo}, SHistory{kRedo, kRedoIcon, msgCanRedo}})
    {
        CQK2Control* button = GetControl(h.m_nButton);
        if (!button || !button->Root())
            continue;
        int32_t possible = 0;
        (void)GetBackboneData(h.m_nQuestion, this, At(&possible)); // no backbone: nothing to undo
        (void)button->SetActive(possible ? 1 : 0, 1, 0);
        CWidget* icon = button->Root()->FindByID(uint32_t(h.m_nIcon));
        if (icon)
            (void)icon->SetOpacity(possible ? kIconAvailable : kIconUnavailable, 0);
        if (possible)
            (void)button->UnlockState();
        else
            (void)button->LockState(0, 1, 0);
    }
    if (redraw && m_pRoot)
        (void)m_pRoot->PassRedraw();
    return 0;
}

// Locks the title with the given id in its lit state and releases the others. Passing -1 matches
// no title, so it clears them all.
long CQK3PodMenuBar::UpdateMenuButtonHighlights(long menuID, long redraw)
{
    for (long k = 0; k < m_aControls.GetSize(); ++k)
    {
        CQK2Control* control = m_aControls[k];
        if (!IsMenuTitle(control->ID()))
            continue;
        if (control->ID() == menuID)
            (void)control->LockState(1, 1, 0);
        else
        {
            (void)control->UnlockState();
            (void)control->ResetAnimations();
        }
    }
    if (redraw && m_pRoot)
        (void)m_pRoot->PassRedraw();
    return 0;
}

long CQK3PodMenuBar::UpdatePanelStyle(CPixel colour, long redraw)
{
    float lightness = 0.0f, saturation = 0.0f;
    podpane::HueLightSaturation(colour, lightness, saturation);
    // A colour with too little saturation or lightness cannot tint well by colour mixing, so
    // either one below the limit switches the buttons and titles to a multiplied light grey. The
    // grip and the close button keep the panel colour.
    const bool dull = saturation < podpane::kDullLimit || lightness < podpane::kDullLimit;
    for (long k = 0; k < m_aControls.GetSize(); ++k)
    {
        CQK2Control* control = m_aControls[k];
        const long id = control->ID();
        // The range test relies on kUndo to kWindowSize having consecutive ids, 109120 to 109124.
        // A new id placed between them would be tinted too.
        const bool tinted = id == kZoomOut || id == kZoomIn || IsMenuTitle(id) || (id >= kUndo && id <= kWindowSize);
        if (tinted)
            Tint(control->Root(), dull ? kMixMultiply : kMixColour, dull ? CPixel(kDullTint) : colour);
        else if (id == kGrip)
            Tint(control->Root(), kMixColour, colour);
        else if (id == kClose && control->Root())
            Tint(control->Root()->FindByID(kCloseColour), kMixColour, colour);
    }
    if (redraw && m_pRoot)
        (void)m_pRoot->PassRedraw();
    return 0;
}

long CQK3PodMenuBar::UpdatePlatterContents()
{
    auto* platter = Platter();
    if (!platter || !platter->Image())
        return 0;
    // The edge picture is needed only while the platter image is built from it, so it is deleted
    // straight afterwards. Without it the platter keeps its present image and the remaining steps
    // still run.
    if (CImage* edges = CImage::CreateFromRes(kPlatterEdges, nullptr, nullptr))
    {
        (void)CStretcher::ConstructFromEdges(platter->Image(), edges, 1, 0);
        delete edges;
    }
    (void)LocalUpdatePlatterContents();
    (void)platter->AlphaChanged(0);
    if (m_pXForm)
        (void)m_pXForm->DoPostConstruction(0);
    return 0;
}

long CQK3PodMenuBar::GetDefaultPositionForPane(CWidget::CPositioner* positioner,
                                               CXFormWidget::ERelativeScreen* relation)
{
    // The relation is written even when there is no positioner to fill in.
    if (relation)
        *relation = CXFormWidget::ERelativeScreen(0);
    if (!positioner)
        return 2;
    const gCPoint at = CAppBase::m_pApp ? CAppBase::m_pApp->CursorLoc() : gCPoint();
    const int32_t w = m_pXForm ? m_pXForm->Width() : 0, h = m_pXForm ? m_pXForm->Height() : 0;
    // The bar's top-left corner at the pointer.
    positioner->m_rX = float(at.x + w / 2);
    positioner->m_rY = float(at.y + h / 2);
    return 2;
}

long CQK3PodMenuBar::ScaleChanged()
{
    // A docked bar shares the top edge with other panes, so a new scale means laying out that edge
    // again. A bar in its own palette window leaves the edge alone.
    if (!PaletteWindow())
        CQK3PodManager::ReflowEdge(CQK3PodManager::kEdgeTop);
    return 0;
}

// --- Messages and buttons ---

long CQK3PodMenuBar::ProcessLocalData(uint32_t id, const void* data, int64_t value, long)
{
    // The pointer is a control only for the three button messages. The other cases do not use it.
    auto* control = const_cast<CQK2Control*>(static_cast<const CQK2Control*>(data));
    switch (id)
    {
    case msgCreateProject:
        (void)UpdateZoomValue(0, kAskZoom);
        return 0;
    case msgControlPressed:
        return HandleButtonDown(control, value);
    case msgControlClicked:
        return HandleButtonClick(control, value);
    case msgControlRightClicked:
        return HandleButtonRightClick(control, value);
    case msgSetViewScale:
        // The value is the address of a float holding the new zoom, not the zoom itself, and zero
        // means that none was sent.
        if (value)
            (void)UpdateZoomValue(1, *panelookup::Address<const float>(value));
        return 0;
    case msgResizeDocument: // the canvas view changed
        (void)UpdateZoomValue(1, kAskZoom);
        return 0;
    case msgUndoStateChanged:
        (void)UpdateUndoRedoButtons(1);
        return 0;
    case msgDeleteAllPanels:
        DeleteContents();
        return 0;
    default:
        return 0;
    }
}

// Handles what must react on the press and not on the click: dragging the bar by its grip and
// opening a title's menu. The title is lit before the popup call and all titles are cleared after
// it, whether or not a menu was found.
long CQK3PodMenuBar::HandleButtonDown(CQK2Control* control, int64_t)
{
    if (!control)
        return 0;
    const long id = control->ID();
    if (id == kGrip)
        return podpane::DragFloatingWindow(this) ? 2 : 0;
    if (!IsMenuTitle(id))
        return 0;
    (void)UpdateMenuButtonHighlights(id, 1);
    CQK3UIManagerFace* ui = UIManager();
    // The title opens the list its entry of the menu bar names, as the
    // platform's menu bar does; the menu manager shared both lists when it
    // built that bar.
    CTextList* menu = ui && ui->m_pMenuManager ? TitleMenu(long(uint32_t(id) - kFirstMenu)) : nullptr;
    if (menu)
    {
        // The popup takes its ids from the list's resource id, and the title's widget is its
        // anchor.
        CQK3MenuInfo info;
        info.m_pTextList = menu;
        info.m_nTextListID = menu->GetResourceID();
        info.m_nMenuID = info.m_nTextListID;
        info.m_pAnchor = control->Root();
        info.m_nPlacement = 6;
        (void)ui->m_pMenuManager->DoPopupMenu(&info, this);
    }
    (void)UpdateMenuButtonHighlights(-1, 1);
    return 2;
}

long CQK3PodMenuBar::HandleButtonClick(CQK2Control* control, int64_t)
{
    if (!control)
        return 0;
    switch (control->ID())
    {
    case kZoomDisplay:
        (void)ShowZoomEdit();
        return 0;
    case kClose:
        if (CQK3UIManagerFace* ui = UIManager())
            (void)ui->ExecuteCommand(kCloseCommand, 0, nullptr, 0);
        return 2;
    // The grip hides the bar only while it is docked. In a palette window a click on it does
    // nothing.
    case kGrip:
        if (!PaletteWindow())
            (void)Hide(0, 1, 0);
        return 0;
    default:
        return 0;
    }
}

long CQK3PodMenuBar::HandleButtonRightClick(CQK2Control* control, int64_t)
{
    if (control && control->ID() == kGrip)
        (void)podpane::ShowPaneMenu(this, control->Root());
    return 0;
}

// --- The typed zoom ---

long CQK3PodMenuBar::ShowZoomEdit()
{
    CTxEdWidget* entry = ZoomEntry();
    // A second opening would raise the backdrop's count again with only one closing to lower it,
    // so an open entry is left as it is.
    if (!entry || m_fZoomEditOpen)
        return 0;
    float zoom = 1.0f;
    (void)GetBackboneData(msgSetViewScale, this, At(&zoom)); // no canvas: 100
    (void)entry->SetText(gCString(std::to_string(ZoomPercent(zoom)).c_str()), 0, 0);
    m_fZoomEditOpen = true;
    CBackdrop* backdrop = entry->Backdrop();
    if (backdrop)
        ++backdrop->m_nOpenTextEntries;
    if (CQK3UIManagerFace* ui = UIManager(); ui && ui->m_pMenuManager)
        (void)ui->m_pMenuManager->DisableAllMenus();
    (void)entry->SetVisibility(1, 0);
    (void)entry->SetMeHighestPriority(0);
    if (backdrop)
        (void)backdrop->DoSoftModal(entry);
    (void)entry->SetFocus(1);
    (void)entry->SelectText(1);
    return 0;
}

long CQK3PodMenuBar::HideZoomEdit(long accept)
{
    // Closes the entry and, if asked, applies what was typed. The order matters: shared state is
    // given back first, the text is read, the modal state and focus end, and only then does the
    // canvas change.
    CTxEdWidget* entry = ZoomEntry();
    if (!entry || !m_fZoomEditOpen)
        return 0;
    // Cleared before anything else, so that a call that comes back here while the entry is closing
    // stops at the check above.
    m_fZoomEditOpen = false;
    CBackdrop* backdrop = entry->Backdrop();
    // The count is shared by the text entries open on this backdrop. Going from 2 to 1 leaves the
    // menus disabled, and only the step from 1 to 0 enables them.
    if (backdrop && backdrop->m_nOpenTextEntries > 0 && --backdrop->m_nOpenTextEntries == 0)
        if (CQK3UIManagerFace* ui = UIManager(); ui && ui->m_pMenuManager)
            (void)ui->m_pMenuManager->EnableAllMenus();
    double typed = 0.0;
    const bool number = podpane::ParseDecimal(entry->String(), typed);
    // Percent becomes a factor and is held to the limits: "250" gives 2.5, "1000" gives 10 and is
    // cut to 8, and "2" gives 0.02 and is raised to 0.05.
    float zoom = float(typed / 100.0);
    zoom = std::clamp(zoom, kMinZoom, kMaxZoom);
    if (backdrop)
    {
        backdrop->SetRedrawPrevented(1);
        // Ends the modal state only if the entry is the top one, so that another modal widget
        // above it is not closed by mistake.
        if (CBackdrop::TopModal() == entry)
            (void)backdrop->EndModal();
    }
    (void)entry->SetVisibility(0, 0);
    if (backdrop)
        backdrop->ForgetFocus();
    // The scale is set between a view change of 0 and one of 1. Text that is not a number changes
    // nothing, even when accepted.
    if (accept && number)
    {
        (void)SetBackboneData(msgViewChange, this, 0);
        (void)SetUIData(msgTransformOverlayVisible, this, 0);
        (void)SetBackboneData(msgSetViewScale, this, At(&zoom)); // refused: the view stays
        (void)SetBackboneData(msgViewChange, this, 1);
        if (CVTLBackboneFace* bb = CVTLBackboneFace::Current())
            if (CScriptManagerFace* script = bb->ScriptManager(); script && script->State() == CScriptManagerFace::kRecording)
                (void)script->ScriptCanvasXForm(); // a failed line is the recorder's to report
    }
    // Lifts the redraw block set above. No path returns between the two calls, so the backdrop is
    // not left blocked.
    if (backdrop)
        backdrop->SetRedrawPrevented(0);
    if (m_pRoot)
        (void)m_pRoot->InvalidateTotal(1);
    return 0;
}

// A button press that reaches the entry unclaimed closes it and drops the typed text.
long CQK3PodMenuBar::EditMessage(void* context, CWidget*, uint32_t id, void*, uint64_t)
{
    auto* bar = static_cast<CQK3PodMenuBar*>(context);
    if (id >= msgUnclaimedButtonDownL && id <= msgUnclaimedButtonDownR)
        (void)bar->HideZoomEdit(0);
    return 0;
}

long CQK3PodMenuBar::TextEditKey(void* context, CWidget* widget, CWidget*& handled, uint32_t key)
{
    auto* bar = static_cast<CQK3PodMenuBar*>(context);
    // Tab and Return accept the text and Escape drops it. These keys are marked as handled by the
    // entry and do not reach its own key handling.
    if (key == kKeyTab || key == kKeyReturn || key == kKeyEscape)
    {
        handled = widget;
        return bar->HideZoomEdit(key == kKeyEscape ? 0 : 1);
    }
    // The editor's own handling.
    handled = nullptr;
    return widget->KeyDown(handled, key);
}
