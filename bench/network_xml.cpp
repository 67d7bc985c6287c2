// Reading a long XML stream: a document of about the given size, made of
// small stanzas under one stream element, fed to the parser in pieces of the
// given size, each stanza dropped once closed as a stream reader does. The
// input is consumed by an offset, so the time grows with the size alone,
// also when everything arrives in one piece.
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>

#include "CXMLParser.h"

namespace
{
std::string StreamDocument(size_t size)
{
    std::string text = "<?xml version='1.0'?><stream:stream xmlns='jabber:client' id='s1'>";
    for (size_t n = 0; text.size() < size; ++n)
        text += "<message from=\"a@example.net/home\" to=\"b@example.net\" id=\"m" + std::to_string(n) +
                "\" type=\"chat\"><body>Caf\xC3\xA9 at four &amp; the stars &lt;3</body></message>\n";
    return text;
}

long DropClosedStanza(CXMLParser*, CXMLSection* element, long& keep, void*)
{
    keep = element->m_pParent && element->m_pParent->m_pParent ? 0 : 1;
    return 0;
}

void BM_StreamedDocument(benchmark::State& state)
{
    const std::string document = StreamDocument(size_t(state.range(0)));
    const size_t piece = size_t(state.range(1));
    CMemBlockT<char> block;
    for (auto _ : state)
    {
        CXMLParser parser;
        parser.m_pTagCloseProc = DropClosedStanza;
        for (size_t start = 0; start < document.size(); start += piece)
        {
            const size_t n = std::min(piece, document.size() - start);
            (void)block.Resize(n + 2, 0);
            std::memcpy(block.m_pData, document.data() + start, n);
            if (parser.XMLReceived(block, n))
                state.SkipWithError("the document did not parse");
        }
        benchmark::DoNotOptimize(parser.m_pRootDocument);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(document.size()));
}
BENCHMARK(BM_StreamedDocument)
    ->Args({2'500'000, 4096})
    ->Args({5'000'000, 4096})
    ->Args({10'000'000, 4096})
    ->Args({10'000'000, 64000})
    ->Args({10'000'000, 10'000'000})
    ->Unit(benchmark::kMillisecond);
} // namespace
