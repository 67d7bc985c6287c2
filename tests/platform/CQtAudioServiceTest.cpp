#include <QCoreApplication>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <thread>
#include <vector>

#include "CAudioRecordSink.h"
#include "CPlatformAudioManager.h"
#include "CQtAudioService.h"
#include "CScopedService.h"
#include "CSoundSource.h"

namespace
{
// A fifth of a second of a quiet 16-bit mono tone.
class CToneSound : public CSoundSource
{
public:
    CToneSound() : m_aSamples(4410)
    {
        for (size_t k = 0; k < m_aSamples.size(); ++k)
            m_aSamples[k] = int16_t(std::lround(2000.0 * std::sin(double(k) * 0.125)));
    }
    long Is16Bit() const override { return 1; }
    long IsStereo() const override { return 0; }
    long GetRate() const override { return 22050; }
    long GetBytesPerFrame() const override { return 2; }
    int64_t GetPlayFrames() override { return int64_t(m_aSamples.size()); }
    long ReadFrames(int64_t first, long count, char* buffer, long& got) override
    {
        got = long(std::min<int64_t>(count, int64_t(m_aSamples.size()) - first));
        for (long k = 0; k < got; ++k)
        {
            const uint16_t v = uint16_t(m_aSamples[size_t(first + k)]);
            buffer[2 * k] = char(v & 0xFF);
            buffer[2 * k + 1] = char(v >> 8);
        }
        return 0;
    }

private:
    std::vector<int16_t> m_aSamples;
};

// Counts what a recording writes.
class CCountingSink : public CAudioRecordSink
{
public:
    long WriteBlock(const void*, int64_t n) override
    {
        m_nBytes += n;
        return 0;
    }
    long GetFilePos(int64_t& position) override
    {
        position = m_nBytes;
        return 0;
    }
    long SetFilePos(int64_t) override { return 0; }

    std::atomic<int64_t> m_nBytes{0};
};

class CQtAudioServiceTest : public ::testing::Test
{
protected:
    CQtAudioServiceTest() : m_Application(m_nArgc, m_aArgv) {}
    ~CQtAudioServiceTest() override { m_Manager.AbortAll(); }

    int m_nArgc = 1;
    char m_aName[5] = "test";
    char* m_aArgv[2] = {m_aName, nullptr};
    QCoreApplication m_Application;
    CQtAudioService m_Service;
    CScopedService<CAudioService> m_Install{&m_Service};
    CPlatformAudioManager m_Manager;
};

TEST_F(CQtAudioServiceTest, WithoutADeviceNoQueueIsMadeAndSoundsEndAtOnce)
{
    if (m_Service.HasOutputDevice())
        GTEST_SKIP() << "this machine has a sound output";
    CToneSound tone;
    EXPECT_EQ(m_Manager.Play(&tone, 0), -1);
    EXPECT_EQ(m_Manager.Busy(&tone), 0);
    m_Manager.GarbageCollection();
    EXPECT_EQ(m_Manager.GetInstanceCount(), 0);
}

TEST_F(CQtAudioServiceTest, ASoundPlaysToItsEndOnTheDevice)
{
    if (!m_Service.HasOutputDevice())
        GTEST_SKIP() << "no sound output on this machine";
    CToneSound tone;
    const long id = m_Manager.Play(&tone, 0);
    ASSERT_GE(id, 0);
    const auto start = std::chrono::steady_clock::now();
    while (m_Manager.Busy(id) && std::chrono::steady_clock::now() - start < std::chrono::seconds(5))
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(m_Manager.Busy(id), 0);
    // Not before it could have been heard.
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(150));
    // A second one aborted part way stops at once.
    const long second = m_Manager.Loop(&tone, -1, 3);
    ASSERT_GE(second, 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(m_Manager.Busy(second), 1);
    m_Manager.Abort(second);
    EXPECT_EQ(m_Manager.GetInstanceCount(), 1);
}

TEST_F(CQtAudioServiceTest, ARecordingTakesSamplesFromTheDevice)
{
    if (!m_Service.HasInputDevice())
        GTEST_SKIP() << "no sound input on this machine";
    CCountingSink sink;
    ASSERT_EQ(m_Manager.StartRecording(&sink, 8000, 0, 0), 0);
    EXPECT_EQ(m_Manager.GetRecording()->IsRecording(), 1);
    const auto start = std::chrono::steady_clock::now();
    while (sink.m_nBytes < 8192 && std::chrono::steady_clock::now() - start < std::chrono::seconds(5))
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(m_Manager.StopRecording(), 0);
    EXPECT_GE(sink.m_nBytes.load(), 8192);
    // Whole buffers only.
    EXPECT_EQ(sink.m_nBytes.load() % 4096, 0);
}
} // namespace
