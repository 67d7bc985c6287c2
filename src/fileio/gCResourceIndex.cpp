#include "gCResourceIndex.h"

#include "gCFile.h"
#include "gCFileIO.h"
#include "gCMemFile.h"

// Named, so that its helpers never meet another file's in a unity build.
namespace resourceindex
{
// 'vers', as the tag field holds it.
constexpr uint32_t kVersionTag = 0x76657273;

// The line readers hand a line back with its end as one LF.
void StripLineEnd(gCString& text)
{
    const long n = text.GetLength();
    if (n > 0 && text[n - 1] == u'\n')
        text.RemoveChar(n - 1, 1);
}
} // namespace resourceindex

gCResourceIndex::~gCResourceIndex()
{
    ClearContents();
}

long gCResourceIndex::SetupIndex(gCFile* file)
{
    if (!file || !file->IsOpen())
        return 6;
    if (long r = file->Rewind())
        return r;
    gCMemFile memory;
    if (long r = gCFileIO::LoadMemFile(memory, file))
        return r;
    const int64_t length = int64_t(memory.GetSize());
    // Compared unsigned: a file shorter than one chunk header is read all the
    // same, and fails with the memory file's read error.
    const uint64_t limit = uint64_t(length - 8);
    while (uint64_t(memory.GetFilePos()) < limit)
    {
        SResEntry* entry = new SResEntry;
        if (!entry)
            return 5;
        entry->m_nOffset = memory.GetFilePos();
        int32_t tag = 0;
        int32_t size = 0;
        long r = memory.ReadInt32(tag);
        if (r == 0)
            r = memory.ReadInt32(size);
        const int64_t payload = memory.GetFilePos();
        // A size that points backwards or past the end would send the scan
        // over chunks already read, or anywhere.
        if (r == 0 && (size < 0 || size > length - payload))
            r = 23;
        if (r == 0 && uint32_t(tag) == resourceindex::kVersionTag)
        {
            delete entry;
            entry = nullptr;
            int32_t version = 0;
            r = size < 4 ? 23 : memory.ReadInt32(version);
            if (r == 0)
                m_nVersion = version;
        }
        else if (r == 0)
        {
            entry->m_nVersion = m_nVersion;
            r = memory.ReadInt32(entry->m_nID);
            if (r == 0)
                r = memory.ReadString2(entry->m_csName);
            resourceindex::StripLineEnd(entry->m_csName);
        }
        if (r == 0)
            r = memory.SetFilePos(payload + size);
        if (r == 0 && entry)
            r = m_aEntries.Add(entry);
        if (r)
        {
            delete entry;
            return r;
        }
    }
    return 0;
}

int64_t gCResourceIndex::GetLocation(int32_t id) const
{
    for (long k = 0; k < m_aEntries.GetSize(); ++k)
        if (m_aEntries[k]->m_nID == id)
            return m_aEntries[k]->m_nOffset;
    return -1;
}

int64_t gCResourceIndex::GetLocation(const gCString& name) const
{
    for (long k = 0; k < m_aEntries.GetSize(); ++k)
        if (m_aEntries[k]->m_csName == name)
            return m_aEntries[k]->m_nOffset;
    return -1;
}

int32_t gCResourceIndex::VersionAt(int64_t position) const
{
    int32_t version = m_nVersion;
    // Entries lie in file order.
    for (long k = 0; k < m_aEntries.GetSize() && m_aEntries[k]->m_nOffset <= position; ++k)
        version = m_aEntries[k]->m_nVersion;
    return version;
}

void gCResourceIndex::ClearContents()
{
    for (long k = 0; k < m_aEntries.GetSize(); ++k)
        delete m_aEntries[k];
    m_aEntries.RemoveAll();
}
