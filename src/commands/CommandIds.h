#pragma once
#include <cstdint>

// The command ids the command system's own code names; every other command
// is known by its record in cidQK3Commands alone.

// --- The four markers ---
// The table's first record, the ends of tier 1 and of tier 2, and the
// table's last record. Scans stop at the first record above cidLastCommand,
// so the closing marker is never found.
inline constexpr uint32_t cidTableStart = 0xB2DFA040;
inline constexpr uint32_t cidEndOfTier1 = 0xB2DFA167;
inline constexpr uint32_t cidEndOfTier2 = 0xB2DFA1C5;
inline constexpr uint32_t cidTableEnd = 0xB2DFA1CD;
inline constexpr uint32_t cidLastCommand = 0xB2DFA1CC;

// --- File and quit commands: a transform in progress is cancelled ---
inline constexpr uint32_t cidFileNew = 0xB2DFA042;
inline constexpr uint32_t cidFileOpen = 0xB2DFA043;
inline constexpr uint32_t cidFileImport = 0xB2DFA046;
inline constexpr uint32_t cidCloseApplication = 0xB2DFA111;

// --- Commands that leave a transform in progress running ---
// The canvas zoom, the four canvas resets and the lighting switch.
inline constexpr uint32_t cidCanvasZoomIn = 0xB2DFA08E;
inline constexpr uint32_t cidCanvasZoomOut = 0xB2DFA08F;
inline constexpr uint32_t cidCanvasToggleLighting = 0xB2DFA094;
inline constexpr uint32_t cidShowCanvasMover = 0xB2DFA0BB;
inline constexpr uint32_t cidStyleSetInterfaceTint = 0xB2DFA1AE;
inline constexpr uint32_t cidSetSymmetryUIVisibility = 0xB2DFA1C2;
// The transform overlay's own popup commands, which have no record in the
// table: two runs of ids.
inline constexpr uint32_t cidXFormPopupFirst = 0xB2D0601B;
inline constexpr uint32_t cidXFormPopupFirstEnd = 0xB2D06022;
inline constexpr uint32_t cidXFormPopupSecond = 0xB2D06025;
inline constexpr uint32_t cidXFormPopupSecondEnd = 0xB2D0602B;

// --- Groups ---
// The 23 tool commands: "Oil Brush" leads the group, "Cloner" ends it.
inline constexpr uint32_t cidOilBrush = 0xB2DFA06E;
inline constexpr uint32_t cidCloner = 0xB2DFA084;
inline constexpr uint32_t cidToolGroup = cidOilBrush;
// The seven styles of the pod colour picker, in style order.
inline constexpr uint32_t cidUseHLSPicker = 0xB2DFA0C3;
inline constexpr uint32_t cidUseTintTonePicker = 0xB2DFA0C9;

// --- File, reference and recent-file commands ---
inline constexpr uint32_t cidClearRecentFileList = 0xB2DFA04A;
inline constexpr uint32_t cidHideAllReferences = 0xB2DFA04D;
inline constexpr uint32_t cidShowAllReferences = 0xB2DFA04E;
inline constexpr uint32_t cidRemoveAllReferences = 0xB2DFA04F;
inline constexpr uint32_t cidUserLoadReferenceImage = 0xB2DFA168;
inline constexpr uint32_t cidLoadSpecificFile = 0xB2DFA18E;
inline constexpr uint32_t cidLayerImportFromStream = 0xB2DFA1CB;

// --- Layer commands of the menus, acting on the current layer ---
inline constexpr uint32_t cidDeleteLayer = 0xB2DFA054;
inline constexpr uint32_t cidClearLayer = 0xB2DFA055;
inline constexpr uint32_t cidTransformLayer = 0xB2DFA059;
inline constexpr uint32_t cidMakeStencilFromLayer = 0xB2DFA05B;
inline constexpr uint32_t cidMergeLayerDown = 0xB2DFA05C;
inline constexpr uint32_t cidMergeAllLayers = 0xB2DFA05D;
inline constexpr uint32_t cidEditPaperSettings = 0xB2DFA05E;
inline constexpr uint32_t cidCloseLayerGroup = 0xB2DFA060;
inline constexpr uint32_t cidSetLayerOpacity = 0xB2DFA063;
inline constexpr uint32_t cidSetLayerName = 0xB2DFA064;
inline constexpr uint32_t cidToggleLayerVisibility = 0xB2DFA067;
inline constexpr uint32_t cidToggleLayerLock = 0xB2DFA068;
inline constexpr uint32_t cidTogglePaintLock = 0xB2DFA069;
inline constexpr uint32_t cidTogglePositionLock = 0xB2DFA06A;

// --- Layer commands acting on the layer their value names ---
inline constexpr uint32_t cidTransformSpecificLayer = 0xB2DFA16A;
inline constexpr uint32_t cidCloseSpecificLayerGroup = 0xB2DFA16B;
inline constexpr uint32_t cidRevealSpecificLayer = 0xB2DFA16D;
inline constexpr uint32_t cidDeleteSpecificLayer = 0xB2DFA16E;
inline constexpr uint32_t cidClearSpecificLayer = 0xB2DFA16F;
inline constexpr uint32_t cidExportSpecificLayer = 0xB2DFA170;
inline constexpr uint32_t cidExportSpecificLayerToChannels = 0xB2DFA171;
inline constexpr uint32_t cidCreateStencilFromSpecificLayer = 0xB2DFA172;
inline constexpr uint32_t cidMergeSpecificLayerDown = 0xB2DFA173;
inline constexpr uint32_t cidDuplicateSpecificLayer = 0xB2DFA175;
inline constexpr uint32_t cidLayerPaperSettingsForLayer = 0xB2DFA177;
inline constexpr uint32_t cidSelectSpecificLayer = 0xB2DFA178;
inline constexpr uint32_t cidSetSpecificLayerOpacity = 0xB2DFA179;
inline constexpr uint32_t cidSetSpecificLayerName = 0xB2DFA17A;
inline constexpr uint32_t cidToggleSpecificLayerVisible = 0xB2DFA17B;
inline constexpr uint32_t cidToggleSpecificLayerLocked = 0xB2DFA17C;
inline constexpr uint32_t cidSetSpecificLayerBlend = 0xB2DFA17E;
inline constexpr uint32_t cidSetSpecificLayerBumpBlend = 0xB2DFA17F;
inline constexpr uint32_t cidSetSpecificLayerPaintLocked = 0xB2DFA181;
inline constexpr uint32_t cidSetSpecificLayerPosLocked = 0xB2DFA182;
inline constexpr uint32_t cidSetSpecificLayerLockAll = 0xB2DFA183;

// --- Edit commands ---
inline constexpr uint32_t cidUndo = 0xB2DFA09C;
inline constexpr uint32_t cidRedo = 0xB2DFA09D;
inline constexpr uint32_t cidPaste = 0xB2DFA0A0;
inline constexpr uint32_t cidCropToSelection = 0xB2DFA0A1;
inline constexpr uint32_t cidClear = 0xB2DFA0A2;

// --- Tools and canvas ---
inline constexpr uint32_t cidRotate = 0xB2DFA080;
inline constexpr uint32_t cidScale = 0xB2DFA081;
inline constexpr uint32_t cidToolSelect = 0xB2DFA185;
inline constexpr uint32_t cidSetSpecificToolSize = 0xB2DFA186;
inline constexpr uint32_t cidSetSpecificToolPressure = 0xB2DFA187;
inline constexpr uint32_t cidCanvasSetZoomLevel = 0xB2DFA189;
inline constexpr uint32_t cidSetCanvasLightingState = 0xB2DFA18B;
inline constexpr uint32_t cidAddCanvasPresetForCategory = 0xB2DFA18D;

// --- Symmetry ---
// The symmetry menu's items run from the mirror to the axis drag.
inline constexpr uint32_t cidSymmetryMirror = 0xB2DFA14F;
inline constexpr uint32_t cidAllowAxisDrag = 0xB2DFA157;
inline constexpr uint32_t cidSetSymmetryAngle = 0xB2DFA1BF;
inline constexpr uint32_t cidSetSymmetryAxes = 0xB2DFA1C0;

// --- Prompts and the keys of their records ---
inline constexpr uint32_t cidShowStringPrompt = 0xB2DFA190;
// Keys of the custom-data records a menu or prompt carries: the layer it
// was opened on, and what its answer is for.
inline constexpr uint32_t cidLayerKey = 0xB2DFA1D5;
inline constexpr uint32_t cidPurposeKey = 0xB2DFA1DA;

// --- Texts of the command-name table ---
// The text of a menu separator (one past the table's last record).
inline constexpr uint32_t cidSeparatorText = 0xB2DFA1CE;
