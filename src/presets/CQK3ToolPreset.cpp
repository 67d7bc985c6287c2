#include "CQK3ToolPreset.h"

#include <memory>
#include <new>
#include <string>
#include <vector>

#include "CImage.h"
#include "CImageDecoder.h"
#include "CImageEncoderFace.h"
#include "CMemBlock.h"
#include "CQK3UIManager.h"
#include "CStretcher.h"
#include "CToolBase.h"
#include "MessageIds.h"
#include "ToolCommandTable.h"
#include "gCFRef.h"
#include "gCFile.h"
#include "gCMemFile.h"
#include "gCPersistencyUtils.h"

const char16_t* const CQK3ToolPreset::kHeaderText = u"Pigmora3ToolPreset";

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
    if (tagRead && tag != CQK3ToolPreset::tagHeader)
        return 6;
    if (head)
        return head;
    if (size > kLongestHeader)
        return 6;
    gCString text;
    if (long r = ReadText(stream, size, text))
        return r;
    return text.GetLength() > 0 && text == gCString(CQK3ToolPreset::kHeaderText) ? 0 : 6;
}

// Names older files gave their tools, and the names they now have.
long CommandForIdentifier(const gCString& identifier)
{
    const long found = CQK3UIManager::GetCommandIDForCommandString(identifier);
    if (found != -1 || identifier.GetLength() == 0)
        return found;
    static const char16_t* const kOlderNames[][2] = {
        {u"watercolour", u"Watercolor"},
        {u"fill tool", u"Fill"},
        {u"sticker gun", u"Sticker Spray"},
        {u"crayon", u"Pastel"},
    };
    for (const auto& names : kOlderNames)
        if (gCString::CompareStringsNoCase(identifier, gCString(names[0])) == 0)
            return CQK3UIManager::GetCommandIDForCommandString(gCString(names[1]));
    return -1;
}
} // namespace

gCString CQK3ToolPreset::CommandName(long command)
{
    return command == -1 ? gCString() : CQK3UIManager::GetCommandStringForCommandID(uint32_t(command));
}

CQK3ToolPreset::CQK3ToolPreset() = default;

CQK3ToolPreset::~CQK3ToolPreset()
{
    delete m_pToolData;
    delete m_pIcon;
    delete m_pFileRef;
}

long CQK3ToolPreset::WritePreset(gCStream* stream, CToolBase* tool)
{
    if (!stream)
        return 6;
    if (long r = gCPersistencyUtils::WritePersistencyData(stream, tagHeader, gCString(kHeaderText)))
        return r;
    if (long r = gCPersistencyUtils::WritePersistencyData(stream, tagVersion, int32_t(kVersion)))
        return r;
    if (m_pIcon)
    {
        // An icon that cannot be encoded is left out: the settings matter more.
        gCMemFile png;
        if (CImageEncoderFace::Write(png, m_pIcon, gCString(u"PNG"), CImageEncoderFace::m_sDefaultParams) == 0 &&
            png.Length() > 0 && png.GetBlock())
            if (long r = gCPersistencyUtils::WritePersistencyBlock(stream, tagIcon, png.GetBlock()->m_pData,
                                                                   png.Length()))
                return r;
    }
    int32_t type = 0;
    if (tool)
        type = int32_t(tool->Type());
    else
        (void)GetBackboneData(msgCurrentToolType, this, At(&type)); // unanswered: no tool
    if (long r = gCPersistencyUtils::WritePersistencyData(
            stream, tagToolID, CommandName(toolcommands::CommandForToolType(type))))
        return r;
    if (!tool)
        (void)GetBackboneData(msgCurrentTool, this, At(&tool));
    if (!tool)
        return 24;
    gCMemFile settings;
    if (long r = tool->SaveToolData(settings))
        return r;
    static const unsigned char kNothing = 0;
    const unsigned char* bytes = settings.GetBlock() && settings.GetBlock()->m_pData ? settings.GetBlock()->m_pData
                                                                                     : &kNothing;
    if (long r = gCPersistencyUtils::WritePersistencyBlock(stream, tagToolData, bytes, settings.Length()))
        return r;
    if (long r = gCPersistencyUtils::WritePersistencyData(stream, tagApplySize, m_fApplySize))
        return r;
    if (long r = gCPersistencyUtils::WritePersistencyData(stream, tagApplyColour, m_fApplyColour))
        return r;
    // The colours go with every preset, so that turning colour on later
    // has something to restore.
    C3RPoint colour(0, 0, 0);
    C3RPoint colour2(0, 0, 0);
    float metallic = 0;
    (void)GetBackboneData(msgMainColourHLS, this, At(&colour));
    (void)GetBackboneData(msgSecondaryColourHLS, this, At(&colour2));
    (void)GetBackboneData(msgSetCurrentMetallicity, this, At(&metallic));
    if (long r = gCPersistencyUtils::WritePersistencyData(stream, tagColour, colour))
        return r;
    if (long r = gCPersistencyUtils::WritePersistencyData(stream, tagColour2, colour2))
        return r;
    return gCPersistencyUtils::WritePersistencyData(stream, tagMetallic, metallic);
}

long CQK3ToolPreset::ReadPreset(const gCFRef& file, long skip)
{
    return ReadPreset(const_cast<gCFRef*>(&file), skip);
}

long CQK3ToolPreset::ReadPreset(gCFRef* ref, long skip)
{
    if (!ref)
        return 6;
    if (ref != m_pFileRef)
        if (long r = PreparePreset(ref))
            return r;
    gCFile file;
    if (long r = file.Open(m_pFileRef, 1))
        return r;
    const long result = ReadItems(file, skip);
    (void)file.Close(); // read only: nothing to lose
    return result;
}

long CQK3ToolPreset::ReadItems(gCStream& stream, long skip)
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
    m_fApplySize = 1;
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
            // An icon that does not decode leaves the one there was.
            CImage decoded;
            if (size > 0 && CImageDecoder::Decode(bytes.data(), uint64_t(size), decoded) == 0)
                r = SetIcon(&decoded);
            break;
        }
        case tagToolID:
        {
            gCString identifier;
            if (ReadText(stream, size, identifier) == 0) // an unreadable name is skipped
                m_nToolCommand = int32_t(CommandForIdentifier(identifier));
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
            delete m_pToolData;
            m_pToolData = data.release();
            break;
        }
        case tagApplySize:
            r = size < 4 || stream.ReadInt32(m_fApplySize) != 0 ? 16 : 0;
            break;
        case tagApplyColour:
            r = size < 4 || stream.ReadInt32(m_fApplyColour) != 0 ? 16 : 0;
            break;
        case tagColour:
            r = size < 12 || stream.Read3RPoint(m_ptColour) != 0 ? 16 : 0;
            break;
        case tagColour2:
            r = size < 12 || stream.Read3RPoint(m_ptColour2) != 0 ? 16 : 0;
            break;
        case tagMetallic:
            r = size < 4 || stream.ReadReal(m_rMetallic) != 0 ? 16 : 0;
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
        m_fLoaded = 1;
    return 0;
}

long CQK3ToolPreset::IsPresetFile(gCFile* file)
{
    if (!file || file->Rewind() != 0)
        return 0;
    bool empty = false;
    const long r = ReadHeader(*file, empty);
    (void)file->Rewind(); // the answer stands either way
    return r == 0 ? 1 : 0;
}

long CQK3ToolPreset::IsPresetFile(gCFRef* ref)
{
    if (!ref)
        return 0;
    gCFile file;
    if (file.Open(ref, 1) != 0)
        return 0;
    const long answer = IsPresetFile(&file);
    (void)file.Close(); // read only: nothing to lose
    return answer;
}

long CQK3ToolPreset::GetPresetIconDataBlock(CMemBlock* block, gCFRef* ref)
{
    if (!block || !ref)
        return 6;
    gCFile file;
    if (file.Open(ref, 1) != 0)
        return 16;
    bool empty = false;
    long result = ReadHeader(file, empty);
    if (empty)
        result = 0; // nothing to show, and nothing wrong with that
    else if (result == 0)
    {
        for (;;)
        {
            int32_t tag = 0;
            int64_t size = 0;
            bool atEnd = false;
            bool tagRead = false;
            if ((result = NextRecord(file, tag, size, atEnd, tagRead)) != 0 || atEnd)
                break;
            const int64_t payload = file.GetFilePos();
            // The last icon wins, as it does when the whole file is read.
            if (tag == tagIcon)
            {
                if (!block->Resize(static_cast<unsigned long>(size), 0) || int64_t(block->m_nCount) != size)
                {
                    result = 24;
                    break;
                }
                if (size > 0 && file.ReadBlock(block->m_pData, size) != 0)
                {
                    result = 24;
                    break;
                }
            }
            if (file.SetFilePos(payload + size) != 0)
            {
                result = 16;
                break;
            }
        }
    }
    else
        (void)file.Rewind();
    (void)file.Close(); // read only: nothing to lose
    return result;
}

long CQK3ToolPreset::SetIcon(CImage* image)
{
    delete m_pIcon;
    m_pIcon = nullptr;
    if (!image)
        return 0;
    std::unique_ptr<CImage> copy(new CImage(image->GetWidth(), image->GetHeight()));
    if (!copy || !copy->HasPixels() || CStretcher::StretchBlit(copy.get(), image, 1) != 0)
        return 24;
    m_pIcon = copy.release();
    return 0;
}

long CQK3ToolPreset::PreparePreset(gCFRef* ref)
{
    if (!ref)
        return 6;
    gCFRef* copy = new gCFRef(*ref);
    if (!copy)
        return 24;
    delete m_pFileRef;
    m_pFileRef = copy;
    return 0;
}

gCString CQK3ToolPreset::Name() const
{
    return m_pFileRef ? m_pFileRef->FileName() : gCString();
}

gCString CQK3ToolPreset::FilePath() const
{
    return m_pFileRef ? m_pFileRef->FileReference() : gCString();
}
