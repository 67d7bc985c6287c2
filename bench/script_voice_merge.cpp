#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "CAudioService.h"
#include "CHeadlessAudioService.h"
#include "CNativePath.h"
#include "CScopedService.h"
#include "CScriptManager.h"
#include "CVTLApp.h"

namespace
{
// The application with its private temporary folder, where voice notes
// and the merged record file go.
class CBenchApp : public CVTLApp
{
public:
    CBenchApp() { (void)MakeTempFolder(); }
    ~CBenchApp() override
    {
        std::error_code error;
        std::filesystem::remove_all(CNativePath::FromString(m_frTempFolder.Reference()), error);
    }
    std::filesystem::path Folder() const { return CNativePath::FromString(m_frTempFolder.Reference()); }
};
} // namespace

// A 30-second voice note (240,000 bytes at 8000 Hz, 8 bits, mono) merged
// into the middle of a 1 MB record file: the script copied in 10,000-byte
// pieces around 1,200 data lines of 200 bytes. The author waits for it when
// the note ends.
static void BM_ScriptVoiceNoteMerge(benchmark::State& state)
{
    CBenchApp app;
    CHeadlessAudioService audio;
    CScopedService<CAudioService> installed(&audio);
    const std::filesystem::path record = app.Folder() / "QKmx_bench.tmp";
    const std::string samples(240000, char(0x80));
    const gCString line(u"Wait: 0.500s\tEvType: Command\tCommandID: Bench\tParamType: int32\tValue: { 1 }");
    for (auto _ : state)
    {
        state.PauseTiming();
        CScriptManager manager;
        const std::u16string path = record.u16string();
        manager.m_pRecordFileRef = std::make_unique<gCFRef>(gCString(path.c_str()));
        manager.m_pRecordFile = std::make_unique<gCFile>();
        if (manager.m_pRecordFile->Open(manager.m_pRecordFileRef.get(), 2))
        {
            state.SkipWithError("no record file");
            break;
        }
        for (int k = 0; k < 3500; ++k)
            (void)manager.m_pRecordFile->WriteString(line, 1);
        if (manager.RecordVoiceAnnotationStart())
        {
            state.SkipWithError("no voice note");
            break;
        }
        for (int k = 0; k < 3500; ++k)
            (void)manager.m_pRecordFile->WriteString(line, 1);
        (void)audio.Feed(samples.data(), int64_t(samples.size()));
        state.ResumeTiming();
        if (manager.m_AnnotationManager.RecordVoiceAnnotationEnd(0, manager.m_pRecordFile,
                                                                 manager.m_pRecordFileRef))
        {
            state.SkipWithError("the merge failed");
            break;
        }
        state.PauseTiming();
        const std::string merged = CNativePath::FromString(manager.m_pRecordFileRef->FileReference());
        manager.m_pRecordFile.reset();
        std::filesystem::remove(merged);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_ScriptVoiceNoteMerge)->Unit(benchmark::kMillisecond);
