#pragma once
#include <cstdint>

#include "CQK3ControlPane.h"

class CQK3CanvasPreset;

// The canvas picker as the panes that open it see it: a pane in which the
// user edits a paper and confirms it. Opened in local mode it edits a
// preset of its own, started from the one it is given, and leaves the
// painting alone; the confirmed paper reaches its target as
// msgCanvasPickerChoice, with the picker as data and the preset's address
// as the value. The workbench's picker derives from it and registers its
// local-mode maker; while none is registered nothing can open a picker.
// A control pane, so that its confirm bar and controls are the frame's.
class CQK4CanvasControlsFace : public CQK3ControlPane
{
public:
    using Maker = CQK4CanvasControlsFace* (*)();

    // The paper the picker starts from, copied: 0, or 6 for none.
    virtual long SetLocalCanvasInfo(const CQK3CanvasPreset* preset) = 0;

    // A new picker in local mode, not set up, or null while no maker is
    // registered (or it fails).
    static CQK4CanvasControlsFace* MakeLocal();
    // Null forgets the maker.
    static void RegisterLocalMaker(Maker maker);
};
