#pragma once

// What the workbench library makes for the interface: the size and
// position measure the size panes embed, and the point input pane with the
// command that opens it, the toolbox, and the workbench bar. The program's main calls it once, before the
// application starts.
void RegisterWorkbenchLibrary();
