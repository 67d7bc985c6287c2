// The sheet's stored forms: the sheet record, the file header, the quick
// header read that registers files without reading their stickers.
#include "CStickerSheet.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "CAppBase.h"
#include "CImage.h"
#include "StickerRecords.h"
#include "gCFile.h"
#include "gCImageIO.h"
#include "gCMemFile.h"
#include "gCPersistencyUtils.h"
#include "gCStringTable.h"

namespace
{
// The header text as the file holds it: one byte per character.
std::string HeaderBytes(const gCString& text)
{
    std::string bytes;
    // Only the low byte of each character is kept, so a header text beyond that range would not
    // survive the round trip.
    for (long i = 0; i < text.GetLength(); ++i)
        bytes.push_back(char(text[i] & 0xFF));
    return bytes;
}

// A text the table does not have ("%%...") is no header: readers then
// take every record as bare.
bool IsHeaderText(const gCString& text)
{
    return !text.IsEmpty() && text[0] != u'%';
}

// `size` payload bytes into a memory stream, rewound.
long CopyPayload(gCStream& stream, int64_t size, gCMemFile& out)
{
    // The size is checked against what the stream still holds before it is used for an allocation,
    // so a damaged size cannot ask for a huge buffer.
    if (size < 0 || size > StickerRecords::Remaining(stream))
        return 16;
    std::unique_ptr<unsigned char[]> buffer(new (std::nothrow) unsigned char[size_t(size) + 1]);
    if (!buffer)
        return 5;
    if (size > 0)
    {
        if (long r = stream.ReadBlock(buffer.get(), size))
            return r;
        if (long r = out.WriteBlock(buffer.get(), size))
            return r;
    }
    // Writing leaves the position at the end; the image reader needs it at the start.
    return out.Rewind();
}

// Reads the next item head within `end`, or steps back to it when its tag
// is not `tag` or its size is not allowed. 1 when the item is there (the
// stream at its payload), 0 when not, or -code on a failed read.
long NextItemIs(gCStream& stream, int64_t end, uint32_t tag, int64_t& size, int64_t minSize, int64_t exactSize)
{
    const int64_t at = stream.GetFilePos();
    uint32_t found = 0;
    if (end - at < 12)
        return 0;
    // Codes are negated to keep 1 and 0 free for the two normal answers; callers turn them back
    // with -found. This relies on stream codes being positive.
    if (long r = stream.ReadUint32(found))
        return -r;
    if (long r = stream.ReadInt64(size))
        return -r;
    // Compared by subtraction, because adding a huge stored size to the position could overflow.
    // The 12 is the head just read.
    const bool fits = size >= 0 && size <= end - (at + 12);
    if (found == tag && fits && size >= minSize && (exactSize < 0 || size == exactSize))
        return 1;
    // Going back to the head lets the caller try the same item against the next tag it expects,
    // which is how optional items are passed.
    if (long r = stream.SetFilePos(at))
        return -r;
    return 0;
}
} // namespace

gCString CStickerSheet::FileHeaderText()
{
    // Without an application or a string table the result is empty. IsHeaderText rejects that, so
    // saving with a header fails with 16 while an optional header is simply not looked for.
    if (CAppBase::m_pApp)
        if (const gCStringTable* table = CAppBase::m_pApp->GetStringTable())
            return table->GetString(kHeaderTextID, 0);
    return gCString();
}

long CStickerSheet::SkipHeader(gCStream& stream, bool required)
{
    const gCString text = FileHeaderText();
    if (!IsHeaderText(text))
        return required ? 16 : 0;
    const std::string expected = HeaderBytes(text);
    const int64_t start = stream.GetFilePos();
    const int64_t left = StickerRecords::Remaining(stream);
    // The text is followed by a zero byte, so the stream must hold at least one byte more than the
    // text: 11 for a text of 10.
    if (left <= int64_t(expected.size()))
        return required ? 16 : 0;
    std::string bytes(expected.size() + 1, '\0');
    if (long r = stream.ReadBlock(bytes.data(), int64_t(bytes.size())))
        return r;
    // Up to the first zero byte.
    bytes.resize(std::strlen(bytes.c_str()));
    if (bytes == expected)
        return 0;
    if (required)
        return 16;
    // No header here, so the bytes read belong to a bare record and are given back for
    // ReadItemHead.
    return stream.SetFilePos(start);
}

long CStickerSheet::SaveData(gCStream& stream, long header)
{
    if (header)
    {
        const gCString text = FileHeaderText();
        if (!IsHeaderText(text))
            return 16;
        // The text and one zero byte, whatever kind of stream (a memory
        // stream would add its own terminator to a string write).
        const std::string bytes = HeaderBytes(text);
        if (long r = stream.WriteBlock(bytes.c_str(), int64_t(bytes.size()) + 1))
            return r;
    }
    int64_t sizeAt = 0;
    if (long r = StickerRecords::BeginRecord(stream, kTagRecord, sizeAt))
        return r;
    // The id has to be settled before it is written. It also has to come first, since
    // ParsePoolRecord accepts no other first item, and ReadDiskFileHeaderInfo expects the items in
    // exactly the order used below: id, name, flag, grid, thumbnail, size.
    EnsureID();
    if (long r = gCPersistencyUtils::WritePersistencyBlock(&stream, int32_t(kTagID), m_aID, 16))
        return r;
    if (long r = gCPersistencyUtils::WritePersistencyData(&stream, int32_t(kTagName), m_csName))
        return r;
    if (long r = gCPersistencyUtils::WritePersistencyData(&stream, int32_t(kTagFlag), int32_t(m_fSheetFlag ? 1 : 0)))
        return r;
    // A sheet without a grid gets no grid item; LoadData then keeps its -1, -1 and
    // PlaceGridStickers does nothing.
    if (m_ptGrid.x > 0 && m_ptGrid.y > 0)
        if (long r = gCPersistencyUtils::WritePersistencyData(&stream, int32_t(kTagGrid), m_ptGrid))
            return r;
    // The thumbnail is a courtesy to lists: a sheet is whole without it.
    if (m_pThumbnail && m_pThumbnail->HasPixels())
        (void)gCPersistencyUtils::WritePersistencyData(&stream, int32_t(kTagThumbnail), m_pThumbnail.get(),
                                                       gCString(u"PNG"));
    if (long r = gCPersistencyUtils::WritePersistencyData(&stream, int32_t(kTagSize), m_ptSize))
        return r;
    for (long i = 0; i < StickerCount(); ++i)
    {
        CSticker* sticker = Sticker(i);
        // A sticker without a colour map cannot be drawn, so it is not kept.
        if (!sticker || !sticker->HasColourMap())
            continue;
        // The slot number goes before each sticker so that gaps survive: stickers in slots 0 and 3
        // are stored as index 0, record, index 3, record.
        if (long r = gCPersistencyUtils::WritePersistencyData(&stream, int32_t(kTagIndex), int32_t(i)))
            return r;
        if (long r = sticker->SaveData(stream))
            return r;
    }
    return StickerRecords::EndRecord(stream, sizeAt);
}

long CStickerSheet::LoadData(gCStream& stream)
{
    // A loaded sheet is left as it is and the stream is not moved.
    if (m_fLoaded)
        return 0;
    // The header is optional because the same method reads both whole files and the bare records
    // inside a pool block.
    if (long r = SkipHeader(stream, false))
        return r;
    std::memset(m_aID, 0, sizeof m_aID);
    m_ptGrid = gCPoint(-1, -1);
    m_csName = gCString();
    uint32_t tag = 0;
    int64_t payload = 0;
    if (long r = StickerRecords::ReadItemHead(stream, stream.Length(), tag, payload))
        return r;
    if (tag != kTagRecord)
        return 16;
    const int64_t start = stream.GetFilePos(), end = start + payload;
    (void)Reset();
    m_nCurrentIndex = -1;
    for (int64_t at = start; at < end;)
    {
        uint32_t itemTag = 0;
        int64_t size = 0;
        if (long r = StickerRecords::ReadItemHead(stream, end, itemTag, size))
        {
            // The stream is put at the record's end even on failure, so that a caller can go on
            // with what follows.
            if (long s = stream.SetFilePos(end))
                return s;
            return r;
        }
        (void)ParseLoadBlock(stream, itemTag, size); // an item that cannot be read is left out
        at += size + 12;
        if (long r = stream.SetFilePos(at))
            return r;
    }
    // Has to wait until all items are read: it needs the grid, the sheet size and the largest
    // sticker, and may supply a missing size from them. A sheet still without a size after that is
    // refused with 16.
    PlaceGridStickers();
    if (m_ptSize.x < 1 || m_ptSize.y < 1)
        return 16;
    if (long r = stream.SetFilePos(end))
        return r;
    // Set only at the very end, so a load that failed can be tried again.
    m_fLoaded = 1;
    return 0;
}

void CStickerSheet::PlaceGridStickers()
{
    const int32_t columns = m_ptGrid.x, rows = m_ptGrid.y;
    if (columns <= 0 || rows <= 0)
        return;
    // Without a stored size each cell is as large as the largest sticker: a grid of 4 by 2 with
    // stickers up to 100 by 50 gives 400 by 100.
    if (m_ptSize.x < 1 || m_ptSize.y < 1)
        m_ptSize = gCPoint(m_nLargestWidth * columns, m_nLargestHeight * rows);
    if (m_ptSize.x < 1 || m_ptSize.y < 1)
        return;
    const float width = float(m_ptSize.x), height = float(m_ptSize.y);
    for (long i = 0; i < StickerCount(); ++i)
    {
        CSticker* sticker = Sticker(i);
        // A position of -1, -1 marks a sticker that has none; any other stored position is kept.
        if (!sticker || sticker->SheetPosition().x != -1.0f || sticker->SheetPosition().y != -1.0f)
            continue;
        // Positions are the sticker's centre as a fraction of the sheet, with cells filled row by
        // row. On a 400 by 100 sheet with a 4 by 2 grid, sticker 5 falls in column 1, row 1. At 80
        // by 50 its centre is (100 + 40) / 400 = 0.35 across and (50 + 25) / 100 = 0.75 down.
        const float x = (float(i % columns) * width / float(columns) + float(sticker->Width()) / 2.0f) / width;
        const float y = (float(i / columns) * height / float(rows) + float(sticker->Height()) / 2.0f) / height;
        sticker->SetSheetPosition(gCRPoint(std::clamp(x, 0.0f, 1.0f), std::clamp(y, 0.0f, 1.0f)));
    }
}

long CStickerSheet::ParseLoadBlock(gCStream& stream, uint32_t tag, int64_t size)
{
    // Expects the stream at the item's payload. LoadData ignores the result and seeks to the next
    // head itself, so a case may return early or leave bytes unread, and unknown tags are passed
    // over.
    switch (tag)
    {
    case kTagGrid:
    {
        gCPoint grid;
        if (long r = stream.ReadPoint(grid))
            return r;
        // Clamping to at least 1 turns a stored 0 or negative count into a single row or column.
        m_ptGrid = gCPoint(std::clamp(grid.x, 1, kMaxGrid), std::clamp(grid.y, 1, kMaxGrid));
        return 0;
    }
    case kTagIndex:
    {
        int32_t index = -1;
        // Cleared before the read, so that after a bad index item the next sticker record is
        // dropped and does not land in an earlier slot.
        m_nCurrentIndex = -1;
        if (long r = stream.ReadInt32(index))
            return r;
        // The upper bound also limits how far the sticker list can be made to grow below.
        if (index < 0 || index > kMaxIndex)
            return 16;
        m_nCurrentIndex = index;
        return 0;
    }
    case kTagThumbnail:
    {
        if (!m_pThumbnail)
            m_pThumbnail.reset(new CImage());
        gCMemFile png;
        if (!m_pThumbnail || CopyPayload(stream, size, png))
            return 0;
        return gCImageIO::ReadImage(png, m_pThumbnail.get());
    }
    case kTagID:
        if (size != 16)
            return 6;
        return stream.ReadBlock(m_aID, 16);
    case kTagSize:
        return stream.ReadPoint(m_ptSize);
    case kTagName:
    {
        if (long r = stream.ReadString(m_csName))
            return r;
        // The reader hands the line end back as a line feed.
        while (!m_csName.IsEmpty() && (m_csName[m_csName.GetLength() - 1] == u'\n' ||
                                       m_csName[m_csName.GetLength() - 1] == u'\r'))
            m_csName = m_csName.GetLeft(m_csName.GetLength() - 1);
        return 0;
    }
    case kTagFlag:
    {
        int32_t flag = 0;
        if (long r = stream.ReadInt32(flag))
            return r;
        m_fSheetFlag = flag ? 1 : 0;
        return 0;
    }
    case CSticker::kTagRecord:
    {
        const int32_t index = m_nCurrentIndex;
        // One sticker per index item: a second record would overwrite it.
        m_nCurrentIndex = -1;
        // A record with no valid index item before it has no slot and is skipped.
        if (index < 0)
            return 0;
        // Slots in between stay null: index 7 in an empty list makes eight slots, seven of them
        // empty. Code walking the list therefore has to test each one.
        if (size_t(index) >= m_aStickers.size())
            m_aStickers.resize(size_t(index) + 1);
        if (!m_aStickers[size_t(index)])
        {
            m_aStickers[size_t(index)].reset(new CSticker);
            if (!m_aStickers[size_t(index)])
                return 5;
        }
        CSticker* sticker = m_aStickers[size_t(index)].get();
        // The sticker reads its own head, so the stream goes back 12 bytes and the length passed
        // on grows by the same 12.
        if (long r = stream.SetFilePos(stream.GetFilePos() - 12))
            return r;
        if (sticker->LoadData(stream, size + 12) == 0)
        {
            // Only stickers that loaded count towards the cell size used by PlaceGridStickers.
            m_nLargestWidth = std::max(m_nLargestWidth, sticker->Width());
            m_nLargestHeight = std::max(m_nLargestHeight, sticker->Height());
        }
        return 0;
    }
    default:
        return 0;
    }
}

long CStickerSheet::ReadDiskFileHeaderInfo(gCStream& stream, CFileHeaderInfo& info)
{
    // Here the header text is required, unlike in LoadData, so a bare record is refused with 16.
    if (long r = SkipHeader(stream, true))
        return r;
    uint32_t tag = 0;
    int64_t payload = 0;
    if (StickerRecords::ReadItemHead(stream, stream.Length(), tag, payload) || tag != kTagRecord)
        return 16;
    const int64_t end = stream.GetFilePos() + payload;
    // A record without an id item thus reports an all-zero id and not what the caller's structure
    // held before.
    std::memset(info.m_aID, 0, sizeof info.m_aID);
    int64_t size = 0;
    // From here the items are tried in the order SaveData writes them. A missing one costs
    // nothing, as NextItemIs steps back, but one out of order hides itself and can hide those
    // after it. Reading ends at the size, before any sticker.
    long found = NextItemIs(stream, end, kTagID, size, 16, 16);
    if (found < 0)
        return -found;
    if (found)
        if (long r = stream.ReadBlock(info.m_aID, 16))
            return r;
    // The name, the flag and the grid are passed over.
    const struct
    {
        uint32_t tag;
        int64_t minSize, exactSize;
    } skipped[] = {{kTagName, 2, -1}, {kTagFlag, 0, -1}, {kTagGrid, 8, 8}};
    // Each is stepped over by its stored size; an exactSize of -1 accepts any size from minSize
    // up.
    for (const auto& item : skipped)
    {
        found = NextItemIs(stream, end, item.tag, size, item.minSize, item.exactSize);
        if (found < 0)
            return -found;
        if (found)
            if (long r = stream.SetFilePos(stream.GetFilePos() + size))
                return r;
    }
    found = NextItemIs(stream, end, kTagThumbnail, size, 0, -1);
    if (found < 0)
        return -found;
    if (found)
    {
        const int64_t after = stream.GetFilePos() + size;
        if (!info.m_pThumbnail)
            info.m_pThumbnail = new CImage();
        gCMemFile png;
        if (!info.m_pThumbnail)
            return 5;
        if (long r = CopyPayload(stream, size, png))
            return r;
        // A thumbnail that cannot be decoded fails the whole header read, whereas LoadData carries
        // on without it.
        if (long r = gCImageIO::ReadImage(png, info.m_pThumbnail))
            return r;
        if (long r = stream.SetFilePos(after))
            return r;
    }
    found = NextItemIs(stream, end, kTagSize, size, 8, 8);
    if (found < 0)
        return -found;
    // Without a size item the caller's m_ptSize stays as it was.
    if (found)
        if (long r = stream.ReadPoint(info.m_ptSize))
            return r;
    return 0;
}

long CStickerSheet::IsStickerSheet(gCFile* file)
{
    // Answers 1 or 0 only: a missing file or a failed read counts as not being a sheet. The file
    // position is not restored afterwards.
    if (!file)
        return 0;
    const int64_t noted = file->GetFilePos();
    if (file->Rewind())
        return 0;
    const gCString text = FileHeaderText();
    if (IsHeaderText(text) && StickerRecords::Remaining(*file) > text.GetLength())
    {
        const std::string expected = HeaderBytes(text);
        std::string bytes(expected.size() + 1, '\0');
        if (file->ReadBlock(bytes.data(), int64_t(bytes.size())))
            return 0;
        bytes.resize(std::strlen(bytes.c_str()));
        if (bytes != expected && file->SetFilePos(noted))
            return 0;
    }
    uint32_t tag = 0;
    // Only the four tag bytes are looked at, so a 1 says nothing about whether the rest of the
    // record can be read.
    if (file->ReadUint32(tag))
        return 0;
    return tag == kTagRecord ? 1 : 0;
}
