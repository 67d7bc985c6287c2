/*
 * Keeps a collection of picture files and turns a chosen one into the active picker. SetupManager
 * must succeed before the collection is of use; until then rescanning and saving do nothing.
 * Activation reads the file afresh and hands the picture to the interface manager, and its
 * failures are reported to the user while the return value stays 0.
 */
#include "CQK3CustomPickerManager.h"

#include "CImage.h"
#include "CQK3FileLocationManager.h"
#include "CQK3ResourceCategory.h"
#include "CQK3ResourceCollection.h"
#include "CQK3UIManagerFace.h"
#include "MessageIds.h"
#include "PictureCategorySupport.h"
#include "SwatchManagerSupport.h"
#include "gCFRef.h"
#include "gCFile.h"
#include "gCFileIO.h"
#include "gCFolderRef.h"
#include "gCImageIO.h"


CQK3CustomPickerManager::CQK3CustomPickerManager() = default;

CQK3CustomPickerManager::~CQK3CustomPickerManager() = default;

long CQK3CustomPickerManager::SetupManager()
{
    long r = 0;
    m_pCollection = CQK3ResourceCollection::MakeForFileKind(kFileKind, this, &CQK3CustomPickerManager::IsObjectValid,
                                                            kCollectionPersistencyID, r);
    // A null collection must count as failure even when no code was given, so 24 is returned in
    // that case.
    return m_pCollection ? 0 : (r ? r : 24);
}

long CQK3CustomPickerManager::IsObjectValid(gCFile* file, CQK3ResourceCategory*)
{
    // Rewound first so that the image test starts at the beginning of the file, wherever an
    // earlier reader stopped.
    if (!file || file->Rewind() != 0)
        return 0;
    return gCImageIO::IsImage(*file) ? 1 : 0;
}

long CQK3CustomPickerManager::RescanPickers()
{
    return m_pCollection ? m_pCollection->RescanCollection() : 0;
}

long CQK3CustomPickerManager::ActivatePicker(gCFRef* file)
{
    if (!file)
    {
        swatches::Report(6, kNotActivatedText);
        return 0;
    }
    if (!file->Exists())
    {
        // Deleted behind the collection's back: what it lists is stale.
        (void)RescanPickers();
        return 0;
    }
    // Lives only for this call, so the command below must not keep its address.
    CImage picture;
    if (const long r = gCImageIO::ReadImage(*file, picture))
    {
        swatches::Report(r, kNotActivatedText);
        return 0;
    }
    // The pod's picker copies the picture; a failure is shown there.
    if (CQK3UIManagerFace* ui = CQK3UIManagerFace::Current())
        (void)ui->ExecuteCommand(kActivateFromImage, swatches::AddressOf(&picture), this, 1);
    return 0;
}

long CQK3CustomPickerManager::AddCustomPicker(long categoryUID)
{
    CQK3ResourceCategory* category = m_pCollection ? m_pCollection->CategoryByUID(categoryUID) : nullptr;
    return picturecategory::AddChosenFile(category, m_pLocations ? m_pLocations : swatches::FileLocations(), kFileKind,
                                          &IsObjectValid, this, kPicturesAdded);
}

long CQK3CustomPickerManager::ProcessData(uint32_t id, const void*, int64_t value, long)
{
    // For this message value holds the address of the stream to write to; a zero address is passed
    // over.
    if (id == msgWritePersistentData && m_pCollection)
        if (auto* stream = reinterpret_cast<gCStream*>(static_cast<intptr_t>(value)))
            (void)m_pCollection->WritePersistencyData(stream); // the other records are still written
    return 0;
}
