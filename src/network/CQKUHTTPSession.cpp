/*
 * Adapts the general HTTP session to the update client. Reply headers are copied first, and the
 * QKU-type found there later decides in FileCreate whether the body goes to a file. Progress and
 * failures go to the interface as messages, while state changes and the end of the transfer go to
 * m_pOwner. The session does not delete itself: it sets m_fAbort, or has CheckDone set it, and the
 * owner's heartbeat does the rest.
 */
#include "CQKUHTTPSession.h"

#include "CQKUTransferManager.h"
#include "MessageIds.h"
#include "UpdateMessageIds.h"
#include "gCCmdTarget.h"
#include "gCErrors.h"
#include "gCFile.h"

#include <new>

namespace
{
constexpr int64_t kQKUBlack = int64_t(0xFF000000);
// The same value as kQKUCheckConnectFailed in the transfer manager, so a receiver of
// msgNewsCheckFailed sees one code for both routes. Change them together.
constexpr int64_t kQKUConnectFailedText = int64_t(0xB2D060E0);
} // namespace

CQKUHTTPSession::CQKUHTTPSession()
{
    m_csHTTPVersion = gCString(u"1.0");
    // The service ends its reply by closing; a missing length is normal.
    m_fBodyUntilClose = 1;
    m_nMaxMemoryBody = kMaxMemoryBody;
    SetFileName(gCString(u"qku.tmp"));
}

CQKUHTTPSession::~CQKUHTTPSession() = default;

long CQKUHTTPSession::ChangeState(eSocketState state)
{
    (void)CHTTPSession::ChangeState(state);
    if (!m_pOwner)
        return 0;
    // An error from the owner is reported but not returned, so it does not fail the state change
    // itself.
    if (long r = m_pOwner->HTTPSessionStateChange(this))
        ReportError(r, gCString(u"HTTP session failed state change callback - CHTTPSession::ChangeState"));
    return 0;
}

long CQKUHTTPSession::HeaderCallback(gCArray<gCString>& names, gCArray<gCString>& values)
{
    const gCString ready = DownloadReady();
    if (long r = gCCmdTarget::SetUIDataStatic(msgUpdateStatusText, &ready, kQKUBlack))
        return r;
    // The two lists are filled in step, the value at index k belonging to the name at index k;
    // GetHeaderData depends on that.
    m_aHeaderNames.RemoveAll();
    m_aHeaderValues.RemoveAll();
    for (long k = 0; k < names.GetSize(); ++k)
        if (long r = m_aHeaderNames.Add(names[k]))
            return r;
    for (long k = 0; k < values.GetSize(); ++k)
        if (long r = m_aHeaderValues.Add(values[k]))
            return r;
    (void)GetHeaderData(gCString(u"QKU-type"), m_csType);
    (void)GetHeaderData(gCString(u"QKU-file"), m_csFile);
    (void)GetHeaderData(gCString(u"QKU-command"), m_csCommand);
    // StartDownload and AskUserForDownloadLocation use this name later, when they suggest where to
    // save.
    if (m_pOwner)
        m_pOwner->m_csDownloadName = m_csFile;
    return 0;
}

long CQKUHTTPSession::GetHeaderData(const gCString& name, gCString& value)
{
    // The Japanese reason is built from the number in QKU-FailType instead of the header's own
    // text. A 2 gives message 5, a 4 gives the unknown-error text ending in 4, and 9 returns 1 as
    // if there were no reason. The inner call asks for another name, so it cannot come back into
    // this branch.
    if (name == u"QKU-FailReason" && IsLangJapanese())
    {
        gCString type;
        if (long r = GetHeaderData(gCString(u"QKU-FailType"), type))
            return r;
        const long number = type.Int32();
        if (number == 2)
        {
            value = GetLocalisedJapaneseErrorMessage(5);
            return 0;
        }
        if (number == 1 || (number >= 3 && number <= 7))
        {
            value = gCString(u"Unknown Japanese localised error number encountered: ") + number;
            return 0;
        }
        return 1;
    }
    if (m_aHeaderNames.GetSize() != m_aHeaderValues.GetSize())
        return 12;
    gCString wanted = name;
    wanted.ToUpper();
    for (long k = 0; k < m_aHeaderNames.GetSize(); ++k)
    {
        gCString candidate = m_aHeaderNames[k];
        candidate.ToUpper();
        if (candidate == wanted)
        {
            value = m_aHeaderValues[k];
            return 0;
        }
    }
    return 1;
}

long CQKUHTTPSession::StreamDataReceived()
{
    // A body kept in memory stops growing once it is past the largest one
    // the owner accepts; the rest is counted and dropped. Chunks are
    // decoded to the end whatever their size, and the session's limit
    // drops their bytes.
    if (!m_pOutputFile && m_mfBody.GetSize() > kMaxMemoryBody && !m_fChunked)
    {
        const size_t dropped = m_mfReceive.size() - m_nReceiveStart;
        m_mfReceive.clear();
        m_nReceiveStart = 0;
        // Dropped bytes still count, so the percentage and the completeness test see the real
        // length of the reply.
        m_nTransferred += dropped;
    }
    else if (long r = CHTTPSession::StreamDataReceived())
        return r;
    // Without a length there is no percentage, and the division below would be by zero.
    if (!m_nTotal)
        return 0;
    const uint64_t percent = m_nTransferred * 100u / m_nTotal;
    // With the mark at 10, 10 per cent is silent, 12 is reported and leaves the mark alone, and 15
    // is reported and becomes the mark. The mark stops at 99, so 100 is still reported.
    if (percent >= uint64_t(m_nLastPercent) + 5 && percent <= 99)
        m_nLastPercent = long(percent);
    else if (percent == uint64_t(m_nLastPercent))
        return 0;
    return ReportProgress(percent);
}

long CQKUHTTPSession::ReportProgress(uint64_t percent)
{
    return gCCmdTarget::SetUIDataStatic(msgUpdateProgress, this, int64_t(percent));
}

long CQKUHTTPSession::DownloadComplete()
{
    // The output file is let go before the owner is told, so the owner does not find it still held
    // by this session.
    m_pOutputFile.reset();
    m_fFinished = 1;
    if (m_fClient && !m_fDownloadComplete && m_pOwner)
    {
        // With no length given m_nTotal is 0, and whatever arrived counts as complete.
        const long complete = m_nTransferred >= m_nTotal ? 1 : 0;
        if (long r = m_pOwner->HTTPDownloadFinished(this, m_csDownloadFolder, m_csLocalFileName, complete,
                                                    (unsigned long)(uint32_t(m_nTransferred))))
            ReportError(r, gCString(u"Download finished callback failed."));
    }
    m_fDownloadComplete = 1;
    return 0;
}

long CQKUHTTPSession::Install(long)
{
    return 10;
}

long CQKUHTTPSession::FileCreate(CHTTPSession*, gCString, gCString*, unsigned long long, gCStream** file)
{
    if (gCString::CompareStringsNoCase(m_csType, gCString(u"update")) != 0)
        return 0;
    if (!file)
        return 6;
    // StartDownload may have set the target already, in which case the user is not asked again. A
    // refusal returns 0 rather than an error, and m_fAbort ends the session at the next heartbeat.
    if (m_refTarget.Reference().IsEmpty() && m_pOwner)
        if (m_pOwner->AskUserForDownloadLocation(m_refTarget))
        {
            m_fAbort = 1;
            return 0;
        }
    // The name the service suggested must stay a plain name in the chosen
    // folder.
    if (m_refTarget.Reference().IsEmpty())
        return 6;
    auto* output = new gCFile;
    if (!output)
        return 24;
    if (long r = output->Open(&m_refTarget, 2))
    {
        delete output;
        return r;
    }
    *file = output;
    return 0;
}

long CQKUHTTPSession::ResolveFailedCallback(unsigned long)
{
    (void)ServerNotFound();
    if (long r = gCCmdTarget::SetUIDataStatic(msgNewsCheckFailed, this, kQKUConnectFailedText))
        return r;
    // CheckDone only marks the session, which makes it fit to call here, while the session is
    // still running its own call-back.
    return m_pOwner ? m_pOwner->CheckDone() : 0;
}

long CQKUHTTPSession::ConnectFailedCallback(CHTTPSession*)
{
    (void)ServerConnectFailed();
    if (long r = gCCmdTarget::SetUIDataStatic(msgNewsCheckFailed, this, kQKUConnectFailedText))
        return r;
    return m_pOwner ? m_pOwner->CheckDone() : 0;
}

long CQKUHTTPSession::TransferInterruptedCallback(CHTTPSession*)
{
    return 0;
}

long CQKUHTTPSession::ResolveCallBack(unsigned long)
{
    const gCString found = ServerFound();
    return gCCmdTarget::SetUIDataStatic(msgUpdateStatusText, &found, kQKUBlack);
}
