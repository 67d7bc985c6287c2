// What the bar does under the pointer: presses, clicks and right clicks on
// its controls, the size and zoom drags, the colour button's hold, the
// prompts, the menus and the panels it opens as popups.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>

#include "CAppBase.h"
#include "CBackdrop.h"
#include "CColourHi.h"
#include "CQK2Button.h"
#include "CQK3MenuInfo.h"
#include "CQK3MenuManagerFace.h"
#include "CQK3PanelStateManager.h"
#include "CQK3Pane.h"
#include "CQK3PromptPane.h"
#include "CQK3StringPromptSetup.h"
#include "CQK3SwatchInfo.h"
#include "CQK3SwatchManager.h"
#include "CQK3UIManager.h"
#include "CQK4Toolbox.h"
#include "CQK4ToolboxObject.h"
#include "CQK4Workbench.h"
#include "WorkbenchBarSupport.h"
#include "CTextList.h"
#include "CTimer.h"
#include "MessageIds.h"
#include "SLayerProp.h"
#include "ToolboxSupport.h"

namespace
{
using workbenchbar::Vertical;

// kToolMenu and kLayerPodMenu each serve as both the text list id and the menu id of their popup.
// kMenuBarList names only a list, whose items ShowBarMenu copies into a menu that goes by
// kBarMenu.
constexpr long kToolMenu = 100005;
constexpr long kMenuBarList = 100013;
constexpr long kLayerPodMenu = 100030;
constexpr long kLayerMenu = 10057;
constexpr long kReferenceMenu = 10059;
constexpr long kStencilMenu = 10061;
constexpr long kShowStringPrompt = 0xB2DFA190;
constexpr long kToggleAutoTrace = 0xB2DFA0F3;
constexpr long kLoadTracingImage = 0xB2DFA0F5;
constexpr long kZoomIn = 0xB2DFA08E;
constexpr long kZoomOut = 0xB2DFA08F;
constexpr long kTriggerFloatingColour = 0xB2DFA1A4;
constexpr uint32_t kMenuSeparator = 0xB2D05E19;

// The panels the panel buttons open.
struct SPanelButton
{
    int32_t control;
    int32_t panel;
};
// Matched by control id in ModalPopupPanel. A control without a row, such as 150434, gets panel 0
// there, and the click does nothing.
constexpr SPanelButton kPanelButtons[] = {
    {150424, 140250}, {150425, 113001}, {150426, 112160}, {150427, 150200}, {150428, 119001}, {150429, 150550},
    {150430, 118601}, {150431, 124200}, {150432, 124100}, {150433, 124000}, {150435, 128000},
};

// What the bar menu greys: the pickers and pods that the clear-canvas view
// keeps away.
constexpr uint32_t kBarMenuDisabled[] = {0xB2DFA0BE, 0xB2DFA0BF, 0xB2DFA0C0, 0xB2DFA13A, 0xB2DFA13B, 0xB2DFA13C,
                                         0xB2DFA13D, 0xB2DFA141, 0xB2DFA140, 0xB2DFA13F, 0xB2DFA13E, 0xB2DFA1FD};

// The cursor in the widget's own coordinates. With no application object the desktop origin is
// converted instead.
gCPoint PointerIn(const CWidget* widget)
{
    gCPoint at = CAppBase::m_pApp ? CAppBase::m_pApp->CursorLoc() : gCPoint();
    widget->DesktopToLocal(at);
    return at;
}

long ShiftDown()
{
    return CAppBase::m_pApp ? CAppBase::m_pApp->IsShiftKeyDown() : 0;
}

long AltDown()
{
    return CAppBase::m_pApp ? CAppBase::m_pApp->IsAltKeyDown() : 0;
}

// A whole number typed into a prompt: an optional sign and digits, blanks
// around them allowed; false for anything else.
bool WholeNumber(const gCString& text, long& number)
{
    std::string ascii;
    for (long k = 0; k < text.GetLength(); ++k)
    {
        // std::from_chars knows only the ASCII hyphen as a minus, so U+2212 is rewritten to it.
        // Any other character beyond ASCII refuses the whole text.
        const char16_t c = text[k];
        if (c == u'\u2212')
            ascii += '-';
        else if (c < 0x80)
            ascii += char(c);
        else
            return false;
    }
    const size_t first = ascii.find_first_not_of(" \t");
    const size_t last = ascii.find_last_not_of(" \t");
    // Empty text and text of blanks alone end here, so the substr below has a valid start.
    if (first == std::string::npos)
        return false;
    ascii = ascii.substr(first, last - first + 1);
    // std::from_chars does not accept a leading plus, so it is taken off first.
    if (!ascii.empty() && ascii[0] == '+')
        ascii.erase(0, 1);
    long long value = 0;
    // Parsing has to reach the end of the text: "150" passes, while "12.5" and "50%" stop early
    // and are refused.
    const auto [end, error] = std::from_chars(ascii.data(), ascii.data() + ascii.size(), value);
    if (error != std::errc() || end != ascii.data() + ascii.size())
    {
        // Beyond the range of a long it is still a whole number: the limits
        // the caller applies decide.
        if (error != std::errc::result_out_of_range)
            return false;
        value = ascii[0] == '-' ? -1000000 : 1000000;
    }
    // The clamp keeps the value within a 32-bit long. It lies far outside the limits of
    // ZoomFromPrompt and SizeFromPrompt, so it doesn't alter what they return.
    number = long(std::clamp<long long>(value, -1000000, 1000000));
    return true;
}

// One custom-data record of the last popup the bar showed, -1 counting as
// absent.
bool Custom(const std::vector<CQK3MenuCustomData>& data, uint32_t key, int64_t& value)
{
    // The first record with the key and a value other than -1 wins. If none fits, value is left as
    // the caller set it.
    for (const CQK3MenuCustomData& record : data)
        if (record.m_nKey == key && record.m_nValue != -1)
        {
            value = record.m_nValue;
            return true;
        }
    return false;
}
} // namespace

// Percent to scale, held to 5 through 800: 150 gives 1.5, 2 gives 0.05 and 1000 gives 8.0.
float CQK4Workbench::ZoomFromPrompt(long percent)
{
    return float(std::max(std::min(percent, 800L), 5L)) / 100.0f;
}

// Percent to the 0 to 1 range of the size setting: 35 gives 0.35, a negative number gives 0 and
// 250 gives 1.
float CQK4Workbench::SizeFromPrompt(long percent)
{
    return float(std::clamp(percent, 0L, 100L)) / 100.0f;
}

long CQK4Workbench::Placement() const
{
    // At the anchor: the menu manager keeps a menu inside the screen.
    return 6;
}

// The menu button and the tool open menus at once on the press. Size, colour and zoom run their
// own loops until the button is released or the hold time is up, and their result tells whether
// the press became more than a click.
long CQK4Workbench::HandleButtonDown(CQK2Control* control, int64_t)
{
    if (!control)
        return 0;
    switch (control->ID())
    {
    case kMenuButtonID:
        (void)ShowBarMenu(control);
        return 2;
    case kToolID:
        if (CQK3UIManagerFace* ui = toolbox::UI())
            if (ui->m_pMenuManager)
            {
                CQK3MenuInfo info;
                info.m_nTextListID = int32_t(kToolMenu);
                info.m_nMenuID = int32_t(kToolMenu);
                info.m_pAnchor = control->Root();
                info.m_nPlacement = int32_t(Placement());
                (void)ui->m_pMenuManager->DoPopupMenu(&info, this);
            }
        return 0;
    case kSizeID:
        return DoSizeDrag(control);
    case kColourID:
        return HoldColour(control);
    case kZoomID:
        return DoZoomDrag(control);
    default:
        return 0;
    }
}

long CQK4Workbench::ShowBarMenu(CQK2Control* control)
{
    CQK3UIManagerFace* ui = toolbox::UI();
    if (!ui || !ui->m_pMenuManager)
        return 0;
    // The list is built on the first press and kept in m_pBarMenu for later ones. Only the tick
    // and the greyed items are set afresh each time.
    if (!m_pBarMenu)
    {
        // The resource items are copied with their ids into a list of the bar's own, so the
        // separator and dock items are added without changing the shared list. If the UI manager
        // is not a CQK3UIManager, the menu holds just those added items.
        auto list = std::make_unique<CTextList>();
        if (auto* real = dynamic_cast<CQK3UIManager*>(ui))
            if (CTextList* bar = CTextList::CreateSharedFromRes(int32_t(kMenuBarList), &real->MenuResourceFile(),
                                                                real->MenuResourceIndex(), real->CommandStrings()))
                for (long k = 0; k < bar->GetCount(); ++k)
                    (void)list->Add(bar->GetTextByIndex(k), bar->ID(k));
        (void)list->Add(gCString(u"-"), int32_t(kMenuSeparator));
        for (uint32_t item : {kDockLeft, kDockRight, kDockTop, kDockBottom})
            (void)list->Add(toolbox::TableText(item), int32_t(item));
        // The chosen item comes back under the list's id.
        list->SetResourceID(kBarMenu);
        // The member takes over the list, because the menu info below carries only a raw pointer
        // to it.
        m_pBarMenu = list.release();
    }
    CQK3MenuInfo info;
    info.m_pTextList = m_pBarMenu;
    info.m_nMenuID = kBarMenu;
    const long edge = DockedEdge();
    // Edges are numbered 1 top, 2 bottom, 3 left and 4 right, the same numbers
    // HandlePopupSelection passes to DoBarLayout.
    info.m_aTicked.push_back(edge == 1 ? kDockTop : edge == 2 ? kDockBottom : edge == 3 ? kDockLeft : kDockRight);
    info.m_fOnlyTheseTicks = 1;
    info.m_aDisabled.assign(std::begin(kBarMenuDisabled), std::end(kBarMenuDisabled));
    info.m_pAnchor = control->Root();
    info.m_nPlacement = int32_t(Placement());
    // This menu carries no object. Clearing the records keeps its selection from picking up the
    // uid of an entry or swatch menu shown earlier.
    m_aLastCustom.clear();
    return ui->m_pMenuManager->DoPopupMenu(&info, this);
}

// Waits in a modal loop while the button is down. Held past kColourHoldMs, the press opens the
// floating colour with the current colour; released sooner, it returns 0 and leaves the panel to
// HandleButtonClick.
long CQK4Workbench::HoldColour(CQK2Control* control)
{
    CAppBase* app = CAppBase::m_pApp;
    CWidget* widget = control->Root();
    CBackdrop* backdrop = widget->Backdrop();
    if (!app || !backdrop)
        return 0;
    if (backdrop->DoModal(widget))
        return 0;
    CTimer held;
    held.StartTimer();
    // The clock's difference is taken unsigned: it holds across a wrap.
    while (app->LButtonStillDown() && held.ElapsedMilliSeconds() <= kColourHoldMs)
        if (app->AppHeartbeat() || app != CAppBase::m_pApp)
            break;
    // The heartbeats in the loop run other code that may change the modal stack, so the mode is
    // ended only while this widget is still on top.
    if (CBackdrop::TopModal() == widget)
        (void)backdrop->EndModal();
    if (app != CAppBase::m_pApp || !app->LButtonStillDown())
        return 0;
    CColourHi::CColourPoint colour;
    (void)GetBackboneData(msgCurrentColour, this, toolbox::At(&colour));
    // The floating colour starts opaque, whatever alpha the current colour came with.
    colour.m_rAlpha = 1.0f;
    if (CQK3UIManagerFace* ui = toolbox::UI())
        (void)ui->ExecuteCommand(kTriggerFloatingColour, toolbox::At(&colour), nullptr, 1);
    return 2;
}

long CQK4Workbench::DoSizeDrag(CQK2Control* control)
{
    return DragValue(control, false);
}

long CQK4Workbench::DoZoomDrag(CQK2Control* control)
{
    return DragValue(control, true);
}

// Shared loop of the size and zoom drags. It reads the starting value, follows the pointer along
// the bar's axis and sends each new value to the backbone as it changes. It returns 0 for a press
// that stayed put, 2 for a drag, or the error code of a failed get or set.
long CQK4Workbench::DragValue(CQK2Control* control, bool zoom)
{
    if (!control)
        return 2;
    if (!zoom)
    {
        // Starts at 1, so a tool counts as having a size unless the answer says otherwise.
        int32_t hasSize = 1;
        (void)GetBackboneData(msgToolHasSize, this, toolbox::At(&hasSize));
        if (!hasSize)
            return 0;
    }
    // A drag needs to be modal itself, so it does not start over another modal widget.
    if (CBackdrop::TopModal())
        return 2;
    float start = 0.0f;
    if (long r = GetBackboneData(zoom ? msgSetViewScale : msgToolSize, this, toolbox::At(&start)))
        return r;
    CAppBase* app = CAppBase::m_pApp;
    CWidget* widget = control->Root();
    CBackdrop* backdrop = widget->Backdrop();
    if (!app || !backdrop)
        return 0;
    // Heartbeats run between here and the later uses of the control, so the loop and the closing
    // unlock find it again by id through GetFixedControl.
    const int32_t id = control->ID();
    const gCPoint origin = PointerIn(widget);
    if (backdrop->DoModal(widget))
        return 2;
    // Paired with the UnlockState after the loop, which failed sets also reach because they break
    // out rather than return.
    if (zoom)
        (void)control->LockState(1, 1, 0);
    bool started = false;
    long anchor = 0;
    long lastSeen = 0;
    long result = 0;
    while (app->LButtonStillDown())
    {
        // The heartbeat may end the application or replace it. Either way the loop must stop
        // before touching app again.
        if (app->AppHeartbeat() || app != CAppBase::m_pApp)
            break;
        const gCPoint at = PointerIn(widget);
        // The edge is read on every pass, so the axis follows the bar's current docking: y on a
        // side, x along the top or bottom.
        const bool vertical = Vertical(DockedEdge());
        const long c = vertical ? at.y : at.x;
        const long c0 = vertical ? origin.y : origin.x;
        if (!started)
        {
            if (std::labs(c - c0) <= kClickSlop)
                continue;
            // The dead zone is not counted: the value moves from its edge.
            started = true;
            // If kClickSlop were 3, a drag from 100 to 110 would anchor at 103 and count 7, so the
            // value starts from its old place without a jump.
            anchor = c < c0 ? c0 - kClickSlop : c0 + kClickSlop;
            lastSeen = c0;
        }
        // A resting pointer sends nothing. The first pass out of the dead zone gets through,
        // because lastSeen was just set to the press position.
        if (c == lastSeen)
            continue;
        lastSeen = c;
        // Up is larger on a bar along the side, right on one along the top
        // or bottom.
        const float k = vertical ? -0.01f : 0.01f;
        if (zoom)
        {
            // One unit of travel is one percent. From 1.0, a pointer 50 right of the anchor gives
            // 1.5, and on a side bar 50 above it gives the same, as -50 meets a negative factor.
            float value = std::clamp(float(c - anchor) * k + start, kMinZoom, kMaxZoom);
            if ((result = SetBackboneData(msgSetViewScale, this, toolbox::At(&value))) != 0)
                break;
            (void)UpdateZoomLevel(value, GetFixedControl(id), 1);
        }
        else
        {
            // Size moves at half the zoom's rate, and the integer division drops the odd unit: 41
            // units count as 20, taking 0.5 to 0.7.
            const float value = std::clamp(float((c - anchor) / 2) * k + start, 0.0f, 1.0f);
            struct
            {
                uint32_t m_nSettingID;
                float m_rValue;
            } setting{kSizeSetting, value};
            // A refused value ends the drag. The code stays in result and is returned once the
            // modal state has been undone.
            if ((result = SetBackboneData(msgToolProperty, this, toolbox::At(&setting))) != 0)
                break;
            (void)UpdateToolSize(value, GetFixedControl(id), 1);
        }
    }
    if (CBackdrop::TopModal() == widget)
        (void)backdrop->EndModal();
    // With the application gone or replaced, neither the control nor the pointer is consulted
    // again.
    if (app != CAppBase::m_pApp)
        return 2;
    if (zoom)
        if (CQK2Control* still = GetFixedControl(id))
            (void)still->UnlockState();
    (void)app->AppHeartbeat();
    if (result)
        return result;
    const gCPoint end = PointerIn(widget);
    // Sideways travel on a side-docked bar never starts a drag, yet more than kClickSlop of it
    // still gives 2 instead of 0.
    return !started && std::labs(long(end.x) - long(origin.x)) <= kClickSlop ? 0 : 2;
}

// Opens the string prompt with the current zoom or size filled in as a whole percent. The answer
// is handled separately, in TakePromptAnswer.
long CQK4Workbench::PromptFor(bool zoom)
{
    float value = 0.0f;
    (void)GetBackboneData(zoom ? msgSetViewScale : msgToolSize, this, toolbox::At(&value));
    const uint32_t purpose = zoom ? kZoomPromptText : kSizePromptText;
    // Rounded rather than cut off, so a scale of 0.666 is offered as 67.
    CQK3StringPromptSetup setup(int32_t(purpose), gCPoint(-1, -1), workbenchbar::Decimal(std::lround(double(value) * 100.0)), 0,
                                gCString(), -1, 0);
    // The record marks which question was asked, and TakePromptAnswer ignores a prompt without it.
    // If it cannot be added, no prompt is shown.
    if (setup.m_aCustomData.Add(CQK3StringPromptCustomData(int32_t(kPromptKey), int64_t(purpose))))
        return 0;
    CQK3UIManagerFace* ui = toolbox::UI();
    return ui ? ui->ExecuteCommand(kShowStringPrompt, toolbox::At(&setup), this, 0) : 0;
}

// data is the prompt pane and value carries a pointer to the typed text. Text that is not a whole
// number changes nothing, while a number out of range is brought to the nearest limit.
long CQK4Workbench::TakePromptAnswer(const void* data, int64_t value)
{
    const auto* prompt = static_cast<const CQK3PromptPane*>(data);
    const auto* text = reinterpret_cast<const gCString*>(static_cast<intptr_t>(value));
    if (!prompt || !text)
        return 0;
    const CQK3StringPromptCustomData* purpose = prompt->GetCustomData(int32_t(kPromptKey));
    if (!purpose)
        return 0;
    const uint64_t asked = uint64_t(purpose->m_nValue);
    // Another purpose under the same key is not one of the bar's two questions.
    if (asked != kZoomPromptText && asked != kSizePromptText)
        return 0;
    long number = 0;
    if (!WholeNumber(*text, number))
        return 0;
    if (asked == kZoomPromptText)
    {
        float zoom = ZoomFromPrompt(number);
        (void)SetBackboneData(msgSetViewScale, this, toolbox::At(&zoom));
        return 0;
    }
    const float size = SizeFromPrompt(number);
    struct
    {
        uint32_t m_nSettingID;
        float m_rValue;
    } setting{kSizeSetting, size};
    // The bar shows the new size only after the backbone has accepted it.
    if (SetBackboneData(msgToolProperty, this, toolbox::At(&setting)) == 0)
        (void)UpdateToolSize(size, nullptr, 1);
    return 0;
}

// Fixed controls act directly. Whatever the switch does not handle falls through to the tracing
// checks and then to ModalPopupPanel, which ignores controls without a panel.
long CQK4Workbench::HandleButtonClick(CQK2Control* control, int64_t)
{
    if (!control)
        return 0;
    CQK3UIManagerFace* ui = toolbox::UI();
    const int32_t id = control->ID();
    switch (id)
    {
    case kExtendID:
        (void)SetRetracted(0, 1);
        return 2;
    case kRetractID:
        (void)SetRetracted(1, 1);
        return 2;
    case kPageBackID:
    case kPageForwardID:
        (void)PageToolTray(id == kPageForwardID ? 1 : 0, 0);
        return 2;
    case kSwatchBackID:
    case kSwatchForwardID:
        (void)PageSwatchTray(id == kSwatchForwardID ? 1 : 0, 0);
        return 2;
    case kLeaveID:
        // The leave button turns the clear-canvas view off, provided the registered manager is of
        // the expected type.
        if (ui)
            if (auto* states = dynamic_cast<CQK3PanelStateManager*>(ui->Manager(CQK3PanelStateManager::kManagerKey)))
                (void)states->SetUseClearCanvas(0, 1);
        return 2;
    case kSizeID:
        return PromptFor(false);
    case kZoomID:
        // Shift is tested first, so with both keys down the click zooms in. Without either key it
        // asks for a percentage.
        if (ShiftDown())
            return ui ? ui->ExecuteCommand(kZoomIn, 0, nullptr, 1) : 0;
        if (AltDown())
            return ui ? ui->ExecuteCommand(kZoomOut, 0, nullptr, 1) : 0;
        return PromptFor(true);
    case kEntryID:
        return EntryClick(control);
    case kSwatchID:
        return SwatchClick(control);
    default:
        break;
    }
    if (id == kColourID || id == kTracingID)
    {
        // The defaults mean no tracing image and no auto trace, so if neither message is answered
        // the colour button opens its panel and the tracing button loads an image.
        int32_t autoTrace = 0;
        void* tracingImage = nullptr;
        (void)GetBackboneData(msgTracingAutoTrace, this, toolbox::At(&autoTrace));
        (void)GetBackboneData(msgTracingImage, this, toolbox::At(&tracingImage));
        // While auto trace is on with an image present, a colour click toggles auto trace instead
        // of opening the panel.
        if (id == kColourID && tracingImage && autoTrace)
            return ui ? ui->ExecuteCommand(kToggleAutoTrace, 0, nullptr, 1) : 0;
        if (id == kTracingID && !tracingImage)
            return ui ? ui->ExecuteCommand(kLoadTracingImage, 0, nullptr, 1) : 0;
    }
    return ModalPopupPanel(control);
}

long CQK4Workbench::EntryClick(CQK2Control* control)
{
    CQK4Toolbox* box = Toolbox();
    // Slot 0 of the widget's user data holds the object's uid. The object is looked up on each
    // click, so one that has left the toolbox is ignored.
    CQK4ToolboxObject* object = box ? box->GetUserObjectWithID(control->Root()->GetUserData(0)) : nullptr;
    if (!object)
        return 0;
    if (AltDown())
        return object->RemoveFromPinboard();
    return object->ActivateUserObject();
}

long CQK4Workbench::SwatchClick(CQK2Control* control)
{
    // Going through int32_t keeps the 32-bit uid signed when it widens to a long, so -1 stays -1.
    const long uid = long(int32_t(control->Root()->GetUserData(0)));
    if (AltDown())
    {
        // Off the board too: left pinned, the next look at the pinboard
        // would put it back.
        if (CQK4Toolbox* box = Toolbox())
            (void)box->UnpinSwatchFromBoard(uid);
        return RemoveSwatchFromTray(uid, 1, 1);
    }
    auto* swatches = dynamic_cast<CQK3SwatchManager*>(CQK3SwatchManagerFace::Current());
    CQK3SwatchInfo* info = swatches ? swatches->SwatchByUID(uid) : nullptr;
    // An unknown uid or a swatch without a colour leaves the current colour alone.
    if (!info || info->m_pxColour.Value() == CQK3SwatchInfo::kNoColour)
        return 0;
    // The message takes channels from 0 to 1: 255 becomes 1.0 and 51 becomes 0.2.
    float rgb[3] = {float(info->m_pxColour.R()) / 255.0f, float(info->m_pxColour.G()) / 255.0f,
                    float(info->m_pxColour.B()) / 255.0f};
    return SetBackboneData(msgSetCurrentColour, this, toolbox::At(rgb));
}

long CQK4Workbench::ShowPopupPanel(CQK2Button* button)
{
    return ModalPopupPanel(button);
}

// A plain click toggles the panel as a popup beside the bar. With Shift it is shown as an ordinary
// panel instead.
long CQK4Workbench::ModalPopupPanel(CQK2Control* control)
{
    if (!control)
        return 0;
    int32_t panelID = 0;
    for (const SPanelButton& row : kPanelButtons)
        if (row.control == control->ID())
            panelID = row.panel;
    CQK3UIManagerFace* ui = toolbox::UI();
    if (!panelID || !ui)
        return 0;
    (void)ui->EndToolTip(1, 0);
    auto* pane = dynamic_cast<CQK3Pane*>(ui->GetPanel(panelID, ui, 1, nullptr));
    if (!pane)
    {
        toolbox::Report(24, kPanelNotMadeText);
        return 0;
    }
    if (ShiftDown())
    {
        // A panel that is up as a bar popup is hidden first, so that the test below shows it again
        // in the ordinary way. One already shown ordinarily stays as it is.
        if (pane->Visible() && pane->m_fWorkbenchPopup)
            (void)pane->Hide(1, 1, 0);
        if (!pane->Visible())
            (void)pane->Show(1, 1, 0, nullptr);
        return 0;
    }
    if (pane->Visible())
    {
        (void)pane->Hide(1, 1, 0);
        return 0;
    }
    CWidget* widget = control->Root();
    gCRect button(0, 0, widget->Width(), widget->Height());
    widget->LocalToDesktop(button);
    // The popup points at the middle of the button along the bar. For a button spanning 100 to 124
    // on a top bar whose lower edge is at 40, the anchor becomes (112, 40).
    gCPoint anchor((button.left + button.right) / 2, (button.top + button.bottom) / 2);
    const long edge = DockedEdge();
    if (CWidget* band = Find(kBandID))
    {
        gCRect bar(0, 0, band->Width(), band->Height());
        band->LocalToDesktop(bar);
        // Across the bar the anchor moves to the band's side facing away from the docked edge, so
        // it does not lie in the middle of the bar. Without a band it stays at the button's
        // centre.
        switch (edge)
        {
        case 1:
            anchor.y = bar.bottom;
            break;
        case 2:
            anchor.y = bar.top;
            break;
        case 3:
            anchor.x = bar.right;
            break;
        default:
            anchor.x = bar.left;
            break;
        }
    }
    if (pane->DoWorkbenchModalDisplay(anchor, edge, 1, 0, nullptr))
        toolbox::Report(24, kPanelNotShownText);
    return 0;
}

long CQK4Workbench::HandleButtonRClick(CQK2Control* control, int64_t)
{
    if (!control)
        return 0;
    CQK3UIManagerFace* ui = toolbox::UI();
    if (!ui || !ui->m_pMenuManager)
        return 0;
    CQK3MenuInfo info;
    info.m_nPlacement = int32_t(Placement());
    switch (control->ID())
    {
    case kSwatchID:
        info.m_nTextListID = kSwatchMenu;
        info.m_nMenuID = kSwatchMenu;
        info.m_aTicked.push_back(kPinnedItem);
        // HandlePopupSelection is told only the menu and the item, so the swatch's uid travels in
        // the custom data.
        info.m_aCustomData.push_back({kObjectKey, int64_t(int32_t(control->Root()->GetUserData(0)))});
        break;
    case kEntryID:
        return ShowEntryMenu(control);
    case kLayerID:
    {
        long active = -1; // the stack answers a long
        (void)GetBackboneData(msgSetActiveLayer, this, toolbox::At(&active));
        info.m_nTextListID = int32_t(kLayerPodMenu);
        info.m_nMenuID = int32_t(kLayerPodMenu);
        info.m_aCustomData.push_back({kTargetKey, int64_t(active)});
        info.m_pAnchor = control->Root();
        break;
    }
    default:
        return 0;
    }
    // Stored before the popup opens, so the records are in place however soon the selection
    // arrives.
    m_aLastCustom = info.m_aCustomData;
    (void)ui->m_pMenuManager->DoPopupMenu(&info, this);
    return 0;
}

// A layer entry gets a list built for it on each right click, since its items and their ticks come
// from the object. Other entries use the fixed kEntryMenu list.
long CQK4Workbench::ShowEntryMenu(CQK2Control* control)
{
    CQK3UIManagerFace* ui = toolbox::UI();
    CQK4Toolbox* box = Toolbox();
    const uint32_t uid = control->Root()->GetUserData(0);
    CQK4ToolboxObject* object = box ? box->GetUserObjectWithID(uid) : nullptr;
    if (!object || !ui || !ui->m_pMenuManager)
        return 0;
    CQK3MenuInfo info;
    info.m_nPlacement = int32_t(Placement());
    info.m_aTicked.push_back(kPinnedItem);
    info.m_aCustomData.push_back({kObjectKey, int64_t(uid)});
    if (object->m_nType == CQK4ToolboxObject::kLayer)
    {
        SLayerProp record;
        // Slot 3 holds the layer's uid, separate from the object uid in slot 0. The message turns
        // it into an index; if that stays -1 the layer was not found and no menu opens.
        record.m_nUID = control->Root()->GetUserData(3);
        record.m_nValue = -1;
        (void)GetBackboneData(msgLayerIndexByUID, this, toolbox::At(&record));
        if (record.m_nValue == -1)
            return 2;
        // The entry's own menu: the item that unpins it, then the layer
        // object's items.
        auto list = std::make_unique<CTextList>();
        (void)list->Add(toolbox::TableText(kPinnedItem), int32_t(kPinnedItem));
        gCArray<long> ticked, disabled;
        (void)object->AppendRightClickItems(list.get(), &ticked, &disabled);
        for (long k = 0; k < ticked.GetSize(); ++k)
            info.m_aTicked.push_back(uint32_t(ticked[k]));
        for (long k = 0; k < disabled.GetSize(); ++k)
            info.m_aDisabled.push_back(uint32_t(disabled[k]));
        info.m_aDisabled.push_back(0xB2DFA15F); // "Add Layer to Toolbox": it is there
        list->SetResourceID(int32_t(kLayerMenu));
        // The previous list is freed only when the next one is ready. The menu info holds a raw
        // pointer, so the list has to outlive the popup call.
        delete m_pEntryMenu;
        m_pEntryMenu = list.release();
        info.m_pTextList = m_pEntryMenu;
        info.m_nMenuID = int32_t(kLayerMenu);
        info.m_aCustomData.push_back({kTargetKey, record.m_nValue});
    }
    else
    {
        info.m_nTextListID = kEntryMenu;
        info.m_nMenuID = kEntryMenu;
    }
    m_aLastCustom = info.m_aCustomData;
    (void)ui->m_pMenuManager->DoPopupMenu(&info, this);
    return 0;
}

// Works from the menu id, the chosen item and the records kept in m_aLastCustom. It returns 0 for
// items it does not act on here.
long CQK4Workbench::HandlePopupSelection(long menu, long item)
{
    const uint32_t chosen = uint32_t(item);
    int64_t uid = -1;
    const bool hasObject = Custom(m_aLastCustom, kObjectKey, uid);
    CQK4Toolbox* box = Toolbox();
    switch (menu)
    {
    case kBarMenu:
    {
        const long edge = chosen == kDockLeft     ? 3
                          : chosen == kDockRight  ? 4
                          : chosen == kDockTop    ? 1
                          : chosen == kDockBottom ? 2
                                                  : 0;
        // The items copied from the resource list are not dock choices and end here. For a dock
        // choice the bar is laid out on its new edge before the tray is.
        if (!edge)
            return 0;
        (void)DoBarLayout(edge, 0);
        (void)DoTrayLayout(0, 1);
        return 2;
    }
    case kLayerMenu:
    case kEntryMenu:
    case kReferenceMenu:
    case kStencilMenu:
        if (!hasObject)
            return 2;
        if (chosen == kPinnedItem)
        {
            // The object is fetched again by uid, as it may have left the toolbox while the menu
            // was open.
            if (CQK4ToolboxObject* object = box ? box->GetUserObjectWithID(uint32_t(uid)) : nullptr)
                (void)object->RemoveFromPinboard();
            return 2;
        }
        // A layer entry's other items are the layer commands; references and
        // stencils have no objects in the toolbox yet.
        return menu == kLayerMenu || menu == kEntryMenu ? 0 : 2;
    case kSwatchMenu:
        // Only the pinboard is changed here, whereas an Alt click in SwatchClick also takes the
        // swatch out of the tray directly.
        if (hasObject && box)
            (void)box->UnpinSwatchFromBoard(long(uid));
        return 2;
    default:
        return 0;
    }
}
