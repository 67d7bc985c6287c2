/*
 * Keeps the collection of pattern files and answers requests about it. SetupManager must succeed
 * first, because the collection is null until then and the other methods fall back to doing
 * nothing or to passing on a null category.
 */
#include "CQK4PatternManager.h"

#include "CQK3FileLocationManager.h"
#include "CQK3ResourceCategory.h"
#include "CQK3ResourceCollection.h"
#include "MessageIds.h"
#include "PictureCategorySupport.h"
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
    // Failure shows as a null collection; r gives the reason, and 24 stands in when r is still 0.
    m_pCollection = CQK3ResourceCollection::MakeForFileKind(kFileKind, this, &CQK4PatternManager::IsObjectValid,
                                                            kCollectionPersistencyID, r);
    return m_pCollection ? 0 : (r ? r : 24);
}

long CQK4PatternManager::IsObjectValid(gCFile* file, CQK3ResourceCategory*)
{
    // Rewound so that the picture test starts at the file's beginning, wherever earlier reading
    // stopped.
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
    // A manager given through SetFileLocations takes precedence over the application's.
    return picturecategory::AddChosenFile(category, m_pLocations ? m_pLocations : swatches::FileLocations(), kFileKind,
                                          &IsObjectValid, this, kPatternsAdded);
}

long CQK4PatternManager::ProcessData(uint32_t id, const void*, int64_t value, long)
{
    if (id == msgWritePersistentData && m_pCollection)
        if (auto* stream = reinterpret_cast<gCStream*>(static_cast<intptr_t>(value)))
            (void)m_pCollection->WritePersistencyData(stream); // the other records are still written
    return 0;
}
