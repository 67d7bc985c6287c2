#pragma once

// Registers what the collections library makes with the UI manager's
// tables: the drop manager, the drop dialog and the command that shows it,
// and the rescan of every collection.
// The program's main calls it once, after RegisterPanesLibrary.
void RegisterCollectionsLibrary();
