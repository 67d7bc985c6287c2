#pragma once

// What the panes library makes for the interface: the panel state manager,
// the yes/no dialog, the tooltip, and at start-up the reopening of the
// panes that were open at the last end.
// The program's main calls it once, before the application starts.
void RegisterPanesLibrary();
