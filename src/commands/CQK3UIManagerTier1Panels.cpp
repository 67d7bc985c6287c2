// Tier 1's panel, colour, swatch, tracing, stencil, sticker and preset
// commands: the panes they show or put away, the pods they toggle, the
// swatch manager's work and the tier-2 commands they hand a value to.
#include <cmath>
#include <cstdint>

#include "CFrisketConstructionInfo.h"
#include "CPixel.h"
#include "CProjectInfo.h"
#include "CQK3MenuInfo.h"
#include "CQK3MenuManagerFace.h"
#include "CQK3PanelStateManager.h"
#include "CQK3PodManager.h"
#include "CQK3SwatchManagerFace.h"
#include "CQK3UIManager.h"
#include "CQK3UIManagerTierSupport.h"
#include "CQK4PointInputSetup.h"
#include "CQK4XYMeasureSetup.h"
#include "CToolBase.h"
#include "CommandIds.h"
#include "MessageIds.h"
#include "gCPoint.h"
#include "gCRPoint.h"

using namespace tiercommands;

namespace panelcommands
{
// --- Panels ---
constexpr uint32_t kRetractAllPanels = 0xB2DFA0A4;
// Used three ways: it keys the row in the table, fetches the pane's title as a command string, and
// is stored in the point input setup as the purpose its answer comes back to.
constexpr uint32_t kShowPaintingResize = 0xB2DFA0A5;
constexpr uint32_t kShowCropExpand = 0xB2DFA0A6;
constexpr uint32_t kShowAboutBox = 0xB2DFA0A7;
constexpr uint32_t kShowBlur = 0xB2DFA0A8;
constexpr uint32_t kShowColourAdjustment = 0xB2DFA0A9;
constexpr uint32_t kShowAddNoise = 0xB2DFA0AA;
constexpr uint32_t kToggleSprayVariant = 0xB2DFA0AB;
constexpr uint32_t kToggleCanvasPane = 0xB2DFA0AC;
constexpr uint32_t kToggleCustomPickers = 0xB2DFA0AD;
// Not a pane like its neighbours: its row turns over a flag held by the panel state manager and
// sends the new value to kSetClearCanvas.
constexpr uint32_t kToggleClearCanvas = 0xB2DFA0AE;
constexpr uint32_t kToggleSwatches = 0xB2DFA0B0;
constexpr uint32_t kToggleTracing = 0xB2DFA0B1;
constexpr uint32_t kTogglePresets = 0xB2DFA0B3;
constexpr uint32_t kToggleRefs = 0xB2DFA0B4;
constexpr uint32_t kToggleStickers = 0xB2DFA0B5;
constexpr uint32_t kToggleStencils = 0xB2DFA0B6;
constexpr uint32_t kImportStickerSheet = 0xB2DFA0B7;
constexpr uint32_t kSetKeyboardShortcuts = 0xB2DFA0B8;
// Called a show command, but its row passes Toggle as true, so it reaches ShowPanel in the same
// way as the toggles above.
constexpr uint32_t kShowPrecisePicker = 0xB2DFA0B9;
constexpr uint32_t kShowPreferences = 0xB2DFA0BA;
constexpr uint32_t kResetPanelScale = 0xB2DFA0BC;
constexpr uint32_t kResetPanelRotation = 0xB2DFA0BD;
constexpr uint32_t kToggleToolPicker = 0xB2DFA0BE;
constexpr uint32_t kToggleColourPicker = 0xB2DFA0BF;
constexpr uint32_t kToggleMenuBar = 0xB2DFA0C0;
// Symmetry's point input.
constexpr uint32_t kSetSymmetryCentre = 0xB2DFA153;
// The constant lies above 0x7FFFFFFF, so the cast keeps its 32 bits as a negative int32_t.
constexpr int32_t kSymmetryCentreTitle = int32_t(0xB2D0608E);

// Opened by the crop and expand row. The painting resize command does not use it: that one asks
// through the point input instead.
constexpr long kResizePanel = 102000;
constexpr long kAboutPanel = 127500;
constexpr long kSprayVariantPanel = 122000;
constexpr long kCanvasPanel = 150850;
constexpr long kCustomPickerPanel = 124300;
constexpr long kSwatchPanel = 119001;
constexpr long kTracingPanel = 118601;
constexpr long kPresetsPanel = 112160;
constexpr long kRefsPanel = 124200;
constexpr long kStickerPanel = 124100;
constexpr long kStencilPanel = 124000;
constexpr long kShortcutsPanel = 124700;
constexpr long kPrecisePickerPanel = 140250;
constexpr long kPreferencesPanel = 124900;
constexpr long kAddPresetPanel = 128200;
// The pods the corner toggles show and hide.
constexpr long kToolPickerPod = 109200;
constexpr long kColourPickerPod = 122300;
constexpr long kMenuBarPod = 109100;

// The tier-2 commands these hand their values to.
constexpr uint32_t kSetClearCanvas = 0xB2DFA192;
// This and the rotation command take the address of a float, which SendReal supplies; the reset
// rows send 1.0 and 0.0.
constexpr uint32_t kSetGlobalPanelScale = 0xB2DFA198;
constexpr uint32_t kSetGlobalPanelRotation = 0xB2DFA199;
constexpr uint32_t kShowPointInput = 0xB2DFA19E;
// Takes the style number itself as its value. The commands around it differ in this: some are
// handed a number, others the address of one, and the int64_t parameter cannot show which, so a
// change on one side must be matched on the other.
constexpr uint32_t kColourPickerSetMode = 0xB2DFA1A0;
constexpr uint32_t kSetRealBlendState = 0xB2DFA1A3;
constexpr uint32_t kCreateCustomPickerForCategory = 0xB2DFA1A5;
constexpr uint32_t kSetSwatchDisplayMode = 0xB2DFA1A6;
constexpr uint32_t kSetAutoTrace = 0xB2DFA1A7;
constexpr uint32_t kSetTraceVisibility = 0xB2DFA1A8;
// Takes the mode itself, already translated through kTracingModes, while the two trace switches
// above it take the address of an int32_t.
constexpr uint32_t kSetTraceScaleMode = 0xB2DFA1A9;
constexpr uint32_t kSetStencilsVisibility = 0xB2DFA1AB;
constexpr uint32_t kRemoveSpecificStencil = 0xB2DFA1AC;
constexpr uint32_t kCreateRulerAtPoint = 0xB2DFA1AD;
constexpr uint32_t kCreateStickerSheetForGroup = 0xB2DFA1B6;
// The sticker group popup's record.
constexpr uint32_t kStickerGroupKey = 0xB2DFA1E3;

// --- Colour ---
constexpr uint32_t kLoadCustomPicker = 0xB2DFA0CA;
constexpr uint32_t kCreateCustomPicker = 0xB2DFA0CB;
constexpr uint32_t kToggleRealBlending = 0xB2DFA0CC;
// Each category command's id is both the key of its row and the argument that row gives to
// ShowCategoryPrompt, so the prompt learns from it which kind of category is being added.
constexpr uint32_t kAddCustomPickerCategory = 0xB2DFA0CD;

// --- Swatches ---
constexpr uint32_t kAddGlobalSwatch = 0xB2DFA0CF;
constexpr uint32_t kAddLocalSwatch = 0xB2DFA0D0;
constexpr uint32_t kImportGlobal = 0xB2DFA0D1;
constexpr uint32_t kImportLocal = 0xB2DFA0D2;
constexpr uint32_t kExportGlobal = 0xB2DFA0D3;
constexpr uint32_t kExportLocal = 0xB2DFA0D4;
constexpr uint32_t kAppendGlobal = 0xB2DFA0D5;
constexpr uint32_t kAppendLocal = 0xB2DFA0D6;
constexpr uint32_t kClearGlobal = 0xB2DFA0D7;
constexpr uint32_t kClearLocal = 0xB2DFA0D8;
constexpr uint32_t kSwatchesWithNames = 0xB2DFA0D9;
// The four collection ids reach the swatch manager as they are, through FromCollection, so their
// values are part of what it is told and not just table keys.
constexpr uint32_t kImportFromCollection = 0xB2DFA0DB;
constexpr uint32_t kImportLocalFromCollection = 0xB2DFA0DC;
constexpr uint32_t kAddFromCollection = 0xB2DFA0DD;
constexpr uint32_t kAddLocalFromCollection = 0xB2DFA0DE;
constexpr uint32_t kAddSwatchCategory = 0xB2DFA0DF;
constexpr uint32_t kGlobalToCollection = 0xB2DFA0E0;
constexpr uint32_t kLocalToCollection = 0xB2DFA0E1;
// The first of seven consecutive ids, 0xB2DFA0E3 to 0xB2DFA0E9, and kFirstLocalSort starts a like
// run up to 0xB2DFA0F1. The rows are built as base plus position, so the runs must stay unbroken
// and in the order of kSortKeys.
constexpr uint32_t kFirstGlobalSort = 0xB2DFA0E3;
constexpr uint32_t kFirstLocalSort = 0xB2DFA0EB;
constexpr long kGlobalSet = 0;
constexpr long kLocalSet = 1;
// The sort commands' order in the menus (name, R, B, G, H, L, S) and the
// swatch manager's key for each: the blue command sorts by blue.
constexpr long kSortKeys[] = {1, 2, 4, 3, 5, 6, 7};
// A swatch added without a name.
constexpr char16_t kNoName[] = u"%%";

// --- Tracing ---
constexpr uint32_t kToggleAutoTrace = 0xB2DFA0F3;
constexpr uint32_t kToggleTraceVisibility = 0xB2DFA0F4;
constexpr uint32_t kLoadTracingImage = 0xB2DFA0F5;
constexpr uint32_t kClearTracingImage = 0xB2DFA0F6;
constexpr uint32_t kConvertTracingToPaint = 0xB2DFA0F7;
constexpr uint32_t kResetTracingScale = 0xB2DFA0F8;
// The tracing manager's request to paint its image into a layer shares its
// id with the layers' change notice.
constexpr uint32_t msgConvertTracingToPaint = msgLayerContentsChanged;
// The scale commands in table order (none, fit, tile, inside, outside) and
// the tracing modes they choose.
constexpr uint32_t kFirstTracingScale = 0xB2DFA0F9;
// Indexed by the command's distance from kFirstTracingScale: fit is the base plus 1, so it takes
// entry 1, which is mode 0, while none is the base itself and takes mode 3. Reordering either the
// ids or this list alone would make the commands choose each other's modes.
constexpr int32_t kTracingModes[] = {3, 0, 4, 1, 2};

// --- Stencils, stickers, presets ---
constexpr uint32_t kLoadStencil = 0xB2DFA0FF;
constexpr uint32_t kLoadRuler = 0xB2DFA100;
constexpr uint32_t kLoadGuide = 0xB2DFA101;
constexpr uint32_t kHideStencils = 0xB2DFA102;
constexpr uint32_t kShowStencils = 0xB2DFA103;
constexpr uint32_t kRemoveStencils = 0xB2DFA104;
constexpr uint32_t kCreateRuler = 0xB2DFA105;
constexpr uint32_t kAddStencilCategory = 0xB2DFA106;
constexpr uint32_t kAddStickerCategory = 0xB2DFA108;
constexpr uint32_t kCreateStickerSheet = 0xB2DFA109;
constexpr uint32_t kCreateNewPreset = 0xB2DFA10B;
constexpr uint32_t kAddPresetCategory = 0xB2DFA10C;

// A pane that cannot be made or shown is told to the user by ShowPanel;
// the command has done its part either way.
template <long Panel, bool Toggle, bool Targeted>
long ShowPane(CQK3UIManager& ui, int64_t, gCCmdTarget* target)
{
    (void)ui.ShowPanel(Panel, 0, Targeted ? target : nullptr, Toggle ? 1 : 0, 1, nullptr);
    return 0;
}

// The adjustment dialogs work on the current layer; without one there is
// nothing to adjust.
template <long Panel> long ShowForCurrentLayer(CQK3UIManager& ui, int64_t, gCCmdTarget* target)
{
    const long layer = CurrentLayer(ui);
    // Layer 0 is a real layer, so only a negative index is turned away. The index travels as
    // ShowPanel's second argument, where ShowPane passes 0.
    if (layer >= 0)
        (void)ui.ShowPanel(Panel, layer, target, 0, 1, nullptr);
    // The same answer whether or not a dialog was asked for, so the caller cannot tell a missing
    // layer from a shown panel.
    return 0;
}

// A pod the pod manager shows or hides; without one there are no pods.
template <long Pod> long TogglePod(CQK3UIManager&, int64_t, gCCmdTarget*)
{
    if (CQK3PodManager* pods = CQK3PodManager::Current())
        (void)pods->TogglePodPaneVisible(Pod, 1);
    // What TogglePodPaneVisible answered is dropped, and a missing pod manager gives the same 0.
    return 0;
}

// The tier-2 command with the address of the real.
template <uint32_t Command> long SendReal(CQK3UIManager& ui, float real, gCCmdTarget* target)
{
    // The address is that of this function's own parameter, which is gone once it returns, so the
    // tier-2 command has to read the value during the call and must not keep the pointer.
    return ui.ExecuteTier2Command(Command, AddressOf(&real), target);
}

// The pod picker's style, 0 to 6 in the order of the commands.
template <int64_t Style> long SetPickerStyle(CQK3UIManager& ui, int64_t, gCCmdTarget* target)
{
    // The style goes as the value itself, not by address as in SendReal.
    return ui.ExecuteTier2Command(kColourPickerSetMode, Style, target);
}

// A switch of the backbone turned over by its tier-2 command. A failed
// query answers itself (Stop) or leaves the switch read as off.
template <uint32_t Query, uint32_t Command, bool Stop, bool ToUI>
long ToggleSwitch(CQK3UIManager& ui, int64_t, gCCmdTarget* target)
{
    // Begins at 0 so that a query that fails without writing leaves the switch reading as off;
    // when Stop is false, the command then sends 1.
    int32_t on = 0;
    const long r = ui.GetBackboneData(Query, &ui, AddressOf(&on));
    // The two tracing switches set Stop and give the query's error back without sending anything.
    // Real blending does not, and goes on to its tier-2 command.
    if (Stop && r)
        return r;
    // Any value but 0 counts as on, so 1 and 5 both become 0, and only 0 becomes 1. The result
    // needs a variable of its own because its address is sent.
    int32_t toggled = on ? 0 : 1;
    // ToUI makes the interface the target in place of whoever asked; of the rows that use this
    // template, real blending is the one that does so.
    return ui.ExecuteTier2Command(Command, AddressOf(&toggled), ToUI ? &ui : target);
}

// The point input over the painting, its answer coming back to `purpose`:
// the painting's resolution, and its units unless they are pixels (the
// measure's own default). Shows nothing without a painting.
template <typename Fill>
long AskPointInPainting(CQK3UIManager& ui, CQK4PointInputSetup& setup, uint32_t purpose, Fill fill)
{
    // The measure belongs to the setup's contents and is written through this pointer, so
    // everything filled in below goes out with the setup itself.
    CQK4XYMeasureSetup* measure = setup.m_pMeasureSetup;
    if (!measure)
        return 0;
    // The result of the query is dropped, so this starting null is what the test after it relies
    // on: without it, an unanswered query would leave a stray pointer to be followed.
    CProjectInfo* painting = nullptr;
    (void)ui.GetBackboneData(msgGetProjectInfo, &ui, AddressOf(&painting)); // none: nothing to ask about
    if (!painting)
        return 0;
    // The resolution is copied before the caller's fill runs, as are the units, so fill sees them
    // in place and may overwrite them.
    measure->m_rResolution = painting->m_rResolution;
    if (painting->m_nUnits != 0)
        measure->m_nUnits = painting->m_nUnits;
    // The caller's sizes and limits go in last, but before the setup is sent. Only this step
    // differs between the resize and the symmetry centre; the checks, the units and the purpose
    // are shared.
    fill(*measure, *painting);
    if (setup.m_aCustomData.Add(CQK4PointInputCustomData(int32_t(cidPurposeKey), int64_t(purpose))))
        return 0; // no room for the purpose: no pane whose answer goes nowhere
    (void)ui.ExecuteCommand(long(kShowPointInput), AddressOf(&setup), &ui, 1);
    // The answer is 0 even after the pane was asked for, since its real result comes back later
    // under the purpose. The setup is a local of the calling function, so the point input command
    // must take what it needs from it before ExecuteCommand returns.
    return 0;
}

// Starts the point input at the painting's present size, so a painting of 2000 by 1500 fills in
// 2000 and 1500. Nothing is resized here: the values entered come back under this command's own
// id.
long ShowPaintingResize(CQK3UIManager& ui, int64_t, gCCmdTarget*)
{
    // The title id is -1 here because the title is set as text on the next line; AskSymmetryCentre
    // passes a string id instead.
    CQK4PointInputSetup setup(-1, gCPoint(-1, -1));
    // Has to be set before AskPointInPainting, which sends the setup off before it returns.
    setup.m_csTitle = ui.GetLocalisedStringForCommandID(long(kShowPaintingResize));
    return AskPointInPainting(ui, setup, kShowPaintingResize,
                              [](CQK4XYMeasureSetup& measure, const CProjectInfo& painting)
                              {
                                  measure.m_nWidth = painting.m_nWidth;
                                  measure.m_nHeight = painting.m_nHeight;
                                  // A resize lets the resolution be edited, while the symmetry
                                  // centre switches that off. No smallest or largest size is set
                                  // here, so the measure keeps its own limits.
                                  measure.m_fResolutionEditable = 1;
                              });
}

// The symmetry centre in pixels of the painting, between its corners.
long AskSymmetryCentre(CQK3UIManager& ui, int64_t, gCCmdTarget*)
{
    // Holds the centre as a share of the painting's width and height, not in pixels. It is asked
    // for before the setup is built, so that without symmetry the command ends at once.
    gCRPoint centre;
    if (ui.GetBackboneData(msgSymmetryCentre, &ui, AddressOf(&centre)))
        return 0; // no symmetry to centre
    CQK4PointInputSetup setup(kSymmetryCentreTitle, gCPoint(-1, -1));
    // The lambda holds the centre by reference. That works because AskPointInPainting calls it
    // before returning, while the centre is still alive; if it were ever stored for later, it
    // would have to hold a copy.
    return AskPointInPainting(ui, setup, kSetSymmetryCentre,
                              [&centre](CQK4XYMeasureSetup& measure, const CProjectInfo& painting)
                              {
                                  // Turns the share into pixels, worked out in double and rounded
                                  // to the nearest, halves away from zero: a width of 1001 with x
                                  // at 0.5 gives 500.5 and so 501, where cutting off the fraction
                                  // would give 500.
                                  measure.m_nWidth = int32_t(std::lround(double(painting.m_nWidth) * centre.x));
                                  measure.m_nHeight = int32_t(std::lround(double(painting.m_nHeight) * centre.y));
                                  // The upper limits are the full width and height, that is the
                                  // far edges and not the last pixel. For a width of 2000 the
                                  // limits are 0 and 2000, which keeps a centre share of 1.0
                                  // within range.
                                  measure.m_nMaxWidth = painting.m_nWidth;
                                  measure.m_nMaxHeight = painting.m_nHeight;
                                  measure.m_nMinWidth = 0;
                                  measure.m_nMinHeight = 0;
                                  measure.m_fResolutionEditable = 0;
                              });
}

// Reads the flag straight from the panel state manager rather than through a backbone query, which
// is why ToggleSwitch does not serve here. The target is ignored and the command is sent with
// none.
long ToggleClearCanvas(CQK3UIManager& ui, int64_t, gCCmdTarget*)
{
    const CQK3PanelStateManager* states = CQK3PanelStateManager::Current();
    // The condition groups as (states && flag) ? 0 : 1, so a missing state manager counts as off
    // and the command sends 1.
    int32_t on = states && states->m_fClearCanvas ? 0 : 1;
    (void)ui.ExecuteCommand(long(kSetClearCanvas), AddressOf(&on), nullptr, 1);
    return 0;
}

// The current colour as a new swatch of the set; the one asking (or the
// manager) is told its id so that it can be named.
template <long Set> long AddCurrentColour(CQK3UIManager& ui, int64_t, gCCmdTarget* target)
{
    CPixel colour;
    // A failed colour query is the one failure whose code is given back. A missing swatch manager
    // and a refused swatch both answer 0.
    if (const long r = ui.GetBackboneData(msgMainColourPixel, &ui, AddressOf(&colour)))
        return r;
    CQK3SwatchManagerFace* swatches = ui.SwatchManager();
    if (!swatches)
        return 0;
    // AddSwatch writes the new swatch's id here. The message that carries it is sent only when the
    // add succeeded, so this starting 0 is not announced for a swatch that was refused.
    int32_t uid = 0;
    // The manager tells the user what it could not add.
    if (swatches->AddSwatch(Set, colour, gCString(kNoName), 1, &uid))
        return 0;
    (void)ui.SetUIData(msgLocalSwatchAdded, target ? target : &ui, int64_t(uid));
    return 0;
}

// Import and append are the same call: the import rows give Replace as 1 and the append rows as 0.
// Without a swatch manager the answer is 0.
template <long Set, long Replace> long LoadSwatches(CQK3UIManager& ui, int64_t, gCCmdTarget*)
{
    CQK3SwatchManagerFace* swatches = ui.SwatchManager();
    return swatches ? swatches->LoadSwatches(Set, nullptr, Replace) : 0;
}

// Nothing to write when the set is empty.
template <long Set> long ExportSwatches(CQK3UIManager& ui, int64_t, gCCmdTarget*)
{
    CQK3SwatchManagerFace* swatches = ui.SwatchManager();
    // The manager is tested before the count is asked, so a null one is not followed. One swatch
    // is enough to write, and an empty set answers 0, the same as a missing manager.
    return swatches && swatches->SwatchCount(Set) >= 1 ? swatches->SaveSwatches(Set, nullptr) : 0;
}

// Guarded like ExportSwatches, so an empty set does not reach the collection; only the closing
// call differs.
template <long Set> long SwatchesToCollection(CQK3UIManager& ui, int64_t, gCCmdTarget*)
{
    CQK3SwatchManagerFace* swatches = ui.SwatchManager();
    return swatches && swatches->SwatchCount(Set) >= 1 ? swatches->SaveSwatchesToCollection(Set) : 0;
}

template <long Set> long ClearSwatches(CQK3UIManager& ui, int64_t, gCCmdTarget*)
{
    CQK3SwatchManagerFace* swatches = ui.SwatchManager();
    // Clearing is a single RemoveSwatch call and not a loop over the swatches. No count is taken
    // first, unlike in the export commands, so the call is made for an empty set as well.
    return swatches ? swatches->RemoveSwatch(0, Set, 1) : 0;
}

// One template serves all four collection rows, because the command id itself tells the manager
// which was chosen. The id given as template argument must therefore match the id that keys the
// row.
template <uint32_t Command> long FromCollection(CQK3UIManager& ui, int64_t, gCCmdTarget*)
{
    CQK3SwatchManagerFace* swatches = ui.SwatchManager();
    // The ids lie above 0x7FFFFFFF, so where long has 32 bits the cast makes them negative. Code
    // that compares this value with an id has to cast the id in the same way.
    return swatches ? swatches->GetFromCollectionForCommand(long(Command), nullptr) : 0;
}

// Index is the command's place in the menu order, from 0 to 6, and not the manager's sort key. The
// blue command of the local set is kFirstLocalSort + 2, so Index is 2 and kSortKeys gives 4;
// green, at Index 3, gives 3.
template <long Set, size_t Index> long SortSwatches(CQK3UIManager& ui, int64_t, gCCmdTarget*)
{
    CQK3SwatchManagerFace* swatches = ui.SwatchManager();
    return swatches ? swatches->SortBy(kSortKeys[Index], 1, Set, 1) : 0;
}

// The display mode is asked of the interface with GetUIData, whereas ToggleSwitch asks the
// backbone, so the turning over is written out here.
long ToggleSwatchNames(CQK3UIManager& ui, int64_t, gCCmdTarget*)
{
    int32_t named = 0;
    (void)ui.GetUIData(msgSwatchDisplayMode, &ui, AddressOf(&named)); // unanswered: without names
    // With the query unanswered, named is still 0 and the first use of the command switches the
    // names on.
    int32_t toggled = named ? 0 : 1;
    return ui.ExecuteTier2Command(kSetSwatchDisplayMode, AddressOf(&toggled), nullptr);
}

// Index runs from 0 to 4 and is turned into a mode before sending. Tile, for example, is
// kFirstTracingScale + 2, so Index 2 gives mode 4. The mode goes as the value itself.
template <size_t Index> long SetTracingScale(CQK3UIManager& ui, int64_t, gCCmdTarget* target)
{
    return ui.ExecuteTier2Command(kSetTraceScaleMode, kTracingModes[Index], target);
}

// Puts back two settings, the scale and the offset, in two separate requests. Neither result is
// looked at, so a failure of the first does not hold back the second.
long ResetTracingScale(CQK3UIManager& ui, int64_t, gCCmdTarget*)
{
    // The scale is reset to 0.5, not to 1. It sits in a variable because the request takes its
    // address.
    float half = 0.5f;
    gCPoint origin(0, 0);
    (void)ui.SetBackboneData(msgTracingScale, &ui, AddressOf(&half));
    (void)ui.SetBackboneData(msgTracingOffset, &ui, AddressOf(&origin));
    // The tracing commands that send their requests to the backbone themselves also call Script
    // themselves, each with its own id and after its requests. It runs here whatever the two
    // requests answered.
    ui.Script(kResetTracingScale);
    return 0;
}

template <int32_t Shown> long SetStencilsShown(CQK3UIManager& ui, int64_t, gCCmdTarget* target)
{
    // A template argument has no address, so it is copied into a local whose address can be sent.
    int32_t shown = Shown;
    return ui.ExecuteTier2Command(kSetStencilsVisibility, AddressOf(&shown), target);
}

long CreateStickerSheet(CQK3UIManager& ui, int64_t, gCCmdTarget* target)
{
    // Stays 0 when there is no menu manager or the popup left no record; the tier-2 command is
    // still sent then, with 0 as its group.
    int64_t group = 0;
    if (ui.m_pMenuManager)
        if (const CQK3MenuCustomData* popup = ui.m_pMenuManager->GetCustomData(kStickerGroupKey))
            group = popup->m_nValue;
    // The group goes as the full 64-bit value from the record. It is not narrowed to an index as
    // the layer popup's value is in LayerIndex.
    return ui.ExecuteTier2Command(kCreateStickerSheetForGroup, group, target);
}

// The import dialog is no pane: the UI manager makes it on its message and
// passes the message on, so the command sends that message and answers
// what it met (a dialog that cannot be made or built is then told).
long OpenStickerImport(CQK3UIManager& ui, int64_t, gCCmdTarget*)
{
    return ui.ProcessData(msgStickerImport, &ui, 0, 1);
}

long CreateNewPreset(CQK3UIManager& ui, int64_t, gCCmdTarget* target)
{
    // Null is the only sign that no tool was found, as the query's result is dropped.
    CToolBase* tool = nullptr;
    (void)ui.GetBackboneData(msgCurrentTool, &ui, AddressOf(&tool)); // no tool: null stays
    // The pointer is tested first, since CanCreatePresets is called through it. A tool that cannot
    // create presets ends the command with no panel and no message from here.
    if (tool && tool->CanCreatePresets())
        (void)ui.ShowPanel(kAddPresetPanel, 0, target, 0, 1, nullptr);
    return 0;
}
} // namespace panelcommands

// Gives the table that pairs each command id with its handler. Handlers share one signature (the
// manager, a value, the target), and the rows here ignore the value: whatever a command needs is
// fixed by its template arguments or looked up when it runs.
CQK3UIManager::STierTable CQK3UIManager::Tier1PanelCommands()
{
    // The returned table refers to these rows, so they must be static to outlive the call. The
    // lambdas capture nothing, which lets them stand in a constant table beside ordinary
    // functions.
    static constexpr STierHandler kRows[] = {
        // --- Panels ---
        {panelcommands::kRetractAllPanels,
         [](CQK3UIManager&, int64_t, gCCmdTarget*)
         {
             CQK3PodManager* pods = CQK3PodManager::Current();
             // Without a pod manager there is nothing to retract and the answer is 0; otherwise
             // the pod manager's own answer is passed on, unlike in TogglePod.
             return pods ? pods->ToggleGlobalPanelRetract() : 0L;
         }},
        {panelcommands::kShowPaintingResize, &panelcommands::ShowPaintingResize},
        {panelcommands::kSetSymmetryCentre, &panelcommands::AskSymmetryCentre},
        {panelcommands::kShowCropExpand,
         [](CQK3UIManager& ui, int64_t, gCCmdTarget* target)
         {
             (void)ui.ShowPanel(panelcommands::kResizePanel, 1, target, 0, 1, nullptr);
             // This row calls ShowPanel itself because it needs 1 as the second argument, where
             // ShowPane passes 0. The L matters: the lambda's return type is deduced from it, and
             // a plain 0 would make it int while the other handlers return long.
             return 0L;
         }},
        {panelcommands::kShowAboutBox, &panelcommands::ShowPane<panelcommands::kAboutPanel, false, true>},
        {panelcommands::kShowBlur, &panelcommands::ShowForCurrentLayer<kBlurPanel>},
        {panelcommands::kShowColourAdjustment, &panelcommands::ShowForCurrentLayer<kContrastPanel>},
        {panelcommands::kShowAddNoise, &panelcommands::ShowForCurrentLayer<kNoisePanel>},
        {panelcommands::kToggleSprayVariant, &panelcommands::ShowPane<panelcommands::kSprayVariantPanel, true, true>},
        {panelcommands::kToggleCanvasPane, &panelcommands::ShowPane<panelcommands::kCanvasPanel, true, true>},
        {panelcommands::kToggleCustomPickers, &panelcommands::ShowPane<panelcommands::kCustomPickerPanel, true, true>},
        {panelcommands::kToggleClearCanvas, &panelcommands::ToggleClearCanvas},
        {panelcommands::kToggleSwatches, &panelcommands::ShowPane<panelcommands::kSwatchPanel, true, true>},
        {panelcommands::kToggleTracing, &panelcommands::ShowPane<panelcommands::kTracingPanel, true, true>},
        {panelcommands::kTogglePresets, &panelcommands::ShowPane<panelcommands::kPresetsPanel, true, true>},
        {panelcommands::kToggleRefs, &panelcommands::ShowPane<panelcommands::kRefsPanel, true, true>},
        {panelcommands::kToggleStickers, &panelcommands::ShowPane<panelcommands::kStickerPanel, true, true>},
        {panelcommands::kToggleStencils, &panelcommands::ShowPane<panelcommands::kStencilPanel, true, true>},
        {panelcommands::kImportStickerSheet, &panelcommands::OpenStickerImport},
        {panelcommands::kSetKeyboardShortcuts, &panelcommands::ShowPane<panelcommands::kShortcutsPanel, false, true>},
        // These report to the interface rather than to whoever asked.
        {panelcommands::kShowPrecisePicker, &panelcommands::ShowPane<panelcommands::kPrecisePickerPanel, true, false>},
        {panelcommands::kShowPreferences, &panelcommands::ShowPane<panelcommands::kPreferencesPanel, false, false>},
        {panelcommands::kResetPanelScale, [](CQK3UIManager& ui, int64_t, gCCmdTarget* target)
         { return panelcommands::SendReal<panelcommands::kSetGlobalPanelScale>(ui, 1.0f, target); }},
        {panelcommands::kResetPanelRotation, [](CQK3UIManager& ui, int64_t, gCCmdTarget* target)
         { return panelcommands::SendReal<panelcommands::kSetGlobalPanelRotation>(ui, 0.0f, target); }},
        {panelcommands::kToggleToolPicker, &panelcommands::TogglePod<panelcommands::kToolPickerPod>},
        {panelcommands::kToggleColourPicker, &panelcommands::TogglePod<panelcommands::kColourPickerPod>},
        {panelcommands::kToggleMenuBar, &panelcommands::TogglePod<panelcommands::kMenuBarPod>},

        // --- Colour ---
        {cidUseHLSPicker + 0, &panelcommands::SetPickerStyle<0>},
        {cidUseHLSPicker + 1, &panelcommands::SetPickerStyle<1>},
        {cidUseHLSPicker + 2, &panelcommands::SetPickerStyle<2>},
        {cidUseHLSPicker + 3, &panelcommands::SetPickerStyle<3>},
        {cidUseHLSPicker + 4, &panelcommands::SetPickerStyle<4>},
        {cidUseHLSPicker + 5, &panelcommands::SetPickerStyle<5>},
        {cidUseTintTonePicker, &panelcommands::SetPickerStyle<6>},
        // No stream: the user is asked for a picture.
        {panelcommands::kLoadCustomPicker,
         [](CQK3UIManager& ui, int64_t, gCCmdTarget*) { return ui.LoadCustomColourPicker(nullptr); }},
        // 0: no category chosen, the user's own.
        {panelcommands::kCreateCustomPicker, [](CQK3UIManager& ui, int64_t, gCCmdTarget* target)
         { return ui.ExecuteTier2Command(panelcommands::kCreateCustomPickerForCategory, 0, target); }},
        {panelcommands::kToggleRealBlending, &panelcommands::ToggleSwitch<msgRealBlending, panelcommands::kSetRealBlendState, false, true>},
        {panelcommands::kAddCustomPickerCategory, [](CQK3UIManager& ui, int64_t, gCCmdTarget*)
         { return ui.ShowCategoryPrompt(panelcommands::kAddCustomPickerCategory); }},

        // --- Swatches ---
        {panelcommands::kAddGlobalSwatch, &panelcommands::AddCurrentColour<panelcommands::kGlobalSet>},
        {panelcommands::kAddLocalSwatch, &panelcommands::AddCurrentColour<panelcommands::kLocalSet>},
        {panelcommands::kImportGlobal, &panelcommands::LoadSwatches<panelcommands::kGlobalSet, 1>},
        {panelcommands::kImportLocal, &panelcommands::LoadSwatches<panelcommands::kLocalSet, 1>},
        {panelcommands::kExportGlobal, &panelcommands::ExportSwatches<panelcommands::kGlobalSet>},
        {panelcommands::kExportLocal, &panelcommands::ExportSwatches<panelcommands::kLocalSet>},
        {panelcommands::kAppendGlobal, &panelcommands::LoadSwatches<panelcommands::kGlobalSet, 0>},
        {panelcommands::kAppendLocal, &panelcommands::LoadSwatches<panelcommands::kLocalSet, 0>},
        {panelcommands::kClearGlobal, &panelcommands::ClearSwatches<panelcommands::kGlobalSet>},
        {panelcommands::kClearLocal, &panelcommands::ClearSwatches<panelcommands::kLocalSet>},
        {panelcommands::kSwatchesWithNames, &panelcommands::ToggleSwatchNames},
        {panelcommands::kImportFromCollection, &panelcommands::FromCollection<panelcommands::kImportFromCollection>},
        {panelcommands::kImportLocalFromCollection, &panelcommands::FromCollection<panelcommands::kImportLocalFromCollection>},
        {panelcommands::kAddFromCollection, &panelcommands::FromCollection<panelcommands::kAddFromCollection>},
        {panelcommands::kAddLocalFromCollection, &panelcommands::FromCollection<panelcommands::kAddLocalFromCollection>},
        {panelcommands::kAddSwatchCategory, [](CQK3UIManager& ui, int64_t, gCCmdTarget*)
         { return ui.ShowCategoryPrompt(panelcommands::kAddSwatchCategory); }},
        {panelcommands::kGlobalToCollection, &panelcommands::SwatchesToCollection<panelcommands::kGlobalSet>},
        {panelcommands::kLocalToCollection, &panelcommands::SwatchesToCollection<panelcommands::kLocalSet>},
        {panelcommands::kFirstGlobalSort + 0, &panelcommands::SortSwatches<panelcommands::kGlobalSet, 0>},
        {panelcommands::kFirstGlobalSort + 1, &panelcommands::SortSwatches<panelcommands::kGlobalSet, 1>},
        {panelcommands::kFirstGlobalSort + 2, &panelcommands::SortSwatches<panelcommands::kGlobalSet, 2>},
        {panelcommands::kFirstGlobalSort + 3, &panelcommands::SortSwatches<panelcommands::kGlobalSet, 3>},
        {panelcommands::kFirstGlobalSort + 4, &panelcommands::SortSwatches<panelcommands::kGlobalSet, 4>},
        {panelcommands::kFirstGlobalSort + 5, &panelcommands::SortSwatches<panelcommands::kGlobalSet, 5>},
        {panelcommands::kFirstGlobalSort + 6, &panelcommands::SortSwatches<panelcommands::kGlobalSet, 6>},
        {panelcommands::kFirstLocalSort + 0, &panelcommands::SortSwatches<panelcommands::kLocalSet, 0>},
        {panelcommands::kFirstLocalSort + 1, &panelcommands::SortSwatches<panelcommands::kLocalSet, 1>},
        {panelcommands::kFirstLocalSort + 2, &panelcommands::SortSwatches<panelcommands::kLocalSet, 2>},
        {panelcommands::kFirstLocalSort + 3, &panelcommands::SortSwatches<panelcommands::kLocalSet, 3>},
        {panelcommands::kFirstLocalSort + 4, &panelcommands::SortSwatches<panelcommands::kLocalSet, 4>},
        {panelcommands::kFirstLocalSort + 5, &panelcommands::SortSwatches<panelcommands::kLocalSet, 5>},
        {panelcommands::kFirstLocalSort + 6, &panelcommands::SortSwatches<panelcommands::kLocalSet, 6>},

        // --- Tracing ---
        {panelcommands::kToggleAutoTrace, &panelcommands::ToggleSwitch<msgTracingAutoTrace, panelcommands::kSetAutoTrace, true, false>},
        {panelcommands::kToggleTraceVisibility, &panelcommands::ToggleSwitch<msgTracingVisibility, panelcommands::kSetTraceVisibility, true, false>},
        {panelcommands::kLoadTracingImage,
         [](CQK3UIManager& ui, int64_t, gCCmdTarget*) { return ui.LoadTracingImage(nullptr); }},
        {panelcommands::kClearTracingImage,
         [](CQK3UIManager& ui, int64_t, gCCmdTarget* target)
         {
             (void)ui.SetBackboneData(msgClearTracingImage, target, 0);
             // Runs even when the request failed, since its result is dropped; the layer group
             // command, by contrast, calls Script only after a request that answered 0.
             ui.Script(panelcommands::kClearTracingImage);
             return 0L;
         }},
        {panelcommands::kConvertTracingToPaint,
         [](CQK3UIManager& ui, int64_t, gCCmdTarget* target)
         {
             (void)ui.SetBackboneData(panelcommands::msgConvertTracingToPaint, target, int64_t(CurrentLayer(ui)));
             // The layer painted into is the current one, even if a layer popup is open on
             // another, because CurrentLayer is asked directly and not LayerIndex.
             ui.Script(panelcommands::kConvertTracingToPaint);
             return 0L;
         }},
        {panelcommands::kResetTracingScale, &panelcommands::ResetTracingScale},
        {panelcommands::kFirstTracingScale + 0, &panelcommands::SetTracingScale<0>},
        {panelcommands::kFirstTracingScale + 1, &panelcommands::SetTracingScale<1>},
        {panelcommands::kFirstTracingScale + 2, &panelcommands::SetTracingScale<2>},
        {panelcommands::kFirstTracingScale + 3, &panelcommands::SetTracingScale<3>},
        {panelcommands::kFirstTracingScale + 4, &panelcommands::SetTracingScale<4>},

        // --- Stencils, stickers, presets ---
        {panelcommands::kLoadStencil,
         [](CQK3UIManager& ui, int64_t, gCCmdTarget*)
         {
             // A fresh record for each use: only the kind is set and the other fields keep their
             // defaults. It lives until the lambda returns, so LoadStencil may use it only during
             // the call.
             CFrisketConstructionInfo stencil;
             stencil.m_nKind = CFrisketConstructionInfo::kStencil;
             return ui.LoadStencil(&stencil);
         }},
        {panelcommands::kLoadRuler,
         [](CQK3UIManager& ui, int64_t, gCCmdTarget*)
         {
             CFrisketConstructionInfo ruler;
             // The kind is all that sets the ruler, guide and stencil commands apart, so it has to
             // be set before LoadStencil is called.
             ruler.m_nKind = CFrisketConstructionInfo::kRuler;
             return ui.LoadStencil(&ruler);
         }},
        {panelcommands::kLoadGuide,
         [](CQK3UIManager& ui, int64_t, gCCmdTarget*)
         {
             CFrisketConstructionInfo guide;
             guide.m_nKind = CFrisketConstructionInfo::kGuide;
             // What LoadStencil answers is passed on as the command's own result, as in the two
             // rows above, whereas the pane commands answer 0 whatever happens.
             return ui.LoadStencil(&guide);
         }},
        {panelcommands::kHideStencils, &panelcommands::SetStencilsShown<0>},
        {panelcommands::kShowStencils, &panelcommands::SetStencilsShown<1>},
        {panelcommands::kRemoveStencils, [](CQK3UIManager& ui, int64_t, gCCmdTarget* target)
         { return ui.ExecuteTier2Command(panelcommands::kRemoveSpecificStencil, 0, target); }},
        {panelcommands::kCreateRuler, [](CQK3UIManager& ui, int64_t, gCCmdTarget* target)
         { return ui.ExecuteTier2Command(panelcommands::kCreateRulerAtPoint, 0, target); }},
        {panelcommands::kAddStencilCategory, [](CQK3UIManager& ui, int64_t, gCCmdTarget*)
         { return ui.ShowCategoryPrompt(panelcommands::kAddStencilCategory); }},
        {panelcommands::kAddStickerCategory, [](CQK3UIManager& ui, int64_t, gCCmdTarget*)
         { return ui.ShowCategoryPrompt(panelcommands::kAddStickerCategory); }},
        {panelcommands::kCreateStickerSheet, &panelcommands::CreateStickerSheet},
        {panelcommands::kCreateNewPreset, &panelcommands::CreateNewPreset},
        {panelcommands::kAddPresetCategory, [](CQK3UIManager& ui, int64_t, gCCmdTarget*)
         { return ui.ShowCategoryPrompt(panelcommands::kAddPresetCategory); }},
    };
    // The length is taken from the array, so a row can be added or removed without a count to keep
    // in step.
    return {kRows, std::size(kRows)};
}
