/*
 * Stores one packaged file as a reference record followed by a bytes record, and reads such a
 * block back. Writing opens the disk file that the reference names and takes the bytes from there,
 * never from the held block, so SetFile has to come first. Reading fills the reference and, on
 * request, the held block, which callers then see through Bytes().
 */
#include "CQK3PackageFileGroupData.h"

#include <algorithm>
#include <vector>

#include "CMemBlock.h"
#include "CQK3PackageRecordWalk.h"
#include "gCFile.h"
#include "gCMemFile.h"
#include "gCPersistencyUtils.h"

CQK3PackageFileGroupData::CQK3PackageFileGroupData(CQK3PackageFileGroup* owner) : m_pOwner(owner) {}

CQK3PackageFileGroupData::~CQK3PackageFileGroupData() = default;

long CQK3PackageFileGroupData::SetFile(const gCString& path)
{
    (void)m_FileRef.SetFileReference(path); // a reference that cannot be set names no file
    // Bytes held so far belong to the file named before.
    m_pBytes.reset();
    return 0;
}

long CQK3PackageFileGroupData::WritePersistencyData(gCStream* stream)
{
    if (!stream)
        return 6;
    gCFile file;
    if (long r = file.Open(&m_FileRef, 1))
        return r;
    const int64_t length = file.Length();
    std::vector<unsigned char> bytes;
    try
    {
        bytes.resize(size_t(length > 0 ? length : 0));
    }
    catch (const std::bad_alloc&)
    {
        (void)file.Close(); // read only
        return 24;
    }
    const long read = length > 0 ? file.ReadBlock(bytes.data(), length) : 0;
    (void)file.Close(); // read only
    if (read)
        return read;
    if (long r = gCPersistencyUtils::WritePersistencyData(stream, tagReference,
                                                          m_FileRef.FileReference()))
        return r;
    // An empty file still gets a bytes record, of length 0. The static byte only supplies a
    // non-null pointer, since data() of an empty vector may be null.
    static const unsigned char kNoBytes = 0;
    return gCPersistencyUtils::WritePersistencyBlock(
        stream, tagBytes, bytes.empty() ? &kNoBytes : bytes.data(), int64_t(bytes.size()));
}

long CQK3PackageFileGroupData::SetupFromPersistencyBlock(gCStream* stream, long load)
{
    if (!stream)
        return 6;
    CQK3PackageRecordWalk walk(stream);
    for (;;)
    {
        bool more = false;
        if (long r = walk.Next(more))
            return r;
        if (!more)
            return 0;
        // Records are taken in whatever order they come. A repeated tag replaces the earlier
        // value, and an unknown tag is passed over.
        switch (walk.Tag())
        {
        case tagReference:
        {
            gCString text;
            if (walk.ReadText(text))
                return 24;
            // Only a name to show: the path is the maker's machine's.
            if (!text.IsEmpty())
                (void)m_FileRef.SetFileReference(text); // an unusable path names no file
            break;
        }
        case tagBytes:
        {
            if (!load)
                break;
            // The old block goes first, so a failure below leaves no bytes rather than stale ones.
            m_pBytes.reset();
            std::vector<unsigned char> bytes;
            if (walk.ReadPayload(bytes))
                break; // the file stays without bytes
            // An empty payload still yields a block, never resized: Bytes() is then non-null,
            // unlike for a file whose bytes were not loaded.
            auto block = std::make_unique<CMemBlock>();
            if (!block || (!bytes.empty() && !block->Resize((unsigned long)bytes.size(), 0)))
                break;
            if (!bytes.empty() && block->m_pData)
                std::copy(bytes.begin(), bytes.end(), block->m_pData);
            m_pBytes = std::move(block);
            break;
        }
        default:
            break;
        }
    }
}

long CQK3PackageFileGroupData::InstallFile(gCStream*)
{
    return 0;
}
