#pragma once

class CCanvasFace;
class CVTLBackdropFace;

// The selection utilities as the undo of a selection change calls them. The
// painting aids install theirs at start-up; without one the outline is left
// to the backdrop's next rebuild.
class CSelectionUtilsFace
{
public:
    virtual ~CSelectionUtilsFace() = default;

    // Rebuilds the backdrop's outline of the canvas's selection mask.
    virtual void UpdateBackdropSelectionEdgeMap(CCanvasFace* canvas, CVTLBackdropFace* backdrop) = 0;

    // The installed utilities; null when none are.
    static inline CSelectionUtilsFace* m_pInstalled = nullptr;
};
