// The reference panel's block of a painting file: the picture as PNG, the
// panel's unique id, its rotation, size, place, zoom and content offset.
#include <algorithm>
#include <cmath>
#include <vector>

#include "CImWidget.h"
#include "CImage.h"
#include "CQK2Reference.h"
#include "gCImageIO.h"
#include "gCMemFile.h"
#include "gCStream.h"

// Named, so that its helpers never meet another file's in a unity build.
namespace refblock
{
// Four bytes of tag and eight of size stand before an item's value. The stored size leaves them
// out, so a 4-byte value takes 16 bytes in the stream.
constexpr int64_t kItemHead = 12;

// The size is the length of the value alone. It must match what the caller writes next, because
// LoadData steps to the following item by it.
long WriteHead(gCStream& stream, uint32_t tag, uint64_t size)
{
    if (long r = stream.WriteUint32(tag))
        return r;
    return stream.WriteUint64(size);
}

long WriteReals(gCStream& stream, uint32_t tag, float a, float b)
{
    if (long r = WriteHead(stream, tag, 8))
        return r;
    if (long r = stream.WriteReal(a))
        return r;
    return stream.WriteReal(b);
}

// Catches NaN as well as the infinities. It has to run before std::clamp, whose comparisons are
// false for NaN and would let it through.
float Finite(float v, float fallback)
{
    return std::isfinite(v) ? v : fallback;
}
} // namespace refblock

long CQK2Reference::PersistReferenceSource(gCStream& stream)
{
    if (!m_pSourceImage)
        return 5;
    // Encoded aside, so that a failing encoder leaves no half item behind.
    gCMemFile encoded;
    if (long r = gCImageIO::WriteImage(encoded, m_pSourceImage, gCString(u"PNG"), gCImageIO::m_sDefaultSaveParams))
        return r;
    // The head stands before the data and holds its size, so the encoded length must be known
    // before the first byte is copied.
    const int64_t size = encoded.Length();
    if (long r = refblock::WriteHead(stream, kTagSource, uint64_t(size)))
        return r;
    return stream.WriteStream(&encoded, 0, uint64_t(size));
}

// Writes a zero length, then the items, then goes back to fill the length in, so the stream must
// be able to seek. Apart from the picture the items take 108 bytes: three of 16 and three of 20. A
// PNG of 500 bytes adds 512, which makes a block of 620.
long CQK2Reference::SaveData(gCStream& stream)
{
    if (!m_pImageWidget || !m_pXForm)
        return 5;
    if (long r = stream.WriteUint32(FileHeaderBlockID()))
        return r;
    const int64_t lengthAt = stream.GetFilePos();
    if (long r = stream.WriteUint64(0))
        return r;
    if (long r = PersistReferenceSource(stream))
        return r;
    if (long r = refblock::WriteHead(stream, kTagUniqueID, 4))
        return r;
    if (long r = stream.WriteUint32(uint32_t(m_nUniqueID)))
        return r;
    if (long r = refblock::WriteHead(stream, kTagRotation, 4))
        return r;
    if (long r = stream.WriteReal(m_rRotation))
        return r;
    if (long r = refblock::WriteHead(stream, kTagSize, 8))
        return r;
    if (long r = stream.WriteInt32(m_pImageWidget->Width()))
        return r;
    if (long r = stream.WriteInt32(m_pImageWidget->Height()))
        return r;
    const gCRPoint location = CurrentLocation();
    if (long r = refblock::WriteReals(stream, kTagLocation, location.x, location.y))
        return r;
    if (long r = refblock::WriteHead(stream, kTagZoom, 4))
        return r;
    if (long r = stream.WriteReal(m_rZoom))
        return r;
    if (long r = refblock::WriteReals(stream, kTagOffset, m_ptContentOffset.x, m_ptContentOffset.y))
        return r;
    const int64_t end = stream.GetFilePos();
    if (long r = stream.SetFilePos(lengthAt))
        return r;
    // The 8 bytes of the length field do not count. With the field at position 4 and the end at
    // 632, the stored length is 632 - 4 - 8 = 620.
    if (long r = stream.WriteUint64(uint64_t(end - lengthAt - 8)))
        return r;
    // Back to the end, so that whatever the caller writes next follows the block instead of
    // overwriting its items.
    return stream.SetFilePos(end);
}

long CQK2Reference::LoadData(gCStream& stream, int64_t length)
{
    // These stand for items the block lacks. Tilt, zoom and offset are read into members of their
    // own, not into the live ones that SaveData writes.
    m_rBaseTilt = 0.0f;
    m_nDefaultWidth = kLoadedSide;
    m_nDefaultHeight = kLoadedSide;
    m_ptLocation = gCRPoint(0.25f, 0.25f);
    m_rRestoreZoom = 1.0f;
    m_ptRestoreOffset = gCRPoint(0.0f, 0.0f);
    // Whatever the block held, the panel is built from values it can show:
    // a zoom below 1 (or none at all) would divide by zero, a side beyond
    // reason would be allocated as it stands.
    struct SValidate
    {
        CQK2Reference& p;
        // A destructor, so that it runs on each return below, the failing ones included; a value
        // read just before an error is put in range too.
        ~SValidate()
        {
            if (!std::isfinite(p.m_rRestoreZoom) || p.m_rRestoreZoom < 1.0f)
                p.m_rRestoreZoom = 1.0f;
            p.m_rBaseTilt = refblock::Finite(p.m_rBaseTilt, 0.0f);
            p.m_nDefaultWidth = std::clamp(p.m_nDefaultWidth, 1, kMostLoadedSide);
            p.m_nDefaultHeight = std::clamp(p.m_nDefaultHeight, 1, kMostLoadedSide);
            p.m_ptLocation.x = std::clamp(refblock::Finite(p.m_ptLocation.x, 0.25f), 0.0f, 1.0f);
            p.m_ptLocation.y = std::clamp(refblock::Finite(p.m_ptLocation.y, 0.25f), 0.0f, 1.0f);
            p.m_ptRestoreOffset.x = refblock::Finite(p.m_ptRestoreOffset.x, 0.0f);
            p.m_ptRestoreOffset.y = refblock::Finite(p.m_ptRestoreOffset.y, 0.0f);
        }
    } validate{*this};
    if (stream.FileEnd() || length <= 0)
        return 0;
    int64_t consumed = 0;
    do
    {
        const int64_t at = stream.GetFilePos();
        uint32_t tag = 0;
        uint64_t size = 0;
        if (long r = stream.ReadUint32(tag))
            return r;
        if (long r = stream.ReadUint64(size))
            return r;
        // The block's own header stands for all its items; any other item
        // must lie within what is left of the block.
        const int64_t left = tag == FileHeaderBlockID() ? stream.Length() - at - refblock::kItemHead
                                                        : length - consumed - refblock::kItemHead;
        // The negative test must come before the cast, which would turn -1 into a huge unsigned
        // limit. Passing it also means that the size fits the signed type used below.
        if (size == 0 || left < 0 || size > uint64_t(left))
            return 17;
        int64_t parsed = int64_t(size);
        if (long r = ParseBlock(stream, tag, parsed))
            return r;
        // Counted from the start of the item and not from where the parser stopped, so unknown
        // items and unread tails are skipped. An item of 20 bytes at 100 puts the next one at 132.
        if (long r = stream.SetFilePos(at + refblock::kItemHead + parsed))
            return r;
        if (stream.FileEnd())
            return 0;
        consumed += parsed + refblock::kItemHead;
    } while (consumed < length);
    return 0;
}

long CQK2Reference::ParseBlock(gCStream& stream, uint32_t tag, int64_t& size)
{
    // An item shorter than its value is skipped like an unknown one.
    auto fits = [size](int64_t need) { return size >= need; };
    switch (tag)
    {
    // A size of zero makes LoadData step over the 12-byte head and no further, so the items inside
    // the block are the next ones it reads.
    case kBlockID:
        size = 0;
        return 0;
    case kTagSource:
    {
        // The panel gets the image while it is still blank, and the decoder fills it through the
        // same pointer at the end. The pointer must therefore stay valid after SetSourceImage.
        auto* image = new CImage;
        (void)SetSourceImage(image);
        std::vector<unsigned char> bytes(static_cast<size_t>(size));
        if (long r = stream.ReadBlock(bytes.data(), size))
            return r;
        gCMemFile memory;
        if (long r = memory.WriteBlock(bytes.data(), size))
            return r;
        if (long r = memory.Rewind())
            return r;
        return gCImageIO::ReadImage(memory, image);
    }
    case kTagRotation:
        return fits(4) ? stream.ReadReal(m_rBaseTilt) : 0;
    case kTagSize:
        if (!fits(8))
            return 0;
        if (long r = stream.ReadInt32(m_nDefaultWidth))
            return r;
        return stream.ReadInt32(m_nDefaultHeight);
    case kTagLocation:
        if (!fits(8))
            return 0;
        if (long r = stream.ReadReal(m_ptLocation.x))
            return r;
        return stream.ReadReal(m_ptLocation.y);
    case kTagZoom:
        return fits(4) ? stream.ReadReal(m_rRestoreZoom) : 0;
    case kTagOffset:
        if (!fits(8))
            return 0;
        if (long r = stream.ReadReal(m_ptRestoreOffset.x))
            return r;
        return stream.ReadReal(m_ptRestoreOffset.y);
    // Kept apart from m_nUniqueID, so reading a block does not by itself change the id of this
    // panel.
    case kTagUniqueID:
        return fits(4) ? stream.ReadUint32(m_nStoredUniqueID) : 0;
    default:
        return 0;
    }
}
