/*
 * Holds one sticker as image maps in numbered slots, together with its position on the sheet, and
 * saves and loads them as a tagged record. Slots 0 and 4 hold 32-bit colour and the others 8-bit
 * grey; SetImage converts what comes in to that depth. Loading runs from LoadData, which empties
 * the sticker, through ParseLoadBlock for the items, to SetImage, which takes over the decoded
 * map. PrepareHelperMaps builds the pyramids once, and Reset drops them along with the flag that
 * says they exist. AlphaTest reads the maps themselves and needs no pyramids.
 */
#include "CSticker.h"

#include <cmath>
#include <cstring>
#include <memory>
#include <new>

#include "CImNavBase.h"
#include "CImage.h"
#include "CImage8.h"
#include "CStretcher.h"
#include "CThreadGroup.h"
#include "CThreadPool.h"
#include "StickerRecords.h"
#include "gCImageIO.h"
#include "gCMemFile.h"
#include "gCPersistencyUtils.h"
#include "gCString.h"

namespace
{
bool IsColourMap(long index)
{
    return index == 0 || index == 4;
}

float Clamp01(float v)
{
    // NaN goes to 0 as well.
    if (!(v >= 0.0f))
        return 0.0f;
    return v > 1.0f ? 1.0f : v;
}
} // namespace

CSticker::CSticker() = default;

CSticker::~CSticker()
{
    (void)Reset();
}

long CSticker::Reset()
{
    for (long i = 0; i < kMapCount; ++i)
    {
        delete m_apMaps[i];
        m_apMaps[i] = nullptr;
        m_aPyramids[i].DestroyPyramid();
    }
    m_nWidth = m_nHeight = 0;
    // (-1, -1) marks a sticker without a place on the sheet.
    m_ptSheetPosition = gCRPoint(-1.0f, -1.0f);
    m_fHelperMapsBuilt = 0;
    return 0;
}

// On 0 the sticker owns the image, or has deleted it after converting a copy; on any other result
// the caller still owns it. The image must not be the one already in the slot, since that is
// deleted first.
long CSticker::SetImage(long index, CImageBase* image)
{
    // The unsigned cast turns a negative index into a huge one, so a single comparison rejects
    // both ends.
    if (!image || !image->HasPixels() || uint64_t(index) >= uint64_t(kMapCount))
        return 6;
    const int32_t depth = IsColourMap(index) ? 32 : 8;
    delete m_apMaps[index];
    m_apMaps[index] = nullptr;
    if (image->GetBitsPerPixel() == depth)
        m_apMaps[index] = image;
    else
    {
        std::unique_ptr<CImageBase> copy;
        if (depth == 32)
            copy.reset(new CImage(image->GetWidth(), image->GetHeight()));
        else
            copy.reset(new CImage8(image->GetWidth(), image->GetHeight()));
        if (!copy->HasPixels())
            return 5;
        if (long r = CStretcher::Blit(copy.get(), image))
            return r;
        m_apMaps[index] = copy.release();
        delete image;
    }
    // Map 4 decides the sticker's size whenever it is there, and map 0 only without it: a 64 by 64
    // map 0 set after a 128 by 128 map 4 leaves the size at 128. Grey maps never change it.
    const CImageBase* sizer = nullptr;
    if (index == 4)
        sizer = m_apMaps[4];
    else if (index == 0)
        sizer = m_apMaps[4] ? m_apMaps[4] : m_apMaps[0];
    if (sizer)
    {
        m_nWidth = sizer->GetWidth();
        m_nHeight = sizer->GetHeight();
    }
    return 0;
}

namespace
{
// Borrows both pointers; the pyramid and the map stay with the sticker.
struct SPyramidJob
{
    CGaussianPyramid* pyramid;
    CImageBase* map;
};

void BuildOnePyramid(void* data)
{
    auto* job = static_cast<SPyramidJob*>(data);
    (void)job->pyramid->BuildPyramid(job->map); // a map without reduced copies is drawn from itself
}
} // namespace

// With three maps, two jobs are offered to the pool and the calling thread builds the first one
// itself. A nonzero result from RunThread means the job was not taken, so it is built on the spot.
long CSticker::PrepareHelperMaps()
{
    if (m_fHelperMapsBuilt)
        return 0;
    // The maps' pyramids share nothing, so each is one job: the result is
    // the same on any number of workers.
    SPyramidJob jobs[kMapCount];
    long count = 0;
    for (long i = 0; i < kMapCount; ++i)
        if (m_apMaps[i])
            jobs[count++] = {&m_aPyramids[i], m_apMaps[i]};
    {
        CThreadGroup group(CThreadPool::GetApplicationPool());
        for (long k = 1; k < count; ++k)
            if (group.RunThread(BuildOnePyramid, &jobs[k]))
                BuildOnePyramid(&jobs[k]); // no worker for it: built here
        if (count > 0)
            BuildOnePyramid(&jobs[0]);
        // The jobs live on this stack frame, so the workers must be done before it ends. The flag
        // is set only after that.
        group.WaitForThreads();
    }
    m_fHelperMapsBuilt = 1;
    return 0;
}

// Tells whether the sticker covers a point given in its own pixels. Maps may differ in size, so
// the point is scaled to each: x 50 in a width of 101 is 0.5, which is column 25 of a map 51 wide.
// The first map that hits decides.
long CSticker::AlphaTest(gCPoint point, uint32_t threshold) const
{
    if (point.x < 0 || point.y < 0 || point.x >= m_nWidth || point.y >= m_nHeight)
        return 0;
    // A sticker one pixel wide or high would divide by zero here, so it uses 0.
    const float u = m_nWidth > 1 ? float(point.x) / float(m_nWidth - 1) : 0.0f;
    const float v = m_nHeight > 1 ? float(point.y) / float(m_nHeight - 1) : 0.0f;
    for (long index : {0L, 4L, 2L, 6L})
    {
        CImageBase* map = m_apMaps[index];
        if (!map)
            continue;
        const int32_t x = StickerRecords::RoundHalfAway(u * float(map->GetWidth() - 1));
        const int32_t y = StickerRecords::RoundHalfAway(v * float(map->GetHeight() - 1));
        if (x < 0 || y < 0 || x >= map->GetWidth() || y >= map->GetHeight())
            continue;
        CImNavBase nav(map, nullptr);
        if (!nav.m_pPixels)
            continue;
        const unsigned char* row = static_cast<const unsigned char*>(nav.m_pPixels) + ptrdiff_t(y) * nav.m_nRowBytes;
        if (IsColourMap(index))
        {
            uint32_t pixel = 0;
            std::memcpy(&pixel, row + size_t(x) * 4, 4);
            // The alpha is the top byte of the pixel. A colour map hits at the threshold itself, a
            // grey map only above it: at 128, an alpha of 128 counts and a grey of 128 does not.
            if ((pixel >> 24) >= threshold)
                return 1;
        }
        else if (row[x] > (threshold & 0xFFu))
            return 1;
    }
    return 0;
}

long CSticker::HasColourMap() const
{
    // Map 4 is looked at only when slot 0 is empty; a map 0 that is too small does not fall back
    // to it.
    const CImageBase* map = m_apMaps[0] ? m_apMaps[0] : m_apMaps[4];
    return map && map->HasPixels() && map->GetWidth() >= 2 && map->GetHeight() >= 2 ? 1 : 0;
}

// The record is opened first and closed last, with sizeAt linking the two calls. An early return
// on an error leaves it unclosed, so the caller must not keep what was written.
long CSticker::SaveData(gCStream& stream)
{
    int64_t sizeAt = 0;
    if (long r = StickerRecords::BeginRecord(stream, kTagRecord, sizeAt))
        return r;
    for (long i = 0; i < kMapCount; ++i)
    {
        if (!m_apMaps[i])
            continue;
        gCMemFile png;
        if (long r = gCImageIO::WriteImage(png, m_apMaps[i], gCString(u"PNG"), gCImageIO::m_sDefaultSaveParams))
            return r;
        const CMemBlock* block = png.GetBlock();
        if (!block || !block->m_pData)
            return 16;
        // The slot number is part of the tag, so empty slots need no entry and loading finds the
        // slot by subtracting kTagFirstMap.
        if (long r = gCPersistencyUtils::WritePersistencyBlock(&stream, int32_t(kTagFirstMap + uint32_t(i)),
                                                               block->m_pData, int64_t(png.GetSize())))
            return r;
    }
    if (long r = gCPersistencyUtils::WritePersistencyData(&stream, int32_t(kTagPosition), m_ptSheetPosition))
        return r;
    return StickerRecords::EndRecord(stream, sizeAt);
}

// A head is 12 bytes, a 4-byte tag and an 8-byte size, so a record of length 112 must state a
// payload of 100. The head is checked before Reset, and a record refused there leaves the sticker
// as it was.
long CSticker::LoadData(gCStream& stream, int64_t length)
{
    const int64_t start = stream.GetFilePos();
    const int64_t left = StickerRecords::Remaining(stream);
    if (length < 12 || left < length)
        return 16;
    uint32_t tag = 0;
    int64_t payload = 0;
    if (long r = stream.ReadUint32(tag))
        return r;
    if (tag != kTagRecord)
        return 16;
    if (long r = stream.ReadInt64(payload))
        return r;
    if (payload < 0 || payload > left || length - 12 != payload)
        return 16;
    (void)Reset();
    const int64_t end = start + length;
    for (int64_t at = start + 12; at < end;)
    {
        uint32_t itemTag = 0;
        int64_t size = 0;
        if (long r = StickerRecords::ReadItemHead(stream, end, itemTag, size))
        {
            // The stream is moved past the whole record even on an error, so the caller can go on
            // with what follows.
            if (long s = stream.SetFilePos(end))
                return s;
            return r;
        }
        (void)ParseLoadBlock(stream, itemTag, size); // an item that cannot be read is left out
        // The next position comes from the stated size, not from how much was read. In a record
        // starting at 0, an item at 12 with size 20 puts the next at 44, even if it was unknown or
        // broke off halfway.
        at += size + 12;
        if (long r = stream.SetFilePos(at))
            return r;
    }
    return stream.SetFilePos(end);
}

long CSticker::ParseLoadBlock(gCStream& stream, uint32_t tag, int64_t size)
{
    // The caller has checked the size against what remains of the record.
    if (size <= 0 || size > StickerRecords::Remaining(stream))
        return size == 0 ? 5 : 16;
    gCMemFile payload;
    {
        // The nothrow form gives null for a size that cannot be had, which becomes error 5. The
        // buffer is freed at the end of this block, before any decoding.
        std::unique_ptr<unsigned char[]> buffer(new (std::nothrow) unsigned char[size_t(size)]());
        if (!buffer)
            return 5;
        if (long r = stream.ReadBlock(buffer.get(), size))
            return r;
        if (long r = payload.WriteBlock(buffer.get(), size))
            return r;
        // Writing leaves the position at the end, so it goes back to the start for the readers
        // below.
        if (long r = payload.Rewind())
            return r;
    }
    if (tag == kTagPosition)
    {
        gCRPoint position;
        if (long r = payload.ReadRPoint(position))
            return r;
        // (-1, -1) is how an unplaced sticker is stored: it stays unplaced,
        // so that the sheet's grid can still place it.
        if (position.x == -1.0f && position.y == -1.0f)
            m_ptSheetPosition = position;
        else
            m_ptSheetPosition = gCRPoint(Clamp01(position.x), Clamp01(position.y));
        return 0;
    }
    // Unknown tags are passed over without an error.
    if (tag < kTagFirstMap || tag >= kTagFirstMap + kMapCount)
        return 0;
    const long index = long(tag - kTagFirstMap);
    // Every map is decoded as straight colour: relief, gloss and metallic
    // values are not colours, so nothing is weighted by alpha or dropped
    // under transparent pixels, and SetImage takes the grey of them.
    std::unique_ptr<CImageBase> image(new CImage());
    gCImageIO::CParamsForReadImage params;
    params.m_fKeepTransparentColour = !IsColourMap(index);
    if (!image)
        return 5;
    if (long r = gCImageIO::ReadImage(payload, image.get(), &params))
        return r;
    // When SetImage fails the image is still ours, and the unique_ptr deletes it on return.
    if (long r = SetImage(index, image.get()))
        return r;
    (void)image.release(); // the sticker owns it now (or deleted it after converting)
    return 0;
}
