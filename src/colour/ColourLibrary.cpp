#include "ColourLibrary.h"

// INCOMPLETE: the pod colour picker and the colour pod register here once
// their resources are in.
void RegisterColourLibrary() {}
