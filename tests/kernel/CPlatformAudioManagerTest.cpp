/*
 * Exercises playback and recording through CPlatformAudioManager against a headless audio service,
 * whose queues are moved on by the tests themselves. For playback a test calls Play or Loop, lets
 * Pump consume the queued buffers and compares the bytes kept in the newest queue record with
 * those of the in-memory sound. Recording runs the other way: Feed supplies input, and the manager
 * passes it to a CMemorySink that holds the bytes. Finished and failed sounds stay listed until
 * GarbageCollection, so many tests check the state both before and after that call.
 */
#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "AppDouble.h"
#include "CAlertService.h"
#include "CAudioRecordSink.h"
#include "CHeadlessAlertService.h"
#include "CHeadlessAudioService.h"
#include "CMusic.h"
#include "CPlatformAudioManager.h"
#include "CScopedService.h"
#include "CSoundSource.h"
#include "FailingMemory.h"

namespace
{
using Samples = std::vector<char>;
using CInstance = CPlatformAudioManager::CPlaybackInstance;

// A sound held in memory; by default its bytes count 0, 1, 2, ... modulo 251
// so that any misplaced frame shows.
class CMemorySound : public CSoundSource
{
public:
    // The byte count is frames times sample size times channels, so 5000 frames of 16-bit stereo
    // take 20000 bytes.
    CMemorySound(long frames, bool is16Bit, bool stereo, long rate = 8000)
        : m_f16Bit(is16Bit), m_fStereo(stereo), m_nRate(rate),
          m_aBytes(size_t(frames * (is16Bit ? 2 : 1) * (stereo ? 2 : 1)))
    {
        // 251 does not divide the 4096-byte buffer size: the byte at offset 4096 is 80, not 0, so
        // a buffer that is repeated or skipped changes the result.
        for (size_t k = 0; k < m_aBytes.size(); ++k)
            m_aBytes[k] = char(k % 251);
    }

    // 16-bit mono frames of the given values.
    explicit CMemorySound(const std::vector<int16_t>& values) : CMemorySound(long(values.size()), true, false)
    {
        // The delegated constructor has already sized the vector, and each value now replaces two
        // pattern bytes, low byte first: 300 is stored as 0x2C, 0x01.
        for (size_t k = 0; k < values.size(); ++k)
        {
            m_aBytes[2 * k] = char(uint16_t(values[k]) & 0xFF);
            m_aBytes[2 * k + 1] = char(uint16_t(values[k]) >> 8);
        }
    }

    long Is16Bit() const override { return m_f16Bit; }
    long IsStereo() const override { return m_fStereo; }
    long GetRate() const override { return m_nRate; }
    long GetBytesPerFrame() const override { return (m_f16Bit ? 2 : 1) * (m_fStereo ? 2 : 1); }
    int64_t GetPlayFrames() override { return int64_t(m_aBytes.size()) / GetBytesPerFrame(); }
    // A request is cut to the frames that remain: with 10 frames, asking for 5 from frame 8 gives
    // got = 2. Reading from the end gives got = 0 and still returns 0, so the end of the sound
    // shows in the count and not in the return value.
    long ReadFrames(int64_t first, long count, char* buffer, long& got) override
    {
        const int64_t frames = GetPlayFrames();
        got = long(std::max<int64_t>(0, std::min<int64_t>(count, frames - first)));
        std::memcpy(buffer, m_aBytes.data() + first * GetBytesPerFrame(), size_t(got * GetBytesPerFrame()));
        return 0;
    }

    // `times` passes of the whole sound.
    Samples Repeated(int times) const
    {
        Samples all;
        for (int k = 0; k < times; ++k)
            all.insert(all.end(), m_aBytes.begin(), m_aBytes.end());
        return all;
    }

    long m_f16Bit, m_fStereo, m_nRate;
    Samples m_aBytes;
};

// Reads little-endian pairs and drops an odd last byte. Each byte passes through uint8_t first,
// because a negative char would spread its sign into the high byte: 0x90, 0x01 must give 0x0190,
// which is 400.
std::vector<int16_t> Int16s(const Samples& bytes)
{
    std::vector<int16_t> values;
    for (size_t k = 0; k + 1 < bytes.size(); k += 2)
        values.push_back(int16_t(uint16_t(uint8_t(bytes[k]) | (uint8_t(bytes[k + 1]) << 8))));
    return values;
}

// A sink over a byte vector; it can refuse writes after a number of them.
class CMemorySink : public CAudioRecordSink
{
public:
    long WriteBlock(const void* bytes, int64_t n) override
    {
        // A negative limit never refuses. With a limit of 1 the first write succeeds and later
        // ones return 16, leaving the bytes and the position as they were.
        if (m_nFailAfter >= 0 && m_nWrites >= m_nFailAfter)
            return 16;
        ++m_nWrites;
        const char* p = static_cast<const char*>(bytes);
        // The vector grows only when a write passes its end, so after a seek backwards a write
        // replaces bytes in place and keeps what follows. The header test depends on this.
        if (m_nPosition + n > int64_t(m_aBytes.size()))
            m_aBytes.resize(size_t(m_nPosition + n));
        std::memcpy(m_aBytes.data() + m_nPosition, p, size_t(n));
        m_nPosition += n;
        return 0;
    }
    long GetFilePos(int64_t& position) override
    {
        position = m_nPosition;
        return 0;
    }
    long SetFilePos(int64_t position) override
    {
        m_nPosition = position;
        return 0;
    }

    Samples m_aBytes;
    int64_t m_nPosition = 0;
    long m_nWrites = 0;
    long m_nFailAfter = -1;
};

// Assembles the value low byte first whatever the byte order of the host: 0x94, 0x17, 0, 0 gives
// 6036.
uint32_t Uint32At(const Samples& bytes, size_t at)
{
    uint32_t v = 0;
    for (int k = 0; k < 4; ++k)
        v |= uint32_t(uint8_t(bytes[at + k])) << (8 * k);
    return v;
}

class CPlatformAudioManagerTest : public ::testing::Test
{
protected:
    // This body runs before any member is destroyed, so the queues are given up while the audio
    // service is still alive and installed.
    ~CPlatformAudioManagerTest() override { m_Manager.AbortAll(); }

    // Needs at least one queue, since a count of 0 would ask for index -1. The record comes back
    // by value, so a test calls this again after Pump or Feed to see the new state.
    CHeadlessAudioService::SQueueRecord Last() const { return m_Audio.GetRecord(m_Audio.GetQueueCount() - 1); }

    // The order of the members matters: the services must exist before they are installed, and
    // both before the manager. Destruction runs in reverse, so the manager goes first and the
    // services last.
    CHeadlessAudioService m_Audio;
    CHeadlessAlertService m_Alerts;
    CScopedService<CAudioService> m_InstallAudio{&m_Audio};
    CScopedService<CAlertService> m_InstallAlerts{&m_Alerts};
    CPlatformAudioManager m_Manager;
};

TEST(CMusic, TwelveSemitonesAreAnOctave)
{
    // The multiplier is 2 to the power of semitones / 12, so 7 semitones give about 1.4983. Zero
    // is compared exactly, the others within float rounding.
    EXPECT_EQ(CMusic::FrequencyMultiplier(0), 1.0f);
    EXPECT_FLOAT_EQ(CMusic::FrequencyMultiplier(12), 2.0f);
    EXPECT_FLOAT_EQ(CMusic::FrequencyMultiplier(-12), 0.5f);
    EXPECT_FLOAT_EQ(CMusic::FrequencyMultiplier(7), 1.4983071f);
}

TEST_F(CPlatformAudioManagerTest, ATenFrameSoundPlaysEveryFrameAndThenFinishes)
{
    CMemorySound sound(10, false, false, 11025);
    const long id = m_Manager.Play(&sound, 0);
    ASSERT_GE(id, 0);
    EXPECT_EQ(m_Manager.Busy(&sound), 1);
    EXPECT_EQ(m_Manager.Busy(id), 1);
    const auto queued = Last();
    EXPECT_EQ(queued.format.nRate, 11025);
    EXPECT_EQ(queued.format.nChannels, 1);
    EXPECT_EQ(queued.format.nBits, 8);
    // The whole sound fits the first buffer, which is the last.
    EXPECT_EQ(queued.nEnqueued, 1);
    // One start is expected although the sound fills only one of the buffers.
    EXPECT_EQ(queued.nStarts, 1);
    EXPECT_GE(queued.nFlushes, 1);

    m_Audio.Pump();
    EXPECT_EQ(Last().aBytes, sound.Repeated(1));
    // Finished but not collected: no longer busy, still listed.
    EXPECT_EQ(m_Manager.Busy(&sound), 0);
    EXPECT_EQ(m_Manager.Busy(id), 0);
    EXPECT_EQ(m_Manager.GetInstanceCount(), 1);
    // Collection removes the instance and disposes of its queue, yet the service keeps the record,
    // so Last() can still be read.
    m_Manager.GarbageCollection();
    EXPECT_EQ(m_Manager.GetInstanceCount(), 0);
    EXPECT_TRUE(Last().fDisposed);
}

TEST_F(CPlatformAudioManagerTest, LongSoundsGoThroughBothBuffersInOrder)
{
    struct SCase
    {
        long frames;
        bool is16Bit, stereo;
    };
    // The lengths fall on different sides of the 4096-byte buffers: 4097 frames of 16-bit mono are
    // 8194 bytes, two full buffers and one frame more, while a single 8-bit stereo frame is just 2
    // bytes.
    for (const SCase& c : {SCase{5000, true, true}, SCase{9001, false, false}, SCase{4097, true, false},
                           SCase{1, false, true}, SCase{2, true, true}})
    {
        SCOPED_TRACE(c.frames);
        CMemorySound sound(c.frames, c.is16Bit, c.stereo);
        ASSERT_GE(m_Manager.Play(&sound, 0), 0);
        m_Audio.Pump();
        const auto played = Last();
        EXPECT_EQ(played.aBytes, sound.Repeated(1));
        for (uint32_t size : played.aBuffers)
            EXPECT_LE(size, CInstance::kBufferBytes);
        EXPECT_EQ(m_Manager.Busy(&sound), 0);
        // The sound is destroyed at the end of this pass, so the instance that still refers to it
        // is removed first.
        m_Manager.AbortAll();
    }
}

TEST_F(CPlatformAudioManagerTest, LoopPlaysItsPassesAndAPassStartsANewBufferWhenLittleRoomIsLeft)
{
    CMemorySound tiny(10, false, false);
    // The count is the total number of passes, not the repeats after the first: 3 gives 30 bytes.
    ASSERT_GE(m_Manager.Loop(&tiny, 3, 0), 0);
    m_Audio.Pump();
    EXPECT_EQ(Last().aBytes, tiny.Repeated(3));
    EXPECT_EQ(m_Manager.Busy(&tiny), 0);

    // 16-bit stereo: a pass that ends with more than 3072 bytes filled
    // leaves fewer than 256 frames of room, and the next pass takes the next
    // buffer; with more room it follows in the same one.
    struct SCase
    {
        long frames;
        std::vector<uint32_t> buffers;
    };
    // 800 frames fill 3200 bytes and leave 896, room for 224 frames, so the second pass takes a
    // new buffer. 700 frames fill 2800 and leave 1296, room for 324, so the second pass puts 1296
    // bytes there and its other 1504 in the next buffer.
    const SCase cases[] = {
        {800, {3200, 3200}},
        {700, {4096, 1504}},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.frames);
        CMemorySound sound(c.frames, true, true);
        ASSERT_GE(m_Manager.Loop(&sound, 2, 0), 0);
        m_Audio.Pump();
        EXPECT_EQ(Last().aBuffers, c.buffers);
        EXPECT_EQ(Last().aBytes, sound.Repeated(2));
    }
}

TEST_F(CPlatformAudioManagerTest, AnEndlessLoopPlaysUntilAborted)
{
    CMemorySound sound(300, true, false);
    const long id = m_Manager.Loop(&sound, -1, 0);
    ASSERT_GE(id, 0);
    // A loop count of -1 keeps queueing buffers, so Pump is given a limit and must reach it.
    EXPECT_EQ(m_Audio.Pump(50), 50);
    EXPECT_EQ(m_Manager.Busy(id), 1);
    const Samples played = Last().aBytes;
    ASSERT_GE(played.size(), sound.m_aBytes.size() * 10);
    // Pumping may stop in the middle of a pass, so only the first ten passes of 600 bytes are
    // compared.
    EXPECT_EQ(Samples(played.begin(), played.begin() + long(sound.m_aBytes.size()) * 10), sound.Repeated(10));

    m_Manager.Abort(id);
    EXPECT_EQ(m_Manager.GetInstanceCount(), 0);
    EXPECT_TRUE(Last().fStopped);
    EXPECT_TRUE(Last().fDisposed);
    EXPECT_EQ(m_Audio.Pump(), 0);
}

TEST_F(CPlatformAudioManagerTest, AbortOfASoundRemovesEveryInstanceOfItAndOnlyThose)
{
    CMemorySound sound(5000, true, false), other(5000, true, false);
    const long first = m_Manager.Play(&sound, 0);
    const long kept = m_Manager.Play(&other, 0);
    const long second = m_Manager.Loop(&sound, -1, 0);
    EXPECT_NE(first, second);
    // Ids are handed out one after another across all sounds; the instance of the other sound took
    // the number in between.
    EXPECT_EQ(second, first + 2);
    ASSERT_EQ(m_Manager.GetInstanceCount(), 3);

    m_Manager.Abort(&sound);
    ASSERT_EQ(m_Manager.GetInstanceCount(), 1);
    // The list closes up after a removal, so the instance that was at index 1 is now at index 0.
    EXPECT_EQ(m_Manager.GetInstance(0)->GetID(), kept);
    EXPECT_EQ(m_Manager.Busy(&sound), 0);
    EXPECT_EQ(m_Manager.Busy(&other), 1);
    EXPECT_EQ(m_Audio.GetLiveQueueCount(), 1);
}

TEST_F(CPlatformAudioManagerTest, AFailedQueueGivesMinusOneAndGoesAtTheNextCollection)
{
    CMemorySound sound(5000, false, false);
    // Each pass sets all three switches, so exactly one step fails at a time: making the queue,
    // enqueueing a buffer or starting.
    for (int failure = 0; failure < 3; ++failure)
    {
        SCOPED_TRACE(failure);
        m_Audio.FailNewQueues(failure == 0);
        m_Audio.FailEnqueue(failure == 1);
        m_Audio.FailStart(failure == 2);
        EXPECT_EQ(m_Manager.Play(&sound, 0), -1);
        ASSERT_EQ(m_Manager.GetInstanceCount(), 1);
        EXPECT_EQ(m_Manager.Busy(&sound), 0);
        // The failed instance is still listed here, but it must not be found as busy under the -1
        // that Play returned.
        EXPECT_EQ(m_Manager.Busy(-1), 0);
        m_Manager.GarbageCollection();
        EXPECT_EQ(m_Manager.GetInstanceCount(), 0);
    }
    EXPECT_EQ(m_Audio.GetLiveQueueCount(), 0);
}

TEST_F(CPlatformAudioManagerTest, WithoutADeviceEverySoundEndsAtOnce)
{
    // Installing null hides the fixture's headless service behind the built-in one until this
    // scope ends.
    CScopedService<CAudioService> noDevice(nullptr);
    CMemorySound sound(100, false, false);
    EXPECT_EQ(m_Manager.Play(&sound, 0), -1);
    EXPECT_EQ(m_Manager.Busy(&sound), 0);
    CMemorySink sink;
    // Starting reports success and leaves a recording object that is not running, so a caller must
    // ask IsRecording to learn whether samples will come.
    EXPECT_EQ(m_Manager.StartRecording(&sink, 8000, 0, 0), 0);
    EXPECT_EQ(m_Manager.GetRecording()->IsRecording(), 0);
    EXPECT_EQ(m_Manager.StopRecording(), 0);
    EXPECT_TRUE(sink.m_aBytes.empty());
}

TEST_F(CPlatformAudioManagerTest, AnEmptySoundFinishesAtOnce)
{
    CMemorySound sound(0, true, true);
    const long id = m_Manager.Play(&sound, 0);
    // Unlike a failed queue, an empty sound gets a valid id; it is simply finished already, with
    // nothing for Pump to take.
    EXPECT_GE(id, 0);
    EXPECT_EQ(m_Manager.Busy(id), 0);
    EXPECT_EQ(m_Audio.Pump(), 0);
    m_Manager.GarbageCollection();
    EXPECT_EQ(m_Manager.GetInstanceCount(), 0);
}

TEST_F(CPlatformAudioManagerTest, WithoutMemoryNothingStarts)
{
    CMemorySound sound(100, false, false);
    {
        // The sound is built before this point because its vector needs memory. The sink inside
        // starts with an empty vector and is never written to.
        CFailingMemory failing;
        EXPECT_EQ(m_Manager.Play(&sound, 0), -1);
        CMemorySink sink;
        EXPECT_EQ(m_Manager.StartRecording(&sink, 8000, 0, 0), 24);
    }
    // Here no instance is listed at all, whereas a queue failure leaves one for the next
    // collection.
    EXPECT_EQ(m_Manager.GetInstanceCount(), 0);
    EXPECT_EQ(m_Audio.GetQueueCount(), 0);
}

TEST_F(CPlatformAudioManagerTest, AnotherPitchResamplesInsteadOfPlayingSilence)
{
    std::vector<int16_t> ramp;
    for (int k = 0; k < 1000; ++k)
        ramp.push_back(int16_t(k * 20));
    CMemorySound sound(ramp);

    // An octave up: every other frame, half as many.
    ASSERT_GE(m_Manager.Play(&sound, 12), 0);
    m_Audio.Pump();
    std::vector<int16_t> up = Int16s(Last().aBytes);
    ASSERT_NEAR(double(up.size()), 500.0, 2.0);
    // Output frame k is source frame 2k, held at the last frame, 999. The values rise by 20 per
    // source frame, so up[3] is frame 6, or 120.
    for (size_t k = 0; k < up.size(); ++k)
        ASSERT_EQ(up[k], int16_t(std::min<size_t>(2 * k, 999) * 20)) << k;

    // An octave down: twice as many, the new frames half way between.
    ASSERT_GE(m_Manager.Play(&sound, -12), 0);
    m_Audio.Pump();
    std::vector<int16_t> down = Int16s(Last().aBytes);
    ASSERT_NEAR(double(down.size()), 2000.0, 2.0);
    // Odd output frames are the mean of their two neighbours: down[3] lies between 20 and 40 and
    // is 30. The last two frames are left out, as the exact length may differ slightly.
    for (size_t k = 0; k + 2 < down.size(); ++k)
        ASSERT_EQ(down[k], int16_t(std::min<size_t>(k, 1998) * 10)) << k;
    EXPECT_EQ(m_Manager.Busy(&sound), 0);

    // 8-bit stereo keeps its channels apart.
    CMemorySound stereo(600, false, true);
    // Each channel is constant, so interpolation within a channel returns the same value, while
    // any mixing of the two would give something between 10 and 200.
    for (size_t k = 0; k < stereo.m_aBytes.size(); k += 2)
    {
        stereo.m_aBytes[k] = char(10);
        stereo.m_aBytes[k + 1] = char(200);
    }
    ASSERT_GE(m_Manager.Play(&stereo, 5), 0);
    m_Audio.Pump();
    const Samples bytes = Last().aBytes;
    // Keeps the loop below from passing merely because little or nothing was played.
    ASSERT_GT(bytes.size(), 200u);
    for (size_t k = 0; k < bytes.size(); k += 2)
    {
        ASSERT_EQ(uint8_t(bytes[k]), 10);
        ASSERT_EQ(uint8_t(bytes[k + 1]), 200);
    }
}

TEST_F(CPlatformAudioManagerTest, AbortWhileTheAudioThreadPlaysIsSafe)
{
    CMemorySound sound(3000, true, true);
    std::atomic<bool> stop{false};
    // From here to the join only EXPECT is used: an ASSERT would return from the test, and
    // destroying a thread that is still joinable ends the process.
    std::thread audio(
        [&]
        {
            while (!stop)
                if (!m_Audio.Pump(1))
                    std::this_thread::yield();
        });
    for (int round = 0; round < 20; ++round)
    {
        // The pitch runs through -1, 0 and 1, so both resampled and unchanged playback are
        // interrupted.
        const long looping = m_Manager.Loop(&sound, -1, round % 3 - 1);
        m_Manager.Play(&sound, 0);
        std::this_thread::sleep_for(std::chrono::microseconds(200));
        EXPECT_EQ(m_Manager.Busy(looping), 1);
        m_Manager.Abort(looping);
        // The single play is not aborted in this round; it is collected once it has finished, or
        // removed by AbortAll at the end.
        m_Manager.GarbageCollection();
    }
    // The audio thread is still pumping during this call and is told to stop only afterwards, so
    // the removal of everything also overlaps with playback.
    m_Manager.AbortAll();
    stop = true;
    audio.join();
    EXPECT_EQ(m_Audio.GetLiveQueueCount(), 0);
}

TEST_F(CPlatformAudioManagerTest, ARecordingWithoutHeaderKeepsItsRawSamples)
{
    CMemorySink sink;
    ASSERT_EQ(m_Manager.StartRecording(&sink, 8000, 0, 0), 0);
    const auto input = Last();
    EXPECT_TRUE(input.fInput);
    EXPECT_EQ(input.format.nRate, 8000);
    EXPECT_EQ(input.format.nChannels, 1);
    EXPECT_EQ(input.format.nBits, 8);

    Samples recorded(10000);
    for (size_t k = 0; k < recorded.size(); ++k)
        recorded[k] = char(k * 13 % 256);
    EXPECT_EQ(m_Audio.Feed(recorded.data(), int64_t(recorded.size())), int64_t(recorded.size()));
    // Feed hands over the last, partly filled buffer too: 10000 is 4096 + 4096 + 1808, and the
    // total is complete before the recording is stopped.
    EXPECT_EQ(Last().aBuffers, (std::vector<uint32_t>{4096, 4096, 1808}));
    EXPECT_EQ(m_Manager.GetRecording()->GetTotal(), 10000);
    EXPECT_EQ(m_Manager.StopRecording(), 0);
    EXPECT_EQ(m_Manager.GetRecording(), nullptr);
    EXPECT_TRUE(Last().fStopped);
    // Nothing was patched into the samples.
    EXPECT_EQ(sink.m_aBytes, recorded);
    EXPECT_EQ(sink.m_nPosition, 10000);
}

TEST_F(CPlatformAudioManagerTest, ARecordingWithHeaderHasItsSizesFilledIn)
{
    CMemorySink sink;
    // The stream already holds 5 bytes, so the sizes must be filled in relative to where the
    // recording began and not at the start of the stream.
    sink.m_aBytes.assign(5, 'x');
    sink.m_nPosition = 5;
    ASSERT_EQ(m_Manager.StartRecording(&sink, 22050, 1, 1), 0);
    // The caller writes the header after StartRecording and before any samples arrive, so that it
    // comes first in the stream.
    ASSERT_EQ(m_Manager.GetRecording()->WriteWaveHeader(22050, 1, 1), 0);
    Samples recorded(6000, 'a');
    m_Audio.Feed(recorded.data(), int64_t(recorded.size()));
    // A second recording stops and completes the first.
    CMemorySink next;
    ASSERT_EQ(m_Manager.StartRecording(&next, 8000, 0, 0), 0);

    ASSERT_EQ(sink.m_aBytes.size(), 5u + 44 + 6000);
    EXPECT_EQ(std::memcmp(sink.m_aBytes.data() + 5, "RIFF", 4), 0);
    // The RIFF size leaves out its own first 8 bytes: 44 + 6000 - 8 = 6036.
    EXPECT_EQ(Uint32At(sink.m_aBytes, 9), 6036u);
    EXPECT_EQ(std::memcmp(sink.m_aBytes.data() + 13, "WAVEfmt ", 8), 0);
    EXPECT_EQ(Uint32At(sink.m_aBytes, 5 + 24), 22050u);
    EXPECT_EQ(Uint32At(sink.m_aBytes, 5 + 28), 22050u * 4);
    // Two 16-bit fields are read as one value: 4 bytes per frame in the low half and 16 bits per
    // sample in the high half.
    EXPECT_EQ(Uint32At(sink.m_aBytes, 5 + 32), 4u | (16u << 16));
    EXPECT_EQ(std::memcmp(sink.m_aBytes.data() + 5 + 36, "data", 4), 0);
    EXPECT_EQ(Uint32At(sink.m_aBytes, 5 + 40), 6000u);
    // The stream is left where the recording ended.
    EXPECT_EQ(sink.m_nPosition, int64_t(sink.m_aBytes.size()));
}

TEST_F(CPlatformAudioManagerTest, AFailedWriteStopsTheRecordingAndIsReportedOnce)
{
    CMemorySink sink;
    sink.m_nFailAfter = 1;
    ASSERT_EQ(m_Manager.StartRecording(&sink, 8000, 0, 0), 0);
    Samples recorded(4096 * 4, 'r');
    // The first buffer is written and queued again, the second fails; the
    // buffer still queued fills, and then no buffer is left to take more.
    EXPECT_EQ(m_Audio.Feed(recorded.data(), int64_t(recorded.size())), 3 * 4096);
    EXPECT_EQ(m_Audio.GetPendingBuffers(), 0);
    EXPECT_EQ(sink.m_aBytes.size(), 4096u);
    EXPECT_EQ(m_Manager.GetRecording()->IsRecording(), 0);
    EXPECT_EQ(m_Manager.GetRecording()->GetError(), 16);
    // The failure is only stored while samples are being delivered; the alert waits for
    // GarbageCollection.
    EXPECT_TRUE(m_Alerts.Shown().empty());

    m_Manager.GarbageCollection();
    ASSERT_EQ(m_Alerts.Shown().size(), 1u);
    m_Manager.GarbageCollection();
    // Stopping still returns the stored error, but the user has been told already and no second
    // alert appears.
    EXPECT_EQ(m_Manager.StopRecording(), 16);
    EXPECT_EQ(m_Alerts.Shown().size(), 1u);
}
} // namespace
