#pragma once
#include <cstdint>

#include "gCRPoint.h"
#include "gCString.h"

// A note box a playing script asks for: its id (which the script closes it
// by), whether playback waits until the box is closed, the note's text and
// where on the painting the note points.
class CQK3BubbleAnnotationData
{
public:
    virtual ~CQK3BubbleAnnotationData() = default;

    int32_t m_nID = 0;
    // Non-zero: the script waits until the box is closed.
    int32_t m_fWait = 0;
    gCString m_csText;
    gCRPoint m_ptPosition;
};
