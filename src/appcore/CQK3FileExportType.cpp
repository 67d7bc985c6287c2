/*
 * Saves and restores the type last used for a file kind as two tagged int32 records. Reading goes
 * by tag, so the records may come in either order, other tags are skipped, and a missing record
 * leaves its field as it was.
 */
#include "CQK3FileExportType.h"

#include "gCPersistencyUtils.h"
#include "gCRecordReader.h"
#include "gCStream.h"

namespace
{
enum : int32_t
{
    kExportKindTag = 0,
    kExportTypeTag = 1
};
} // namespace

CQK3FileExportType::CQK3FileExportType() = default;

CQK3FileExportType::~CQK3FileExportType() = default;

long CQK3FileExportType::WritePersistencyData(gCStream* stream)
{
    if (!stream)
        return 6;
    if (m_nFileType == -1)
        return 2;
    if (long r = gCPersistencyUtils::WritePersistencyData(stream, kExportKindTag, m_nLocationID))
        return r;
    return gCPersistencyUtils::WritePersistencyData(stream, kExportTypeTag, m_nFileType);
}

long CQK3FileExportType::ReadPersistencyData(gCStream* stream)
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
        if ((reader.Tag() != kExportKindTag && reader.Tag() != kExportTypeTag) || !reader.Fits(4))
            continue;
        int32_t value = 0;
        // The value goes through a local, so a failed read leaves its field untouched; a repeated
        // tag overwrites, and the last one wins.
        if (stream->ReadInt32(value))
            return 24;
        (reader.Tag() == kExportKindTag ? m_nLocationID : m_nFileType) = value;
    }
    return 0;
}
