/*
 * Turns what the user does with a pod into commands, popup menus and panel changes, and keeps pods
 * and panels trading places. A press runs its own loop in HandleButtonDown, which answers 2 when
 * it became a long press or a size drag and 0 otherwise; clicks and right clicks are switched on
 * the pod id. When a panel opens or closes, HandlePanelStateChange hides or shows its pod and lays
 * out the edge again, while the three corner panels have their own toggles that also place the
 * panel. The list of pods the user hid is shared state: SetPodVisibilityOverride edits it and the
 * panel changes consult it.
 */
#include "CQK3PodManager.h"
#include "PaneLookups.h"

#include <algorithm>
#include <cstdlib>

#include "CAppBase.h"
#include "CBackdrop.h"
#include "CColourHi.h"
#include "CQK3FrisketManagerFace.h"
#include "CQK3MenuInfo.h"
#include "CQK3MenuManagerFace.h"
#include "CQK3Pane.h"
#include "CQK3PanelStateManager.h"
#include "CQK3Pod.h"
#include "CQK3PresetManagerFace.h"
#include "CQK3UIManagerFace.h"
#include "CQK4WorkbenchFace.h"
#include "CStickerManagerFace.h"
#include "CTimer.h"
#include "CWindowBase.h"
#include "CXFormWidget.h"
#include "MessageIds.h"
#include "gCErrors.h"
#include "gCStringTable.h"

namespace podactions
{
using namespace panelookup;

// The commands pods run, as the command table names them.
constexpr long kToggleStencilPanel = 0xB2DFA0B6;
constexpr long kToggleStickerPanel = 0xB2DFA0B5;
constexpr long kToggleSettingsPanel = 0xB2DFA0B2;
constexpr long kTogglePresetsPanel = 0xB2DFA0B3;
constexpr long kToggleLayerPanel = 0xB2DFA0AF;
constexpr long kToggleTracePanel = 0xB2DFA0B1;
constexpr long kLoadTracingImage = 0xB2DFA0F5;
constexpr long kToggleRefsPanel = 0xB2DFA0B4;
constexpr long kToggleSwatchPanel = 0xB2DFA0B0;
constexpr long kCleanBrush = 0xB2DFA110;
constexpr long kTriggerFloatingColour = 0xB2DFA1A4;
// The tool size among the tool's settings.
constexpr uint32_t kToolSizeSetting = 0xB2D05E64;
// The layer menu carries the current layer under this key.
constexpr uint32_t kLayerIndexKey = 0xB2DFA1D5;
// Where a popup menu shows: at its anchor.
constexpr int32_t kAtAnchor = 6;

// The pods a long press opens the menu of: all but the tool pod, which
// drags the size instead, and the glass pod.
bool LongPressPod(long id)
{
    switch (id)
    {
    case CQK3PodManager::kStencilsPod:
    case CQK3PodManager::kStickersPod:
    case CQK3PodManager::kSettingsPod:
    case CQK3PodManager::kPresetsPod:
    case CQK3PodManager::kLayersPod:
    case CQK3PodManager::kTracePod:
    case CQK3PodManager::kRefsPod:
    case CQK3PodManager::kSwatchesPod:
    case CQK3PodManager::kColourPod:
    case CQK3PodManager::kMenuPod:
        return true;
    default:
        return false;
    }
}

// Holds the pod's root modal for a press loop, and lets go of exactly that
// entry however the loop ends.
class CModalHold
{
public:
    // With no main backdrop or no widget the hold does nothing, and End does nothing later either.
    explicit CModalHold(CWidget* widget) : m_pBackdrop(MainBackdrop()), m_pWidget(widget)
    {
        if (m_pBackdrop && m_pWidget)
            (void)m_pBackdrop->DoModal(m_pWidget);
    }
    // Covers the ways out that do not call End themselves, such as the return from the middle of
    // the size drag when the backbone refuses the value.
    ~CModalHold() { End(); }
    void End()
    {
        // The press loops run the application's heartbeat, so the modal stack may have changed
        // meanwhile. EndModal takes no widget, so it is called only while this widget is still on
        // top; otherwise it would end somebody else's entry.
        if (m_pBackdrop && m_pWidget && CBackdrop::TopModal() == m_pWidget)
            (void)m_pBackdrop->EndModal();
        // Makes a second End harmless: the drag calls it before opening its menu and the
        // destructor calls it again.
        m_pWidget = nullptr;
    }

private:
    CBackdrop* m_pBackdrop;
    CWidget* m_pWidget;
};

// Milliseconds since an earlier clock reading. With since = 0xFFFFFFF0 and the clock now at
// 0x00000010 the unsigned difference is 0x20, so 32 ms, although the clock has passed zero.
uint32_t Elapsed(uint32_t since)
{
    // The clock wraps: differences are taken modulo 2^32.
    return uint32_t(CTimer::MilliSeconds()) - since;
}

// Tells the user that a panel could not be made. Without an application or a string table the
// error is still reported, with a default string as its text.
void ReportPanelNotMade()
{
    gCStringTable* table = CAppBase::m_pApp ? CAppBase::m_pApp->GetStringTable() : nullptr;
    ReportError(24, table ? table->GetString(CQK3PodManager::kPanelNotMadeText, 0) : gCString());
}
} // namespace podactions
using namespace podactions;

// A result of 0 does not tell a command that returned 0 from a missing UI manager.
long CQK3PodManager::RunCommand(long command, gCCmdTarget* target)
{
    CQK3UIManagerFace* ui = UI();
    return ui ? ui->ExecuteCommand(command, 0, target, 1) : 0;
}

long CQK3PodManager::PopupMenu(CQK2Control* pod, long menuID, bool withLayer)
{
    CQK3UIManagerFace* ui = UI();
    if (!ui || !ui->m_pMenuManager)
        return 0;
    CQK3MenuInfo info;
    // One number serves as both the text list and the menu id, so a menu shown from here needs
    // both under the same number.
    info.m_nTextListID = int32_t(menuID);
    info.m_nMenuID = int32_t(menuID);
    info.m_pAnchor = pod ? pod->Root() : nullptr;
    info.m_nPlacement = kAtAnchor;
    if (withLayer)
    {
        // The backbone answers the index as a long.
        long layer = -1;
        (void)GetBackboneData(msgSetActiveLayer, this, At(&layer)); // no painting: -1 stays
        info.m_aCustomData.push_back({kLayerIndexKey, int64_t(layer)});
    }
    return ui->m_pMenuManager->DoPopupMenu(&info, this);
}

// --- Presses ---

long CQK3PodManager::HandleButtonDown(CQK2Control* pod, int64_t)
{
    CAppBase* app = CAppBase::m_pApp;
    if (!pod || !pod->Root() || !app)
        return 0;
    // Two kinds of press follow: the pods of LongPressPod wait for a long press, and the tool pod
    // watches for a drag as well. Any other pod returns 0 at once.
    const long id = pod->ID();
    if (LongPressPod(id))
    {
        const uint32_t start = uint32_t(CTimer::MilliSeconds());
        {
            // The inner block ends the hold before the special behaviour runs, so that a popup
            // menu does not open while the pod's root is still modal.
            CModalHold hold(pod->Root());
            // This loop blocks the caller until the button is released or the time is up; the
            // heartbeat keeps the application running meanwhile. The menu therefore opens while
            // the button is still down.
            while (app->LButtonStillDown() && Elapsed(start) <= kLongPressMs)
                (void)app->AppHeartbeat();
        }
        // The clock is read again, so time spent in the last heartbeat counts too. A release after
        // 180 ms returns 0, exactly 250 ms is still short, and 251 ms is a long press.
        if (Elapsed(start) <= kLongPressMs)
            return 0;
        (void)TriggerPodSpecialBehaviour(pod);
        return 2;
    }
    if (id != kToolPod)
        return 0;

    // The drag works on this local copy: each step adds to it and sends the result out, without
    // asking the backbone again.
    float size = 0.0f;
    (void)GetBackboneData(msgToolSize, this, At(&size)); // no tool: 0 stays
    const uint32_t start = uint32_t(CTimer::MilliSeconds());
    // Declared outside the loop so that it lasts for the whole press and is released on the early
    // return as well.
    CModalHold hold(pod->Root());
    int32_t reference = app->CursorLoc().x;
    bool dragging = false;
    while (app->LButtonStillDown())
    {
        (void)app->AppHeartbeat();
        // The time limit holds only until a drag has started; after that the drag goes on until
        // the button is released.
        if (!dragging && Elapsed(start) > kLongPressMs)
            break;
        const int32_t x = app->CursorLoc().x;
        if (!dragging)
        {
            // A little wobble is no drag: the first pixels only arm it.
            if (std::abs(x - reference) < kDragStart)
                continue;
            // Measuring starts afresh here, so the pixels that started the drag do not change the
            // size. Pressed at x = 200, the drag starts at 206 with 206 as the reference; moving
            // on to 216 then adds 10 / 100 = 0.1.
            reference = x;
            dragging = true;
            continue;
        }
        if (x == reference)
            continue;
        // The reference follows the cursor even when the size is held at a limit. At size 1.0, 50
        // pixels further right change nothing, and 10 pixels back give 0.9 at once instead of
        // having to win back the 50 first.
        size = std::clamp(size + float(x - reference) / kPixelsPerSize, 0.0f, 1.0f);
        reference = x;
        // The setting travels by address as an id followed by its value, so the order and the
        // types of the two fields are part of the message.
        struct
        {
            uint32_t m_nSettingID;
            float m_rValue;
        } setting{kToolSizeSetting, size};
        // A refused value ends the press with the backbone's error. After a success the manager
        // sends itself msgToolSize to update the tool pod; that case needs both the address and a
        // flag that is not 0.
        if (long r = SetBackboneData(msgToolProperty, this, At(&setting)))
            return r;
        (void)ProcessData(msgToolSize, this, At(&size), 1);
    }
    // Ended by hand because the menu below must not open while the pod's root is modal.
    hold.End();
    // Once a drag has started the press counts as used, even if the size ended where it began.
    if (dragging)
        return 2;
    // No drag started: the loop was left because the time ran out or the button was released. Only
    // the first opens the menu, the same one a right click on the tool pod opens.
    if (Elapsed(start) > kLongPressMs)
    {
        (void)PopupMenu(pod, 100005, false);
        return 2;
    }
    return 0;
}

// Serves long presses and right clicks alike. The tool pod gets here by right click only, since
// its long press is handled in HandleButtonDown. A pod without a case, such as the glass pod,
// gives 0.
long CQK3PodManager::TriggerPodSpecialBehaviour(CQK2Control* pod)
{
    if (!pod)
        return 0;
    CQK3UIManagerFace* ui = UI();
    switch (pod->ID())
    {
    case kStencilsPod:
        if (CQK3FrisketManagerFace* stencils = ui ? ui->FrisketManager() : nullptr)
            return stencils->DoFrisketPopupMenu();
        return 0;
    case kStickersPod:
    {
        CStickerManagerFace* stickers = nullptr;
        (void)GetBackboneData(msgStickerManager, this, At(&stickers)); // none: no menu
        return stickers ? stickers->DoStickerPopupMenu() : 0;
    }
    case kSettingsPod:
        return PopupMenu(pod, 100029, false);
    case kPresetsPod:
        return m_pPresetManager ? m_pPresetManager->DoPresetPopupMenu() : 0;
    case kToolPod:
        return PopupMenu(pod, 100005, false);
    case kLayersPod:
        return PopupMenu(pod, 100030, true);
    case kTracePod:
        return PopupMenu(pod, 100008, false);
    case kRefsPod:
        return PopupMenu(pod, 100036, false);
    case kSwatchesPod:
        return PopupMenu(pod, 100022, false);
    case kMenuPod:
        return PopupMenu(pod, 100013, false);
    case kColourPod:
    {
        int32_t tracingColour = 0;
        // The tracing image comes back as its address.
        void* tracingImage = nullptr;
        (void)GetBackboneData(msgTracingAutoTrace, this, At(&tracingColour));
        (void)GetBackboneData(msgTracingImage, this, At(&tracingImage));
        // Both are needed for the tracing menu: auto-trace switched on and an image to trace. With
        // either missing, the floating colour command runs instead.
        if (tracingColour && tracingImage)
            return PopupMenu(pod, 100033, false);
        CColourHi::CColourPoint colour;
        (void)GetBackboneData(msgCurrentColour, this, At(&colour));
        // The current colour is passed on fully opaque, whatever alpha the backbone gave. The
        // command receives the address of this local, which is valid only until ExecuteCommand
        // returns.
        colour.m_rAlpha = 1.0f;
        return ui ? ui->ExecuteCommand(kTriggerFloatingColour, At(&colour), nullptr, 1) : 0;
    }
    default:
        return 0;
    }
}

long CQK3PodManager::HandleButtonClick(CQK2Control* pod, int64_t)
{
    if (!pod)
        return 0;
    // Corner pods only open their panel and do not toggle it, because the pod is hidden while the
    // panel shows in the window. A panel that cannot be made is reported to the user, and the
    // click still returns 0.
    auto openCorner = [&](long panel)
    {
        CQK3Pane* pane = CornerPane(panel, true);
        if (!pane)
        {
            ReportPanelNotMade();
            return 0L;
        }
        (void)pane->Show(0, 1, 0, nullptr);
        return 0L;
    };
    switch (pod->ID())
    {
    case kStencilsPod:
        return RunCommand(kToggleStencilPanel, this);
    case kStickersPod:
        return RunCommand(kToggleStickerPanel, this);
    case kSettingsPod:
        return RunCommand(kToggleSettingsPanel, this);
    case kPresetsPod:
        return RunCommand(kTogglePresetsPanel, this);
    case kLayersPod:
        return RunCommand(kToggleLayerPanel, this);
    case kRefsPod:
        return RunCommand(kToggleRefsPanel, this);
    case kSwatchesPod:
        return RunCommand(kToggleSwatchPanel, this);
    case kGlassPod:
        return RunCommand(kCleanBrush, this);
    case kTracePod:
    {
        void* image = nullptr; // the tracing image's address
        (void)GetBackboneData(msgTracingImage, this, At(&image));
        // Without an image there is nothing to show, so the click asks for one to load. An open
        // tracing panel is toggled even without an image; otherwise it could not be closed from
        // its pod once the image was cleared.
        if (image || OpenPane(kTracingPanel))
            (void)RunCommand(kToggleTracePanel, this);
        else
            (void)RunCommand(kLoadTracingImage, nullptr);
        return 0;
    }
    case kToolPod:
        return openCorner(kToolPickerPanel);
    case kColourPod:
        return openCorner(kColourPickerPanel);
    case kMenuPod:
        return openCorner(kMenuBarPanel);
    default:
        return 0;
    }
}

// --- Panels opening and closing ---

long CQK3PodManager::HandlePanelStateChange(CQK3Pane* pane, long hidden, long redraw)
{
    if (!pane)
        return 0;
    const long panel = pane->PanelID();
    // The message says "hidden" while the toggles take "show", so the value is turned round here.
    // The colour picker gets no value, as it works out the direction from the pane itself.
    if (panel == kMenuBarPanel)
        return ToggleMenuBar(hidden ? 0 : 1, redraw);
    if (panel == kToolPickerPanel)
        return ToggleToolPicker(hidden ? 0 : 1);
    if (panel == kColourPickerPanel)
        return ToggleColourPicker();
    const long podID = GetPodIDFromPanelID(panel);
    CQK3Pod* pod = podID >= 0 ? GetPod(podID) : nullptr;
    // A pod the user hid stays hidden when its panel closes. For the others the visibility is the
    // opposite of the panel's, whereas VisibilityChanging is given the panel's own state: 1 when
    // the panel opens and the pod goes.
    if (!pod || IsPodHidden(podID) || !pod->Root())
        return 0;
    (void)pod->Root()->SetVisibility(hidden ? 1 : 0, 0);
    (void)pod->VisibilityChanging(hidden ? 0 : 1);
    (void)PositionPods(GetEdgeForPod(pod));
    // The pods of the edge moved up or down to take or leave its room: the
    // places they left must be drawn again too.
    (void)(m_pPodContainer ? m_pPodContainer : pod->Root())->InvalidateTotal(1);
    return 0;
}

long CQK3PodManager::ToggleToolPicker(long show, long)
{
    CQK3Pane* pane = CornerPane(kToolPickerPanel, true);
    // A tool picker floating in a palette window takes no room in the container, so the pods are
    // left as they are.
    if (!pane || pane->PaletteWindow() || !m_pPodContainer)
        return 0;
    CQK3Pod* pod = GetPod(kToolPod);
    if (show)
    {
        if (CXFormWidget* form = pane->Root(); form && pane->ControlRoot())
        {
            // The origin is the panel's centre, hence the half sizes. In a container 800 high, a
            // picker of 200 by 300 gets (110, 640): its left edge is at 10 and its bottom at 790,
            // a margin of 10 on both sides.
            const float w = float(pane->ControlRoot()->Width()), h = float(pane->ControlRoot()->Height());
            const float hc = float(m_pPodContainer->Height());
            (void)form->SetOrigin(gCRPoint(w * 0.5f + kMargin, (hc - (h + kMargin)) + h * 0.5f), 1, 0);
        }
        if (pod && pod->Root())
            (void)pod->Root()->SetVisibility(0, 0);
    }
    else if (pod && pod->Root() && !IsPodHidden(kToolPod))
        (void)pod->Root()->SetVisibility(1, 0);
    // The left edge is laid out after both showing and hiding, since the picker and the tool pod
    // take different room there.
    return PositionPods(kEdgeLeft);
}

long CQK3PodManager::ToggleMenuBar(long show, long redraw)
{
    CQK3Pane* pane = CornerPane(kMenuBarPanel, true);
    if (!pane || pane->PaletteWindow() || !m_pPodContainer)
        return 0;
    CQK3Pod* pod = GetPod(kMenuPod);
    // The bar opens where its pod lies, so the pod's corner is read first; without a pod the
    // margin stands in. For a pod at (10, 10) and a bar of 400 by 60 the centre becomes (210, 38),
    // 2 pixels higher than an exact fit.
    const float x = pod && pod->Root() ? float(pod->Root()->ClientRect().left) : float(kMargin);
    const float y = pod && pod->Root() ? float(pod->Root()->ClientRect().top) : float(kMargin);
    if (show)
    {
        if (CXFormWidget* form = pane->Root(); form && pane->ControlRoot())
        {
            const float w = float(pane->ControlRoot()->Width()), h = float(pane->ControlRoot()->Height());
            (void)form->SetOrigin(gCRPoint(w * 0.5f + x, h * 0.5f - 2.0f + y), 1, 0);
            (void)form->DoPostConstruction(0);
        }
        if (pod && pod->Root())
            (void)pod->Root()->SetVisibility(0, 0);
    }
    else if (pod && pod->Root())
        (void)pod->Root()->SetVisibility(1, 0);
    // No edge group is laid out here, unlike for the tool picker; the container is redrawn only on
    // request.
    if (redraw)
        (void)m_pPodContainer->InvalidateTotal(1);
    return 0;
}

long CQK3PodManager::ToggleColourPicker(long, long)
{
    CQK3Pane* pane = CornerPane(kColourPickerPanel, true);
    // The control root is required here, because both the placing and the shifts of the other pods
    // are computed from its size.
    if (!pane || pane->PaletteWindow() || !m_pPodContainer || !pane->ControlRoot())
        return 0;
    const float w = float(pane->ControlRoot()->Width()), h = float(pane->ControlRoot()->Height());
    const float wc = float(m_pPodContainer->Width()), hc = float(m_pPodContainer->Height());
    // The pane base tells of a show before the pane is visible and of a hide
    // while it still is: visible now means it is going.
    const bool showing = !pane->Visible();
    // The shifts below are added to the positions the pods have, so a show and the hide after it
    // must cancel out. That works while calls alternate and the picker keeps its size in between;
    // two shows in a row would shift the pods twice.
    const float sign = showing ? 1.0f : -1.0f;
    // Placed at the bottom right by its centre. In a container of 1000 by 800, a picker of 200 by
    // 260 gets (890, 660), so it ends 10 pixels from both edges.
    if (showing)
        if (CXFormWidget* form = pane->Root())
            (void)form->SetOrigin(gCRPoint(wc - (w + kMargin) + w * 0.5f, hc - (h + kMargin) + h * 0.5f), 1, 0);
    // The bottom row moves left and the column up by the picker's size less
    // the colour pod's.
    for (long podID : {long(kGlassPod), long(kSwatchesPod)})
        if (CQK3Pod* pod = GetPod(podID); pod && pod->Root())
        {
            // A picker 200 wide adds 150 to m_rX when it shows and takes 150 off when it goes.
            pod->Root()->Positioner()->m_rX += sign * (w - 50.0f);
            (void)pod->Root()->RecalcSizePosition(0);
        }
    for (long podID : {long(kLayersPod), long(kTracePod), long(kRefsPod)})
        if (CQK3Pod* pod = GetPod(podID); pod && pod->Root())
        {
            // The same for the column with the height: a picker 260 high gives 210.
            pod->Root()->Positioner()->m_rY += sign * (h - 50.0f);
            (void)pod->Root()->RecalcSizePosition(0);
        }
    if (CQK3Pod* pod = GetPod(kColourPod); pod && pod->Root())
        (void)pod->Root()->SetVisibility(showing ? 0 : 1, 0);
    return 0;
}

long CQK3PodManager::TogglePodPaneVisible(long panelID, long animate)
{
    // While the pods' container is hidden, pod panels are neither opened nor closed from here.
    if (!m_pPodContainer || !m_pPodContainer->Visible())
        return 0;
    if (CQK3PaneFace* pane = OpenPane(panelID))
        return pane->Visible() ? pane->Hide(animate, animate, 0) : pane->Show(animate, animate, 0, nullptr);
    CQK3UIManagerFace* ui = UI();
    // The maker is looked up first, so GetPanel is not asked for an id that no library registered.
    // That case gives 24 without a message to the user, unlike in ToggleFloatingPane.
    CQK3PaneFace* made = ui && CQK3UIManagerFace::PanelMaker(int32_t(panelID))
                             ? ui->GetPanel(panelID, this, 1, m_pPodContainer)
                             : nullptr;
    if (!made)
        return 24;
    (void)made->Show(animate, animate, 0, nullptr);
    return 0;
}

long CQK3PodManager::ToggleFloatingPane(long panelID, long animate)
{
    CQK3PaneFace* pane = OpenPane(panelID);
    // The direction is fixed before anything changes, and the pod, the layout and the pane all
    // follow it. A pane made below is always shown.
    bool show = pane ? !pane->Visible() : true;
    if (!pane)
    {
        CQK3UIManagerFace* ui = UI();
        pane = ui && CQK3UIManagerFace::PanelMaker(int32_t(panelID))
                   ? ui->GetPanel(panelID, this, 1, m_pPodContainer)
                   : nullptr;
        if (!pane)
        {
            ReportPanelNotMade();
            return 0;
        }
        show = true;
    }
    // The pod is switched and its edge laid out before the pane itself is shown or hidden.
    if (CQK3Pod* pod = GetPod(GetPodIDFromPanelID(panelID)); pod && pod->Root())
    {
        (void)pod->Root()->SetVisibility(show ? 0 : 1, 0);
        (void)pod->VisibilityChanging(show ? 1 : 0);
        (void)PositionPods(GetEdgeForPod(pod));
    }
    (void)(show ? pane->Show(0, animate, 0, nullptr) : pane->Hide(0, animate, 0));
    if (animate && m_pPodContainer)
        (void)m_pPodContainer->InvalidateTotal(1);
    return 0;
}

long CQK3PodManager::IsPanelVisible(long panelID)
{
    CQK3PaneFace* pane = OpenPane(panelID);
    return pane && pane->Visible() ? 1 : 0;
}

long CQK3PodManager::ToggleGlobalPanelRetract()
{
    CQK3UIManagerFace* ui = UI();
    CQK3PanelStateManager* states = CQK3PanelStateManager::Current();
    // With the clear canvas setting on, the workbench is retracted or brought back instead, and
    // the corner panels are left alone.
    if (states && states->m_fClearCanvas)
    {
        if (CQK4WorkbenchFace* workbench = ui ? ui->Workbench(1) : nullptr)
            (void)workbench->SetRetracted(workbench->Retracted() ? 0 : 1, 1);
        return 0;
    }
    // One slot for each of the three ids in the loop below; a fourth id would need a larger array.
    // Floating panels are not counted and not touched.
    CQK3Pane* taking[3] = {};
    long count = 0, visible = 0;
    for (long panel : {long(kToolPickerPanel), long(kMenuBarPanel), long(kColourPickerPanel)})
        if (CQK3Pane* pane = CornerPane(panel, true); pane && !pane->PaletteWindow())
        {
            taking[count++] = pane;
            visible += pane->Visible() ? 1 : 0;
        }
    CBackdrop* backdrop = m_pPodContainer ? m_pPodContainer->Backdrop() : nullptr;
    // Holds back painting while up to three panels change; the container is then redrawn once. The
    // prevention has to be lifted again below, so nothing in between may return early.
    if (backdrop)
        backdrop->SetRedrawPrevented(1);
    // The majority decides and a tie hides: with 1 of 3 visible (1 < 2) all are shown, with 2 of 3
    // (2 < 1 fails) all are hidden, and with 1 of 2 both are hidden.
    const bool show = visible < count - visible;
    for (long k = 0; k < count; ++k)
        (void)(show ? taking[k]->Show(0, 1, 0, nullptr) : taking[k]->Hide(0, 1, 0));
    if (backdrop)
        backdrop->SetRedrawPrevented(0);
    if (m_pPodContainer)
        (void)m_pPodContainer->InvalidateTotal(1);
    return 0;
}

// --- Pods the user hides ---

long CQK3PodManager::SetPodVisibilityOverride(long podID, long hide, long redraw)
{
    CQK3Pod* pod = GetPod(podID);
    if (hide)
    {
        // Keeps each id in the list once, also for an id whose pod does not exist.
        if (!IsPodHidden(podID))
            (void)m_aHiddenPodIDs.Add(int32_t(podID));
        // A pod that does not show takes no room by itself, so its edge need not be laid out
        // again.
        if (pod && pod->Root() && pod->Root()->Visible())
            (void)PositionPods(GetEdgeForPod(pod));
    }
    else
    {
        bool removed = false;
        // Runs backwards because RemoveAt moves the later entries down, and goes through to the
        // start so that a repeated id is removed entirely.
        for (long k = m_aHiddenPodIDs.GetSize(); k-- > 0;)
        {
            if (m_aHiddenPodIDs[k] != int32_t(podID))
                continue;
            // While its panel is open the pod stays out of the way; it
            // comes back when the panel closes.
            const long panel = GetPanelIDFromPodID(podID);
            const bool panelOpen = panel >= 0 && IsPanelVisible(panel);
            if (!panelOpen && pod && pod->Root() && !pod->Root()->Visible())
                (void)pod->Root()->SetVisibility(1, 0);
            m_aHiddenPodIDs.RemoveAt(k, 1);
            removed = true;
        }
        // Laid out after the id has left the list. An id that was not in it changes no layout.
        if (removed && pod)
            (void)PositionPods(GetEdgeForPod(pod));
    }
    if (redraw && m_pPodContainer)
        (void)m_pPodContainer->InvalidateTotal(1);
    return 0;
}

long CQK3PodManager::TogglePodVisibilityOverride(long podID, long redraw)
{
    return SetPodVisibilityOverride(podID, IsPodHidden(podID) ? 0 : 1, redraw);
}

// Static, so that a panel can call it without holding the manager; it does nothing while there is
// none. The whole container is redrawn because the pods also leave their old places.
void CQK3PodManager::ReflowEdge(long edge)
{
    CQK3PodManager* pods = Current();
    if (!pods)
        return;
    (void)pods->PositionPods(edge);
    if (CWidget* container = pods->Container())
        (void)container->InvalidateTotal(1);
}
