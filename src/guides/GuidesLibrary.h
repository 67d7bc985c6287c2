#pragma once

// What the canvas guides library makes for the program: the backbone's
// transform overlay, the interface's reference manager, the references
// pane and pod, and the tracing pane and pod. The program's main calls it
// once, before the application starts.
void RegisterGuidesLibrary();
