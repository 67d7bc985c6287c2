#include "ScriptTestSupport.h"

#include <filesystem>
#include <fstream>
#include <iterator>

#include "CAudioService.h"
#include "CHeadlessAudioService.h"
#include "CMemBlock.h"
#include "CVTLApp.h"

namespace
{
// The application as far as voice notes go: its private temporary folder
// (made here, removed after) and its audio manager.
class CVoiceApp : public CVTLApp
{
public:
    CVoiceApp() { EXPECT_EQ(MakeTempFolder(), 0); }
    ~CVoiceApp() override
    {
        std::error_code error;
        std::filesystem::remove_all(TempFolder(), error);
    }
    std::filesystem::path TempFolder() const
    {
        std::string path;
        const gCString text = m_frTempFolder.Reference();
        for (long k = 0; k < text.GetLength(); ++k)
            path += char(text[k]);
        return path;
    }
    // The voice notes' files left in the temporary folder.
    long VoiceFiles() const
    {
        long n = 0;
        std::error_code error;
        for (const auto& entry : std::filesystem::directory_iterator(TempFolder(), error))
            n += entry.path().filename().string().rfind("QKRec_", 0) == 0;
        return n;
    }
};

// An 8000 Hz, 8-bit, mono WAV file of `samples` samples as the audio
// manager writes one: the 44-byte header, then the samples. (No sox on the
// machine that wrote this: the fixture is made here, byte by byte.)
std::string VoiceWav(size_t samples)
{
    std::string bytes;
    const auto u32 = [&bytes](uint32_t v) {
        for (int k = 0; k < 4; ++k)
            bytes += char(v >> (8 * k));
    };
    const auto u16 = [&bytes](uint32_t v) {
        bytes += char(v);
        bytes += char(v >> 8);
    };
    bytes += "RIFF";
    u32(uint32_t(samples + 36));
    bytes += "WAVEfmt ";
    u32(16);
    u16(1);
    u16(1);
    u32(8000);
    u32(8000);
    u16(1);
    u16(8);
    bytes += "data";
    u32(uint32_t(samples));
    for (size_t k = 0; k < samples; ++k)
        bytes += char(128 + int(40.0 * std::sin(double(k) * 0.3)));
    return bytes;
}

std::u16string Units(const std::string& bytes)
{
    std::u16string text;
    for (size_t k = 0; k + 1 < bytes.size(); k += 2)
        text += char16_t(uint8_t(bytes[k]) | uint8_t(bytes[k + 1]) << 8);
    return text;
}

std::vector<std::u16string> Lines(const std::u16string& text)
{
    std::vector<std::u16string> lines;
    size_t start = 0;
    for (size_t end; (end = text.find(u"\r\n", start)) != std::u16string::npos; start = end + 2)
        lines.push_back(text.substr(start, end - start));
    return lines;
}

// The bytes of the data lines (two tabs, then U+2500 + byte).
std::string Decoded(const std::vector<std::u16string>& lines, std::vector<size_t>* sizes = nullptr)
{
    std::string bytes;
    for (const std::u16string& line : lines)
    {
        if (line.size() < 2 || line[0] != u'\t' || line[1] != u'\t' || line.size() == 2 ||
            (line[2] & 0xFF00) != 0x2500)
            continue;
        if (sizes)
            sizes->push_back(line.size() - 2);
        for (size_t k = 2; k < line.size(); ++k)
            bytes += char(line[k] - 0x2500);
    }
    return bytes;
}

class ScriptVoiceTest : public ScriptTest
{
protected:
    ScriptVoiceTest() : m_ScopedAudio(&m_Audio) {}

    // The manager recording into a record file that already holds the
    // lines.
    // With `temporary` set the record file lies in the application's
    // temporary folder, as the recorder's does.
    void Record(CScriptManager& manager, const std::vector<std::u16string>& lines, bool temporary = false)
    {
        m_RecordPath = (temporary ? m_App.TempFolder() : m_Folder) / "QKmx_voice.tmp";
        manager.m_pRecordFileRef = std::make_unique<gCFRef>(Ref(m_RecordPath));
        manager.m_pRecordFile = std::make_unique<gCFile>();
        ASSERT_EQ(manager.m_pRecordFile->Open(manager.m_pRecordFileRef.get(), 0), 0);
        for (const std::u16string& line : lines)
            ASSERT_EQ(manager.m_pRecordFile->WriteString(gCString(line.c_str()), 1), 0);
        manager.SetScriptState(CScriptManager::kStateRecording);
    }
    std::string Bytes(CScriptManager& manager)
    {
        EXPECT_EQ(manager.m_pRecordFile->Flush(), 0);
        const std::string path = Text(manager.m_pRecordFileRef->FileReference());
        std::ifstream in(path, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }
    void Feed(const std::string& wav)
    {
        // The header is the recorder's own; the device gives the samples.
        const std::string samples = wav.substr(44);
        EXPECT_EQ(m_Audio.Feed(samples.data(), int64_t(samples.size())), int64_t(samples.size()));
    }

    CVoiceApp m_App;
    CHeadlessAudioService m_Audio;
    CScopedService<CAudioService> m_ScopedAudio;
    std::filesystem::path m_RecordPath;
};

TEST_F(ScriptVoiceTest, AVoiceNoteBecomesDataLinesOfTwoHundredBytesInsideItsBlock)
{
    struct SRow
    {
        size_t m_nFileBytes;
        std::vector<size_t> m_aLines;
    } rows[] = {{450, {200, 200, 50}}, {400, {200, 200}}, {244, {200, 44}}, {44, {44}}};
    for (const SRow& row : rows)
    {
        SCOPED_TRACE(row.m_nFileBytes);
        CScriptManager manager;
        Record(manager, {u"before"}, true);
        ASSERT_EQ(manager.RecordVoiceAnnotationStart(), 0);
        EXPECT_EQ(m_App.VoiceFiles(), 1);
        const std::string wav = VoiceWav(row.m_nFileBytes - 44);
        Feed(wav);
        ASSERT_EQ(manager.m_AnnotationManager.RecordVoiceAnnotationEnd(0, manager.m_pRecordFile,
                                                                        manager.m_pRecordFileRef),
                  0);
        // Recording goes on in the merged file.
        EXPECT_EQ(manager.ScriptDismissHighlight(), 0);
        const std::vector<std::u16string> lines = Lines(Units(Bytes(manager)));
        ASSERT_EQ(lines.size(), 3 + row.m_aLines.size() + 1);
        EXPECT_EQ(lines[0], u"before");
        EXPECT_NE(lines[1].find(u"CommandID: Audio Annotation\tParamType: BinaryData \tValue: { "),
                  std::u16string::npos);
        std::vector<size_t> sizes;
        EXPECT_EQ(Decoded(lines, &sizes), wav);
        EXPECT_EQ(sizes, row.m_aLines);
        EXPECT_EQ(lines[2 + row.m_aLines.size()], u"\t }\t\t// End of binary block.");
        EXPECT_NE(lines.back().find(u"\tDismissCanvasHighlight()"), std::u16string::npos);
        // The old record file and the WAV are gone.
        EXPECT_FALSE(std::filesystem::exists(m_RecordPath));
        EXPECT_EQ(m_App.VoiceFiles(), 1); // the merged record file
        EXPECT_TRUE(m_Alerts.Shown().empty());
        manager.m_pRecordFile.reset();
        std::filesystem::remove(Text(manager.m_pRecordFileRef->FileReference()));
    }
}

TEST_F(ScriptVoiceTest, AMergeAtTheEndCopiesTheScriptAndNothingAfterTheData)
{
    CScriptManager manager;
    Record(manager, {u"one", u"two"});
    const std::string script = Bytes(manager);
    ASSERT_EQ(manager.m_AnnotationManager.RecordVoiceAnnotationStart(manager.m_pRecordFile.get()), 0);
    EXPECT_EQ(manager.m_AnnotationManager.InsertionPosition(), script.size());
    const std::string wav = VoiceWav(300);
    Feed(wav);
    ASSERT_EQ(manager.m_AnnotationManager.RecordVoiceAnnotationEnd(0, manager.m_pRecordFile,
                                                                    manager.m_pRecordFileRef),
              0);
    const std::string merged = Bytes(manager);
    ASSERT_GT(merged.size(), script.size());
    EXPECT_EQ(merged.substr(0, script.size()), script);
    const std::vector<std::u16string> lines = Lines(Units(merged));
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(Decoded(lines), wav);
    // Ending again, with nothing recorded, changes nothing.
    EXPECT_EQ(manager.m_AnnotationManager.RecordVoiceAnnotationEnd(0, manager.m_pRecordFile,
                                                                    manager.m_pRecordFileRef),
              0);
    EXPECT_EQ(Bytes(manager), merged);
}

TEST_F(ScriptVoiceTest, WithoutAnInputDeviceTheUserIsToldAndTheEmptyBlockStays)
{
    CScriptManager manager;
    Record(manager, {u"before"});
    m_Audio.FailNewQueues(true);
    EXPECT_EQ(manager.RecordVoiceAnnotationStart(), 24);
    ASSERT_EQ(m_Alerts.Shown().size(), 1u);
    EXPECT_FALSE(manager.m_AnnotationManager.Recording());
    EXPECT_EQ(m_App.VoiceFiles(), 0);
    EXPECT_EQ(manager.ScriptDismissNoteBox(3), 0);
    const std::vector<std::u16string> lines = Lines(Units(Bytes(manager)));
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_NE(lines[1].find(u"Audio Annotation"), std::u16string::npos);
    EXPECT_EQ(lines[2], u"\t }\t\t// End of binary block.");
    EXPECT_NE(lines[3].find(u"\tDismissNoteBox(3)"), std::u16string::npos);
}

TEST_F(ScriptVoiceTest, AFailedMergeIsToldAndRecordingGoesOnInTheSameFile)
{
    CScriptManager manager;
    Record(manager, {u"before"});
    ASSERT_EQ(manager.RecordVoiceAnnotationStart(), 0);
    Feed(VoiceWav(100));
    // No temporary folder any more: the merged file cannot be made.
    std::filesystem::remove_all(m_App.TempFolder());
    EXPECT_NE(manager.m_AnnotationManager.RecordVoiceAnnotationEnd(0, manager.m_pRecordFile,
                                                                    manager.m_pRecordFileRef),
              0);
    EXPECT_EQ(m_Alerts.Shown().size(), 1u);
    EXPECT_FALSE(manager.m_AnnotationManager.Recording());
    EXPECT_EQ(manager.ScriptDismissHighlight(), 0);
    const std::vector<std::u16string> lines = Lines(Units(Bytes(manager)));
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0], u"before");
    EXPECT_EQ(lines[2], u"\t }\t\t// End of binary block.");
    EXPECT_NE(lines[3].find(u"DismissCanvasHighlight()"), std::u16string::npos);
}

TEST_F(ScriptVoiceTest, VoiceNotesAndSoundFilesPlayAndOnlyASoundFileStopsThem)
{
    CScriptAnnotationManager annotations;
    const std::string wav = VoiceWav(1000);
    CMemBlock note;
    ASSERT_TRUE(note.Resize((unsigned long)wav.size(), 0));
    std::copy(wav.begin(), wav.end(), reinterpret_cast<char*>(note.m_pData));
    ASSERT_EQ(annotations.PlayAudioNote(note), 0);
    ASSERT_EQ(m_Audio.GetLiveQueueCount(), 1);
    EXPECT_EQ(m_Audio.GetRecord(0).format.nRate, 8000);
    // Only a voice note plays: stopping leaves it playing.
    annotations.StopSound();
    EXPECT_EQ(m_Audio.GetLiveQueueCount(), 1);
    EXPECT_EQ(annotations.NotPlaying(), 1);

    const std::filesystem::path file = m_Folder / "sound.wav";
    std::ofstream(file, std::ios::binary) << wav;
    ASSERT_EQ(annotations.PlaySoundFile(gCString(file.u16string().c_str())), 0);
    EXPECT_EQ(annotations.NotPlaying(), 0);
    EXPECT_EQ(m_Audio.GetLiveQueueCount(), 2);
    annotations.StopSound();
    EXPECT_EQ(m_Audio.GetLiveQueueCount(), 0);
    EXPECT_EQ(annotations.NotPlaying(), 1);

    CMemBlock junk;
    ASSERT_TRUE(junk.Resize(64, 0));
    EXPECT_EQ(annotations.PlayAudioNote(junk), 10);
}
TEST_F(ScriptVoiceTest, AnnotationLinesAreStatementsWithEscapedTextsAndHexColours)
{
    CScriptManager manager;
    Record(manager, {});
    EXPECT_EQ(manager.ScriptNoteBox(gCString(u"hi"), gCPoint(200, 100), gCRPoint(300.0f, 40.5f), 2, 0.75f, 0), 0);
    EXPECT_EQ(manager.ScriptNoteBox(gCString(u"a\"b\\c\td\ne\r%"), gCPoint(1, 2), gCRPoint(3.0f, 4.0f), 1, 0.0f,
                                    -1),
              0);
    EXPECT_EQ(manager.ScriptNoteBox(gCString(), gCPoint(1, 2), gCRPoint(3.0f, 4.0f), 1, 0.0f, 5), 0);
    EXPECT_EQ(manager.ScriptDismissNoteBox(5), 0);
    EXPECT_EQ(manager.ScriptCanvasHighlight(gCRPoint(12.5f, 300.0f), 80.0f, 0xFF000000u), 0);
    EXPECT_EQ(manager.ScriptDismissHighlight(), 0);
    const std::vector<std::u16string> lines = Lines(Units(Bytes(manager)));
    const std::u16string expected[] = {
        u"NoteBox(\"hi\", 200, 100, 300, 40.5, 2, 0.75, 0)",
        u"NoteBox(\"a\\\"b\\\\c\\td\\ne\\r\\%\", 1, 2, 3, 4, 1, 0, -1)",
        u"NoteBox(\"\", 1, 2, 3, 4, 1, 0, 5)",
        u"DismissNoteBox(5)",
        u"CanvasHighlight(12.5, 300, 80, 0x0FF000000)",
        u"DismissCanvasHighlight()",
    };
    ASSERT_EQ(lines.size(), std::size(expected));
    for (size_t k = 0; k < lines.size(); ++k)
    {
        SCOPED_TRACE(k);
        EXPECT_EQ(lines[k].rfind(u"Wait: ", 0), 0u);
        const size_t tab = lines[k].find(u'\t');
        ASSERT_NE(tab, std::u16string::npos);
        EXPECT_EQ(lines[k].substr(tab + 1), expected[k]);
    }
}
} // namespace
