/*
 * Drives the update client's transfers one session at a time. StartVersionCheck or StartDownload
 * sets m_nState and calls InitHTTP, Heartbeat then pumps the session, and DownloadFinished uses
 * m_nState to choose what becomes of the body. States 0 to 3 name the kind of transfer, 4 follows
 * a failure and 5 means finished or stopped. Sessions are deleted in Heartbeat or the destructor,
 * since most requests to stop arrive from inside a session's call-back. The last part deals with
 * temporary files and with moving updated files into place.
 */
#include "CQKUTransferManager.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <new>
#include <system_error>

#include "CNativePath.h"
#include "CNetText.h"
#include "CQKUHTTPSession.h"
#include "MessageIds.h"
#include "UpdateMessageIds.h"
#include "gCAppUtils.h"
#include "gCCmdTarget.h"
#include "gCFileIO.h"
#include "gCFolderRef.h"

namespace
{
constexpr int64_t kQKUManagerBlack = int64_t(0xFF000000);
constexpr int64_t kQKUCheckConnectFailed = int64_t(0xB2D060E0);
constexpr int64_t kQKUCheckReplyUnusable = int64_t(0xB2D060E1);

gCString QKUFolderPath(gCFolderRef& folder)
{
    // An empty reference stays empty; adding the slash would turn it into the root of the file
    // system.
    gCString path = folder.Reference();
    if (!path.IsEmpty() && path[path.GetLength() - 1] != u'/')
        path += u"/";
    return path;
}
} // namespace

CQKUTransferManager::CQKUTransferManager()
{
    m_csVersionText = gCString(u"Unknown Pigmora 2 Version");
}

CQKUTransferManager::~CQKUTransferManager()
{
    // Set before the socket closes, so that a finish reported during the close is ignored by
    // HTTPDownloadFinished.
    m_fClosing = 1;
    if (m_pSession)
    {
        (void)m_pSession->CloseSocket();
        delete m_pSession;
        m_pSession = nullptr;
    }
    for (CQKUHTTPSession* session : m_aRetiredSessions)
        delete session;
    m_aRetiredSessions.clear();
    (void)CTCPSocket::CloseDownNetworking();
}

long CQKUTransferManager::Initialise()
{
    return CTCPSocket::InitialiseNetworking();
}

long CQKUTransferManager::StartVersionCheck(const gCString& argument)
{
    gCString host = argument;
    gCString rest;
    // Splits at the first bar: "host|/news" has it at index 4, so the host is "host" and the rest
    // is the 5 characters from index 5, "/news". Without a bar the whole argument is the host and
    // the path is empty.
    const long bar = argument.Find(gCString(u"|"), 0);
    if (bar >= 0)
    {
        host = argument.GetLeft(bar);
        rest = argument.GetMid(bar + 1, argument.GetLength() - bar - 1);
    }
    rest.Strip(u' ');
    // Set before InitHTTP, because a connection that fails during the call is judged by this state
    // in HTTPSessionStateChange.
    m_nState = 1;
    const long r = InitHTTP(host, rest, gCString());
    if (r)
    {
        // No request could be made (no service address, say): the pane is
        // told at once rather than left waiting.
        m_nState = 5;
        if (m_pSession)
            m_pSession->m_fAbort = 1;
        (void)gCCmdTarget::SetUIDataStatic(msgNewsCheckFailed, this, kQKUCheckConnectFailed);
    }
    return r;
}

long CQKUTransferManager::InitHTTP(const gCString& host, const gCString& path, const gCString& file)
{
    if (m_pSession)
    {
        // The old session may be the one whose call-back led here, so it is set aside and deleted
        // by a later Heartbeat.
        m_aRetiredSessions.push_back(m_pSession);
        m_pSession = nullptr;
    }
    (void)gCCmdTarget::GetBackboneDataStatic(msgUpdateSessionWanted, this, int64_t(intptr_t(&m_pSession)));
    if (!m_pSession)
        m_pSession = new CQKUHTTPSession;
    if (!m_pSession)
        return 24;
    // The owner is set before the host is checked, so even a session that never starts is tied to
    // this manager. It stays in m_pSession after the 6.
    m_pSession->m_pOwner = this;
    if (host.IsEmpty())
        return 6;
    return m_pSession->InitialiseNewSession(1, host, path, gCString(), file, 0);
}

long CQKUTransferManager::Heartbeat()
{
    if (m_pSession)
    {
        (void)m_pSession->Process();
        // Read again after Process, whose call-backs may have set the flag or replaced the session
        // through InitHTTP.
        if (m_pSession->m_fAbort)
        {
            delete m_pSession;
            m_pSession = nullptr;
        }
    }
    // Process has returned by now, so no retired session is still running on the stack below it.
    for (CQKUHTTPSession* session : m_aRetiredSessions)
        delete session;
    m_aRetiredSessions.clear();
    return 0;
}

// Stops the current transfer and deletes its session at once through Heartbeat, so it must not be
// called from inside a session's call-back; CheckDone is the one for that. If closing the socket
// fails, the error is returned and the marked session waits for the next regular heartbeat.
long CQKUTransferManager::AbortTransfers()
{
    if (m_pSession)
    {
        m_pSession->m_fAbort = 1;
        m_nState = 5;
        if (long r = m_pSession->CloseSocket())
            return r;
    }
    else
        m_nState = 5;
    (void)Heartbeat();
    (void)Heartbeat();
    return 0;
}

long CQKUTransferManager::CancelDownload()
{
    return CheckDone();
}

long CQKUTransferManager::CheckDone()
{
    // Only marks the session; Heartbeat deletes it once the call-backs have returned.
    if (m_pSession)
        m_pSession->m_fAbort = 1;
    m_nState = 5;
    return 0;
}

long CQKUTransferManager::Install(int64_t)
{
    // Install commands would come from an unauthenticated reply header;
    // nothing a server sends is run.
    return 10;
}

long CQKUTransferManager::HTTPSessionStateChange(CHTTPSession* session)
{
    auto* own = dynamic_cast<CQKUHTTPSession*>(session);
    if (!own || (own->m_eState != kSocketFailed && own->m_eState != kSocketRefused))
        return 0;
    CQKUTransferManager* owner = own->m_pOwner ? own->m_pOwner : this;
    // Kept because m_nState becomes 4 below, while both the message and the test for a version
    // check need the state in which the transfer failed.
    const long state = owner->m_nState;
    if (long r = gCCmdTarget::SetBackboneDataStatic(msgUpdateTransferFailed, owner, state))
        return r;
    owner->m_nState = 4;
    if (state == 1)
    {
        // A check whose connection failed would otherwise leave the pane
        // waiting for a reply that never comes.
        own->m_fAbort = 1;
        return gCCmdTarget::SetUIDataStatic(msgNewsCheckFailed, own, kQKUCheckConnectFailed);
    }
    return 0;
}

// The arguments are not used: DownloadFinished reads the body and the counts from m_pSession
// itself.
long CQKUTransferManager::HTTPDownloadFinished(CHTTPSession*, gCString, gCString, long, unsigned long)
{
    if (m_fClosing)
        return 0;
    return DownloadFinished();
}

long CQKUTransferManager::DownloadFinished()
{
    if (!m_pSession)
        return 6;
    gCMemFile* body = &m_pSession->m_mfBody;
    switch (m_nState)
    {
    case 0:
        return FileDefsReceived(body);
    case 1:
        // Whether or not the reply could be used, the check is over: the session is marked and the
        // state becomes 5.
        if (VersionAndNewsInfoReceived(body))
            (void)gCCmdTarget::SetUIDataStatic(msgNewsCheckFailed, this, kQKUCheckReplyUnusable);
        m_pSession->m_fAbort = 1;
        m_nState = 5;
        return 0;
    case 2:
    {
        const gCString& type = m_pSession->m_csContentType;
        // A total of 0, when no length was given, passes as whole. A whole body of a text type
        // such as "text/html" is taken as the service's refusal rather than the file. A short one
        // of that type is reported as a lost connection, and a short one of another type as
        // refused.
        if (m_pSession->m_nTransferred >= m_pSession->m_nTotal)
        {
            if (type.Find(gCString(u"text"), 0) >= 0)
            {
                (void)gCCmdTarget::SetBackboneDataStatic(msgUpdateDownloadText, this, 0);
                return DownloadRefused();
            }
            (void)gCCmdTarget::SetBackboneDataStatic(msgUpdateDownloadWhole, this, 0);
            return DownloadReceived(body);
        }
        (void)gCCmdTarget::SetBackboneDataStatic(msgUpdateDownloadText, this, 0);
        if (type.GetLeft(4) == gCString(u"text"))
            return DownloadFailed(StringConnFailedDuringDownload());
        return DownloadRefused();
    }
    case 3:
        return UpdaterReceived(body);
    // Reached in states 4 and 5 too, when a body ends although no transfer is expected.
    default:
        (void)gMessageBox(StringFileOutsideProcess(), StringTransferError());
        return 0;
    }
}

long CQKUTransferManager::StartDownload(const gCString& host, const gCString& path)
{
    const gCString looking = StringLookingUpServer();
    gCFRef chosen;
    // With no name known from an earlier reply there is nothing to suggest, so the request starts
    // with chosen empty and FileCreate asks later. Otherwise the user chooses first, and an error
    // or an empty choice starts no request and marks the current session to end, returning 0.
    if (m_csDownloadName.IsEmpty() || (AskUserForDownloadLocation(chosen) == 0 && !chosen.Reference().IsEmpty()))
    {
        m_nState = 2;
        if (long r = gCCmdTarget::SetUIDataStatic(msgUpdateStatusText, &looking, kQKUManagerBlack))
            return r;
        const long r = InitHTTP(host, path, gCString(u"qku.tmp"));
        // Has to follow InitHTTP, which creates the session that receives the target.
        if (!r && m_pSession && !chosen.Reference().IsEmpty())
            m_pSession->m_refTarget = chosen;
        return r;
    }
    if (m_pSession)
        m_pSession->m_fAbort = 1;
    return 0;
}

long CQKUTransferManager::AskUserForDownloadLocation(gCFRef& ref)
{
    // Returns 0 with the reference untouched, so callers have to test the reference as well as the
    // result.
    if (m_csDownloadName.IsEmpty())
        return 0;
    gCFolderRef documents;
    if (long r = gCFileIO::GetOSUserDocumentsFolder(&documents))
        return r;
    if (documents.Reference().IsEmpty() || !documents.Exists())
        return 16;
    // The suggested name comes from the service: only its last part, so it
    // stays inside the folder.
    gCString name = m_csDownloadName;
    // Cuts after the last separator: "a/b:c.zip" becomes "c.zip". A name ending in a separator
    // becomes empty and gives 16, as does a last part of "..".
    const long slash = name.FindOneOfFromEnd(gCString(u"/:"));
    if (slash >= 0)
        name = name.GetMid(slash + 1, name.GetLength() - slash - 1);
    if (name.IsEmpty() || !IsSafeRelativePath(name))
        return 16;
    if (long r = ref.SetReference(QKUFolderPath(documents) + name))
        return r;
    return gCFileIO::InitSaveFRef(&ref, nullptr);
}

long CQKUTransferManager::DownloadReceived(gCMemFile* body)
{
    if (!body)
        return 6;
    const gCString ok = StringUpdateOK();
    if (long r = gCCmdTarget::SetUIDataStatic(msgUpdateStatusText, &ok, kQKUManagerBlack))
        return r;
    (void)body->Rewind();
    return gCCmdTarget::SetBackboneDataStatic(
        m_fReceivingUpdaterInstall ? msgUpdateUpdaterArrived : msgUpdateDownloadArrived, this,
        int64_t(intptr_t(body)));
}

long CQKUTransferManager::DownloadFailed(const gCString& reason)
{
    gCString quoted = reason;
    // A reason of " busy" with a line end after it is shown as "busy" inside double quotes. Unlike
    // the overload without arguments, this one leaves m_nState as it is.
    quoted.Trim(gCString(u" \t\n\r"));
    quoted = gCString(u"\"") + quoted + gCString(u"\"");
    const gCString heading = StringErrorDuringDownload();
    if (long r = gCCmdTarget::SetUIDataStatic(msgUpdateStatusText, &heading, int64_t(0xFFFF0000)))
        return r;
    if (long r = gCCmdTarget::SetUIDataStatic(msgUpdateStatusText, &quoted, int64_t(0xFFFF4040)))
        return r;
    const gCString fail = StringDownloadFail();
    if (long r = gCCmdTarget::SetUIDataStatic(msgUpdateFailureHeading, &fail, int64_t(0xFFFF0000)))
        return r;
    (void)gCCmdTarget::SetBackboneDataStatic(msgUpdateDownloadFailed, this, 0);
    return 0;
}

long CQKUTransferManager::DownloadFailed()
{
    // Sent before the state changes, so the receiver learns which kind of transfer failed.
    if (long r = gCCmdTarget::SetBackboneDataStatic(msgUpdateTransferFailed, this, m_nState))
        return r;
    m_nState = 4;
    return 0;
}

long CQKUTransferManager::ReceivingUpdaterInstall()
{
    // From here on DownloadReceived announces a finished body as msgUpdateUpdaterArrived instead
    // of msgUpdateDownloadArrived.
    m_fReceivingUpdaterInstall = 1;
    (void)gCCmdTarget::SetBackboneDataStatic(msgUpdateReceivingUpdater, this, 0);
    return 0;
}

long CQKUTransferManager::UpdaterReceived(gCMemFile* body)
{
    // Nothing in the class says which file an updater belongs to; without
    // one (or without a body) there is nothing to write.
    if (!body || !m_pUpdaterFileDef)
        return 6;
    gCFRef temp;
    if (long r = GetNextUpdaterTempFileRef(temp))
        return r;
    // Recorded before anything is written, so the entry names the temporary file even when the
    // write fails and 14 is returned.
    m_pUpdaterFileDef->m_relTemp = temp;
    if (long r = body->Rewind())
        return r;
    std::vector<char> bytes(size_t(body->GetSize()));
    // An empty body skips the read but still creates an empty file.
    if (!bytes.empty())
        if (long r = body->ReadBlock(bytes.data(), int64_t(bytes.size())))
            return r;
    std::ofstream file(CNativePath::FromString(temp.Reference()), std::ios::binary | std::ios::trunc);
    file.write(bytes.data(), std::streamsize(bytes.size()));
    return file ? 0 : 14;
}

long CQKUTransferManager::GetHeaderData(const gCString& name, gCString& value)
{
    // No session gives 1, the same answer as a missing header.
    return m_pSession ? m_pSession->GetHeaderData(name, value) : 1;
}

// ---------------------------------------------------------------------------
// Local files

bool CQKUTransferManager::IsSafeRelativePath(const gCString& path)
{
    if (path.IsEmpty() || path[0] == u'/' || path[0] == u':')
        return false;
    for (long k = 0; k < path.GetLength(); ++k)
        if (path[k] == u'\0' || path[k] == u'\\')
            return false;
    // Two dots are refused wherever they stand, so "a..b" fails as well as "../a". A colon past
    // the first character is allowed, because MoveTempFileToFinalLocation treats it as a
    // separator.
    return path.Find(gCString(u".."), 0) < 0;
}

gCString CQKUTransferManager::NextFreeName(const gCString& folder, const char16_t* prefix, const char16_t* suffix)
{
    gCString base = folder;
    if (!base.IsEmpty() && base[base.GetLength() - 1] != u'/')
        base += u"/";
    // Counts up from 1 until a name is unused: with QKUTemp1.qku present the result is
    // QKUTemp2.qku. Nothing is created here, so a second call returns the same name until the
    // caller has written the file. A failed lookup counts as unused.
    for (long n = 1;; ++n)
    {
        const gCString name = gCString(prefix) + n + gCString(suffix);
        std::error_code error;
        if (!std::filesystem::exists(CNativePath::FromString(base + name), error))
            return base + name;
    }
}

long CQKUTransferManager::TempFileRef(gCFRef& ref, const char16_t* prefix, const char16_t* suffix)
{
    gCFolderRef folder;
    if (long r = gCFileIO::GetOSTemporaryFolder(&folder))
        return r;
    return ref.SetReference(NextFreeName(QKUFolderPath(folder), prefix, suffix));
}

long CQKUTransferManager::GetNextTempFileRef(gCFRef& ref)
{
    return TempFileRef(ref, u"QKUTemp", u".qku");
}

long CQKUTransferManager::GetNextUpdaterTempFileRef(gCFRef& ref)
{
    return TempFileRef(ref, u"PigmoraUpdater", u".exe");
}

long CQKUTransferManager::GetCurrentFileDefs()
{
    gCFolderRef root;
    (void)root.SetRelativeReference(gCString(), 0);
    if (root.Reference().IsEmpty())
        return 8;
    return GetCurrentFileDefs(QKUFolderPath(root) + gCString(u"qkufiledata.txt"));
}

long CQKUTransferManager::GetCurrentFileDefs(const gCString& path)
{
    std::ifstream file(CNativePath::FromString(path), std::ios::binary);
    if (!file)
        return 17;
    const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    size_t start = 0;
    while (start < text.size())
    {
        // The last line may lack its line end; end is then the size of the text, and start passes
        // it and ends the loop. The trim below removes the carriage return of a two-character line
        // end.
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        gCString line = CNetText::Text(text.substr(start, end - start));
        start = end + 1;
        line.Trim(gCString(u" \t\n\r"));
        if (line.IsEmpty())
            continue;
        // Entries are added to those already in the list, and an entry stays whatever
        // ParseFileDefLine returns for its line.
        m_aCurrentFileDefs.emplace_back();
        (void)ParseFileDefLine(line, &m_aCurrentFileDefs.back());
    }
    return 0;
}

long CQKUTransferManager::MoveTempFileToFinalLocation(CFileData* entry)
{
    if (!entry)
        return 6;
    gCString relative = entry->RelPath();
    // A list from the service must not reach outside the application.
    if (!IsSafeRelativePath(relative) || !IsSafeRelativePath(entry->m_csName) ||
        entry->m_csName.FindOneOf(gCString(u"/:")) >= 0)
        return 6;
    // Done after the checks, which see the path as it was sent: "Data:Maps" becomes "Data/Maps".
    relative.Replace(u':', u'/');
    gCFolderRef root;
    (void)root.SetRelativeReference(gCString(), 0);
    if (root.Reference().IsEmpty())
        return 8;
    namespace fs = std::filesystem;
    const fs::path target = fs::path(CNativePath::FromString(QKUFolderPath(root) + relative));
    std::error_code error;
    // The target folder may be new with this update; folders that already exist are no error.
    fs::create_directories(target.parent_path(), error);
    if (error)
        return 14;
    const fs::path temp(CNativePath::FromString(entry->m_relTemp.Reference()));
    fs::rename(temp, target, error);
    if (!error)
        return 0;
    // A rename cannot cross file systems, and the temporary folder may be on another one, so the
    // file is copied over the target instead. Failing to remove the temporary file afterwards does
    // not undo the update, so that error is ignored.
    error.clear();
    fs::copy_file(temp, target, fs::copy_options::overwrite_existing, error);
    if (error)
        return 14;
    fs::remove(temp, error);
    return 0;
}

long CQKUTransferManager::AllFilesUpdated()
{
    // The first failed move ends the call: files moved before it stay in place, and the list below
    // is not written, so a new list means that every marked file was moved.
    for (CFileData& entry : m_aNewFileDefs)
        if (entry.m_fNeedsUpdate)
            if (long r = MoveTempFileToFinalLocation(&entry))
                return r;
    gCFolderRef root;
    (void)root.SetRelativeReference(gCString(), 0);
    if (root.Reference().IsEmpty())
        return 8;
    // The received list is written byte for byte under its own name; qkufiledata.txt, which
    // GetCurrentFileDefs reads, is not changed here.
    std::ofstream file(CNativePath::FromString(QKUFolderPath(root) + gCString(u"qkufiledatareplacement.txt")),
                       std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(m_mbFileDefs.data()), std::streamsize(m_mbFileDefs.size()));
    return file ? 0 : 14;
}
