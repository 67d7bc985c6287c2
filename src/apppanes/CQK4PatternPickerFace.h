#pragma once

#include "CQK2Control.h"
#include "gCString.h"

class CImage;

// The fill tool's texture picker as the tool settings pane sees it. The
// colour resources' pattern picker derives from it and registers its maker;
// until then the pane shows the setting as a plain, inactive row. The
// picker's popup choices reach its target as msgPatternPickerFirst to
// msgPatternPickerLast with the picker's control id as the value.
class CQK4PatternPickerFace : public CQK2Control
{
public:
    using Maker = CQK4PatternPickerFace* (*)();

    CQK4PatternPickerFace() { m_nKind = kKindPatternPicker; }

    virtual long SetTitle(const gCString& title, long redraw) = 0;
    // The picture shown (not owned).
    virtual long SetImage(CImage* image, long redraw) = 0;

    // A new picker, or null while no maker is registered.
    static CQK4PatternPickerFace* Make() { return Slot() ? Slot()() : nullptr; }
    static void RegisterMaker(Maker maker) { Slot() = maker; }

private:
    static Maker& Slot()
    {
        static Maker maker = nullptr;
        return maker;
    }
};
