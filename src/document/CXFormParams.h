#pragma once
#include <cstdint>

#include "gCRPoint.h"
#include "gCRRect.h"

// The transform overlay's parameter record: what an object tells the overlay
// when it attaches it, and what the overlay hands back to the object's
// callback with the user's changes.
struct CXFormParams
{
    uint32_t m_nFlags = 0;
    // The object's rectangle about its centre.
    gCRRect m_rcObject;
    int32_t m_nReserved0 = 0;
    int32_t m_nReserved1 = 0;
    float m_rScaleX = 1.0f;
    float m_rScaleY = 1.0f;
    // Turns.
    float m_rRotation = 0.0f;
    // Where the object's centre lies, in document cells.
    gCRPoint m_ptCentre;
};
