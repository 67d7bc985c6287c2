/*
 * Converts swatch lists to and from their stored form. Reading goes from the header line to the
 * tagged record, whose payload is copied into memory and parsed there; writing builds the payload
 * in memory and then emits it as one record. The reader looks past the colours for the version
 * text first, since that decides whether names follow. Codes from the streams are passed up
 * unchanged, while 17 marks data that does not fit the format.
 */
#include "SwatchFiles.h"

#include "gCMemFile.h"
#include "gCPersistencyUtils.h"
#include "gCStream.h"

namespace swatchfiles
{
namespace
{
const gCString& Blanks()
{
    static const gCString blanks(u"\t \n\r");
    return blanks;
}

// The number after the version prefix, or -1 when the text does not begin
// with a prefix (and something after it).
long VersionAfter(const gCString& text, const gCString& prefix)
{
    // With the prefix "V", "V3" gives 3 and a bare "V" gives -1, which lets the caller try the
    // other language's prefix next.
    if (prefix.IsEmpty() || text.GetLength() <= prefix.GetLength() || text.GetLeft(prefix.GetLength()) != prefix)
        return -1;
    return text.GetMid(prefix.GetLength(), text.GetLength() - prefix.GetLength()).Int32();
}
} // namespace

bool IsHeader(const gCString& line, const STexts& texts)
{
    const gCString trimmed = line.GetTrim(Blanks());
    // An empty text is skipped, as it would otherwise match a blank first line.
    return (!texts.m_csHeader.IsEmpty() && trimmed == texts.m_csHeader) ||
           (!texts.m_csLocalHeader.IsEmpty() && trimmed == texts.m_csLocalHeader);
}

// The list should come in empty: names are matched to swatches by index from 0, and a failure
// while reading colours or names clears the whole list.
long ReadPayload(long set, gCStream& stream, SwatchList& list, const STexts& texts)
{
    const int64_t start = stream.GetFilePos();
    if (stream.FileEnd())
        return 0;
    int32_t count = 0;
    if (long r = stream.ReadInt32(count))
        return r;
    if (count <= 0)
        return 0;
    if (count > kMaxSwatches)
        return 17;
    // The colours end 4 + 4N bytes in: with N up to 2^31 only 64 bits hold
    // that, and a count the data cannot hold is no block at all.
    const int64_t colours = 4 + 4 * int64_t(count);
    const int64_t available = stream.Length() - start;
    if (colours > available)
        return 17;
    // Without a readable version text after the colours the block counts as version 1, which has
    // colours only. For three swatches the text is looked for 16 bytes from the start: 4 for the
    // count and 12 for the colours.
    long version = 1;
    if (available > colours && stream.SetFilePos(start + colours) == 0)
    {
        gCString text;
        if (stream.ReadString(text) == 0)
        {
            text.Trim(Blanks());
            long found = VersionAfter(text, texts.m_csVersion);
            if (found < 0)
                found = VersionAfter(text, texts.m_csLocalVersion);
            if (found >= 0)
                version = found;
        }
    }
    // Goes back to the first colour, just past the count, whether or not the look ahead moved the
    // stream.
    if (long r = stream.SetFilePos(start + 4))
        return r;
    for (int32_t i = 0; i < count && !stream.FileEnd(); ++i)
    {
        uint32_t colour = 0;
        if (long r = stream.ReadUint32(colour))
        {
            list.clear();
            return r;
        }
        std::unique_ptr<CQK3SwatchInfo> swatch(new CQK3SwatchInfo(int32_t(set), -1));
        if (!swatch)
        {
            list.clear();
            return 24;
        }
        swatch->m_pxColour = CPixel(colour);
        list.push_back(std::move(swatch));
    }
    if (version <= 1)
        return 0;
    // The stream now stands at the version text again; reading it a second time brings the
    // position to the first name.
    gCString text;
    if (long r = stream.ReadString(text))
    {
        list.clear();
        return r;
    }
    // Names may run out early: the swatches left over keep the name they were made with.
    for (int32_t i = 0; i < count && !stream.FileEnd(); ++i)
    {
        gCString name;
        if (long r = stream.ReadString(name))
        {
            list.clear();
            return r;
        }
        if (size_t(i) < list.size())
            list[size_t(i)]->m_csName = name;
    }
    return 0;
}

long ReadHeader(gCStream& stream, const STexts& texts)
{
    if (stream.Length() > kMaxFileBytes)
        return 17;
    if (long r = stream.Rewind())
        return r;
    gCString first;
    if (long r = stream.ReadString(first))
        return r;
    return IsHeader(first, texts) ? 0 : 17;
}

long ReadFile(long set, gCStream& stream, SwatchList& list, const STexts& texts)
{
    if (long r = ReadHeader(stream, texts))
        return r;
    uint32_t tag = 0;
    if (long r = stream.ReadUint32(tag))
        return r;
    if (tag != kBlockTag)
        return 17;
    int64_t size = 0;
    if (long r = stream.ReadInt64(size))
        return r;
    // The block is read within its record: whatever follows it in the
    // stream is not its data.
    const int64_t position = stream.GetFilePos();
    // Comparing with what remains, rather than adding size to position, keeps a huge size from
    // overflowing the sum.
    if (size < 0 || size > stream.Length() - position)
        return 17;
    gCMemFile payload;
    if (size > 0)
    {
        if (long r = payload.WriteStream(&stream, uint64_t(position), uint64_t(size)))
            return r;
        // ReadPayload starts at the current position, so the copy has to be rewound. With size 0
        // the payload stays empty and reads as a block without swatches.
        if (long r = payload.Rewind())
            return r;
    }
    return ReadPayload(set, payload, list, texts);
}

long WriteBlock(gCStream& stream, const gCArray<CQK3SwatchInfo*>& swatches, const STexts& texts)
{
    const long count = swatches.GetSize();
    if (count == 0)
        return 0;
    if (texts.m_csVersion.IsEmpty())
        return 24;
    // The payload is built whole first, so that a failure leaves the target
    // without a part of a block.
    gCMemFile payload;
    if (long r = payload.WriteInt32(int32_t(count)))
        return r;
    // Null entries are written too, because the count is already in the payload and the names
    // below are matched by position.
    for (long i = 0; i < count; ++i)
        if (long r = payload.WriteUint32(swatches[i] ? swatches[i]->m_pxColour.Value() : CQK3SwatchInfo::kNoColour))
            return r;
    gCString version = texts.m_csVersion;
    // Ties the literal "3" to the constant: changing kWrittenVersion alone stops the build here.
    static_assert(kWrittenVersion == 3);
    version += u"3";
    if (long r = payload.WriteString(version, 0))
        return r;
    for (long i = 0; i < count; ++i)
    {
        const CQK3SwatchInfo* swatch = swatches[i];
        // "%%" is stored in place of an empty name, so every swatch has a non-empty string in the
        // list.
        const gCString name = swatch && !swatch->m_csName.IsEmpty() ? swatch->m_csName : gCString(u"%%");
        if (long r = payload.WriteString(name, 0))
            return r;
    }
    return gCPersistencyUtils::WritePersistencyBlock(&stream, int32_t(kBlockTag), payload.GetBlock()->m_pData,
                                                     int64_t(payload.GetSize()));
}

long WriteFile(gCStream& stream, const gCArray<CQK3SwatchInfo*>& swatches, const STexts& texts)
{
    if (texts.m_csHeader.IsEmpty())
        return 24;
    if (long r = stream.WriteString(texts.m_csHeader, 1))
        return r;
    return WriteBlock(stream, swatches, texts);
}
} // namespace swatchfiles
