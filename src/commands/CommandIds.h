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

// --- Texts of the command-name table ---
// The text of a menu separator (one past the table's last record).
inline constexpr uint32_t cidSeparatorText = 0xB2DFA1CE;
