#pragma once
#include <atomic>
#include <cstdint>

#include "CPixel.h"

// How one layer's colour goes over what lies below it, and how its relief
// combines with the relief below: the document's 28 layer blend modes (the
// value a layer stores, not CLayerMix's image mix modes) and 3 bump modes.
// Every compositing caller (the renderer, merging, group compositing, the
// transit merge of a stroke) makes one, sets the layer's modes, and then
// calls the two procedures once per pixel.
//
// Every mode but dissolve ends with a final composite procedure chosen with
// the mode. The choice belongs to this object, not to the process: render
// threads composite with one kind while a merge on the interface thread uses
// another.
class CLayerBlend
{
public:
    // (base, top, gamma): base is what lies below, top the layer's colour
    // with the layer's opacity already in its alpha.
    using PixelBlendProc = CPixel (*)(CPixel base, CPixel top, const CPixel::CGammaTable& gamma);
    // (below, layer, weight): the relief accumulated below, this layer's
    // contribution (height × weight), the weight 0 to 255.
    using BumpBlendProc = long (*)(long below, long layer, long weight);

    // Final composite kinds, the second argument of SetBlendProc.
    enum EFinalKind : long
    {
        kFinalNone = 0,
        kFinalGammaBlend = 1,
        kFinalGammaAlphaBlend = 2,
    };

    // Normal mode over an opaque base (CPixel::GammaBlend); maximum bump.
    CLayerBlend() = default;

    // A final kind of 0, 1 or 2 becomes this object's final composite; any
    // other kind keeps the one it has. Modes 1 to 25 and 27 select their
    // procedure; any other mode (0 normal, 26 pass-through, out of range)
    // selects the final composite itself, but only with a kind of 0 to 2.
    CLayerBlend& SetBlendProc(long mode, long finalKind);
    // 1 replace, 2 add, anything else maximum.
    void SetBumpBlendProc(long mode);

    CPixel Blend(CPixel base, CPixel top, const CPixel::CGammaTable& gamma) const
    {
        return m_pBlendProc(base, top, gamma);
    }
    long BumpBlend(long below, long layer, long weight) const { return m_pBumpBlendProc(below, layer, weight); }
    long FinalKind() const { return m_nFinalKind; }

    // --- The procedures; each mode's is bound to one final composite ---
    static CPixel FinalCompositeNone(CPixel base, CPixel top, const CPixel::CGammaTable& gamma);
    static long BumpBlendMax(long below, long layer, long /*weight*/) { return layer > below ? layer : below; }
    static long BumpBlendAdd(long below, long layer, long /*weight*/) { return below + layer; }
    // Toward the layer by the weight turned into 256ths; the contribution
    // reaches 65535 × 255, so the product needs 64 bits.
    static long BumpBlendReplace(long below, long layer, long weight)
    {
        const int64_t w = (int64_t(weight) * 0x40807F) >> 22;
        return below > layer ? long(below - ((int64_t(below - layer) * w + 127) >> 8))
                             : long(below + ((int64_t(layer - below) * w + 127) >> 8));
    }
    // The procedure of a mode (1 to 25, 27) ending with a final kind (0 to
    // 2); null for any other pair.
    static PixelBlendProc ModeProc(long mode, long finalKind);
    // The final composite procedure of a kind (0 to 2); null otherwise.
    static PixelBlendProc FinalProc(long finalKind);

    // A row at a time: dest[i] = the procedure SetBlendProc(mode, kind)
    // chooses, of (dest[i], top[i]), for count pixels, except where top[i]
    // has alpha 0, which leaves dest[i] alone. Dissolve takes seed + i as
    // its seed for pixel i (stored in m_nRndSeed before it, as a caller of
    // the single procedure does). The same bytes as the single procedures,
    // with the mode's loop compiled as one; null for a kind other than 0 to 2.
    using RowBlendProc = void (*)(CPixel* dest, const CPixel* top, int32_t count,
                                  const CPixel::CGammaTable& gamma, uint32_t seed);
    static RowBlendProc RowProc(long mode, long finalKind);
    // Whether the row procedures (and the renderer's row loops built on
    // them) may use the processor's vector forms where it has them; tests
    // clear it to hold the portable forms to the same bytes.
    static inline std::atomic<bool> m_fVectorRows{true};
    // Whether those vector forms may look the gamma tables up by the
    // processor's byte permutes where it has them (else by gathers); tests
    // clear it to hold both to the same bytes.
    static inline std::atomic<bool> m_fTablePermutes{true};
    // Whether the vector forms may take 64-byte registers where the
    // processor has them (else 32-byte ones); tests clear it to hold both to
    // the same bytes.
    static inline std::atomic<bool> m_fWideVectors{true};

    // The seed dissolve reads: its caller stores a value derived from the
    // pixel's position right before each call. One per thread, so that render
    // threads compositing at once each decide by their own pixel.
    static inline thread_local uint32_t m_nRndSeed = 0;

    // {mode id, string id of its name} for the 28 blend modes, and for the 3
    // bump modes; the string ids are also the values with which the
    // interface asks for and sets a layer's mode.
    struct CTranslation
    {
        int32_t m_nMode;
        uint32_t m_nStringId;
    };
    static const CTranslation m_anBlendModeTranslationTable[28];
    static const CTranslation m_anBumpBlendModeTranslationTable[3];

    PixelBlendProc m_pBlendProc = &CPixel::GammaBlend;
    BumpBlendProc m_pBumpBlendProc = &BumpBlendMax;

private:
    long m_nFinalKind = kFinalGammaBlend;
};
