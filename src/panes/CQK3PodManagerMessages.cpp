/*
 * Receives the interface's messages and passes each to the pod it concerns, and hides pods that a
 * drag runs into. ProcessData is the entry: it sends presses and clicks to the actions, and finds
 * the live pods through LivePod, which gives null for a pod of another class. For a drag,
 * PrepPodsForDragCheck records where the visible pods lie, CheckPodsOnDrag hides those under the
 * point, and UnhideDragHiddenPods shows them again and empties both lists. The manager owns the
 * records in m_aPodHideData, while m_aDragHiddenPods only points to pods, so ForgetPod must clear
 * a dying pod from both.
 */
#include "CQK3PodManager.h"
#include "PaneLookups.h"

#include "CAppBase.h"
#include "CQK3ColourPodFace.h"
#include "CQK3GlassPodFace.h"
#include "CQK3LayerPodFace.h"
#include "CQK3Pane.h"
#include "CQK3Pod.h"
#include "CQK3PodHideData.h"
#include "CQK3RefsPodFace.h"
#include "CQK3ToolPodFace.h"
#include "CQK3TracePodFace.h"
#include "CQK3UIManagerFace.h"
#include "CVTLBackbone.h"
#include "MessageIds.h"

namespace podmessages
{
using namespace panelookup;

// The low 32 bits of a value, as the messages carry an index.
long Low(int64_t value)
{
    // The step through int32_t restores the sign: 0x00000000FFFFFFFF becomes -1, not 4294967295.
    return long(int32_t(uint32_t(uint64_t(value))));
}
} // namespace podmessages
using namespace podmessages;

// Null both when the pod does not exist and when it is a plain pod made without a registered
// maker, so callers must test the result.
template <class TFace> TFace* CQK3PodManager::LivePod(long podID) const
{
    return dynamic_cast<TFace*>(GetPod(podID));
}

bool CQK3PodManager::ApplyGlassRule()
{
    auto* glass = LivePod<CQK3GlassPodFace>(kGlassPod);
    // A plain pod follows the rule too; only the tint below needs the live class.
    CQK3Pod* pod = glass ? static_cast<CQK3Pod*>(glass) : GetPod(kGlassPod);
    if (!pod || !pod->Root())
        return false;
    int32_t cleanable = 0, autoClean = 0;
    (void)GetBackboneData(msgToolAutoCleanable, this, At(&cleanable)); // no tool: not cleanable
    if (cleanable)
        (void)GetBackboneData(msgAutoCleanState, this, At(&autoClean));
    // Cleanable with auto-clean off gives 1. With auto-clean on, or a tool that is not cleanable,
    // it gives 0.
    const long show = cleanable && !autoClean ? 1 : 0;
    // Nothing is laid out when the state already fits, and false lets the caller skip its redraw.
    if ((pod->Root()->Visible() ? 1 : 0) == show)
        return false;
    (void)pod->Root()->SetVisibility(show, 0);
    if (glass)
        (void)glass->UpdateTint(CPixel(0xFFFFFFFFu), 0, 1);
    (void)PositionPods(kEdgeRight);
    return true;
}

long CQK3PodManager::ProcessData(uint32_t id, const void* data, int64_t value, long flag)
{
    // Meaningful only for the control messages, whose sender passes a CQK2Control. For other
    // messages the data may be another type, so isPod must be called in those three cases alone:
    // it looks into the object.
    auto* control = static_cast<CQK2Control*>(const_cast<void*>(data));
    auto redrawContainer = [&](bool changed)
    {
        if (changed && m_pPodContainer)
            (void)m_pPodContainer->InvalidateTotal(1);
    };
    // Reports of the pods come with the pod as data; the rest is broadcast
    // to every interface object and may carry anything.
    auto isPod = [&] { return control && GetEdgeForPod(dynamic_cast<CQK3Pod*>(control)) != -1; };
    switch (id)
    {
    case msgControlPressed:
        return isPod() ? HandleButtonDown(control, value) : 0;
    case msgControlClicked:
        return isPod() ? HandleButtonClick(control, value) : 0;
    case msgControlRightClicked:
        return isPod() ? TriggerPodSpecialBehaviour(control) : 0;
    case msgPaneShownOrHidden:
        // The pane was passed as a gCCmdTarget, so the pointer must go back to that type before
        // the dynamic cast; casting it straight to CQK3Pane could give a wrong address. 2 means a
        // pane was handled.
        if (auto* pane = dynamic_cast<CQK3Pane*>(static_cast<gCCmdTarget*>(const_cast<void*>(data))))
        {
            (void)HandlePanelStateChange(pane, Low(value), 1);
            return 2;
        }
        return 0;
    case msgPaneDocked:
        (void)HandlePanelDocking(dynamic_cast<CQK3Pane*>(static_cast<gCCmdTarget*>(const_cast<void*>(data))));
        return 0;
    case msgPaneUndocked:
        (void)HandlePanelUndocking(dynamic_cast<CQK3Pane*>(static_cast<gCCmdTarget*>(const_cast<void*>(data))));
        return 0;
    case msgAppWindowResized:
        // The edge bits 2 and 4 double as the corner bits for the tool picker and the colour
        // picker.
        return PositionCornerPod(kEdgeLeft | kEdgeRight, 0);
    case msgPanelColour:
        if (flag && value)
            (void)UpdateStyle(*Address<const CPixel>(value), 1);
        return 0;
    case msgWritePersistentData:
        if (value)
            (void)WritePersistencyData(Address<gCStream>(value));
        return 0;
    case msgStrokeStarting:
        return PrepPodsForDragCheck(nullptr);
    case msgCreateProject:
        if (auto* refs = LivePod<CQK3RefsPodFace>(kRefsPod))
            (void)refs->UpdateRefCount(-1, 1);
        if (auto* layers = LivePod<CQK3LayerPodFace>(kLayersPod))
            (void)layers->CreateThumbnailWidget(Address<const CProjectInfo>(value));
        return 0;
    case msgLayerChanged:
    case msgLayerContentsChanged:
    case msgActiveLayerChanged:
    case msgLayerListChanged:
    case msgClearLayerCommand:
    case msgAddLayerOfType:
    case msgUndoAreaRestored:
        // In this group the value itself is the layer index, cut to its low 32 bits.
        if (auto* layers = LivePod<CQK3LayerPodFace>(kLayersPod))
            (void)layers->UpdateLayerImage(Low(value), 1);
        return 0;
    case msgLayerIndexChanged:
        // Here the value is the address of the index, unlike in the group above, so it must not be
        // 0 and is read through the pointer.
        if (auto* layers = LivePod<CQK3LayerPodFace>(kLayersPod); layers && value)
            (void)layers->UpdateLayerImage(*Address<const int32_t>(value), 1);
        return 0;
    case msgCanvasRefresh:
        if (value == 1)
            if (auto* layers = LivePod<CQK3LayerPodFace>(kLayersPod))
                (void)layers->UpdateLayerImage(-1, 1);
        return 0;
    case msgToolSize:
        if (flag && value)
            if (auto* tool = LivePod<CQK3ToolPodFace>(kToolPod))
                (void)tool->UpdateToolSize(*Address<const float>(value), 1);
        return 0;
    case msgToolSettingsChanged:
        if (flag)
            if (auto* tool = LivePod<CQK3ToolPodFace>(kToolPod))
                (void)tool->UpdateToolSize(-1.0f, 1);
        return 0;
    case msgToolSettingsModified:
        if (flag)
            if (auto* tool = LivePod<CQK3ToolPodFace>(kToolPod))
                (void)tool->UpdateToolSize(-1.0f, 1);
        // The tool pod is refreshed only with the flag set, but the glass rule is checked either
        // way, since a changed setting can affect auto-clean.
        redrawContainer(ApplyGlassRule());
        return 0;
    case msgSelectTool:
        if (auto* tool = LivePod<CQK3ToolPodFace>(kToolPod))
        {
            // The message brings a tool id while the pod wants the tool's command; without a UI
            // manager it gets -1.
            CQK3UIManagerFace* ui = CAppBase::m_pApp ? CAppBase::m_pApp->m_pUIManager : nullptr;
            (void)tool->UpdateToolImage(ui ? ui->GetToolCommandFromToolID(Low(value)) : -1, 0);
        }
        (void)ApplyGlassRule();
        return 0;
    case msgResetTool:
        redrawContainer(ApplyGlassRule());
        return 0;
    case msgAutoCleanState:
        if (value)
            if (CQK3Pod* glass = GetPod(kGlassPod); glass && glass->Root())
            {
                // The message carries the new auto-clean state by address, so it is used directly
                // instead of asking the backbone: 0 shows the pod, anything else hides it.
                const long show = *Address<const int32_t>(value) == 0 ? 1 : 0;
                if ((glass->Root()->Visible() ? 1 : 0) != show)
                {
                    (void)glass->Root()->SetVisibility(show, 0);
                    (void)PositionPods(kEdgeRight);
                }
            }
        return 0;
    case msgToolColourChanged:
        if (auto* glass = LivePod<CQK3GlassPodFace>(kGlassPod))
            (void)glass->UpdateTint(CPixel(0x00FFFFFFu), 1, 0);
        return 0;
    case msgCloneSourceChanged:
        if (auto* trace = LivePod<CQK3TracePodFace>(kTracePod))
            (void)trace->UpdateTraceImage(Address<const CImage>(value), 0);
        if (auto* colour = LivePod<CQK3ColourPodFace>(kColourPod))
        {
            // A new clone source does not say whether auto-trace is on, so the colour pod's mode
            // is asked for. When the tracing image is cleared below, the mode is simply 0.
            int32_t tracing = 0;
            (void)GetBackboneData(msgTracingAutoTrace, this, At(&tracing));
            (void)colour->UpdateControlsForTraceMode(tracing, 1);
        }
        return 0;
    case msgTracingAutoTrace:
        if (flag && value)
            if (auto* colour = LivePod<CQK3ColourPodFace>(kColourPod))
                (void)colour->UpdateControlsForTraceMode(*Address<const int32_t>(value), 1);
        return 0;
    case msgClearTracingImage:
        if (auto* trace = LivePod<CQK3TracePodFace>(kTracePod))
            (void)trace->UpdateTraceImage(Address<const CImage>(value), 0);
        if (auto* colour = LivePod<CQK3ColourPodFace>(kColourPod))
            (void)colour->UpdateControlsForTraceMode(0, 1);
        return 0;
    case msgDeleteReference:
    case msgReferencesChanged:
        if (auto* refs = LivePod<CQK3RefsPodFace>(kRefsPod))
            (void)refs->UpdateRefCount(-1, 1);
        return 0;
    case msgColourChanged:
        if (flag && value)
            if (auto* colour = LivePod<CQK3ColourPodFace>(kColourPod))
            {
                CPixel pixel = Address<const CColourHi>(value)->m_colMain.Pixel();
                // The pod shows the colour opaque, whatever alpha the conversion gave.
                pixel.SetAlpha(0xFF);
                (void)colour->UpdateColour(pixel, 1);
            }
        return 0;
    default:
        return 0;
    }
}

// --- Pods out of the way of a drag ---

long CQK3PodManager::PrepPodsForDragCheck(CBackdrop*)
{
    // What a drag whose end never came left behind comes back first.
    (void)UnhideDragHiddenPods();
    for (const gCArray<CQK3Pod*>* group : {&m_aLeftPods, &m_aRightPods, &m_aTopPods})
        for (long k = 0; k < group->GetSize(); ++k)
        {
            CQK3Pod* pod = (*group)[k];
            CWidget* root = pod ? pod->Root() : nullptr;
            // Only pods that show are recorded, so the end of the drag brings back none that were
            // hidden before it.
            if (!root || !root->Visible())
                continue;
            const gCRect& area = root->ClientRect();
            // The record keeps the rectangle as it is at the start; a pod moved during the drag is
            // still tested at its old place.
            auto* entry = new CQK3PodHideData(pod, area.left, area.top, area.right, area.bottom);
            // A result other than 0 means the list did not take the record, which would then have
            // no owner.
            if (m_aPodHideData.Add(entry))
                delete entry;
        }
    return 0;
}

long CQK3PodManager::CheckPodsOnDrag(gCPoint point)
{
    // Backwards, because entries are removed on the way.
    for (long k = m_aPodHideData.GetSize(); k-- > 0;)
    {
        CQK3PodHideData* entry = m_aPodHideData[k];
        if (!entry || !entry->Contains(point.x, point.y))
            continue;
        // The edge is not laid out again, so the other pods stay where their records say. The
        // record is dropped afterwards, so a pod is hidden and listed once per drag.
        if (entry->m_pPod && entry->m_pPod->Root())
        {
            (void)entry->m_pPod->Root()->SetVisibility(0, 1);
            (void)m_aDragHiddenPods.Add(entry->m_pPod);
        }
        m_aPodHideData.RemoveAt(k, 1);
        delete entry;
    }
    return 0;
}

// Harmless without a drag, as both lists are then empty; PrepPodsForDragCheck relies on that.
long CQK3PodManager::UnhideDragHiddenPods()
{
    for (long k = 0; k < m_aDragHiddenPods.GetSize(); ++k)
        if (CQK3Pod* pod = m_aDragHiddenPods[k]; pod && pod->Root())
            (void)pod->Root()->SetVisibility(1, 0);
    return ClearPodDragCheckArray();
}

long CQK3PodManager::ClearPodDragCheckArray()
{
    // The list holds bare pointers, so the records are deleted before it is emptied. Pods still in
    // the hidden list are dropped without being shown, which is why UnhideDragHiddenPods shows
    // them first.
    for (long k = 0; k < m_aPodHideData.GetSize(); ++k)
        delete m_aPodHideData[k];
    m_aPodHideData.RemoveAll();
    m_aDragHiddenPods.RemoveAll();
    return 0;
}

// Compares addresses and does not touch the pod, which is already being destroyed when its
// destructor calls this.
void CQK3PodManager::ForgetPod(const CQK3Pod* pod)
{
    for (long k = m_aPodHideData.GetSize(); k-- > 0;)
        if (m_aPodHideData[k] && m_aPodHideData[k]->m_pPod == pod)
        {
            delete m_aPodHideData[k];
            m_aPodHideData.RemoveAt(k, 1);
        }
    // Without this, the end of the drag would call into a deleted pod.
    for (long k = m_aDragHiddenPods.GetSize(); k-- > 0;)
        if (m_aDragHiddenPods[k] == pod)
            m_aDragHiddenPods.RemoveAt(k, 1);
}
