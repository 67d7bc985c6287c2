#pragma once

// What the filters library makes for the interface: the layer adjustment
// dialogs, by panel id. The program's main calls it once, before the
// application starts.
void RegisterFiltersLibrary();
