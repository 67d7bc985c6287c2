#pragma once

// Registers what the presets library makes: the tool preset manager and the
// canvas preset manager (made with the interface's managers), the tool
// presets pane, the installed packages pane and the test that tells a
// resource package. Called once from the program's main.
void RegisterPresetsLibrary();
