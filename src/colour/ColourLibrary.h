#pragma once

// What the colour library makes: the pod colour picker and the custom
// picker pane (their panels in the pane factory), the colour pod (its maker
// with the pod manager), the swatch and custom picker managers and the
// backbone's gradient manager. The program's main calls it once, before the
// application starts.
void RegisterColourLibrary();
