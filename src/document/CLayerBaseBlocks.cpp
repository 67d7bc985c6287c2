// The base block of a stored layer, the loop that reads a layer's blocks, and
// the class-wide thumbnail settings.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "CLayer.h"
#include "CLayerBase.h"
#include "DocumentRecordSupport.h"
#include "gCPersistencyUtils.h"
#include "gCProgress.h"
#include "gCStream.h"

namespace
{
// Tags of the base block's records.
constexpr uint32_t kNameTag = 0xFF003300;
constexpr uint32_t kPaddingTag = 0xFF003309;
constexpr uint32_t kBlendModeTag = 0xFF003201;
constexpr uint32_t kBumpModeTag = 0xFF003304;
constexpr uint32_t kVisibleTag = 0xFF003307;
constexpr uint32_t kOpacityTag = 0xFF003308;
constexpr uint32_t kLayerTypeTag = 0xFF003303;
constexpr uint32_t kPreserveTransparencyTag = 0xFF00330B;
constexpr uint32_t kLockAlphaTag = 0xFF00330C;
constexpr uint32_t kPreservePixelsTag = 0xFF00330E;
constexpr uint32_t kPreservePositionTag = 0xFF00330F;
constexpr uint32_t kLockAllTag = 0xFF003310;

using DocRecords::kHeaderBytes;
// The ten records of 4-byte values that follow the name.
constexpr int64_t kValueRecordBytes = 10 * (kHeaderBytes + 4);
// Name and padding of the undo form: the same for every name.
constexpr int64_t kUndoNameBytes = 528;
constexpr int32_t kMaxBlendMode = 27;
constexpr int32_t kMaxBumpMode = 2;
// Blocks stored inside blocks go no deeper than this; deeper nesting is
// no layer this program wrote.
constexpr size_t kMaxBlockDepth = 4;

bool IsBlockID(uint32_t tag)
{
    switch (tag)
    {
    case CLayer::kFileBlockHeaderID:
    case CLayerBase::kGroupBaseBlockID:
    case CLayerBase::kPaintBaseBlockID:
    case CLayerBase::kTextDataBlockID:
    case CLayerBase::kOtherBaseBlockID:
    case CLayerBase::kStickerDataBlockID:
        return true;
    default:
        return false;
    }
}

// A stored 32-bit value of a record at least 4 bytes long; a shorter record
// holds none and is stepped over.
long ReadValue(gCStream& stream, int64_t length, int32_t& value, bool& found)
{
    found = false;
    if (length < 4)
        return 0;
    if (long r = stream.ReadInt32(value))
        return r;
    found = true;
    return 0;
}

// The stored name: UTF-16 units up to a NUL or a CR LF (the record's own
// length bounds it, whatever the stream holds after it), trailing TAB, LF
// and CR removed.
long ReadName(gCStream& stream, int64_t length, gCString& name)
{
    std::vector<char16_t> units(size_t(length / 2));
    if (!units.empty())
        if (long r = stream.ReadBlock(units.data(), int64_t(units.size()) * 2))
            return r;
    size_t n = 0;
    while (n < units.size() && units[n] != 0 && !(units[n] == 13 && n + 1 < units.size() && units[n + 1] == 10))
        ++n;
    while (n > 0 && (units[n - 1] == 9 || units[n - 1] == 10 || units[n - 1] == 13))
        --n;
    name = gCString(std::u16string(units.data(), n).c_str());
    return 0;
}
} // namespace

uint32_t CLayerBase::BaseBlockID() const
{
    switch (m_nLayerType)
    {
    case kLayerGroupOpen:
    case kLayerGroupClosed:
    case kLayerGroupEnd:
        return kGroupBaseBlockID;
    case kLayerText:
    case kLayerSticker:
        return kOtherBaseBlockID;
    default:
        return kPaintBaseBlockID;
    }
}

long CLayerBase::SaveLayerData(gCStream* stream, long, long, CImage16*, gCProgress*)
{
    return PrivateSaveLayerData(stream, 0);
}

long CLayerBase::PersistLayerPropertyUndoData(gCStream* stream)
{
    return PrivateSaveLayerData(stream, 1);
}

long CLayerBase::PrivateSaveLayerData(gCStream* stream, long undoForm)
{
    if (!stream)
        return 6;
    // Only the stored record is held to the limit: the open painting keeps
    // the name the user gave. A cut never splits a surrogate pair.
    gCString name = m_csName;
    if (name.GetLength() > kMaxStoredName)
    {
        long keep = kMaxStoredName;
        const char16_t last = name[keep - 1];
        if (last >= 0xD800 && last <= 0xDBFF)
            --keep;
        name = name.GetLeft(keep);
    }
    const int64_t nameUnits = name.GetLength();
    // A memory stream ends every string with a 16-bit NUL, a file does not.
    const int64_t nul = stream->m_nStreamKind == 1 ? 0 : 2;
    const int64_t nameBytes = undoForm ? kUndoNameBytes + nul : kHeaderBytes + 2 * nameUnits + 4 + nul;
    const int64_t length = nameBytes + kValueRecordBytes;

    if (long r = stream->WriteUint32(BaseBlockID()))
        return r;
    if (long r = stream->WriteInt64(length))
        return r;
    int64_t start = 0;
    if (long r = stream->GetFilePos(start))
        return r;

    if (long r = gCPersistencyUtils::WritePersistencyData(stream, int32_t(kNameTag), name))
        return r;
    if (undoForm)
    {
        // A name of the full length leaves no padding: the record is still
        // written, empty, from bytes that exist.
        static constexpr uint8_t kZeros[2 * kMaxStoredName] = {};
        if (long r = gCPersistencyUtils::WritePersistencyBlock(stream, int32_t(kPaddingTag), kZeros,
                                                               2 * (kMaxStoredName - nameUnits)))
            return r;
    }
    const std::pair<uint32_t, int32_t> values[] = {
        {kBlendModeTag, m_nBlendMode},
        {kBumpModeTag, m_nBumpBlending},
        {kVisibleTag, m_fVisible},
    };
    for (const auto& [tag, value] : values)
        if (long r = gCPersistencyUtils::WritePersistencyData(stream, int32_t(tag), value))
            return r;
    if (long r = gCPersistencyUtils::WritePersistencyData(stream, int32_t(kOpacityTag), m_rOpacity))
        return r;
    const std::pair<uint32_t, int32_t> more[] = {
        {kLayerTypeTag, m_nLayerType},
        {kPreserveTransparencyTag, m_fPreserveTransparency},
        {kLockAlphaTag, m_fLockAlphaToLayerBelow},
        {kPreservePixelsTag, m_fPreservePixels},
        {kPreservePositionTag, m_fPreservePosition},
        {kLockAllTag, m_fLockAll},
    };
    for (const auto& [tag, value] : more)
        if (long r = gCPersistencyUtils::WritePersistencyData(stream, int32_t(tag), value))
            return r;

    int64_t end = 0;
    if (long r = stream->GetFilePos(end))
        return r;
    return end - start == length ? 0 : 16;
}

long CLayerBase::LoadLayerData(gCStream* stream, int64_t length, gCProgress* progress)
{
    if (!stream)
        return 6;
    const int64_t total = stream->Length();
    m_nBlendMode = 0;
    m_fPaperOffsetKnown = 0;
    m_ptOrigin = gCRPoint(0.0f, 0.0f);
    if (stream->FileEnd() || length <= 0)
        return 0;

    int64_t position = 0;
    if (long r = stream->GetFilePos(position))
        return r;
    // Nothing is read past the given length or the stream's end.
    const int64_t loadEnd = length > total - position ? total : position + length;
    // The ends of the blocks the reader stands in, innermost last.
    std::vector<int64_t> blockEnds;
    const int64_t savedLimit = m_nLoadLimit;
    long result = 0;
    for (int64_t consumed = 0; consumed < length && !stream->FileEnd();)
    {
        while (!blockEnds.empty() && position >= blockEnds.back())
            blockEnds.pop_back();
        const int64_t limit = blockEnds.empty() ? loadEnd : blockEnds.back();
        if (limit - position < kHeaderBytes)
        {
            result = 16;
            break;
        }
        uint32_t tag = 0;
        int64_t n = 0;
        if ((result = stream->ReadUint32(tag)) != 0 || (result = stream->ReadInt64(n)) != 0)
            break;
        const int64_t left = limit - position - kHeaderBytes;
        if (IsBlockID(tag))
        {
            // A block that claims more than there is was cut short.
            if (n < 0 || n > left || blockEnds.size() >= kMaxBlockDepth)
            {
                result = 16;
                break;
            }
            blockEnds.push_back(position + kHeaderBytes + n);
            n = 0;
        }
        else
        {
            if (n < 0 || n > left)
            {
                result = 17;
                break;
            }
            m_nLoadLimit = limit;
            if ((result = ParseLoadLayerDataBlock(stream, tag, n, progress)) != 0)
                break;
            // What a reader added must still lie inside the block.
            if (n < 0 || n > left)
            {
                result = 16;
                break;
            }
        }
        position += kHeaderBytes + n;
        if ((result = stream->SetFilePos(position)) != 0)
            break;
        if (progress && total > 0)
            (void)progress->SetPos(float(double(position) / double(total))); // a cancelled load still finishes
        consumed += kHeaderBytes + n;
    }
    m_nLoadLimit = savedLimit;
    return result;
}

long CLayerBase::ParseLoadLayerDataBlock(gCStream* stream, uint32_t tag, int64_t& length, gCProgress*)
{
    if (!stream)
        return 6;
    if (tag == kNameTag)
        return ReadName(*stream, length, m_csName);

    int32_t value = 0;
    bool found = false;
    if (tag == kOpacityTag)
    {
        if (length < 4)
            return 0;
        float opacity = 0.0f;
        if (long r = stream->ReadReal(opacity))
            return r;
        // Not a number counts as nothing rather than slipping past the clamp.
        m_rOpacity = std::isnan(opacity) ? 0.0f : std::clamp(opacity, 0.0f, 1.0f);
        return 0;
    }
    int32_t* flag = nullptr;
    switch (tag)
    {
    case kBlendModeTag:
    case kBumpModeTag:
    case kLayerTypeTag:
    case kVisibleTag:
    case kPreserveTransparencyTag:
    case kLockAlphaTag:
    case kPreservePixelsTag:
    case kPreservePositionTag:
    case kLockAllTag:
        if (long r = ReadValue(*stream, length, value, found))
            return r;
        break;
    default:
        return 0;
    }
    if (!found)
        return 0;
    switch (tag)
    {
    case kBlendModeTag:
        m_nBlendMode = std::clamp(value, 0, kMaxBlendMode);
        return 0;
    case kBumpModeTag:
        m_nBumpBlending = std::clamp(value, 0, kMaxBumpMode);
        return 0;
    case kLayerTypeTag:
        // Only a group's kind is taken from a block: the object's class
        // fixes paint, text and sticker layers.
        if (value == kLayerGroupOpen || value == kLayerGroupClosed || value == kLayerGroupEnd)
            m_nLayerType = value;
        return 0;
    case kVisibleTag:
        flag = &m_fVisible;
        break;
    case kPreserveTransparencyTag:
        flag = &m_fPreserveTransparency;
        break;
    case kLockAlphaTag:
        flag = &m_fLockAlphaToLayerBelow;
        break;
    case kPreservePixelsTag:
        flag = &m_fPreservePixels;
        break;
    case kPreservePositionTag:
        flag = &m_fPreservePosition;
        break;
    default:
        flag = &m_fLockAll;
        break;
    }
    *flag = value != 0 ? 1 : 0;
    return 0;
}

// --- Class-wide thumbnail settings ---

long CLayerBase::SaveLayerGlobalData(gCStream* stream)
{
    if (!stream)
        return 6;
    if (long r = stream->WriteUint32(m_pxCheckerA.Value()))
        return r;
    if (long r = stream->WriteUint32(m_pxCheckerB.Value()))
        return r;
    for (int32_t value : {m_nCheckerSize, m_eRenderThumbnailAgainst, m_szDefaultThumbnailSize.x,
                          m_szDefaultThumbnailSize.y})
        if (long r = stream->WriteInt32(value))
            return r;
    return 0;
}

long CLayerBase::LoadLayerGlobalData(gCStream* stream)
{
    if (!stream)
        return 6;
    uint32_t a = 0, b = 0;
    int32_t values[4] = {};
    if (long r = stream->ReadUint32(a))
        return r;
    if (long r = stream->ReadUint32(b))
        return r;
    for (int32_t& value : values)
        if (long r = stream->ReadInt32(value))
            return r;
    // Nothing changes until all six are read. A checker square under one
    // pixel or a negative thumbnail side is held at the least that can be
    // drawn, as the thumbnail code divides by the one and sizes by the other.
    m_pxCheckerA = CPixel(a);
    m_pxCheckerB = CPixel(b);
    m_nCheckerSize = std::max(values[0], 1);
    m_eRenderThumbnailAgainst = values[1];
    m_szDefaultThumbnailSize = gCPoint(std::max(values[2], 0), std::max(values[3], 0));
    m_fBackChanged = 1;
    return 0;
}
