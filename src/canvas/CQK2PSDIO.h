#pragma once
#include <cstdint>
#include <optional>

#include "gCPsdIO.h"

class CCanvasFace;
class CLayerManager;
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
    // size. The document is read whole into a painting of its own first;
    // only then is the new painting asked of the backbone, and the canvas's
    // layer manager takes the layers read. 0, or 6 for a side below 50, or
    // the header's, a layer's or the backbone's error: the open painting is
    // then as it was.
    [[nodiscard]] static long ReadImage(gCStream& stream, CCanvasFace& canvas, CProjectInfo& project);
    // The channel data of the records, bottom first, into canvas layers;
    // the stack's groups are worked out once, at the end.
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

    // Saves the painting as a layered PSD: a "Paper" layer when the paper
    // shows, every canvas layer rendered alone and lit at the painting's
    // size, then the merged image, raw and without transparency. 6 for a
    // canvas that is not a painting's or a side over the format's 30000; 5
    // when the composite cannot be locked or memory runs out; else the first
    // failure of the stream, the backbone or the renderer.
    [[nodiscard]] static long WriteImage(gCStream& stream, CCanvasFace& canvas, CProjectInfo& project);
    // The record of canvas layer `index`, which `records` holds at that
    // index, with its channel entries waiting for their lengths.
    [[nodiscard]] static long WriteLayerInfo(gCStream& stream, long index, CCanvasFace& canvas,
                                             gCPsdIO::CLayerRecordList& records);
    // The four channels of layer `index` (-1 the paper) into its record's
    // entries.
    [[nodiscard]] static long WriteLayerPixelData(gCStream& stream, long index, CCanvasFace& canvas,
                                                  gCPsdIO::CLayerRecord& record, gCProgress& progress);
    // The PSD blend key of a canvas blend mode id ('norm' for ids it does
    // not know).
    static uint32_t KeyForBlendMode(long id);
    // The longest 8-bit name the record's length byte can tell; longer
    // names are cut there, and only the 'luni' block keeps them whole.
    static constexpr long kMaxPascalName = 255;

private:
    // Everything after the header into the canvas: the image resources (the
    // resolution of resource 1005 into `resolution`, left empty without
    // one), then the layers, else the merged image. 0 or the first failure.
    [[nodiscard]] static long ReadDocument(gCStream& stream, CCanvasFace& canvas, const gCPsdIO::SHeader& header,
                                           std::optional<float>& resolution, gCProgress& progress);
    // ReadLayerPixels' walk over the records, layer by layer, into the
    // canvas's stack.
    [[nodiscard]] static long ReadLayers(gCStream& stream, CCanvasFace& canvas, CLayerManager* manager,
                                         int32_t bytesPerSample, gCPsdIO::CLayerRecordList& records,
                                         gCProgress& progress);
};
