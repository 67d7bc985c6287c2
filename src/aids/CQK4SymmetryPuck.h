#pragma once
#include <cstdint>

#include "CPixel.h"
#include "CQK3Pane.h"
#include "gCArray.h"
#include "gCPoint.h"
#include "gCRPoint.h"

class CPaintSymmetryManager;
class CQK2Control;

// The puck: a small round pane that sits on the symmetry centre while
// symmetry is on. Dragging it moves the centre, with Ctrl it turns the
// axes, with Alt it adds or removes segments, and a click opens the
// symmetry menu. Its face is the pane's platter picture; one push button
// covers it and shows the kind's icon.
//
// The UI manager makes and shows it when the symmetry manager asks for
// the puck, and hides it again; hiding keeps it. It reads the settings
// through backbone messages and changes them on the symmetry manager
// itself. While shown it follows every move of the guide.
//
// The files: CQK4SymmetryPuck.cpp set-up, messages and placing,
// CQK4SymmetryPuckDrag.cpp the press, the three drags and the menu.
//
// Interface thread only; a drag is a nested loop that runs the
// application's heartbeat itself.
class CQK4SymmetryPuck : public CQK3Pane
{
public:
    static constexpr int32_t kPanelID = 151250;
    // The face, the button with the kind icon inside it, the icons (0
    // "Rotate", 1 the mirror kinds) and what the button is made with.
    static constexpr int32_t kFaceImage = 151251;
    static constexpr int32_t kButtonID = 151252;
    static constexpr int32_t kKindIconID = 130303;
    static constexpr int32_t kKindIcons = 151255;
    static constexpr int32_t kButtonSetup = 151256;
    static constexpr int32_t kSymmetryMenu = 100050;
    static constexpr uint32_t kKindIconOpacity = 120;
    static constexpr long kKindIconSize = 30;
    static constexpr long kRotateIcon = 0;
    static constexpr long kMirrorIcon = 1;

    // A press becomes a drag once the pointer is more than this many
    // desktop pixels from it on either axis; a segment drag takes a step
    // for every this many pixels across, and keeps the count within the
    // range.
    static constexpr long kDragStart = 4;
    static constexpr long kSegmentStepPixels = 11;
    static constexpr long kLeastSegments = 2;
    static constexpr long kMostSegments = 12;
    // A Shift turn snaps to this many steps a turn.
    static constexpr float kSnapSteps = 24.0f;

    // The drags: chosen by the keys held when the pointer starts to move.
    enum EDragMode : int32_t
    {
        kMoveDrag = 0,
        kTurnDrag = 1,
        kSegmentDrag = 2,
    };

    CQK4SymmetryPuck();
    // Deletes the controls, then the pane goes.
    ~CQK4SymmetryPuck() override;

    // --- Overrides (CQK4SymmetryPuck.cpp) ---
    // The transform widget takes no trackpad gestures, the platter shows
    // the face, the button is bound and shows the kind icons. 0.
    long LocalSetup(int64_t) override;
    // The face is a picture of its own: nothing to build.
    long UpdatePlatterContents() override { return 0; }
    long ProcessLocalData(uint32_t id, const void* data, int64_t value, long flag) override;
    // Animations reset, the panel colour taken, the kind's icon shown and
    // the puck moved onto the centre. 0.
    long PrepareForShow(long animate, long redraw, int64_t value) override;
    long UpdatePanelStyle(CPixel colour, long redraw) override;

    // --- Showing the settings (CQK4SymmetryPuck.cpp) ---
    long ResetAnimations();
    // The kind's icon; the kind is asked of the backbone without one. A
    // kind that is none of the five changes nothing. 0.
    long UpdateTypeIcon(long redraw, const int32_t* kind);
    // Moves the puck's middle onto the view point, or onto the centre
    // (fractions of the painting; asked of the backbone without one)
    // carried into the view. Nothing without a painting. 0.
    long UpdatePuckPosition(long redraw, const gCRPoint* centre, const gCRPoint* viewPoint);
    // The first control of the id, or null.
    CQK2Control* GetControl(long id) const;

    // --- The press (CQK4SymmetryPuckDrag.cpp) ---
    // Follows the pointer until the button comes up: 2 when it dragged
    // (the click does not follow), else 0.
    long HandleButtonDown(CQK2Control* control);
    // The click: the symmetry menu, the puck its target. 0.
    long HandleButton(CQK2Control* control);

    // The controls the pane made, owned.
    gCArray<CQK2Control*> m_aControls;

private:
    // The drag's state from the press to the release.
    struct SDrag;
    // The step of the drag for the pointer's place: false when the drag
    // cannot go on (the painting or the symmetry manager went).
    bool DragStep(SDrag& drag, const gCPoint& pointer);
    void StartDrag(SDrag& drag, const gCPoint& pointer);
    void MoveCentre(SDrag& drag, const gCPoint& pointer, CPaintSymmetryManager& manager);
    void StepSegments(SDrag& drag, const gCPoint& pointer, CPaintSymmetryManager& manager);
    void TurnAxes(SDrag& drag, const gCPoint& pointer, CPaintSymmetryManager& manager);
    // The backbone's symmetry manager, or null.
    static CPaintSymmetryManager* Manager();
    // The painting's size; false without a painting or with an empty one.
    bool DocumentSize(float& width, float& height);
    // The interface's panel colour.
    CPixel PanelColour() const;
};
