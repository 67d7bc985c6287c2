#pragma once
#include <cstdint>

#include "CQK3UIBaseObject.h"
#include "gCArray.h"

class CQK3MenuManagerFace;
class CQK3Pane;
class CQK3PanelState;
class gCStream;

// The saved state of every pane that comes back where the user left it, one
// CQK3PanelState per persistency id (0xFF003E84 + n, n 0 to 31), together with
// the global panel scale and rotation that apply to every pane at once and the
// values the docked workbench keeps here. It also holds the lists of the
// clear-canvas view, the solo pane and the modal panes, which the pane base
// and the pod manager work on.
//
// The UI manager makes the one manager after the settings store and calls
// SetupManager; it registers as an interface object for its whole life, and
// at shut-down writes its records when the preferences are written (message
// 0xFF001104). In the preferences file it keeps five records:
//   0xFF003E99  block: the panel state records, one after the other
//   0xFF003F8C  real: the global scale
//   0xFF003F8D  real: the global rotation
//   0xFF003E9F  int32: the workbench's bar layout
//   0xFF003EA0  int32: the workbench flag
//
// Interface thread only.
class CQK3PanelStateManager : public CQK3UIBaseObject
{
public:
    static constexpr uint32_t kFirstPersistencyID = 0xFF003E84;
    static constexpr long kPersistencyIDCount = 32;
    // The preferences records.
    static constexpr uint32_t kPanelStateList = 0xFF003E99;
    static constexpr uint32_t kGlobalScaleRecord = 0xFF003F8C;
    static constexpr uint32_t kGlobalRotationRecord = 0xFF003F8D;
    static constexpr uint32_t kWorkbenchLayoutRecord = 0xFF003E9F;
    static constexpr uint32_t kWorkbenchFlagRecord = 0xFF003EA0;
    // The range of the global scale; the rotation runs from 0 to 1 turn.
    static constexpr float kMinGlobalScale = 0.25f;
    static constexpr float kMaxGlobalScale = 2.0f;
    // The panes that live in pods and start out showing: the colour pod's
    // picker, the tool picker pod pane and the menu bar pod pane.
    static constexpr uint32_t kColourPickerPodState = 0xFF003E85;
    static constexpr uint32_t kToolPickerPodState = 0xFF003E87;
    static constexpr uint32_t kMenuBarPodState = 0xFF003E8B;
    // The persistency ids that have a record from the start, in the order
    // SetupManager makes them. The others of the table (brush import,
    // recording and playback controls, toolbox panel) get theirs when their
    // pane first asks.
    static constexpr uint32_t kStandardStates[18] = {
        0xFF003E84, 0xFF003E85, 0xFF003E86, 0xFF003E87, 0xFF003E8B, 0xFF003E8E,
        0xFF003E8F, 0xFF003E91, 0xFF003E92, 0xFF003E93, 0xFF003E94, 0xFF003E95,
        0xFF003E96, 0xFF003E98, 0xFF003E9A, 0xFF003E9E, 0xFF003EA2, 0xFF003EA3};

    // The key the UI manager keeps the one manager under.
    static constexpr uint32_t kManagerKey = kPanelStateList;
    // The UI manager's panel state manager; null before it is made.
    static CQK3PanelStateManager* Current();

    CQK3PanelStateManager();
    // Deletes every record; the panes on the lists are not touched.
    ~CQK3PanelStateManager() override;

    // Reads the saved records and globals, then makes sure that each of
    // kStandardStates has a record. 0.
    [[nodiscard]] long SetupManager();
    // Reads the five records from the settings store. The panel state list
    // is read up to the first record that does not fit in it; a record
    // whose sub-records cannot be read is dropped; records of one id read
    // twice are both kept. The globals are read whatever the list held,
    // clamped as SetGlobalScale and SetGlobalRotation clamp (a NaN gives
    // scale 1 and rotation 0). 0, also without a store or a saved list.
    [[nodiscard]] long ReadPersistencyData();
    // Appends the five records to the stream: the list block (empty when
    // there are no records, so that a reset is what the next start finds),
    // then the four globals. 0 also for a null stream; the code of a failed
    // write of the list block, and then nothing more is written.
    [[nodiscard]] long WritePersistencyData(gCStream* stream);

    // Whether a pane of the id keeps a state at all. 0 (what a record and a
    // pane start with) and -1 (what a panel outside the table is given, and
    // what older code used) both mean "no state", sign-extended or not.
    static bool KeepsState(long persistencyID);
    // The first record of the id in list order. Without one: with
    // createDefault non-zero a new default record, else null. An id that
    // keeps no state gets null, and nothing is made.
    CQK3PanelState* GetStateForPanel(long persistencyID, long createDefault);
    // Makes and appends a record for the id at the global scale and
    // rotation, placed at the pane's default position; the three pod panes
    // start out showing in the main window, every other pane hidden. Null
    // when it cannot be made or appended, or the id keeps no state.
    CQK3PanelState* GetDefaultStateForPanel(long persistencyID);
    // Copies all nine fields of the record, its id included, into the
    // manager's record of that id, making one when there is none. A null
    // record, or one of an id that keeps no state, does nothing. 0.
    long StorePanelState(const CQK3PanelState* state);
    // Deletes every record. The globals and the lists stay. 0.
    long ResetAllPanelStates();
    // The record at the index in list order; null outside the list.
    CQK3PanelState* State(long index) const;

    // The panel id of a persistency id; -1 for an id outside the table or
    // one that stands for no panel.
    static long GetPanelIDForPersistencyID(long persistencyID);
    // The persistency id of one of the table's 22 panel ids; -1 otherwise.
    static long GetPersistencyIDForPanelID(long panelID);

    // Clamp the scale to 0.25..2 and the rotation to 0..1; a NaN gives 1
    // and 0.
    static float ClampGlobalScale(float scale);
    static float ClampGlobalRotation(float rotation);
    // Store the clamped value as the global one and in every record, so that
    // panes not open now come back at it too, and announce it to every
    // interface object (0xFF00112D, 0xFF00112E: data this manager, value the
    // address of the 32-bit real) with the main backdrop's redraw held off.
    // 0. The pods are laid out again for the new value.
    long SetGlobalScale(float scale);
    long SetGlobalRotation(float rotation);

    // The modal panes' stack, top last. Pushing dims the pane that was on
    // top to 0.75 and, for the first pane, disables the application's
    // menus; a pane already on the stack changes nothing. Removing takes
    // that pane alone off the stack: when it was the top, the new top comes
    // back to full opacity; a pane not on the stack changes nothing; the
    // menus come back once the stack is empty. Null panes are ignored. 0.
    long AddModalPane(CQK3Pane* pane);
    long RemoveModalPane(CQK3Pane* pane);

    // --- The clear-canvas view, solo display and the workbench popup
    // (CQK3PanelStateManagerViews.cpp) ---
    // The panel ids the clear-canvas view leaves alone.
    static constexpr int32_t kClearCanvasExempt[5] = {129700, 129850, 140000, 140100, 151250};
    // The commands that reach these from the command table.
    static constexpr uint32_t kSetClearCanvasCommand = 0xB2DFA192;
    static constexpr uint32_t kSetPanelSoloCommand = 0xB2DFA19C;
    // Switches the view on (non-zero) or off: the panes in the main window
    // and the floating ones over it are hidden, the pods too, and the
    // workbench takes their place; switching off brings back what the view
    // hid. Nothing while a pane is shown solo, without a main backdrop, or
    // when the view already is as asked. 0.
    long SetUseClearCanvas(long on, long redraw);
    // 1 for the panel ids the view leaves alone, else 0.
    static long PreventHideOnClearCanvas(long panelID);
    long RemovePanelFromClearCanvasArray(CQK3Pane* pane);
    long RemovePanelFromWorkbenchVisibleArray(CQK3Pane* pane);
    // Hides the workbench's popup pane, if one shows. 0.
    long HideWorkbenchPopup();
    // Shows the pane (or none) alone: every other visible pane and the pods
    // are hidden until UndoPanelSolo with the same pane. 0.
    long DoPanelSolo(CQK3Pane* pane, long redraw);
    long UndoPanelSolo(CQK3Pane* pane, long redraw);
    // A pane that goes leaves every list here; a solo pane that goes ends
    // the solo display. The pane's destructor calls it.
    void ForgetPane(CQK3Pane* pane);

    // Writes the records on 0xFF001104 (value the stream's address). Answers
    // 0 to everything: a failed write must not end the broadcast before the
    // other objects have written theirs.
    long ProcessData(uint32_t id, const void* data, int64_t value, long flag) override;

    // Owned, in the order they were read or made.
    gCArray<CQK3PanelState*> m_aPanelStates;
    float m_rGlobalScale = 1.0f;
    // In turns.
    float m_rGlobalRotation = 0.0f;
    // The clear-canvas view is on.
    int32_t m_fClearCanvas = 0;
    // The panes the clear-canvas view hid, and those it left showing (not
    // owned).
    gCArray<CQK3Pane*> m_aClearCanvasPanes;
    gCArray<CQK3Pane*> m_aWorkbenchVisiblePanes;
    // The open modal panes, top last (not owned).
    gCArray<CQK3Pane*> m_aModalPanes;
    // The pane shown alone, or null, and the panes hidden for it (not owned).
    CQK3Pane* m_pSoloPane = nullptr;
    gCArray<CQK3Pane*> m_aSoloHiddenPanes;
    // The workbench's bar layout, stored by the workbench each time it lays
    // out its bar and handed back to it by the clear-canvas view.
    int32_t m_nWorkbenchLayout = 1;
    // Set to 0 by the workbench at each layout; kept with the preferences.
    int32_t m_fWorkbenchFlag = 0;
    // The pane the workbench shows as its modal popup, or null.
    CQK3Pane* m_pWorkbenchPopup = nullptr;

private:
    // Applies a global value to every record and announces it.
    void Announce(uint32_t message, float* value, bool redraw);
    // The UI manager's menu manager, or null.
    static CQK3MenuManagerFace* MenuManager();
};
