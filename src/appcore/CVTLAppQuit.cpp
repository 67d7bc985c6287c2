#include <filesystem>
#include <system_error>

#include "BackbonePayload.h"
#include "CNativePath.h"
#include "CProjectInfo.h"
#include "CQK3FileLocationManager.h"
#include "CStartupUIManager.h"
#include "CTabletServices.h"
#include "CVTLApp.h"
#include "MessageIds.h"
#include "gCFRef.h"
#include "gCFileIO.h"
#include "gCFolderRef.h"

using BackbonePayload::AsValue;

namespace
{
const char16_t kRestartFileName[] = u"QKRestart.ptg";
// Written first under this name, so that a write cut short never spoils
// the restart painting an earlier end left.
const char16_t kRestartWorkName[] = u"QKRestart-writing.ptg";
} // namespace

long CVTLApp::PaintingModified()
{
    int32_t modified = 0;
    if (GetBackboneData(msgModified, this, AsValue(&modified)) != 0)
        return 0;
    return modified ? 1 : 0;
}

long CVTLApp::ForceShutdown(long)
{
    delete m_pTabletServices;
    m_pTabletServices = nullptr;
    if (PaintingModified())
        (void)WriteRestartPainting();
    CApp::DoSystemQuit();
    return 0;
}

long CVTLApp::WriteRestartPainting()
{
    gCFolderRef folder;
    if (CQK3FileLocationManager::GetPigmoraAppDataFolder(folder) != 0 || folder.Reference().IsEmpty())
        return 24;
    const gCString final = folder.Reference() + gCString(kRestartFileName);
    const gCString work = folder.Reference() + gCString(kRestartWorkName);
    CProjectInfo project;
    project.m_frFile = gCFRef(work);
    project.m_csName = gCString(kRestartFileName);
    long r = SetBackboneData(msgSaveProject, this, AsValue(&project));
    std::error_code error;
    if (r == 0)
    {
        std::filesystem::rename(CNativePath::FromString(work), CNativePath::FromString(final), error);
        r = error ? 16 : 0;
    }
    if (r != 0)
        (void)gCFileIO::FileDelete(work); // a part-written file is no painting to offer
    return r;
}

long CVTLApp::AppWindowWillHide()
{
    if (UIManager())
        (void)UIManager()->EndToolTip(1, 0);
    (void)AppHeartbeat();
    return 0;
}
