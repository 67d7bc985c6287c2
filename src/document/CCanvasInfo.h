#pragma once
#include <cstdint>

#include "CPixel.h"
#include "gCString.h"

class CColouredPaperInfo;
class CImage8;

// The canvas settings as a whole, carried between the layer manager's paper
// and the panes, the canvas presets and the script recorder. A plain value:
// copying copies every field, the texture and coloured-paper pointers
// included, neither of which the record owns.
class CCanvasInfo
{
public:
    constexpr CCanvasInfo() = default;
    constexpr explicit CCanvasInfo(CColouredPaperInfo* colouredPaper) : m_pColouredPaper(colouredPaper) {}

    // The name of the canvas preset the settings came from: the file name of
    // m_csPresetName without its folder; empty for none.
    gCString PresetName() const;

    // The paper scale curve. A scale is kept as a slider value s in 0 .. 1
    // and used as the size factor F(s): 2s² + 0.5 below 0.5, 4(s² − 0.25) + 1
    // from there, so 0.5 at 0, 1 at 0.5 and 4 at 1. Single precision, as the
    // stored values are, so that a value read back is the value written.
    static float ScaleFactor(float slider);
    // The inverse G of the curve for factors from 0.5 up; a smaller factor
    // gives 0 rather than the root of a negative number.
    static float ScaleSlider(float factor);
    // The slider value whose factor is k times that of s, never below the
    // factor 0.5: G(max(0.5, F(s) × k)). A factor of exactly 1 gives s
    // itself, so that loading at the natural size never nudges a value.
    static float RescaleSlider(float slider, float k);

    CPixel m_pxPaperColour{0xFFFFFFFAu};
    // 0 .. 255.
    int32_t m_nPaperOpacity = 255;
    // Slider values of the scale curve.
    float m_rPaperTextureScale = 0.5f;
    float m_rPaperTextureDepth = 0.5f;
    // Lighting of the paper under the lit renderer.
    float m_rPaperShine = 0.3f;
    float m_rPaperReflect = 0.0f;
    // The renderer's relief switch: while 1 it composes and lights the
    // paint relief.
    int32_t m_fRenderRelief = 1;
    // The path of the canvas preset file the settings came from; empty when
    // they match none.
    gCString m_csPresetName;
    // Not owned.
    CImage8* m_imPaperTexture = nullptr;
    // Not owned.
    CColouredPaperInfo* m_pColouredPaper = nullptr;

    // What a project brings when it brings no canvas info: the values above,
    // with the default coloured paper.
    static CCanvasInfo m_ciDefaultCanvasInfo;
};
