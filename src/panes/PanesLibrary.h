#pragma once

// What the panes library makes for the interface: the panel state manager,
// the yes/no dialog, the tooltip, and at start-up the reopening of the
// panes that were open at the last end; the pod manager with its pods; the
// commands of the clear-canvas view and of solo display; the save prompt
// and the new-painting pane.
// The program's main calls it once, before the application starts.
void RegisterPanesLibrary();
