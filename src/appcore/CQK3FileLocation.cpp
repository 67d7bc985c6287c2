#include "CQK3FileLocation.h"

#include "gCFolderRef.h"
#include "gCMemFile.h"
#include "gCPersistencyUtils.h"
#include "gCRecordReader.h"
#include "gCStream.h"

namespace
{
enum : int32_t
{
    kLocationKindTag = 0,
    kLocationPathTag = 1
};

// The path of a string record of the reader's current record: one line,
// trimmed of blanks and line ends. The text is read from a copy of the
// record alone, so a text without its end never runs into what follows.
long ReadPath(gCRecordReader& reader, gCString& path)
{
    path = gCString();
    gCStream* stream = reader.Stream();
    gCMemFile text;
    if (reader.Size() == 0)
        return 0;
    if (text.WriteStream(stream, uint64_t(stream->GetFilePos()), uint64_t(reader.Size())) ||
        text.Rewind())
        return 24;
    const long r = text.ReadString(path);
    // 16: the text ran to the record's end without a NUL, as a file's
    // string records do.
    if (r != 0 && r != 16)
        return 24;
    const long lineEnd = path.FindOneOf(gCString(u"\r\n"));
    if (lineEnd >= 0)
        path = path.GetLeft(lineEnd);
    path.Trim(gCString(u"\t \n\r"));
    return 0;
}
} // namespace

CQK3FileLocation::CQK3FileLocation() = default;

CQK3FileLocation::CQK3FileLocation(const gCFolderRef* folder, int32_t kind) : m_nLocationID(kind)
{
    // Without memory for the copy the record simply holds no folder.
    if (folder)
        (void)SetFolderRef(folder);
}

CQK3FileLocation::~CQK3FileLocation() = default;

long CQK3FileLocation::SetFolderRef(const gCFolderRef* folder)
{
    if (!folder)
        return 6;
    if (!m_pFolderRef)
    {
        m_pFolderRef.reset(new gCFolderRef);
        if (!m_pFolderRef)
            return 24;
    }
    *m_pFolderRef = *folder;
    return 0;
}

long CQK3FileLocation::WritePersistencyData(gCStream* stream)
{
    if (!stream)
        return 6;
    if (!m_pFolderRef || !m_pFolderRef->IsValid())
        return 2;
    if (long r = gCPersistencyUtils::WritePersistencyData(stream, kLocationKindTag, m_nLocationID))
        return r;
    return gCPersistencyUtils::WritePersistencyData(stream, kLocationPathTag, m_pFolderRef->Reference());
}

long CQK3FileLocation::ReadPersistencyData(gCStream* stream)
{
    if (!stream)
        return 6;
    gCRecordReader reader(stream);
    if (long r = reader.OpenRun())
        return r;
    bool more = true;
    // A record that does not fit ends the reading; what came before stays.
    while (reader.Next(more) == 0 && more)
    {
        if (reader.Tag() == kLocationKindTag && reader.Fits(4))
        {
            int32_t kind = 0;
            if (stream->ReadInt32(kind))
                return 24;
            m_nLocationID = kind;
        }
        else if (reader.Tag() == kLocationPathTag)
        {
            gCString path;
            if (ReadPath(reader, path))
                return 24;
            if (path.IsEmpty())
                continue;
            gCFolderRef folder;
            if (folder.SetReference(path) || SetFolderRef(&folder))
                return 24;
        }
    }
    return 0;
}
