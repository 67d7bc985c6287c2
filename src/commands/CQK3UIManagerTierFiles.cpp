// The file and resource routines the tier commands call. Opening a painting
// goes the way a painting given at launch goes; the others come with the
// file and resource-loading commands and do nothing yet.
#include "CProjectInfo.h"
#include "CQK3UIManager.h"
#include "MessageIds.h"
#include "gCFRef.h"

long CQK3UIManager::DoNewFile(long)
{
    return 0;
}

long CQK3UIManager::DoSaveFile(long, const gCFRef*, long, bool* saved)
{
    if (saved)
        *saved = false;
    return 0;
}

long CQK3UIManager::DoFileImport(CImage&, const gCString&, float, gCProgress&)
{
    return 0;
}

long CQK3UIManager::DoFileExport()
{
    return 0;
}

long CQK3UIManager::HandleDroppedFiles(gCArray<gCFRef*>* files)
{
    return CStartupUIManager::HandleDroppedFiles(files);
}

long CQK3UIManager::DoQuickCanvasFlip(uint32_t)
{
    return 0;
}

long CQK3UIManager::DoLoadFile(const gCFRef* file, long)
{
    if (!file)
        return 0;
    CProjectInfo painting;
    painting.m_frFile = *file;
    // The painting goes by its file's name.
    painting.m_csName = painting.m_frFile.FileName();
    return SetBackboneData(msgOpenProject, this, int64_t(reinterpret_cast<intptr_t>(&painting)));
}

long CQK3UIManager::DoLayerExport(long, const gCFRef*, long)
{
    return 0;
}

long CQK3UIManager::DoLayerImport(gCStream*)
{
    return 0;
}

long CQK3UIManager::DoFileImport(long, const gCFRef*)
{
    return 0;
}

long CQK3UIManager::LoadCustomColourPicker(gCStream*)
{
    return 0;
}

long CQK3UIManager::LoadTracingImage(gCStream*)
{
    return 0;
}

long CQK3UIManager::LoadStencil(const void*)
{
    return 0;
}

long CQK3UIManager::CreateRuler(const void*)
{
    return 0;
}

long CQK3UIManager::InstallPackageFile(const gCFRef*)
{
    return 0;
}
