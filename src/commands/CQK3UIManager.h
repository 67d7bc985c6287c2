#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>

#include "C3Point.h"
#include "C3RPoint.h"
#include "CPixel.h"
#include "CStartupUIManager.h"
#include "gCArray.h"
#include "gCFile.h"
#include "gCPoint.h"
#include "gCRPoint.h"
#include "gCRRect.h"
#include "gCRect.h"
#include "gCString.h"

class CQK3CanvasPresetManagerFace;
class CQK3FloatingStickerSheetFace;
class CQK3SpotlightAnnotationEditorFace;
class gCFRef;
class gCStream;
class CQK3SwatchManagerFace;
class CImage;
class CMemBlock;
class CQK3BubbleAnnotationData;
class CQK3YesNoDialog;
class CQK4PointInputFace;
class CStringPrompt;
class gCProgress;
class CQK4ToolboxFace;
class CQK3InterimShortcuts;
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
// INCOMPLETE: the set-up still runs in the start-up manager's order (the
// toolbox, the stylus settings read from the preferences and the interface
// state come with their libraries); most of the fourteen managers have no
// maker yet; the messages the manager answers itself beyond the tool group,
// the panel colour and the sticker sheets, the sharing manager and the
// workbench come with the libraries that make them.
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
    long ProcessData(uint32_t id, const void* data, int64_t value, long flag) override;
    // The save prompt's answer (msgSavePromptSave, DontSave or Cancel)
    // with the action that waited on it. Cancel: the quit is off, and a
    // later one writes the preferences again. Don't save, when quitting:
    // the painting is marked unchanged (a refusal answered) and the quit
    // runs at the next idle step, outside the prompt that answered. 0.
    // INCOMPLETE: saving first, and the other waiting actions, come with
    // the file commands.
    [[nodiscard]] long HandleSavePromptResponse(uint32_t answer, long purpose);
    static constexpr long kQuittingPurpose = 0;
    // The idle step also carries out a quit an answer asked for.
    void IdleStep() override;

    // The interface colour lightened for backgrounds: each of red, green
    // and blue moved 204/256 of the way to 256, alpha kept.
    CPixel GlobalColourLight() const;
    // Rescans the resource collections after files were added to them:
    // each point names a collection kind (x) and its parameter (y). Kinds
    // whose manager the interface has not made are skipped. 0; 6 without a
    // list.
    // INCOMPLETE: no collection manager is made yet, so every kind is
    // skipped.
    [[nodiscard]] long RescanCollections(const gCArray<gCPoint>* kinds);

    // --- Managers of the later libraries ---
    // Found among the managers their libraries' makers adopted; null while
    // none is made, and their commands then do nothing.
    CQK3SwatchManagerFace* SwatchManager() const;
    CQK4ToolboxFace* Toolbox() const;
    CQK3CanvasPresetManagerFace* CanvasPresetManager() const;

    // --- State the tier-2 commands keep ---
    // The pod picker's style (0 to 6) and how swatches show, as the last
    // command set them; both start at 0.
    int32_t ColourPickerStyle() const { return m_nColourPickerStyle; }
    int32_t SwatchDisplayMode() const { return m_nSwatchDisplayMode; }
    // What makes the script highlight editor: the script library installs
    // it. Without one the editor cannot be made, which the user is told.
    using SpotlightEditorMaker = CQK3SpotlightAnnotationEditorFace* (*)();
    static inline SpotlightEditorMaker m_pfnSpotlightEditorMaker = nullptr;
    // The highlight editor, kept once made; null before or after a failure.
    CQK3SpotlightAnnotationEditorFace* SpotlightEditor() const { return m_pSpotlightEditor.get(); }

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
    // An open sheet with its own window comes to the front when visible
    // (a hidden one waits for the workbench it was put away in). Else the
    // sheet is found through the backbone's sticker manager, read in, and
    // shown in a new floating pane. What goes wrong is told to the user
    // (kPanelNotMadeText; code 6 without a sticker manager or sheet, 24
    // for a pane not made, set up or shown) and answered 0; only a sheet
    // that cannot be read is answered, untold. 6 without an id.
    // INCOMPLETE: the hidden sheet comes back with the workbench.
    [[nodiscard]] long ShowFloatingStickerSheet(const uint8_t* sheetId);
    // Hides the sheet's floating pane when one is open (hidden, it goes).
    // 0.
    long HideFloatingStickerSheet(const uint8_t* sheetId);
    long HideFloatingStickerSheet(CQK3FloatingStickerSheetFace* sheet);
    // Hides the sheet's pane when open, else shows it.
    [[nodiscard]] long ToggleFloatingStickerSheetVisibility(const uint8_t* sheetId);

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
    long GetToolCommandFromToolID(long toolType) override { return ToolCommandFromToolID(toolType); }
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
    void ScriptLayerProp(uint32_t id, uint32_t layer, float value);

    // --- Script playback and the answers of prompts and dialogs ---
    // (CQK3UIManagerPlayback.cpp, CQK3UIManagerAnswers.cpp)
    // INCOMPLETE: each answers 0 and does nothing yet.
    [[nodiscard]] virtual long LoadScript(const gCFRef* file, long force, long start);
    [[nodiscard]] long ProcessEventCommand(const gCString& name, CMemBlock& data);
    long ScriptDoInputBox(const gCString& title, gCArray<void*>& variables);
    [[nodiscard]] long ScriptDoNoteBox(CQK3BubbleAnnotationData* note);
    long ScriptDoDismissNoteBox(long id);
    long ScriptDoCanvasHighlight(const gCRPoint& point, float radius, CPixel colour);
    long ScriptDoDismissCanvasHighlight();
    long RemoveSpotlightEditor();
    [[nodiscard]] long HandleStringPrompt(CStringPrompt* prompt, const gCString& text);
    long HandlePointInput(CQK4PointInputFace* pane, gCPoint& point);
    [[nodiscard]] long HandleYesNoDialog(CQK3YesNoDialog* dialog, long answer);
    long TriggerYesNoDialog(long message);
    long PromptForRecordCancellation(const gCString& commandName) override;
    [[nodiscard]] long AddUserResourceCategory(long kind, long parameter, const gCString& name);

    // --- The file routines of the file commands (CQK3UIManagerTierFiles.cpp) ---
    // Each answers 0 or a code, which the commands hand on.
    // INCOMPLETE: DoLoadFile opens a given painting as one given at launch
    // does; the others do nothing yet.
    [[nodiscard]] virtual long DoNewFile(long force);
    // Opens the painting of the file; null asks the user which.
    [[nodiscard]] virtual long DoLoadFile(const gCFRef* file, long force);
    // `saved`, when given, tells whether the painting no longer waits to
    // be saved (saved, or nothing to save); a cancel or failure says no.
    [[nodiscard]] virtual long DoSaveFile(long saveAs, const gCFRef* file, long onlyIfNew,
                                          bool* saved = nullptr);
    // Opens or imports the file (null asks the user) as a new painting.
    [[nodiscard]] virtual long DoFileImport(long force, const gCFRef* file);
    // Makes a new painting of the image.
    [[nodiscard]] virtual long DoFileImport(CImage& image, const gCString& name, float dpi,
                                            gCProgress& progress);
    [[nodiscard]] virtual long DoFileExport();
    // Reads an image from the stream into a new layer; null asks the user.
    [[nodiscard]] virtual long DoLayerImport(gCStream* stream);
    // Writes the layer of the index to the file (null asks the user) as an
    // image (channels 0) or as its channels (1).
    [[nodiscard]] virtual long DoLayerExport(long layer, const gCFRef* file, long channels);
    long HandleDroppedFiles(gCArray<gCFRef*>* files) override;
    // The flip that lasts while the command's shortcut key is held.
    virtual long DoQuickCanvasFlip(uint32_t id);

protected:
    // --- The resource routines the commands call ---
    // Each answers 0 or a code, which the commands hand on.
    // Reads a custom colour picker from the stream.
    // INCOMPLETE: comes with the resource-loading commands; nothing is read yet.
    [[nodiscard]] virtual long LoadCustomColourPicker(gCStream* stream);
    // Reads a tracing image from the stream.
    // INCOMPLETE: comes with the resource-loading commands; nothing is read yet.
    [[nodiscard]] virtual long LoadTracingImage(gCStream* stream);
    // Makes a stencil from its construction record.
    // INCOMPLETE: comes with the resource-loading commands; nothing is made yet.
    [[nodiscard]] virtual long LoadStencil(const void* construction);
    // Makes a ruler from its construction record (null: the standard one).
    // INCOMPLETE: comes with the resource-loading commands; nothing is made yet.
    [[nodiscard]] virtual long CreateRuler(const void* construction);
    // Installs the resource package of the file.
    // INCOMPLETE: packages are not installed; nothing is done.
    [[nodiscard]] virtual long InstallPackageFile(const gCFRef* file);

    // Shows a command's failing result as the text it stands for.
    virtual void ReportCommandResult(long result);
    // Tells the user the application's text with the code.
    static void ReportText(long code, uint32_t text);

private:
    // A tier command: the UI manager, the value and the target in, the
    // result out. Each concern keeps its own table of them.
    using TierHandler = long (*)(CQK3UIManager& ui, int64_t value, gCCmdTarget* target);
    struct STierHandler
    {
        uint32_t m_nID;
        TierHandler m_pfnRun;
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
    // The handler of a tier-1 or tier-2 id; null when it has none.
    static TierHandler Tier1Handler(uint32_t id);
    static TierHandler Tier2Handler(uint32_t id);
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

    // A quit waiting for the next idle step.
    long m_fQuitPending = 0;
    std::unique_ptr<gCStringTable> m_pCommandStrings;
    std::unique_ptr<CQK3InterimShortcuts> m_pShortcuts;
    gCFile m_fileMenus;
    std::unique_ptr<gCResourceIndex> m_pMenuIndex;
    int32_t m_nColourPickerStyle = 0;
    int32_t m_nSwatchDisplayMode = 0;
    std::unique_ptr<CQK3SpotlightAnnotationEditorFace> m_pSpotlightEditor;
};
