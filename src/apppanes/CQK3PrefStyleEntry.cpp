/*
 * Shows the interface settings and colours on one page and writes them back when they are applied.
 * The two colour buttons have no separate store: the chosen backdrop and tint live in the client
 * colours of their widgets, which ButtonColour and SetButtonColour read and write. Colour pickers
 * answer later by message, so m_nColourTarget remembers which button asked, and TakeColour uses it
 * to place the answer. Tint tiles and menu items change only the tint button, or the list of
 * custom tints.
 */
#include "CQK3PrefStyleEntry.h"

#include <cmath>

#include "CAppBase.h"
#include "CBackdrop.h"
#include "CCoWidget.h"
#include "CColourHi.h"
#include "CQK2Button.h"
#include "CQK3Control.h"
#include "CQK3MenuInfo.h"
#include "CQK3MenuManager.h"
#include "CQK3MenuManagerFace.h"
#include "CQK3PushButton.h"
#include "CQK3ScrollBar.h"
#include "CQK3ScrollBarConstruction.h"
#include "CQK3StringPromptSetup.h"
#include "CQK3SwatchInfo.h"
#include "CQK3UIManagerFace.h"
#include "CQK4Slider.h"
#include "CQK4SliderCreator.h"
#include "CQK4ToggleControl.h"
#include "CTimer.h"
#include "CWidget.h"
#include "MessageIds.h"

CQK3PrefStyleEntry::CQK3PrefStyleEntry() : CQK3PreferenceEntry(kWidgetID) {}

CQK3PrefStyleEntry::~CQK3PrefStyleEntry()
{
    // The tiles' controls reach into the list's widgets: they go first.
    CQK2Control::DeleteAllIn(m_aBuiltInTiles);
    CQK2Control::DeleteAllIn(m_aCustomTiles);
    m_pScrollBar.reset();
}

// --- Building ---

long CQK3PrefStyleEntry::LocalSetup()
{
    // Every id from the first constant to the last gets a toggle, so an id placed between them
    // must belong to a toggle widget.
    for (int32_t id = kSoundsToggle; id <= kMenuButtonsToggle; ++id)
        (void)AddControl(new CQK4ToggleControl, id, 0);
    (void)AddControl(new CQK2Button, kBackdropButton, 0);
    (void)AddControl(new CQK2Button, kTintButton, 0);

    m_pSwatchView = Find(kSwatchView);
    m_pSwatchList = m_pSwatchView ? m_pSwatchView->FindByID(kSwatchList) : nullptr;
    // The tint tiles need both widgets, so setup stops with 24 if either is missing.
    if (!m_pSwatchView || !m_pSwatchList)
        return 24;
    (void)CQK3Control::CreateCurvedCutoutOverlay(m_pSwatchView, 0);
    if (CWidget* bar = Find(kSwatchScrollBar))
    {
        CQK3ScrollBarConstruction construction;
        construction.m_pView = m_pSwatchView;
        construction.m_pContent = m_pSwatchList;
        auto scroll = std::make_unique<CQK3ScrollBar>();
        // If the setup fails the unique_ptr frees the scroll bar; the member only ever receives
        // one that works.
        if (scroll->SetupRoot(bar, this, At(&construction), kSwatchScrollBar))
            return 24;
        m_pScrollBar = std::move(scroll);
    }
    (void)AddControl(new CQK3PushButton, kTintMenuButton, int64_t(kTintMenuLabel));
    // Labelled "Reset" by the text of its own widget id.
    (void)AddControl(new CQK3PushButton, kResetBackdrop, 0);
    // Seconds, to one decimal.
    CQK4SliderCreator delay(long(kTooltipTitle), 0, 0, 0.25f, 4.0f);
    (void)AddControl(new CQK4Slider, kTooltipSlider, At(&delay));
    return 0;
}

// --- Loading and handing on ---

long CQK3PrefStyleEntry::PrepareForShow()
{
    CQK3UIManagerFace* ui = UI();
    // The cast is needed because m_fPodMenuButtons is reached through CQK3MenuManager; with
    // another kind of manager the toggle shows off.
    auto* menus = ui ? dynamic_cast<CQK3MenuManager*>(ui->m_pMenuManager) : nullptr;
    SetControlValue(kSoundsToggle, ui && ui->InterfaceSounds() ? 1.0f : 0.0f);
    SetControlValue(kAnimationToggle, ui && ui->PanelAnimation() ? 1.0f : 0.0f);
    SetControlValue(kMenuButtonsToggle, menus && menus->m_fPodMenuButtons ? 1.0f : 0.0f);
    int32_t optionB = 1; // unanswered: on
    (void)GetUIData(msgInterfaceOptionB, this, At(&optionB));
    SetControlValue(kOptionBToggle, optionB ? 1.0f : 0.0f);
    const long delay = ui ? ui->TooltipDelay() : 500;
    // Maps 250 to 4000 milliseconds onto 0 to 1: the fallback of 500 becomes 250 / 3750, about
    // 0.067.
    SetControlValue(kTooltipSlider, float(delay - 250) / 3750.0f);

    CPixel backdrop(kDefaultBackdrop);
    (void)GetBackboneData(msgBackdropColour, this, At(&backdrop)); // no canvas: the default
    SetButtonColour(kBackdropButton, backdrop, 0);
    // Starts with the UI's own panel colour, or the default without a UI, and keeps it if the
    // query below goes unanswered.
    CPixel tint(ui ? ui->PanelColour() : kDefaultTint);
    (void)GetUIData(msgPanelColour, this, At(&tint));
    SetButtonColour(kTintButton, tint, 0);
    return UpdateSwatchList(0);
}

long CQK3PrefStyleEntry::ApplyChanges()
{
    CQK3UIManagerFace* ui = UI();
    // A missing control is skipped here and in the blocks below, so a setting the page could not
    // show is not overwritten.
    if (ui && GetControl(kSoundsToggle))
        ui->SetInterfaceSounds(ControlValue(kSoundsToggle) != 0.0f);
    if (ui && GetControl(kAnimationToggle))
        ui->SetPanelAnimation(ControlValue(kAnimationToggle) != 0.0f);
    if (GetControl(kOptionBToggle))
    {
        int32_t current = 1; // unanswered: on, as the page showed it
        (void)GetUIData(msgInterfaceOptionB, this, At(&current));
        const int32_t wanted = ControlValue(kOptionBToggle) != 0.0f ? 1 : 0;
        // Both sides are reduced to on or off, so a stored 2 against a wanted 1 is no change and
        // asks for no restart.
        if ((current != 0) != (wanted != 0))
        {
            (void)SetUIData(msgInterfaceOptionB, this, At(&wanted));
            AskRestart();
        }
    }
    if (GetControl(kMenuButtonsToggle))
        if (auto* menus = ui ? dynamic_cast<CQK3MenuManager*>(ui->m_pMenuManager) : nullptr)
        {
            const int32_t wanted = ControlValue(kMenuButtonsToggle) != 0.0f ? 1 : 0;
            if ((menus->m_fPodMenuButtons != 0) != (wanted != 0))
            {
                // Written straight into the manager, and only on a real change, since each change
                // also asks for a restart.
                menus->m_fPodMenuButtons = wanted;
                AskRestart();
            }
        }
    // Reverses the mapping in PrepareForShow. Rounding brings a loaded 500 back to 500, where
    // truncation could lose a millisecond.
    if (ui && GetControl(kTooltipSlider))
        ui->SetTooltipDelay(std::lround(ControlValue(kTooltipSlider) * 3750.0f) + 250);
    if (GetControl(kBackdropButton))
    {
        // Asks for the current colour again instead of remembering the one loaded, so the
        // comparison is with the state at the time of applying.
        CPixel current(kDefaultBackdrop);
        (void)GetBackboneData(msgBackdropColour, this, At(&current));
        CPixel chosen = ButtonColour(kBackdropButton);
        if (chosen.Value() != current.Value())
            (void)SetBackboneData(msgBackdropColour, this, At(&chosen));
    }
    if (GetControl(kTintButton))
    {
        CPixel current(ui ? ui->PanelColour() : kDefaultTint);
        (void)GetUIData(msgPanelColour, this, At(&current));
        CPixel chosen = ButtonColour(kTintButton);
        if (chosen.Value() != current.Value())
            (void)SetUIData(msgPanelColour, this, At(&chosen));
    }
    // The custom tints are saved last, and their result becomes the result of the whole method.
    return SaveCustomTints();
}

// --- The colour buttons ---

CPixel CQK3PrefStyleEntry::ButtonColour(long id) const
{
    // When the widget is missing or is not a CCoWidget, the default that belongs to the id is
    // returned.
    const auto* widget = dynamic_cast<const CCoWidget*>(Find(id));
    return widget ? widget->GetClientColour() : CPixel(id == kTintButton ? kDefaultTint : kDefaultBackdrop);
}

// Forces the alpha to full, so 0x00123456 is stored as 0xFF123456, and does nothing if the widget
// is missing.
void CQK3PrefStyleEntry::SetButtonColour(long id, CPixel colour, long redraw)
{
    if (auto* widget = dynamic_cast<CCoWidget*>(Find(id)))
        (void)widget->SetClientColour(CPixel(colour.Value() | 0xFF000000u), redraw);
}

// Tells a long press from a click. It makes the button modal and waits until the mouse button is
// released or kHoldMilliseconds have passed. The long press opens the floating colour and returns
// 2; an early release returns 0, and the precise colour is left to HandleLocalButton.
long CQK3PrefStyleEntry::HoldColourButton(CQK2Control* control)
{
    CAppBase* app = CAppBase::m_pApp;
    CWidget* widget = control->Root();
    CBackdrop* backdrop = widget ? widget->Backdrop() : nullptr;
    if (!app || !backdrop)
        return 0;
    // The button is already modal, so a hold is in progress; a second wait must not be started
    // inside it.
    if (CBackdrop::TopModal() == widget)
        return 2;
    if (backdrop->DoModal(widget))
        return 0;
    const uint64_t pressed = CTimer::MilliSeconds();
    // Taken before the wait, so the control need not be touched again once other events have been
    // handled.
    const long id = control->ID();
    while (app->LButtonStillDown())
    {
        if (CTimer::MilliSeconds() - pressed >= kHoldMilliseconds)
        {
            (void)backdrop->EndModal();
            // The modal state is ended before the floating colour opens, and the target is set
            // before the command, since the answer does not say which button it is for.
            m_nColourTarget = int32_t(id);
            CColourHi::CColourPoint point;
            point.SetPixel(CPixel(ButtonColour(id).Value() | 0xFF000000u));
            point.m_rAlpha = 1.0f;
            (void)Execute(kCmdFloatingColour, At(&point), this);
            return 2;
        }
        // The wait ends at the next event or the idle timer's tick, which
        // also lets the hold's time pass.
        (void)app->WaitForEvent();
        (void)app->AppHeartbeat();
        // The application object went away or was replaced while events were handled, so the
        // method leaves without touching the backdrop again.
        if (app != CAppBase::m_pApp)
            return 2;
    }
    (void)backdrop->EndModal();
    return 0;
}

long CQK3PrefStyleEntry::TakeColour(const void* at)
{
    const auto* point = static_cast<const CColourHi::CColourPoint*>(at);
    // Without a target no button of this page has asked for a colour, and the answer is not taken.
    if (!point || (m_nColourTarget != kBackdropButton && m_nColourTarget != kTintButton))
        return 0;
    SetButtonColour(m_nColourTarget, point->Pixel(), 1);
    return 2;
}

// --- Presses, clicks and menus ---

long CQK3PrefStyleEntry::HandleLocalButtonDown(CQK2Control* control, int64_t)
{
    // Of the page's buttons, just the two colour buttons react to the press itself; for the others
    // 0 is returned.
    if (!control || (control->ID() != kBackdropButton && control->ID() != kTintButton))
        return 0;
    return HoldColourButton(control);
}

long CQK3PrefStyleEntry::HandleLocalButton(CQK2Control* control, int64_t)
{
    if (!control)
        return 0;
    switch (control->ID())
    {
    case kBackdropButton:
    case kTintButton:
    {
        // Set before Execute, so TakeColour finds the right target even if an answer arrives while
        // the command is still running.
        m_nColourTarget = control->ID();
        CColourHi::CColourPoint point;
        point.SetPixel(CPixel(ButtonColour(control->ID()).Value() | 0xFF000000u));
        (void)Execute(kCmdPreciseColour, At(&point), this);
        return 2;
    }
    case kResetBackdrop:
        // Changes just the button; the canvas keeps its backdrop until ApplyChanges sends the new
        // one.
        SetButtonColour(kBackdropButton, CPixel(kDefaultBackdrop), 1);
        return 2;
    case kTintMenuButton:
        ShowTintMenu(control);
        return 2;
    // The tiles share one id, so the colour is taken from the clicked control.
    case kTileResource:
        SetButtonColour(kTintButton, TileColour(control), 1);
        return 2;
    default:
        return 0;
    }
}

long CQK3PrefStyleEntry::HandleLocalRButton(CQK2Control* control, int64_t)
{
    if (!control || control->ID() != kTileResource || !control->Root())
        return 0;
    long builtIn = 0;
    // The cast to int32_t keeps negative ids intact: a stored 0xFFFFFFFF is read as -1, not
    // 4294967295, where long has 64 bits.
    const long uid = long(int32_t(control->Root()->GetUserData(0)));
    if (!WidgetForSwatchByUID(uid, &builtIn) || builtIn)
        return 0; // the shipped tints stay
    CQK3UIManagerFace* ui = UI();
    CQK3MenuManagerFace* menus = ui ? ui->m_pMenuManager : nullptr;
    if (!menus)
        return 0;
    CQK3MenuInfo info;
    info.m_nTextListID = kTileMenu;
    info.m_nMenuID = kTileMenu;
    info.m_pAnchor = control->Root();
    // The tile's id travels with the menu under kTileKey, and HandleMenuChoice reads it from
    // there, so the page need not remember which tile was clicked.
    info.m_aCustomData.push_back({kTileKey, int64_t(uid)});
    (void)menus->DoPopupMenu(&info, this);
    return 0;
}

void CQK3PrefStyleEntry::ShowTintMenu(CQK2Control* button)
{
    CQK3UIManagerFace* ui = UI();
    CQK3MenuManagerFace* menus = ui ? ui->m_pMenuManager : nullptr;
    if (!menus)
        return;
    CQK3MenuInfo info;
    info.m_nTextListID = kTintMenu;
    info.m_nMenuID = kTintMenu;
    info.m_pAnchor = button ? button->Root() : nullptr;
    // With no custom tiles there is nothing to clear, so that item is shown disabled.
    if (m_aCustomTiles.GetSize() == 0)
        info.m_aDisabled.push_back(kClearTintsItem);
    (void)menus->DoPopupMenu(&info, this);
}

// Returns 3 for the page's two menus, even when the choice changed nothing, and 0 for other menus.
long CQK3PrefStyleEntry::HandleMenuChoice(long menuID, long itemID)
{
    if (menuID == kTileMenu)
    {
        CQK3UIManagerFace* ui = UI();
        CQK3MenuManagerFace* menus = ui ? ui->m_pMenuManager : nullptr;
        // The item id is not looked at: a choice in the tile menu removes the tile whose id was
        // stored when the menu opened. If that data is gone, nothing is removed.
        if (const CQK3MenuCustomData* data = menus ? menus->GetCustomData(kTileKey) : nullptr)
            (void)RemoveCustomSwatch(long(data->m_nValue), 1);
        return 3;
    }
    if (menuID != kTintMenu)
        return 0;
    switch (uint32_t(itemID))
    {
    case kDefaultTintItem:
        SetButtonColour(kTintButton, CPixel(kDefaultTint), 1);
        break;
    // Called with null from the menu; an accepted prompt calls the same method with the text
    // entered, through ProcessLocalData.
    case kAddTintItem:
        (void)AddCustomTint(nullptr);
        break;
    case kPaintColourItem:
    {
        CPixel colour(0u);
        // Zero means the query was answered. Otherwise the tint stays, rather than turning into
        // the zero pixel the variable starts with.
        if (!GetBackboneData(msgMainColourPixel, this, At(&colour)))
            SetButtonColour(kTintButton, colour, 1);
        break;
    }
    case kClearTintsItem:
        (void)ClearCustomSwatches(1);
        break;
    default:
        break;
    }
    return 3;
}

// Sorts the messages meant for the page. What the two arguments hold depends on the id, so each
// case casts them in its own way; messages the page does not use return 0.
long CQK3PrefStyleEntry::ProcessLocalData(uint32_t id, const void* data, int64_t value, long)
{
    switch (id)
    {
    case msgPopupMenuChoice:
        // Here data is no pointer: it carries the menu id as a number, and value the item id.
        return HandleMenuChoice(long(intptr_t(data)), long(value));
    case msgPromptAccepted:
        // An accepted prompt without a text address adds nothing and returns 0.
        if (const auto* text = reinterpret_cast<const gCString*>(intptr_t(value)))
        {
            (void)AddCustomTint(text);
            return 2;
        }
        return 0;
    case msgColourPicked:
        // The value argument is the address of the colour point; TakeColour checks it for null.
        return TakeColour(reinterpret_cast<const void*>(intptr_t(value)));
    default:
        break;
    }
    // The floating colour answers with the same message as other senders:
    // only its answer to this page counts.
    if (id == msgColourPickedForSender && data == static_cast<const void*>(this))
        return TakeColour(reinterpret_cast<const void*>(intptr_t(value)));
    return 0;
}

long CQK3PrefStyleEntry::UpdateLocalPanelStyle(CPixel tint)
{
    // The scroll bar exists only if LocalSetup found its widget, so a page without one simply
    // ignores the new tint.
    if (m_pScrollBar)
        (void)m_pScrollBar->UpdateCustomColourItems(tint, 0);
    return 0;
}
