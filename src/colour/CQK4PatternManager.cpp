#include "CQK4PatternManager.h"

#include "CQK3FileLocationManager.h"
#include "CQK3ResourceCategory.h"
#include "CQK3ResourceCollection.h"
#include "MessageIds.h"
#include "SwatchManagerSupport.h"
#include "gCFRef.h"
#include "gCFile.h"
#include "gCFileIO.h"
#include "gCFolderRef.h"
#include "gCImageIO.h"

CQK4PatternManager::CQK4PatternManager() = default;

CQK4PatternManager::~CQK4PatternManager() = default;

long CQK4PatternManager::SetupManager()
{
    long r = 0;
    m_pCollection = CQK3ResourceCollection::MakeForFileKind(kFileKind, this, &CQK4PatternManager::IsObjectValid,
                                                            kCollectionPersistencyID, r);
    return m_pCollection ? 0 : (r ? r : 24);
}

long CQK4PatternManager::IsObjectValid(gCFile* file, CQK3ResourceCategory*)
{
    if (!file || file->Rewind() != 0)
        return 0;
    return gCImageIO::IsImage(*file) ? 1 : 0;
}

long CQK4PatternManager::RescanPatterns()
{
    return m_pCollection ? m_pCollection->RescanCollection() : 0;
}

long CQK4PatternManager::AddPattern(long categoryUID)
{
    CQK3ResourceCategory* category = m_pCollection ? m_pCollection->CategoryByUID(categoryUID) : nullptr;
    if (!category)
        return 24;
    // Every failure below is told with 16, whatever its own code was.
    CQK3FileLocationManager* locations = m_pLocations ? m_pLocations : swatches::FileLocations();
    gCFRef chosen;
    const long asked = locations ? locations->GetFileReferenceForID(kFileKind, 1, &chosen, gCString(), 0) : 24;
    if (asked == 2)
        return 0;
    if (asked)
    {
        swatches::Report(16, kAddFailedText);
        return 0;
    }
    {
        gCFile file;
        if (file.Open(&chosen, 1) != 0)
        {
            swatches::Report(16, kAddFailedText);
            return 0;
        }
        const long valid = IsObjectValid(&file, category);
        (void)file.Close();
        if (!valid)
        {
            swatches::Report(16, kNotAnImageText);
            return 0;
        }
    }
    gCFolderRef* folder = category->CategorySynonym(1);
    if (!folder || !gCFileIO::Verify(*folder))
    {
        swatches::Report(16, kAddFailedText);
        return 0;
    }
    // The copy never replaces a pattern: one of that name is told as such.
    gCFRef existing;
    if (folder->GetFileRef(chosen.FullName(), existing) == 0 && existing.Exists())
    {
        swatches::Report(16, kAddExistsText);
        return 0;
    }
    if (gCFileIO::FileCopy(chosen, *folder, 1) != 0)
    {
        swatches::Report(16, kAddFailedText);
        return 0;
    }
    (void)category->InitialiseCategoryContents(0);
    (void)SetUIData(kPatternsAdded, this, category->UID());
    return 0;
}

long CQK4PatternManager::ProcessData(uint32_t id, const void*, int64_t value, long)
{
    if (id == msgWritePersistentData && m_pCollection)
        if (auto* stream = reinterpret_cast<gCStream*>(static_cast<intptr_t>(value)))
            (void)m_pCollection->WritePersistencyData(stream); // the other records are still written
    return 0;
}
