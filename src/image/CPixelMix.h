#pragma once
#include <cstdint>

#include "CPixel.h"

class CImNav;
class CImage;

// Seven mixes of a top into a bottom over 32-bit images, each a whole loop
// with its formula inside. Every mode keeps the bottom's alpha and moves only
// its colour; a top alpha of 0 changes nothing (SoftLight apart, which is
// not a no-op even then).
//
// The forms take the destination first, then the top, then the bottom: three
// navigators, a navigator and a constant colour on either side, or three
// whole images. Results: 0 when done (also for an empty common area); 6 for
// a missing or unlocked navigator, a missing image or one without pixels,
// or a mode outside 0..6; 5 when an image cannot be locked.
//
// No state: several threads may mix into different destinations at once.
class CPixelMix
{
public:
    CPixelMix() = delete;

    enum EMixMode : int32_t
    {
        kNormal = 0,
        kMultiply = 1,
        kScreen = 2,
        kOverlay = 3,
        kDodge = 4,
        kBurn = 5,
        kSoftLight = 6,
        kModeCount = 7
    };

    static long Mix(CImNav* dst, CImNav* top, CImNav* bottom, EMixMode mode);
    static long Mix(CImage* dst, CImage* top, CImage* bottom, EMixMode mode);
    static long Mix(CImNav* dst, CImNav* top, CPixel bottom, EMixMode mode);
    static long Mix(CImNav* dst, CPixel top, CImNav* bottom, EMixMode mode);

#define PIGMORA_PIXELMIX_FORMS(Name)                                                               \
    static long Name(CImNav* dst, CImNav* top, CImNav* bottom);                                    \
    static long Name(CImage* dst, CImage* top, CImage* bottom);                                    \
    static long Name(CImNav* dst, CImNav* top, CPixel bottom);                                     \
    static long Name(CImNav* dst, CPixel top, CImNav* bottom);
    PIGMORA_PIXELMIX_FORMS(Normal)
    PIGMORA_PIXELMIX_FORMS(Multiply)
    PIGMORA_PIXELMIX_FORMS(Screen)
    PIGMORA_PIXELMIX_FORMS(Overlay)
    PIGMORA_PIXELMIX_FORMS(Dodge)
    PIGMORA_PIXELMIX_FORMS(Burn)
    PIGMORA_PIXELMIX_FORMS(SoftLight)
#undef PIGMORA_PIXELMIX_FORMS

    // The overlaid pixel: the same as CLayerMix::Overlay.
    static CPixel Overlay(CPixel top, CPixel bottom);
};
