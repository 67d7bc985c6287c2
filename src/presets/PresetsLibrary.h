#pragma once

// Registers what the presets library makes: the tool preset manager (made
// with the interface's managers) and the tool presets pane.
void RegisterPresetsLibrary();
