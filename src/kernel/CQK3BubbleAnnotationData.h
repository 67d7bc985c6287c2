#pragma once
#include <cstdint>

#include "gCBaseObject.h"
#include "gCRPoint.h"
#include "gCString.h"

// One note box: the id a script closes it by (-1 for a note that holds
// playback), whether playback waits until it is closed, whether the note
// editor made it while recording, its text, the painting point its tail
// points at, the bubble's size in pixels and where its tail leaves it (the
// side, 0 top, 1 left, 2 bottom, 3 right, and the place along that side,
// 0 .. 1).
class CQK3BubbleAnnotationData : public gCBaseObject
{
public:
    CQK3BubbleAnnotationData() = default;
    CQK3BubbleAnnotationData(int32_t id, int32_t wait, const gCString& text)
        : m_nID(id), m_fWait(wait), m_csText(text)
    {
    }
    virtual ~CQK3BubbleAnnotationData() = default;

    int32_t m_nID = 0;
    // Non-zero: the script waits until the box is closed.
    int32_t m_fWait = 0;
    int32_t m_fMadeByRecording = 0;
    gCString m_csText;
    // The point of interest, painting coordinates.
    gCRPoint m_ptPosition;
    float m_rWidth = 0.0f;
    float m_rHeight = 0.0f;
    int32_t m_nSide = 1;
    float m_rTailPosition = 0.0f;
};
