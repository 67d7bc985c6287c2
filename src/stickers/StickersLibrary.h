#pragma once

// What the stickers library makes for the program: the backbone's sticker
// manager, the sticker layer, spray and panes, and the UI manager's sticker
// import dialog. The program's main calls it once, before the application
// starts.
void RegisterStickersLibrary();
