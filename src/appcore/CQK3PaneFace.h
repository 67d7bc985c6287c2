#pragma once
#include "gCCmdTarget.h"

// A pane of the pane framework as the main window's backdrop calls it: told
// of window size changes through ProcessData, and hidden and shown again
// for a moment. The pane framework's CQK3Pane derives from it.
class CQK3PaneFace : public gCCmdTarget
{
public:
    ~CQK3PaneFace() override = default;

    virtual long Visible() const = 0;
    // Hides the pane for a moment: 0 when it did.
    virtual long TemporaryHide(long mode) = 0;
    virtual long TemporaryShow(long mode) = 0;
};
