// The swatch manager's files and streams: the swatch block, the swatch file
// around it, and the global set in the preferences.
#include <memory>
#include <vector>

#include "CMemBlock.h"
#include "CQK3SwatchManager.h"
#include "MessageIds.h"
#include "SwatchManagerSupport.h"
#include "gCFRef.h"
#include "gCFile.h"
#include "gCFileIO.h"
#include "gCMemFile.h"
#include "gCPersistencyUtils.h"
#include "gCStringTable.h"

namespace swatchmanagerfiles
{
using swatchfiles::SwatchList;

using swatches::FileLocations;
using swatches::IsNoText;
using swatches::Report;
using swatches::Store;
using swatches::TableText;

// Asks for a swatch file in the open (load 1) or save dialog: 0 with the
// reference set, 2 when cancelled, else a failure.
long AskForFile(long load, gCFRef& ref)
{
    CQK3FileLocationManager* locations = FileLocations();
    if (!locations)
        return 24;
    return locations->GetFileReferenceForID(CQK3SwatchManager::kFileKind, load, &ref, gCString(), 0);
}

// AskForFile, a failure told to the painter: whether a file was chosen.
// A cancelled dialog is the painter's answer, not a failure.
bool ChooseFile(long load, gCFRef& chosen)
{
    const long r = AskForFile(load, chosen);
    if (r && r != 2)
        Report(17, CQK3SwatchManager::kFileNotFoundText);
    return r == 0;
}

// Moves the read swatches to the end of the target: 0, or 24 when the
// target cannot grow (what was not moved is deleted).
long Append(SwatchList& list, gCArray<CQK3SwatchInfo*>& target)
{
    for (auto& swatch : list)
    {
        if (target.Add(swatch.get()) != 0)
            return 24;
        (void)swatch.release();
    }
    return 0;
}
} // namespace swatchmanagerfiles

using namespace swatchmanagerfiles;

CQK3SwatchManager::STexts CQK3SwatchManager::Texts()
{
    STexts texts;
    texts.m_csLocalHeader = TableText(kHeaderText);
    texts.m_csLocalVersion = TableText(kVersionText);
    // The texts files are written with are the fixed copies, so that a file
    // written in one language still reads after the language changed.
    gCFile fixed;
    if (gCFileIO::InitLoadFile(fixed, gCString(u"Resources:Languages:ImmutableStrings.gsf"), 1, 0) == 0 &&
        fixed.IsOpen())
    {
        texts.m_csHeader = gCStringTable::FindFromFile(&fixed, kHeaderText, 0);
        texts.m_csVersion = gCStringTable::FindFromFile(&fixed, kVersionText, 0);
        (void)fixed.Close();
    }
    if (IsNoText(texts.m_csHeader))
        texts.m_csHeader = texts.m_csLocalHeader;
    if (IsNoText(texts.m_csVersion))
        texts.m_csVersion = texts.m_csLocalVersion;
    return texts;
}

long CQK3SwatchManager::IsObjectValid(gCFile* file, CQK3ResourceCategory*)
{
    return file && swatchfiles::ReadHeader(*file, Texts()) == 0 ? 1 : 0;
}

// --- Reading ---

long CQK3SwatchManager::LoadSwatchBlock(long set, gCStream* stream, gCArray<CQK3SwatchInfo*>* array)
{
    if (!stream)
        return 0;
    gCArray<CQK3SwatchInfo*>* target = array ? array : SwatchArray(set);
    if (!target)
        return 6;
    SwatchList list;
    if (long r = swatchfiles::ReadPayload(set, *stream, list, Texts()))
        return r;
    std::vector<int32_t> uids;
    for (const auto& swatch : list)
        uids.push_back(swatch->m_nUID);
    if (long r = Append(list, *target))
        return r;
    if (set == 1)
        for (int32_t uid : uids)
            PinToBoard(uid);
    return 0;
}

long CQK3SwatchManager::LoadSwatchesFromStream(long set, gCStream* stream, long replace,
                                               gCArray<CQK3SwatchInfo*>* array)
{
    return LoadFromStream(set, stream, replace, array, false);
}

long CQK3SwatchManager::LoadFromStream(long set, gCStream* stream, long replace, gCArray<CQK3SwatchInfo*>* array,
                                       bool tellRemoval)
{
    if (!stream)
        return 0;
    gCArray<CQK3SwatchInfo*>* target = array ? array : SwatchArray(set);
    if (!target)
        return 6;
    // Read aside first: a bad block leaves the set as it was.
    SwatchList list;
    if (long r = swatchfiles::ReadFile(set, *stream, list, Texts()))
        return r;
    const bool own = !array;
    if (replace)
    {
        if (own)
            ClearSet(*target);
        else
        {
            for (long i = 0; i < target->GetSize(); ++i)
                delete (*target)[i];
            target->RemoveAll();
        }
        if (own && tellRemoval)
        {
            CSwatchRetriever gone{-1, int32_t(set)};
            Notify(msgSwatchesRemoved, static_cast<int64_t>(reinterpret_cast<intptr_t>(&gone)));
        }
    }
    std::vector<int32_t> uids;
    for (const auto& swatch : list)
        uids.push_back(swatch->m_nUID);
    const long appended = Append(list, *target);
    if (set == 1)
        for (int32_t uid : uids)
            PinToBoard(uid);
    if (own)
    {
        if (set == 1)
            DocumentChanged();
        Notify(msgSwatchSetChanged, set);
    }
    return appended;
}

long CQK3SwatchManager::LoadSwatches(long set, gCFRef* file, long replace)
{
    gCFRef chosen;
    if (!file)
    {
        if (!ChooseFile(1, chosen))
            return 0;
        file = &chosen;
    }
    else if (!gCFileIO::Verify(*file))
    {
        Report(17, kFileNotFoundText);
        return 0;
    }
    gCFile stream;
    if (stream.Open(file, 1) != 0)
    {
        Report(17, kFileUnreadableText);
        return 0;
    }
    if (!stream.IsOpen())
    {
        Report(16, kFileUnreadableText);
        return 0;
    }
    if (LoadFromStream(set, &stream, replace, nullptr, true) != 0)
        Report(16, kFileUnreadableText);
    (void)stream.Close();
    return 0;
}

// --- Writing ---

long CQK3SwatchManager::SaveSwatchBlock(long set, gCStream* stream, gCArray<CQK3SwatchInfo*>* array)
{
    gCArray<CQK3SwatchInfo*>* source = array ? array : SwatchArray(set);
    if (!stream || !source)
        return 6;
    return swatchfiles::WriteBlock(*stream, *source, Texts());
}

long CQK3SwatchManager::SaveSwatchesToStream(long set, gCStream* stream, gCArray<CQK3SwatchInfo*>* array)
{
    if (!stream)
        return 6;
    const STexts texts = Texts();
    if (texts.m_csHeader.IsEmpty())
        return 24;
    gCArray<CQK3SwatchInfo*>* source = array ? array : SwatchArray(set);
    if (!source)
    {
        // As the block writer answers for another set, after the header.
        if (long r = stream->WriteString(texts.m_csHeader, 1))
            return r;
        return 6;
    }
    return swatchfiles::WriteFile(*stream, *source, texts);
}

long CQK3SwatchManager::SaveSwatches(long set, gCFRef* file)
{
    gCArray<CQK3SwatchInfo*>* source = SwatchArray(set);
    if (!source)
    {
        Report(6, kBadSetText);
        return 0;
    }
    if (source->GetSize() == 0)
        return 0;
    gCFRef chosen;
    uint32_t openFailure = kFileNotFoundText;
    if (!file)
    {
        if (!ChooseFile(0, chosen))
            return 0;
        file = &chosen;
        openFailure = kFileUnreadableText;
    }
    // Written aside and put in the old file's place only when complete: a
    // shorter set leaves no old tail, and a failure leaves the old file.
    gCFile stream;
    if (stream.OpenToReplace(file, 2) != 0)
    {
        Report(17, openFailure);
        return 0;
    }
    if (!stream.IsOpen())
    {
        Report(16, kFileUnreadableText);
        return 0;
    }
    long r = SaveSwatchesToStream(set, &stream, nullptr);
    if (r)
        (void)stream.Discard();
    else
        r = stream.Close();
    if (r)
        Report(16, kFileUnreadableText);
    return r;
}

// --- The preferences ---

long CQK3SwatchManager::PersistGlobalSwatches(gCStream* stream)
{
    if (!stream)
        return 6;
    if (m_aGlobal.GetSize() == 0)
        return 0;
    gCMemFile image;
    if (SaveSwatchesToStream(0, &image, nullptr) != 0 || image.GetSize() == 0)
        return 0;
    return gCPersistencyUtils::WritePersistencyBlock(stream, int32_t(kPersistedTag), image.GetBlock()->m_pData,
                                                     int64_t(image.GetSize()));
}

long CQK3SwatchManager::ReadPersistedGlobalSwatches()
{
    CQK3PersistencyManager* store = Store();
    if (!store)
        return 0;
    gCMemFile record;
    const int64_t destination = static_cast<int64_t>(reinterpret_cast<intptr_t>(static_cast<gCStream*>(&record)));
    if (store->GetPersistedData(long(kPersistedTag), destination) != 0 || record.Length() == 0)
        return 0;
    // A record that does not read leaves the set empty, as a first start.
    (void)LoadSwatchesFromStream(0, &record, 1, nullptr);
    return 0;
}
