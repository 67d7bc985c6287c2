#include "CQK3PersistencyManager.h"

#include <cmath>
#include <new>
#include <vector>

#include "CAppBase.h"
#include "CQK3FileLocationManager.h"
#include "gCFRef.h"
#include "gCFRelative.h"
#include "gCFile.h"
#include "gCFileIO.h"
#include "gCFolderRef.h"
#include "gCPoint.h"
#include "gCStream.h"
#include "gCString.h"
#include "gCStringTable.h"

namespace
{
// Shown when a record's id cannot be read.
constexpr uint32_t kReadFailedText = 0xB2D05EE2;

template <class T> T* At(int64_t destination)
{
    return reinterpret_cast<T*>(static_cast<intptr_t>(destination));
}

// The bytes a fixed-size payload needs; 0 for the sized ones.
int64_t FixedPayloadSize(CQK3PersistencyManager::EPayload payload)
{
    switch (payload)
    {
    case CQK3PersistencyManager::kFlag:
    case CQK3PersistencyManager::kInteger:
    case CQK3PersistencyManager::kReal:
        return 4;
    case CQK3PersistencyManager::kPoint:
    case CQK3PersistencyManager::kUint64:
        return 8;
    default:
        return 0;
    }
}

void ShowReadFailure(long code)
{
    CAppBase* app = CAppBase::m_pApp;
    if (!app)
        return;
    gCString text;
    if (gCStringTable* table = app->GetStringTable())
        text = table->GetString(kReadFailedText, 0);
    (void)app->ShowErrorMessage(code, text);
}
} // namespace

CQK3PersistencyManager::EPayload CQK3PersistencyManager::PayloadOf(uint32_t id)
{
    struct SRange
    {
        uint32_t first, last;
        EPayload payload;
    };
    // The records the store hands out, by owner; the ids between that are
    // missing (0xFF003E83, 0xFF003F90 to 0xFF003F92 among them) are the UI
    // manager's own or nobody's.
    static constexpr SRange kTable[] = {
        {0xFF003021, 0xFF003022, kFlag},    {0xFF0030A1, 0xFF0030A1, kInteger},
        {0xFF003202, 0xFF003202, kFlag},    {0xFF003280, 0xFF003280, kUint64},
        {0xFF003403, 0xFF003403, kInteger},
        {0xFF003281, 0xFF003281, kString},  {0xFF003701, 0xFF003708, kBlock},
        {0xFF003E82, 0xFF003E82, kBlock},   {0xFF003E84, 0xFF003E9E, kBlock},
        {0xFF003E9F, 0xFF003E9F, kInteger}, {0xFF003EA0, 0xFF003EA0, kFlag},
        {0xFF003EA1, 0xFF003EA3, kBlock},   {0xFF003F82, 0xFF003F82, kInteger},
        {0xFF003F83, 0xFF003F84, kFlag},    {0xFF003F85, 0xFF003F85, kInteger},
        {0xFF003F86, 0xFF003F87, kPoint},   {0xFF003F88, 0xFF003F89, kBlock},
        {0xFF003F8A, 0xFF003F8B, kFlag},    {0xFF003F8C, 0xFF003F8D, kReal},
        {0xFF003F8E, 0xFF003F8E, kFlag},    {0xFF003F8F, 0xFF003F8F, kBlock},
        {0xFF003F93, 0xFF003F93, kFlag},    {0xFF003F94, 0xFF003F94, kBlock},
        {0xFF003F95, 0xFF003F95, kReal},    {0xFF003F96, 0xFF003F96, kInteger},
        {0xFF003F97, 0xFF003F97, kFlag},    {0xFF003F98, 0xFF003F98, kBlock},
        {0xFF004100, 0xFF004100, kBlock},   {0xFF004200, 0xFF004200, kFlag},
        {0xFF004201, 0xFF004201, kString},  {0xFF004202, 0xFF004202, kInteger},
        {0xFF004501, 0xFF004501, kBlock},   {0xFF004503, 0xFF004503, kFlag},
    };
    // 0xFF003E99 lies inside the panel range as a block, as the others do.
    for (const SRange& r : kTable)
        if (id >= r.first && id <= r.last)
            return r.payload;
    return kRefused;
}

CQK3PersistencyManager::CQK3PersistencyManager() = default;
CQK3PersistencyManager::~CQK3PersistencyManager() = default;

long CQK3PersistencyManager::GetPersistencyFile(gCFRef* file, long nameOnly, long createFromDefault)
{
    if (!file)
        return 6;
    gCFolderRef folder;
    gCFRef prefs;
    // Without a preferences folder the store runs without a file.
    if (CQK3FileLocationManager::GetPigmoraPrefsFolder(folder) || folder.GetFileRef(gCString(kFileName), prefs))
        return 2;
    if (nameOnly || gCFileIO::Verify(prefs))
    {
        *file = prefs;
        return 0;
    }
    if (!createFromDefault)
        return 2;
    gCFRelative shipped(gCString(kDefaultCopy), 0);
    if (gCFileIO::Verify(shipped) && (gCFileIO::Verify(folder) || !folder.Create()))
    {
        // Only ever onto a missing file: the copy never replaces one.
        (void)gCFileIO::FileCopy(shipped, prefs, 0);
    }
    if (!gCFileIO::Verify(prefs))
        return 2;
    *file = prefs;
    return 0;
}

long CQK3PersistencyManager::SetupManager()
{
    gCFRef found;
    if (GetPersistencyFile(&found, 0, 1))
        return 0;
    auto* copy = new gCFRef(found);
    if (!copy)
        return 24;
    m_pPersistencyFile.reset(copy);
    return 0;
}

long CQK3PersistencyManager::GetPersistedData(long id, int64_t destination)
{
    if (!m_fEnabled || !m_pPersistencyFile)
        return 2;
    gCFile file;
    if (file.Open(m_pPersistencyFile.get(), 1))
        return 2;
    const int64_t length = file.GetFileLength();
    for (;;)
    {
        // At least an id and one byte more must remain.
        if (file.FileEnd() || file.GetFilePos() + 4 >= length)
            return 2;
        int32_t tag = 0;
        if (long r = file.ReadInt32(tag))
        {
            if (r != 2)
                ShowReadFailure(r);
            return 2;
        }
        // At least the length and one payload byte.
        if (file.FileEnd() || file.GetFilePos() + 8 >= length)
            return 2;
        int64_t size = 0;
        if (file.ReadInt64(size) || file.FileEnd())
            return 2;
        // A negative length cannot be stepped over: the data ends there.
        if (size < 0)
            return 2;
        if (uint32_t(tag) == uint32_t(id))
            return ParsePersistencyBlock(file, id, size, destination);
        // Against what remains, so that a length near the largest cannot
        // wrap the sum round to a position inside the file.
        if (size >= length - file.GetFilePos() || file.SetFilePos(file.GetFilePos() + size))
            return 2;
    }
}

long CQK3PersistencyManager::ParsePersistencyBlock(gCFile& file, long id, int64_t length, int64_t destination)
{
    if (!m_fEnabled)
        return 2;
    if (!file.IsOpen())
        return 6;
    if (length < 0 || length > file.GetFileLength() - file.GetFilePos())
        return 6;
    const EPayload payload = PayloadOf(uint32_t(id));
    if (payload == kRefused)
        return 2;
    if (!destination)
        return 6;
    // A fixed-size value from a shorter record would take its missing bytes
    // from the record after it.
    if (const int64_t fixed = FixedPayloadSize(payload); length < fixed)
        return 24;
    switch (payload)
    {
    case kFlag:
    case kInteger:
    {
        int32_t value = 0;
        if (payload == kFlag ? file.ReadFlag(value) : file.ReadInt32(value))
            return 24;
        *At<long>(destination) = value;
        return 0;
    }
    case kReal:
    {
        // A stored real that is no number (a damaged file, a writer's
        // fault) would spread into everything computed from it.
        float value = 0.0f;
        if (file.ReadReal(value) || !std::isfinite(value))
            return 24;
        *At<float>(destination) = value;
        return 0;
    }
    case kPoint:
        return file.ReadPoint(*At<gCPoint>(destination)) ? 24 : 0;
    case kUint64:
        return file.ReadUint64(*At<uint64_t>(destination)) ? 24 : 0;
    case kString:
    {
        gCString text;
        if (file.ReadString(text))
            return 24;
        text.Trim(gCString(u"\t \n\r"));
        *At<gCString>(destination) = text;
        return 0;
    }
    case kBlock:
    {
        std::vector<unsigned char> bytes;
        try
        {
            bytes.resize(size_t(length));
        }
        catch (const std::bad_alloc&)
        {
            return 5;
        }
        if (length && file.ReadBlock(bytes.data(), length))
            return 24;
        gCStream* stream = At<gCStream>(destination);
        if (length && stream->WriteBlock(bytes.data(), length))
            return 24;
        return stream->Rewind() ? 24 : 0;
    }
    default:
        return 2;
    }
}

long CQK3PersistencyManager::ClearPreferences()
{
    m_fEnabled = 0;
    if (m_pPersistencyFile)
    {
        (void)gCFileIO::FileDelete(*m_pPersistencyFile);
        m_pPersistencyFile.reset();
    }
    return 0;
}
