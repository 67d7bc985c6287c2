#pragma once

// What the application panes library makes for the interface: the layer
// pane, the tool settings pane and the shadow editor (their panels in the
// pane factory) and the layers pod (among the pod manager's makers). The
// program's main calls it once, before the application starts.
void RegisterAppPanesLibrary();
