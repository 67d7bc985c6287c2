#pragma once
#include <cstdint>
#include <string>

#include "CAppBase.h"
#include "FileioTestSupport.h"
#include "StringTableBytes.h"
#include "gCFRef.h"
#include "gCFile.h"
#include "gCResourceIndex.h"
#include "gCResourceObject.h"
#include "gCStringTable.h"

constexpr uint32_t kTagVers = 0x76657273;
constexpr uint32_t kTagImag = 0x696D6167;
constexpr uint32_t kTagAudi = 0x61756469;
constexpr uint32_t kTagText = 0x74657874;

// Bytes of resource files and string-table files, as little-endian values.
class CBytesWriter : public CStringTableBytes
{
public:
    void Raw(const Bytes& bytes) { m_aBytes.insert(m_aBytes.end(), bytes.begin(), bytes.end()); }

    // A version chunk.
    void Version(int32_t version)
    {
        Uint32(kTagVers);
        Int32(4);
        Int32(version);
    }
    // A resource chunk: tag, size, id, name and the class's own data; its
    // offset.
    int64_t Chunk(uint32_t tag, int32_t id, std::u16string_view name, const Bytes& data = {})
    {
        const int64_t offset = int64_t(m_aBytes.size());
        Uint32(tag);
        Int32(int32_t(4 + 2 * (name.size() + 2) + data.size()));
        Int32(id);
        Line(name);
        Raw(data);
        return offset;
    }
};

inline Bytes Int32Bytes(int32_t value)
{
    CBytesWriter writer;
    writer.Int32(value);
    return writer.m_aBytes;
}

// The application object as far as resources go: it owns a resource file
// and its index and hands them to the framework, as the platform side does.
class CResourceTestApp : public CAppBase
{
public:
    CResourceTestApp()
    {
        m_pfileResource = &m_File;
        m_pResourceIndex = &m_Index;
        m_pStringTable = &m_Table;
    }

    long IsSystemCursorVisible() const override { return 1; }
    void HideSystemCursor() override {}
    void ShowSystemCursor() override {}
    long IsFenwixCursorVisible() const override { return 0; }
    void HideFenwixCursor() override {}
    void ShowFenwixCursor() override {}

    // Opens the file read-only and, when asked, indexes it.
    long OpenResources(const gCString& path, bool index)
    {
        gCFRef ref(path);
        if (long r = m_File.Open(&ref, 1))
            return r;
        return index ? m_Index.SetupIndex(&m_File) : 0;
    }

    gCFile m_File;
    gCResourceIndex m_Index;
    gCStringTable m_Table;
};

// A resource class whose own data is one int32.
class CTestResource : public gCResourceObject
{
public:
    explicit CTestResource(uint32_t type = kTagText) : gCResourceObject(type) {}

    template <class Key> long GetFromRes(const Key& key, gCFile* file, gCResourceIndex* index)
    {
        m_pUsedFile = file;
        if (long r = LocateFromRes(m_nType, key, m_pUsedFile, index))
            return r;
        return m_pUsedFile->ReadInt32(m_nData);
    }

    int32_t m_nData = 0;
    gCFile* m_pUsedFile = nullptr;
};
