// HTTP replies as a server sends them, to a session that keeps the body in
// memory: the first byte chooses the size of the pieces the reply arrives
// in; the header is parsed once it is whole, and the body, plain or in
// chunks, taken as it comes. A body never holds more than the reply
// carried, nor more than its announced length; the same bytes are also
// split as a header of their own.
#include <cstdlib>

#include "CHTTPSession.h"
#include "CNetText.h"
#include "FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static CFuzzApp app;
    if (size < 1)
        return 0;
    const size_t piece = size_t(data[0] & 0x7F) * 8 + 1;
    const bool untilClose = data[0] & 0x80;
    ++data;
    --size;
    {
        gCString firstLine;
        gCArray<gCString> names, values;
        if (CHTTPSession::HTTPHeaderConverter(CNetText::Text(reinterpret_cast<const char*>(data), long(size)),
                                              firstLine, names, values) == 0 &&
            names.GetSize() != values.GetSize())
            std::abort();
    }
    CHTTPSession session;
    session.m_fClient = 1;
    session.m_fBodyUntilClose = untilClose;
    for (size_t at = 0; at < size && !session.m_fFinished; at += piece)
    {
        const size_t n = size - at < piece ? size - at : piece;
        session.m_mfReceive.insert(session.m_mfReceive.end(), data + at, data + at + n);
        const long r = session.m_fHeaderReceived ? session.StreamDataReceived() : session.ClientHTTPParser();
        if (r != 0 && r != 28)
            break;
    }
    const uint64_t body = session.m_mfBody.GetSize();
    if (body > size)
        std::abort();
    if (session.m_fHeaderReceived && !session.m_fChunked && !untilClose && session.m_nTotal &&
        body > session.m_nTotal)
        std::abort();
    return 0;
}
