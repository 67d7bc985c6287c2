#pragma once
#include <cstdint>

#include "CHTTPSession.h"
#include "gCArray.h"
#include "gCFRef.h"
#include "gCString.h"

class CQKUTransferManager;
class gCStream;

// The HTTP/1.0 session the update client talks to its service through. It
// keeps the reply headers, picks out the QKU-* ones, reports progress and
// tells its owner about state changes and the end of the transfer. The
// owner deletes it from its heartbeat once m_fAbort is set, never inside one
// of its call-backs.
class CQKUHTTPSession : public CHTTPSession
{
public:
    // Bodies kept in memory stop growing past this many bytes; the owner
    // refuses anything larger.
    static constexpr uint64_t kMaxMemoryBody = 1048576;

    CQKUHTTPSession();
    ~CQKUHTTPSession() override;

    long ChangeState(eSocketState state) override;
    long HeaderCallback(gCArray<gCString>& names, gCArray<gCString>& values) override;
    long StreamDataReceived() override;
    long DownloadComplete() override;

    virtual long ResolveFailedCallback(unsigned long error);
    virtual long ConnectFailedCallback(CHTTPSession* session);
    virtual long TransferInterruptedCallback(CHTTPSession* session);
    virtual long ResolveCallBack(unsigned long error);
    virtual long FileCreate(CHTTPSession* session, gCString name, gCString* namePointer, unsigned long long offset,
                            gCStream** file);
    virtual gCString ServerNotFound() { return gCString(u"Download server not found"); }
    virtual gCString ServerConnectFailed() { return gCString(u"Server connect failed"); }
    virtual gCString DownloadReady() { return gCString(u"Download ready"); }
    virtual gCString ServerFound() { return gCString(u"Server Located"); }
    virtual gCString GetLocalisedJapaneseErrorMessage(long) { return gCString(u"Ja Err Not Found"); }
    virtual long IsLangJapanese() { return 0; }

    // 0 and the value when the header is there (names compared without
    // regard to case), 1 when it is not, 12 when the two lists differ in
    // length.
    long GetHeaderData(const gCString& name, gCString& value);
    // Install commands come from an unauthenticated reply header: running
    // them would hand the machine to whoever answers. Nothing is run; 10.
    long Install(long quit);

    int32_t m_fAbort = 0;
    CQKUTransferManager* m_pOwner = nullptr;
    long m_nLastPercent = 0;
    gCArray<gCString> m_aHeaderNames;
    gCArray<gCString> m_aHeaderValues;
    gCFRef m_refTarget;
    gCString m_csType;
    gCString m_csFile;
    gCString m_csCommand;

private:
    long ReportProgress(uint64_t percent);
};
