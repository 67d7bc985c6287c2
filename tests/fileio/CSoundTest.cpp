/*
 * Checks CSound and CSoundIO by feeding them WAV bytes, raw samples, streams and resource chunks,
 * then comparing what is held, written, played or recorded with bytes the tests build or read from
 * data files. Tests on the CSoundTest fixture run with an application object and an audio guard in
 * place, so playback ends up in records that can be read back. Such a test starts a sound, calls
 * Pump to let it play, and then looks at the record. The CSoundWithoutApp tests need the opposite
 * state, with no application registered. Zero stands for success in the load and write calls, and
 * many tests pin the exact error number.
 */
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "CSound.h"
#include "CSoundIO.h"
#include "CSoundLock.h"
#include "SoundTestSupport.h"
#include "gCFRef.h"
#include "gCFile.h"
#include "gCFileIO.h"
#include "gCMemFile.h"

namespace
{
// Ends in a slash because file names are appended to it directly.
const std::string kSounds = std::string(PIGMORA_TEST_DATA) + "/fileio/sounds/";

// Copies out the samples held in memory, taking the length from GetDataSize and not from the
// block's own count. A null data pointer gives an empty result, so a sound without samples in
// memory can still be compared.
Bytes SoundBytes(const CSound& sound)
{
    const CMemBlockT<char>& data = sound.GetData();
    const uint8_t* p = reinterpret_cast<const uint8_t*>(data.m_pData);
    return p ? Bytes(p, p + sound.GetDataSize()) : Bytes();
}

// Assembles four bytes with the lowest first, as WAV headers store them. Two neighbouring 16-bit
// fields can be checked in one call: the bytes 01 00 02 00 give 0x00020001, the first field in the
// low half. There is no bounds check, so the caller must know that at + 4 lies within the bytes.
uint32_t Uint32At(const Bytes& bytes, size_t at)
{
    uint32_t v = 0;
    for (int k = 0; k < 4; ++k)
        v |= uint32_t(bytes[at + k]) << (8 * k);
    return v;
}

// A memory file holding the bytes, positioned at the start.
void Fill(gCMemFile& file, const Bytes& bytes)
{
    // An empty vector may have a null data pointer, so nothing is written for it.
    if (!bytes.empty())
    {
        ASSERT_EQ(file.WriteBlock(bytes.data(), int64_t(bytes.size())), 0);
    }
    // The write leaves the position at the end, and a reader starting there would find nothing. A
    // failed ASSERT leaves only this function, so the calling test carries on after recording the
    // failure.
    ASSERT_EQ(file.Rewind(), 0);
}

// Byte k is k * 7 + 3 modulo 256: 3, 10, 17 and so on. As 7 is odd, the values repeat only after
// 256 bytes, so a lost, doubled or shifted byte shows up in a comparison, unless the shift is a
// multiple of 256.
Bytes Pattern(size_t n)
{
    Bytes bytes(n);
    for (size_t k = 0; k < n; ++k)
        bytes[k] = uint8_t(k * 7 + 3);
    return bytes;
}

// Fixture that gives each test its own audio guard and application. Sounds declared inside a test
// body are destroyed before these members, so their destructors still find the application and its
// audio manager.
class CSoundTest : public ::testing::Test
{
protected:
    // Reads WAV bytes into the sound through a memory file.
    long Read(const Bytes& bytes, CSound& sound)
    {
        // The file is gone when this returns, so the sound has to hold its own copy of the samples
        // by then.
        gCMemFile file;
        Fill(file, bytes);
        return CSoundIO::ReadSound(&file, sound);
    }

    // The index counts playbacks in the order they were started within the test, from 0. It is not
    // the id that Play returns.
    Bytes Played(long index) { return ToBytes(m_Guard.m_Audio.GetRecord(index).aBytes); }
    static Bytes ToBytes(const std::vector<char>& chars) { return Bytes(chars.begin(), chars.end()); }

    // Declared before the application, so it is constructed first and destroyed last.
    CAudioGuard m_Guard;
    CSoundTestApp m_App;
};

TEST_F(CSoundTest, ANewSoundIsEmptyAndItsLengthIsInMilliseconds)
{
    // Declaration order matters here: the check on the ids expects next to be constructed directly
    // after sound.
    CSound sound, next;
    EXPECT_EQ(sound.GetType(), 0x61756469u);
    EXPECT_EQ(sound.GetRate(), 22000);
    EXPECT_EQ(sound.GetBytesPerFrame(), 1);
    EXPECT_EQ(sound.Is16Bit(), 0);
    EXPECT_EQ(sound.IsStereo(), 0);
    EXPECT_EQ(sound.GetDataSize(), 0);
    EXPECT_EQ(next.GetSoundID(), sound.GetSoundID() + 1);

    // 22000 frames at 22000 frames a second last 1000 ms.
    ASSERT_EQ(sound.SetSampleCount(22000), 0);
    EXPECT_EQ(sound.SampleTime(), 1000u);
    // 16-bit stereo: the same frames last as long.
    ASSERT_EQ(sound.Create(16, 1, 22000, 22000), 0);
    // 22000 frames of 2 channels with 2 bytes each make 88000 bytes.
    EXPECT_EQ(sound.GetDataSize(), 88000);
    EXPECT_EQ(sound.SampleTime(), 1000u);
    // Long enough to overflow 32-bit arithmetic: 30 minutes at 44100, 16-bit
    // stereo, 317 520 000 bytes. The samples stream from a sparse file whose
    // header claims them, so no memory or disk holds them.
    {
        // The byte count itself fits in 32 bits. The 79 380 000 frames multiplied by 1000 to get
        // milliseconds do not.
        const uint32_t bytes = 44100u * 1800u * 4u;
        CTempFolder folder;
        CWavWriter wav;
        wav.Format(1, 2, 44100, 4, 16).Tag("data").U32(bytes);
        const Bytes header = wav.File();
        WriteFileBytes(folder.Native("long.wav"), header);
        // Extends the file to the size its data chunk claims, since a data chunk reaching past the
        // end of the file would be refused.
        std::filesystem::resize_file(folder.Native("long.wav"), header.size() + bytes);
        gCFile file;
        gCFRef ref(folder.Path("long.wav"));
        ASSERT_EQ(file.Open(&ref, 1), 0);
        CSound streamed;
        ASSERT_EQ(streamed.SetSoundFile(&file), 0);
        EXPECT_EQ(streamed.GetDataSize(), int64_t(bytes));
        EXPECT_EQ(streamed.SampleTime(), 1800000u);
        // Back to samples in memory before the file goes.
        ASSERT_EQ(streamed.Create(8, 0, 22000, 0), 0);
    }
    // A rate of zero must give a length of zero and not a division by zero.
    sound.SetRate(0);
    EXPECT_EQ(sound.SampleTime(), 0u);
}

TEST_F(CSoundTest, FormatChangesKeepTheFramesOrTheBytesAndClearTheSamples)
{
    CSound sound;
    ASSERT_EQ(sound.Create(16, 1, 44100, 10), 0);
    // 10 frames of 4 bytes each.
    EXPECT_EQ(sound.GetDataSize(), 40);
    EXPECT_EQ(SoundBytes(sound), Bytes(40, 0));
    // Nonzero filler, so that the zeros found after the next format change prove that the samples
    // were cleared.
    std::memset(sound.GetData().m_pData, 0x55, 40);

    // A new bit depth keeps the frame count: 10 stereo frames shrink from 4 bytes to 2 each, 20
    // bytes in all.
    ASSERT_EQ(sound.SetBitDepth(8), 0);
    EXPECT_EQ(sound.GetBytesPerFrame(), 2);
    EXPECT_EQ(SoundBytes(sound), Bytes(20, 0));

    // Switching to mono keeps the byte count instead, so the same 20 bytes now make 20 frames of
    // one byte.
    ASSERT_EQ(sound.SetStereo(0), 0);
    EXPECT_EQ(sound.GetBytesPerFrame(), 1);
    EXPECT_EQ(sound.GetDataSize(), 20);

    // 500 ms at 44100 frames a second is 22050 frames, of one byte each in 8-bit mono.
    ASSERT_EQ(sound.SetSampleTime(500), 0);
    EXPECT_EQ(sound.GetDataSize(), 22050);
    EXPECT_EQ(sound.GetData().m_nCount, 22050u);
    // A negative count is refused with an error of its own.
    EXPECT_EQ(sound.SetSampleCount(-1), 6);
}

// Uses plain TEST, because the fixture would create an application.
TEST(CSoundWithoutApp, WhatNeedsTheApplicationRefuses)
{
    // A precondition: an application still registered from an earlier test would make the refusals
    // below meaningless.
    ASSERT_EQ(CAppBase::m_pApp, nullptr);
    CSound sound;
    EXPECT_EQ(sound.SetSampleCount(10), 1);
    EXPECT_EQ(sound.SetSampleTime(10), 1);
    gCFile file;
    EXPECT_EQ(sound.ReadSound(&file), 1);
    EXPECT_EQ(sound.SetSoundFile(&file), 1);
    EXPECT_EQ(sound.GetFromRes(2000, nullptr, nullptr), 1);
    EXPECT_EQ(CSound::CreateFromRes(2000), nullptr);
    EXPECT_EQ(CSound::CreateFromRes(gCString(u"Click")), nullptr);
    // Play and Loop return an id of zero or more when they succeed, so refusal has to be negative.
    EXPECT_EQ(sound.Play(0), -1);
    EXPECT_EQ(sound.Loop(2, 0), -1);
    EXPECT_EQ(sound.Busy(), 0);
    EXPECT_EQ(sound.Abort(3), 0);
    sound.Abort();
    // Reading WAV data sizes the block, which needs the application.
    CWavWriter wav;
    wav.Format(1, 1, 8000, 1, 8).Tag("data").U32(4).Raw(Bytes(4, 1));
    gCMemFile memory;
    Fill(memory, wav.File());
    // The header is valid, so error 1 can only come from the missing application and not from the
    // 17 that a damaged header gives.
    EXPECT_EQ(CSoundIO::ReadSound(&memory, sound), 1);
}

TEST_F(CSoundTest, WritingASixteenBitStereoSoundKeepsWholeFrames)
{
    CSound sound;
    CMemBlockT<char> pcm;
    // One byte more than 250 frames of 4 bytes, so ReadPCM has to drop the last byte and keep
    // 1000.
    ASSERT_TRUE(pcm.Resize(1001, 0));
    const Bytes pattern = Pattern(1001);
    std::memcpy(pcm.m_pData, pattern.data(), 1001);
    ASSERT_EQ(CSoundIO::ReadPCM(pcm, 16, 1, 44100, sound), 0);
    EXPECT_EQ(sound.GetDataSize(), 1000);

    gCMemFile file;
    ASSERT_EQ(CSoundIO::WriteWAV(&file, sound), 0);
    const Bytes wav = MemBytes(file);
    ASSERT_EQ(wav.size(), 1044u);
    EXPECT_EQ(std::string(wav.begin(), wav.begin() + 4), "RIFF");
    // The RIFF size leaves out its own 8-byte header: 1044 - 8 = 1036.
    EXPECT_EQ(Uint32At(wav, 4), 1036u);
    EXPECT_EQ(std::string(wav.begin() + 8, wav.begin() + 16), "WAVEfmt ");
    EXPECT_EQ(Uint32At(wav, 16), 16u);
    // Two 16-bit fields in one read: format tag 1 in the low half, 2 channels in the high half.
    EXPECT_EQ(Uint32At(wav, 20), 1u | (2u << 16));
    EXPECT_EQ(Uint32At(wav, 24), 44100u);
    EXPECT_EQ(Uint32At(wav, 28), 44100u * 4);
    // Again two fields: 4 bytes per frame in the low half, 16 bits per sample in the high half.
    EXPECT_EQ(Uint32At(wav, 32), 4u | (16u << 16));
    EXPECT_EQ(std::string(wav.begin() + 36, wav.begin() + 40), "data");
    EXPECT_EQ(Uint32At(wav, 40), 1000u);
    EXPECT_EQ(Bytes(wav.begin() + 44, wav.end()), Bytes(pattern.begin(), pattern.begin() + 1000));
}

TEST_F(CSoundTest, WrittenWavReadsBackTheSame)
{
    struct SCase
    {
        long bits, stereo, rate;
    };
    for (const SCase& c : {SCase{8, 0, 8000}, SCase{8, 1, 11025}, SCase{16, 0, 22050}, SCase{16, 1, 48000}})
    {
        SCOPED_TRACE(testing::Message() << c.bits << " " << c.stereo);
        CSound sound, back;
        CMemBlockT<char> pcm;
        // 600 bytes divide evenly by the frame sizes used here, 1, 2 and 4, so nothing is trimmed
        // and the whole pattern must come back.
        ASSERT_TRUE(pcm.Resize(600, 0));
        const Bytes pattern = Pattern(600);
        std::memcpy(pcm.m_pData, pattern.data(), 600);
        ASSERT_EQ(CSoundIO::ReadPCM(pcm, c.bits, c.stereo, c.rate, sound), 0);
        gCMemFile file;
        ASSERT_EQ(CSoundIO::WriteSound(&file, sound, 7), 0);
        // Writing leaves the position at the end, so reading needs a rewind first.
        ASSERT_EQ(file.Rewind(), 0);
        ASSERT_EQ(CSoundIO::ReadSound(&file, back), 0);
        EXPECT_EQ(back.Is16Bit(), c.bits == 16);
        EXPECT_EQ(back.IsStereo(), c.stereo);
        EXPECT_EQ(back.GetRate(), c.rate);
        EXPECT_EQ(SoundBytes(back), pattern);
    }
}

// Each .wav has a .raw file beside it holding the bare samples, which gives an expected result
// that does not depend on this program's own writer.
TEST_F(CSoundTest, WavFilesMadeBySoxLoad)
{
    struct SCase
    {
        const char* name;
        long is16Bit, stereo, rate;
    };
    const SCase cases[] = {
        {"u8-mono", 0, 0, 8000},
        {"s16-stereo", 1, 1, 11025},
        {"s16-mono-list", 1, 0, 22050},
        {"u8-stereo-list", 0, 1, 8000},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        CSound sound;
        gCFRef ref(CTempFolder::Text(kSounds + c.name + ".wav"));
        gCFile file;
        ASSERT_EQ(file.Open(&ref, 1), 0);
        ASSERT_EQ(sound.ReadSound(&file), 0);
        EXPECT_EQ(sound.Is16Bit(), c.is16Bit);
        EXPECT_EQ(sound.IsStereo(), c.stereo);
        EXPECT_EQ(sound.GetRate(), c.rate);
        EXPECT_EQ(SoundBytes(sound), ReadFileBytes(kSounds + c.name + ".raw"));
    }
}

TEST_F(CSoundTest, HeadersWithMoreThanTheWrittenFieldsAreRead)
{
    // Eight bytes are a whole number of frames in every case below, so none are trimmed.
    const Bytes samples = Pattern(8);
    struct SCase
    {
        const char* what;
        Bytes wav;
        long is16Bit, stereo;
    };
    std::vector<SCase> cases;
    {
        CWavWriter w;
        w.Format(1, 1, 8000, 2, 16).Tag("fact").U32(4).U32(4).Tag("data").U32(8).Raw(samples);
        cases.push_back({"fact chunk", w.File(), 1, 0});
    }
    {
        CWavWriter w;
        // The last argument sets the size of the format chunk, 2 bytes more than the usual 16. The
        // reader has to skip the extra bytes to find the data chunk.
        w.Format(1, 2, 8000, 4, 16, 18).Tag("data").U32(8).Raw(samples);
        cases.push_back({"18-byte format", w.File(), 1, 1});
    }
    {
        CWavWriter w;
        // With no bit depth given, it has to follow from the block align: 1 byte per frame in one
        // channel means 8 bits.
        w.Format(1, 1, 8000, 1, 0).Tag("data").U32(8).Raw(samples);
        cases.push_back({"bits 0 with block align 1", w.File(), 0, 0});
    }
    {
        // An odd-sized chunk is followed by its pad byte.
        CWavWriter w;
        // The chunk states 5 bytes but 6 follow, the last being the pad. A reader that moved on by
        // 5 would look for the next tag one byte too early.
        w.Format(1, 2, 8000, 2, 8).Tag("LIST").U32(5).Raw(Bytes{'I', 'N', 'F', 'O', 'x', 0});
        w.Tag("junk").U32(2).Raw(Bytes{1, 2}).Tag("data").U32(8).Raw(samples);
        cases.push_back({"odd list chunk and another", w.File(), 0, 1});
    }
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.what);
        CSound sound;
        ASSERT_EQ(Read(c.wav, sound), 0);
        EXPECT_EQ(sound.Is16Bit(), c.is16Bit);
        EXPECT_EQ(sound.IsStereo(), c.stereo);
        EXPECT_EQ(SoundBytes(sound), samples);
    }
}

TEST_F(CSoundTest, DamagedOrUnsupportedHeadersAreRefused)
{
    const Bytes samples = Pattern(8);
    // Builds a complete file around the given format fields, so that a refusal is due to those
    // fields and not to the rest.
    auto body = [&](uint32_t tag, uint32_t channels, uint32_t align, uint32_t bits)
    {
        CWavWriter w;
        w.Format(tag, channels, 8000, align, bits).Tag("data").U32(8).Raw(samples);
        return w.File();
    };
    struct SCase
    {
        const char* what;
        Bytes wav;
    };
    std::vector<SCase> cases = {
        {"floating point", body(3, 1, 4, 32)},
        {"extensible", body(0xFFFE, 2, 4, 16)},
        {"24 bits", body(1, 1, 3, 24)},
        {"three channels", body(1, 3, 3, 8)},
        {"no channels", body(1, 0, 0, 16)},
        {"block align 4 for 16-bit mono", body(1, 1, 4, 16)},
        {"block align 0", body(1, 1, 0, 8)},
        {"channels times bits past 32 bits", body(1, 0xFFFF, 0xFFFF, 0xEFCA)},
    };
    {
        CWavWriter w;
        // Claims 9 bytes of samples where 8 follow.
        w.Format(1, 1, 8000, 1, 8).Tag("data").U32(9).Raw(samples);
        cases.push_back({"data past the end", w.File()});
    }
    {
        CWavWriter w;
        w.Format(1, 1, 8000, 1, 8).Tag("LIST").U32(100).Raw(samples);
        cases.push_back({"a chunk past the end", w.File()});
    }
    {
        CWavWriter w;
        w.Format(1, 1, 8000, 1, 8);
        // Bytes 0 to 3 are the chunk tag, so byte 4 is the low byte of the format chunk's size. It
        // now says 14 instead of 16, while the chunk's contents stay as they were.
        w.m_aBytes[4] = 14;
        w.Tag("data").U32(8).Raw(samples);
        cases.push_back({"short format chunk", w.File()});
    }
    {
        CWavWriter w;
        w.Tag("LIST").U32(4).Tag("INFO").Format(1, 1, 8000, 1, 8).Tag("data").U32(8).Raw(samples);
        cases.push_back({"format not right after WAVE", w.File()});
    }
    {
        Bytes wav = body(1, 1, 1, 8);
        // Byte 4 is the low byte of the RIFF size, so the header now claims more bytes than follow
        // it.
        wav[4] += 5;
        cases.push_back({"RIFF size past the end", wav});
    }
    {
        Bytes wav = body(1, 1, 1, 8);
        std::memcpy(wav.data() + 8, "WAVX", 4);
        cases.push_back({"not WAVE", wav});
    }
    {
        CWavWriter w;
        w.Format(1, 1, 8000, 1, 8).Tag("LIST").U32(0);
        cases.push_back({"no data chunk", w.File()});
    }
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.what);
        CSound sound;
        EXPECT_EQ(Read(c.wav, sound), 17);
    }

    CSound sound;
    // These bytes do not spell RIFF either, yet the result is 17 and not the 10 expected below for
    // a wrong signature. A file that is too short is therefore reported before its signature is
    // judged.
    EXPECT_EQ(Read(Bytes(19, 'R'), sound), 17);
    Bytes notRiff = body(1, 1, 1, 8);
    std::memcpy(notRiff.data(), "RIFX", 4);
    EXPECT_EQ(Read(notRiff, sound), 10);
    // An empty block counts as a damaged file too.
    CMemBlock block;
    EXPECT_EQ(CSoundIO::ReadSound(block, sound), 17);
}

TEST_F(CSoundTest, OnlyWholeFramesAreHeld)
{
    // 7 bytes of 16-bit stereo data: one frame and a piece.
    CWavWriter w;
    // The extra zero is the pad byte after the odd-sized chunk and is not part of the samples.
    w.Format(1, 2, 8000, 4, 16).Tag("data").U32(7).Raw(Pattern(7)).Raw(Bytes{0});
    CSound sound;
    ASSERT_EQ(Read(w.File(), sound), 0);
    EXPECT_EQ(SoundBytes(sound), Bytes(Pattern(4)));
    // The block itself is cut to whole frames, not just the size the sound reports.
    EXPECT_EQ(sound.GetData().m_nCount, 4u);

    // Raw samples of a depth the sound cannot hold are held as 8-bit.
    CMemBlockT<char> pcm;
    ASSERT_TRUE(pcm.Resize(5, 1));
    // Held as 8-bit stereo, a frame takes 2 bytes, so 5 bytes leave 2 frames, or 4 bytes.
    ASSERT_EQ(CSoundIO::ReadPCM(pcm, 4, 1, 8000, sound), 0);
    EXPECT_EQ(sound.GetBytesPerFrame(), 2);
    EXPECT_EQ(sound.GetDataSize(), 4);
    // No samples read no samples.
    CMemBlockT<char> none;
    // Empty input succeeds and replaces the samples held from the call before.
    EXPECT_EQ(CSoundIO::ReadPCM(none, 16, 0, 8000, sound), 0);
    EXPECT_EQ(sound.GetDataSize(), 0);
}

TEST_F(CSoundTest, ASoundInMemoryPlaysThroughTheApplicationsManager)
{
    CSound sound;
    ASSERT_EQ(Read(ReadFileBytes(kSounds + "s16-stereo.wav"), sound), 0);
    const long id = sound.Play(0);
    ASSERT_GE(id, 0);
    EXPECT_EQ(sound.Busy(), 1);
    // Plays what has been started, so afterwards the record is complete and the sound is no longer
    // busy.
    m_Guard.m_Audio.Pump();
    EXPECT_EQ(Played(0), ReadFileBytes(kSounds + "s16-stereo.raw"));
    EXPECT_EQ(sound.Busy(), 0);

    // Changing the samples stops playback first.
    ASSERT_GE(sound.Loop(-1, 0), 0);
    ASSERT_GE(sound.Play(0), 0);
    // Includes the first playback, which is over but still in the manager's list, besides the loop
    // and the second play.
    EXPECT_EQ(m_App.Audio().GetInstanceCount(), 3);
    CSound other;
    ASSERT_EQ(other.SetSampleCount(20000), 0);
    ASSERT_GE(other.Play(0), 0);
    // Must remove this sound's instances and leave the one belonging to the other sound, as the
    // next checks confirm.
    ASSERT_EQ(sound.SetSampleCount(5), 0);
    ASSERT_EQ(m_App.Audio().GetInstanceCount(), 1);
    EXPECT_EQ(m_App.Audio().GetInstance(0)->GetSound(), &other);
    EXPECT_EQ(sound.Busy(), 0);
    EXPECT_EQ(other.Busy(), 1);
    other.Zero();
    EXPECT_EQ(m_App.Audio().GetInstanceCount(), 0);

    // So does its end.
    {
        // Destroyed at the end of the scope while its playback is still pending. An instance left
        // in the manager would keep a pointer to a sound that no longer exists.
        CSound passing;
        ASSERT_EQ(passing.SetSampleCount(100000), 0);
        ASSERT_GE(passing.Play(0), 0);
    }
    EXPECT_EQ(m_App.Audio().GetInstanceCount(), 0);
}

TEST_F(CSoundTest, StreamedSoundsPlayEveryWholeFrame)
{
    // A WAV file streamed from a memory file.
    gCMemFile wav;
    // Playback reads from this stream while pumping, so it has to outlive the sound's use of it.
    Fill(wav, ReadFileBytes(kSounds + "u8-stereo-list.wav"));
    CSound streamed;
    ASSERT_EQ(CSoundIO::SetSoundFile(&wav, streamed), 0);
    EXPECT_EQ(streamed.GetSoundFile(), &wav);
    EXPECT_EQ(streamed.GetDataSize(), 320);
    // The file has 402 bytes and ends with its 320 bytes of samples, so they start at 82. The list
    // chunk accounts for the distance beyond a plain 44-byte header.
    EXPECT_EQ(streamed.GetDataStart(), 402 - 320);
    ASSERT_GE(m_App.Audio().Play(&streamed, 0), 0);
    m_Guard.m_Audio.Pump();
    EXPECT_EQ(Played(0), ReadFileBytes(kSounds + "u8-stereo-list.raw"));

    // Raw samples played until the stream ends, the last partial buffer and
    // nothing of a partial frame included.
    const Bytes raw = Pattern(3 * 4096 + 1001);
    gCMemFile pcm;
    Fill(pcm, raw);
    CSound toEnd;
    ASSERT_EQ(CSoundIO::SetSoundFilePCM(pcm, toEnd, 1, 0, 8000), 0);
    // -1 means that no length is set and playback runs until the stream ends.
    EXPECT_EQ(toEnd.GetPlayFrames(), -1);
    const long id = m_App.Audio().Play(&toEnd, 0);
    ASSERT_GE(id, 0);
    m_Guard.m_Audio.Pump();
    EXPECT_EQ(Played(1), Bytes(raw.begin(), raw.end() - 1));
    EXPECT_EQ(m_App.Audio().Busy(id), 0);
    EXPECT_GE(m_Guard.m_Audio.GetRecord(1).nFlushes, 1);

    // A WAV file on disk: its samples are not in memory.
    gCFRef ref(CTempFolder::Text(kSounds + "s16-mono-list.wav"));
    gCFile file;
    ASSERT_EQ(file.Open(&ref, 1), 0);
    CSound fromDisk;
    ASSERT_EQ(fromDisk.SetSoundFile(&file), 0);
    {
        // Locking a streamed sound still attaches to it but yields no data pointer, so users of
        // the lock must test m_pData. Unlock detaches it.
        CSoundLock lock(fromDisk);
        EXPECT_EQ(lock.m_pData, nullptr);
        EXPECT_EQ(lock.m_pSound, &fromDisk);
        lock.Unlock();
        EXPECT_EQ(lock.m_pSound, nullptr);
    }
    gCMemFile out;
    // Writing takes its samples from memory, so a sound streamed from disk is refused.
    EXPECT_EQ(CSoundIO::WriteWAV(&out, fromDisk), 5);
    ASSERT_GE(fromDisk.Play(0), 0);
    m_Guard.m_Audio.Pump();
    EXPECT_EQ(Played(2), ReadFileBytes(kSounds + "s16-mono-list.raw"));
    m_App.Audio().AbortAll();
}

TEST_F(CSoundTest, TheClickOfTheResourceFileLoadsByIdAndByName)
{
    CRootsGuard roots(CTempFolder::Text(std::string(PIGMORA_BUILT_RESOURCES) + "/../"), gCString());
    // The file has to be open before SetupIndex can build the index that lookups by id and name go
    // through.
    ASSERT_EQ(gCFileIO::InitLoadFile(m_App.m_File, gCString(u"Resources:system.grf"), 1, 0), 0);
    ASSERT_EQ(m_App.m_Index.SetupIndex(&m_App.m_File), 0);
    const Bytes wav = ReadFileBytes(std::string(PIGMORA_RESOURCE_SOURCES) + "/sounds/click.wav");
    // Keeps begin() + 44 below within range. The comparison relies on this file having a plain
    // 44-byte header with the samples running to the end.
    ASSERT_GT(wav.size(), 44u);

    // The caller owns the sound returned and has to delete it; a null result means it could not be
    // created.
    CSound* byID = CSound::CreateFromRes(2000);
    ASSERT_NE(byID, nullptr);
    EXPECT_EQ(byID->GetResourceID(), 2000);
    EXPECT_EQ(Units(byID->GetName()), u"Click");
    EXPECT_EQ(byID->Is16Bit(), 1);
    EXPECT_EQ(byID->IsStereo(), 0);
    EXPECT_EQ(byID->GetRate(), 22050);
    EXPECT_EQ(SoundBytes(*byID), Bytes(wav.begin() + 44, wav.end()));
    delete byID;

    CSound byName;
    ASSERT_EQ(byName.GetFromRes(gCString(u"Click"), nullptr, nullptr), 0);
    EXPECT_EQ(byName.GetResourceID(), 2000);
    EXPECT_EQ(byName.GetDataSize(), int64_t(wav.size() - 44));
    EXPECT_EQ(CSound::CreateFromRes(2001), nullptr);
}

TEST(CSoundWithoutApp, AGivenResourceFileIsSearchedWithoutTheApplication)
{
    ASSERT_EQ(CAppBase::m_pApp, nullptr);
    CWavWriter wav;
    wav.Format(1, 1, 8000, 1, 8).Tag("data").U32(4).Raw(Bytes(4, 1));
    CBytesWriter data;
    // The resource holds a 4-byte length followed by the WAV file itself.
    data.Int32(int32_t(wav.File().size()));
    data.Raw(wav.File());
    CBytesWriter grf;
    grf.Version(1);
    grf.Chunk(kTagAudi, 7, u"Beep", data.m_aBytes);
    CTempFolder folder;
    WriteFileBytes(folder.Native("beep.grf"), grf.m_aBytes);
    gCFile file;
    gCFRef ref(folder.Path("beep.grf"));
    ASSERT_EQ(file.Open(&ref, 1), 0);

    CSound sound;
    // 22 is the result for an id the file does not contain.
    EXPECT_EQ(sound.GetFromRes(8, &file, nullptr), 22);
    // The block is found; sizing its samples is what needs the application.
    EXPECT_EQ(sound.GetFromRes(gCString(u"Beep"), &file, nullptr), 1);
    // The id is set once the resource is found, so it remains even though loading the samples
    // failed.
    EXPECT_EQ(sound.GetResourceID(), 7);
}

TEST_F(CSoundTest, AResourceWhoseLengthIsWrongIsReported)
{
    CTempFolder folder;
    CBytesWriter grf;
    grf.Version(1);
    // The length claims 1000 bytes, but the chunk ends right after it.
    grf.Chunk(kTagAudi, 7, u"Short", Int32Bytes(1000));
    WriteFileBytes(folder.Native("short.grf"), grf.m_aBytes);
    ASSERT_EQ(m_App.OpenResources(folder.Path("short.grf"), false), 0);

    CSound sound;
    EXPECT_EQ(sound.GetFromRes(7, nullptr, nullptr), 23);
    // Has to be an ASSERT, because the next line reads the first alert.
    ASSERT_EQ(m_Guard.m_Alerts.Shown().size(), 1u);
    EXPECT_NE(Units(m_Guard.m_Alerts.Shown()[0].message).find(u"Sound load size failed."), std::u16string::npos);
    EXPECT_EQ(sound.GetFromRes(8, nullptr, nullptr), 22);
}

TEST_F(CSoundTest, ARecordingGoesIntoAStream)
{
    gCMemFile file;
    // Records 8-bit mono at 8000, as the expected header below shows.
    ASSERT_EQ(m_App.Audio().StartRecording(&file, 8000, 0, 0), 0);
    const Bytes recorded = Pattern(5000);
    EXPECT_EQ(m_Guard.m_Audio.Feed(recorded.data(), int64_t(recorded.size())), 5000);
    EXPECT_EQ(m_App.Audio().StopRecording(), 0);
    // A WAV file: its header with both sizes filled in, then the samples.
    CWavWriter wav;
    wav.Tag("WAVE").Format(1, 1, 8000, 1, 8).Tag("data").U32(5000).Raw(recorded);
    Bytes expected;
    CWavWriter head;
    // The RIFF size counts what follows it: 4 bytes for WAVE, 24 for the format chunk, 8 for the
    // data chunk's header and the 5000 samples.
    head.Tag("RIFF").U32(5000 + 36);
    expected = head.m_aBytes;
    expected.insert(expected.end(), wav.m_aBytes.begin(), wav.m_aBytes.end());
    EXPECT_EQ(MemBytes(file), expected);

    // A stream that refuses writes stops the recording, which is reported.
    CTempFolder folder;
    WriteFileBytes(folder.Native("locked.wav"), Bytes());
    gCFRef ref(folder.Path("locked.wav"));
    gCFile locked;
    ASSERT_EQ(locked.Open(&ref, 1), 0);
    // Starting succeeds even though the file cannot be written; the error appears once samples
    // have been fed.
    ASSERT_EQ(m_App.Audio().StartRecording(&locked, 8000, 0, 0), 0);
    m_Guard.m_Audio.Feed(recorded.data(), int64_t(recorded.size()));
    EXPECT_NE(m_App.Audio().GetRecording()->GetError(), 0);
    // The failure is reported to the user here. StopRecording still returns the error afterwards
    // but must not show a second alert.
    m_App.Audio().GarbageCollection();
    EXPECT_EQ(m_Guard.m_Alerts.Shown().size(), 1u);
    EXPECT_NE(m_App.Audio().StopRecording(), 0);
    EXPECT_EQ(m_Guard.m_Alerts.Shown().size(), 1u);
}
} // namespace
