/*
 * Exercises the Qt audio service through the platform audio manager, with and without sound
 * devices. A fixture installs the service and puts a manager on top, so that a synthetic tone goes
 * from its source through the manager to the output, and a recording goes from the input into a
 * sink that counts bytes. Tests that need a device, or its absence, skip themselves on other
 * machines. The module tests work without the fixture: one checks in a fresh process when the
 * sound libraries are mapped, the other compares the manager's answers for unusable module paths
 * with those under the null service.
 */
#include <QCoreApplication>
#include <QtGlobal>

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "CAudioRecordSink.h"
#include "CNullAudioService.h"
#include "CPlatformAudioManager.h"
#include "CQtAudioService.h"
#include "CScopedService.h"
#include "CSoundSource.h"
#include "ProcessMaps.h"

namespace
{
// A fifth of a second of a quiet 16-bit mono tone.
class CToneSound : public CSoundSource
{
public:
    CToneSound() : m_aSamples(4410)
    {
        // At 22050 frames a second a step of 0.125 radians gives about 439 Hz, and the peak of
        // 2000 is about 6 % of the 16-bit range.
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
        // A request reaching past the end is cut short: first 4000 with count 1000 gives 410
        // frames, and first 4410 gives 0.
        got = long(std::min<int64_t>(count, int64_t(m_aSamples.size()) - first));
        for (long k = 0; k < got; ++k)
        {
            // The unsigned copy splits negative samples by their bit pattern, low byte first: -2
            // is 0xFFFE and goes out as FE, then FF.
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

    // Atomic because the test polls the count while a recording may be adding to it from another
    // thread.
    std::atomic<int64_t> m_nBytes{0};
};

// Never called: no queue is expected to be made.
class CIdleClient : public CAudioQueueClient
{
public:
    void BufferDone(CAudioQueue&, SAudioBuffer&) override {}
};

// Whether a thread of this process bears the name.
bool HasThreadNamed(const std::string& name)
{
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task"))
    {
        // The kernel ends comm with a newline, which getline drops, and keeps at most 15
        // characters of a name, so a longer one would never match.
        std::string comm;
        std::getline(std::ifstream(task.path() / "comm"), comm);
        if (comm == name)
            return true;
    }
    return false;
}

class CQtAudioServiceTest : public ::testing::Test
{
protected:
    CQtAudioServiceTest() : m_Application(m_nArgc, m_aArgv) {}
    // This body runs before any member is destroyed, so sounds and recordings are aborted while
    // the service is still installed.
    ~CQtAudioServiceTest() override { m_Manager.AbortAll(); }

    // The order of these members matters: QCoreApplication keeps references to argc and argv,
    // which must outlive it, and the manager comes last so that it is destroyed before the service
    // beneath it.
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
    // The clock starts once Play has returned, so the lower bound below is 150 ms, 50 less than
    // the tone lasts. The limit of five seconds turns a sound that never ends into a failure
    // instead of a hang.
    const auto start = std::chrono::steady_clock::now();
    while (m_Manager.Busy(id) && std::chrono::steady_clock::now() - start < std::chrono::seconds(5))
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(m_Manager.Busy(id), 0);
    // Not before it could have been heard.
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(150));
    // A second one aborted part way stops at once.
    const long second = m_Manager.Loop(&tone, -1, 3);
    ASSERT_GE(second, 0);
    // A quarter of one pass of the tone, so the sound must still be busy when it is checked.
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
    // More than the awaited 8192 bytes may have come in before the stop: 12288 would pass both
    // checks, 10000 would fail the second.
    EXPECT_GE(sink.m_nBytes.load(), 8192);
    // Whole buffers only.
    EXPECT_EQ(sink.m_nBytes.load() % 4096, 0);
}

// What the manager answers to a sound played and a recording started.
std::vector<long> ManagerAnswers()
{
    CPlatformAudioManager manager;
    CToneSound tone;
    CCountingSink sink;
    // A braced list is evaluated from left to right, so Busy is asked after Play and before Loop.
    std::vector<long> answers{manager.Play(&tone, 0), manager.Busy(&tone), manager.Loop(&tone, -1, 3)};
    answers.push_back(manager.StartRecording(&sink, 8000, 0, 0));
    answers.push_back(manager.GetRecording() ? manager.GetRecording()->IsRecording() : -1);
    // Leaves time for a block to reach the sink, so that a recording that runs after all would
    // show in the byte count.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    answers.push_back(long(sink.m_nBytes.load()));
    // The tone and the sink are destroyed before the manager, which was declared first, so it has
    // to let go of them here.
    manager.AbortAll();
    return answers;
}

// 0 when the sound libraries are not loaded with the service but with its
// first request, else which of the two failed.
int SoundLoadsOnTheFirstRequest()
{
    int argc = 1;
    char name[] = "test";
    char* argv[] = {name, nullptr};
    QCoreApplication application(argc, argv);
    CQtAudioService service;
    // Code 1: a library was already mapped before anything was asked of the service. Code 2 below
    // means that the first request did not map both, and 3 that the audio thread is missing.
    if (processmaps::IsMapped("libQt6Multimedia") || processmaps::IsMapped("libpigmora_audio"))
        return 1;
    // Whatever the machine's devices, the module answers.
    (void)service.HasOutputDevice();
    if (!processmaps::IsMapped("libQt6Multimedia") || !processmaps::IsMapped("libpigmora_audio"))
        return 2;
    // The module's service runs: its thread is there.
    return HasThreadNamed("Pigmora audio") ? 0 : 3;
}

TEST(CQtAudioServiceModule, TheSoundLibrariesLoadWithTheFirstRequestNotWithTheService)
{
    // In a process of its own, which has loaded nothing for sound before.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The threadsafe style starts the test program anew for the child, where a plain fork would
    // inherit libraries mapped by earlier tests. The exit code carries the result back.
    EXPECT_EXIT(std::_Exit(SoundLoadsOnTheFirstRequest()), ::testing::ExitedWithCode(0), "");
}

TEST(CQtAudioServiceModule, WithoutAUsableModuleThereIsNoSoundAndNothingFails)
{
    int argc = 1;
    char name[] = "test";
    char* argv[] = {name, nullptr};
    QCoreApplication application(argc, argv);
    // A file that is no library, and a library without the module's entry.
    const std::string notALibrary = std::string(PIGMORA_TEST_HOME) + "/tmp/libpigmora_audio.so";
    // The temporary stream closes at the end of this statement, so the file is complete before a
    // service tries to load it.
    std::ofstream(notALibrary) << "not a library\n";
    Dl_info qtCore{};
    // Finds the path of the library that holds qVersion, which gives a genuine library for the
    // last case.
    ASSERT_NE(dladdr(reinterpret_cast<void*>(&qVersion), &qtCore), 0);
    const std::string cases[] = {"", "/nonexistent/libpigmora_audio.so", notALibrary, qtCore.dli_fname};
    std::vector<long> noDevice;
    {
        CNullAudioService none;
        CScopedService<CAudioService> install(&none);
        // The reference answers come from the null service; the check on Play's -1 makes sure that
        // they do describe a machine without sound.
        noDevice = ManagerAnswers();
        ASSERT_EQ(noDevice.front(), -1);
    }
    for (const std::string& path : cases)
    {
        SCOPED_TRACE(path);
        CQtAudioService service(path);
        CScopedService<CAudioService> install(&service);
        CIdleClient client;
        SAudioFormat format;
        EXPECT_FALSE(service.HasOutputDevice());
        EXPECT_FALSE(service.HasInputDevice());
        EXPECT_EQ(service.NewOutputQueue(format, &client), nullptr);
        EXPECT_EQ(service.NewInputQueue(format, &client), nullptr);
        // The manager answers as on a machine without a sound device.
        EXPECT_EQ(ManagerAnswers(), noDevice);
    }
}
} // namespace
