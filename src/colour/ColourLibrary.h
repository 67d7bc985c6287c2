#pragma once

// What the colour library makes: the pod colour picker, the floating picker
// under the pointer and the swatch pane (their panels in the pane factory),
// the colour pod (its maker with the pod manager), the swatch manager and
// the backbone's gradient manager. The program's main calls it once, before
// the application starts.
void RegisterColourLibrary();
