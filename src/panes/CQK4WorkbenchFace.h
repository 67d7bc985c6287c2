#pragma once

class CQK2Button;
class CWidget;

// The workbench bar as the panes call it: a press outside a workbench popup
// that lands on the bar must reach the bar's button too, and the panel
// states lay the bar out again. The workbench derives from it; the UI
// manager hands it out (Workbench), null until the workbench exists.
class CQK4WorkbenchFace
{
public:
    virtual ~CQK4WorkbenchFace() = default;

    // The bar's root widget: a press inside its rectangle fell on the bar.
    virtual CWidget* ControlRoot() = 0;
    // Lays the bar out for the layout number, and keeps the layout with the
    // panel states. 0.
    virtual long DoBarLayout(long layout, long flag) = 0;
    // Lays the bar out and refreshes it: 0, 6 when the bar is not built.
    virtual long Show(long layout, long flag) = 0;
    // Retracts (1) or restores (0) the bar.
    virtual long SetRetracted(long retracted, long redraw) = 0;
    virtual long Retracted() const = 0;
    // Opens the button's panel as a workbench popup at the button.
    virtual long ShowPopupPanel(CQK2Button* button) = 0;
    // Builds the bar on the main window's root widget: 0, or the failure,
    // after which the UI manager does not keep it.
    virtual long SetupWorkbench(CWidget*) { return 0; }
    // Puts the bar away. 0.
    virtual long Hide(long) { return 0; }
    // Whether the bar shows (1 or 0), and the window edge it is docked to
    // (1 top, 3 left; others leave the panes' margins as they are). A
    // new reference panel keeps clear of it.
    virtual long BarVisible() const { return 0; }
    virtual long DockedEdge() const { return 0; }
};
