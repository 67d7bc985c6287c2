#pragma once

// The fill tool as the canvas's press asks it: its fill type, 0 a flood
// fill at the press, 1 a gradient and 2 a texture along a straight drag.
// The fill tool derives from this beside the tool base.
class CFillToolFace
{
public:
    virtual ~CFillToolFace() = default;
    virtual long FillType() const = 0;
};
