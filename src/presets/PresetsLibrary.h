#pragma once

// Registers what the presets library makes: the tool preset manager and the
// canvas preset manager (made with the interface's managers) and the tool
// presets pane. Called once from the program's main.
void RegisterPresetsLibrary();
