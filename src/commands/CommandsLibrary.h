#pragma once

// Registers what the command system makes: the application's UI manager.
// The program's main calls it once, after RegisterCollectionsLibrary.
void RegisterCommandsLibrary();
