#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "CSticker.h"
#include "gCBaseObject.h"
#include "gCFRef.h"
#include "gCPoint.h"
#include "gCRPoint.h"
#include "gCString.h"

class CImage;
class CImageBase;
class gCFile;
class gCStream;

// A sheet of stickers: the unit in which stickers are stored, listed and
// shared. It holds its stickers by index (gaps allowed), a 16-byte id that
// names it everywhere, a grid, a size in pixels, a thumbnail, and for sheets
// found on disk, the file it lives in.
//
// Stored as a sticker sheet file (text 279 as 8-bit text, a zero byte, then
// the sheet record) or as a bare sheet record inside another stream. The
// sheet record is {tag 0xFF003C00, 64-bit size, items}; each sticker goes
// as an index item followed by its sticker record. No lock: interface
// thread only; drawing threads only read the stickers' maps.
class CStickerSheet : public gCBaseObject
{
public:
    using Id = uint8_t[16];

    static constexpr uint32_t kTagRecord = 0xFF003C00u;
    static constexpr uint32_t kTagGrid = 0xFF003C01u;
    static constexpr uint32_t kTagIndex = 0xFF003C02u;
    static constexpr uint32_t kTagThumbnail = 0xFF003C03u;
    static constexpr uint32_t kTagID = 0xFF003C04u;
    static constexpr uint32_t kTagSize = 0xFF003C05u;
    static constexpr uint32_t kTagName = 0xFF003C06u;
    static constexpr uint32_t kTagFlag = 0xFF003C07u;
    static constexpr uint32_t kHeaderTextID = 279;
    // The highest sticker index a record may name.
    static constexpr int32_t kMaxIndex = 50000;
    // The largest grid side.
    static constexpr int32_t kMaxGrid = 50;
    // A thumbnail fits inside this square.
    static constexpr int32_t kThumbnailSide = 400;
    // The sheet's own hit test counts a colour alpha from this on as a hit.
    static constexpr uint32_t kHitThreshold = 20;

    // What the quick header read yields. The caller owns the thumbnail.
    struct CFileHeaderInfo
    {
        Id m_aID = {};
        gCPoint m_ptSize;
        CImageBase* m_pThumbnail = nullptr;
    };

    // No stickers, id all zero, size (0, 0), no grid (-1, -1), flag 1.
    CStickerSheet();
    virtual ~CStickerSheet();
    CStickerSheet(const CStickerSheet&) = delete;
    CStickerSheet& operator=(const CStickerSheet&) = delete;

    // Drops the stickers and the thumbnail; no grid, size (0, 0), not
    // loaded. The id, names, file and flag stay.
    long Reset();
    // Null for a negative index, one past the end or a gap.
    CSticker* Sticker(long index) const;
    long StickerCount() const { return long(m_aStickers.size()); }
    // Hands the image to sticker `index` (made when missing) as map `map`:
    // CSticker::SetImage's result; 6 for a negative index, 5 when the
    // sticker cannot be made.
    [[nodiscard]] long SetImage(long index, long map, CImageBase* image);
    // Reads the stickers from the sheet's file unless loaded. 0 or the
    // open's or LoadData's code.
    [[nodiscard]] long LoadSheet();
    // The topmost sticker whose rectangle holds the point (sheet pixels);
    // with `alphaTest`, only where its pixel is covered. -1 when none.
    long StickerAtPoint(gCRPoint point, long alphaTest) const;
    // The sticker whose sheet position is nearest the point (sheet
    // fractions); the lower index on a tie. -1 without stickers.
    long StickerNearPoint(gCRPoint point) const;

    // The sheet, with the file header when `header` is non-zero. An id of
    // all zeros is first replaced by a new one, which the sheet keeps. 0 or
    // the first failing write's code.
    [[nodiscard]] long SaveData(gCStream& stream, long header);
    // A sheet with or without the header at the stream's position; nothing
    // when already loaded. 0; 16 for a record that does not fit the stream,
    // an item running past the record, or a sheet without a size; the
    // stream is left behind the record after a successful read.
    [[nodiscard]] long LoadData(gCStream& stream);
    [[nodiscard]] long ParseLoadBlock(gCStream& stream, uint32_t tag, int64_t size);

    // The quick read of a sheet file's header, id, size and thumbnail,
    // leaving the stickers. 16 for a missing header or a damaged head.
    [[nodiscard]] static long ReadDiskFileHeaderInfo(gCStream& stream, CFileHeaderInfo& info);
    // 1 when the file holds a sheet (with or without the header).
    static long IsStickerSheet(gCFile* file);
    // The header text (string-table text 279); empty without a table.
    static gCString FileHeaderText();

    // A one-sticker sheet of the image (taken as map 4): grid 1 x 1, the
    // image's size, a new id. The thumbnail waits for the instance
    // renderer. 0 or SetImage's code (the image then stays the caller's).
    [[nodiscard]] long CreateSheetFromImage(CImage* image);
    // The sheet's thumbnail drawn anew from its stickers, each built as an
    // instance without shadow at its sheet position, the sheet fitted inside
    // kThumbnailSide. 0 (no thumbnail for a sheet without stickers); 5 out
    // of memory; LoadSheet's code.
    [[nodiscard]] long GenerateThumbnail();
    // Draws into the caller's image, cleared first and fitted centred (never
    // enlarged): the sheet's thumbnail (index -1), the first present sticker
    // (-2) or the sticker at the index, as an instance at 0.9 of the image's
    // smaller side (flag non-zero) or as its colour map. 0, also with the
    // image left clear for a sticker the sheet does not have; 6 for an image
    // without pixels; 5 when an image cannot be reached; else the code of
    // what failed.
    [[nodiscard]] long GenerateThumbnail(CImage* target, long index, long flag);
    // A deep copy through the sheet record (not its file or names of the
    // collection); null when writing or reading fails.
    CStickerSheet* DuplicateSheet();

    // A new id when the sheet has none; it never changes afterwards.
    void EnsureID();
    bool HasID() const;
    // The name a list shows: the file name, else the stored name.
    gCString DisplayName() const;

    Id m_aID = {};
    gCPoint m_ptSize;
    gCString m_csCategoryName;
    gCString m_csName;
    gCString m_csFileName;
    gCFRef m_File;
    std::unique_ptr<CImageBase> m_pThumbnail;
    int32_t m_fLoaded = 0;
    int32_t m_nLargestWidth = 0;
    int32_t m_nLargestHeight = 0;
    int32_t m_nCurrentIndex = -1;
    gCPoint m_ptGrid{-1, -1};
    int32_t m_fSheetFlag = 1;

private:
    // The file header when it is there: 0 with the stream after it (or at
    // `start` when there is none and `required` is false); 16 when it is
    // required and missing.
    [[nodiscard]] static long SkipHeader(gCStream& stream, bool required);
    void PlaceGridStickers();

    std::vector<std::unique_ptr<CSticker>> m_aStickers;
};
