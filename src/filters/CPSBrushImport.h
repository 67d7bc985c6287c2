#pragma once
#include <cstdint>
#include <memory>

#include "CImage8.h"
#include "gCArray.h"
#include "gCString.h"

class CImNav8;
class CStickerGun;
class gCStream;

// Reads the brush tips of image-editor brush files (versions 1 and 2 with
// computed round and sampled brushes, version 6 with sample sections) into
// 8-bit images, 255 being full coverage. Numbers in the files are
// big-endian; every length is checked against the file before it is
// trusted, and one file may not make tips of more than kFileAllocationLimit
// bytes in all.
class CPSBrushImport
{
public:
    CPSBrushImport() = delete;

    class CPSBrushStruct
    {
    public:
        // From the file (version 2), or a default name.
        gCString m_csName;
        std::unique_ptr<CImage8> m_pTip;
        // In percent of the tip size.
        uint16_t m_nSpacing = 1;
    };
    using CBrushList = gCArray<CPSBrushStruct>;

    static constexpr int32_t kLargestSide = 10000;
    // Computed round tips are drawn, not read: at the largest side one would
    // be a hundred million exponentials, seconds of a painter's wait for a
    // file of a few bytes. The file versions that hold computed tips made
    // round brushes under a thousand pixels across; this keeps clear of all
    // of them and draws in a fraction of a second.
    static constexpr int32_t kLargestComputedDiameter = 2500;
    static constexpr int64_t kFileAllocationLimit = int64_t(512) << 20;

    // 0, 17 for a file of another version or a malformed one (a tip past
    // the largest side or the allowance among them), 5 out of memory, 16
    // for a record that runs past the file's end, or the stream's error;
    // the list keeps the brushes read before a failure. A caller that makes copies of the tips gives their
    // bytes a pixel, and they are counted in the allowance with the tips.
    [[nodiscard]] static long GetBrushList(gCStream* stream, CBrushList& list, int64_t copyBytesPerPixel = 0);
    [[nodiscard]] static long ReadV1and2Brushes(gCStream* stream, CBrushList& list, uint16_t version,
                                                int64_t copyBytesPerPixel = 0);
    [[nodiscard]] static long ReadV6Brushes(gCStream* stream, CBrushList& list, int64_t copyBytesPerPixel = 0);
    // Packed rows into the tip: a table of each row's packed byte count,
    // then the rows in PackBits form, each cut at the row's end. 5 for a
    // tip without rows or without memory for the table.
    [[nodiscard]] static long Decompress(gCStream* stream, CImNav8& tip, uint16_t unused);
    // Brushes without a name become the base name and the last three digits
    // of ("000" + their place counted from 1).
    static long FixDefaultNames(CBrushList& list, const gCString& baseName);

    // The computed round brush of the diameter into a zeroed image of
    // (diameter + 2) pixels square: full inside the hardness, a Gaussian
    // rim out to the edge.
    static void DrawComputedTip(CImage8& tip, int32_t diameter, int32_t roundness, int32_t angle, int32_t hardness);

    // Heads smaller than this on both sides are scaled up until one side
    // reaches it.
    static constexpr int32_t kSprayHeadSide = 200;
    // The brush becomes the spray's head, its spacing the spray's: 0, 5 out
    // of memory, the spray's error, or 6 for a brush without a tip of at
    // least 3 × 3 pixels, the spray then unchanged. The brush keeps its tip.
    [[nodiscard]] static long SetStickerSpray(CStickerGun* spray, CPSBrushStruct& brush);
};

template <> struct gCRelocatable<CPSBrushImport::CPSBrushStruct> : std::true_type
{
};
