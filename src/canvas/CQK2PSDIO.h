#pragma once
#include <cstdint>

#include "gCPsdIO.h"

class CCanvasFace;
class gCProgress;
class gCStream;
struct CProjectInfo;

// Layered PSD documents opened as paintings: every PSD layer becomes a
// canvas layer (paint, text or group) with its name, opacity, visibility and
// blend mode; a document without usable layers gives its merged image as the
// painting's bottom layer. No state; every operation is static.
class CQK2PSDIO
{
public:
    // Opens the document at the stream's position as a new painting of its
    // size (asked of the backbone). 0, or 6 for a side below 50, or the
    // header's, the backbone's or a layer's error.
    [[nodiscard]] static long ReadImage(gCStream& stream, CCanvasFace& canvas, CProjectInfo& project);
    // The channel data of the records, bottom first, into canvas layers.
    [[nodiscard]] static long ReadLayerPixels(gCStream& stream, CCanvasFace& canvas, int32_t bytesPerSample,
                                              gCPsdIO::CLayerRecordList& records, gCProgress& progress);
    // The merged image into the bottom layer, which must be a paint layer
    // (else 6).
    [[nodiscard]] static long ReadFlatImage(gCStream& stream, CCanvasFace& canvas, uint16_t colourMode,
                                            int32_t bytesPerSample, int32_t channels, int32_t mergedAlpha,
                                            gCProgress& progress);
    // The canvas's blend mode id for a PSD blend key (0 for keys it does
    // not know).
    static long BlendModeForKey(uint32_t key);
};
