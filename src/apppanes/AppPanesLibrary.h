#pragma once

// What the application panes library makes for the interface: the layer
// pane (its panel in the pane factory). The program's main calls it once,
// before the application starts.
void RegisterAppPanesLibrary();
