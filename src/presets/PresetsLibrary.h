#pragma once

// What the presets library makes: called once from the program's main.
void RegisterPresetsLibrary();
