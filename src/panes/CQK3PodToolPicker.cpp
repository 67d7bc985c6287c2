/*
 * Runs a pane of tool buttons with a live preview of the current tool and a readout of its size.
 * LocalSetup binds the controls and prepares the first display; after that ProcessLocalData takes
 * both the button messages and the tool messages. A tool click or a size drag does not refresh the
 * display itself: it sends a command or a backbone setting, and the display follows when
 * msgSelectTool or msgToolSize comes in. The preview canvas can be absent, so its users test it
 * for null first.
 */
#include "CQK3PodToolPicker.h"

#include <cmath>

#include "CAppBase.h"
#include "CBackdrop.h"
#include "CColourSpace.h"
#include "CCoWidget.h"
#include "CImage.h"
#include "CProxyCanvas.h"
#include "CQK2Button.h"
#include "CQK3MenuInfo.h"
#include "CQK3MenuManagerFace.h"
#include "CQK3PodManager.h"
#include "CQK3PushButton.h"
#include "CQK3StringPromptSetup.h"
#include "CQK3UIManagerFace.h"
#include "CTxWidget.h"
#include "CWidgetEffectTexture.h"
#include "MessageIds.h"
#include "PaneLookups.h"
#include "PodPaneSupport.h"
#include "gCStringTable.h"

using panelookup::At;

namespace
{
struct SToolButton
{
    int32_t m_nButton;
    // Unsigned, as the values lie above the int32_t maximum. Comparisons widen it to long, so
    // where long has 64 bits the other side must be zero-extended too, not sign-extended.
    uint32_t m_nCommand;
    int32_t m_nIcon;
};
// The buttons in their order, the tool command each chooses and its icon.
constexpr SToolButton kToolButtons[] = {
    {109261, 0xB2DFA06E, 109240}, // oil brush
    {109262, 0xB2DFA07D, 109241}, // watercolour
    {109263, 0xB2DFA070, 109242}, // palette knife
    {109264, 0xB2DFA071, 109243}, // airbrush
    {109265, 0xB2DFA07E, 109244}, // ink pen
    {109266, 0xB2DFA06F, 109245}, // pencil
    {109267, 0xB2DFA072, 109246}, // paint roller
    {109268, 0xB2DFA075, 109247}, // felt pen
    {109269, 0xB2DFA07C, 109248}, // gloop pen
    {109270, 0xB2DFA07A, 109249}, // sticker spray
    {109271, 0xB2DFA074, 109250}, // pastel
    {109272, 0xB2DFA084, 109251}, // clone brush
    {109273, 0xB2DFA078, 109252}, // eraser
    {109274, 0xB2DFA076, 109253}, // paint tube
    {109275, 0xB2DFA073, 109254}, // glitter
    {109276, 0xB2DFA082, 109255}, // selection
    {109277, 0xB2DFA07F, 109256}, // move
    {109278, 0xB2DFA083, 109257}, // sampler
    {109279, 0xB2DFA07B, 109258}, // fill
    {109280, 0xB2DFA079, 109259}, // text
};

// The mix mode of a texture laid over its widget.
constexpr long kMixOver = 0;
// Where the icon goes among the button's effects: above the highlight.
constexpr long kIconEffectIndex = 3;
} // namespace

CQK3PodToolPicker::CQK3PodToolPicker()
{
    m_nPanelID = kPanelID;
    m_nPersistencyID = kPersistencyID;
    m_fTitleBar = 0;
    m_fFixedInParent = 1;
}

CQK3PodToolPicker::~CQK3PodToolPicker()
{
    delete m_pProxyCanvas;
    m_pProxyCanvas = nullptr;
    CQK2Control::DeleteAllIn(m_aControls);
}

// Searches the table from the top: 109263 gives 0xB2DFA070, while 109260, the control id the
// buttons share, is no entry and gives -1.
long CQK3PodToolPicker::ToolIDFromButtonID(long buttonID)
{
    for (const SToolButton& b : kToolButtons)
        if (b.m_nButton == buttonID)
            return long(b.m_nCommand);
    return -1;
}

long CQK3PodToolPicker::ToolIconFromToolID(long toolCommand)
{
    for (const SToolButton& b : kToolButtons)
        if (long(b.m_nCommand) == toolCommand)
            return b.m_nIcon;
    return -1;
}

// The tool buttons share one id, so asking for kToolButtonControl finds just the first of them;
// tell them apart by their widget's user data.
CQK2Control* CQK3PodToolPicker::GetControl(long id) const
{
    return CQK2Control::FindInList(m_aControls, id);
}

long CQK3PodToolPicker::CurrentToolType()
{
    // Stays 0 when the backbone refuses, which PrepareForShow reads as no tool to select.
    int32_t type = 0;
    (void)GetBackboneData(msgCurrentToolType, this, At(&type)); // no backbone: no tool
    return type;
}

// --- Set-up ---

long CQK3PodToolPicker::LocalSetup(int64_t)
{
    if (!m_pXForm || !m_pRoot)
        return 0;
    m_pPreviewWidget = m_pXForm->FindByID(kPreviewID);
    if (m_pPreviewWidget)
    {
        auto* button = new CQK2Button;
        button->SetTipString(podpane::AppString(kSizeTitle));
        if (podpane::Bind(m_aControls, button, m_pPreviewWidget, this, 0, -1))
        {
            // Frees the canvas of an earlier set-up, so that running the set-up again does not
            // leak it.
            delete m_pProxyCanvas;
            m_pProxyCanvas = new CProxyCanvas;
            // Either call answers non-zero on failure, and the widget is only tried once
            // Initialise has succeeded. A failure drops the canvas but not the set-up: the pane
            // then works without a preview.
            if (m_pProxyCanvas->Initialise() || m_pProxyCanvas->SetupCanvasWidget(m_pPreviewWidget))
            {
                delete m_pProxyCanvas;
                m_pProxyCanvas = nullptr;
            }
        }
    }
    m_pSizeText = m_pXForm->FindByID(kSizeTextID);
    if (CWidget* grip = m_pRoot->FindByID(kGripID))
    {
        auto* button = new CQK2Button;
        button->SetTipString(podpane::AppString(kGripTip));
        (void)podpane::Bind(m_aControls, button, grip, this, 0, -1);
    }
    // Must come before the style and PrepareForShow: both walk m_aControls, and a button bound
    // later would miss its colour and its lit state.
    BindToolButtons();
    CQK3UIManagerFace* ui = UIManager();
    (void)UpdatePanelStyle(CPixel(ui ? ui->PanelColour() : kDefaultPanelColour), 0);
    return PrepareForShow(0, 0, 0);
}

void CQK3PodToolPicker::BindToolButtons()
{
    for (const SToolButton& b : kToolButtons)
    {
        // A layout without this widget just has no such button; the others are still bound.
        CWidget* widget = m_pRoot->FindByID(uint32_t(b.m_nButton));
        if (!widget)
            continue;
        (void)widget->SetUserData(kToolCommandData, b.m_nCommand);
        // A missing icon costs only the picture: the button below is bound all the same.
        if (CImage* icon = CImage::CreateFromRes(b.m_nIcon, nullptr, nullptr))
        {
            auto* effect = new CWidgetEffectTexture;
            (void)effect->SetTexture(icon, 0); // the effect owns it from here
            (void)effect->SetBlendMode(kMixOver, 0);
            if (widget->AddEffectO(effect, kIconEffectIndex, 0) == 6) // else the widget owns it
                delete effect;
        }
        auto* button = new CQK3PushButton;
        button->m_fAutomaticSkin = 0;
        // The command id doubles as the id of the tooltip text, so a new table row needs a string
        // under its command.
        button->SetTipID(long(b.m_nCommand));
        (void)podpane::Bind(m_aControls, button, widget, this, 0, kToolButtonControl);
    }
}

long CQK3PodToolPicker::PrepareForShow(long, long, int64_t)
{
    // The type is passed to the preview canvas first, because UpdateProxyCanvas draws nothing
    // until that canvas has a current tool. The updates that follow ask for no redraw, as the pane
    // is about to be shown.
    const long type = CurrentToolType();
    if (m_pProxyCanvas && type)
        (void)m_pProxyCanvas->ProcessData(msgSelectTool, this, type, 1);
    (void)UpdateToolIndicator(type, 0);
    (void)UpdateSizePercent(-1.0f, 0);
    // Not visible yet: the preview is drawn now so that it shows with the
    // pane.
    (void)UpdateProxyCanvas(0, 1);
    return 0;
}

long CQK3PodToolPicker::GetDefaultPositionForPane(CWidget::CPositioner* positioner,
                                                  CXFormWidget::ERelativeScreen* relation)
{
    // Answers 0 with nothing filled in when there is no positioner, and 2 once a position is set.
    if (!positioner)
        return 0;
    if (relation)
        *relation = CXFormWidget::ERelativeScreen(0);
    // The position is the pane's centre, with y growing downwards. For a pointer at (300, 500) and
    // a pane of 200 by 400 it is (400, 300), so the pane covers x 300 to 500 and y 100 to 500.
    // Without an application or a form, the default point or a zero size stands in.
    const gCPoint at = CAppBase::m_pApp ? CAppBase::m_pApp->CursorLoc() : gCPoint();
    const int32_t w = m_pXForm ? m_pXForm->Width() : 0, h = m_pXForm ? m_pXForm->Height() : 0;
    // The picker's bottom-left corner at the pointer.
    positioner->m_rX = float(at.x + w / 2);
    positioner->m_rY = float(at.y - h / 2);
    return 2;
}

long CQK3PodToolPicker::ScaleChanged()
{
    // Only a pane without a palette window of its own takes up room along the left edge, so only
    // then is the edge laid out again.
    if (!PaletteWindow())
        CQK3PodManager::ReflowEdge(CQK3PodManager::kEdgeLeft);
    return 0;
}

long CQK3PodToolPicker::UpdatePanelStyle(CPixel colour, long redraw)
{
    // Judged once for the whole pass. Only the tool buttons swap a dull colour for the default;
    // the grip and the preview take the colour as given.
    const bool dull = podpane::Saturation(colour) < podpane::kDullLimit;
    for (long k = 0; k < m_aControls.GetSize(); ++k)
    {
        CQK2Control* control = m_aControls[k];
        if (control->ID() == kGripID)
        {
            if (auto* grip = dynamic_cast<CCoWidget*>(control->Root()))
                (void)grip->SetClientColour(colour, 0);
        }
        else if (control->ID() == kToolButtonControl)
            (void)control->UpdateCustomColourItems(dull ? CPixel(kDefaultPanelColour) : colour, 0);
        else
            (void)control->UpdateCustomColourItems(colour, 0);
    }
    if (redraw && m_pRoot)
        (void)m_pRoot->PassRedraw();
    return 0;
}

// --- What the picker shows ---

long CQK3PodToolPicker::UpdateToolIndicator(long toolType, long redraw)
{
    if (toolType == -1)
        toolType = CurrentToolType();
    CQK3UIManagerFace* ui = UIManager();
    // Buttons are matched by command, not by tool type, so the type is translated first. With no
    // manager or no command for the type, the buttons keep the state they had.
    const long command = ui ? ui->GetToolCommandFromToolID(toolType) : -1;
    if (command == -1)
        return 0;
    for (long k = 0; k < m_aControls.GetSize(); ++k)
    {
        CQK2Control* control = m_aControls[k];
        // Leaves out the grip and the preview, which share the list but stand for no tool.
        if (!control->Root() || control->ID() != kToolButtonControl)
            continue;
        // A tool without a button (chalk, rotate, scale) lights none.
        if (long(control->Root()->GetUserData(kToolCommandData)) == command)
            (void)control->LockState(1, 1, 0);
        else
            (void)control->UnlockState();
    }
    if (redraw && m_pRoot)
        (void)m_pRoot->PassRedraw();
    return 0;
}

long CQK3PodToolPicker::UpdateSizePercent(float size, long redraw)
{
    // Also ends here when the layout has no size text, since a dynamic_cast of null gives null.
    auto* text = dynamic_cast<CTxWidget*>(m_pSizeText);
    if (!text)
        return 0;
    // Starts at 0, so a backbone that refuses counts as a tool without a size and the text is
    // hidden.
    int32_t hasSize = 0;
    (void)GetBackboneData(msgToolHasSize, this, At(&hasSize));
    if (!hasSize)
    {
        (void)text->SetVisibility(0, redraw);
        return 0;
    }
    (void)text->SetVisibility(1, 0);
    // An exact comparison is right here: -1 is a marker passed in literally, not a computed size.
    if (size == -1.0f)
        if (long r = GetBackboneData(msgToolSize, this, At(&size)))
            return r;
    // Rounds to the nearest whole percent but shows at least 1: 0.256 reads 26%, while 0.004 and 0
    // both read 1%. Only the text is raised; the tool's size is left alone.
    long percent = std::lround(size * 100.0f);
    if (percent <= 0)
        percent = 1;
    (void)text->SetText(gCString(std::to_string(percent).c_str()) + gCString(u"%"), 0, 0);
    if (redraw && m_pRoot)
        (void)m_pRoot->PassRedraw();
    return 0;
}

long CQK3PodToolPicker::UpdateProxyCanvas(long redraw, long force)
{
    // A forced draw skips the visibility test alone; the canvas, its widget and a current tool are
    // needed either way.
    if ((force || Visible()) && m_pProxyCanvas && m_pPreviewWidget && m_pProxyCanvas->m_pCurrentTool)
    {
        (void)m_pProxyCanvas->RenderBrushProxy(redraw); // a preview that fails leaves the old one
        // Kept only to be compared with the current tool in ProcessLocalData, and set even when
        // the drawing failed.
        m_pPreviewedTool = m_pProxyCanvas->m_pCurrentTool;
    }
    return 0;
}

// --- Messages ---

long CQK3PodToolPicker::ProcessLocalData(uint32_t id, const void* data, int64_t value, long flag)
{
    // The cast is unchecked and holds only for the three button messages; other messages carry
    // something else in data, so do not use control in their cases.
    auto* control = const_cast<CQK2Control*>(static_cast<const CQK2Control*>(data));
    switch (id)
    {
    case msgControlPressed:
        return HandleButtonDown(control, value);
    case msgControlClicked:
        return HandleButtonClick(control, value);
    case msgControlRightClicked:
        return HandleButtonRightClick(control, value);
    case msgPromptAccepted:
        if (const auto* text = panelookup::Address<const gCString>(value))
            return TakeTypedSize(*text);
        return 0;
    case msgSelectTool:
    {
        if (m_pProxyCanvas)
            (void)m_pProxyCanvas->ProcessData(id, data, value, flag);
        (void)UpdateSizePercent(-1.0f, 0);
        // Until the interface is ready nothing the painter does can come
        // between two selects of the same tool: the preview the tool
        // already drew is the one it would draw again.
        CQK3UIManagerFace* ui = UIManager();
        // Has to be worked out after the message went to the preview canvas, which is what may
        // change m_pCurrentTool. Once the interface is ready this is false, and each select draws
        // again.
        const bool shown = m_pProxyCanvas && m_pProxyCanvas->m_pCurrentTool == m_pPreviewedTool && ui &&
                           !ui->InterfaceReady();
        if (!shown)
            (void)UpdateProxyCanvas(0, 0);
        (void)UpdateToolIndicator(long(value), 1);
        return 0;
    }
    case msgToolSize:
        if (flag && value)
        {
            (void)UpdateSizePercent(*panelookup::Address<const float>(value), 0);
            (void)UpdateProxyCanvas(1, 0);
        }
        return 0;
    // Counts only when it carries data; it then refreshes like the messages below, which need no
    // data.
    case msgToolSettingsModified:
        if (!data)
            return 0;
        [[fallthrough]];
    case msgPressureWeight:
    case msgToolWeight:
    case msgToolSettingsChanged:
    case msgCanvasLighting:
        if (flag)
        {
            (void)UpdateSizePercent(-1.0f, 0);
            (void)UpdateProxyCanvas(1, 0);
        }
        return 0;
    case msgDeleteAllPanels:
        DeleteContents();
        return 0;
    default:
        return 0;
    }
}

// --- Buttons ---

long CQK3PodToolPicker::HandleButtonDown(CQK2Control* control, int64_t)
{
    if (!control)
        return 0;
    if (control->ID() == kGripID)
        return podpane::DragFloatingWindow(this) ? 2 : 0;
    // The drag's own result is dropped, and the press is answered with 2 either way. DoSizeDrag
    // can return after the picker has been destroyed, so no member may be touched after it.
    if (control->ID() == kPreviewID)
    {
        (void)DoSizeDrag();
        return 2;
    }
    return 0;
}

long CQK3PodToolPicker::HandleButtonClick(CQK2Control* control, int64_t)
{
    if (!control || !control->Root())
        return 0;
    if (control->ID() == kToolButtonControl)
    {
        // Both 0 and 0xFFFFFFFF are taken as no command. This handler lights no button itself;
        // UpdateToolIndicator does that once msgSelectTool arrives.
        const uint32_t command = control->Root()->GetUserData(kToolCommandData);
        if (command != 0xFFFFFFFFu && command != 0)
            if (CQK3UIManagerFace* ui = UIManager())
                (void)ui->ExecuteCommand(long(command), 0, nullptr, 1); // a refusal is the manager's to report
        return 0;
    }
    // A click on the grip closes the picker only while it has no palette window; a floating one
    // stays open.
    if (control->ID() == kGripID && !PaletteWindow())
        (void)Hide(0, 1, 0);
    return 0;
}

long CQK3PodToolPicker::HandleButtonRightClick(CQK2Control* control, int64_t)
{
    if (control && control->ID() == kGripID)
        (void)podpane::ShowPaneMenu(this, control->Root());
    return 0;
}

// --- The size ---

long CQK3PodToolPicker::ApplySize(float size)
{
    podpane::SToolSetting setting{kSizeSetting, size};
    // The setting goes first: if the backbone refuses it, nobody is told of a size that was not
    // taken.
    if (long r = SetBackboneData(msgToolProperty, this, At(&setting)))
        return r;
    // The pods and this picker hear the new size.
    (void)SetUIData(msgToolSize, this, At(&size));
    return SetBackboneData(msgToolSettingsChanged, this, 0);
}

long CQK3PodToolPicker::TakeTypedSize(const gCString& text)
{
    // A parsed 37 becomes 0.37, 150 is held to 1.0, and zero or less becomes 0. Text that does not
    // parse answers 0 and leaves the size as it was.
    long percent = 0;
    if (!podpane::ParseWholeNumber(text, percent))
        return 0;
    // A typed size keeps to what the drag allows: the tools draw nothing
    // meaningful past their largest size.
    const float size = percent <= 0 ? 0.0f : float(std::min(percent, 100L)) / 100.0f;
    return ApplySize(size);
}

long CQK3PodToolPicker::ShowSizePrompt(float size)
{
    CQK3UIManagerFace* ui = UIManager();
    if (!ui || !m_pPreviewWidget)
        return 0;
    // Places the prompt at the middle of the preview, converted to the backdrop's coordinates
    // through the parent widget.
    const gCRect& r = m_pPreviewWidget->ClientRect();
    gCPoint at((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    if (CWidget* parent = m_pPreviewWidget->Parent())
        parent->LocalToBackdrop(at);
    CQK3StringPromptSetup setup(int32_t(kSizeTitle), at,
                                gCString(std::to_string(std::lround(size * 100.0f)).c_str()),
                                CQK3StringPromptSetup::kWholeNumbers, gCString(), -1, 0);
    // The return value only tells how the command went. The typed number comes later as
    // msgPromptAccepted, which ProcessLocalData hands to TakeTypedSize.
    return ui->ExecuteCommand(kShowStringPrompt, At(&setup), this, 1);
}

long CQK3PodToolPicker::DoSizeDrag()
{
    CAppBase* app = CAppBase::m_pApp;
    if (!app || !m_pPreviewWidget)
        return 0;
    int32_t hasSize = 0;
    (void)GetBackboneData(msgToolHasSize, this, At(&hasSize));
    if (!hasSize)
        return 0;
    // Does not start a second modal loop while another widget is modal.
    if (CBackdrop::m_aModality.GetSize() > 0 && CBackdrop::TopModal())
        return 0;
    // The size at the press. Each step is worked out from it rather than from the previous step,
    // so rounding does not build up during a long drag.
    float s0 = 0.0f;
    if (long r = GetBackboneData(msgToolSize, this, At(&s0)))
        return r;
    CBackdrop* backdrop = m_pPreviewWidget->Backdrop();
    // Reads the pointer in the preview's own coordinates. It goes through m_pPreviewWidget, so
    // after a heartbeat it may be called only once live() has passed.
    auto localX = [&]
    {
        gCPoint p = app->CursorLoc();
        m_pPreviewWidget->DesktopToLocal(p);
        return p.x;
    };
    const int32_t x0 = localX();
    int32_t last = x0, reference = 0;
    bool dragging = false;
    if (backdrop)
        (void)backdrop->DoModal(m_pPreviewWidget);
    // Taken before the loop because a heartbeat can run code that destroys the picker; after each
    // one live() decides whether members may still be used.
    const CLifeToken::CCheck live = LiveCheck();
    long result = 0;
    while (app->LButtonStillDown())
    {
        (void)app->AppHeartbeat();
        if (!live())
            return 0;
        const int32_t x = localX();
        if (!dragging)
        {
            // The move that leaves the dead zone starts the drag and
            // changes nothing yet.
            if (x < x0 - kDeadZone)
                reference = last = x0 - kDeadZone, dragging = true;
            else if (x > x0 + kDeadZone)
                reference = last = x0 + kDeadZone, dragging = true;
            continue;
        }
        if (x == last)
            continue;
        // Measured from the edge of the dead zone, so the size does not jump when the drag starts.
        // Pressed at 100 with size 0.40, a drag to the right counts from 103: at 113 it is 10 / 2
        // = 5 steps, giving 0.45. The integer division drops an odd pixel.
        float size = s0 + float((x - reference) / kPixelsPerStep) * 0.01f;
        // Written as a negated test so that a size that is not a number also becomes 0.
        if (!(size >= 0.0f))
            size = 0.0f;
        size = std::min(size, 1.0f);
        // A refusal leaves the loop by break, not return, so that EndModal below still runs.
        if ((result = ApplySize(size)))
            break;
        last = x;
    }
    if (backdrop)
        (void)backdrop->EndModal();
    if (result)
        return result;
    (void)app->AppHeartbeat();
    if (!live())
        return 0;
    // Read again because the pointer may have moved between the last pass of the loop and the
    // release. A drag that came back to its start does not ask for a number, since dragging stays
    // set.
    const int32_t x = localX();
    if (!dragging && x >= x0 - kDeadZone && x <= x0 + kDeadZone)
        (void)ShowSizePrompt(s0);
    return 0;
}
