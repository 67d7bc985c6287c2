#include "CUndoTextSideFile.h"

#include <new>

#include "CUndoRecorder.h"
#include "gCFRef.h"
#include "gCFileIO.h"

CUndoTextSideFile::CUndoTextSideFile(CUndoRecorder& namer) : m_Namer(namer) {}

CUndoTextSideFile::~CUndoTextSideFile()
{
    Clear();
}

long CUndoTextSideFile::Open()
{
    const gCString path = m_Namer.CreateUniqueUndoFileName();
    if (path.IsEmpty())
        return 16;
    gCFRef ref;
    long r = ref.SetFileReference(path) != 0 ? 16 : gCFileIO::InitSaveFile(m_File, ref, nullptr, 0);
    if (r != 0)
    {
        // The name was made for this file alone; nothing else can be there.
        (void)gCFileIO::FileDelete(path);
        return r;
    }
    m_csPath = path;
    m_nEnd = 0;
    return 0;
}

long CUndoTextSideFile::Keep(const uint8_t* bytes, int64_t length, uint64_t& key)
{
    if (!bytes || length < 0)
        return 6;
    if (m_csPath.IsEmpty())
        if (long r = Open())
            return r;
    try
    {
        m_aEntries.reserve(m_aEntries.size() + 1);
    }
    catch (const std::bad_alloc&)
    {
        return 5;
    }
    // A write the disk refuses is answered here, before the key is handed
    // out; the next text then goes where this one would have gone.
    if (long r = m_File.SetFilePos(m_nEnd))
        return r;
    if (long r = m_File.WriteBlock(bytes, length))
        return r;
    if (long r = m_File.Flush())
        return r;
    m_aEntries.push_back({m_nEnd, length});
    m_nEnd += length;
    key = uint64_t(m_nGeneration) << 32 | uint64_t(m_aEntries.size());
    return 0;
}

long CUndoTextSideFile::Find(uint64_t key, std::vector<uint8_t>& bytes)
{
    const uint64_t number = key & 0xFFFFFFFFu;
    if (uint32_t(key >> 32) != m_nGeneration || number == 0 || number > m_aEntries.size())
        return 2;
    const SEntry& entry = m_aEntries[size_t(number - 1)];
    try
    {
        bytes.resize(size_t(entry.m_nLength));
    }
    catch (const std::bad_alloc&)
    {
        return 5;
    }
    if (long r = m_File.SetFilePos(entry.m_nOffset))
        return r;
    return entry.m_nLength > 0 ? m_File.ReadBlock(bytes.data(), entry.m_nLength) : 0;
}

void CUndoTextSideFile::Clear()
{
    if (!m_csPath.IsEmpty())
    {
        // The texts go with the file; nothing of the history is left to
        // need them.
        (void)m_File.Close();
        (void)gCFileIO::FileDelete(m_csPath);
        m_csPath = gCString();
    }
    std::vector<SEntry>().swap(m_aEntries);
    m_nEnd = 0;
    ++m_nGeneration;
}
