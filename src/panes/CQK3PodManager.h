#pragma once
#include <cstdint>
#include <vector>

#include "CPixel.h"
#include "CQK3PodManagerFace.h"
#include "CQK3UIBaseObject.h"
#include "gCArray.h"
#include "gCPoint.h"
#include "gCRect.h"

class CBackdrop;
class CQK2Control;
class CQK3Pane;
class CQK3PaneFace;
class CQK3Pod;
class CQK3PodHideData;
class CQK3PresetManagerFace;
class CWidget;
class gCStream;

// The pods along the main window's edges: it makes the twelve standard pods
// in three edge groups, lays them out, knows which panel each stands for,
// keeps the pods the user hid (saved with the preferences under
// kHiddenPodsBlock), reopens at start-up the pod panels that were open,
// places the three corner panels (tool picker, colour picker, menu bar) in
// their corners and recolours the pods with the panel colour. It is the
// command target of every pod: clicks, long presses, size drags and right
// clicks come here, and so do the messages that keep the live pods current.
//
// The files: CQK3PodManager.cpp set-up, layout and the saved block;
// CQK3PodManagerActions.cpp what pods do and the panel toggles;
// CQK3PodManagerMessages.cpp the messages and the drag hiding.
//
// The UI manager makes the one pod manager with its managers and keeps it
// for its own life. Interface thread only.
class CQK3PodManager : public CQK3UIBaseObject, public CQK3PodManagerFace
{
public:
    // The edge groups, as bits.
    enum EEdge : int32_t
    {
        kEdgeTop = 1,
        kEdgeLeft = 2,
        kEdgeRight = 4,
        kAllEdges = 7,
    };
    // The container of all pods under the interface root.
    static constexpr int32_t kContainerID = 109000;
    // The standard pods (their widget resources and label strings).
    static constexpr int32_t kStencilsPod = 109020;
    static constexpr int32_t kStickersPod = 109021;
    static constexpr int32_t kSettingsPod = 109022;
    static constexpr int32_t kPresetsPod = 109023;
    static constexpr int32_t kToolPod = 109025;
    static constexpr int32_t kLayersPod = 109030;
    static constexpr int32_t kTracePod = 109032;
    static constexpr int32_t kRefsPod = 109035;
    static constexpr int32_t kSwatchesPod = 109036;
    static constexpr int32_t kColourPod = 109037;
    static constexpr int32_t kMenuPod = 109040;
    static constexpr int32_t kGlassPod = 109045;
    // The corner panels.
    static constexpr int32_t kMenuBarPanel = 109100;
    static constexpr int32_t kToolPickerPanel = 109200;
    static constexpr int32_t kColourPickerPanel = 122300;
    static constexpr int32_t kTracingPanel = 118601;
    // The hidden pods in the preferences: a block of records {0, 4, pod id}.
    static constexpr uint32_t kHiddenPodsBlock = kManagerKey;
    // Gaps around and between pods, in container pixels.
    static constexpr int32_t kMargin = 10;
    static constexpr int32_t kRowGap = 20;
    // A press held longer than this is a long press (ms).
    static constexpr uint32_t kLongPressMs = 250;
    // The tool pod's size drag starts after this many pixels, and this many
    // pixels change the size by 1.
    static constexpr int32_t kDragStart = 6;
    static constexpr float kPixelsPerSize = 100.0f;
    // The texts of the failures reported to the user.
    static constexpr uint32_t kReadFailedText = 0xB2D05EE2;
    static constexpr uint32_t kPanelNotMadeText = 0xB2D05ED7;

    // The pod classes of other libraries, made by pod id; an id without a
    // maker gets a plain CQK3Pod. Filled by the libraries' registration
    // functions.
    using PodMaker = CQK3Pod* (*)();
    static void RegisterPodMaker(int32_t podID, PodMaker maker);
    static PodMaker GetPodMaker(int32_t podID);
    static void ForgetPodMakers();

    // The UI manager's pod manager; null before it is made.
    static CQK3PodManager* Current();

    CQK3PodManager();
    // Deletes every pod and drag record.
    ~CQK3PodManager() override;

    // --- Set-up, layout and the saved block (CQK3PodManager.cpp) ---
    // Finds the container under the root (none: the one found before), reads
    // the hidden pods, makes the pods in the table's order and lays them
    // out: 0, 24 without a container, or the first pod's failure (the pods
    // made before it stay).
    [[nodiscard]] long SetupManager(CWidget* root);
    // Makes one pod from its widget resource into the container and appends
    // it to its edge group: 0, 6 without a container, 24 when the resource,
    // the container, the binding or the group refuses it.
    [[nodiscard]] long AddPod(long podID, long edge, int64_t icon, long = 0);
    // Lays out the edge groups of the bit set. 0.
    long PositionPods(long edges, long = 0);
    // A corner panel beside the edge changed its size: the current
    // manager's pods of that edge move out of its way and show again.
    static void ReflowEdge(long edge);
    // Places the open corner panels of the bit set (2 tool picker, 4 colour
    // picker) in their corners. 0.
    long PositionCornerPod(long corners, long redraw);
    // The room a pod takes: its own size while it shows, else the size of
    // its corner panel while that is open in the window, else (0, 0).
    gCPoint GetSizeForPodID(long podID);
    CQK3Pod* GetPod(long podID) const;
    // 2, 4, 1, or -1 for a pod of no group.
    long GetEdgeForPod(const CQK3Pod* pod) const;
    // Where the pods that show lie, and the corner panels open in the
    // window, in the main backdrop's coordinates: what new panes, stencils
    // and reference panels keep clear of.
    std::vector<gCRect> ShownPodAreas();
    // The tool picker, colour picker and menu bar panels: pods of their
    // own, whether in the window or floating.
    static bool IsCornerPanel(long panelID);
    // The pod of one of the eleven pod panels, -1 for any other panel; and
    // the panel of a pod, -1 for none.
    static long GetPodIDFromPanelID(long panelID);
    static long GetPanelIDFromPodID(long podID);
    long IsPodHidden(long podID) const;
    // The hidden-pods block: 0, 2 after a tag that could not be read (the
    // user is told), 24 when a pod id could not be read. A record whose
    // size is negative or runs past the block ends the reading.
    long ReadPersistedHiddenPodIDs(gCStream* stream);
    // Appends the block, nothing when no pod is hidden: 0 or the failing
    // write.
    long WritePersistencyData(gCStream* stream);
    // Reopens the pod panels that were open at the last end. A panel that
    // no library makes is skipped quietly. 0.
    long ReadShowPanelPersistency();
    // A corner panel came back into, or left for, a window of its own.
    long HandlePanelDocking(CQK3Pane* pane);
    long HandlePanelUndocking(CQK3Pane* pane);
    // Recolours every pod's glow. 0.
    long UpdateStyle(CPixel colour, long redraw);
    long UpdatePodsForGlobalStateChange(long) { return PositionPods(kAllEdges); }
    // The container of the pods, and the widget panes dock into.
    CWidget* Container() const { return m_pPodContainer; }
    CWidget* DockWidget() const { return m_pPodContainer; }

    // --- What pods do (CQK3PodManagerActions.cpp) ---
    long HandleButtonDown(CQK2Control* pod, int64_t value);
    long HandleButtonClick(CQK2Control* pod, int64_t value);
    long TriggerPodSpecialBehaviour(CQK2Control* pod);
    long HandlePanelStateChange(CQK3Pane* pane, long hidden, long redraw);
    long ToggleToolPicker(long show, long = 0);
    long ToggleMenuBar(long show, long redraw);
    long ToggleColourPicker(long = 0, long = 0);
    long TogglePodPaneVisible(long panelID, long animate);
    long ToggleFloatingPane(long panelID, long animate);
    long IsPanelVisible(long panelID);
    long ToggleGlobalPanelRetract();
    long SetPodVisibilityOverride(long podID, long hide, long redraw);
    long TogglePodVisibilityOverride(long podID, long redraw);
    // The tool preset manager, whose menu the presets pod opens; not owned.
    void SetPresetManager(CQK3PresetManagerFace* presets) { m_pPresetManager = presets; }
    CQK3PresetManagerFace* PresetManager() const { return m_pPresetManager; }

    // --- Messages and the drag hiding (CQK3PodManagerMessages.cpp) ---
    long ProcessData(uint32_t id, const void* data, int64_t value, long flag) override;
    long PrepPodsForDragCheck(CBackdrop*);
    long CheckPodsOnDrag(gCPoint point) override;
    long UnhideDragHiddenPods() override;
    long ClearPodDragCheckArray();
    // A pod that goes leaves the drag lists (its destructor calls it).
    void ForgetPod(const CQK3Pod* pod);

    CWidget* m_pPodContainer = nullptr;
    gCArray<CQK3Pod*> m_aLeftPods;
    gCArray<CQK3Pod*> m_aRightPods;
    gCArray<CQK3Pod*> m_aTopPods;
    gCArray<int32_t> m_aHiddenPodIDs;
    gCArray<CQK3PodHideData*> m_aPodHideData;
    gCArray<CQK3Pod*> m_aDragHiddenPods;

protected:
    // The corner panel as it stands, or made into the container when
    // `create`; null when no library makes it or it failed.
    CQK3Pane* CornerPane(long panelID, bool create);
    // The open pane of the panel id, never made here.
    CQK3PaneFace* OpenPane(long panelID) const;
    // The group holding the edge's pods, null for no edge.
    gCArray<CQK3Pod*>* Group(long edge);
    // The glass pod's rule: shown exactly while the tool can clean itself
    // and its auto-clean is off. True when its visibility changed.
    bool ApplyGlassRule();
    // The pod of a message, when it is of the class.
    template <class TFace> TFace* LivePod(long podID) const;
    // The panel's rectangle origin moved so that its centre is at (x, y).
    static void PlacePaneCentre(CQK3Pane* pane, float pinX, float pinY, float x, float y);
    // Runs a command through the UI manager with this manager as the
    // target: the command's result, 0 without a manager.
    long RunCommand(long command, gCCmdTarget* target);
    // Shows a popup menu by id anchored at the pod. 0.
    long PopupMenu(CQK2Control* pod, long menuID, bool withLayer);

private:
    // Rides on the container as a user object: the window may take the
    // container and the pods' widgets with it before this manager goes (at
    // the end of the program), and then the pods must go without touching
    // their widgets.
    class CContainerWatch;
    void ContainerGoing();
    void LayOutGroup(gCArray<CQK3Pod*>& group, bool fromRight, int32_t& firstWidth);
    CQK3PresetManagerFace* m_pPresetManager = nullptr;
    CContainerWatch* m_pContainerWatch = nullptr;
};
