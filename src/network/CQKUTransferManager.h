#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "CFileData.h"
#include "CQKUTransferManagerFace.h"
#include "gCArray.h"
#include "gCMemFile.h"
#include "gCString.h"

class CHTTPSession;
class CQKUHTTPSession;

// The client of the update service: one HTTP session at a time, pumped by
// the backbone heartbeat; a finished transfer is read by the state it ends
// in. Results reach the news pane as a CQK3NewsBundle (msgNewsResult) or a
// failure string id (msgNewsCheckFailed). Interface thread only: sessions
// are never deleted inside their own call-backs but marked and dropped by
// the next Heartbeat.
class CQKUTransferManager : public CQKUTransferManagerFace
{
public:
    // Larger version replies are refused as unusable.
    static constexpr uint64_t kMaxVersionReply = 1048576;

    CQKUTransferManager();
    ~CQKUTransferManager() override;

    long Initialise() override;
    long Heartbeat() override;
    long StartVersionCheck(const gCString& argument) override;
    long AbortTransfers() override;
    long CancelDownload() override;
    long DoInstallerDownload() override { return 0; }
    long Install(int64_t quit) override;
    long State() const override { return m_nState; }

    virtual long HTTPSessionStateChange(CHTTPSession* session);
    virtual long HTTPDownloadFinished(CHTTPSession* session, gCString folder, gCString file, long complete,
                                      unsigned long count);
    virtual gCString StringUpdateOK() { return gCString(u"OK"); }
    virtual gCString StringHeaderNotFound() { return gCString(u"Header Not Found"); }
    virtual gCString StringDownloadStartError() { return gCString(u"Download Start Error"); }
    virtual gCString StringDownloadStartFail() { return gCString(u"Download start fail"); }
    virtual gCString StringErrorDuringDownload() { return gCString(u"Error during download"); }
    virtual gCString StringDownloadFail() { return gCString(u"Download Fail"); }
    virtual gCString StringLookingUpServer() { return gCString(u"Looking up server"); }
    virtual gCString StringConnFailedDuringDownload() { return gCString(u"Failed during download."); }
    virtual gCString StringFileOutsideProcess() { return gCString(u"File outside process"); }
    virtual gCString StringTransferError() { return gCString(u"Transfer Error"); }

    long InitHTTP(const gCString& host, const gCString& path, const gCString& file);
    long CheckDone();
    long StartDownload(const gCString& host, const gCString& path);
    // The file m_csDownloadName in the user's Documents folder, confirmed by
    // the save dialog: 0, 16 when there is no Documents folder, or the
    // dialog's answer (non-zero when cancelled).
    long AskUserForDownloadLocation(gCFRef& ref);
    long DownloadReceived(gCMemFile* body);
    long DownloadFailed(const gCString& reason);
    long DownloadFailed();
    long UpdaterReceived(gCMemFile* body);
    long ReceivingUpdaterInstall();
    long DownloadFinished();
    long StartUpdate()
    {
        m_nState = 2;
        return 0;
    }
    long StartUpdateUpdater() { return 0; }
    long UpdateNextFile() { return 0; }
    long UpdaterUpdateFinished() { return 0; }
    // 1 without a session, else the session's answer.
    long GetHeaderData(const gCString& name, gCString& value);

    // The reply bodies.
    long VersionAndNewsInfoReceived(gCMemFile* body);
    long DownloadRefused();
    long FileDefsReceived(gCMemFile* body);
    long ParseFileDefLine(gCString& line, CFileData* entry);
    long FileMatches(const CFileData* entry) const;

    // The installed files' list, "qkufiledata.txt" in the application
    // folder.
    long GetCurrentFileDefs();
    long GetCurrentFileDefs(const gCString& path);
    long AllFilesUpdated();
    long MoveTempFileToFinalLocation(CFileData* entry);
    // The first of "QKUTemp1.qku", "QKUTemp2.qku" ... (respectively
    // "PigmoraUpdater<n>.exe") not yet in the process's private temporary
    // folder; 0 or the folder's error.
    long GetNextTempFileRef(gCFRef& ref);
    long GetNextUpdaterTempFileRef(gCFRef& ref);
    // The same search in a given folder.
    static gCString NextFreeName(const gCString& folder, const char16_t* prefix, const char16_t* suffix);
    // Whether a relative path from the service may be written under the
    // application folder: no "..", no leading '/' or ':', no NUL.
    static bool IsSafeRelativePath(const gCString& path);

    long m_nState = -1;
    std::vector<unsigned char> m_mbFileDefs;
    int32_t m_fClosing = 0;
    int32_t m_fReceivingUpdaterInstall = 0;
    CQKUHTTPSession* m_pSession = nullptr;
    std::vector<CQKUHTTPSession*> m_aRetiredSessions;
    gCString m_csVersionText;
    std::vector<gCString> m_aVersionNotes;
    CFileData m_fdUpdater;
    std::vector<CFileData> m_aCurrentFileDefs;
    std::vector<CFileData> m_aNewFileDefs;
    CFileData* m_pUpdaterFileDef = nullptr;
    gCString m_csDownloadName;

private:
    long TempFileRef(gCFRef& ref, const char16_t* prefix, const char16_t* suffix);
};
