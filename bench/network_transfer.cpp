// Decoding what arrives: an HTTP reply with a chunked 50 MB body fed to the
// client session in 64000-byte deliveries, and 10000 small framed messages
// reassembled by the application socket. Neither touches a real socket: the
// deliveries go in through the socket's data callback.
#include <benchmark/benchmark.h>

#include <string>

#include "AppDouble.h"
#include "CHTTPSession.h"
#include "CNetText.h"
#include "CTCPAppSocket.h"

namespace
{
// Both inputs are built outside the timed loops, so the figures cover decoding alone. Each pass
// constructs a fresh receiver, pushes the bytes through DataDelivered, then checks the result:
// body length and end flag for the session, message count for the socket. A mismatch marks the run
// as failed.
constexpr size_t kBodySize = 50u * 1000u * 1000u;
constexpr size_t kChunk = 8192;
constexpr size_t kDelivery = 64000;

const std::string& ChunkedReply()
{
    static const std::string reply = [] {
        std::string text = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n";
        // Room for 12 extra bytes per chunk is enough: a full chunk adds 8, "2000\r\n" before the
        // data and "\r\n" after it.
        text.reserve(kBodySize + kBodySize / kChunk * 12 + 64);
        char line[16];
        for (size_t done = 0; done < kBodySize; done += kChunk)
        {
            // The last chunk is short: 6103 full chunks hold 49,995,776 bytes, which leaves 4224.
            const size_t n = std::min(kChunk, kBodySize - done);
            text.append(line, size_t(std::snprintf(line, sizeof line, "%zx\r\n", n)));
            text.append(n, char('a' + done % 26));
            text += "\r\n";
        }
        text += "0\r\n\r\n";
        return text;
    }();
    return reply;
}

void BM_ChunkedReply(benchmark::State& state)
{
    const std::string& reply = ChunkedReply();
    for (auto _ : state)
    {
        CHTTPSession session;
        session.m_csHost = gCString(u"localhost");
        if (session.InitialiseDownload(gCString(u"/f"), gCString(), gCString(), 0))
            state.SkipWithError("no request");
        for (size_t at = 0; at < reply.size(); at += kDelivery)
            session.DataDelivered(reply.data() + at, std::min(kDelivery, reply.size() - at));
        // The length alone would not show that the terminating zero-size chunk was decoded too.
        if (session.m_mfBody.GetSize() != kBodySize || !session.m_fLastChunk)
            state.SkipWithError("body not whole");
        benchmark::DoNotOptimize(session.m_nTransferred);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kBodySize));
}
BENCHMARK(BM_ChunkedReply)->Unit(benchmark::kMillisecond);

class CCountingApp : public CAppDouble
{
public:
    long NetMessageReceived(CNetInfo*, uint32_t, gCMemFile*) override
    {
        ++m_nCount;
        return 0;
    }
    long m_nCount = 0;
};

void BM_FrameReassembly(benchmark::State& state)
{
    std::string stream;
    // Appends the value low byte first, whatever the host's byte order.
    auto word = [&](uint32_t value) {
        for (int k = 0; k < 4; ++k)
            stream += char(value >> (8 * k));
    };
    for (uint32_t k = 0; k < 10000; ++k)
    {
        // Sizes run from 0 to 60, so empty bodies occur and frames span 20 to 80 bytes. The first
        // delivery ends 30 bytes into frame 1280, which the socket must carry over.
        const uint32_t size = k % 61;
        word(CTCPAppSocket::kMarker1);
        word(k);
        word(CTCPAppSocket::kMarker2);
        word(size);
        word(CTCPAppSocket::kMarker3);
        stream.append(size, char(k));
    }
    CCountingApp app;
    for (auto _ : state)
    {
        // The app outlives the passes, so its count must restart for the check below.
        app.m_nCount = 0;
        CTCPAppSocket socket;
        for (size_t at = 0; at < stream.size(); at += kDelivery)
            socket.DataDelivered(stream.data() + at, std::min(kDelivery, stream.size() - at));
        if (app.m_nCount != 10000)
            state.SkipWithError("frames lost");
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * 10000);
}
BENCHMARK(BM_FrameReassembly)->Unit(benchmark::kMillisecond);
} // namespace
