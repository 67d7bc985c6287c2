#pragma once

#include "CQK2Control.h"


// The gradient preview of the fill tool's settings, as the tool settings
// pane sees it. The colour resources' gradient control derives from it and
// registers its maker; until then the pane shows the setting as a plain,
// inactive row.
class CQK4GradientControlFace : public CQK2Control
{
public:
    using Maker = CQK4GradientControlFace* (*)();

    CQK4GradientControlFace() { m_nKind = kKindGradient; }

    // Draws the current gradient (the backbone's, msgCurrentGradient, whose
    // record the colour subsystem defines) with the tool's on/off value. 0
    // or a code.
    virtual long RenderGradient(long on, long) = 0;

    // A new control, or null while no maker is registered.
    static CQK4GradientControlFace* Make() { return Slot() ? Slot()() : nullptr; }
    // Null forgets the maker.
    static void RegisterMaker(Maker maker) { Slot() = maker; }

private:
    static Maker& Slot()
    {
        static Maker maker = nullptr;
        return maker;
    }
};
