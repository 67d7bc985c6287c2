#pragma once

// What the application panes library makes for the interface: the layer
// pane, the tool settings pane, the shadow editor and the canvas navigator
// (their panels in the pane factory), and the layers, tool, glass and
// presets pods (in the pod manager's makers). The program's main calls it
// once, before the application starts.
void RegisterAppPanesLibrary();
