#pragma once
#include <cstdint>

#include "gCBaseObject.h"

class CQK3Pod;

// Where a pod lay, in its container, when a drag across the canvas began:
// the drag hides the pod once it passes over this area.
class CQK3PodHideData : public gCBaseObject
{
public:
    CQK3PodHideData() = default;
    CQK3PodHideData(CQK3Pod* pod, int32_t left, int32_t top, int32_t right, int32_t bottom)
        : m_pPod(pod), m_nLeft(left), m_nTop(top), m_nRight(right), m_nBottom(bottom)
    {
    }
    virtual ~CQK3PodHideData() = default;

    // Edges included.
    bool Contains(int32_t x, int32_t y) const { return x >= m_nLeft && x <= m_nRight && y >= m_nTop && y <= m_nBottom; }

    // Not owned.
    CQK3Pod* m_pPod = nullptr;
    int32_t m_nLeft = 0;
    int32_t m_nTop = 0;
    int32_t m_nRight = 0;
    int32_t m_nBottom = 0;
};
