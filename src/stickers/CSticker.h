#pragma once
#include <cstdint>

#include "CGaussianPyramid.h"
#include "gCBaseObject.h"
#include "gCPoint.h"
#include "gCRPoint.h"

class CImageBase;
class gCStream;

// One picture of a sticker sheet: up to eight image maps in two layers of
// four (colour, relief, gloss, metallic; maps 4 to 7 lie under maps 0 to 3),
// its size, its place on the sheet, reduced copies of every map for drawing
// small, a hit test on its pixels, and its stored form, the sticker record
// {tag, 64-bit size, items} that travels inside a sheet record.
//
// The colour maps (0 and 4) are always 32-bit images, the others 8-bit. The
// sticker owns its maps. No lock: it changes only while its sheet is built
// or read; drawing threads only read it, after PrepareHelperMaps.
class CSticker : public gCBaseObject
{
public:
    static constexpr int32_t kMapCount = 8;
    static constexpr uint32_t kTagRecord = 0xFF003C40u;
    // Map i is stored as item kTagFirstMap + i.
    static constexpr uint32_t kTagFirstMap = 0xFF003C41u;
    static constexpr uint32_t kTagPosition = 0xFF003C49u;

    // No maps, size 0 x 0, not placed (-1, -1), helper maps not built.
    CSticker();
    virtual ~CSticker();
    CSticker(const CSticker&) = delete;
    CSticker& operator=(const CSticker&) = delete;

    // Drops every map and pyramid; size 0 x 0, not placed.
    long Reset();
    // Takes the image as map `index`, converting it to the map's depth (the
    // given image is then deleted). The size follows map 4, else map 0.
    // 0; 6 for no image, one without pixels or an index outside 0..7 (the
    // image stays the caller's); 5 when the converted copy cannot be made;
    // the copy's code when converting fails (the image stays the caller's).
    [[nodiscard]] long SetImage(long index, CImageBase* image);
    // Builds the reduced copies of every map, once (until Reset). 0.
    long PrepareHelperMaps();
    // 1 when the sticker's pixel at the point is covered: a colour map's
    // alpha at least `threshold`, or a gloss value above its low byte.
    long AlphaTest(gCPoint point, uint32_t threshold) const;
    // 1 when map 0, else map 4, has pixels and is at least 2 x 2.
    long HasColourMap() const;

    // The sticker record at the stream's position. 0 or the first failing
    // write's code.
    [[nodiscard]] long SaveData(gCStream& stream);
    // One sticker record of `length` bytes (its 12-byte head included) at
    // the stream's position. 16 for a head that does not fit (nothing is
    // reset then) or an item running past the record; the stream is left
    // at the record's end whenever the head was sound.
    [[nodiscard]] long LoadData(gCStream& stream, int64_t length);
    // One item's payload of `size` bytes. 0 for items it does not know.
    [[nodiscard]] long ParseLoadBlock(gCStream& stream, uint32_t tag, int64_t size);

    CImageBase* Map(long index) const { return index >= 0 && index < kMapCount ? m_apMaps[index] : nullptr; }
    CGaussianPyramid& HelperMap(long index) { return m_aPyramids[index]; }
    int32_t Width() const { return m_nWidth; }
    int32_t Height() const { return m_nHeight; }
    const gCRPoint& SheetPosition() const { return m_ptSheetPosition; }
    void SetSheetPosition(const gCRPoint& position) { m_ptSheetPosition = position; }
    long HelperMapsBuilt() const { return m_fHelperMapsBuilt; }

private:
    CImageBase* m_apMaps[kMapCount] = {};
    int32_t m_nWidth = 0;
    int32_t m_nHeight = 0;
    gCRPoint m_ptSheetPosition{-1.0f, -1.0f};
    int32_t m_fHelperMapsBuilt = 0;
    CGaussianPyramid m_aPyramids[kMapCount];
};
