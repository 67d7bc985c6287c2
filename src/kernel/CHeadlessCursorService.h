#pragma once
#include <vector>

#include "CCursorService.h"

// The system cursor without a display: every cursor asked for, in order.
class CHeadlessCursorService : public CCursorService
{
public:
    struct SCursor
    {
        // An arrow, or a picture of that size with its hot spot.
        bool m_fArrow = true;
        int32_t m_nWidth = 0;
        int32_t m_nHeight = 0;
        int32_t m_nHotX = 0;
        int32_t m_nHotY = 0;
    };

    long SetImageCursor(const uint32_t* pixels, int32_t width, int32_t height, int32_t hotX,
                        int32_t hotY) override;
    void SetArrowCursor() override { m_aCursors.push_back(SCursor{}); }

    std::vector<SCursor> m_aCursors;
};
