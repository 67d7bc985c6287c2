// The preferences file, read at every start: the input is the file, and the
// store looks up the ids of the records it holds and one id of each payload
// kind. What it hands out is written again as a record of its own, as the
// interface writes the file, and must read back the same.
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "CQK3FileLocationManager.h"
#include "CQK3PersistencyManager.h"
#include "FuzzSupport.h"
#include "gCFolderRef.h"
#include "gCMemFile.h"
#include "gCPersistencyUtils.h"
#include "gCPoint.h"

namespace
{
// The preferences folder of the process, removed at exit.
class CPrefsFolder
{
public:
    CPrefsFolder()
    {
        m_sPath = FuzzTempFolder() + "/pigmora-fuzz-prefs-XXXXXX";
        if (!mkdtemp(m_sPath.data()))
            std::abort();
    }
    ~CPrefsFolder()
    {
        std::error_code ignored;
        std::filesystem::remove_all(m_sPath, ignored);
    }
    CPrefsFolder(const CPrefsFolder&) = delete;
    CPrefsFolder& operator=(const CPrefsFolder&) = delete;
    std::string m_sPath;
};

const std::string& Folder()
{
    static CPrefsFolder folder;
    return folder.m_sPath;
}

void WriteFile(const void* bytes, size_t size)
{
    std::ofstream out(Folder() + "/Pigmora4.prs", std::ios::binary | std::ios::trunc);
    out.write(static_cast<const char*>(bytes), std::streamsize(size));
    if (!out)
        std::abort();
}

template <class T> long Ask(CQK3PersistencyManager& store, uint32_t id, T& value)
{
    return store.GetPersistedData(long(id), int64_t(reinterpret_cast<intptr_t>(&value)));
}

// The value of one id, as the store hands it out; `bytes` holds it for the
// comparison, `record` the record the interface would write of it.
bool Lookup(CQK3PersistencyManager& store, uint32_t id, std::vector<uint8_t>& bytes, gCMemFile& record)
{
    bytes.clear();
    const auto keep = [&bytes](const void* p, size_t n)
    {
        const auto* b = static_cast<const uint8_t*>(p);
        bytes.insert(bytes.end(), b, b + n);
    };
    const int32_t tag = int32_t(id);
    switch (CQK3PersistencyManager::PayloadOf(id))
    {
    case CQK3PersistencyManager::kFlag:
    case CQK3PersistencyManager::kInteger:
    {
        long value = 0;
        if (Ask(store, id, value))
            return false;
        keep(&value, sizeof value);
        return gCPersistencyUtils::WritePersistencyData(&record, tag, int32_t(value)) == 0;
    }
    case CQK3PersistencyManager::kReal:
    {
        float value = 0.0f;
        if (Ask(store, id, value))
            return false;
        keep(&value, sizeof value);
        return gCPersistencyUtils::WritePersistencyData(&record, tag, value) == 0;
    }
    case CQK3PersistencyManager::kPoint:
    {
        gCPoint value;
        if (Ask(store, id, value))
            return false;
        keep(&value.x, 4);
        keep(&value.y, 4);
        return gCPersistencyUtils::WritePersistencyData(&record, tag, value) == 0;
    }
    case CQK3PersistencyManager::kUint64:
    {
        uint64_t value = 0;
        if (Ask(store, id, value))
            return false;
        keep(&value, sizeof value);
        return gCPersistencyUtils::WritePersistencyData(&record, tag, value) == 0;
    }
    case CQK3PersistencyManager::kString:
    {
        gCString value;
        if (Ask(store, id, value))
            return false;
        // Text with line ends or NULs inside is not what the interface
        // writes: it is read, not compared.
        for (long k = 0; k < value.GetLength(); ++k)
            if (value[k] < 0x20)
                return false;
        keep(value.c_str(), size_t(value.GetLength()) * 2);
        return gCPersistencyUtils::WritePersistencyData(&record, tag, value) == 0;
    }
    case CQK3PersistencyManager::kBlock:
    {
        gCMemFile value;
        if (Ask(store, id, value))
            return false;
        const int64_t length = value.Length();
        if (value.GetFilePos() != 0 || length < 0)
            std::abort();
        // A record without payload ends the file's data: nothing to write.
        if (length == 0)
            return false;
        bytes.resize(size_t(length));
        if (value.ReadBlock(bytes.data(), length))
            std::abort();
        return gCPersistencyUtils::WritePersistencyBlock(&record, tag, bytes.data(), length) == 0;
    }
    default:
        return false;
    }
}
} // namespace

// The store asks the file locations for its folder; here it is the
// target's own.
long CQK3FileLocationManager::GetPigmoraPrefsFolder(gCFolderRef& folder)
{
    folder = gCFolderRef(gCString(Folder().c_str()));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static CFuzzApp app;
    WriteFile(data, size);
    CQK3PersistencyManager store;
    if (store.SetupManager() || !store.PersistencyFile())
        return 0;
    // The ids of the first records the file frames, and one of each kind.
    std::vector<uint32_t> ids = {0xFF003021, 0xFF0030A1, 0xFF003280, 0xFF003281, 0xFF003701,
                                 0xFF003F86, 0xFF003F8C, 0xFF003F90};
    for (size_t at = 0; at + 12 <= size && ids.size() < 24;)
    {
        uint32_t tag = 0;
        int64_t length = 0;
        std::memcpy(&tag, data + at, 4);
        std::memcpy(&length, data + at + 4, 8);
        ids.push_back(tag);
        if (length < 0 || uint64_t(length) > size - at - 12)
            break;
        at += 12 + size_t(length);
    }
    std::vector<uint8_t> first, again;
    for (uint32_t id : ids)
    {
        gCMemFile record;
        if (!Lookup(store, id, first, record))
            continue;
        // Written alone as the file, the record reads back the same.
        const int64_t length = record.Length();
        std::vector<uint8_t> bytes(static_cast<size_t>(length));
        if (record.Rewind() || (length && record.ReadBlock(bytes.data(), length)))
            std::abort();
        WriteFile(bytes.data(), bytes.size());
        CQK3PersistencyManager reread;
        gCMemFile unused;
        if (reread.SetupManager() || !Lookup(reread, id, again, unused) || again != first)
            std::abort();
        WriteFile(data, size);
    }
    return 0;
}
