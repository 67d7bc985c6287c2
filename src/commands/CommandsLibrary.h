#pragma once

// Registers what the command system makes: the application's UI manager
// and its menu manager.
// The program's main calls it once, after RegisterCollectionsLibrary.
void RegisterCommandsLibrary();
