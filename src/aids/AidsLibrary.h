#pragma once

// What the painting aids library makes for the program: the backbone's
// symmetry manager, the selection utilities the canvas and the undo of a
// selection change call, the fill, selection, sampler, move, rotate,
// zoom and text tools, and the symmetry puck's pane. The program's main calls it
// once, before the application starts.
void RegisterAidsLibrary();
