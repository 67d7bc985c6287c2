#pragma once
#include <cstdint>

#include "CQK2Control.h"
#include "CQK4XYMeasureSetup.h"
#include "gCArray.h"
#include "gCPoint.h"

struct CProjectInfo;
class CWidget;
class gCCmdTarget;

// The width-and-height measure as the panes that hold one see it: the new
// size, resolution and units the user chose, and the copy of the setup
// record it was made with. The workbench's measure derives from it and
// registers its maker; a pane that needs a measure while no maker is
// registered cannot be set up.
//
// The measure tells its target msgMeasureChanged when the size changes and,
// with its trace button, asks msgMeasureTrace.
class CQK4XYMeasureFace : public CQK2Control
{
public:
    using Maker = CQK4XYMeasureFace* (*)();

    CQK4XYMeasureFace() { m_nKind = kKindXYMeasure; }

    virtual int32_t CurrentWidth() const = 0;
    virtual int32_t CurrentHeight() const = 0;
    // The resolution's address: the backbone is handed it as it stands.
    virtual const float* CurrentResolution() const = 0;
    virtual const int32_t* CurrentUnits() const = 0;
    virtual const CQK4XYMeasureSetup& Setup() const = 0;
    // Gives the keyboard focus to the first field.
    virtual long SetInitialFocus() = 0;
    virtual long SetSizingType(long type, long redraw) = 0;
    // Makes the source-size button usable (a tracing image to take the size
    // from) or not. 0.
    virtual long SetTraceButtonActive(long active, long redraw) = 0;
    // The size shown becomes the one given, in pixels. 0.
    virtual long SetCurrentSize(gCPoint, long) { return 0; }

    // A new measure, or null while no maker is registered (or it fails).
    static CQK4XYMeasureFace* Make();
    // The setup's painting part: the painting's size, resolution and units
    // (kept at the setup's own when the painting has none).
    static void TakePainting(CQK4XYMeasureSetup& setup, const CProjectInfo& painting);
    // Makes a measure with the setup in the holder for the owner and keeps
    // it among the owner pane's controls: 0; 24 when none can be made or
    // set up (nothing is kept).
    [[nodiscard]] static long MakeIn(CWidget* holder, gCCmdTarget* owner, CQK4XYMeasureSetup& setup, long id,
                                     gCArray<CQK2Control*>& controls);
    // Null forgets the maker.
    static void RegisterMaker(Maker maker);
    static Maker GetMaker();
};
