#pragma once
#include <cstdint>

// The ids of the messages and data requests that pass between modules
// (gCCmdTarget::ProcessData and the SetUIData/SetBackboneData family). One
// list for the whole program, so that an id has one name wherever it is sent
// or handled; each takes the name its handler knows it by.

// --- Backbone: the document and its history ---
// Undo one step (DoUndoRedo with 1); ignored while the canvas is busy.
inline constexpr uint32_t msgUndo = 0xFF000007;
// Redo one step (DoUndoRedo with 0); ignored while the canvas is busy.
inline constexpr uint32_t msgRedo = 0xFF000008;
// Set, no data: an undo or redo step begins; the stencil manager merges its
// temporary stencil layer first.
inline constexpr uint32_t msgUndoReplayBegins = 0xFF001082;
// Set, the canvas as data, value a layer index: an undo or redo step has put
// an area of that layer back and rendered it (its thumbnail is redrawn).
inline constexpr uint32_t msgUndoAreaRestored = 0xFF001081;
// Set: the document has changed since it was saved.
inline constexpr uint32_t msgDocumentModified = 0xFF00000D;
// Set, value: a tool type. That tool becomes the current tool.
inline constexpr uint32_t msgSelectTool = 0xFF000034;
// Set, with the layer (or the layer manager) as data: the layers changed and
// the canvas re-renders its whole composite image. To the interface with
// value 1: the layer list changed and the layer pane rebuilds its entries.
inline constexpr uint32_t msgCanvasRefresh = 0xFF001001;
// Set and get: the canvas info (a CCanvasInfo) of the document or of one
// layer; set applies the record, get fills it.
inline constexpr uint32_t msgCanvasInfo = 0xFF001006;
// Get: whether an undo step is possible (1) or not (0).
inline constexpr uint32_t msgCanUndo = 0xFF00107E;
// Get: whether a redo step is possible.
inline constexpr uint32_t msgCanRedo = 0xFF00107F;
// Get: whether moves by whole cells are on (1) or off (0); the value
// argument is the address of a 32-bit value that receives the answer.
inline constexpr uint32_t msgXFormWholePixelMoves = 0xFF00113D;
// Set and get: whether the resource object given as data is one the
// document's resource pool holds or one of the application's shared
// resources; the value is the address of an int64_t that receives 1 or 0.
inline constexpr uint32_t msgResourceHeld = 0xFF001027;
// Set and get: the folder for scratch files (a gCFolderRef); an empty
// reference means "none chosen", and the system's temporary folder serves.
inline constexpr uint32_t msgScratchFolder = 0xFF001189;

// --- Backbone: the document's paper ---
// Set: the value is the address of a CPixel; it becomes the colour the
// canvas panes offer for resetting the paper colour, made opaque. Get: the
// colour is written there.
inline constexpr uint32_t msgDefaultPaperColour = 0xFF001145;
// Set and get alike, no data: the paper no longer matches a named canvas
// preset, so the preset name is cleared.
inline constexpr uint32_t msgCanvasPresetChanged = 0xFF001146;
// The value is the address of a CColouredPaperInfo. Set: the document's
// coloured paper becomes a copy of it, image included. Get: it is filled
// from the document's, the image pointer shared.
inline constexpr uint32_t msgColouredPaper = 0xFF001181;
// The value is the address of a CImage pointer. Set: the document takes a
// copy of that image as its coloured paper (none for null). Get: the pointer
// is written there.
inline constexpr uint32_t msgColouredPaperImage = 0xFF001182;
// The value is the address of a float: the coloured paper's scale slider.
inline constexpr uint32_t msgColouredPaperScale = 0xFF001183;
// The value is the address of two floats: the coloured paper's offset.
inline constexpr uint32_t msgColouredPaperOffset = 0xFF001184;
// The value is the address of a float: the coloured paper's opacity, 0 .. 1.
inline constexpr uint32_t msgColouredPaperOpacity = 0xFF001185;
// Set, with a CColouredPaperInfo as data: the document's coloured paper
// becomes it, its image replaced when the value is non-zero; no undo is
// recorded (the undo replay sends it). Get: nothing.
inline constexpr uint32_t msgApplyColouredPaper = 0xFF001186;

// Set, value: the address of a long holding a layer index. That layer
// becomes the active layer of the current document.
inline constexpr uint32_t msgSetActiveLayer = 0xFF001004;

// --- The canvas: requests it answers (through the backbone, which hands
// them on to it) and notices it sends ---
// Set, value the address of a CProjectInfo: a new, opened or imported
// painting; the canvas makes its project from it.
inline constexpr uint32_t msgCreateProject = 0xFF000002;
// Get, value the address of a CProjectInfo pointer: the open painting's
// description, null when there is none.
inline constexpr uint32_t msgGetProjectInfo = 0xFF000005;
// To the interface, value the address of a CTabletPoint: a stroke sample.
inline constexpr uint32_t msgStrokePoint = 0xFF00000F;
// To the interface: a stroke is about to start; a non-zero answer cancels it.
inline constexpr uint32_t msgStrokeStarting = 0xFF000010;
// Value a layer index: that layer changed (its thumbnail is redrawn and the
// painting is marked as changed). The canvas sends the index of a layer it
// rendered for msgRenderArea, and -1 when a stroke has ended; only -1 means
// a stroke ended.
inline constexpr uint32_t msgLayerChanged = 0xFF000011;
// A press at the stylus's current place, as if the canvas widget had been
// pressed there.
inline constexpr uint32_t msgPressAtStylus = 0xFF000017;
// One zoom step out or in.
inline constexpr uint32_t msgZoomOut = 0xFF000021;
inline constexpr uint32_t msgZoomIn = 0xFF000022;
// Set, value the open stream (a gCFile) holding a tracing image: the tracing
// manager reads it.
inline constexpr uint32_t msgLoadTracingImage = 0xFF000027;
// Value 0 off, 1 on, 2 toggle: the tracing image's visibility.
inline constexpr uint32_t msgTracingVisibility = 0xFF000029;
// The tracing image is removed.
inline constexpr uint32_t msgClearTracingImage = 0xFF00002C;
// The canvas forgets its current tool.
inline constexpr uint32_t msgForgetTool = 0xFF000035;
// Value the address of a gCRect of document pixels, data a layer or null:
// the canvas renders that area, and tells the layer's change.
inline constexpr uint32_t msgRenderArea = 0xFF00100C;
// Value the address of a CImage: the composite image is scaled into it.
inline constexpr uint32_t msgStretchComposite = 0xFF001054;
// The value is the address of a float. Set: the view scale (screen pixels
// per document pixel) or the view rotation (turns) becomes it. Get: it
// receives the scale or rotation.
inline constexpr uint32_t msgSetViewScale = 0xFF001066;
inline constexpr uint32_t msgSetViewRotation = 0xFF001067;
// Set, value the address of a gCPoint: the view scrolls by it, copying what
// the window shows.
inline constexpr uint32_t msgDirectBlitView = 0xFF001068;
// The value is the address of a gCRPoint, converted in place: window to
// document, or document to the canvas widget's coordinates.
inline constexpr uint32_t msgTranslatePoint = 0xFF001069;
inline constexpr uint32_t msgUnTranslatePoint = 0xFF00106A;
// The value is the address of a long: set or get the view's mirror flags.
inline constexpr uint32_t msgFlipHorizontal = 0xFF00106B;
inline constexpr uint32_t msgFlipVertical = 0xFF00106C;
// The view turns by half a turn.
inline constexpr uint32_t msgTurnViewHalf = 0xFF00106D;
// The view is fitted to the window, unturned and unmirrored.
inline constexpr uint32_t msgFitView = 0xFF00106E;
// Get, value the address of the tool store pointer: the store of all tools.
inline constexpr uint32_t msgGetToolStore = 0xFF00106F;
// Set, value the address of an SDocResize: the document is resized.
inline constexpr uint32_t msgResizeDocument = 0xFF00107B;
// The value is the address of a float. To a tool: set, the tool's size
// takes it; get, it receives the size. To the backbone, get: the current
// tool's size.
inline constexpr uint32_t msgToolSize = 0xFF000025;
// Value the address of an SLayerExport: a layer lit into the record's image,
// or the layers' channels.
inline constexpr uint32_t msgExportLayerImage = 0xFF001018;
inline constexpr uint32_t msgExportChannels = 0xFF001019;
// Value the address of a CImage: the image becomes a new layer. The sender
// keeps and frees the image; 2 answers an image that left nothing visible.
inline constexpr uint32_t msgImportImage = 0xFF00101A;
// Value a layer type (0 paint, 4 text, 5 sticker): a new layer of that type
// is added above the active one and becomes active.
inline constexpr uint32_t msgAddLayerOfType = 0xFF001034;
// No data: the current tool's settings changed.
inline constexpr uint32_t msgToolSettingsChanged = 0xFF001055;
// Value the address of a record {uint32 setting id, float value} (a sender's
// further words are not read). Set: the setting takes the value, and the
// interface hears of the change unless it is the size; get: the value
// receives the setting. Sent to the backbone with the tool as data, it
// reaches the current tool and its symmetry copies.
inline constexpr uint32_t msgToolProperty = 0xFF001071;
// Value the address of a float 0 .. 1: the current metallicity.
inline constexpr uint32_t msgSetCurrentMetallicity = 0xFF001079;
// Value the address of a CPixel to fill, data the address of a document
// gCPoint: the colour the canvas shows there.
inline constexpr uint32_t msgSampleColour = 0xFF00107A;
// To the interface, value the SDocResize: the document was resized.
inline constexpr uint32_t msgDocumentResized = 0xFF00109F;
// A change was refused because the tool cannot work on the kind of layer;
// no data.
inline constexpr uint32_t msgToolNotForLayer = 0xFF0010CB;
// Value the address of a CStickerInstanceProp: a right click on a sticker.
inline constexpr uint32_t msgStickerRightClick = 0xFF0010F4;
// Value the address of a CPixel: the colour around the painting (the main
// window's root widget's background).
inline constexpr uint32_t msgBackdropColour = 0xFF001123;
// Get, value the address of a colour: the current colour.
inline constexpr uint32_t msgCurrentColour = 0xFF001170;
// Value the address of three floats red, green, blue, 0 .. 1: the current
// colour.
inline constexpr uint32_t msgSetCurrentColour = 0xFF001171;
// To the interface, value 1 anticlockwise, 0 clockwise: the document was
// turned by a quarter.
inline constexpr uint32_t msgDocumentTurned = 0xFF001180;
// Value 0 before and 1 after a change of the view: stencils and the
// selection outline hide meanwhile.
inline constexpr uint32_t msgViewChange = 0xFF001099;
// The selection commands of the canvas: select all, deselect all, invert,
// the active layer's alpha as the selection.
inline constexpr uint32_t msgSelectAll = 0xFF001115;
inline constexpr uint32_t msgDeselectAll = 0xFF001116;
inline constexpr uint32_t msgInvertSelection = 0xFF001117;
inline constexpr uint32_t msgAlphaToSelection = 0xFF001118;
// The value is the address of a CPixel or a float: the tint and the
// strength of the selection overlay.
inline constexpr uint32_t msgSelectionOverlayColour = 0xFF001119;
inline constexpr uint32_t msgSelectionOverlayOpacity = 0xFF00111A;
// The painting is cropped to the selection's extents.
inline constexpr uint32_t msgCropToSelection = 0xFF00111B;
// Get, value the address of a long: whether a selection is active.
inline constexpr uint32_t msgHasSelection = 0xFF00111C;
// Value the new flag: a selection became active or inactive.
inline constexpr uint32_t msgSelectionMaskChanged = 0xFF00111D;
// No data: the view is about to change (scale, rotation, origin, mirroring,
// project).
inline constexpr uint32_t msgViewAboutToChange = 0xFF00111E;
// Set, value the address of a gCRPoint: the selection tool moves the
// selection by it, in document units (the arrow keys' nudge).
inline constexpr uint32_t msgNudgeSelection = 0xFF00111F;
// Get, value the address of a canvas pointer: the document's canvas.
inline constexpr uint32_t msgGetCanvas = 0xFF001133;
// Get, value the address of a long: non-zero while the active layer is a
// text layer whose text is being edited (the layer manager answers).
inline constexpr uint32_t msgTextLayerEditing = 0xFF001031;
// Value the number 1: the hover handling runs again at the pointer's place.
inline constexpr uint32_t msgRefreshHover = 0xFF00113F;
// The value is the address of a long: whether the mouse wheel zooms only
// with Control held.
inline constexpr uint32_t msgWheelZoomNeedsControl = 0xFF001156;
// The value is the address of a gCPoint. Set: the view's top-left corner
// moves there and the view is kept reachable. Get: it receives the corner.
inline constexpr uint32_t msgSetViewOrigin = 0xFF003023;

// --- The tools: what every tool answers in its ProcessData ---
// Value the address of a gCArray<CToolProperty*>: the tool appends its
// settings; the caller owns and deletes them.
inline constexpr uint32_t msgToolPropertyList = 0xFF001070;
// As msgToolProperty, without telling the interface.
inline constexpr uint32_t msgToolPropertyQuiet = 0xFF001072;
// The tool's weight, blend mode, merge parameters and input effects go back
// to their defaults.
inline constexpr uint32_t msgResetTool = 0xFF001073;
// To the interface, with the tool as data and a setting id as value: the
// tool's settings list changed shape (a switch added or removed settings)
// and is to be built again.
inline constexpr uint32_t msgToolPropertiesChanged = 0xFF001074;
// The colour the tool paints with changed (the value a CPixel, not read):
// the head is emptied at the next stroke.
inline constexpr uint32_t msgToolColourChanged = 0xFF000013;
// The backbone's colour state changed; to a tool, as msgToolColourChanged.
inline constexpr uint32_t msgColourChanged = 0xFF00116E;
// Value the address of a float: it receives the head's width in document
// pixels at size 0, and at size 1.
inline constexpr uint32_t msgToolSizeLowLimit = 0xFF000015;
inline constexpr uint32_t msgToolSizeHighLimit = 0xFF000016;
// Value the address of a CBlendingProfile::CBlendingProfileTable. Set: the
// tools' colour-mixing profile takes the nine colours; get: they are copied
// out.
inline constexpr uint32_t msgBlendProfileTable = 0xFF001131;
// Value the address of an int32_t: set, the real-blending switch of the
// tools' colour-mixing profile takes it; get, it receives the switch.
inline constexpr uint32_t msgRealBlending = 0xFF001132;
// Value the address of a record {int32 tool type, int32 input type, uint32
// setting id, float amount}, answered only by a tool of that type. Set: the
// input effect on that setting takes the amount; get: the amount receives
// the effect, -2 when the input does not drive the setting.
inline constexpr uint32_t msgToolInputEffect = 0xFF00118A;
// Get, value the address of a CToolBaseFace::SToolRequest: the backbone's
// tool of the requested type.
inline constexpr uint32_t msgGetTool = 0xFF001103;

// --- The tools: what a tool sends ---
// To the interface, no data: a setting of the tool was changed. A tool
// preset that is applied sends it too, with itself (as a
// CQK3ToolPresetFace*) as the data.
inline constexpr uint32_t msgToolSettingsModified = 0xFF001110;
// To the interface, the tool as data and the address of an int32_t flag as
// value: the tool's auto-clean state.
inline constexpr uint32_t msgAutoCleanState = 0xFF000012;

// --- Interface ---
// The active layer changed; the value is its index. The layer pane moves its
// selection there.
inline constexpr uint32_t msgActiveLayerChanged = 0xFF001005;
// No data. Something is about to change the layers, the selection or the
// stencils: the stencil manager makes pending masked paint final through the
// current mask first.
inline constexpr uint32_t msgEndPendingEdits = 0xFF0010AB;
// A change was refused because the layer, or its group, is hidden; no data.
inline constexpr uint32_t msgLayerHidden = 0xFF0010C6;
// A change was refused because the selection selects nothing; no data.
inline constexpr uint32_t msgNothingSelected = 0xFF0010C7;
// An undo record was written, replayed or dropped; the data is the undo
// manager. The interface refreshes its undo and redo controls.
inline constexpr uint32_t msgUndoStateChanged = 0xFF001080;
// A change of a layer was refused by one of its locks; no data. The main
// window shows its no-paint icon.
inline constexpr uint32_t msgLayerLocked = 0xFF0010CD;

// The layer at the index (the value) is gone from the stack; the data is the
// layer manager. To the layer manager as a command: delete that layer.
inline constexpr uint32_t msgDeleteLayer = 0xFF001011;

// --- Interface: the stencils, which the stencil manager holds ---
// Get: the number of stencils; the value is the address of an int32_t that
// receives it.
inline constexpr uint32_t msgFrisketCount = 0xFF0010A5;
// Get: the stencil at an index; the value is the address of an
// SFrisketAtIndex, whose widget receives the stencil (null out of range).
inline constexpr uint32_t msgFrisketAtIndex = 0xFF0010A6;
// Get: the stencil with an id; the value is the address of an
// SFrisketById, whose widget receives the stencil (null when none has it).
inline constexpr uint32_t msgFrisketById = 0xFF0010A7;
// Set, no data: the set of stencils changed.
inline constexpr uint32_t msgFrisketsChanged = 0xFF0010B1;
// To the backbone. Set, value the address of an SFrisketFromLayer: make a
// stencil from the layer at its index; its widget receives the stencil.
inline constexpr uint32_t msgMakeFrisketFromLayer = 0xFF0010A0;

// --- The application object ---
// A progress indicator opens, shows, moves and closes (gCProgress); a
// non-zero answer to opening or showing cancels it.
inline constexpr uint32_t msgProgressOpen = 0xF1000300;
inline constexpr uint32_t msgProgressShow = 0xF1000301;
inline constexpr uint32_t msgProgressPosition = 0xF1000302;
inline constexpr uint32_t msgProgressClose = 0xF1000303;
// Files to open after start-up; the value is the address of the list of
// their paths.
inline constexpr uint32_t msgOpenFiles = 0xF1000304;

// --- The widget toolkit ---
// A widget gained or lost the keyboard focus; the widget as data. Sent by
// the window's root widget through the application object.
inline constexpr uint32_t msgFocusGained = 0xF0000000;
inline constexpr uint32_t msgFocusLost = 0xF0000001;
// Return or Escape in a text editor; the editor as data.
inline constexpr uint32_t msgEditorReturn = 0xF0000003;
inline constexpr uint32_t msgEditorEscape = 0xF0000004;
// A left, middle or right press that no widget of the open modal subtree
// claimed; to the top modal widget.
inline constexpr uint32_t msgUnclaimedButtonDownL = 0xF0000005;
inline constexpr uint32_t msgUnclaimedButtonDownM = 0xF0000006;
inline constexpr uint32_t msgUnclaimedButtonDownR = 0xF0000007;
// Cut, copy and paste, to text editors.
inline constexpr uint32_t msgEditCut = 0xF000000A;
inline constexpr uint32_t msgEditCopy = 0xF000000B;
inline constexpr uint32_t msgEditPaste = 0xF000000C;
// A transform widget's scale or rotation is about to change; a non-zero
// answer refuses.
inline constexpr uint32_t msgTransformScaleChanging = 0xF0000200;
inline constexpr uint32_t msgTransformRotationChanging = 0xF0000201;
// A palette window moved, its drag begins, its drag ended.
inline constexpr uint32_t msgPaletteMoved = 0xF0000280;
inline constexpr uint32_t msgPaletteDragBegins = 0xF0000281;
inline constexpr uint32_t msgPaletteDragEnded = 0xF0000282;
// To a table's (or rich-text editor's) command target: rows or row heights
// changed, columns or size changed, it scrolled.
inline constexpr uint32_t msgTableRowsChanged = 0xF0100001;
inline constexpr uint32_t msgTableColumnsChanged = 0xF0100002;
inline constexpr uint32_t msgTableScrolled = 0xF0100003;
// To a table's command target: the selection changed, a cell is about to be
// clicked, a cell was clicked.
inline constexpr uint32_t msgTableSelectionChanged = 0xF0100005;
inline constexpr uint32_t msgTableCellClicking = 0xF0100006;
inline constexpr uint32_t msgTableCellClicked = 0xF0100007;
// The global light list changed.
inline constexpr uint32_t msgLightsChanged = 0xF1000100;

// --- Backbone requests (CVTLBackbone::ProcessData) ---
// Ids the lists above already name keep those names: 0xFF000002
// msgCreateProject (a new painting), 0xFF000005 msgGetProjectInfo,
// 0xFF00000D msgDocumentModified (set modified), 0xFF000011
// msgLayerChanged (a stroke ended), 0xFF000012 msgAutoCleanState,
// 0xFF000035 msgForgetTool, 0xFF00106F msgGetToolStore, 0xFF001079
// msgSetCurrentMetallicity, 0xFF00107B msgResizeDocument, 0xFF001099
// msgViewChange, 0xFF00116E msgColourChanged, 0xFF001170 msgCurrentColour,
// 0xFF001171 msgSetCurrentColour, 0xFF001001 msgCanvasRefresh.
// Any flag: the filter plug-in host is made (the print manager sets the
// printer up when it is first used).
inline constexpr uint32_t msgSetupPrinting = 0xFF000001;
// Value the address of a CProjectInfo: save, open (the result is the
// open's), export the composite (value the address of a gCFRef).
inline constexpr uint32_t msgSaveProject = 0xFF000003;
inline constexpr uint32_t msgOpenProject = 0xFF000004;
inline constexpr uint32_t msgExportImage = 0xFF000006;
// Value non-zero: page setup; 0: print.
inline constexpr uint32_t msgPrint = 0xFF000009;
// Set and get, value the address of an int32_t: the modified flag.
inline constexpr uint32_t msgModified = 0xFF00000E;
// Set, value the address of a CImage: the image replaces the paint of the
// active paint layer, stretched to the painting (the painting made of an
// imported image). The sender keeps the image.
inline constexpr uint32_t msgLoadPaintImage = 0xFF000037;
// Set and get, value the address of a float: the global pressure weight
// (0 .. 1), the current tool's weight.
inline constexpr uint32_t msgPressureWeight = 0xFF000023;
inline constexpr uint32_t msgToolWeight = 0xFF000024;
// Tracing settings; a set marks the painting modified first.
inline constexpr uint32_t msgCloneSourceChanged = 0xFF000028;
inline constexpr uint32_t msgTracingTransformMode = 0xFF00002D;
// Get, value the address of an int32_t: the current tool's type, 0 without.
inline constexpr uint32_t msgCurrentToolType = 0xFF000036;
// Get, value the address of an int32_t: whether the tool can auto-clean.
inline constexpr uint32_t msgToolAutoCleanable = 0xFF001075;
// Set and get, value the address of an int32_t: the tablet's mouse mode.
inline constexpr uint32_t msgTabletMouseMode = 0xFF001076;
// Set and get, value the address of a float: the resolution (10 .. 6000
// dots per inch); value the address of an int32_t: the measurement unit.
inline constexpr uint32_t msgResolution = 0xFF00107C;
inline constexpr uint32_t msgUnits = 0xFF00107D;
// A stencil about to be transformed (kind 0, 1), loaded, made from a layer.
inline constexpr uint32_t msgProtectStencilTransform0 = 0xFF001083;
inline constexpr uint32_t msgProtectStencilTransform1 = 0xFF001084;
inline constexpr uint32_t msgProtectStencilLoaded = 0xFF001085;
inline constexpr uint32_t msgProtectStencilFromLayer = 0xFF001086;
// The update client: installer download, install, the automatic check.
inline constexpr uint32_t msgInstallerDownload = 0xFF00108F;
inline constexpr uint32_t msgInstallUpdate = 0xFF001090;
inline constexpr uint32_t msgAutoUpdateCheck = 0xFF001096;
// To the interface: the window title follows the painting.
inline constexpr uint32_t msgUpdateTitle = 0xFF001095;
// To the interface, no data: the painting's size or orientation changed.
inline constexpr uint32_t msgDocumentGeometryChanged = 0xFF0010A8;
// To the interface, no data: a new painting closes the reference panels
// and empties the toolbox.
inline constexpr uint32_t msgCloseReferences = 0xFF0010B5;
inline constexpr uint32_t msgClearToolbox = 0xFF0011A2;
// Set and get, value the address of an int32_t: the canvas lighting.
inline constexpr uint32_t msgCanvasLighting = 0xFF0010BF;
// Recent files: add and remove (value the address of a gCString), the
// count, one entry ({int32_t index; gCString text}), the limit (0 .. 100),
// empty the list.
inline constexpr uint32_t msgAddRecentFile = 0xFF0010C0;
inline constexpr uint32_t msgRemoveRecentFile = 0xFF0010C1;
inline constexpr uint32_t msgRecentFileCount = 0xFF0010C2;
inline constexpr uint32_t msgRecentFile = 0xFF0010C3;
inline constexpr uint32_t msgRecentFileLimit = 0xFF0010C4;
inline constexpr uint32_t msgEmptyRecentFiles = 0xFF0010C5;
// Get, value the address of a tool pointer: the current tool.
inline constexpr uint32_t msgCurrentTool = 0xFF0010FF;
// Set, value 0: the tool's settings were loaded from a stylus state.
inline constexpr uint32_t msgToolSettingsLoaded = 0xFF001100;
// Get, value the address of an int32_t: whether the tool has a size.
inline constexpr uint32_t msgToolHasSize = 0xFF001102;
// To the interface, value 0: the transform overlay hides.
inline constexpr uint32_t msgTransformOverlayVisible = 0xFF001135;
// The version check, stopping transfers, whether a restart painting
// exists, and recovering it (value 1 reopens, 0 does not).
inline constexpr uint32_t msgCheckVersion = 0xFF001150;
inline constexpr uint32_t msgAbortTransfers = 0xFF001151;
inline constexpr uint32_t msgRestartPaintingExists = 0xFF001154;
inline constexpr uint32_t msgRecoverRestartPainting = 0xFF001155;
// Set and get, value the address of the record: the whole colour state,
// then the main and the secondary colour as a point, as red, green, blue,
// as hue, lightness, saturation, as alpha and as a pixel.
inline constexpr uint32_t msgColourState = 0xFF00116F;
inline constexpr uint32_t msgMainColourHLS = 0xFF001172;
inline constexpr uint32_t msgMainColourAlpha = 0xFF001173;
inline constexpr uint32_t msgMainColourPixel = 0xFF001174;
inline constexpr uint32_t msgSecondaryColour = 0xFF001175;
inline constexpr uint32_t msgSecondaryColourRGB = 0xFF001176;
inline constexpr uint32_t msgSecondaryColourHLS = 0xFF001177;
inline constexpr uint32_t msgSecondaryColourAlpha = 0xFF001178;
inline constexpr uint32_t msgSecondaryColourPixel = 0xFF001179;
// Value 0: a quarter turn clockwise; any other: anticlockwise.
inline constexpr uint32_t msgRotatePainting90 = 0xFF00117F;
// Set and get, value the address of an int32_t: the move tool's mode.
inline constexpr uint32_t msgMoveToolMode = 0xFF001187;
// Per-stylus settings: the state array, remove, assign, clear (value the
// stylus id), find ({uint64_t id; state pointer}), the current id, the
// switch; notices of a new stylus, an updated one and loaded states.
inline constexpr uint32_t msgStylusStates = 0xFF00118B;
inline constexpr uint32_t msgRemoveStylus = 0xFF00118D;
inline constexpr uint32_t msgAssignToStylus = 0xFF00118E;
inline constexpr uint32_t msgClearStylusSettings = 0xFF00118F;
inline constexpr uint32_t msgFindStylusState = 0xFF001190;
inline constexpr uint32_t msgNewStylus = 0xFF001191;
inline constexpr uint32_t msgStylusUpdated = 0xFF001192;
inline constexpr uint32_t msgCurrentStylusID = 0xFF001193;
inline constexpr uint32_t msgStylusStatesLoaded = 0xFF001194;
inline constexpr uint32_t msgPerStylusSettings = 0xFF001195;
// Stored generations: the limit (0 .. 26), advance, count, load.
inline constexpr uint32_t msgGenerationLimit = 0xFF0011A3;
inline constexpr uint32_t msgAdvanceGeneration = 0xFF0011A4;
inline constexpr uint32_t msgGenerationCount = 0xFF0011A5;
inline constexpr uint32_t msgLoadGeneration = 0xFF0011A6;
// To the backbone itself, value the canvas (0 for none): the canvas changed.
inline constexpr uint32_t msgCanvasChanged = 0xFF001007;
inline constexpr uint32_t msgCancelDownload = 0xFF0F0014;
// Value the address of an int32_t: set or get the tracing image's automatic
// tracing switch.
inline constexpr uint32_t msgTracingAutoTrace = 0xFF00002A;
// Get, value the address of a CImage pointer: it receives the tracing image
// (null when there is none); the image stays the tracing manager's.
inline constexpr uint32_t msgTracingImage = 0xFF00002B;
// Value the address of a float: the tracing image's opacity, scale and a
// third setting of its own; set or get.
inline constexpr uint32_t msgTracingOpacity = 0xFF00002E;
inline constexpr uint32_t msgTracingScale = 0xFF00002F;
inline constexpr uint32_t msgTracingExtra = 0xFF000030;
// Value the address of a gCPoint: set or get the tracing image's offset.
inline constexpr uint32_t msgTracingOffset = 0xFF000031;
// Value the address of a gCString: set or get the tracing image's file name.
inline constexpr uint32_t msgTracingPath = 0xFF000032;
// To the interface, no data: a new document is about to replace the
// current one.
inline constexpr uint32_t msgNewDocumentPending = 0xFF00109D;
// To the interface. Get, value the address of an int32_t: the number of open
// reference panels. Get, value the address of an SReferenceAtIndex: the
// panel at its index (null when there is none).
inline constexpr uint32_t msgReferenceCount = 0xFF0010B3;
inline constexpr uint32_t msgReferenceAtIndex = 0xFF0010B6;
// Data the stream standing at a stored block's body, value the body's
// length: open a reference panel, a scrap reference, a sub-canvas reference
// or a stencil from it.
inline constexpr uint32_t msgLoadReference = 0xFF0010B7;
inline constexpr uint32_t msgLoadScrapReference = 0xFF0010BD;
inline constexpr uint32_t msgLoadSubCanvasReference = 0xFF0010BE;
inline constexpr uint32_t msgLoadFrisket = 0xFF0010AA;
// Set, data the reference panel (a CQK3ReferencePanelFace): it moved, grew,
// turned or its picture moved inside it (thumbnails follow).
inline constexpr uint32_t msgReferenceChanged = 0xFF0010B8;
// UI data, data the reference panel, value 1 shown or 0 hidden.
inline constexpr uint32_t msgReferenceVisibility = 0xFF0010BB;
// Set, value a CImage: a reference panel made around that picture.
inline constexpr uint32_t msgCreateReferenceFromImage = 0xFF0010BC;
// From the symmetry manager to the tools, flag non-zero when set: symmetry
// was switched on or off, its kind changed, its segment count changed.
inline constexpr uint32_t msgSymmetryUse = 0xFF001166;
inline constexpr uint32_t msgSymmetryKind = 0xFF001167;
inline constexpr uint32_t msgSymmetrySegments = 0xFF001168;
// The filter plug-in host's menu data, asked through the backbone. Get,
// value the address of an int32_t: the number of filter categories (the
// host scans its folders first when it has not yet).
inline constexpr uint32_t msgFilterCategoryCount = 0xFF0010D3;
// Get, value the address of an SFilterCategory: the category's name and
// filter count.
inline constexpr uint32_t msgFilterCategory = 0xFF0010D4;
// Get, value the address of an SFilterEntry: the filter's name, id and
// hidden flag.
inline constexpr uint32_t msgFilterEntry = 0xFF0010D5;
// Value the address of a CPluginFilterStartInfo. Get: the id of the filter
// applied last (-1 when none); set: applies the filter.
inline constexpr uint32_t msgApplyFilter = 0xFF0010D6;
// The plug-in host to the layer manager (through the backbone), value the
// address of a CPluginFilterTargetInfo: prepare the layer's filter buffers
// and complete the record; then, after the run (0xFF0010D9), write the
// result back (a width or height below 1 asks for the layer as it was).
inline constexpr uint32_t msgPrepareFilterTarget = 0xFF0010D7;
// To the layer manager while a filter plug-in runs, value the address of a
// CPluginFilterTargetImageData; flag set: the buffer's pixels go into the
// document, else the document's into the buffer.
inline constexpr uint32_t msgFilterImageData = 0xFF0010D8;
inline constexpr uint32_t msgPostFilter = 0xFF0010D9;
// Text layers. To the backbone, data and value the layer: record the text
// layer in the undo log before its text or placement changes.
inline constexpr uint32_t msgTextLayerUndoRequest = 0xFF001087;
// To a text layer: a key while it is edited (value the key code), the cursor
// query (value the address of an int32_t answer), then the property
// messages, value the address of the value (flag set: apply, else answer):
// bold, underline, italics (int32_t), font size (float), colour (CPixel),
// metallic amount (float 0 .. 1), font (CRichTextFont), alignment (int32_t)
// and every setting at once (STextLayerSettings, set only).
inline constexpr uint32_t msgTextKey = 0xFF0010DC;
inline constexpr uint32_t msgTextCursorQuery = 0xFF0010DD;
inline constexpr uint32_t msgTextBold = 0xFF0010DE;
inline constexpr uint32_t msgTextUnderline = 0xFF0010DF;
inline constexpr uint32_t msgTextItalics = 0xFF0010E0;
inline constexpr uint32_t msgTextFontSize = 0xFF0010E1;
inline constexpr uint32_t msgTextColour = 0xFF0010E2;
inline constexpr uint32_t msgTextMetallic = 0xFF0010E3;
inline constexpr uint32_t msgTextFont = 0xFF0010E4;
inline constexpr uint32_t msgTextAlignment = 0xFF0010E5;
inline constexpr uint32_t msgTextAllSettings = 0xFF0010E6;
// Between a text layer, the backbone and the text tool, data the layer and
// value the address of an STextLayerSettings: the settings of the selection.
inline constexpr uint32_t msgTextLayerSettings = 0xFF0010E7;
// To a text layer: stop editing.
inline constexpr uint32_t msgStopTextEditing = 0xFF001163;
// Backbone data, data the layer (null the document), value 0 discard or 1
// apply: the live transform of the layer ends.
inline constexpr uint32_t msgEndLiveTransform = 0xFF001021;
// UI request, data the layer: ask whether text and sticker layers may be
// rasterised for the transform; the answer comes back as
// msgRasteriseAnswer (1 rasterise and apply, 2 apply as they are, 0
// discard).
inline constexpr uint32_t msgAskRasterise = 0xFF001139;
inline constexpr uint32_t msgRasteriseAnswer = 0xFF00113A;
// From a preview canvas to the interface at the end of every brush preview
// (data the canvas): 1 when the watchdog cut the stroke short, else 0.
inline constexpr uint32_t msgPreviewTimedOut = 0xFF0010C8;
// To the tools (set flag non-zero): a reference panel is being deleted; the
// value is the panel, or 0 for every panel.
inline constexpr uint32_t msgDeleteReference = 0xFF0010B4;
// UI data, data the layer manager, value an index: layers were rasterised
// from that index up.
inline constexpr uint32_t msgLayersRasterised = 0xFF001030;
// Sent to every module when the interface settings are saved; the value is
// the gCStream the module appends its persistent data to.
inline constexpr uint32_t msgWritePersistentData = 0xFF001104;
// Backbone data, data the fill-texture manager, value the address of its
// current texture: the current fill texture changed.
inline constexpr uint32_t msgFillTextureChanged = 0xFF00117D;
// Backbone data, value the address of a variable holding a fill texture
// pointer; get (flag 0) receives the current one, set takes the variable's.
inline constexpr uint32_t msgFillTexture = 0xFF00117E;
// Backbone data, data the gradient manager, value the address of its
// current gradient: the current gradient changed.
inline constexpr uint32_t msgGradientChanged = 0xFF00117A;
// Backbone data, value the address of a variable holding a gradient
// pointer; get (flag 0) receives the current one (lent), set copies the
// variable's.
inline constexpr uint32_t msgCurrentGradient = 0xFF00117B;
// To a gradient requester (flag 1), data the interface, value the address
// of an array of gradient pointers lent for the call: the gradients of a
// chosen file.
inline constexpr uint32_t msgGradientsChosen = 0xFF00117C;

// The layer clipboard. To the interface: nothing to copy or nothing to
// paste. To the backbone: value the layer index, the clear-layer command.
inline constexpr uint32_t msgNothingToCopy = 0xFF0010C9;
inline constexpr uint32_t msgClearLayerCommand = 0xFF001012;

// --- Controls: what a control tells its target (data the control, flag 1)
// and what a target asks of a control. A target's answer of 2 to a press
// means it took the press over: the control does not track it. ---
// Left press on a button, before tracking; value the address of the press
// point (gCPoint, the root's coordinates).
inline constexpr uint32_t msgControlPressed = 0xFF00103A;
// A click: the left button released over the control after its press; value
// the address of the release point in the root's coordinates.
inline constexpr uint32_t msgControlClicked = 0xFF00103B;
// Right press; value the address of the press point.
inline constexpr uint32_t msgControlRightPressed = 0xFF00103C;
// A right click completed over the control; value the address of the
// release point.
inline constexpr uint32_t msgControlRightClicked = 0xFF00103D;
// One event of a gesture on the control; value the address of the event:
// the point in the control's parent and the state (0 begins, 1 goes on,
// above 1 ends).
inline constexpr uint32_t msgControlGesture = 0xFF001042;
// The pointer came onto the control, or left it; value 0.
inline constexpr uint32_t msgControlRolloverOn = 0xFF00103E;
inline constexpr uint32_t msgControlRolloverOff = 0xFF00103F;
// The user changed the control's value; value the address of a float (the
// value, 0 or 1 for toggles, or the chosen item's index).
inline constexpr uint32_t msgControlValueChanged = 0xFF001040;
// To a control: flag 1 sets its value from the float at the value's
// address, flag 0 writes its value there.
inline constexpr uint32_t msgControlValue = 0xFF001041;
// A slider that reports only at the end of a drag moved; value the address
// of the float value.
inline constexpr uint32_t msgControlDragValue = 0xFF001047;
// The workbench's size control changed its values; value their address.
inline constexpr uint32_t msgMeasureChanged = 0xFF001048;
// A text prompt's answer: data the prompt as the prompts' common base (a
// const CQK3PromptPane*), value the address of the text.
inline constexpr uint32_t msgPromptAccepted = 0xFF00105E;
// A yes/no dialog's answer to its asker: data the dialog, value 1 for the
// first button, 0 for the second, 2 for the third.
inline constexpr uint32_t msgYesNoAnswer = 0xFF00112C;
// UI data, value n from 0 to 6: the interface sound n plays when interface
// sounds are on (dialogs and prompts send 2 as they appear).
inline constexpr uint32_t msgPlaySound = 0xFF00001F;
// The save prompt's answers, to the interface through the backbone: save,
// don't save, cancel; value the action that waited for the answer (0
// quitting, 1 opening, 2 a new painting, 3 importing, 5 loading a script).
inline constexpr uint32_t msgSavePromptSave = 0xFF00001C;
inline constexpr uint32_t msgSavePromptDontSave = 0xFF00001D;
inline constexpr uint32_t msgSavePromptCancel = 0xFF00001E;
// The panel colour changed; value the address of the colour (a CPixel).
inline constexpr uint32_t msgPanelColour = 0xFF001120;
// A canvas preset chosen from the canvas preset menu, to the menu's target:
// value the address of the preset file's gCFRef.
inline constexpr uint32_t msgCanvasPresetFileChosen = 0xFF001126;
// The canvas picker's choice, to its target: data the picker, value the
// address of the chosen CQK3CanvasPreset.
inline constexpr uint32_t msgCanvasPickerChoice = 0xFF001143;
// To every registered object when the tool in hand changes: data the UI
// manager, value the address of an SGroupCommand (the tool group and the
// command now on in it).
inline constexpr uint32_t msgGroupCommand = 0xFF0010E8;
// An item of a popup menu was chosen: data the menu's id, value the item's
// id itself.
inline constexpr uint32_t msgPopupMenuChoice = 0xFF001124;
// The global panel scale changed: data the panel state manager, value the
// address of the new scale (a 32-bit real, 0.25 to 2). Every open pane that
// follows the global scale applies it to its root.
inline constexpr uint32_t msgGlobalPanelScale = 0xFF00112D;
// The global panel rotation changed: data the panel state manager, value the
// address of the new rotation in turns (a 32-bit real, 0 to 1).
inline constexpr uint32_t msgGlobalPanelRotation = 0xFF00112E;
// A scroll bar moved its content: value the content's new vertical
// position itself.
inline constexpr uint32_t msgScrollBarMoved = 0xFF001134;

// --- Panes ---
// Backbone data from a pane, data the pane: value 0 a pane appeared, 1 one
// was hidden. The backbone passes it on to the interface.
inline constexpr uint32_t msgPaneShownOrHidden = 0xFF00113F;
// Backbone data from a pane, data the pane, value 1: a workbench popup is
// about to show; a transform in progress ends.
inline constexpr uint32_t msgWorkbenchPopupShowing = 0xFF001136;
// To a pane's target, data the pane, value its panel id, flag 1: the pane
// is being removed and goes at the next idle step.
inline constexpr uint32_t msgPaneRemoved = 0xFF0010EA;
// Broadcast by the UI manager, data the object (as its gCCmdTarget), flag
// 1: a registered object left the manager's list (it is going away, or its
// pane was removed). Whoever keeps it as the one to answer forgets it, so
// that no answer goes through a pointer that will dangle.
inline constexpr uint32_t msgTargetGone = 0xFF001FF0;
// To the owner a pane docked into, data the pane, flag 1: the pane now lives
// in the owner's widget. A non-zero answer leaves it there without an owner.
inline constexpr uint32_t msgPaneDocked = 0xFF00112F;
// To the owner a pane left, data the pane, flag 1: the pane floats in a
// window of its own again.
inline constexpr uint32_t msgPaneUndocked = 0xFF001130;
// To every pane from the UI manager, no data: every panel is being deleted;
// a pane lets go of its widgets now.
inline constexpr uint32_t msgDeleteAllPanels = 0xFF0010E9;
// The application window has a new size: value the address of the size (a
// gCPoint).
inline constexpr uint32_t msgAppWindowResized = 0xFF00105A;

// --- Prompts ---
// A text prompt closed without OK, to an asker that asked to hear of it:
// data the prompt, value the address of the text as it stood.
inline constexpr uint32_t msgPromptCancelled = 0xFF00105F;

// --- Resource collections ---
// SetUIData from a collection, data the collection, value the number of
// favourites minus one: a favourite was added.
inline constexpr uint32_t msgFavouriteAdded = 0xFF001140;
// SetBackboneData from a collection, data the category, value its id: the
// category listed its folders again. The backbone passes it on to the
// interface, where resource panes reselect the category.
inline constexpr uint32_t msgCategoryListed = 0xFF001141;
// Broadcast by the UI manager after it rescanned the collections (data the
// manager): the resource panes build their tabs and pages again.
inline constexpr uint32_t msgCollectionsRescanned = 0xFF001160;

// --- Cursors ---
// The cursor id query, sent with GetUIData: data the widget under the
// pointer, value the address of an int32 cursor id preset to -1. Whoever
// owns the widget writes its cursor; the cursor manager answers for the
// canvas, after every pane.
inline constexpr uint32_t msgCursorIDQuery = 0xFF00105B;

// --- The pods ---
// Notices the layer pod follows: a layer's contents changed (value the
// layer index), and the same with the address of the index.
inline constexpr uint32_t msgLayerContentsChanged = 0xFF000038;
inline constexpr uint32_t msgLayerListChanged = 0xFF001010;
inline constexpr uint32_t msgLayerIndexChanged = 0xFF00100E;
// The reference images changed (the references pod counts them again).
inline constexpr uint32_t msgReferencesChanged = 0xFF0010BA;
// Backbone query, value the address of a CStickerManagerFace pointer: the
// sticker manager, null without one.
inline constexpr uint32_t msgStickerManager = 0xFF0010F7;
// Backbone request, no value: the sticker sheet collection was read again.
inline constexpr uint32_t msgStickerSheetsRescanned = 0xFF0010F2;
// To the tool presets pane, value the tool command: that tool's presets
// were read again.
inline constexpr uint32_t msgToolPresetsRescanned = 0xFF00115F;
// UI data: a sticker sheet's contents changed; value the address of its
// 16-byte id.
inline constexpr uint32_t msgStickerSheetChanged = 0xFF0010FD;
// To the UI manager: open the sticker import dialog (made the first time).
inline constexpr uint32_t msgStickerImport = 0xFF0010EB;

// --- Commands ---
// SetBackboneData from the UI manager before a command runs, data the
// manager: value 1 applies a transform in progress, 0 cancels it. The same
// request as msgWorkbenchPopupShowing, which applies it before a popup.
inline constexpr uint32_t msgEndTransform = msgWorkbenchPopupShowing;

// --- What the tier-2 commands send ---
// To the backbone, the layer stack. Get, value the address of a
// CLayerGroupProperties whose index is given: the layer's type and the
// group holding it.
inline constexpr uint32_t msgLayerGroupProperties = 0xFF00100B;
// To the interface, value a layer index: the layer pane brings that layer
// into view.
inline constexpr uint32_t msgRevealLayer = 0xFF00100D;
// Set and get, value the address of an SLayerProp: the layer's opacity (a
// real). The layer pod hears the same id as msgLayerIndexChanged.
inline constexpr uint32_t msgLayerOpacity = msgLayerIndexChanged;
// Set, value the address of an SLayerProp: the layer's visibility (a real,
// 0 hidden; -1 shows it alone).
inline constexpr uint32_t msgLayerVisibility = 0xFF00100F;
// Set, value the address of an SLayerProp {layer, 0, second}: merge the
// layer into the second, move it to the second position, copy it to there.
inline constexpr uint32_t msgMergeLayerDown = 0xFF001013;
inline constexpr uint32_t msgMoveLayer = 0xFF001014;
inline constexpr uint32_t msgCopyLayer = 0xFF001015;
// Set, value a group's layer index: its layers become one.
inline constexpr uint32_t msgMergeGroup = 0xFF001017;
// Set: every layer of the painting becomes one.
inline constexpr uint32_t msgMergeAllLayers = 0xFF001016;
// Set, value a layer index: the layer's selected pixels go to the clipboard
// and leave the layer (cut), go to it (copy), or leave the layer only
// (erase). Paste, no data: the clipboard becomes a new layer.
inline constexpr uint32_t msgClipboardCut = 0xFF00102E;
inline constexpr uint32_t msgClipboardCopy = 0xFF00101E;
inline constexpr uint32_t msgClipboardPaste = 0xFF00101F;
inline constexpr uint32_t msgEraseSelection = 0xFF00102F;
// Set and get, value the address of an SLayerProp: the blend and bump blend
// mode, as the string id of the mode's name.
inline constexpr uint32_t msgLayerBlendMode = 0xFF00101B;
inline constexpr uint32_t msgLayerBumpBlendMode = 0xFF00101C;
// Set and get, value the address of an SLayerProp holding the address of a
// gCString: the layer's name.
inline constexpr uint32_t msgLayerName = 0xFF00101D;
// Set, value a layer index (-1 every layer): a transform of it begins.
inline constexpr uint32_t msgTransformLayer = 0xFF001020;
// Set, value the address of an SLayerProp {group, 0, 1 open or 2 closed}.
inline constexpr uint32_t msgLayerGroupOpen = 0xFF001022;
// Set, value the address of an SLayerProp with a real flag: the layer's
// transparency, position and paint locks, and all of them.
inline constexpr uint32_t msgLayerLock = 0xFF001028;
inline constexpr uint32_t msgLayerPositionLock = 0xFF00102A;
inline constexpr uint32_t msgLayerPaintLock = 0xFF00102B;
inline constexpr uint32_t msgLayerLockAll = 0xFF00102C;
// Get, value the address of an SLayerProp: non-zero in the real when any of
// the four locks above is set.
inline constexpr uint32_t msgLayerAnyLock = 0xFF00102D;
// --- The layer pane's requests to the layer stack ---
// Get, value the address of a long: the number of layers.
inline constexpr uint32_t msgLayerCount = 0xFF001002;
// Set, value a layer index: the groups holding it open.
inline constexpr uint32_t msgOpenLayerParents = 0xFF001025;
// Get, value the address of an SLayerProp whose value receives the layer
// object (CLayerBase pointer) of the index.
inline constexpr uint32_t msgLayerByUID = 0xFF001035;
// Get and set, value the address of two longs (width, height): the size of
// every layer's thumbnail.
inline constexpr uint32_t msgLayerThumbnailSize = 0xFF001050;
// Set, value the address of a CPreviewUpdate: the layer renders its
// thumbnail into the record's image widget.
inline constexpr uint32_t msgLayerPreview = 0xFF001051;
// Get, data the address of a CImage pointer, value a layer index: the
// layer's stored thumbnail (null for a layer without one).
inline constexpr uint32_t msgLayerThumbnail = 0xFF001052;
// To the interface, value a layer index (negative for all): the layer pane
// copies the stored thumbnails into its rows again.
inline constexpr uint32_t msgRedrawLayerThumb = 0xFF001062;
// To the backbone, value a layer index: the layer becomes a paint layer.
// The interface hears the same id as msgLayersRasterised.
inline constexpr uint32_t msgConvertLayerToPaint = msgLayersRasterised;
// Set, value a stencil's index (0 every stencil): the stencil goes.
inline constexpr uint32_t msgRemoveFrisket = 0xFF00109C;
// Set, value the address of a CRefImageInfo: a reference panel read from
// the description's stream.
inline constexpr uint32_t msgCreateReferenceFromStream = 0xFF0010B9;
// Set, value the address of an int32_t: whether the pen's ink services
// are used.
inline constexpr uint32_t msgInkServices = 0xFF001077;
// Set or get, value the address of an int32_t: the UI manager's copy of
// whether the tablet vendor's services are used.
inline constexpr uint32_t msgTabletVendorServices = 0xFF001078;
// Set or get, value the address of an int32_t: the interface's two options,
// kept by the UI manager for the panes that offer them.
inline constexpr uint32_t msgInterfaceOptionA = 0xFF001121;
inline constexpr uint32_t msgInterfaceOptionB = 0xFF001122;
// To the interface, value the address of an int32_t: the pod picker's
// style, the way swatches show.
inline constexpr uint32_t msgColourPickerStyle = 0xFF00110D;
inline constexpr uint32_t msgSwatchDisplayMode = 0xFF00110E;
// To the interface, value passed on: a custom picker is made from an image.
inline constexpr uint32_t msgActivateCustomPickerFromImage = 0xFF00110C;
// Value the address of a CColourHi::CColourPoint, data the asker: a
// floating colour picker's accepted colour. The UI manager, when it asked
// itself, makes it the backbone's main colour.
inline constexpr uint32_t msgFloatingColourChosen = 0xFF00110F;
// An adjustment dialog's colour adjustment (contrast, brightness,
// saturation, hue), blur and noise, sent with the address of its
// parameters: they come back round to the dialog, which applies them. Set
// with data and a non-zero value, the UI manager opens the dialog first.
inline constexpr uint32_t msgApplyColourAdjustment = 0xFF001106;
inline constexpr uint32_t msgApplyBlur = 0xFF001108;
inline constexpr uint32_t msgApplyNoise = 0xFF001109;
// Set, data the address of {int32 layer index, uint32 adjustment id}, value
// the address of the recorded command's text: a script replays a layer
// adjustment. The UI manager opens the dialog of the id (kAdjustment*),
// which reads its settings from the text and applies them.
inline constexpr uint32_t msgReplayAdjustment = 0xFF00110A;
inline constexpr uint32_t kAdjustmentContrast = 0;
inline constexpr uint32_t kAdjustmentBlur = 2;
inline constexpr uint32_t kAdjustmentNoise = 3;
// Set, value 0: the tracing manager attaches the transform overlay to the
// tracing image.
inline constexpr uint32_t msgTracingChanged = 0xFF001138;
// Set, value the angle, and the address of an int32_t flag: the symmetry's
// angle and whether its axes can be dragged.
inline constexpr uint32_t msgSymmetryAngle = 0xFF001169;
inline constexpr uint32_t msgSymmetryAxisDrag = 0xFF00116B;
// Set, value the address of a gCRPoint: the symmetry's centre as fractions
// (0 to 1) of the painting's width and height.
inline constexpr uint32_t msgSymmetryCentre = 0xFF00116A;
// Set and get, value the address of an int32_t: whether the symmetry's puck
// shows while symmetry is on.
inline constexpr uint32_t msgSymmetryPuckShown = 0xFF00116C;
// To the interface, value a note box's id: the script's note box of that id
// closes.
inline constexpr uint32_t msgDismissNoteBox = 0xFF001164;
// To the interface, value a swatch's unique id: a painting swatch was
// added; its pane lets the user name it.
inline constexpr uint32_t msgLocalSwatchAdded = 0xFF00114A;
// To the interface, data the swatch manager, value a swatch's unique id: a
// swatch was added (the swatch pane sends it too after a rename).
inline constexpr uint32_t msgSwatchAdded = 0xFF00114B;
// To the interface, data the swatch manager, value the address of a
// CSwatchRetriever {id, -1} (one swatch) or {-1, set} (a whole set): removed.
inline constexpr uint32_t msgSwatchesRemoved = 0xFF001148;
// To the interface, data the swatch manager, value the set (0, 1 or 3 for
// both): the set was loaded or re-ordered, its display is to be rebuilt.
inline constexpr uint32_t msgSwatchSetChanged = 0xFF001149;
// To the interface, data the swatch manager, value a category's unique id: a
// swatch file was copied into that category of the swatch-file collection.
inline constexpr uint32_t msgSwatchFileAdded = 0xFF001142;
// To the swatch manager, value the address of three 32-bit words: the third
// receives the address of the swatch whose unique id is the first (null when
// none). The record carries a 64-bit pointer here: see SSwatchQuery.
inline constexpr uint32_t msgSwatchByUID = 0xFF001147;
// From the sample-collection pane (panel 151350) to its target, data the
// pane, value the address of the chosen file's gCFRef. The canvas picker
// sends the same number to its own target with another record
// (msgCanvasPickerChoice): receivers tell them apart by the sender's panel.
inline constexpr uint32_t msgCollectionFileChosen = 0xFF001143;

// --- Dropped files and the canvas resize pane ---
// ProcessData to a subscribed drop target, data the drop manager, value the
// address of the CQK3DropManagerEvent: files were dropped. A target that
// takes them sets the event's handler to itself.
inline constexpr uint32_t msgDropFiles = 0xFF001161;
// The size control's trace button was pressed (its target asks what to
// trace).
inline constexpr uint32_t msgMeasureTrace = 0xFF001049;
// The size control asks its target for the source size: value the address
// of a gCPoint preset to -1, -1, which stays so when there is none.
inline constexpr uint32_t msgMeasureSourceSize = 0xFF00104A;
// The point input pane's answer to its opener on OK: data the pane as its
// face (a const CQK4PointInputFace*), value the address of the pixel value
// (a gCPoint).
inline constexpr uint32_t msgPointInput = 0xFF001064;
// The add-to-category dialog hands its asker the file to write: data the
// dialog, value the address of the gCFRef (valid for the call only), flag 1.
inline constexpr uint32_t msgCategoryFileChosen = 0xFF001065;

// --- The tool settings pane and the shadow editor ---
// A pattern picker's popup choice, to its target: one message per choice,
// the first to the last; value the picker's control id.
inline constexpr uint32_t msgPatternPickerFirst = 0xFF001043;
inline constexpr uint32_t msgPatternPickerLast = 0xFF001046;
// Announced when a sticker sheet is added.
inline constexpr uint32_t msgStickerSheetAdded = 0xFF0010F8;
// To the current tool, value the address of a CShadowSettings: get fills it
// from the tool's shadow, set copies it into the tool's shadow.
inline constexpr uint32_t msgShadowSettings = 0xFF00114C;
// The shadow editor closed with OK, to its opener: data the editor, value
// the address of the edited CShadowSettings (valid only during the call).
inline constexpr uint32_t msgShadowEdited = 0xFF00114D;
// A chosen colour coming back to whoever opened a colour picker: value the
// address of a CColourHi::CColourPoint. The second is answered only by the
// opener named as its data.
inline constexpr uint32_t msgColourPicked = 0xFF00114F;
inline constexpr uint32_t msgColourPickedForSender = 0xFF00110F;

// --- The move tool and the transform overlay ---
// Set, value the new mode: the move tool's transform mode changed; the
// overlay hands it to its object (code 6).
inline constexpr uint32_t msgMoveToolModeChanged = 0xFF001188;
// Set, value 1 or 0: the move tool offers its transform-mode choice, or
// hides it while the overlay's object has no free corners.
inline constexpr uint32_t msgMoveToolModeChoice = 0xFF00113E;
// Get, value the address of an int32_t: 1 while the overlay's frame shows.
inline constexpr uint32_t msgTransformOverlayShown = 0xFF001137;
// To the interface, data the overlay: an object was attached to it.
inline constexpr uint32_t msgXFormObjectAttached = 0xFF00113B;

// --- The toolbox's announcements (data the toolbox unless said) ---
// An object is ready to be shown; value the object.
inline constexpr uint32_t msgToolboxObjectAdded = 0xFF001196;
// Objects of the unique id in value were removed.
inline constexpr uint32_t msgToolboxObjectRemoved = 0xFF001197;
// An object's name changed; value its unique id.
inline constexpr uint32_t msgToolboxObjectRenamed = 0xFF001198;
// No data: the whole content changed, the list is built again.
inline constexpr uint32_t msgToolboxContentChanged = 0xFF001199;
// Every object was deleted.
inline constexpr uint32_t msgToolboxCleared = 0xFF00119A;
// An object was pinned (value the object); value 0: the whole pinboard was
// built again.
inline constexpr uint32_t msgToolboxObjectPinned = 0xFF00119B;
// An object was unpinned; value the object.
inline constexpr uint32_t msgToolboxObjectUnpinned = 0xFF00119C;
// A pinned object moved; value its new slot.
inline constexpr uint32_t msgToolboxPinMoved = 0xFF00119D;
// A swatch was pinned to, or unpinned from, the swatch tray; value its id.
inline constexpr uint32_t msgToolboxSwatchPinned = 0xFF00119E;
inline constexpr uint32_t msgToolboxSwatchUnpinned = 0xFF00119F;
// A pinned layer object's layer is still there: its picture is drawn
// again; value the object.
inline constexpr uint32_t msgToolboxLayerRedraw = 0xFF0011A0;
// Around loading a toolbox: value 0 before the first change, 1 after the
// last.
inline constexpr uint32_t msgToolboxLoading = 0xFF0011A1;
// Get, value the address of an SLayerProp: its value receives the index of
// the layer of the record's unique id (-1 when none), respectively its
// unique id receives that of the layer at the record's index (0 when none).
inline constexpr uint32_t msgLayerIndexByUID = 0xFF001036;
inline constexpr uint32_t msgLayerUIDAtIndex = 0xFF001037;
// A stencil was removed; value its unique id (0 every stencil).
inline constexpr uint32_t msgStencilRemoved = 0xFF00109E;

// --- The sticker manager's requests and notices ---
// Backbone gets (value the address of the answer): the number of registered
// sheets (int32), a sheet's names (CStickerSheetNameInfo), a thumbnail
// (CStickerSheetThumbInfo), a sheet by index or id (CStickerSheetRefInfo).
inline constexpr uint32_t msgStickerSheetCount = 0xFF0010EC;
inline constexpr uint32_t msgStickerSheetName = 0xFF0010ED;
inline constexpr uint32_t msgStickerSheetThumbnail = 0xFF0010EF;
inline constexpr uint32_t msgStickerSheetRef = 0xFF0010F0;
// Backbone set, value a CStickerSheet pointer: the sheet joins the pool of
// the painting.
inline constexpr uint32_t msgStickerSheetToPool = 0xFF0010F1;
// UI set, data the manager: a sheet file repeats an id already registered.
inline constexpr uint32_t msgStickerSheetIDRepeated = 0xFF0010CA;
// Backbone set after a rescan found sheets in the pool.
inline constexpr uint32_t msgStickerPoolRescanned = 0xFF0010FB;
// Backbone set, data the old sheet, value the new one: every user of the
// old sheet switches to the new.
inline constexpr uint32_t msgStickerSheetReplaced = 0xFF0010FC;
