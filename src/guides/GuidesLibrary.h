#pragma once

// What the canvas guides library makes for the program: the backbone's
// transform overlay and the interface's reference manager. The program's
// main calls it once, before the application starts.
void RegisterGuidesLibrary();
