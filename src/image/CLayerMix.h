#pragma once
#include <cstdint>

#include "CPixel.h"
#include "CPixel64.h"
#include "CRandom.h"

class CImNav;
class CImNav64;
class CImage;
class CImage64;

// The 28 mix modes of a top pixel into a bottom one, each written for three
// kinds of pixel: CPixel (8-bit channels), CPixel64 (16-bit channels) and
// the mono value (a 16-bit grey in the low half of a 32-bit word and a
// 16-bit alpha in the high half; mono images are 32-bit images holding such
// words). The top is what is applied, the bottom what lies under it; the
// top's alpha is the strength of the mode.
//
// A caller looks a mode's procedure up once and calls it per pixel; the area
// operations run a mode over navigators or whole images, destination first,
// then top, then bottom.
//
// Every procedure is pure integer arithmetic whose rounding is part of its
// result, except the 8-bit Colour (single-precision L*a*b*) and the three
// Dissolve procedures, which draw from the generator of their thread.
class CLayerMix
{
public:
    CLayerMix() = delete;

    enum EMixMode : int32_t
    {
        kMixOver = 0,
        kMixUnder = 1,
        kMixInto = 2,
        kMixReplace = 3,
        kMixDissolve = 4,
        kMixMultiply = 5,
        kMixMultiplyNorm = 6,
        kMixScreen = 7,
        kMixScreenNorm = 8,
        kMixLighten = 9,
        kMixDarken = 10,
        kMixDodge = 11,
        kMixBurn = 12,
        kMixSoftLight = 13,
        kMixHardLight = 14,
        kMixProcedural = 15,
        kMixProceduralInv = 16,
        kMixExtrapolate = 17,
        kMixExtrapolateInv = 18,
        kMixOverlay = 19,
        kMixDifference = 20,
        kMixDifferenceInv = 21,
        kMixSimilarity = 22,
        kMixSimilarityInv = 23,
        kMixHue = 24,
        kMixSaturation = 25,
        kMixBrightness = 26,
        kMixColour = 27,
        kMixModeCount = 28
    };

    using MixFunction = CPixel (*)(CPixel top, CPixel bottom);
    using MixFunction64 = CPixel64 (*)(const CPixel64& top, const CPixel64& bottom);
    using MixFunctionMono = uint32_t (*)(uint32_t top, uint32_t bottom);

    // Null for a mode outside 0..27 (a negative one included).
    static MixFunction GetMixFunction(EMixMode mode);
    static MixFunction64 GetMixFunction64(EMixMode mode);
    static MixFunctionMono GetMixFunctionMono(EMixMode mode);

    // Area operations: 0 when done (also for an empty common area); 6 for a
    // missing or unlocked navigator, a missing image or one without pixels,
    // or a mode outside 0..27; 5 when an image cannot be locked.
    static long Mix(CImNav* dst, CImNav* top, CImNav* bottom, EMixMode mode);
    static long Mix(CImage* dst, CImage* top, CImage* bottom, EMixMode mode);
    static long Mix(CImNav* dst, CImNav* top, CPixel bottom, EMixMode mode);
    static long Mix(CImNav* dst, CPixel top, CImNav* bottom, EMixMode mode);
    static long Mix64(CImNav64* dst, CImNav64* top, CImNav64* bottom, EMixMode mode);
    static long Mix64(CImage64* dst, CImage64* top, CImage64* bottom, EMixMode mode);
    static long Mix64(CImNav64* dst, CImNav64* top, const CPixel64& bottom, EMixMode mode);
    static long Mix64(CImNav64* dst, const CPixel64& top, CImNav64* bottom, EMixMode mode);
    static long MixMono(CImNav* dst, CImNav* top, CImNav* bottom, EMixMode mode);
    static long MixMono(CImage* dst, CImage* top, CImage* bottom, EMixMode mode);
    static long MixMono(CImNav* dst, CImNav* top, uint32_t bottom, EMixMode mode);
    static long MixMono(CImNav* dst, uint32_t top, CImNav* bottom, EMixMode mode);

    // --- 8-bit procedures ---
    static CPixel Over(CPixel top, CPixel bottom);
    static CPixel Under(CPixel top, CPixel bottom);
    static CPixel Into(CPixel top, CPixel bottom);
    static CPixel Replace(CPixel top, CPixel bottom);
    static CPixel Dissolve(CPixel top, CPixel bottom);
    static CPixel Multiply(CPixel top, CPixel bottom);
    static CPixel MultiplyNorm(CPixel top, CPixel bottom);
    static CPixel Screen(CPixel top, CPixel bottom);
    static CPixel ScreenNorm(CPixel top, CPixel bottom);
    static CPixel Lighten(CPixel top, CPixel bottom);
    static CPixel Darken(CPixel top, CPixel bottom);
    static CPixel Dodge(CPixel top, CPixel bottom);
    static CPixel Burn(CPixel top, CPixel bottom);
    static CPixel SoftLight(CPixel top, CPixel bottom);
    static CPixel HardLight(CPixel top, CPixel bottom);
    static CPixel Procedural(CPixel top, CPixel bottom);
    static CPixel ProceduralInv(CPixel top, CPixel bottom);
    static CPixel Extrapolate(CPixel top, CPixel bottom);
    static CPixel ExtrapolateInv(CPixel top, CPixel bottom);
    static CPixel Overlay(CPixel top, CPixel bottom);
    static CPixel Difference(CPixel top, CPixel bottom);
    static CPixel DifferenceInv(CPixel top, CPixel bottom);
    static CPixel Similarity(CPixel top, CPixel bottom);
    static CPixel SimilarityInv(CPixel top, CPixel bottom);
    static CPixel Hue(CPixel top, CPixel bottom);
    static CPixel Saturation(CPixel top, CPixel bottom);
    static CPixel Brightness(CPixel top, CPixel bottom);
    static CPixel Colour(CPixel top, CPixel bottom);

    // --- 64-bit procedures ---
    static CPixel64 Over64(const CPixel64& top, const CPixel64& bottom);
    static CPixel64 Under64(const CPixel64& top, const CPixel64& bottom);
    static CPixel64 Into64(const CPixel64& top, const CPixel64& bottom);
    static CPixel64 Replace64(const CPixel64& top, const CPixel64& bottom);
    static CPixel64 Dissolve64(const CPixel64& top, const CPixel64& bottom);
    static CPixel64 Multiply64(const CPixel64& top, const CPixel64& bottom);
    static CPixel64 MultiplyNorm64(const CPixel64& top, const CPixel64& bottom);
    static CPixel64 Screen64(const CPixel64& top, const CPixel64& bottom);
    static CPixel64 ScreenNorm64(const CPixel64& top, const CPixel64& bottom);
    static CPixel64 Lighten64(const CPixel64& top, const CPixel64& bottom);
    static CPixel64 Darken64(const CPixel64& top, const CPixel64& bottom);
    static CPixel64 Dodge64(const CPixel64& top, const CPixel64& bottom);
    static CPixel64 Burn64(const CPixel64& top, const CPixel64& bottom);
    static CPixel64 SoftLight64(const CPixel64& top, const CPixel64& bottom);
    static CPixel64 HardLight64(const CPixel64& top, const CPixel64& bottom);
    static CPixel64 Procedural64(const CPixel64& top, const CPixel64& bottom);
    static CPixel64 ProceduralInv64(const CPixel64& top, const CPixel64& bottom);
    static CPixel64 Extrapolate64(const CPixel64& top, const CPixel64& bottom);
    static CPixel64 ExtrapolateInv64(const CPixel64& top, const CPixel64& bottom);
    static CPixel64 Overlay64(const CPixel64& top, const CPixel64& bottom);
    static CPixel64 Difference64(const CPixel64& top, const CPixel64& bottom);
    static CPixel64 DifferenceInv64(const CPixel64& top, const CPixel64& bottom);
    static CPixel64 Similarity64(const CPixel64& top, const CPixel64& bottom);
    static CPixel64 SimilarityInv64(const CPixel64& top, const CPixel64& bottom);
    static CPixel64 Hue64(const CPixel64& top, const CPixel64& bottom);
    static CPixel64 Saturation64(const CPixel64& top, const CPixel64& bottom);
    static CPixel64 Brightness64(const CPixel64& top, const CPixel64& bottom);
    static CPixel64 Colour64(const CPixel64& top, const CPixel64& bottom);

    // --- Mono procedures ---
    static uint32_t OverMono(uint32_t top, uint32_t bottom);
    static uint32_t UnderMono(uint32_t top, uint32_t bottom);
    static uint32_t IntoMono(uint32_t top, uint32_t bottom);
    static uint32_t ReplaceMono(uint32_t top, uint32_t bottom);
    static uint32_t DissolveMono(uint32_t top, uint32_t bottom);
    static uint32_t MultiplyMono(uint32_t top, uint32_t bottom);
    static uint32_t MultiplyNormMono(uint32_t top, uint32_t bottom);
    static uint32_t ScreenMono(uint32_t top, uint32_t bottom);
    static uint32_t ScreenNormMono(uint32_t top, uint32_t bottom);
    static uint32_t LightenMono(uint32_t top, uint32_t bottom);
    static uint32_t DarkenMono(uint32_t top, uint32_t bottom);
    static uint32_t DodgeMono(uint32_t top, uint32_t bottom);
    static uint32_t BurnMono(uint32_t top, uint32_t bottom);
    static uint32_t SoftLightMono(uint32_t top, uint32_t bottom);
    static uint32_t HardLightMono(uint32_t top, uint32_t bottom);
    static uint32_t ProceduralMono(uint32_t top, uint32_t bottom);
    static uint32_t ProceduralInvMono(uint32_t top, uint32_t bottom);
    static uint32_t ExtrapolateMono(uint32_t top, uint32_t bottom);
    static uint32_t ExtrapolateInvMono(uint32_t top, uint32_t bottom);
    static uint32_t OverlayMono(uint32_t top, uint32_t bottom);
    static uint32_t DifferenceMono(uint32_t top, uint32_t bottom);
    static uint32_t DifferenceInvMono(uint32_t top, uint32_t bottom);
    static uint32_t SimilarityMono(uint32_t top, uint32_t bottom);
    static uint32_t SimilarityInvMono(uint32_t top, uint32_t bottom);
    // A grey level has no hue, saturation or colour: these are OverMono.
    static uint32_t HueMono(uint32_t top, uint32_t bottom);
    static uint32_t SaturationMono(uint32_t top, uint32_t bottom);
    static uint32_t BrightnessMono(uint32_t top, uint32_t bottom);
    static uint32_t ColourMono(uint32_t top, uint32_t bottom);

    // The Dissolve procedures' generator. Both words start at 0 and nothing
    // seeds it, so each run draws the same sequence; the sequence runs on
    // across calls, modes and pixel kinds. Each thread has its own, so
    // dissolves may run on several threads at once.
    static inline thread_local CRandom m_rndRand;
};
