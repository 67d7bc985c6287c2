#pragma once
#include <cstdint>

#include "gCCmdTarget.h"

class CWidget;
class CWindowBase;

// A pane of the pane framework as the UI manager and the main window's
// backdrop call it: made by the UI manager from its panel id, set up into a
// parent widget or a window of its own, shown and hidden (for a moment, too),
// and told of window size changes through ProcessData. The pane framework's
// CQK3Pane derives from it.
class CQK3PaneFace : public virtual gCCmdTarget
{
public:
    ~CQK3PaneFace() override = default;

    // The panel id: the id the UI manager knows the pane by, and the widget
    // resource of its root.
    virtual int32_t PanelID() const = 0;
    // Builds the pane's widgets into the parent (none: a window of its own),
    // with the target as its command target: 0 or a failure (a code, or the
    // id of a text that says what failed).
    virtual long SetupRoot(gCCmdTarget* target, CWidget* parent, int64_t value) = 0;
    // The owner the pane docks into.
    virtual void SetDockOwner(gCCmdTarget* owner) = 0;
    virtual long Show(long animate, long redraw, int64_t value, gCCmdTarget* target) = 0;
    virtual long Hide(long animate, long redraw, int64_t value) = 0;

    virtual long Visible() const = 0;
    // Hides the pane for a moment: 0 when it did.
    virtual long TemporaryHide(long mode) = 0;
    virtual long TemporaryShow(long mode) = 0;

    // What a drag across the window hides to get the pane out of the way:
    // the floating window the pane lives in (null inside a parent), and the
    // widget that holds the whole pane (null before it is built).
    virtual CWindowBase* PaneWindow() const { return nullptr; }
    virtual CWidget* PaneWidget() const { return nullptr; }
};
