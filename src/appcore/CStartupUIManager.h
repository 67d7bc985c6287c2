#pragma once
#include <memory>
#include <vector>

#include "CQK3PanelHideData.h"
#include "CQK3UIManagerFace.h"
#include "gCArray.h"
#include "gCPoint.h"
#include "gCRPoint.h"
#include "gCString.h"

class CBackdrop;
class CQK3FileLocationManager;
class CQK3PersistencyManager;
class CQK3PodManagerFace;
class CVTLSound;
class gCFRef;
class gCStream;

// The UI manager the application makes at start-up until the command system
// exists: it answers what the start-up and the saved interface state ask of
// the interface.
// Messages go to the main backdrop first. Its set-up makes the settings
// store first, so that everything made later can read its own record, then
// reads the interface state kept at the last quit before the managers
// exist, and puts the tool remembered (the oil brush when none) in hand.
// It owns the interface sounds and runs the two question commands.
// It has no menus: the command system's CQK3UIManager, which derives from
// it, adds them and also opens dropped packages and scripts.
class CStartupUIManager : public CQK3UIManagerFace
{
public:
    CStartupUIManager();
    ~CStartupUIManager() override;
    // At the end of the program, before its windows are destroyed: every
    // pane goes now (the tip, the long-operation panes, the open panels and
    // the reference panels), each closing its own window, so that none is left holding a window
    // the application has already destroyed.
    void ReleasePanes();
    // The quit's closing of the interface, once (a second call does
    // nothing): modal panes still up are ended (at most 100, in case one
    // refuses), the tip goes, and every registered object hears
    // msgDeleteAllPanels, on which the panes let go of their contents. The
    // panes themselves go with ReleasePanes. 0.
    virtual long DeletePanels();
    long PanelsDeleted() const { return m_fPanelsDeleted; }

    // --- The tooltip: one tip, made on first use and kept ---
    // The text shows as the tip beside the pointer (a tip that is up takes
    // the new text and moves); a text beginning "%%", or an empty one,
    // shows nothing. Without a tooltip pane class the text is only kept.
    // 0, or the failure of the tip's set-up (it is made again next time).
    long DoTooltip(const gCString& text) override;
    // Hides a tip that is up, at once, then runs one idle step so that the
    // screen shows it gone. The first argument is not read. 0.
    long EndToolTip(long, long redraw) override;
    // The tip, null before the first one showed.
    CQK3PaneFace* ToolTip() const { return m_pToolTip.get(); }
    // The tip goes; the next one is made again.
    void DeleteToolTip();
    CWidget* ControlRoot() override;
    // The reference panels' and the stencils' managers, as their libraries'
    // makers adopted them; null while none did.
    CQK3ReferenceManagerFace* ReferenceManager() override;
    CQK3FrisketManagerFace* FrisketManager() override;
    // The commands of the questions: the string prompt and the yes/no
    // dialog show with the setup record's address as the value and answer
    // the target (this manager when none is given, which passes the answer
    // round). The show's result; 22 while no library makes the panel.
    // Every other command answers 10: there are none yet.
    long ExecuteCommand(long id, int64_t value, gCCmdTarget* target, long flag) override;
    // Whether ExecuteCommand above runs the command rather than answering
    // 10: the prompts, the cursor commands, the commands a library
    // registered a handler for, the tools, undo, redo and the zoom steps.
    // The command system's manager hands these on until its own handlers
    // take them.
    static bool RunsStartupCommand(uint32_t id);
    static constexpr long kShowStringPrompt = 0xB2DFA190;
    static constexpr long kShowYesNoDialog = 0xB2DFA194;
    static constexpr long kStringPromptPanel = 101000;
    static constexpr long kYesNoDialogPanel = 124800;
    static constexpr long kShowMLStringPrompt = 0xB2DFA191;
    static constexpr long kMLStringPromptPanel = 129500;

    // The main window's backdrop, not owned.
    virtual void SetBackdrop(CBackdrop* backdrop) { m_pBackdrop = backdrop; }
    CBackdrop* Backdrop() const { return m_pBackdrop; }
    // The start-up's three set-up steps: 0, or the failure that ends the
    // start. The set-up makes the settings store, then the toolbox (24
    // when its maker fails), the file kinds; reads the interface state and
    // the stylus settings kept; makes the managers in their order (24 at
    // the first that fails), the sounds; and selects the tool remembered,
    // the oil brush when none.
    virtual long Setup();
    virtual long DoBuildTypeSetup() { return 0; }
    // Once the window is there: the progress and busy panes (made once; a
    // pane that cannot be made is reported with kProgressPanesNotMade and
    // the start goes on without it), then the libraries' start-up steps
    // (the panes open at the last end reopen), then the sticker sheets'
    // collection reads its kept state. From then on dropped files
    // are acted on.
    virtual long DoPostConstructionSetup();
    // Once the start is complete: the painting a forced end kept is offered
    // back, when there is one. The command system's manager asks; this one
    // has no questions of its own to ask. 0.
    virtual long OfferRestartPainting() { return 0; }
    // Non-zero while the settings store is there and switched on.
    virtual long HasSettingsStore();
    // A setting of the store, or the fallback when it holds none; `found`
    // (when given) tells which.
    virtual gCPoint PersistedPoint(uint32_t id, gCPoint fallback, bool* found);
    virtual long PersistedLong(uint32_t id, long fallback, bool* found);
    // A real setting: the store refuses one that is no finite number or
    // whose record is too short, and the fallback comes back.
    virtual float PersistedReal(uint32_t id, float fallback, bool* found);
    // Empty when the store holds none.
    virtual gCString PersistedString(uint32_t id);
    // The settings store, made first by the set-up; null before.
    CQK3PersistencyManager* PersistencyManager() const { return m_pStore.get(); }
    // The file kinds with their dialogs, made second; null before.
    CQK3FileLocationManager* FileLocationManager() const { return m_pFileLocations.get(); }
    // The interface sounds, made by the set-up; null before.
    CVTLSound* Sounds() const { return m_pSound.get(); }
    // The main window's remembered size: what the start found, then the
    // window's own (written back with the preferences once there are some).
    virtual gCRPoint WindowSize() { return m_ptWindowSize; }
    virtual void SetWindowSize(const gCRPoint& size) { m_ptWindowSize = size; }
    // The backdrop colour of the preferences store, 0xFFFFFFFF when none
    // was saved.
    virtual uint32_t SavedBackdropColour();
    // The size unit chosen last, kept with the preferences; 0 (pixels)
    // until one is chosen or when the stored one is no unit.
    long MeasurementUnit() override;
    void SetMeasurementUnit(long unit) override;
    // Runs a command by its id: 0, or 2 when no command has that id. None
    // exists yet.
    virtual long ExecuteCommand(uint32_t) { return 2; }
    // A failed pane is reported with the text its failure names.
    void ReportPanelFailure(long failure) override;
    // The idle step: panes removed since the last are deleted.
    virtual void IdleStep() { DeleteRemovedPanels(); }
    // The idle step has something to do.
    virtual bool IdleStepWaits() const { return RemovedPanelCount() > 0; }
    // The main backdrop sees every message first; then the manager takes
    // its own part and offers the message to the registered interface
    // objects.
    long ProcessData(uint32_t id, const void* data, int64_t value, long flag) override;
    // After files were installed: every collection is scanned again, then
    // the open resource panes hear msgCollectionsRescanned and show what
    // the folders now hold. 0.
    long RescanCollections();
    // Dropped or launched files: the drop manager among the managers
    // distributes them; without one they go straight to
    // HandleDroppedFiles, folders, pipes and devices left out. 0.
    virtual long HandleDropFiles(const gCArray<gCString>& paths);
    // The files no drop target took: nothing before the interface is set up
    // or while a modal pane shows; a single painting (".ptg", any case) is
    // opened through the backbone; otherwise every plain file that opens
    // and holds an image goes, as one list, to the drop dialog's command
    // (kShowDropDialog). 0, or 6 without a list.
    // The command system's manager replaces it with the whole handling
    // (resource packages, scripts, the recording question).
    long HandleDroppedFiles(gCArray<gCFRef*>* files) override;
    static constexpr long kShowDropDialog = 0xB2DFA19B;
    // A path that names a folder, a pipe or a device is no file to open.
    static bool IsPlainFile(const gCFRef& file);
    // Every plain file of the list that opens and holds an image goes, as
    // one list, to the drop dialog's command, run for the target; the
    // others are left alone. 0 (also without images), 5 without memory.
    long ShowImagesInDropDialog(const gCArray<gCFRef*>& files, gCCmdTarget* target);
    // Non-zero once the set-up is complete: dropped files are acted on from
    // then on.
    long InterfaceReady() const override { return m_fInterfaceReady; }
    // The progress bar and the busy light, made by the set-up when a
    // library makes them; null otherwise.
    CQK3PaneFace* ProgressPane() const { return m_pProgress.get(); }
    CQK3PaneFace* BusyPane() const { return m_pBusy.get(); }
    static constexpr long kProgressPanel = 106500;
    static constexpr long kBusyPanel = 106000;
    static constexpr uint32_t kProgressPanesNotMade = 0xB2D05ED9;
    // --- The interface state kept between runs (CStartupUIManagerPersistency.cpp) ---
    // The interface's state as a run of records into the file, written
    // aside and put in place only when whole, so that a failed write keeps
    // the old file and answers why. `full` is the write at quit into the
    // preferences: first every registered object appends its own records,
    // then come the records only the preferences keep, and the old file's
    // records nobody wrote this time follow (their owners may not exist in
    // this build); it happens once per run (a second answers 0 and writes
    // nothing) until ForgetPreferencesWritten. Without `full` (a saved
    // state) only what a state restores is written. Nothing is written,
    // and 0 answered, once the user cleared the preferences.
    virtual long WritePersistency(gCFRef& file, long full);
    // The write at quit into the file the settings store names: 0, or the
    // failure, which the old file survives.
    virtual long WritePreferences();
    // A quit that did not happen: the next one writes the preferences again.
    void ForgetPreferencesWritten() { m_fPreferencesWritten = 0; }
    long PreferencesWritten() const { return m_fPreferencesWritten; }
    // Reads the records of the saved state of that name in the preferences
    // folder, or of the preferences file when the name is empty, and
    // applies what the interface and the backbone keep; the colour read is
    // announced at the end. 2 without a file; 16 (what came before stays
    // applied, nothing is announced) for a record longer than the rest of
    // the file; 9 for a saved state never saved; 0 otherwise, the file's
    // end included.
    virtual long ReadPersistency(const gCString& name);
    // The same walk over a stream from its position.
    long ReadPersistencyFrom(gCStream& stream);
    // The panes open at the last end reopen: the libraries' start-up steps
    // do it, each pane once. 0.
    virtual long ReadShowPanelPersistency();
    // The panes' visibility travels with the panel states' own records. 0.
    long WriteShowPanelPersistency(gCStream*) { return 0; }
    // The stylus settings into a file the user names, and back from one:
    // a cancelled dialog does nothing, failures are reported. 0.
    long SaveStylusFile();
    long LoadStylusFile();
    // The stylus records of a stylus file's stream: each 0xFF004501 block
    // goes to the backbone, every other record is stepped over. 0, or 16
    // for a record longer than the rest of the stream (nothing of it is
    // read), or the backbone's failure.
    static long ReadStylusRecords(gCStream& stream);
    // The tool type the interface remembers as the current one; 0 when
    // none was read.
    virtual int64_t CurrentToolType() { return m_nCurrentToolType; }

    // --- Settings read and written with the interface state ---
    // The pod colour picker's style and the swatch pane's display mode are
    // kept by the command system's manager, which overrides these.
    virtual void SetPodPickerStyle(long) {}
    virtual long SwatchDisplayMode() const { return 0; }
    virtual void SetSwatchDisplayMode(long) {}
    // The precise colour pane's picker mode (0 to 6).
    long PrecisePickerMode() const { return m_nPrecisePickerMode; }
    void SetPrecisePickerMode(long mode) { m_nPrecisePickerMode = mode >= 0 && mode <= 6 ? mode : 2; }
    long PrecisePickerStyle() const override { return m_nPrecisePickerMode; }
    void SetPrecisePickerStyle(long style) override
    {
        if (style >= 0 && style <= 6)
            m_nPrecisePickerMode = style;
    }
    // The two interface options, kept for the panes that offer them.
    long InterfaceOptionA() const { return m_fOptionA; }
    long InterfaceOptionB() const { return m_fOptionB; }
    void SetInterfaceOptionA(long on) { m_fOptionA = on; }
    void SetInterfaceOptionB(long on) { m_fOptionB = on; }
    // The tablet services the interface asks for.
    long TabletRTSServices() const { return m_fTabletRTS; }
    long TabletVendorServices() const { return m_fTabletVendor; }
    // The stored word of the update checks, kept as read.
    uint32_t UpdateCheckWord() const { return m_nUpdateCheckWord; }
    static constexpr uint32_t kSettingsReadFailedText = 0xB2D05EE2;
    static constexpr uint32_t kFileNotChosenText = 0xB2D05EEF;
    static constexpr uint32_t kFileNotOpenedText = 0xB2D05EF2;
    static constexpr uint32_t kFileNotWrittenText = 0xB2D05EF3;
    static constexpr uint32_t kStylusBlockRecord = 0xFF004501;

    // There is no workbench before the command system's interface.
    CQK4WorkbenchFace* Workbench(long) override { return nullptr; }

    // --- The drag check: panes get out of the way of a drag ---
    // Keeps the entry with its area clipped to the backdrop's main area
    // (widget 5); an entry without a pane, without a backdrop or main area,
    // or whose clipped area has no width or no height is deleted. 0.
    long AddPanelToDragCheck(CQK3PanelHideData* entry) override;
    void RemoveFromDragCheck(CQK3PaneFace* pane) override;
    // A drag position in the backdrop's coordinates: each pane whose area
    // holds it (edges included) is hidden, once per drag, and its entry
    // goes. The number of panes hidden.
    long CheckDragPosition(int32_t x, int32_t y);
    // The drag ended: the panes it hid come back, every entry goes and the
    // backdrop redraws. 0.
    long UnhideDragCheckPanes();
    long DragCheckCount() const { return long(m_aDragCheck.size()); }
    // The entry at the index, in the order they were kept; null outside.
    const CQK3PanelHideData* DragCheckEntry(long index) const;
    long DragHiddenCount() const { return long(m_aDragHidden.size()); }
    // The pod manager among the managers, which the drag check also moves
    // out of the way; null without one.
    CQK3PodManagerFace* PodManager() const;

    // The interface's oil brush.
    static constexpr long kOilBrush = 4900;
    // The backdrop's main area, where the painting shows.
    static constexpr uint32_t kMainAreaID = 5;

    // --- The cursor manager, made by the panes library's manager maker ---
    // The manager kept under the cursor manager's key, as the face.
    CQK2CursorManagerFace* CursorManager() override;
    static constexpr uint32_t kCursorManagerKey = 0x63757273; // 'curs'
    // The cursor commands, until the command system's table takes them:
    // the value sets the style, the fade flag, the magnify flag and the
    // precise cursor's opacity.
    static constexpr long kSetCursorStyle = 0xB2DFA1AF;
    static constexpr long kSetFadeToolCursor = 0xB2DFA1B0;
    static constexpr long kSetMagnifyPreciseCursor = 0xB2DFA1B1;
    static constexpr long kSetPreciseCursorOpacity = 0xB2DFA1B2;

    // The command id that chooses the tool type; -1 for none.
    long GetToolCommandFromToolID(long type) override;
    // The commands the manager runs itself until the command table exists:
    // the twenty-three tool commands, undo, redo, zoom in and zoom out.
    static constexpr uint32_t kUndoCommand = 0xB2DFA09C;
    static constexpr uint32_t kRedoCommand = 0xB2DFA09D;
    static constexpr uint32_t kZoomInCommand = 0xB2DFA08E;
    static constexpr uint32_t kZoomOutCommand = 0xB2DFA08F;

private:
    // The settings the manager keeps and the panes set or ask by message
    // (the tablet services' two flags, the swatch display mode, the two
    // interface options), value the address of an int32_t: stored on a
    // set, written back on a get. Whether the id was one of them; the
    // message then goes round as any other.
    bool KeepFlag(uint32_t id, int64_t value, long flag);
    // The toolbox, through its library's maker: 0, 24 when it cannot be
    // made.
    long MakeToolbox();
    // The backbone's sticker manager, when there is one, has its sheet
    // collection read what it kept at the last quit.
    void ReadStickerSheetState();
    // The tool the interface state remembers goes in hand, the oil brush
    // when none was read; a backbone that cannot make it keeps no tool.
    void SelectRememberedTool();
    // One of those: the backbone's answer; 10 for any other command.
    long RunStartupCommand(uint32_t id);
    // The records the manager writes itself after the other objects', in
    // their order; without `full` only those a saved state restores.
    long WriteOwnRecords(gCStream& stream, long full);
    // Its parts: the interface's settings and the window; the tool in hand
    // and every tool's data; the colours; the recent files and the
    // tooltip delay; the rest (blending, moves, the program's records, the
    // scratch folder, the styluses), of which only the time, the version
    // and the export quality end the write on a failure.
    long WriteInterfaceRecords(gCStream& out, long full);
    long WriteToolRecords(gCStream& out);
    long WriteColourRecords(gCStream& out);
    long WriteRecentFileRecords(gCStream& out);
    long WriteTrailingRecords(gCStream& out, long full);
    // One record read by the walk, the stream at its payload.
    void ApplyRecord(uint32_t tag, gCStream& stream, int64_t size);
    // Those the backbone keeps: false for a tag it keeps none of.
    bool ApplyBackboneRecord(uint32_t tag, gCStream& stream, int64_t size);
    // The window's size as written: the remembered windowed size while the
    // window is full screen or its area is empty, else its area's.
    gCPoint WindowSizeToWrite();
    // The stylus block and the stylus tracking switch of the settings
    // store, to the backbone.
    void ReadStoredStylusSettings();
    // One of the four cursor commands: 0, or 10 without a cursor manager.
    long RunCursorCommand(uint32_t id, int64_t value);

    CBackdrop* m_pBackdrop = nullptr;
    std::unique_ptr<CQK3PersistencyManager> m_pStore;
    std::unique_ptr<CQK3FileLocationManager> m_pFileLocations;
    long m_fToolboxMade = 0;
    long m_fManagersMade = 0;
    gCRPoint m_ptWindowSize = gCRPoint(1024, 768);
    // -1 until a unit is chosen: the stored one stands until then.
    long m_nMeasurementUnit = -1;
    std::unique_ptr<CVTLSound> m_pSound;
    // The panes' areas for the drag under way, and the panes it hid (not
    // owned; a pane that goes is taken off both).
    std::vector<std::unique_ptr<CQK3PanelHideData>> m_aDragCheck;
    std::vector<CQK3PaneFace*> m_aDragHidden;
    // Dropped files are acted on once the set-up is complete.
    long m_fInterfaceReady = 0;
    long m_fPanelsDeleted = 0;
    // The interface state: written once per run at quit; read once at
    // set-up.
    long m_fPreferencesWritten = 0;
    long m_fPreferencesRead = 0;
    int64_t m_nCurrentToolType = 0;
    long m_nPrecisePickerMode = 2;
    long m_fOptionA = 0;
    long m_fOptionB = 0;
    long m_fTabletRTS = 1;
    long m_fTabletVendor = 1;
    uint32_t m_nUpdateCheckWord = 0;
    // Declared last, so that they go first: the panes ask the manager's
    // lists as they go.
    std::unique_ptr<CQK3PaneFace> m_pProgress;
    std::unique_ptr<CQK3PaneFace> m_pBusy;
    std::unique_ptr<CQK3PaneFace> m_pToolTip;
};
