#pragma once

#include "CQK3Control.h"

// The gradient preview of the fill tool's settings, as the tool settings
// pane sees it. The colour library's gradient control derives from it and
// registers its maker; without one the pane shows the setting as a plain,
// inactive row. It lives with the control, below the pane that makes it.
class CQK4GradientControlFace : public CQK3Control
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
