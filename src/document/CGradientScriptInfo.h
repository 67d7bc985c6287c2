#pragma once
#include <cstdint>
#include <vector>

#include "gCString.h"

// The current gradient as the script recorder writes it: its name, its
// smoothness, and its colour and alpha points, each list in order of
// position. Filled by the gradient manager, which the recorder cannot see.
// A plain value.
struct CGradientScriptInfo
{
    struct SColourPoint
    {
        float m_rPosition = 0.0f;
        float m_rMidpoint = 0.5f;
        // 0 its own colour, 1 the main colour, 2 the secondary colour.
        uint32_t m_nType = 1;
        // The point's own colour, written whatever the type.
        float m_rRed = 0.0f;
        float m_rGreen = 0.0f;
        float m_rBlue = 0.0f;
    };
    struct SAlphaPoint
    {
        float m_rPosition = 0.0f;
        float m_rMidpoint = 0.5f;
        float m_rOpacity = 1.0f;
    };

    gCString m_csName;
    float m_rSmoothness = 1.0f;
    std::vector<SColourPoint> m_aColourPoints;
    std::vector<SAlphaPoint> m_aAlphaPoints;
};
