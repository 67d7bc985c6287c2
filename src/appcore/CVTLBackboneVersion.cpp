#include "BackbonePayload.h"
#include "CAppBase.h"
#include "CHideCursor.h"
#include "CQK3FileLocationManager.h"
#include "CQKUTransferManagerFace.h"
#include "CVTLApp.h"
#include "CVTLBackbone.h"
#include "MessageIds.h"
#include "gCErrors.h"
#include "gCFRef.h"
#include "gCFileIO.h"
#include "gCFolderRef.h"
#include "gCStringTable.h"

using BackbonePayload::AsValue;

namespace
{
// The update service's server (field 0) and request path (field 1); the
// build type (field 0) and version (field 1).
constexpr uint32_t kUpdateServiceID = 0xB2D05E00u;
constexpr uint32_t kVersionID = 100;
// The report when the previous restart painting cannot be deleted.
constexpr uint32_t kOldRestartErrorID = 0xB2D05EF5u;
const char16_t kRestartName[] = u"QKRestart.ptg";
const char16_t kOldRestartName[] = u"QKRestart_Old.ptg";

gCString Field(uint32_t id, long field)
{
    gCStringTable* table = CAppBase::m_pApp ? CAppBase::m_pApp->GetStringTable() : nullptr;
    const gCString text = table ? table->GetString(id, field) : gCString();
    // A text the table lacks names nothing: never a host to ask.
    return text == gCStringTable::ErrorText() ? gCString() : text;
}

// The restart painting's folder: false when there is none.
bool RestartFolder(gCString& path)
{
    gCFolderRef folder;
    if (CQK3FileLocationManager::GetPigmoraAppDataFolder(folder) != 0 ||
        folder.Reference().IsEmpty())
        return false;
    path = folder.Reference();
    return true;
}
} // namespace

gCString CVTLBackbone::VersionRequest() const
{
    const auto* app = dynamic_cast<const CVTLApp*>(CAppBase::m_pApp);
    const gCString language = app ? app->m_csLanguageCode : gCString();
    const gCString version = Field(kVersionID, 1);
    gCString query = Field(kUpdateServiceID, 1);
    query += gCString(u"lang=") + language;
    query += gCString(u"&version=") + version;
    query += gCString(u"&buildtype=") + Field(kVersionID, 0);
    query += gCString(u"&buildstring=") + version;
    query += gCString(u"&platform=Linux");
    return Field(kUpdateServiceID, 0) + gCString(u"|") + query;
}

long CVTLBackbone::CheckVersion()
{
    if (!m_mgrTransfer || m_mgrTransfer->State() == CQKUTransferManagerFace::kBusy)
        return 0;
    m_fUpdateTransfersActive = 1;
    return m_mgrTransfer->StartVersionCheck(VersionRequest());
}

long CVTLBackbone::DownloadNewVersion()
{
    m_fUpdateTransfersActive = 1;
    return m_mgrTransfer ? m_mgrTransfer->DoInstallerDownload() : 0;
}

long CVTLBackbone::TestForQKRestart()
{
    gCString folder;
    if (!RestartFolder(folder))
        return 0;
    gCFRef restart(folder + gCString(kRestartName));
    return gCFileIO::Verify(restart) ? 1 : 0;
}

long CVTLBackbone::ProcessQKRestart(long reopen)
{
    gCString folder;
    if (!RestartFolder(folder))
        return 0;
    gCFRef restart(folder + gCString(kRestartName));
    if (!gCFileIO::Verify(restart))
        return 17;
    CHideCursor hidden;
    // "No" keeps the painting the start made as it is: unchanged, so that
    // quitting asks nothing about a painting the user never touched.
    const long result = reopen ? ReopenRestartPainting(restart) : 0;
    gCFRef old(folder + gCString(kOldRestartName));
    if (gCFileIO::Verify(old))
        if (long r = gCFileIO::FileDelete(old))
        {
            ReportError(r, Field(kOldRestartErrorID, 0) + gCString(u" :-  ") + old.Reference());
            return result; // a reopen that failed is still told
        }
    (void)gCFileIO::FileMove(restart, old); // offered once either way
    return result;
}

long CVTLBackbone::ReopenRestartPainting(const gCFRef& restart)
{
    // A painting cut short would replace the one open now with a part of
    // itself: it is refused before anything changes.
    if (long r = m_sProjectFiles.m_pfnCheckWholePainting ? m_sProjectFiles.m_pfnCheckWholePainting(restart) : 10)
        return r;
    CProjectInfo before;
    before.m_nWidth = m_piProject.m_nWidth;
    before.m_nHeight = m_piProject.m_nHeight;
    before.m_csName = m_piProject.m_csName;
    before.m_refFile = m_piProject.m_refFile;
    before.m_rResolution = m_piProject.m_rResolution;
    before.m_nUnits = m_piProject.m_nUnits;

    CProjectInfo project;
    project.m_refFile = restart;
    project.m_csName = Field(kRecoveredNameID, 0);
    if (project.m_csName.IsEmpty())
        project.m_csName = gCString(u"Recovered Painting");
    if (long r = Own(msgOpenProject, AsValue(&project)))
    {
        // A block that failed once the document was replaced left part of
        // the restart painting in its place: the painting open before comes
        // back, read again from its file or made anew as it was made.
        (void)Own(before.m_refFile.IsValid() ? msgOpenProject : msgCreateProject,
                  AsValue(&before)); // what fails there is told there
        return r;
    }
    // The recovered painting is saved where the user chooses, never into
    // the restart painting, which moves aside now and is no recent file.
    gCString path = restart.FileReference();
    (void)Own(msgRemoveRecentFile, AsValue(&path)); // always 0
    m_piProject.m_refFile = gCFRef();
    (void)Own(msgDocumentModified, 0); // always 0
    return 0;
}
