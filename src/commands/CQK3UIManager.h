#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>

#include "C3Point.h"
#include "C3RPoint.h"
#include "CPixel.h"
#include "CStartupUIManager.h"
#include "gCArray.h"
#include "gCFRef.h"
#include "gCFile.h"
#include "gCPoint.h"
#include "gCRPoint.h"
#include "gCRRect.h"
#include "gCRect.h"
#include "gCString.h"

class CQK3CanvasPresetManagerFace;
class CQK3CustomPickerManagerFace;
class CQK3PresetManagerFace;
class CQK4PatternManagerFace;
class CQK3FloatingStickerSheetFace;
class CFrisketConstructionInfo;
class CQK3SpotlightAnnotationEditorFace;
class CQK3SharingManagerFace;
class CQK4WorkbenchFace;
class gCFRef;
class gCFile;
class gCStream;
class CQK3SwatchManagerFace;
class CImage;
class CMemBlock;
class CQK3BubbleAnnotationData;
class CQK3YesNoDialog;
class CQK3YesNoDialogSetup;
class CQK3PaneFace;
class CQK4PointInputFace;
class CStringPrompt;
class gCProgress;
class CQK4ToolboxFace;
class CScriptManagerFace;
struct SQK3CommandRecord;
class gCResourceIndex;
class gCStringTable;

// The command system's UI manager: it runs every user command by its id
// through the tier that owns it, shows a failing command's result, turns ids
// into names, icons, groups, tool types and picker styles and back, loads
// the localised command names and the menu resource file, and writes the
// commands the tier handlers run into a script being recorded.
//
// It is the application's UI manager: the start-up manager it derives from
// keeps what the application itself calls (the settings store, the file
// kinds, sounds, drops, the drag check) until this class takes each over.
//
// Tiers 2 and 3 run every command of theirs; tier 1 runs the file,
// reference image, layer, tool, canvas and edit commands and answers 0 for
// the others until they are filled in. The commands the start-up manager
// runs and no tier builds (the prompts, the cursor commands and those the
// libraries registered) still go to it from ExecuteCommand: their callers
// read the answer it gives.
// Interface thread only.
// The set-up reads the command names and the menu file first, so that the
// menu manager, made with the other managers, builds the menus from them;
// the file kinds come right after the settings store, whose remembered
// folders they read, and the sounds after the managers, as a sound that
// does not load fails nothing. The managers of the later libraries, the
// toolbox, the sharing manager and the workbench come from the makers their
// libraries register.
class CQK3UIManager : public CStartupUIManager
{
public:
    CQK3UIManager();
    ~CQK3UIManager() override;

    // --- Running commands ---
    // Ends a transform in progress as the command asks (EndTransform), runs
    // the command through its tier (the id compared unsigned: up to the end
    // of tier 1, tier 1; above the end of tier 2, tier 3; else tier 2) and
    // shows a failure: results 1 to 31 as the texts 1010001 to 1010031, any
    // other result as the text it names, through the error report with
    // code 1. Markers, headings and ids without a record run nothing. The
    // value (a number or an address) reaches tiers 2 and 3 whole; the last
    // argument is not read. Always 0: a failure is shown, never returned.
    // A command the start-up manager runs (RunsStartupCommand) that tier 1
    // does not build still runs there, after the transform is ended, and
    // answers as it does there: its callers read the answer.
    [[nodiscard]] long ExecuteCommand(long id, int64_t value, gCCmdTarget* target, long flag) override;
    // The tier handlers: the command's result, 0 for success. Script
    // playback and the prompts' answers call them directly.
    // Tier 1 takes no value. A layer command acts on the layer of the layer
    // popup whose item runs it, else on the current layer. The commands
    // that pass their work to tier 2 or to a file routine answer what that
    // answered; most others answer 0 whatever their request met, and write
    // their name into a script being recorded. Rotate and Scale, the
    // headings and the ids without a command do nothing.
    [[nodiscard]] virtual long ExecuteTier1Command(uint32_t id, gCCmdTarget* target);
    [[nodiscard]] virtual long ExecuteTier2Command(uint32_t id, int64_t value, gCCmdTarget* target);
    // How a tier 2 command reads its value, for a caller that holds only
    // text (a script being played): the number itself, or the address of a
    // 32-bit number, of a real, of a layer record whose value is an operand
    // (a blend mode, a place) or a real (a property), or of a record no
    // script value can stand for (a stream, a file, a swatch, a pane's
    // set-up).
    enum class ETierValue
    {
        kNumber,
        kInt32At,
        kRealAt,
        kLayerOperandAt,
        kLayerPropertyAt,
        kRecordAt,
    };
    static ETierValue Tier2ValueKind(uint32_t id);
    // Whether the id has a tier 2 command; one without does nothing with
    // any value.
    static bool HasTier2Command(uint32_t id);
    [[nodiscard]] virtual long ExecuteTier3Command(uint32_t id, int64_t value, gCCmdTarget* target);
    // Tier 2 takes a number, a flag or the address of a record its caller
    // owns for the call; an id without a handler does nothing. Every
    // command answers 0 but "CID_TransformSpecificLayer", "CID_SetLanguage",
    // "CID_LoadSpecificFile", "CID_SetClearCanvas",
    // "CID_StyleSetInterfaceTintWithCol" and "CID_ShowScriptNoteEditor",
    // which answer what they ran; failures the others meet are shown as
    // they happen. Two refusals come first, with nothing sent or recorded
    // and nothing shown by the command itself (ExecuteCommand shows the
    // result as it shows any): 6 for a value read as a layer or list index
    // that does not fit 32 bits (it is never wrapped into another index),
    // and 6 for a null address where a record or a number is to be read.
    // Tier 3 reads from the stream (or file or construction record) whose
    // address the value holds; the target is not used. The command's
    // result.
    // Before command id runs: nothing for the 25 commands that work beside
    // a transform; else the backbone is asked to end it, cancelling it (0)
    // for File New, File Open, File Import and Close Application and
    // applying it (1) for any other command.
    void EndTransform(uint32_t id);

    // --- Start-up and messages ---
    // The splash tells the user the interface is being set up; then the
    // command names and the menu file, which the menu manager builds from,
    // and the start-up manager's set-up (the settings store, the file
    // kinds, the managers in their order, the sounds, the oil brush in
    // hand). The splash's text is cleared once all is
    // done. 0, or the first failure, which ends the start.
    // Ctrl+Z and Ctrl+Shift+Z run undo and redo from then on.
    long Setup() override;
    static constexpr uint32_t kSettingUpText = 0xB2D05ECF;
    // The UI module's message entry: when the tool in hand changes
    // (msgSelectTool) every registered object first hears msgGroupCommand
    // with the tool group and its command now on; then the start-up
    // manager's handling (the backdrop first, the manager's own part, the
    // broadcast).
    // A sticker sheet whose contents changed (msgStickerSheetChanged, value
    // the address of its 16-byte id) is hidden and shown again when it
    // floats.
    // The answers addressed to this manager: a string prompt's
    // (msgPromptAccepted, data the prompt as a CQK3PromptPane; only a
    // CStringPrompt's is read) and a yes/no dialog's (msgYesNoAnswer, data
    // the CQK3YesNoDialog) end here when handled; a point input's
    // (msgPointInput, data the CQK4PointInputFace) goes round afterwards.
    // msgAskRasterise asks the rasterise question and ends here.
    // These go round afterwards: a floating colour picker's answer to this
    // manager itself (msgFloatingColourChosen) becomes the backbone's main
    // colour first; an adjustment set with data and a non-zero value
    // (msgApplyColourAdjustment, msgApplyBlur, msgApplyNoise, and
    // msgReplayAdjustment with the dialog named by the request's second
    // word) opens its dialog first, for this manager, so that the dialog
    // hears it; a tool's settings changed (msgToolSettingsModified set
    // without data) make the tool's preset collection forget the preset
    // chosen last.
    long ProcessData(uint32_t id, const void* data, int64_t value, long flag) override;
    // The adjustment dialogs' panels.
    static constexpr long kBlurPanel = 122120;
    static constexpr long kContrastPanel = 122121;
    static constexpr long kNoisePanel = 122122;
    // The save prompt's answer (msgSavePromptSave, DontSave or Cancel)
    // with the action that waited on it (its purpose). Cancel: the quit is
    // off, and a later one writes the preferences again; a waiting script
    // is dropped. Don't save: when quitting the painting is marked
    // unchanged (a refusal answered) and the quit runs at the next idle
    // step, outside the prompt that answered; the other actions run
    // forced (the painting is given up). Save: the painting is saved
    // first; a save that was cancelled or failed stops there as Cancel
    // does (its failure answered), so nothing discards the painting; else
    // the action runs unforced, asking again should the painting still
    // count as changed. The action's answer.
    [[nodiscard]] long HandleSavePromptResponse(uint32_t answer, long purpose);
    static constexpr long kQuittingPurpose = 0;
    // The idle step also carries out a quit an answer asked for.
    void IdleStep() override;
    bool IdleStepWaits() const override { return m_fQuitPending || CStartupUIManager::IdleStepWaits(); }
    // The quit's closing of the interface, once: a script playing or
    // recording stops and the highlight editor hides first; then the
    // start-up manager's closing (modal panes, the tip, msgDeleteAllPanels
    // round the objects); then the reference panels let go of theirs. 0.
    long DeletePanels() override;

    // The interface colour lightened for backgrounds: each of red, green
    // and blue moved 204/256 of the way to 256, alpha kept.
    CPixel GlobalColourLight() const;
    // Rescans the resource collections after files were added to them:
    // each point names a collection kind (x) and its parameter (y), in
    // order. The collection's pane, when open and visible, is told to show
    // what the folders now hold (the tool presets pane with the tool
    // command); after the sticker sheets the backbone is told too. Kinds
    // whose manager the interface does not have, and unknown kinds, are
    // skipped. 0; 6 without a list.
    [[nodiscard]] long RescanCollections(const gCArray<gCPoint>* kinds);
    // The kinds (with the tool command as the tool presets' parameter).
    static constexpr long kRescanStickerSheets = 1;
    static constexpr long kRescanToolPresets = 2;
    static constexpr long kRescanStencils = 3;
    static constexpr long kRescanCustomPickers = 6;
    static constexpr long kRescanPaperGrains = 7;
    static constexpr long kRescanCanvasPresets = 8;
    static constexpr long kRescanGradientFiles = 10;
    static constexpr long kRescanPatterns = 11;
    // The panes told of a rescan.
    static constexpr long kToolPresetsPanel = 112160;
    static constexpr long kStencilsPanel = 124000;
    static constexpr long kStickerSheetsPanel = 124100;
    static constexpr long kCustomPickersPanel = 124300;
    static constexpr long kCanvasPresetsPanel = 124400;

    // --- Managers of the later libraries ---
    // Found among the managers their libraries' makers adopted; null while
    // none is made, and their commands then do nothing. The stencils' and
    // the reference panels' managers are found the same way
    // (FrisketManager, ReferenceManager).
    CQK3SwatchManagerFace* SwatchManager() const;
    CQK4ToolboxFace* Toolbox() const;
    CQK3CanvasPresetManagerFace* CanvasPresetManager() const;
    CQK3PresetManagerFace* PresetManager() const override;
    gCString SelectedToolPreset(long toolCommand) override;
    CQK3CustomPickerManagerFace* CustomPickerManager() const;
    CQK4PatternManagerFace* PatternManager() const;

    // --- State the tier-2 commands keep ---
    // The pod picker's style (0 to 6) and how swatches show, as the last
    // command set them; the picker starts in style 2, the swatches at 0.
    int32_t ColourPickerStyle() const { return m_nColourPickerStyle; }
    long PodPickerStyle() const override { return m_nColourPickerStyle; }
    long SwatchDisplayMode() const override { return m_nSwatchDisplayMode; }
    // As the interface state read them back; a style outside 0 to 6 is 2.
    void SetPodPickerStyle(long style) override { m_nColourPickerStyle = style >= 0 && style <= 6 ? int32_t(style) : 2; }
    void SetSwatchDisplayMode(long mode) override { m_nSwatchDisplayMode = int32_t(mode); }
    // What makes the script highlight editor: the script library installs
    // it. Without one the editor cannot be made, which the user is told.
    using SpotlightEditorMaker = CQK3SpotlightAnnotationEditorFace* (*)();
    static inline SpotlightEditorMaker m_pfnSpotlightEditorMaker = nullptr;
    // The highlight editor, kept once made; null before or after a failure.
    CQK3SpotlightAnnotationEditorFace* SpotlightEditor() const { return m_pSpotlightEditor.get(); }

    // What makes the sharing manager: the networking library installs it.
    using SharingManagerMaker = CQK3SharingManagerFace* (*)();
    static inline SharingManagerMaker m_pfnSharingManagerMaker = nullptr;
    // The sharing manager, made and set up on the first call; null without
    // a maker, or when it cannot be made or set up (nothing is kept then,
    // and the next call tries again).
    CQK3SharingManagerFace* SharingManager();
    // The workbench's popup pane, when one shows, is hidden (through the
    // panel state manager; nothing without one).
    void HideWorkbenchPopup() override;
    // What makes the workbench bar: the workbench library installs it.
    using WorkbenchMaker = CQK4WorkbenchFace* (*)();
    static inline WorkbenchMaker m_pfnWorkbenchMaker = nullptr;
    // The workbench, made and built on the main window's root widget when
    // `create` asks and there is none yet; null while there is none
    // (without a maker, or after a failed build, which is not kept: the
    // next call tries again).
    CQK4WorkbenchFace* Workbench(long create) override;
    // Shows the workbench (CQK4WorkbenchFace::Show (a, b)), making it
    // first, or puts it away (Hide (b)), never making it for that. 0, or
    // 24 when it is to show and cannot be made.
    long SetWorkbenchVisibility(long show, long a, long b) override;

    // The texts the tier-2 commands show: a layer export that failed, the
    // titles of the layer name and opacity prompts, and the name shown for
    // a layer without one.
    static constexpr uint32_t kLayerExportFailedText = 0xB2D05EEE;
    static constexpr uint32_t kLayerNameTitleText = 0xB2D05F20;
    static constexpr uint32_t kLayerOpacityTitleText = 0xB2D05F21;
    static constexpr uint32_t kUnnamedLayerText = 0xB2D05F22;
    // The title of the prompt for a new category's name.
    static constexpr uint32_t kCategoryNameTitleText = 0xB2D06120;

    // --- Floating sticker sheets ---
    // What makes the floating sheets: the stickers library installs it.
    // Without one no sheet floats.
    using FloatingSheetMaker = CQK3FloatingStickerSheetFace* (*)();
    static inline FloatingSheetMaker m_pfnFloatingSheetMaker = nullptr;
    // The open floating sheet showing the sheet of the 16-byte id; null
    // when none (or no id).
    CQK3FloatingStickerSheetFace* FindFloatingSheet(const uint8_t* sheetId) const;
    // An open sheet with its own window comes to the front when visible; a
    // hidden one is shown while the workbench shows, and taken off the
    // panel states' list of panes the workbench view brings back. Else the
    // sheet is found through the backbone's sticker manager, read in, and
    // shown in a new floating pane. What goes wrong is told to the user
    // (kPanelNotMadeText; code 6 without a sticker manager or sheet, 24
    // for a pane not made, set up or shown) and answered 0; only a sheet
    // that cannot be read is answered, untold. 6 without an id.
    [[nodiscard]] long ShowFloatingStickerSheet(const uint8_t* sheetId);
    // Hides the sheet's floating pane when one is open (hidden, it goes).
    // 0.
    long HideFloatingStickerSheet(const uint8_t* sheetId);
    long HideFloatingStickerSheet(CQK3FloatingStickerSheetFace* sheet);
    // Hides the sheet's pane when open, else shows it.
    [[nodiscard]] long ToggleFloatingStickerSheetVisibility(const uint8_t* sheetId);

    // --- The sticker import dialog ---
    // What makes it: the stickers library installs it. Made on the first
    // msgStickerImport and kept for the run; without a maker, or when it
    // cannot be made, the message answers 5 and the next one tries again.
    using StickerImportDialogMaker = gCCmdTarget* (*)();
    static inline StickerImportDialogMaker m_pfnStickerImportDialogMaker = nullptr;
    gCCmdTarget* StickerImportDialog() const { return m_pStickerImportDialog.get(); }

    // --- Lookups in the command table ---
    // Every scan walks the table from its first record and stops at the
    // first record above the last command, so the closing marker is never
    // found.
    // The first record of the id; null when none.
    static const SQK3CommandRecord* FindRecord(uint32_t id);
    // The name; empty when the id has no record.
    static gCString GetCommandStringForCommandID(uint32_t id);
    // The id of the first record whose name equals the name without regard
    // to case (headings and the first marker included); -1 when none.
    static long GetCommandIDForCommandString(const gCString& name);
    // The image id, the control type: -1 when the id has no record.
    static long GetImageIDForCommand(uint32_t id);
    static long GetControlTypeForCommand(uint32_t id);
    // The radio group's first command; 0 when none or no record.
    static uint32_t GetGroupForCommand(uint32_t id);
    // The tool type (4900 to 4923) of a tool command, and back; -1 for any
    // other command or type (4907 has no command).
    static long GetToolIDFromToolCommand(uint32_t id);
    static long ToolCommandFromToolID(long toolType);
    // The pod picker's style (0 to 6) of a picker command, and back; -1
    // otherwise.
    static long GetColourPickerForCommand(uint32_t id);
    static long GetCommandForColourPicker(long style);
    // The tool group for the backbone's tool selection; 0 for any other
    // message.
    static uint32_t GetGroupIDForBackboneEvent(uint32_t message);
    // The command of the group that is on: for the tool group, the command
    // of the tool type in the low half of the value, or of the backbone's
    // current tool when the value is 0. -1 for other groups and unmapped
    // tool types.
    long GetActiveCommandIDForGroup(uint32_t group, int64_t value);

    // --- Localised names and the menu resource file ---
    // The text of the id in the command-name table; empty without a table,
    // and for a text beginning "%%".
    gCString GetLocalisedStringForCommandID(long id) override;
    // Loads the command-name table (its file named by application text 207
    // in the language's folder) and opens the menu resource file (named by
    // text 208 in the resource folder) with its index. Each failure is
    // reported with code 24 and the text of what failed (0xB2D05ED3 the
    // names, 0xB2D05EE3 the menus): 6 when a name is missing or would leave
    // its folder, 24 without a language folder or table, 16 when a file does
    // not open. An index that cannot be made is no failure. 0.
    [[nodiscard]] long SetupCommandIDStrings();
    gCStringTable* CommandStrings() const { return m_pCommandStrings.get(); }
    gCFile& MenuResourceFile() { return m_fileMenus; }
    // Null when the menu resource file has none.
    gCResourceIndex* MenuResourceIndex() const { return m_pMenuIndex.get(); }

    // The texts SetupCommandIDStrings reads and reports.
    static constexpr uint32_t kCommandNamesFileText = 207;
    static constexpr uint32_t kMenuFileText = 208;
    static constexpr uint32_t kCommandNamesFailedText = 0xB2D05ED3;
    static constexpr uint32_t kMenusFailedText = 0xB2D05EE3;

    // --- Recording into a script ---
    // Each hook writes the command by name, with the name of its value's
    // type and the value as text, into the script being recorded, and does
    // nothing unless the script manager is recording (paused is not).
    // Numbers are written as C's "%d", "%u", "%llu", "%lld" and "%g" in
    // every locale; points and rectangles as their numbers joined by ", ".
    // The plain hook never writes Canvas Zoom In or Canvas Zoom Out.
    void Script(uint32_t id);
    void Script(uint32_t id, uint8_t value);
    void Script(uint32_t id, int8_t value);
    void Script(uint32_t id, uint16_t value);
    void Script(uint32_t id, int16_t value);
    void Script(uint32_t id, uint32_t value);
    void Script(uint32_t id, int32_t value);
    void Script(uint32_t id, uint64_t value);
    void Script(uint32_t id, int64_t value);
    void Script(uint32_t id, float value);
    void Script(uint32_t id, double value);
    void Script(uint32_t id, CPixel value);
    void Script(uint32_t id, const gCPoint& value);
    void Script(uint32_t id, const gCRPoint& value);
    void Script(uint32_t id, const C3Point& value);
    void Script(uint32_t id, const C3RPoint& value);
    void Script(uint32_t id, const gCRect& value);
    void Script(uint32_t id, const gCRRect& value);
    // Two numbers (a layer and an operand).
    void Script(uint32_t id, uint32_t a, uint32_t b);
    // Bytes, as a binary command: each byte one unit 0x2500 + byte, handed
    // over in chunks of 256 and the rest.
    void Script(uint32_t id, const void* data, size_t length);
    // A flag: "true" for any non-zero value.
    void ScriptF(uint32_t id, long flag);
    // A layer and a real.
    void ScriptLayerProp(uint32_t id, uint32_t layer, float value) override;

    // --- Script playback and the answers of prompts and dialogs ---
    // (CQK3UIManagerPlayback.cpp, CQK3UIManagerAnswers.cpp)
    // Loads a script into the backbone's script manager and starts it. A
    // modified painting, unless forced, first shows the save prompt, whose
    // answer loads the script again (the file waits meanwhile). With start
    // 0 the script is loaded (from the file, or one the script manager asks
    // for); one that wants features chosen shows the script player; one
    // from a newer program, or of a newer format, asks first (the answer
    // arrives in HandleYesNoDialog). Starting shows the playback controls
    // and saves the interface as state kPlaybackState before playing.
    // 0, the modified query's or the load's failure (a cancelled load is
    // 0), or the state save's failure, which keeps the script from playing.
    [[nodiscard]] virtual long LoadScript(const gCFRef* file, long force, long start);
    // Lets the painter choose a gradient file for the target: one of ours
    // (its suffix is text kGradientSuffixText, in any case) is read and its
    // gradient handed over at once; any other goes to the image-editor
    // gradient import pane (kPSGradientImportPanel), which hands over the
    // ones picked. A cancelled dialog is 0 and says nothing; else 0 or the
    // dialog's failure.
    long GetGradientFromDiskFile(gCCmdTarget* target, long singlePick);
    static constexpr uint32_t kGradientSuffixText = 150154;
    static constexpr long kPSGradientImportPanel = 151000;
    // A binary command event the script player does not play itself: a
    // tier-3 command by its name (case ignored) gets the event's bytes; any
    // other name plays nothing. The command's result, else 0.
    [[nodiscard]] long ProcessEventCommand(const gCString& name, CMemBlock& data) override;
    // Shows the script input pane for the variables; when it cannot show,
    // the user is told (24, kInputBoxFailedText) and the script goes on as
    // if the input had been given. 0.
    long ScriptDoInputBox(const gCString& title, gCArray<void*>& variables) override;
    // Shows a note box (made by m_pfnNoteBoxMaker) with the note; a note
    // that waits puts the script manager in kWaitingOnBox, remembering its
    // state (NoteBoxReturnState); the box is listed among the open panes.
    // 6 without a note or a backbone; a box not made or set up is told
    // (kPanelNotMadeText) and answered 0.
    [[nodiscard]] long ScriptDoNoteBox(CQK3BubbleAnnotationData* note) override;
    // Tells the note box of the id to close. 0.
    long ScriptDoDismissNoteBox(long id) override;
    // The highlight over the canvas, and its dismissal, through the
    // installed highlight manager; nothing without one. 0.
    long ScriptDoCanvasHighlight(const gCRPoint& point, float radius, uint32_t colour) override;
    long ScriptDoDismissCanvasHighlight() override;
    // Deletes the highlight editor, when there is one. 0.
    long RemoveSpotlightEditor();
    // A string prompt's answer, by the purpose it was opened for (custom
    // data cidPurposeKey): a layer's opacity (percent, held to 0..100) or
    // name, the symmetry's angle (degrees, held to 0..360) or axes (held
    // to 2..12), or a new category of a resource collection. A number is
    // read only from a text that is one whole number (ReadWholeNumber): any
    // other text changes nothing. A failing layer request is told with
    // kLayerChangeFailedText. 2 when the purpose is one of these, else 0.
    [[nodiscard]] long HandleStringPrompt(CStringPrompt* prompt, const gCString& text);
    // A point input's answer, by its purpose: the symmetry's centre (the
    // point as fractions of the painting, held to 0..1), or the painting's
    // new size, resolution and units. A new size is held to 50..32000 on
    // each side (written back into the point) and resizes the painting by
    // stretching; the same size changes only the resolution and the units
    // that differ. 0.
    long HandlePointInput(CQK4PointInputFace* pane, gCPoint& point);
    // A yes/no dialog's answer, by its question: the newer-script question
    // plays the script on the first button and stops it on the others; the
    // rasterise question tells the backbone (first button 1, second 2,
    // third 0); the restart painting's question hands the backbone the
    // answer (first button reopen, second not), a failed reopen told with
    // kRestartUnreadableText. 2 for the rasterise and the restart
    // questions, else 0.
    [[nodiscard]] long HandleYesNoDialog(CQK3YesNoDialog* dialog, long answer);
    // When the backbone says a forced end kept a restart painting, asks
    // whether to open it (kRestartQuestion); else asks nothing. 0.
    long OfferRestartPainting() override;
    // For msgAskRasterise: asks whether text and sticker layers are to be
    // rasterised for the transform. 0.
    long TriggerYesNoDialog(long message);
    // Tells the user, with the command's name as the title, that the
    // command cannot run while a script is recorded: a one-button notice
    // whose answer runs nothing. 0.
    long PromptForRecordCancellation(const gCString& commandName) override;
    // Makes a category folder of that name in the user's folder of the
    // file kind, then rescans the kind's collection (the point (kind,
    // parameter)). A name that is empty once blanks are trimmed, holds '/',
    // ':', '\' or a NUL, or is "." or "..", is refused and the user told
    // (kCategoryNameRefusedText): 6. A category that is there already is
    // kept and the user told (kCategoryExistsText): 0. A folder that
    // cannot be found or made is reported (kCategoryFailedText) and its
    // code answered (6 for a kind without a user folder).
    [[nodiscard]] long AddUserResourceCategory(long kind, long parameter, const gCString& name);

    // The save prompt's panel, the script panes, and the purposes of the
    // save prompt (besides kQuittingPurpose).
    static constexpr long kSavePromptPanel = 1000;
    static constexpr long kScriptPlayerPanel = 129800;
    static constexpr long kPlaybackControlsPanel = 129850;
    static constexpr long kScriptInputPanel = 140300;
    static constexpr long kOpenPurpose = 1;
    static constexpr long kNewPaintingPurpose = 2;
    static constexpr long kImportPurpose = 3;
    static constexpr long kLoadScriptPurpose = 5;
    // The interface state saved before a script plays.
    static constexpr long kPlaybackState = 99;
    // The questions: the newer script, the rasterise question, the restart
    // painting's (whose id is also its title's text).
    static constexpr int32_t kNewerScriptQuestion = 129800;
    static constexpr int32_t kRasteriseQuestion = int32_t(0xB2D05FDA);
    static constexpr int32_t kRestartQuestion = int32_t(0xB2D05FDF);
    // The texts the answers show.
    static constexpr uint32_t kLayerChangeFailedText = 0xB2D05EF9;
    static constexpr uint32_t kRasteriseText = 0xB2D05FDB;
    static constexpr uint32_t kRasteriseLabel = 0xB2D05FDC;
    static constexpr uint32_t kRestartText = 0xB2D05FE0;
    static constexpr uint32_t kRestartOpenLabel = 0xB2D05FDD;
    static constexpr uint32_t kRestartDontOpenLabel = 0xB2D05FDE;
    static constexpr uint32_t kRestartUnreadableText = 0xB2D05FE2;
    static constexpr uint32_t kRecordingNoticeText = 0xB2D0605E;
    static constexpr uint32_t kNewerScriptText = 0xB2D06078;
    static constexpr uint32_t kNewerScriptQuestionText = 0xB2D06079;
    static constexpr uint32_t kInputBoxFailedText = 0xB2D0607F;
    static constexpr uint32_t kOKLabel = 0xB2D05E0F;
    static constexpr uint32_t kNoLabel = 0xB2D05E0E;
    static constexpr uint32_t kYesLabel = 0xB2D05E10;
    static constexpr uint32_t kCategoryNameRefusedText = 0xB2D06220;
    static constexpr uint32_t kCategoryExistsText = 0xB2D06221;
    static constexpr uint32_t kCategoryFailedText = 0xB2D06222;
    // The text as a whole number, whatever the user's locale: an optional
    // sign and decimal digits, blanks around allowed, nothing else. False
    // for any other text (and for a number beyond 32 bits).
    static bool ReadWholeNumber(const gCString& text, long& value);
    // Whether a script's header says it needs a newer program than the
    // one of version `own`: a format version above 1.0 (or one that is no
    // number; read without the locale), or a program version whose first
    // differing part (the parts between the dots read as whole numbers) is
    // greater. Blanks, tabs and line ends around the texts do not count.
    static bool IsNewerScript(const gCString& programVersion, const gCString& formatVersion,
                              const gCString& own);
    // What makes the script's note box: the script library installs it.
    // Without one no note box shows, which the user is told.
    using NoteBoxMaker = CQK3PaneFace* (*)();
    static inline NoteBoxMaker m_pfnNoteBoxMaker = nullptr;
    // The script manager's state before a note box made it wait.
    long NoteBoxReturnState() const { return m_nNoteBoxReturnState; }

    // --- The file routines of the file commands (CQK3UIManagerTierFiles*.cpp) ---
    // Each answers 0 or a code, which the commands hand on. What goes wrong
    // is shown by the routine itself (and then answered 0), but for the
    // codes named below; a cancelled dialog is silent everywhere. New, open
    // and import while a script is recorded (or its recording paused) only
    // ask whether to end the recording (PromptForRecordCancellation), and
    // on a painting that changed since it was saved (without force) show
    // the save prompt (panel 1000) with their purpose instead; open and
    // import keep the file they were given for the answer's second run.
    // A new painting: the new-painting pane (panel 2000). A failing
    // modified-flag request is answered.
    [[nodiscard]] virtual long DoNewFile(long force);
    // Opens the painting of the file; null takes the file kept for the save
    // prompt's answer, else asks the user which. A failing modified-flag
    // request is answered.
    [[nodiscard]] virtual long DoLoadFile(const gCFRef* file, long force);
    // Saves the painting: into the file given; else, unless saveAs, into
    // its own file when it has one (nothing when it is unchanged or
    // onlyIfNew is set); else into the file the user chooses. A painting
    // file of the old suffix (text 150170) is saved under the painting
    // type. Answers 0 (failures shown here, a cancel silent); `saved`, when
    // given, tells whether the painting no longer waits to be saved
    // (saved, or nothing to save): a cancel or a failure says no.
    [[nodiscard]] virtual long DoSaveFile(long saveAs, const gCFRef* file, long onlyIfNew,
                                          bool* saved = nullptr);
    static constexpr uint32_t kOldPaintingSuffixText = 150170;
    // The new-painting pane.
    static constexpr long kNewPaintingPanel = 2000;
    // Imports the file (null: the file kept for the save prompt's answer,
    // else the user's choice) as a new painting; a PSD opens as a painting
    // that counts as changed. A file that does not open is answered.
    [[nodiscard]] virtual long DoFileImport(long force, const gCFRef* file);
    // Makes a new painting of the image, at least 50 × 50, with the current
    // canvas; the image is laid onto it and stays the caller's. The first
    // failing request is answered.
    [[nodiscard]] virtual long DoFileImport(CImage& image, const gCString& name, float dpi,
                                            gCProgress& progress);
    // Writes the painting as an image into the file the user chooses: the
    // backbone's answer.
    [[nodiscard]] virtual long DoFileExport();
    // Reads an image from the stream into a new layer (recorded while a
    // script records); null asks the user for the file. 5 when no image can
    // be made, 16 when the chosen file does not open; the import's failure.
    [[nodiscard]] virtual long DoLayerImport(gCStream* stream);
    // Writes the layer of the index to the file (null asks the user) as an
    // image (channels 0) or as its four channels (1): the colour into the
    // file, the bump, shine and reflection into the same name with "_bm",
    // "_sh" and "_rf". Every file is written aside and put in place only
    // once all are whole, so a failure leaves none of them and replaces
    // nothing. Answered, unshown: 6 without a painting, 16 when the dialog
    // fails, the writes' and the requests' failures.
    [[nodiscard]] virtual long DoLayerExport(long layer, const gCFRef* file, long channels);
    // The files no drop target took, once the interface is set up and no
    // modal pane shows: one painting opens (or, while a script records,
    // the recording question comes), one resource package installs, one
    // script loads; otherwise the images among them go to the drop dialog.
    // 6 without a list, else 0.
    long HandleDroppedFiles(gCArray<gCFRef*>* files) override;
    // The flip that lasts while the command's shortcut key is held (the
    // horizontal one for 0xB2DFA098, else the vertical): the view flips,
    // waits on events while the key is down, and flips back with the redraw
    // allowed again, also when the window lost the keyboard meanwhile. A
    // call while a flip lasts does nothing. 0.
    virtual long DoQuickCanvasFlip(uint32_t id);
    static constexpr uint32_t kQuickFlipHorizontal = 0xB2DFA098;
    // Whether an open file is a resource package: the presets library
    // installs it; without it no file is one.
    static inline bool (*m_pfnIsPackageFile)(gCFile&) = nullptr;

protected:
    // --- The resource routines the commands call ---
    // Each answers 0 or a code, which the commands hand on.
    // The pod's picker reads a custom colour picker from the stream; without
    // one the user chooses an image for it.
    [[nodiscard]] virtual long LoadCustomColourPicker(gCStream* stream);
    // Reads a tracing image from the stream and shows it; without one the
    // user chooses an image, which starts at half scale and no offset.
    [[nodiscard]] long LoadTracingImage(gCStream* stream) override;
    // Makes a stencil from its construction record's mask image; a record
    // without a stream lets the user choose the image. 6 without a record.
    [[nodiscard]] virtual long LoadStencil(CFrisketConstructionInfo* construction);
    // Makes a ruler where the record says (null: at -1, -1) and hands it
    // back in the record. 6 without a stencil manager.
    [[nodiscard]] virtual long CreateRuler(CFrisketConstructionInfo* construction);
    // Shows the package installer with the file (null: the one the user
    // chooses) once it is found to be a resource package.
    [[nodiscard]] virtual long InstallPackageFile(const gCFRef* file);
    // Lets the user choose a brush file and shows the brush import pane
    // with it.
    [[nodiscard]] virtual long DoPSBrushImport();
    // Open the help file, or the support, forum or member web page, with
    // the system's launcher; a failure is told to the user. 0.
    [[nodiscard]] virtual long ShowHelp();
    [[nodiscard]] virtual long ShowSupport();
    [[nodiscard]] virtual long ShowForums();
    [[nodiscard]] virtual long ShowMemberArea();

    // Shows a command's failing result as the text it stands for.
    virtual void ReportCommandResult(long result);
    // Tells the user the application's text with the code.
    static void ReportText(long code, uint32_t text);
    // Lets the user choose a file of the kind and opens it to read. 0 with
    // the file open; 2 when cancelled or when the failure was told.
    long OpenChosenFile(long kind, gCFRef& chosen, gCFile& file);

private:
    // What a tracing image the user chose starts with: half scale, no
    // offset, and its file as the tracing path. Set while the chooser's
    // stream command runs, applied only once the picture has loaded, so
    // that a failed load keeps the old picture's path and placement.
    struct STracingStart
    {
        float m_rScale = 0.5f;
        gCPoint m_ptOffset;
        gCString m_csPath;
    };
    STracingStart* m_pTracingStart = nullptr;
    // Opens, for this manager, the adjustment dialog that the message
    // (set with data and a non-zero value) is for; none for other messages.
    void OpenAdjustmentDialog(uint32_t id, const void* data, int64_t value, long flag);
    // The tool in hand's preset collection forgets its chosen preset.
    void ForgetToolPreset();
    // One kind of RescanCollections.
    void RescanKind(long kind, long parameter);
    // Sends the pane of the id, when it is open and visible, the message
    // with the value.
    void TellVisiblePane(long panelId, uint32_t message, int64_t value);
    // A tier command: the UI manager, the value and the target in, the
    // result out. Each concern keeps its own table of them.
    using TierHandler = long (*)(CQK3UIManager& ui, int64_t value, gCCmdTarget* target);
    struct STierHandler
    {
        uint32_t m_nID;
        TierHandler m_pfnRun;
        ETierValue m_eValue = ETierValue::kNumber;
    };
    struct STierTable
    {
        const STierHandler* m_pRows;
        size_t m_nCount;
    };
    static STierTable LayerCommands();
    static STierTable ToolAndCanvasCommands();
    static STierTable PromptAndPanelCommands();
    static STierTable StateCommands();
    static STierTable Tier1FileCommands();
    static STierTable Tier1LayerCommands();
    static STierTable Tier1ToolCommands();
    static STierTable Tier1CanvasCommands();
    static STierTable Tier1EditCommands();
    static STierTable Tier1PanelCommands();
    static STierTable Tier1GeneralCommands();
    // The handler of a tier-1 or tier-2 id; null when it has none.
    static TierHandler Tier1Handler(uint32_t id);
    static TierHandler Tier2Handler(uint32_t id);
    static const STierHandler* Tier2Row(uint32_t id);
    // Asks for the name of a new user category of the resources the
    // command adds categories to; the answer comes back to this manager
    // with the command's id as the prompt's purpose. 0.
    long ShowCategoryPrompt(uint32_t id);
    // The annotation editors of a script being recorded.
    long ShowNoteEditor(int64_t value);
    long ShowHighlightEditor(int64_t value);
    // The script manager while it records; else null.
    static CScriptManagerFace* RecordingScript();
    // Hands one command with its value to the script being recorded.
    void ScriptValue(uint32_t id, const char16_t* paramType, const gCString& text);
    // Reports the text with code 24 and answers the code.
    static long SetupFailure(uint32_t text, long code);
    [[nodiscard]] long LoadCommandNames();
    [[nodiscard]] long OpenMenuFile();

    // --- What the file routines keep and share (CQK3UIManagerTierFiles*.cpp) ---
    // Whether recording a script (or its pause) refuses the command: the
    // user is then asked about the recording, named by the command.
    bool RefusedWhileRecording(uint32_t commandID);
    // The painting's modified flag into `modified`: the request's code.
    long PaintingModified(int32_t& modified);
    // Shows the save prompt for the purpose (`replace`: in place of one
    // already up): 0.
    long ShowSavePrompt(long purpose, long replace = 0);
    // Whether a command that puts another painting (or a script) in place
    // of this one waits for the save prompt first: with the painting
    // modified and the command not forced, the file it was given is kept
    // for the prompt's answer and the prompt shows. The command's answer
    // when it stops here (a failed modified-flag request's code, else 0);
    // none when it goes on.
    std::optional<long> WaitsForSavePrompt(long purpose, long force, const gCFRef* file,
                                           long replace = 0);
    // The file to work on: the one given; else the one kept for the save
    // prompt's answer (then forgotten); else the user's choice in the
    // kind's open dialog. 0 with `chosen` set; 2 when nothing is to be done
    // (cancelled, or a failure already shown).
    long ChooseFileToOpen(const gCFRef* file, long kind, gCFRef& chosen);
    // Opens the painting of the file, the cursor hidden meanwhile, and
    // shows what failed: the backbone's answer.
    long OpenPainting(const gCFRef& file);
    // Makes the painting type the reference's: its extension and type code.
    long SetPaintingType(gCFRef& file) const;
    // The file an open, import or script load waits with across the save
    // prompt; invalid for none.
    gCFRef m_frPaintingFile;
    // Keeps the file (or none) for the save prompt's answer.
    void KeepWaitingFile(const gCFRef* file);
    long m_fFlipInProgress = 0;

    // A quit waiting for the next idle step.
    long m_fQuitPending = 0;
    // --- Playback and the answers ---
    // The backbone's script manager; null without one.
    static CScriptManagerFace* ScriptManager();
    // The program's version as scripts give theirs ("4.5").
    static gCString OwnVersion();
    // The category kind's file kind for a category-naming purpose; 0 for
    // any other.
    static long CategoryKindForPurpose(uint32_t purpose);
    // Asks the yes/no question of the setup, answered to this manager.
    void AskYesNo(CQK3YesNoDialogSetup& setup);
    // Tells the user the text in a one-button dialog whose answer runs
    // nothing.
    void TellUser(uint32_t text);
    long m_nNoteBoxReturnState = 0;
    std::unique_ptr<gCStringTable> m_pCommandStrings;
    gCFile m_fileMenus;
    std::unique_ptr<gCResourceIndex> m_pMenuIndex;
    int32_t m_nColourPickerStyle = 2;
    int32_t m_nSwatchDisplayMode = 0;
    std::unique_ptr<CQK3SpotlightAnnotationEditorFace> m_pSpotlightEditor;
    std::unique_ptr<CQK3SharingManagerFace> m_pSharingManager;
    std::unique_ptr<CQK4WorkbenchFace> m_pWorkbench;
    std::unique_ptr<gCCmdTarget> m_pStickerImportDialog;
};
