/*
 * Answers one GET request from content held in memory and keeps the sessions a listening socket
 * has accepted. The parser waits for a whole header, turns the request target into a checked path,
 * reads the range and queues the reply header. Later pumps refill the send queue from m_mfBody,
 * one piece each time it has drained. m_nRangeEnd and the position in m_mfBody carry the progress
 * between those calls, so the content must be loaded before the request is parsed.
 */
#include "CHTTPSession.h"

#include <algorithm>
#include <charconv>
#include <cstring>

#include "CNetText.h"

namespace
{
// A request whose header has not ended by then is refused.
constexpr size_t kMaxRequest = 64 * 1024;

// Gives -1 for a character that is no hex digit, which lets the caller test an escape before
// decoding it.
int HexValue(char16_t unit)
{
    if (unit >= u'0' && unit <= u'9')
        return unit - u'0';
    if (unit >= u'A' && unit <= u'F')
        return unit - u'A' + 10;
    if (unit >= u'a' && unit <= u'f')
        return unit - u'a' + 10;
    return -1;
}

gCString Decimal(uint64_t value)
{
    // The largest uint64_t has 20 digits, so 24 characters are enough. to_chars writes no
    // terminator, hence the explicit length below.
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    return CNetText::Text(digits, size_t(end - digits));
}

// A number at the start of the text; empty when there is none.
bool ReadNumber(const gCString& text, uint64_t& value)
{
    gCString trimmed = text;
    trimmed.Trim(gCString(u" \t"));
    const std::string bytes = CNetText::Bytes(trimmed);
    if (bytes.empty())
        return false;
    // The number must fill the whole trimmed text: "12" passes, while "12x" and a value beyond 64
    // bits are refused. After a refusal value means nothing; "12x" has already set it to 12.
    const auto [end, error] = std::from_chars(bytes.data(), bytes.data() + bytes.size(), value);
    return error == std::errc() && end == bytes.data() + bytes.size();
}
} // namespace

long CHTTPSession::AcceptCallBackProc(CTCPSocket* socket)
{
    auto* session = dynamic_cast<CHTTPSession*>(socket);
    if (!session)
    {
        // The socket belongs to this call-back, so one of another type is deleted here.
        delete socket;
        return 0;
    }
    session->m_fHeaderReceived = 0;
    session->m_fServer = 1;
    session->m_fClient = 0;
    try
    {
        // From here the list owns the session; GetSession only lends pointers to it.
        m_aSessions.emplace_back(session);
    }
    catch (...)
    {
        return 24;
    }
    return 0;
}

CHTTPSession* CHTTPSession::GetSession(long index) const
{
    return index >= 0 && size_t(index) < m_aSessions.size() ? m_aSessions[size_t(index)].get() : nullptr;
}

long CHTTPSession::ServerHTTPParser()
{
    const char* data = ReceivedData();
    const size_t size = ReceivedSize();
    static constexpr char kCrLfs[] = "\r\n\r\n";
    static constexpr char kLfs[] = "\n\n";
    // Searches from the start of the unread bytes on each call, because a header may arrive in
    // several reads. Without a blank line the answer is 0, meaning wait, until more than 65536
    // bytes are held.
    const char* end = std::search(data, data + size, kCrLfs, kCrLfs + 4);
    size_t headerSize = size_t(end - data) + 4;
    if (end == data + size)
    {
        end = std::search(data, data + size, kLfs, kLfs + 2);
        if (end == data + size)
            return size > kMaxRequest ? 1 : 0;
        headerSize = size_t(end - data) + 2;
    }
    gCString firstLine;
    gCArray<gCString> names;
    gCArray<gCString> values;
    if (long r = HTTPHeaderConverter(CNetText::Text(data, headerSize), firstLine, names, values))
        return r;
    if (!(firstLine.GetLeft(3) == u"GET"))
        return 1;
    const gCString target = firstLine.GetMid(4, firstLine.GetLength() - 4);
    // The last H is taken as the start of "HTTP/1.1". In "/a.html HTTP/1.1" it is at 8, so the
    // path starts at 1, past the slash, and has 8 - 2 = 6 characters: "a.html". For "/ HTTP/1.1"
    // the length is 0 and the path is empty.
    const long lastH = target.FindFromEnd(gCString(u"H"));
    if (lastH < 0)
        return 1;
    if (lastH == 0)
        return 0;
    if (!(target.GetLeft(5) == u"HTTP/"))
    {
        const gCString path = target.GetMid(1, std::max(0L, lastH - 2));
        m_csLocalFileName = path;
        m_csRequestedFile = path;
        (void)ServerConvertHTTPStringToPath(m_csLocalFileName);
        // A path that could leave the served folder is not answered.
        if (!IsSafePath(m_csLocalFileName))
            return 1;
    }
    for (long k = 0; k < names.GetSize(); ++k)
        (void)ServerHTTPLineParser(names[k], values[k]);
    return ServerInitiateDataSend();
}

long CHTTPSession::ServerHTTPLineParser(const gCString& name, const gCString& value)
{
    if (name == u"RANGE")
    {
        const long equals = value.Find(gCString(u"="), 0);
        gCString unit = equals < 0 ? value : value.GetLeft(equals);
        unit.Trim(gCString(u" \t"));
        unit.ToUpper();
        // Cleared before the checks, so a range that cannot be read counts as none asked for.
        m_nRangeStart = m_nRangeEnd = 0;
        m_fRangeAsked = 0;
        if (equals < 0 || !(unit == u"BYTES"))
            return 0;
        const gCString rest = value.GetMid(equals + 1, value.GetLength() - equals - 1);
        const long dash = rest.Find(gCString(u"-"), 0);
        // "-500" has no number before the dash, so it is not taken as a range. "5-" gives 1 below
        // and "5-9" gives 2.
        if (dash < 0 || !ReadNumber(rest.GetLeft(dash), m_nRangeStart))
            return 0;
        // 1: open to the end; 2: closed at m_nRangeEnd.
        m_fRangeAsked = ReadNumber(rest.GetMid(dash + 1, rest.GetLength() - dash - 1), m_nRangeEnd) ? 2 : 1;
    }
    else if (name == u"USER-AGENT")
        m_csUserAgent = value;
    return 0;
}

long CHTTPSession::ServerConvertHTTPStringToPath(gCString& path)
{
    // Once, left to right: what an escape gives is never read as the start
    // of another.
    std::u16string decoded;
    const long n = path.GetLength();
    for (long k = 0; k < n; ++k)
    {
        // An incomplete or invalid escape is copied as it stands, so "50%" keeps its percent sign.
        // For "%41" the byte is 4 * 16 + 1 = 65, the letter A.
        if (path[k] == u'%' && k + 2 < n && HexValue(path[k + 1]) >= 0 && HexValue(path[k + 2]) >= 0)
        {
            const int byte = HexValue(path[k + 1]) * 16 + HexValue(path[k + 2]);
            // The byte is the character of that code: no text encoding is
            // read into a path, and the same bytes always name the same file.
            decoded += char16_t(byte);
            k += 2;
        }
        else
            decoded += path[k];
    }
    gCString result;
    // A NUL would end the text; keep it visible to IsSafePath as an
    // invalid unit instead.
    for (char16_t& unit : decoded)
        if (unit == u'\0')
            unit = u'\xFFFF';
    (void)result.AppendString(decoded.c_str());
    path = result;
    return 0;
}

bool CHTTPSession::IsSafePath(const gCString& path)
{
    if (path[0] == u'/')
        return false;
    long start = 0;
    // Runs one step past the last character so that the final part is compared too. Only whole
    // parts count: "a/../b" is refused, "a..b" passes, and so does an empty path.
    for (long k = 0; k <= path.GetLength(); ++k)
    {
        const char16_t unit = path[k];
        if (unit == u'\xFFFF' || unit == u'\\')
            return false;
        if (k == path.GetLength() || unit == u'/')
        {
            if (path.GetMid(start, k - start) == u"..")
                return false;
            start = k + 1;
        }
    }
    return true;
}

long CHTTPSession::IsText(const gCString& path)
{
    // A request for "/" arrives here as an empty path and is labelled as text.
    if (path.IsEmpty())
        return 1;
    const long dot = path.FindFromEnd(gCString(u"."));
    if (dot < 0 || dot == path.GetLength() - 1)
        return 0;
    gCString extension = path.GetMid(dot + 1, path.GetLength() - dot - 1);
    extension.ToUpper();
    return extension == u"HTML" || extension == u"HTM" || extension == u"TXT";
}

long CHTTPSession::GetHTTPServerHeaderInfo(gCArray<gCString>& names, gCArray<gCString>& values, long isText,
                                           uint64_t size, uint64_t rangeStart, uint64_t rangeEnd)
{
    // rangeEnd is the last byte sent, inclusive.
    const bool partial = size && (rangeStart != 0 || rangeEnd != size - 1);
    // Bytes 200 to 499 of 1000 give a length of 300 and "bytes 200-499/1000". Size 0 is tested
    // first because size - 1 would wrap around.
    const uint64_t length = size ? rangeEnd - rangeStart + 1 : 0;
    // Names carry their own colon, since the converter puts just a space before the value. The
    // status line has an empty value and so stands alone on its line.
    auto add = [&](const char16_t* name, const gCString& value) -> long {
        if (long r = names.Add(gCString(name)))
            return r;
        return values.Add(value);
    };
    long r = add(partial ? u"HTTP/1.1 206 Partial Content" : u"HTTP/1.1 200 OK", gCString());
    if (!r)
        r = add(u"Server:", gCString(u"Fenwix HTTP"));
    if (!r)
        r = add(u"Content-type:", gCString(isText ? u"text/html" : u"application/binary"));
    if (!r)
        r = add(u"Content-length:", Decimal(length));
    if (!r && partial)
        r = add(u"Content-Range:", gCString(u"bytes ") + Decimal(rangeStart) + u"-" + Decimal(rangeEnd) + u"/" +
                                       Decimal(size));
    return r;
}

long CHTTPSession::ServerInitiateDataSend()
{
    const long isText = IsText(m_csLocalFileName);
    m_csRequestedFile = m_csLocalFileName;
    const uint64_t size = m_mfBody.GetSize();
    if (!size)
        return 17;
    (void)m_mfBody.Rewind();
    uint64_t first = 0;
    uint64_t last = size - 1;
    if (m_fRangeAsked)
    {
        // With 1000 bytes of content, a request for 900-5000 is cut to 900-999, while one starting
        // at 1000 gets everything.
        const uint64_t askedLast = m_fRangeAsked == 2 ? std::min(m_nRangeEnd, size - 1) : size - 1;
        // A range that cannot be served gets the whole content.
        if (m_nRangeStart < size && m_nRangeStart <= askedLast)
        {
            first = m_nRangeStart;
            last = askedLast;
        }
    }
    m_nRangeStart = first;
    m_nRangeEnd = last;
    m_nToSend = last - first + 1;
    m_nTotal = size;
    // Counts as a position in the content, so a resumed reply starts at its first byte and not at
    // 0.
    m_nTransferred = first;
    m_pOutputFile.reset();
    m_fInBody = 1;
    gCArray<gCString> names;
    gCArray<gCString> values;
    if (long r = GetHTTPServerHeaderInfo(names, values, isText, size, first, last))
        return r;
    gCString header;
    if (long r = ConvertHTTPHeaderInfoToString(names, values, header))
        return r;
    const std::string bytes = CNetText::Bytes(header);
    (void)m_mbSendQueue.Resize(0, 0);
    if (long r = QueueDataForSocket(bytes.data(), long(bytes.size())))
        return r;
    // ServerSendData reads on from wherever the content is positioned, so this must precede the
    // first piece.
    return m_mfBody.SetFilePos(int64_t(first));
}

long CHTTPSession::ServerSendData()
{
    // Waits until the header or the previous piece has gone, because the resize below reuses the
    // same queue.
    if (!m_fInBody || m_mbSendQueue.m_nCount)
        return 0;
    int64_t position = 0;
    if (m_mfBody.GetFilePos(position))
        return 17;
    const uint64_t end = m_nRangeEnd + 1;
    // Reached with an empty queue, so the session finishes only after the last piece has left.
    // 150000 bytes go as 64000, 64000 and 22000, and the next call finishes.
    if (uint64_t(position) >= end)
    {
        m_fFinished = 1;
        return 0;
    }
    const uint64_t piece = std::min<uint64_t>(end - uint64_t(position), kSendPiece);
    if (!m_mbSendQueue.Resize((unsigned long)piece, 0))
        return 24;
    // The queue already has its new size, so a failed read must empty it or the unfilled block
    // would be sent.
    if (long r = m_mfBody.ReadBlock(m_mbSendQueue.m_pData, int64_t(piece)))
    {
        (void)m_mbSendQueue.Resize(0, 0);
        return r;
    }
    m_nTransferred = uint64_t(position) + piece;
    return 0;
}
