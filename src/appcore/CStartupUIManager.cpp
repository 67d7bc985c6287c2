#include "CStartupUIManager.h"

#include "CBackdrop.h"
#include "CQK3FileLocationManager.h"
#include "gCFRef.h"
#include "gCFile.h"
#include "gCFolderRef.h"

CWidget* CStartupUIManager::ControlRoot()
{
    return m_pBackdrop;
}

long CStartupUIManager::HandleDropFiles(const gCArray<gCString>&)
{
    return 0;
}

gCString CStartupUIManager::GetLocalisedStringForCommandID(long)
{
    return gCString();
}

long CStartupUIManager::WritePersistency(gCFRef& file, long)
{
    gCFile out;
    if (long r = out.OpenToReplace(&file, 2))
        return r;
    return out.Close();
}

long CStartupUIManager::ReadPersistency(const gCString& name)
{
    gCFolderRef folder;
    if (long r = CQK3FileLocationManager::GetPigmoraPrefsFolder(folder))
        return r;
    gCFRef ref;
    if (folder.GetFileRef(name, ref) || !ref.Exists())
        return 9;
    gCFile in;
    if (long r = in.Open(&ref, 1))
        return r;
    return in.Close();
}
