// The remembered folders and save types in the preferences: record
// 0xFF004100, a run of sub-records {tag 0: a folder's records; tag 1: a save
// type's records}, folders first.
#include "CQK3FileLocationManager.h"

#include <memory>

#include "CAppBase.h"
#include "CQK3FileExportType.h"
#include "CQK3FileLocation.h"
#include "CQK3PersistencyManager.h"
#include "CStartupUIManager.h"
#include "CVTLApp.h"
#include "gCMemFile.h"
#include "gCPersistencyUtils.h"
#include "gCRecordReader.h"

namespace
{
enum : int32_t
{
    kFolderRecord = 0,
    kExportTypeRecord = 1
};

CQK3PersistencyManager* Store()
{
    const auto* app = dynamic_cast<const CVTLApp*>(CAppBase::m_pApp);
    CStartupUIManager* ui = app ? app->UIManager() : nullptr;
    return ui ? ui->PersistencyManager() : nullptr;
}

// Appends the one record's sub-records, written into a stream of their own,
// as one sub-record of the collecting stream. 0 also when the record has
// nothing to write (it is skipped); else the append's failure.
template <class TRecord> long AppendRecord(TRecord& record, int32_t tag, gCMemFile& all)
{
    gCMemFile one;
    if (record.WritePersistencyData(&one) != 0)
        return 0;
    const int64_t length = one.Length();
    if (length <= 0 || !one.GetBlock() || !one.GetBlock()->m_pData)
        return 0;
    return gCPersistencyUtils::WritePersistencyBlock(&all, tag, one.GetBlock()->m_pData, length);
}

// A record read from a copy of the reader's current sub-record alone, or
// null when it cannot be made or read.
template <class TRecord> TRecord* ReadRecord(gCRecordReader& reader)
{
    gCStream* stream = reader.Stream();
    gCMemFile payload;
    if (reader.Size() > 0 &&
        payload.WriteStream(stream, uint64_t(stream->GetFilePos()), uint64_t(reader.Size())))
        return nullptr;
    if (payload.Rewind() != 0 && reader.Size() > 0)
        return nullptr;
    std::unique_ptr<TRecord> record(new TRecord);
    if (!record || record->ReadPersistencyData(&payload) != 0)
        return nullptr;
    return record.release();
}

template <class TRecord> void Keep(TRecord* record, gCArray<TRecord*>& records)
{
    if (record && records.Add(record) != 0)
        delete record;
}
} // namespace

long CQK3FileLocationManager::ReadPersistencyData()
{
    CQK3PersistencyManager* store = Store();
    if (!store)
        return 0;
    gCMemFile record;
    const int64_t destination =
        static_cast<int64_t>(reinterpret_cast<intptr_t>(static_cast<gCStream*>(&record)));
    // Nothing remembered, or no settings to read: nothing to do.
    if (store->GetPersistedData(long(kPersistencyID), destination) != 0 || record.Length() == 0)
        return 0;
    return ReadPersistencyData(&record);
}

long CQK3FileLocationManager::ReadPersistencyData(gCStream* record)
{
    if (!record)
        return 6;
    if (record->Length() == 0)
        return 0;
    if (long r = record->Rewind())
        return r;
    gCRecordReader reader(record);
    if (long r = reader.OpenRun())
        return r;
    bool more = true;
    // The first sub-record that does not fit (a length that is negative or
    // runs past the end) ends the reading; what was read stays.
    while (reader.Next(more) == 0 && more)
    {
        if (reader.Tag() == kExportTypeRecord)
            Keep(ReadRecord<CQK3FileExportType>(reader), m_aExportTypes);
        else if (reader.Tag() == kFolderRecord)
            Keep(ReadRecord<CQK3FileLocation>(reader), m_aFileLocations);
    }
    return 0;
}

long CQK3FileLocationManager::WritePersistencyData(gCStream* stream)
{
    if (!stream)
        return 6;
    gCMemFile all;
    // A record that cannot be appended leaves the whole record unwritten
    // rather than cut short.
    for (long k = 0; k < m_aFileLocations.GetSize(); ++k)
        if (m_aFileLocations[k] && AppendRecord(*m_aFileLocations[k], kFolderRecord, all) != 0)
            return 0;
    for (long k = 0; k < m_aExportTypes.GetSize(); ++k)
        if (m_aExportTypes[k] && AppendRecord(*m_aExportTypes[k], kExportTypeRecord, all) != 0)
            return 0;
    const int64_t length = all.Length();
    if (length <= 0 || !all.GetBlock() || !all.GetBlock()->m_pData)
        return 0;
    return gCPersistencyUtils::WritePersistencyBlock(stream, int32_t(kPersistencyID),
                                                     all.GetBlock()->m_pData, length)
               ? 24
               : 0;
}
