#pragma once
#include <cstdint>
#include <memory>

class CImage;
class CImage8;
class CImageBase;
class CCanvasInfo;
class gCCmdTarget;
class gCFRef;
class gCStream;

// The pictures the paper panes make and read: samples tiled from a grain or
// a pattern (white when there is none), private copies of a grain, and
// grain and pattern files read with their size checked before anything is
// decoded; and the paper of the layer a layer paper editor opens on.
class CQK4PaperImages
{
public:
    // The sample filled with opaque white. 0, or 5 when it does not lock.
    static long FillWhite(CImage* sample);
    // The sample tiled from the source from its top-left corner, or white
    // without a source or when tiling fails. 0.
    static long TileSample(CImage* sample, CImageBase* source);
    // A grey copy of the grain of its size; null without a grain with
    // pixels or when the copy cannot be made.
    static std::unique_ptr<CImage8> CopyGrain(const CImage8* grain);
    // Whether the stream holds a picture whose header declares a size the
    // readers take; the position stays.
    static bool IsReadableImage(gCStream& stream);
    // The picture of the file, read as grey or as colour. 0; 16 when the
    // file does not open, is no picture, declares a size over the readers'
    // limits (refused before decoding) or does not decode; 5 without memory.
    static long ReadGrain(const gCFRef& file, std::unique_ptr<CImage8>& grain);
    static long ReadPattern(const gCFRef& file, std::unique_ptr<CImage>& pattern);
    // The layer a layer paper editor opens on: the requested index, or the
    // active layer for -1, cut to the last layer; and its paper settings,
    // asked of the backbone by the asker. 0; 24 without layers or when the
    // settings cannot be read (with no layer the index would be -1, the
    // painting's own paper, which confirming would overwrite).
    static long ReadLayerPaper(gCCmdTarget& asker, long requested, int32_t& index, CCanvasInfo& info);
};
