#pragma once
#include <cstdint>

#include "CPixel.h"
#include "gCString.h"

// The text settings a text layer and the text tool exchange: the look of the
// selection, or the look a new text starts with.
struct STextLayerSettings
{
    int32_t m_fBold = 0;
    int32_t m_fItalics = 0;
    int32_t m_fUnderline = 0;
    float m_rSize = 0.0f;
    gCString m_csFontName;
    int64_t m_nFontID = 0;
    CPixel m_pxColour{0u};
    // The first custom byte: 0 .. 255.
    int32_t m_nMetallic = 0;
    int32_t m_nAlignment = 0;
};
