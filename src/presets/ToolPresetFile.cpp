#include "ToolPresetFile.h"

#include <memory>
#include <new>
#include <string>
#include <vector>

#include "CImage.h"
#include "CImageDecoder.h"
#include "CImageEncoderFace.h"
#include "CMemBlock.h"
#include "CStretcher.h"
#include "ToolCommandTable.h"
#include "gCMemFile.h"
#include "gCPersistencyUtils.h"
#include "gCStream.h"

namespace toolpresetfile
{
namespace
{
// A header text is 40 or 42 bytes; anything much longer is no preset, and
// is not read into memory to find that out.
constexpr int64_t kLongestHeader = 1024;

// The next record's tag and length, with the position left at its payload.
// `atEnd` is set, with 0, when no byte is left. A record head cut short, or
// a length that is negative or runs past the end, gives 16; `tagRead` tells
// whether the tag itself could be read, so that callers can refuse a wrong
// first tag as a wrong file rather than a damaged one.
long NextRecord(gCStream& stream, int32_t& tag, int64_t& size, bool& atEnd, bool& tagRead)
{
    atEnd = false;
    tagRead = false;
    const int64_t length = stream.Length();
    const int64_t position = stream.GetFilePos();
    if (position >= length)
        return atEnd = true, 0;
    if (length - position < 4 || stream.ReadInt32(tag) != 0)
        return 16;
    tagRead = true;
    if (length - position < 12 || stream.ReadInt64(size) != 0)
        return 16;
    if (size < 0 || size > length - position - 12)
        return 16;
    return 0;
}

// A text payload of `size` bytes: UTF-16 units, the line end and any
// terminator trimmed with the blanks around it.
long ReadText(gCStream& stream, int64_t size, gCString& text)
{
    std::u16string units;
    try
    {
        units.resize(size_t(size / 2));
    }
    catch (const std::bad_alloc&)
    {
        return 24;
    }
    if (!units.empty() && stream.ReadBlock(units.data(), int64_t(units.size() * 2)) != 0)
        return 16;
    // A NUL ends the text as the string class keeps it.
    text = gCString(units.c_str());
    text.Trim(gCString(u"\t \n\r"));
    return 0;
}

// The header record: 0 when the stream holds one at its position, 6 for
// another first record or text, 16 when it is cut short.
long ReadHeader(gCStream& stream, bool& empty)
{
    int32_t tag = 0;
    int64_t size = 0;
    bool atEnd = false;
    bool tagRead = false;
    const long head = NextRecord(stream, tag, size, atEnd, tagRead);
    empty = atEnd;
    if (atEnd)
        return 16;
    if (tagRead && tag != tagHeader)
        return 6;
    if (head)
        return head;
    if (size > kLongestHeader)
        return 6;
    gCString text;
    if (long r = ReadText(stream, size, text))
        return r;
    return text.GetLength() > 0 && text == gCString(kHeaderText) ? 0 : 6;
}
} // namespace

SToolPresetItems::~SToolPresetItems()
{
    delete m_pToolData;
    delete m_pIcon;
}

namespace
{
// Activating a preset of another tool runs the preset's command to choose
// that tool: a file naming any other command (closing the application,
// saving) names no tool.
long ToolCommandOnly(long command)
{
    return command != -1 && toolcommands::ToolTypeForCommand(uint32_t(command)) != -1 ? command : -1;
}
} // namespace

long CommandForIdentifier(const gCString& identifier, CommandLookup lookup)
{
    const long found = ToolCommandOnly(lookup(identifier));
    if (found != -1 || identifier.GetLength() == 0)
        return found;
    // Names older files gave their tools, and the names they now have.
    static const char16_t* const kOlderNames[][2] = {
        {u"watercolour", u"Watercolor"},
        {u"fill tool", u"Fill"},
        {u"sticker gun", u"Sticker Spray"},
        {u"crayon", u"Pastel"},
    };
    for (const auto& names : kOlderNames)
        if (gCString::CompareStringsNoCase(identifier, gCString(names[0])) == 0)
            return ToolCommandOnly(lookup(gCString(names[1])));
    return -1;
}

long ReadItems(gCStream& stream, long skip, SToolPresetItems& items, CommandLookup lookup)
{
    bool empty = false;
    if (long r = ReadHeader(stream, empty))
        return r;
    int32_t tag = 0;
    int64_t size = 0;
    bool atEnd = false;
    bool tagRead = false;
    if (long r = NextRecord(stream, tag, size, atEnd, tagRead))
        return tagRead && tag != tagVersion ? 6 : r;
    if (atEnd)
        return 16;
    if (tag != tagVersion)
        return 6;
    int32_t version = 0;
    if (size < 4 || stream.ReadInt32(version) != 0)
        return 16;
    if (version != kVersion)
        return 6;
    if (stream.SetFilePos(stream.GetFilePos() - 4 + size) != 0)
        return 16;
    // Files from before the size flag apply the stored size.
    items.m_fApplySize = 1;
    for (;;)
    {
        if (long r = NextRecord(stream, tag, size, atEnd, tagRead))
            return r;
        if (atEnd)
            break;
        const int64_t payload = stream.GetFilePos();
        long r = 0;
        switch (tag)
        {
        case tagIcon:
        {
            std::vector<unsigned char> bytes;
            try
            {
                bytes.resize(size_t(size));
            }
            catch (const std::bad_alloc&)
            {
                return 24;
            }
            if (size > 0 && stream.ReadBlock(bytes.data(), size) != 0)
                return 16;
            // An icon that does not decode, or is larger than any icon,
            // leaves the one there was.
            CImage decoded;
            if (size > 0 && CImageDecoder::DecodeAtMost(bytes.data(), uint64_t(size), decoded, kLargestIconPixels) == 0)
                r = SetIcon(items, &decoded);
            break;
        }
        case tagToolID:
        {
            gCString identifier;
            if (ReadText(stream, size, identifier) == 0) // an unreadable name is skipped
                items.m_nToolCommand = int32_t(CommandForIdentifier(identifier, lookup));
            break;
        }
        case tagToolData:
        {
            if (skip)
                break;
            std::vector<unsigned char> bytes;
            std::unique_ptr<gCMemFile> data(new gCMemFile);
            if (!data)
                return 24;
            try
            {
                bytes.resize(size_t(size));
            }
            catch (const std::bad_alloc&)
            {
                return 24;
            }
            if (size > 0 && (stream.ReadBlock(bytes.data(), size) != 0 || data->WriteBlock(bytes.data(), size) != 0))
                return 16;
            (void)data->Rewind(); // a memory file always rewinds
            delete items.m_pToolData;
            items.m_pToolData = data.release();
            break;
        }
        case tagApplySize:
            r = size < 4 || stream.ReadInt32(items.m_fApplySize) != 0 ? 16 : 0;
            break;
        case tagApplyColour:
            r = size < 4 || stream.ReadInt32(items.m_fApplyColour) != 0 ? 16 : 0;
            break;
        case tagColour:
            r = size < 12 || stream.Read3RPoint(items.m_ptColour) != 0 ? 16 : 0;
            break;
        case tagColour2:
            r = size < 12 || stream.Read3RPoint(items.m_ptColour2) != 0 ? 16 : 0;
            break;
        case tagMetallic:
            r = size < 4 || stream.ReadReal(items.m_rMetallic) != 0 ? 16 : 0;
            break;
        default:
            break;
        }
        if (r)
            return r;
        if (stream.SetFilePos(payload + size) != 0)
            return 16;
    }
    if (!skip)
        items.m_fLoaded = 1;
    return 0;
}

long IsPresetFile(gCStream* stream)
{
    if (!stream || stream->Rewind() != 0)
        return 0;
    bool empty = false;
    const long r = ReadHeader(*stream, empty);
    (void)stream->Rewind(); // the answer stands either way
    return r == 0 ? 1 : 0;
}

long IconBytes(gCStream& stream, CMemBlock& block)
{
    bool empty = false;
    long result = ReadHeader(stream, empty);
    if (empty)
        return 0; // nothing to show, and nothing wrong with that
    if (result != 0)
    {
        (void)stream.Rewind();
        return result;
    }
    for (;;)
    {
        int32_t tag = 0;
        int64_t size = 0;
        bool atEnd = false;
        bool tagRead = false;
        if ((result = NextRecord(stream, tag, size, atEnd, tagRead)) != 0 || atEnd)
            return result;
        const int64_t payload = stream.GetFilePos();
        // The last icon wins, as it does when the whole file is read.
        if (tag == tagIcon)
        {
            if (!block.Resize(static_cast<unsigned long>(size), 0) || int64_t(block.m_nCount) != size)
                return 24;
            if (size > 0 && stream.ReadBlock(block.m_pData, size) != 0)
                return 24;
        }
        if (stream.SetFilePos(payload + size) != 0)
            return 16;
    }
}

long SetIcon(SToolPresetItems& items, const CImage* image)
{
    delete items.m_pIcon;
    items.m_pIcon = nullptr;
    if (!image)
        return 0;
    std::unique_ptr<CImage> copy(new CImage(image->GetWidth(), image->GetHeight()));
    if (!copy || !copy->HasPixels() || CStretcher::StretchBlit(copy.get(), const_cast<CImage*>(image), 1) != 0)
        return 24;
    items.m_pIcon = copy.release();
    return 0;
}

long WriteHead(gCStream* stream, CImage* icon, const gCString& identifier)
{
    if (!stream)
        return 6;
    if (long r = gCPersistencyUtils::WritePersistencyData(stream, tagHeader, gCString(kHeaderText)))
        return r;
    if (long r = gCPersistencyUtils::WritePersistencyData(stream, tagVersion, int32_t(kVersion)))
        return r;
    if (icon)
    {
        // An icon that cannot be encoded is left out: the settings matter more.
        gCMemFile png;
        if (CImageEncoderFace::Write(png, icon, gCString(u"PNG"), CImageEncoderFace::m_sDefaultParams) == 0 &&
            png.Length() > 0 && png.GetBlock())
            if (long r = gCPersistencyUtils::WritePersistencyBlock(stream, tagIcon, png.GetBlock()->m_pData,
                                                                   png.Length()))
                return r;
    }
    return gCPersistencyUtils::WritePersistencyData(stream, tagToolID, identifier);
}

long WriteTail(gCStream* stream, gCMemFile& settings, const SToolPresetItems& items, const C3RPoint& colour,
               const C3RPoint& colour2, float metallic)
{
    if (!stream)
        return 6;
    static const unsigned char kNothing = 0;
    const unsigned char* bytes = settings.GetBlock() && settings.GetBlock()->m_pData ? settings.GetBlock()->m_pData
                                                                                     : &kNothing;
    if (long r = gCPersistencyUtils::WritePersistencyBlock(stream, tagToolData, bytes, settings.Length()))
        return r;
    if (long r = gCPersistencyUtils::WritePersistencyData(stream, tagApplySize, items.m_fApplySize))
        return r;
    if (long r = gCPersistencyUtils::WritePersistencyData(stream, tagApplyColour, items.m_fApplyColour))
        return r;
    if (long r = gCPersistencyUtils::WritePersistencyData(stream, tagColour, colour))
        return r;
    if (long r = gCPersistencyUtils::WritePersistencyData(stream, tagColour2, colour2))
        return r;
    return gCPersistencyUtils::WritePersistencyData(stream, tagMetallic, metallic);
}
} // namespace toolpresetfile
