#include "gCResourceIndex.h"

#include "gCFile.h"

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
    // The chunks' headers are read through the file's own buffer and their
    // payloads stepped over: the resource file's images and faces are most
    // of its bytes, and reading them all into fresh memory on the way to the
    // first window only to find where each starts touched every page of
    // them twice. Names are read as a fresh memory copy of the file read
    // them (UTF-16 paired lines, unswapped), and the file's text settings
    // and its position at the end are left as that copy's reading left them.
    const int32_t flip = file->m_fFlipUnicode;
    const int32_t ascii = file->m_fTextAsAscii;
    file->m_fFlipUnicode = 0;
    file->m_fTextAsAscii = 0;
    const int64_t length = file->GetFileLength();
    const long result = ScanChunks(file, length);
    file->m_fFlipUnicode = flip;
    file->m_fTextAsAscii = ascii;
    (void)file->SetFilePos(length);
    return result;
}

long gCResourceIndex::ScanChunks(gCFile* file, int64_t length)
{
    // Compared unsigned: a file shorter than one chunk header is read all the
    // same, and fails with the file's read error.
    const uint64_t limit = uint64_t(length - 8);
    while (uint64_t(file->GetFilePos()) < limit)
    {
        SResEntry* entry = new SResEntry;
        if (!entry)
            return 5;
        entry->m_nOffset = file->GetFilePos();
        int32_t tag = 0;
        int32_t size = 0;
        long r = file->ReadInt32(tag);
        if (r == 0)
            r = file->ReadInt32(size);
        const int64_t payload = file->GetFilePos();
        // A size that points backwards or past the end would send the scan
        // over chunks already read, or anywhere.
        if (r == 0 && (size < 0 || size > length - payload))
            r = 23;
        if (r == 0 && uint32_t(tag) == resourceindex::kVersionTag)
        {
            delete entry;
            entry = nullptr;
            int32_t version = 0;
            r = size < 4 ? 23 : file->ReadInt32(version);
            if (r == 0)
                m_nVersion = version;
        }
        else if (r == 0)
        {
            entry->m_nVersion = m_nVersion;
            r = file->ReadInt32(entry->m_nID);
            // The disk file's paired-line reader, the one a memory file's
            // UTF-16 lines go through: CR LF, LF CR, CR or LF end a name.
            if (r == 0)
                r = file->ReadString(entry->m_csName);
            resourceindex::StripLineEnd(entry->m_csName);
        }
        if (r == 0)
            r = file->SetFilePos(payload + size);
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
