#pragma once
#include "gCString.h"

// The tooltip pane as the UI manager drives it: the manager keeps one tip,
// shows it through the pane face with the address of the text, and gives a
// tip that is up already a new text through this. The pane framework's
// CQK3ToolTip derives from it.
class CQK3ToolTipFace
{
public:
    virtual ~CQK3ToolTipFace() = default;

    // The panel id the tip is made from.
    static constexpr long kPanelID = 128400;

    // Places the text in the tip and, with `position`, moves the tip beside
    // the pointer; with `redraw` the tip shows the new text at once. 0.
    virtual long SetTipText(const gCString& text, long redraw, long position) = 0;
};
