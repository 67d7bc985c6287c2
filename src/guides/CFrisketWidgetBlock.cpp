/*
 * Saves the widget's settings, name and source picture as one tagged block in a stream and loads
 * them back. SaveData writes the block head with size 0, sends the items through the small item
 * writers, and fills in the size once the end is known. LoadData walks the block by item heads
 * instead of a fixed order, checks each size before reading the payload, and passes signed
 * integers to StoreLoadedInt and the picture to LoadImageItem. Nonzero codes from the stream are
 * returned at once. Items take effect as they are read, so an early return leaves the earlier ones
 * applied.
 */
#include <algorithm>
#include <cmath>
#include <memory>

#include "CFrisketWidget.h"
#include "CImage8.h"
#include "CImageEncoderFace.h"
#include "gCImageIO.h"
#include "gCMemFile.h"
#include "gCStream.h"

namespace frisketblock
{
// Each item: tag, 64-bit payload size, payload.
constexpr int64_t kItemHead = 12;

// The tag's 4 bytes and the size's 8 make up the 12 of kItemHead; LoadData steps by that constant,
// so the two must change together.
[[nodiscard]] long ItemHead(gCStream& stream, uint32_t tag, int64_t size)
{
    if (long r = stream.WriteUint32(tag))
        return r;
    return stream.WriteInt64(size);
}

[[nodiscard]] long RealItem(gCStream& stream, uint32_t tag, float value)
{
    if (long r = ItemHead(stream, tag, 4))
        return r;
    return stream.WriteReal(value);
}

[[nodiscard]] long IntItem(gCStream& stream, uint32_t tag, int32_t value)
{
    if (long r = ItemHead(stream, tag, 4))
        return r;
    return stream.WriteInt32(value);
}

// The size given must equal the bytes that follow, here two reals of 4, because the reader finds
// the next item by it. LoadData expects x before y.
[[nodiscard]] long PointItem(gCStream& stream, uint32_t tag, const gCRPoint& p)
{
    if (long r = ItemHead(stream, tag, 8))
        return r;
    if (long r = stream.WriteReal(p.x))
        return r;
    return stream.WriteReal(p.y);
}

[[nodiscard]] long BytesItem(gCStream& stream, uint32_t tag, gCMemFile& bytes)
{
    const int64_t size = bytes.Length();
    if (long r = ItemHead(stream, tag, size))
        return r;
    // The copy names offset 0 itself, so callers need not rewind what they have just written.
    // Empty bytes leave a head with size 0, which LoadData accepts for the name alone.
    return size > 0 ? stream.WriteStream(&bytes, 0, uint64_t(size)) : 0;
}

// A stored real that is not finite keeps the field as it was.
[[nodiscard]] long ReadFinite(gCStream& stream, float& field)
{
    float v = 0.0f;
    if (long r = stream.ReadReal(v))
        return r;
    if (std::isfinite(v))
        field = v;
    return 0;
}
// The name item's bytes alone: a name without its end mark stops at the
// item's end, not in the items after it.
[[nodiscard]] long ReadName(gCStream& stream, int64_t size, gCString& name)
{
    // Cleared first so that an empty item gives an empty name instead of keeping the earlier one.
    name = gCString();
    if (size == 0)
        return 0;
    gCMemFile bytes;
    if (long r = bytes.WriteStream(&stream, uint64_t(stream.GetFilePos()), uint64_t(size)))
        return r;
    // The end mark goes behind the copied bytes, so 6 bytes of name become 8 and ReadString finds
    // an end inside the copy.
    if (long r = bytes.WriteUint16(0))
        return r;
    if (long r = bytes.Rewind())
        return r;
    return bytes.ReadString(name);
}
} // namespace frisketblock
using namespace frisketblock;

long CFrisketWidget::SaveData(gCStream& stream, long withImage)
{
    const int64_t start = stream.GetFilePos();
    // The size is not known yet. If a later item fails, the 0 stays, and LoadData refuses such a
    // block with 17.
    if (long r = ItemHead(stream, kBlockTag, 0))
        return r;
    if (long r = RealItem(stream, kTagScale, m_rScale))
        return r;
    if (long r = RealItem(stream, kTagRotation, m_rRotation))
        return r;
    if (long r = PointItem(stream, kTagPin, m_ptPin))
        return r;
    if (long r = PointItem(stream, kTagOrigin, m_ptOrigin))
        return r;
    if (long r = IntItem(stream, kTagFlipX, m_fFlipX))
        return r;
    if (long r = IntItem(stream, kTagFlipY, m_fFlipY))
        return r;
    if (long r = IntItem(stream, kTagInvert, m_fInvert))
        return r;
    if (long r = IntItem(stream, kTagType, m_nType))
        return r;
    if (long r = IntItem(stream, kTagMode, m_nMode))
        return r;
    if (long r = RealItem(stream, kTagRulerLength, m_rRulerLength))
        return r;
    if (long r = IntItem(stream, kTagUnit01, m_nUnit01))
        return r;
    if (long r = IntItem(stream, kTagUnit23, m_nUnit23))
        return r;
    // The live state is saved here, but loading puts it in m_fVisibleOnLoad and does not show or
    // hide the widget itself.
    if (long r = IntItem(stream, kTagVisible, Visible() ? 1 : 0))
        return r;
    if (long r = RealItem(stream, kTagAspect, m_rAspect))
        return r;
    {
        // The name is written to memory first because its length has to go into the head before
        // its bytes.
        gCMemFile name;
        if (long r = name.WriteString(m_strName, 0))
            return r;
        if (long r = BytesItem(stream, kTagName, name))
            return r;
    }
    if (long r = ItemHead(stream, kTagUniqueID, 4))
        return r;
    if (long r = stream.WriteUint32(m_nUniqueID))
        return r;
    // Only the full-size level is stored, since SetImage makes the smaller ones again. The picture
    // comes after the type item because SetImage also sets the type. Without a picture item,
    // loading leaves the present source alone.
    if (m_nType != kTypeRuler && withImage && m_aSource.GetSize() > 0)
    {
        gCMemFile png;
        if (long r = CImageEncoderFace::Write(png, m_aSource[0], gCString(u"PNG"), CImageEncoderFace::m_sDefaultParams))
            return r;
        if (long r = BytesItem(stream, kTagImage, png))
            return r;
    }
    const int64_t end = stream.GetFilePos();
    // The size field lies 4 bytes in, behind the tag. A block from 100 to 300 gets 300 - 100 - 12
    // = 188 written at 104, then the position returns to 300 so that later writes follow the
    // block.
    if (long r = stream.SetFilePos(start + 4))
        return r;
    if (long r = stream.WriteInt64(end - start - kItemHead))
        return r;
    return stream.SetFilePos(end);
}

// With the stream at the block head, length must include that head, because consumed counts it
// too: 200 for a block whose stored size is 188. A length of 0 or a stream at its end changes no
// setting except m_fVisibleOnLoad.
long CFrisketWidget::LoadData(gCStream& stream, int64_t length)
{
    // A block without a visibility item loads as visible.
    m_fVisibleOnLoad = 1;
    if (!stream.FileEnd() && length > 0)
    {
        int64_t consumed = 0;
        while (true)
        {
            const int64_t at = stream.GetFilePos();
            uint32_t tag = 0;
            int64_t size = 0;
            if (long r = stream.ReadUint32(tag))
                return r;
            if (long r = stream.ReadInt64(size))
                return r;
            const int64_t inStream = stream.Length() - (at + kItemHead);
            // An item reaches no further than its block: a damaged size must
            // not read, or allocate for, the bytes of whatever follows.
            const int64_t inBlock = length - consumed - kItemHead;
            // An empty name is written as no bytes at all: the one item that
            // may be empty.
            const bool empty = size == 0 && tag == kTagName;
            // With length 40 and 12 bytes consumed, an item may hold 40 - 12 - 12 = 16 bytes, so a
            // size of 17 is refused. The block's own size is held only against the stream; length
            // is what ends the walk.
            if ((size <= 0 && !empty) || size > inStream || (tag != kBlockTag && size > inBlock))
                return 17;
            switch (tag)
            {
            case kBlockTag:
                // With the stored size kept, the seek after the switch would jump over the whole
                // block and its items.
                size = 0; // its items come next
                break;
            case kTagScale:
                if (long r = ReadFinite(stream, m_rScale))
                    return r;
                // Drawing divides by the scale and Prepare refuses one of 0 or less, so a stored 0
                // or -2 becomes 0.001.
                m_rScale = std::max(m_rScale, 0.001f);
                break;
            case kTagRotation:
                if (long r = ReadFinite(stream, m_rRotation))
                    return r;
                break;
            case kTagPin:
                // Each coordinate is tested alone: an infinite x keeps the old x while a good y is
                // still taken.
                if (long r = ReadFinite(stream, m_ptPin.x))
                    return r;
                if (long r = ReadFinite(stream, m_ptPin.y))
                    return r;
                break;
            case kTagOrigin:
                if (long r = ReadFinite(stream, m_ptOrigin.x))
                    return r;
                if (long r = ReadFinite(stream, m_ptOrigin.y))
                    return r;
                break;
            case kTagFlipX:
            case kTagFlipY:
            case kTagInvert:
            case kTagType:
            case kTagMode:
            case kTagUnit01:
            case kTagUnit23:
            case kTagVisible:
            {
                int32_t v = 0;
                if (long r = stream.ReadInt32(v))
                    return r;
                StoreLoadedInt(tag, v);
                break;
            }
            case kTagRulerLength:
                if (long r = ReadFinite(stream, m_rRulerLength))
                    return r;
                // Only the upper end is bounded here; CreateRulerMask raises short or negative
                // lengths itself.
                m_rRulerLength = std::min(m_rRulerLength, kMaxStoredRulerLength);
                break;
            case kTagAspect:
                if (long r = ReadFinite(stream, m_rAspect))
                    return r;
                // Drawing takes the root of the aspect and divides by it, so values out of range
                // move to the nearest bound.
                m_rAspect = std::clamp(m_rAspect, kMinAspect, kMaxAspect);
                break;
            case kTagName:
                if (long r = ReadName(stream, size, m_strName))
                    return r;
                break;
            case kTagUniqueID:
            {
                uint32_t id = 0;
                if (long r = stream.ReadUint32(id))
                    return r;
                // The widget's own m_nUniqueID stays as it is. In 64 bits the whole unsigned range
                // remains positive.
                m_nStoredID = int64_t(id);
                break;
            }
            case kTagImage:
                if (long r = LoadImageItem(stream, size))
                    return r;
                break;
            default:
                break;
            }
            // Seeking from the item's start skips unknown tags and whatever a reader left unread:
            // an item at 100 with size 8 puts the next at 120.
            if (long r = stream.SetFilePos(at + kItemHead + size))
                return r;
            consumed += kItemHead + size;
            if (stream.FileEnd() || consumed >= length)
                break;
        }
    }
    m_fRebuild = 1;
    return 0;
}

void CFrisketWidget::StoreLoadedInt(uint32_t tag, int32_t v)
{
    switch (tag)
    {
    case kTagFlipX:
        // Flags are brought to 0 or 1, so a stored 7 counts as set.
        m_fFlipX = v ? 1 : 0;
        break;
    case kTagFlipY:
        m_fFlipY = v ? 1 : 0;
        break;
    case kTagInvert:
        m_fInvert = v ? 1 : 0;
        break;
    case kTagType:
        // An unknown type is kept as read; CreateMask draws nothing for it.
        m_nType = v;
        break;
    case kTagMode:
        m_nMode = v;
        ApplyModeLook();
        break;
    case kTagUnit01:
        // The casts give std::clamp three arguments of one type, which it requires.
        m_nUnit01 = std::clamp(v, int32_t(kUnitPixels), int32_t(kUnitCentimetres));
        break;
    case kTagUnit23:
        m_nUnit23 = std::clamp(v, int32_t(kUnitPixels), int32_t(kUnitCentimetres));
        break;
    case kTagVisible:
        m_fVisibleOnLoad = v ? 1 : 0;
        break;
    default:
        break;
    }
}

long CFrisketWidget::LoadImageItem(gCStream& stream, int64_t size)
{
    // The decoder gets a copy holding this item alone, so it cannot run on into the next. LoadData
    // has already checked the size that this copy allocates.
    gCMemFile bytes;
    if (long r = bytes.WriteStream(&stream, uint64_t(stream.GetFilePos()), uint64_t(size)))
        return r;
    if (long r = bytes.Rewind())
        return r;
    // The pointer frees the image if reading fails or yields no pixels; it lets go only when
    // SetImage takes over.
    auto image = std::make_unique<CImage8>();
    // An image that cannot be read leaves the stencil without a source.
    if (gCImageIO::ReadImage(bytes, image.get()) != 0 || !image->HasPixels())
        return 0;
    // From here the stencil owns the image, whatever making its levels says.
    (void)SetImage(image.release());
    // Success is returned even when SetImage fails, so LoadData goes on to the items behind the
    // picture.
    return 0;
}
