#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "CUITargetList.h"
#include "gCArray.h"
#include "gCCmdTarget.h"
#include "gCString.h"

class CQK2CursorManagerFace;
class CQK3BubbleAnnotationData;
struct gCRPoint;
class CMemBlock;
class gCStream;
class gCFRef;
class CQK3FrisketManagerFace;
class CQK3MenuManagerFace;
class CQK3PaneFace;
class CQK3PanelHideData;
class CQK4WorkbenchFace;
class CQK3PresetManagerFace;
class CQK3ReferenceManagerFace;
class CWidget;

// The command system's UI manager as the framework and the canvas call it:
// the registered UI module of the command targets, holding the menu manager,
// the interface's root widget, the reference panels' manager and the
// cursor manager. The command
// system's manager derives from it; tests use a recording double.
//
// It keeps the registered interface objects: every pane and manager stands
// on its list for its whole life, and the messages the manager does not
// consume are offered to them (Broadcast), the newest first, until one
// answers 2.
class CQK3UIManagerFace : public gCCmdTarget
{
public:
    CQK3UIManagerFace() = default;
    // Empties the list and, when the application still names this manager,
    // clears that: objects that outlive it never call it again.
    ~CQK3UIManagerFace() override;
    CQK3UIManagerFace(const CQK3UIManagerFace&) = delete;
    CQK3UIManagerFace& operator=(const CQK3UIManagerFace&) = delete;

    // --- Registered interface objects ---
    // 6 for a null object; an object already listed is not added twice; 0.
    [[nodiscard]] long RegisterTarget(gCCmdTarget* target) { return m_Targets.Add(target); }
    // 6 for a null object; every entry of it goes; 0, also for an object
    // that was never registered. The objects still listed then hear
    // msgTargetGone with it, so that a dialog or prompt it asked drops it
    // as the one to answer.
    long RemoveTarget(gCCmdTarget* target);
    long TargetCount() const { return m_Targets.Count(); }
    bool IsRegistered(const gCCmdTarget* target) const { return m_Targets.Contains(target); }
    // Offers a message to every registered object, the last registered
    // first: 2 when one of them answered 2 and ended the pass, else 0.
    long Broadcast(uint32_t id, const void* data, int64_t value, long flag);

    // --- Tooltips and the settings controls read ---
    // Shows the text as the tooltip; a text beginning "%%" shows nothing.
    // Until the tooltip pane exists the text is only kept (LastTooltip).
    virtual long DoTooltip(const gCString& text);
    // The command-name table's text of the command as the tooltip.
    virtual long DoTooltipWithID(long commandId);
    const gCString& LastTooltip() const { return m_csTooltip; }
    // How long the pointer rests on a control before its tip shows (ms).
    virtual long TooltipDelay() const { return m_nTooltipDelay; }
    void SetTooltipDelay(long ms) { m_nTooltipDelay = ms; }
    // The colour panes and controls tint their highlights with (0xAARRGGBB);
    // the panel-colour message changes it.
    uint32_t PanelColour() const { return m_nPanelColour; }
    // The localised name of a command id from the command-name table; empty
    // when the text begins "%%" or there is no table.
    virtual gCString GetLocalisedStringForCommandID(long) { return gCString(); }
    // Records a layer's property (by its command id) in the script being
    // recorded; nothing while none is.
    virtual void ScriptLayerProp(uint32_t, uint32_t, float) {}

    // The registered UI module when it is one; null otherwise.
    static CQK3UIManagerFace* Current() { return dynamic_cast<CQK3UIManagerFace*>(m_pUIModule); }

    // Ends the tooltip that is showing; the glue calls it with (1, 0) when
    // the application is hidden or loses the focus.
    virtual long EndToolTip(long, long) = 0;
    // The root of the interface's widgets, in which the canvas finds its
    // widget (id 5); null before the interface is built.
    virtual CWidget* ControlRoot() = 0;
    // The manager of the reference panels; null when the interface has none.
    virtual CQK3ReferenceManagerFace* ReferenceManager() = 0;
    // The pane framework's cursor manager; null when the interface has none.
    virtual CQK2CursorManagerFace* CursorManager() { return nullptr; }
    // Runs a user command by its id with a value (a number or an address),
    // a target and a flag (1 as controls run theirs): the command's result.
    [[nodiscard]] virtual long ExecuteCommand(long id, int64_t value, gCCmdTarget* target, long flag) = 0;
    // The stencil manager; null when the interface has none.
    virtual CQK3FrisketManagerFace* FrisketManager() { return nullptr; }
    // What a played script hands the interface with a block of bytes: a
    // command by its name (the command's result, else 0), and a tracing
    // image read from the stream. An interface without them does nothing.
    [[nodiscard]] virtual long ProcessEventCommand(const gCString&, CMemBlock&) { return 0; }
    [[nodiscard]] virtual long LoadTracingImage(gCStream*) { return 0; }

    // --- What a script's statements show ---
    // A note box for the record (read at once): 0, or 6 for no record.
    // With the record's wait flag the script waits on the box (state 6)
    // until the box closes.
    [[nodiscard]] virtual long ScriptDoNoteBox(CQK3BubbleAnnotationData* note) { return note ? 0 : 6; }
    // Closes the note boxes with the id, every one for -1. 0.
    virtual long ScriptDoDismissNoteBox(long) { return 0; }
    // The canvas highlight at the painting point with the radius and the
    // colour (0xAARRGGBB), and its fading out. 0.
    virtual long ScriptDoCanvasHighlight(const gCRPoint&, float, uint32_t) { return 0; }
    virtual long ScriptDoDismissCanvasHighlight() { return 0; }
    // The input box for the prompt and its variables: 0 once it shows (its
    // closing ends the script's wait), or the failure, the wait then the
    // caller's to end. Without an interface nothing can show.
    virtual long ScriptDoInputBox(const gCString&, gCArray<void*>&) { return 24; }

    // Null until the command system has made it.
    CQK3MenuManagerFace* m_pMenuManager = nullptr;

    // --- Panes and managers of the interface's libraries ---
    // Each library registers, from the one registration function that the
    // program's main calls, the pane classes it makes by panel id and one
    // procedure that makes its interface managers. No static initialisers:
    // a static library would drop them.
    using PaneMaker = CQK3PaneFace* (*)();
    using ManagerMaker = long (*)(CQK3UIManagerFace& ui);
    static void RegisterPanelMaker(int32_t panelId, PaneMaker maker) { PaneMakers()[panelId] = maker; }
    static PaneMaker PanelMaker(int32_t panelId);
    // The tooltip's maker: the manager makes its one tip itself, so the
    // tip is no panel the factory makes by id.
    static void RegisterToolTipMaker(PaneMaker maker) { ToolTipMakerSlot() = maker; }
    static PaneMaker ToolTipMaker() { return ToolTipMakerSlot(); }
    // The toolbox's maker: the toolbox is made apart from the managers,
    // right after the settings store, before the interface state is read.
    // It makes the toolbox, sets it up and adopts it, as a manager maker
    // does. None: there is no toolbox.
    static void RegisterToolboxMaker(ManagerMaker maker) { ToolboxMakerSlot() = maker; }
    static ManagerMaker ToolboxMaker() { return ToolboxMakerSlot(); }
    // The interface's managers, one maker each, in the order they are made:
    // a manager may read what an earlier one set up (the pods reopen their
    // panels from the panel states), never a later one.
    enum class ManagerSlot : int
    {
        kShortcuts,
        kMenus,
        kCursors,
        kPanelStates,
        kDrops,
        kStencils,
        kPods,
        kFileLocations,
        kReferences,
        kPresets,
        kCustomPickers,
        kCanvasPresets,
        kSwatches,
        kPatterns,
        kCount
    };
    // A maker makes its manager, sets it up and hands it to AdoptManager:
    // 0, or non-zero when it could not. A slot without a maker has no such
    // manager. A second maker for a slot replaces the first.
    static void RegisterManagerMaker(ManagerSlot slot, ManagerMaker maker)
    {
        ManagerMakers()[size_t(slot)] = maker;
    }
    // Steps a library runs once every manager is made (the panes that were
    // open at the last end reopen so).
    static void RegisterStartupStep(ManagerMaker step) { StartupSteps().push_back(step); }
    // Runs them in order: 0, or the first failure.
    long RunStartupSteps();
    // Steps a library runs once the main window is made and before it is
    // shown (the menu bar fills so, and the window shows at its size with
    // the bar rather than growing and drawing itself again).
    static void RegisterWindowStep(ManagerMaker step) { WindowSteps().push_back(step); }
    // Runs them in order: 0, or the first failure.
    long RunWindowSteps();
    static void ForgetMakers();
    // Runs the makers in slot order, skipping empty slots: 0, or 24 as
    // soon as one fails (the managers made before it stay, no later one is
    // made).
    long MakeManagers();
    // The managers the makers made, owned from then on and found by key.
    void AdoptManager(uint32_t key, std::unique_ptr<gCCmdTarget> manager);
    gCCmdTarget* Manager(uint32_t key) const;

    // The pod colour picker's style (0 to 6) as the picker-style commands
    // last chose it; 2 (lightness, saturation, hue) for an interface that
    // keeps none.
    virtual long PodPickerStyle() const { return 2; }
    // The precise colour panes' picker type (0 to 6), the one last chosen in
    // any of them; 2 for an interface that keeps none. A type outside 0 to
    // 6 is not kept.
    virtual long PrecisePickerStyle() const { return 2; }
    virtual void SetPrecisePickerStyle(long) {}
    // Panels animate as they show and hide (the user's preference).
    virtual long PanelAnimation() const { return m_fPanelAnimation; }
    void SetPanelAnimation(long on) { m_fPanelAnimation = on ? 1 : 0; }
    // Interface sounds play (the user's preference, on by default).
    virtual long InterfaceSounds() const { return m_fInterfaceSounds; }
    void SetInterfaceSounds(long on) { m_fInterfaceSounds = on ? 1 : 0; }
    // Makes the pane registered for the panel id and sets it up with the
    // target into the parent (none: a window of its own); a target other
    // than this manager given with a parent becomes its dock owner. The
    // pane is listed as open; null when no maker, or its set-up failed (the
    // pane is then deleted and the failure reported to the user). The pane
    // is not shown. GetPanel finds an open one first; a pane kind that
    // lives once at a time asks that, and kinds of which several can be
    // open at once are made here, one more at each call.
    CQK3PaneFace* CreatePanel(long panelId, gCCmdTarget* target, CWidget* parent);
    // The first open pane of the panel id, in the order they were made;
    // else, with `create`, a new one as CreatePanel makes it; else null.
    CQK3PaneFace* GetPanel(long panelId, gCCmdTarget* target, long create, CWidget* parent);
    // Gets or makes the pane and shows it (Show (1, option, value, owner),
    // the owner being the target, or this manager without one); with
    // `toggle` a visible pane hides instead (Hide (1, option, value)).
    // 0; 22 when there is no
    // such pane, which the user is told once (kPanelNotMadeText, or what
    // made its set-up fail); a pane's refusal to show or hide is told as
    // kPanelNotShownText and answered.
    long ShowPanel(long panelId, int64_t value, gCCmdTarget* target, long toggle, long option, CWidget* parent);
    static constexpr uint32_t kPanelNotMadeText = 0xB2D05ED7;
    static constexpr uint32_t kPanelNotShownText = 0xB2D05ED8;
    // The open panes, in the order they were made.
    long PanelCount() const { return long(m_aPanes.size()); }
    CQK3PaneFace* GetPanelFromArray(long index) const;
    // Whether the sender of a message is an open pane of that panel, by its
    // address as a pane or as the object it was made as.
    bool IsOpenPaneOf(const void* sender, int32_t panelID) const;
    // Takes the pane off the open list and deletes it at the next idle step,
    // never inside the pane's own handler: 0; 6 for none. From now on it
    // is nobody's target (msgTargetGone goes round with it).
    long RemovePanel(CQK3PaneFace* pane);
    // Queues a pane that is not among the open panes (the reference
    // panels) for deletion at the next idle step, once however often it
    // is given, and drops its drag-check entries: 0; 6 for none.
    long AddPanelToRemoveArray(CQK3PaneFace* pane);
    // The panes waiting for deletion.
    long RemovedPanelCount() const { return long(m_aRemoved.size()); }
    // Deletes every pane, the open and the removed, now: at the end of the
    // program, while the windows they show in are still there to be closed
    // by them.
    void DeleteAllPanels();
    // The idle step's part: deletes the panes removed since.
    void DeleteRemovedPanels();

    // The size unit a measure's units menu chose last (0 pixels, 1 inches,
    // 2 millimetres, 3 centimetres): a new painting starts in it. 0 for a
    // manager that keeps none.
    virtual long MeasurementUnit() { return 0; }
    virtual void SetMeasurementUnit(long) {}

    // --- The workbench and the drag check ---
    // The workbench bar, made first when `create` asks and the interface
    // can; null until the workbench exists.
    virtual CQK4WorkbenchFace* Workbench(long) { return nullptr; }
    // The tool preset manager; null until the presets subsystem made one.
    virtual CQK3PresetManagerFace* PresetManager() const { return nullptr; }
    // The preset last chosen in the tool command's preset collection (made
    // when it does not exist yet); empty without a preset manager or when
    // none is remembered.
    virtual gCString SelectedToolPreset(long) { return gCString(); }
    // Takes the entry (owned from here on, even when refused): its pane is
    // hidden while the drag that is starting passes over its area, and
    // shown again when the drag ends. A manager without a drag check drops
    // it. 0.
    virtual long AddPanelToDragCheck(CQK3PanelHideData* entry);
    // The pane is going, or is itself what is being dragged: every entry of
    // it goes, and it is no longer one to show again at the drag's end.
    // RemovePanel, the pane's own destructor and a drag of the pane call it.
    virtual void RemoveFromDragCheck(CQK3PaneFace*) {}
    // Shows (with the bar layout) or hides the workbench, making it first
    // when it is to show; with show 0 and no workbench yet, nothing. 0, or
    // 24 when it cannot be made. Until the interface has a workbench there
    // is nothing to show.
    virtual long SetWorkbenchVisibility(long, long, long) { return 0; }
    // The command id of the tool of the type in the command table; -1
    // until there is a command table.
    virtual long GetToolCommandFromToolID(long) { return -1; }
    // Non-zero once the interface's making is over; until then only the
    // making itself changes anything a pane shows. A manager that is not
    // built in steps is always made.
    virtual long InterfaceReady() const { return 1; }

    // Commands the interface's libraries carry out until the command
    // system's table takes them over: registered by id from the libraries'
    // registration functions; ExecuteCommand runs them.
    using CommandHandler = long (*)(CQK3UIManagerFace& ui, int64_t value, gCCmdTarget* target, long flag);
    static void RegisterCommandHandler(uint32_t id, CommandHandler handler) { CommandHandlers()[id] = handler; }
    static CommandHandler CommandHandlerFor(uint32_t id);
    // Rescans every resource collection; the collections library
    // registers it. Null until then.
    using CollectionRescan = long (*)();
    static inline CollectionRescan m_pCollectionRescan = nullptr;

    // The files dropped, or opened at launch, that no drop target took
    // (references, not owned): 0, or 6 without a list. Until a UI manager
    // acts on them nothing happens.
    virtual long HandleDroppedFiles(gCArray<gCFRef*>* files) { return files ? 0 : 6; }
    // Asks the user whether to stop the script being recorded before the
    // named action, which a recording cannot hold. 0.
    virtual long PromptForRecordCancellation(const gCString&) { return 0; }
    // The workbench's popup pane goes before another pane shows, and before
    // the transform overlay's frame; an interface without a workbench has
    // none.
    virtual void HideWorkbenchPopup() {}

private:
    static std::map<uint32_t, CommandHandler>& CommandHandlers();

protected:
    // The manager's own part of a message every UI manager handles before
    // the broadcast: the panel colour (value the address of the colour).
    // A colour set is kept opaque, and the broadcast then carries the
    // address of the colour kept (value is changed so); a colour asked
    // (flag 0) is written to the address and answered here: true, and
    // nothing is broadcast.
    bool TakeOwnMessage(uint32_t id, int64_t& value, long flag = 1);
    // Offers a message to every registered object, the last registered
    // first, whatever each answers: a notice, not a question.
    void NotifyAll(uint32_t id, const void* data, int64_t value, long flag);
    // Tells the user that a pane could not be made: `failure` is a code, or
    // the id of a text (from 0x80000000 up) that says what failed.
    virtual void ReportPanelFailure(long failure);
    // Lists a pane made apart from the factory (a floating sticker sheet)
    // among the open panes, owned from then on like the others.
    void AddOpenPanel(CQK3PaneFace* pane) { m_aPanes.push_back(pane); }
    // Told before each delivery of a broadcast; tests record the order.
    virtual void WillDeliver(gCCmdTarget*, uint32_t) {}

    long m_nTooltipDelay = 500;
    long m_fPanelAnimation = 1;
    long m_fInterfaceSounds = 1;
    uint32_t m_nPanelColour = 0xFFD3FF4Cu;
    gCString m_csTooltip;

private:
    // The pane of the id made, set up and listed as open: null when there
    // is no maker or the maker made none (failure 0), or when its set-up
    // failed (failure that answer, the pane deleted).
    CQK3PaneFace* MakePanel(long panelId, gCCmdTarget* target, CWidget* parent, long& failure);

    static std::map<int32_t, PaneMaker>& PaneMakers();
    static std::array<ManagerMaker, size_t(ManagerSlot::kCount)>& ManagerMakers();
    static PaneMaker& ToolTipMakerSlot()
    {
        static PaneMaker maker = nullptr;
        return maker;
    }
    static ManagerMaker& ToolboxMakerSlot()
    {
        static ManagerMaker maker = nullptr;
        return maker;
    }
    static std::vector<ManagerMaker>& StartupSteps();
    static std::vector<ManagerMaker>& WindowSteps();

    // Declared first, so that they go last: panes and managers unregister
    // from this list as they go.
    CUITargetList m_Targets;
    std::vector<std::pair<uint32_t, std::unique_ptr<gCCmdTarget>>> m_aManagers;
    std::vector<CQK3PaneFace*> m_aPanes;
    std::vector<CQK3PaneFace*> m_aRemoved;
};
