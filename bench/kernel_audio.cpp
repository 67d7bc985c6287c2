#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "CPlatformAudioManager.h"
#include "CSoundSource.h"

namespace
{
// A second of sound in memory, of the given layout.
class CBenchSound : public CSoundSource
{
public:
    CBenchSound(bool is16Bit, bool stereo) : m_f16Bit(is16Bit), m_fStereo(stereo)
    {
        m_aBytes.resize(size_t(44100 * GetBytesPerFrame()));
        for (size_t k = 0; k < m_aBytes.size(); ++k)
            m_aBytes[k] = char(k * 31 % 256);
    }
    long Is16Bit() const override { return m_f16Bit; }
    long IsStereo() const override { return m_fStereo; }
    long GetRate() const override { return 44100; }
    long GetBytesPerFrame() const override { return (m_f16Bit ? 2 : 1) * (m_fStereo ? 2 : 1); }
    int64_t GetPlayFrames() override { return int64_t(m_aBytes.size()) / GetBytesPerFrame(); }
    long ReadFrames(int64_t first, long count, char* buffer, long& got) override
    {
        got = long(std::min<int64_t>(count, GetPlayFrames() - first));
        std::memcpy(buffer, m_aBytes.data() + first * GetBytesPerFrame(), size_t(got * GetBytesPerFrame()));
        return 0;
    }

private:
    bool m_f16Bit, m_fStereo;
    std::vector<char> m_aBytes;
};

// The buffer fill the audio thread runs for every 4096 bytes played: at the
// sound's own pitch (a copy) and at other notes (linear resampling), looping
// without end.
void FillBuffer(benchmark::State& state)
{
    CBenchSound sound(state.range(1) == 16, state.range(2) != 0);
    CPlatformAudioManager::CPlaybackInstance instance(&sound, -1, CMusic::ENote(state.range(0)));
    char buffer[CPlatformAudioManager::CPlaybackInstance::kBufferBytes];
    int64_t bytes = 0;
    for (auto _ : state)
    {
        bytes += instance.LoadBuffer(buffer);
        benchmark::DoNotOptimize(buffer);
    }
    state.SetBytesProcessed(bytes);
}
BENCHMARK(FillBuffer)
    ->ArgNames({"note", "bits", "stereo"})
    ->Args({0, 16, 1})
    ->Args({7, 16, 1})
    ->Args({-12, 16, 1})
    ->Args({0, 8, 0})
    ->Args({5, 8, 0});
} // namespace
