#pragma once

// What the stickers library makes for the program: the backbone's sticker
// manager. The program's main calls it once, before the application
// starts.
void RegisterStickersLibrary();
