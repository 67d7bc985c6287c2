#pragma once
#include "gCPoint.h"

class CQK3PaneFace;
class gCCmdTarget;

// A drag over the painting that is no stroke (a stencil, a reference panel,
// the symmetry guide or its puck, the transform frame) tells the interface
// what a stroke tells it, so that the panes and pods under the pointer step
// aside until the drag ends: the start, the pointer's place at each move,
// and the end, each with the sender as its data. Ends the drag it began
// when it goes, whichever way its loop is left.
//
// The end goes to the interface alone. The backbone takes a stroke's end as
// paint laid down (the painting marked changed, a brush that cleans itself
// cleaned); a guide's drag has laid down none, and whatever it changed the
// guide records itself.
class CDragNotices
{
public:
    // Begins at once unless `begin` is false. A pane that is itself being
    // dragged (a reference panel, the puck) stays out of the panes that
    // step aside: it is under the pointer all through its own drag.
    explicit CDragNotices(const gCCmdTarget* sender, CQK3PaneFace* dragged = nullptr,
                          bool begin = true);
    ~CDragNotices();
    CDragNotices(const CDragNotices&) = delete;
    CDragNotices& operator=(const CDragNotices&) = delete;

    // The start; nothing while the drag runs.
    void Begin();
    // The pointer's place in the main window, when it moved since the last
    // place told; nothing before Begin or after End.
    void Moved();
    // The end; nothing unless the drag runs.
    void End();
    bool Running() const { return m_fRunning; }

private:
    const gCCmdTarget* m_pSender;
    CQK3PaneFace* m_pDragged;
    bool m_fRunning = false;
    bool m_fTold = false;
    gCPoint m_ptTold;
};
