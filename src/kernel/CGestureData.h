#pragma once

// One trackpad gesture event as the window hands it on: how far the two
// fingers spread (the magnification), how far they turned (in turns), and the
// point the gesture is about, in the receiving widget's coordinates.
// Widgets pass it on unchanged.
class CGestureData
{
public:
    float m_rMagnification = 0.0f;
    float m_rRotation = 0.0f;
    float m_rX = 0.0f;
    float m_rY = 0.0f;
};
static_assert(sizeof(CGestureData) == 16, "four 32-bit reals");
