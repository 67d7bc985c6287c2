/*
 * Fetches one HTTP resource over a TCP socket and writes its body to a file, or to memory when
 * there is no file name; accepted server-side connections run through the same pump. The request
 * is built and queued first, then the socket is made and connected, and Process sends the queue
 * once sending is possible. Received bytes gather in one buffer, which is parsed first as a header
 * and then as a body, either plain or in chunks. Flags for header, body and completion carry the
 * progress from one delivery to the next. The closing of the connection gives the final verdict:
 * finished, refused or failed.
 */
#include "CHTTPSession.h"

#include <algorithm>
#include <charconv>
#include <cstring>

#include "CNetText.h"
#include "gCErrors.h"
#include "gCFRef.h"
#include "gCFile.h"
#include "gCFileIO.h"

namespace
{
// A reply header that has not ended by then is not a header.
constexpr size_t kMaxHeader = 256 * 1024;
// Nor is a chunk-size line this long.
constexpr size_t kMaxSizeLine = 4096;

// Searches raw bytes that need no terminating zero, and answers null when the text does not occur
// at or after the given offset.
const char* FindText(const char* data, size_t size, const char* text, size_t from = 0)
{
    const size_t n = std::strlen(text);
    // The size is compared first because size - n is unsigned and would wrap round for data
    // shorter than the text.
    if (size < n || from > size - n)
        return nullptr;
    const char* found = std::search(data + from, data + size, text, text + n);
    return found == data + size ? nullptr : found;
}

// InitialiseDownload uses this to refuse values that would otherwise add lines of their own to the
// request header.
bool HasLineBreak(const gCString& text)
{
    for (long k = 0; k < text.GetLength(); ++k)
        if (text[k] == u'\r' || text[k] == u'\n')
            return true;
    return false;
}

// Spaces and control bytes of a request target as %XX, so that the target
// stays one word of one line.
std::string EncodeTarget(const std::string& bytes)
{
    static const char kHex[] = "0123456789ABCDEF";
    std::string encoded;
    for (unsigned char byte : bytes)
    {
        // A percent sign passes unchanged, so a path that already holds "%20" is not encoded
        // twice. Bytes above 0x7F pass as well.
        if (byte <= 0x20 || byte == 0x7F)
        {
            encoded += '%';
            // The high four bits come first: a space, 0x20, becomes "%20".
            encoded += kHex[byte >> 4];
            encoded += kHex[byte & 15];
        }
        else
            encoded += char(byte);
    }
    return encoded;
}

// Reads the decimal digits after leading blanks and stops at the first other byte, so "12 x" gives
// 12. Without digits, or with a number beyond 64 bits, from_chars leaves the value alone and the
// answer is 0.
uint64_t ReadUnsigned(const gCString& text)
{
    const std::string bytes = CNetText::Bytes(text);
    uint64_t value = 0;
    const char* first = bytes.data();
    while (first < bytes.data() + bytes.size() && (*first == ' ' || *first == '\t'))
        ++first;
    (void)std::from_chars(first, bytes.data() + bytes.size(), value);
    return value;
}
} // namespace

CHTTPSession::CHTTPSession()
{
    m_csHTTPVersion = gCString(u"1.1");
    m_csUserAgent = gCString(u"Fenwix HTTP");
}

CHTTPSession::~CHTTPSession()
{
    CloseOutputFile();
}

// ---------------------------------------------------------------------------
// Setting up

long CHTTPSession::InitialiseNewSession(long client, const gCString& hostAndPort, const gCString& path,
                                        const gCString& folder, const gCString& file, uint64_t rangeStart)
{
    // Exactly one of the two flags is set; they choose the parser and the rules in the callbacks.
    m_fServer = client ? 0 : 1;
    m_fClient = client ? 1 : 0;
    gCString host;
    uint16_t port = 0;
    SplitIPPort(hostAndPort, host, port);
    if (!port)
        port = 80;
    // A server session ends its setup here: no request is queued and no socket is created.
    if (!client)
        return 0;
    // Must be set before InitialiseDownload, which checks the host for line breaks and copies it
    // into the Host line.
    m_csHost = host;
    // The request is checked before anything goes out.
    if (long r = InitialiseDownload(path, folder, file, rangeStart))
        return r;
    if (long r = CreateSocket(port))
        return r;
    if (long r = ConnectToSocket(host, port))
        return r;
    m_nPort = port;
    return 0;
}

long CHTTPSession::InitialiseNewSession(long client, uint32_t address, uint16_t port, const gCString& path,
                                        const gCString& folder, const gCString& file, uint64_t rangeStart)
{
    m_fServer = client ? 0 : 1;
    m_fClient = client ? 1 : 0;
    if (!client)
        return 0;
    m_fHeaderReceived = 0;
    m_csHost = ConvertIPAddress(address);
    if (long r = InitialiseDownload(path, folder, file, rangeStart))
        return r;
    if (long r = CreateSocket(port))
        return r;
    if (long r = ConnectToSocket(address, port))
        return r;
    m_nPort = port;
    return 0;
}

// Builds the whole request in the send queue without touching the network; Process sends it later.
// A line break in path, host or user agent answers 6 before anything is queued.
long CHTTPSession::InitialiseDownload(const gCString& path, const gCString& folder, const gCString& file,
                                      uint64_t rangeStart)
{
    SetFileName(file);
    m_csDownloadFolder = folder;
    m_fDownloadComplete = 0;
    if (m_csUserAgent.IsEmpty())
        m_csUserAgent = gCString(u"Fenwix HTTP");
    if (HasLineBreak(path) || HasLineBreak(m_csHost) || HasLineBreak(m_csUserAgent))
        return 6;
    gCArray<gCString> names;
    gCArray<gCString> values;
    if (long r = GetHTTPClientHeaderInfo(names, values, rangeStart))
        return r;
    gCString header;
    if (long r = ConvertHTTPHeaderInfoToString(names, values, header))
        return r;
    // The header text begins with the protocol version, which completes the request line: the path
    // "/a b" gives "GET /a%20b HTTP/1.1", and the Host line follows.
    const std::string request = "GET " + EncodeTarget(CNetText::Bytes(path)) + " " + CNetText::Bytes(header);
    (void)m_mbSendQueue.Resize(0, 0);
    if (long r = QueueDataForSocket(request.data(), long(request.size())))
        return r;
    m_fServer = 0;
    m_fClient = 1;
    return 0;
}

// Keeps the requested name as given and derives a local name that can only be a single file name
// inside the download folder. An empty name stays empty, which later sends the body to memory.
void CHTTPSession::SetFileName(const gCString& name)
{
    m_csRequestedFile = name;
    m_csLocalFileName = name;
    // Names such as "." and ".." refer to folders, so in a name made of dots alone each dot is
    // replaced: ".." becomes "__". An ordinary name like "a.txt" keeps its dot.
    bool dotsOnly = !name.IsEmpty();
    for (long k = 0; k < name.GetLength(); ++k)
        if (name[k] != u'.')
            dotsOnly = false;
    static const char16_t kUnsafe[] = u"*?\\/:";
    std::u16string units(name.c_str(), size_t(name.GetLength()));
    // The 5 is the number of units in kUnsafe without its terminator. Zero units are replaced too,
    // since AppendString would take one for the end of the name.
    for (char16_t& unit : units)
        if (dotsOnly || unit == u'\0' || std::char_traits<char16_t>::find(kUnsafe, 5, unit))
            unit = u'_';
    gCString safe;
    (void)safe.AppendString(units.c_str());
    m_csLocalFileName = safe;
}

long CHTTPSession::GetHTTPClientHeaderInfo(gCArray<gCString>& names, gCArray<gCString>& values,
                                           uint64_t rangeStart)
{
    const gCString empty;
    // Adds to both arrays together, because a name and its value are matched by index alone.
    auto add = [&](const gCString& name, const gCString& value) -> long {
        if (long r = names.Add(name))
            return r;
        return values.Add(value);
    };
    // The version goes first and without a value, as it is the tail of the request line and not a
    // field.
    long r = add(gCString(u"HTTP/") + m_csHTTPVersion, empty);
    if (!r)
        r = add(gCString(u"Host:"), m_csHost);
    if (!r)
        r = add(gCString(u"User-Agent:"), m_csUserAgent);
    // Asks the peer to close after its reply; CloseCallBackProc relies on the close to settle the
    // final state.
    if (!r)
        r = add(gCString(u"Connection:"), gCString(u"close"));
    // The empty value asks for a body without content coding, as the received bytes are stored
    // undecoded.
    if (!r)
        r = add(gCString(u"Accept-Encoding:"), empty);
    // A start of 0 means the whole file and sends no Range line; 1000 gives "bytes=1000-", from
    // that offset to the end.
    if (!r && rangeStart)
    {
        // A 64-bit number has at most 20 digits. to_chars writes no terminator, so the length is
        // passed along.
        char digits[24];
        const auto end = std::to_chars(digits, digits + sizeof digits, rangeStart).ptr;
        r = add(gCString(u"Range:"), gCString(u"bytes=") + CNetText::Text(digits, size_t(end - digits)) + u"-");
    }
    return r;
}

// Appends to the text it is given and does not clear it first. Arrays of different sizes answer 1.
long CHTTPSession::ConvertHTTPHeaderInfoToString(const gCArray<gCString>& names, const gCArray<gCString>& values,
                                                 gCString& text)
{
    if (names.GetSize() != values.GetSize())
        return 1;
    for (long k = 0; k < names.GetSize(); ++k)
    {
        text += names[k];
        // The blank is written only before a value, so the version line ends directly after
        // "HTTP/1.1".
        if (!values[k].IsEmpty())
        {
            text += u" ";
            text += values[k];
        }
        text += u"\r\n";
    }
    // The empty line ends the header.
    text += u"\r\n";
    return 0;
}

// Splits a header into its first line and parallel arrays of names and values. It answers 0 only
// on reaching the empty line; a header that stops earlier answers 1, with the fields read so far
// left in the arrays.
long CHTTPSession::HTTPHeaderConverter(const gCString& text, gCString& firstLine, gCArray<gCString>& names,
                                       gCArray<gCString>& values)
{
    const gCString lineEnd(u"\r\n");
    const gCString blanks(u" \t");
    long end = text.Find(lineEnd, 0);
    if (end < 0)
        return 1;
    firstLine = text.GetLeft(end);
    long start = end + 2;
    for (;;)
    {
        end = text.Find(lineEnd, start);
        if (end < 0)
            return 1;
        const gCString line = text.GetMid(start, end - start);
        start = end + 2;
        if (line.IsEmpty())
            return 0;
        gCString name = line;
        gCString value;
        const long colon = line.Find(gCString(u":"), 0);
        if (colon >= 0)
        {
            name = line.GetLeft(colon);
            value = line.GetMid(colon + 1, line.GetLength() - colon - 1);
        }
        name.Trim(blanks);
        value.Trim(blanks);
        // ClientHTTPLineParser compares with upper-case names, so the peer's spelling of a field
        // name does not matter.
        name.ToUpper();
        if (long r = names.Add(name))
            return r;
        if (long r = values.Add(value))
            return r;
    }
}

long CHTTPSession::QueueDataForSocket(const char* data, long count)
{
    if (count <= 0)
        return 0;
    // The old count is also the offset at which the new bytes begin.
    const unsigned long old = m_mbSendQueue.m_nCount;
    if (!m_mbSendQueue.Resize(old + (unsigned long)(count), 0))
        return 24;
    std::memcpy(m_mbSendQueue.m_pData + old, data, size_t(count));
    return 0;
}

long CHTTPSession::CleanUpAfterOldSession()
{
    const long r = CloseSocket();
    // Set whatever CloseSocket answers, so that Process sends nothing more.
    m_fFinished = 1;
    return r;
}

// ---------------------------------------------------------------------------
// The pump

long CHTTPSession::Process()
{
    if (long r = CTCPSocket::Process())
        return r;
    if (m_fCanSend && !m_fFinished && m_mbSendQueue.m_nCount)
    {
        uint32_t count = uint32_t(m_mbSendQueue.m_nCount);
        if (long r = SendData(&count, &m_mbSendQueue))
        {
            // 27: the socket refused the data; it stays open for the peer to
            // close, and nothing more is sent.
            if (r != 27)
                m_fFinished = 1;
            return r;
        }
        if (m_fServer)
            (void)ServerSendData();
    }
    // The connections this one accepted.
    for (auto& session : m_aSessions)
        (void)session->Process();
    // Runs after the loop, so no session is removed while the list is being walked. One with its
    // close event still flagged stays for another pass, even if its descriptor is already
    // negative.
    std::erase_if(m_aSessions, [](const std::unique_ptr<CHTTPSession>& session) {
        return session->GetDescriptor() < 0 && !session->m_fCloseEvent;
    });
    return 0;
}

long CHTTPSession::ChangeState(eSocketState state)
{
    m_eState = state;
    return 0;
}

long CHTTPSession::ConnectCallBackProc(uint32_t, long)
{
    if (m_eState == kSocketFailed)
        m_fFinished = 1;
    return 0;
}

// Drains the socket and hands each block to the parser that fits the current stage. Reading goes
// on after a parser's error, and unwanted bytes are still read, so nothing is left of the
// delivery.
long CHTTPSession::ReadCallBackProc(uint32_t)
{
    CMemBlockT<char> buffer;
    if (!buffer.Resize(kReadBufferSize, 1))
        return 24;
    // Until nothing is left of the delivery.
    for (;;)
    {
        // Set anew in each round, because ReadData receives the address of the count.
        uint32_t count = kMaxRead;
        if (ReadData(&count, &buffer) == 28 || !count)
            return 0;
        if (count > kMaxRead)
            count = 0;
        // Bytes after the end of what is wanted are dropped.
        const bool wanted = m_fServer ? !m_fInBody && !m_fFinished
                                      : (m_fInBody ? !m_fDownloadComplete : !m_fHeaderReceived && !m_fFinished);
        if (!wanted)
            continue;
        // Consume only moves an offset; the used bytes are really removed here, once per block,
        // before new ones are added.
        if (m_nReceiveStart)
        {
            m_mfReceive.erase(m_mfReceive.begin(), m_mfReceive.begin() + std::ptrdiff_t(m_nReceiveStart));
            m_nReceiveStart = 0;
        }
        m_mfReceive.insert(m_mfReceive.end(), buffer.m_pData, buffer.m_pData + count);
        long r = 0;
        if (m_fServer)
            r = ServerHTTPParser();
        else if (m_fInBody)
        {
            r = StreamDataReceived();
            // 28: a chunk-size line waits for the rest of its bytes.
            if (r == 28)
                r = 0;
        }
        else
            r = ClientHTTPParser();
        if (r)
        {
            // The first error is kept; later ones do not overwrite it.
            m_fFinished = 1;
            if (!m_nError)
                m_nError = r;
        }
    }
}

// Decides the outcome once the peer has closed. A client without an accepted header has failed or
// was refused; with one, the body must be complete to count as finished.
long CHTTPSession::CloseCallBackProc(uint32_t)
{
    m_fFinished = 1;
    if (m_fServer)
        return 0;
    if (!m_fHeaderReceived)
    {
        // A refused reply stays refused; anything else never got going.
        if (m_eState != kSocketRefused)
            ChangeState(kSocketFailed);
        return 0;
    }
    // With an announced length of 1000, a close after 600 bytes is a refusal. A chunked body is
    // judged by its last chunk alone, and one that runs until the close is complete by definition.
    bool complete = m_nTransferred >= m_nTotal;
    if (m_fChunked)
        complete = m_fLastChunk != 0;
    else if (m_fBodyUntilClose)
        complete = true;
    if (!complete)
    {
        CloseOutputFile();
        ChangeState(kSocketRefused);
        return 0;
    }
    // A body in chunks or one that ends with the connection has not been completed during
    // streaming, so that happens here.
    long r = 0;
    if (!m_fDownloadComplete)
        r = DownloadComplete();
    CloseOutputFile();
    if (r)
    {
        ReportError(r, gCString(u"Download finished callback failed."));
        ChangeState(kSocketRefused);
        return 0;
    }
    ChangeState(kSocketFinished);
    return 0;
}

// ---------------------------------------------------------------------------
// The reply

void CHTTPSession::Consume(size_t count)
{
    // The count is limited to what is there. Pointers taken from ReceivedData before this call
    // must not be used after it, as the buffer may be cleared.
    m_nReceiveStart += std::min(count, ReceivedSize());
    if (m_nReceiveStart == m_mfReceive.size())
    {
        m_mfReceive.clear();
        m_nReceiveStart = 0;
    }
}

// Waits with 0 until the whole header has arrived, then checks the status, reads the fields and
// starts the body. Only 200 and 206 are accepted; any other status, redirects included, refuses
// the reply.
long CHTTPSession::ClientHTTPParser()
{
    const char* data = ReceivedData();
    const size_t size = ReceivedSize();
    const char* end = FindText(data, size, "\r\n\r\n", 1);
    if (!end)
        return size > kMaxHeader ? 1 : 0;
    // The 4 takes in the empty line, which HTTPHeaderConverter needs to answer 0.
    const size_t headerSize = size_t(end - data) + 4;
    gCString firstLine;
    gCArray<gCString> names;
    gCArray<gCString> values;
    if (long r = HTTPHeaderConverter(CNetText::Text(data, headerSize), firstLine, names, values))
        return r;
    if (firstLine.GetLeft(4) != gCString(u"HTTP"))
        return 1;
    gCString status = firstLine;
    const gCString space(u" ");
    const long firstSpace = status.Find(space, 0);
    // "HTTP/1.1 206 Partial Content" is cut to "206 Partial Content" and then, at the next space,
    // to "206".
    status = firstSpace < 0 ? gCString() : status.GetMid(firstSpace + 1, status.GetLength() - firstSpace - 1);
    const long secondSpace = status.Find(space, 0);
    const gCString code = secondSpace < 0 ? status : status.GetLeft(secondSpace);
    const int32_t value = code.Int32();
    if (code.IsEmpty() || (value != 200 && value != 206))
    {
        ChangeState(kSocketRefused);
        m_fFinished = 1;
    }
    // The fields are read even for a refused reply, so its type and length are known to the owner.
    for (long k = 0; k < names.GetSize(); ++k)
        (void)ClientHTTPLineParser(names[k], values[k]);
    // After this the buffer starts with the first byte of the body.
    Consume(headerSize);
    if (m_eState == kSocketRefused)
        return 0;
    m_fHeaderReceived = 1;
    // A non-zero answer ends the session before a file is opened or any body byte is taken.
    if (HeaderCallback(names, values))
    {
        m_fFinished = 1;
        return 0;
    }
    // A reply with neither length nor chunks has no body worth taking.
    if (!m_fBodyUntilClose && !m_fChunked && !m_nTotal)
        return 0;
    if (!m_csLocalFileName.IsEmpty() && !m_pOutputFile)
        if (long r = OpenOutputFile())
            return r;
    // Set before streaming, so later deliveries go straight to the body. Bytes that arrived
    // together with the header are handled at once.
    m_fInBody = 1;
    const long r = StreamDataReceived();
    return r == 28 ? 0 : r;
}

long CHTTPSession::ClientHTTPLineParser(const gCString& name, const gCString& value)
{
    if (name == u"CONTENT-TYPE")
        m_csContentType = value;
    else if (name == u"CONTENT-LENGTH")
    {
        // A Content-Range read before holds.
        if (!m_nTotal)
            m_nTotal = ReadUnsigned(value);
    }
    else if (name == u"CONTENT-RANGE")
    {
        // "bytes first-last/total"; a unit written "bytes=" reads the same.
        long split = value.Find(gCString(u" "), 0);
        // "bytes 100-199/1000" gives the unit "bytes" and the range "100-199", so the start is
        // 100, the end 199 and the total 100.
        gCString unit = split < 0 ? value : value.GetLeft(split);
        gCString upper = unit;
        upper.ToUpper();
        if (upper != gCString(u"BYTES"))
        {
            split = value.Find(gCString(u"="), 0);
            unit = split < 0 ? value : value.GetLeft(split);
            upper = unit;
            upper.ToUpper();
        }
        const gCString rest = split < 0 ? gCString() : value.GetMid(split + 1, value.GetLength() - split - 1);
        // Drops a total taken from an earlier Content-Length, so the result does not depend on the
        // order of the two fields when the range is readable.
        m_nRangeStart = m_nRangeEnd = m_nTotal = 0;
        if (upper == gCString(u"BYTES"))
        {
            const long slash = rest.Find(gCString(u"/"), 0);
            const gCString range = slash < 0 ? rest : rest.GetLeft(slash);
            const long dash = range.Find(gCString(u"-"), 0);
            if (dash >= 0)
            {
                m_nRangeStart = ReadUnsigned(range.GetLeft(dash));
                m_nRangeEnd = ReadUnsigned(range.GetMid(dash + 1, range.GetLength() - dash - 1));
                // What this reply carries: the part, not the whole file.
                if (m_nRangeEnd >= m_nRangeStart)
                    m_nTotal = m_nRangeEnd - m_nRangeStart + 1;
            }
        }
    }
    else if (name == u"TRANSFER-ENCODING")
    {
        gCString upper = value;
        upper.ToUpper();
        if (upper == gCString(u"CHUNKED"))
            m_fChunked = 1;
    }
    return 0;
}

long CHTTPSession::HeaderCallback(gCArray<gCString>&, gCArray<gCString>&)
{
    return 0;
}

// Stores the body bytes at hand. With a known length it also completes the download on reaching
// it; a body that ends with the connection is completed by CloseCallBackProc.
long CHTTPSession::StreamDataReceived()
{
    if (!ReceivedSize())
        return 0;
    if (m_fChunked)
        return StreamChunks();
    // With 1000 bytes announced and 900 stored, a block of 150 has 100 written and the other 50
    // dropped.
    size_t count = ReceivedSize();
    // Bytes past the announced length are not part of the body.
    if (!m_fBodyUntilClose && m_nTotal)
        count = size_t(std::min<uint64_t>(count, m_nTotal > m_nTransferred ? m_nTotal - m_nTransferred : 0));
    if (count)
        if (long r = WriteReceivedDataToFile(ReceivedData(), long(count)))
            return r;
    // Takes everything, not just the stored count, so surplus bytes do not remain in the buffer.
    Consume(ReceivedSize());
    m_nTransferred += count;
    if (m_nTransferred >= m_nTotal && !m_fBodyUntilClose && !m_fDownloadComplete)
        return DownloadComplete();
    return 0;
}

// Follows the chunks through members that outlast the call, so a delivery may break off anywhere.
// "5", line break, "hello", line break sets 5 bytes left and a tail of 2, then counts both down to
// 0 before the next size line. It answers 28 while a size line is incomplete and 1 when one cannot
// be read.
long CHTTPSession::StreamChunks()
{
    while (ReceivedSize())
    {
        // Trailer lines after the last chunk are not body.
        if (m_fLastChunk)
        {
            Consume(ReceivedSize());
            return 0;
        }
        // A chunk's bytes go on as they arrive: a peer that announces a
        // chunk larger than it ever sends must not make us hold all it does
        // send.
        if (m_nChunkLeft)
        {
            const size_t count = size_t(std::min<uint64_t>(ReceivedSize(), m_nChunkLeft));
            if (long r = WriteReceivedDataToFile(ReceivedData(), long(count)))
                return r;
            Consume(count);
            m_nChunkLeft -= count;
            m_nTransferred += count;
            continue;
        }
        // The line break that closes a chunk's data.
        if (m_nChunkTail)
        {
            // The two bytes may arrive in separate deliveries, hence a count and not a comparison.
            const size_t count = std::min<size_t>(ReceivedSize(), m_nChunkTail);
            Consume(count);
            m_nChunkTail -= uint32_t(count);
            // The tail is counted as well, so for chunks this number exceeds the body's size;
            // completeness is judged by m_fLastChunk.
            m_nTransferred += count;
            // The zero-sized chunk counts as the last only once its own line break has arrived.
            if (!m_nChunkTail && m_fInLastChunk)
                m_fLastChunk = 1;
            continue;
        }
        const char* data = ReceivedData();
        const size_t size = ReceivedSize();
        const char* lineEnd = FindText(data, size, "\r\n");
        if (!lineEnd)
            return size > kMaxSizeLine ? 1 : 28;
        const char* p = data;
        while (p < lineEnd && (*p == ' ' || *p == '\t' || *p == '\n'))
            ++p;
        uint32_t chunk = 0;
        // Eight hexadecimal digits are the most that fit in 32 bits. Reading stops at the first
        // other character, so "1A;x=1" gives 26.
        const char* digitsEnd = std::min(lineEnd, p + 8);
        const auto [last, error] = std::from_chars(p, digitsEnd, chunk, 16);
        // A size line without a size: the body cannot be followed further.
        if (error != std::errc() || last == p)
            return 1;
        // The 2 covers the line break after the size.
        Consume(size_t(lineEnd - data) + 2);
        m_nChunkLeft = chunk;
        m_nChunkTail = 2;
        m_fInLastChunk = chunk == 0;
    }
    return 0;
}

// Writes to the open file if there is one, otherwise to the body in memory. The memory limit is
// tested before a block is added, so the last block may go past it; a limit of 0 means none.
long CHTTPSession::WriteReceivedDataToFile(const char* data, long count)
{
    if (count <= 0)
        return 0;
    if (m_pOutputFile)
        return m_pOutputFile->WriteBlock(data, count);
    // Past its limit a body in memory takes no more; the bytes still count
    // as received, so the owner sees how large the reply was.
    if (m_nMaxMemoryBody && m_mfBody.GetSize() > m_nMaxMemoryBody)
        return 0;
    return m_mfBody.WriteBlock(data, count);
}

long CHTTPSession::OpenOutputFile()
{
    if (m_csDownloadFolder.IsEmpty())
        return 6;
    gCString path = m_csDownloadFolder;
    // The folder is not empty at this point, so the index of its last unit is valid.
    if (path[path.GetLength() - 1] != u'/')
        path += u"/";
    path += m_csLocalFileName;
    gCFRef ref(path);
    auto file = std::make_unique<gCFile>();
    if (long r = gCFileIO::InitSaveFile(*file, ref, nullptr, 2))
        return r;
    // Stored only after the file was set up, so a failure leaves no output file behind in the
    // session.
    m_pOutputFile = std::move(file);
    return 0;
}

void CHTTPSession::CloseOutputFile()
{
    if (!m_pOutputFile)
        return;
    // Moving the pointer out leaves the member null, which makes a second call do nothing.
    std::unique_ptr<gCFile> file = std::move(m_pOutputFile);
    (void)file->Close();
}

long CHTTPSession::DownloadComplete()
{
    long r = 0;
    if (m_pOutputFile)
    {
        std::unique_ptr<gCFile> file = std::move(m_pOutputFile);
        // The result of closing is passed on, unlike in CloseOutputFile, so a failure at this last
        // step reaches the caller.
        r = file->Close();
    }
    m_fFinished = 1;
    // Makes ReadCallBackProc drop further body bytes and keeps CloseCallBackProc from completing
    // the download again.
    m_fDownloadComplete = 1;
    return r;
}
