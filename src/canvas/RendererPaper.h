#pragma once
// The paper as the renderer lays it under the layers: its colour at the
// paper opacity, its shine and reflection, the coloured paper's texture
// centred on the document, and the grain as relief. Internal to the canvas
// library.
#include <cstdint>
#include <memory>

#include "CImNav.h"
#include "CImNav8.h"
#include "CPixel.h"

class CImage8;
class CLayerManager;

class CRendererPaper
{
public:
    // The slider value of a paper scale turned into a scale factor.
    static float ScaleFactor(float s);
    // The alpha of a colour scaled by the paper opacity (0 to 255): the top
    // byte of (colour >> 8) × (op + 1).
    static CPixel WithOpacity(CPixel colour, int32_t op)
    {
        const uint32_t a =
            uint32_t((uint64_t(colour.Value() >> 8) * uint32_t(op + 1)) >> 24) & 0xFF;
        return CPixel((colour.Value() & 0xFFFFFFu) | a << 24);
    }

    // opaque: the paper at full opacity. Locks the coloured paper's image
    // when it is used.
    CRendererPaper(CLayerManager& layers, int32_t width, int32_t height, bool opaque);

    int32_t Opacity() const { return m_nOpacity; }
    CPixel Pixel() const { return m_pxPaper; }
    // gloss << 16 | metal.
    uint32_t GlossMetal() const { return m_nGlossMetal; }
    bool Coloured() const { return m_pTexture != nullptr; }
    // The paper colour with the texel at document (x, y) laid over it, the
    // alpha not yet scaled by the opacity.
    CPixel ColouredAt(CPixel under, int32_t x, int32_t y) const;
    // Row y over columns x0 .. x1 (out[0] is x0): the paper pixel or the
    // coloured paper, at the paper opacity unless opaque.
    void FillRow(CPixel* out, int32_t y, int32_t x0, int32_t x1) const;

    // The grain's relief of document row y over columns x0 .. x1 (out[0] is
    // x0), folded in by the paper opacity; nothing when the paper has no
    // grain or no opacity.
    bool HasGrain() const { return m_pGrain != nullptr; }
    void GrainRow(uint32_t* out, int32_t y, int32_t x0, int32_t x1) const;

private:
    int32_t m_nWidth, m_nHeight;
    bool m_fOpaque;
    int32_t m_nOpacity = 0;
    CPixel m_pxPaper;
    CPixel m_pxColour;
    uint32_t m_nGlossMetal = 0;
    // The coloured paper.
    std::unique_ptr<CImNav> m_pTexture;
    bool m_fScaled = false;
    double m_rStep = 65536.0;
    int32_t m_nOffsetX = 0, m_nOffsetY = 0;
    uint32_t m_nAmount = 0;
    // The grain.
    std::unique_ptr<CImNav8> m_pGrain;
    int64_t m_nGrainStep = 65536;
    int32_t m_nGrainDepth = 0;
    int32_t m_nGrainX = 0, m_nGrainY = 0;
    uint32_t m_nGrainWeight = 0;
};
