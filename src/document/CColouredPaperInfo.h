#pragma once
#include <cstdint>

#include "gCRPoint.h"

class CImage;
class gCStream;

// The coloured paper: a colour image (a pattern or a photograph) laid over
// the paper colour with its own scale, offset and opacity. A plain record;
// whoever holds it decides who owns the image (the layer manager does,
// unless a resource pool holds it), and copying shares the pointer.
//
// Its stored form is the coloured-paper block of the painting file, which
// the undo log also keeps in its side files:
//   int32 0xFF004400, int64 size of what follows, then tagged records
//   {int32 tag, int64 size, payload}: 0xFF004401 the image encoded as PNG
//   (optional), 0xFF004402 the scale (real), 0xFF004403 the offset (two
//   reals), 0xFF004404 the opacity (real).
class CColouredPaperInfo
{
public:
    static constexpr uint32_t kBlockTag = 0xFF004400u;
    static constexpr uint32_t kImageTag = 0xFF004401u;
    static constexpr uint32_t kScaleTag = 0xFF004402u;
    static constexpr uint32_t kOffsetTag = 0xFF004403u;
    static constexpr uint32_t kOpacityTag = 0xFF004404u;

    // The limits a loaded scale and opacity are held to.
    static constexpr float kMinScale = 0.01f;
    static constexpr float kMaxScale = 10.0f;

    // Writes the block at the stream's position and leaves the position at
    // its end; the image goes in only when withImage is non-zero and there is
    // an image with pixels. 0, 6 for a null stream, or the first write or
    // encoding error.
    [[nodiscard]] long SaveData(gCStream* stream, long withImage) const;

    // Reads a block whose tag and size the caller has read; the stream stands
    // at its first record and `size` is the block's size. Whatever image this
    // record had goes first (deleted unless a pool holds it), so a block
    // without one leaves none. A nested block's records are read as this
    // block's own. The scale and offset are scaled by the painting reader's
    // load scale. 0, with the stream at the block's end; 16 for a size below
    // 20, a block past the stream's end, or a record, negative or too long,
    // running past the block's end (the stream is then left at the block's
    // end); 6 for a null stream; or a stream error.
    [[nodiscard]] long LoadData(gCStream* stream, int64_t size);

    // Reads one record of the block, the stream at its payload of `size`
    // bytes. Unknown tags and records too short for their value are left
    // alone. An image that does not decode leaves no image and is no error.
    // 0, 5 when memory runs out, or a stream error.
    [[nodiscard]] long ParseLoadBlock(gCStream* stream, int32_t tag, int64_t size);

    // Deletes the image unless a resource pool holds it; the record has none
    // afterwards either way.
    void ReleaseImage();

    // The colour image; null when there is no coloured paper.
    CImage* m_imImage = nullptr;
    // A slider value of the paper scale curve.
    float m_rScale = 0.5f;
    // In document pixels.
    gCRPoint m_ptOffset;
    // 0 .. 1, over the paper colour.
    float m_rOpacity = 1.0f;

    // No image, scale 0.5, offset (0, 0), opacity 1.
    static CColouredPaperInfo m_cpDefaultColouredPaper;
};
