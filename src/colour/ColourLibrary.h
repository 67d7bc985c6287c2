#pragma once

// What the colour library makes for the interface: the pod colour picker
// (its panel in the pane factory) and the colour pod (its maker with the
// pod manager). The program's main calls it once, before the application
// starts.
void RegisterColourLibrary();
