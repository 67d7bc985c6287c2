#pragma once

// What the colour library makes: the pod colour picker, the floating picker
// under the pointer, the precise colour panes, the swatch pane, the custom
// picker pane and its capture frame (their panels in the pane factory), the
// colour pod (its maker with the pod manager), the swatch and custom picker
// managers and the backbone's gradient manager. The program's main calls it
// once, before the application starts.
void RegisterColourLibrary();
