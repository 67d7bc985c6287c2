#pragma once

// Registers what the collections library makes with the UI manager's
// tables: the drop manager, the drop dialog, the add-to-category dialog
// and the commands that show them, and the rescan of every collection.
// The program's main calls it once, after RegisterPanesLibrary.
void RegisterCollectionsLibrary();
