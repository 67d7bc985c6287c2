#pragma once
#include <cstdint>

#include "gCBaseObject.h"

class CQK3PaneFace;

// One pane's area, in the main backdrop's coordinates, that a drag across
// the window must not paint under: when the drag passes over it, the UI
// manager hides the pane until the drag ends. A pane makes one when a canvas
// drag begins and hands it to the UI manager, which owns it from then on.
class CQK3PanelHideData : public gCBaseObject
{
public:
    CQK3PanelHideData() = default;
    CQK3PanelHideData(CQK3PaneFace* pane, int32_t left, int32_t top, int32_t right, int32_t bottom)
        : m_pPane(pane), m_nLeft(left), m_nTop(top), m_nRight(right), m_nBottom(bottom)
    {
    }
    virtual ~CQK3PanelHideData() = default;
    CQK3PanelHideData(const CQK3PanelHideData&) = default;
    CQK3PanelHideData& operator=(const CQK3PanelHideData&) = default;

    // Edges included: a drag on the pane's border already hides it.
    bool Contains(int32_t x, int32_t y) const
    {
        return x >= m_nLeft && x <= m_nRight && y >= m_nTop && y <= m_nBottom;
    }

    // Not owned.
    CQK3PaneFace* m_pPane = nullptr;
    int32_t m_nLeft = 0;
    int32_t m_nTop = 0;
    int32_t m_nRight = 0;
    int32_t m_nBottom = 0;
};
