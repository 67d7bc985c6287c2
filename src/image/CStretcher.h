#pragma once
#include <cstdint>

#include "gCPoint.h"
#include "gCRRect.h"

class CImageBase;
class CImage;
class CImage8;
class CImNavBase;
class CImNav;
class CImNav8;

// The one place where pixels are copied from one image or navigator into
// another: plain copies with depth conversion, bilinear stretches, box-filter
// shrinking, alpha-aware stretches that may composite over the destination,
// nearest-pixel stretches, stretches of a real source rectangle, copies and
// stretches straight from a run-length form, an in-place cyclic pan, tiling
// and the building of frames and bars from a source cut in nine or in three.
//
// Destination first, source second. Results: 0 success; 5 out of memory or a
// navigator made here that cannot lock; 6 a null or unlocked argument,
// unequal sizes where a copy needs equal ones, a compressed image where none
// is allowed, an empty source to be stretched or tiled, a source side over
// 32766 pixels, or a depth the operation does not handle; 16 a compressed
// source whose run-length form is damaged; any other value is
// passed on from the destination's Decompress or Compress. A destination of
// width or height 0 gives 0 and nothing is written.
//
// Depths are told by bytes per pixel: 1 (grey, mask), 2 (16-bit level, copies
// only) and 4 (CPixel). Between depths a pixel becomes the grey
// (blue + green + red) / 3 (× 257 / 3 for 16 bits), a byte v the opaque grey
// 0xFF000000 + v × 0x10101 (v × 257 for 16 bits), a 16-bit v the byte v / 257.
//
// Stretch positions are 16.16 fixed point with weights from bits 8 to 15.
// The stretches keep no state; calls on different destinations may run at
// once. A compressed source serves one call at a time, since reading it moves
// the reader held in its run-length form.
class CStretcher
{
public:
    CStretcher() = delete;

    // Which source pixel lands on the destination's top-left pixel.
    enum ETileStartPos
    {
        eTileTopLeft = 0,
        eTileRight = 1,
        eTileBottom = 2,
        eTileBottomRight = 3,
        eTileCentre = 4
    };

    // --- Copies ---
    // Equal-sized navigators, converting between depths 1, 2 and 4; within
    // one image correct for any overlap.
    static long Blit(CImNavBase* dst, CImNavBase* src);
    // Row by row, like depths only, no conversion; top row first.
    static long FastBlit(CImNavBase* dst, CImNavBase* src);
    // Grey to opaque grey, and pixels to grey; equal sizes.
    static long Blit(CImNav* dst, CImNav8* src);
    static long Blit(CImNav8* dst, CImNav* src);
    // The common top-left area of two images; a compressed source is read
    // from its run-length form, a compressed destination decompressed first
    // and compressed again afterwards. Missing or empty images: 0, nothing.
    static long Blit(CImageBase* dst, CImageBase* src);
    // From the run-length form of a compressed image: destination row r is
    // filled from the start of source row r, converted to its depth.
    static long BlitCompressed(CImNavBase* dst, CImageBase* src);

    // --- Stretches (depths 1 and 4) ---
    // Bilinear; with superSample non-zero a shrink of 2 or more in both axes
    // is box-filtered (SuperSample).
    static long StretchBlit(CImNavBase* dst, CImNavBase* src, long superSample);
    static long StretchBlit(CImageBase* dst, CImageBase* src, long superSample);
    static long StretchBlitCompressed(CImNavBase* dst, CImageBase* src, long superSample);
    // The truncated plain average of the source area under each destination
    // pixel; a pixel whose area is empty is left as it was.
    static long SuperSample(CImNavBase* dst, CImNavBase* src);
    static long SuperSampleCompressed(CImNavBase* dst, CImageBase* src);

    // --- High-quality stretches (32-bit) ---
    // Colours weighted by alpha: bilinear, or a box filter when either axis
    // shrinks by 2 or more. Transparent areas give transparent black.
    static long StretchHiQ(CImNav* dst, CImNav* src);
    static long StretchHiQ(CImage* dst, CImage* src);
    // The high-quality sample composited over the destination; the box
    // filter only when both axes shrink by 2 or more.
    static long StretchHiQBlend(CImNav* dst, CImNav* src);
    static long StretchHiQBlend(CImage* dst, CImage* src);
    // As StretchHiQBlend, only where the destination has alpha, keeping the
    // destination's alpha.
    static long StretchHiQPreserveDestAlpha(CImNav* dst, CImNav* src);
    static long StretchHiQPreserveDestAlpha(CImage* dst, CImage* src);
    // Fills the navigator with its part of the whole source scaled to the
    // navigator's whole image, so that a part redrawn alone matches a whole
    // redraw.
    static long StretchR(CImNav* dst, CImage* src);
    // Fills the navigator with a real rectangle of the source.
    static long StretchR(CImNav* dst, CImage* src, const gCRRect& rect);

    // --- Nearest pixel (depths 1 and 4) ---
    // Destination (x, y) takes source ((x × stepX) >> 16, (y × stepY) >> 16).
    static long StretchPointSample(CImNavBase* dst, CImNavBase* src);
    static long StretchPointSample(CImageBase* dst, CImageBase* src);
    static long StretchPointSampleCompressed(CImNavBase* dst, CImageBase* src);

    // Moves the pixels by offset with wrap-around, in place: (x, y) goes to
    // ((x + dx) mod width, (y + dy) mod height). 5 without memory, the
    // navigator then unchanged.
    static long Pan(CImNavBase& nav, gCPoint& offset);

    // --- Tiling and nine-part construction ---
    // Destination (x, y) takes source ((c0 + x) mod Ws, (r0 + y) mod Hs) with
    // the start column and row of the start position. Depth pairs among 1
    // and 4; any other pair writes nothing and answers 0.
    static long Tile(CImNavBase* dst, CImNavBase* src, ETileStartPos start);
    // Over both whole images; 5 when either does not lock.
    static long Tile(CImageBase* dst, CImageBase* src, ETileStartPos start);
    // A frame: the source's corners copied, its edges and middle third
    // stretched (tile 0) or tiled over the rest. The first failing piece ends
    // it with its result; pieces drawn stay.
    static long ConstructFromCorners(CImage* dst, CImage* src, long tile);
    static long ConstructFromCorners(CImage8* dst, CImage8* src, long tile);
    // A bar: the source cut in three across its width (horizontal non-zero)
    // or height; the ends stretched, the middle stretched or tiled. 24 when a
    // piece's navigator does not lock.
    static long ConstructFromEdges(CImage* dst, CImage* src, long horizontal, long tile);
    static long ConstructFromEdges(CImage8* dst, CImage8* src, long horizontal, long tile);

    // The widest source side a stretch takes: side × 65536 stays below 2^31.
    static constexpr int32_t kMaxStretchSide = 32766;
};
