#include "CQK3FileLocationManager.h"

#include "gCFileIO.h"
#include "gCFolderRef.h"

long CQK3FileLocationManager::GetPigmoraPrefsFolder(gCFolderRef& folder)
{
    gCFolderRef found;
    (void)gCFileIO::GetOSUserPrefsFolder(&found); // always 0
    if (found.Reference().IsEmpty())
        return 24;
    folder = found;
    return 0;
}

long CQK3FileLocationManager::GetPigmoraAppDataFolder(gCFolderRef& folder)
{
    return gCFileIO::GetOSUserApplicationSupportFolder(&folder);
}
