/*
 * Checks the text and the files that recording produces. A test starts a recording on a manager,
 * flushes its record file through Written and either compares raw bytes or splits them with Lines,
 * so the layout is held to the character. CPaintingBackbone describes a painting only if the test
 * sets one, which decides what the header holds. Further tests cover the choice of a temporary
 * file name and the life of the record file over pause, resume, stop and the next start. Files
 * whose paths are noted in m_aMade are removed when the test ends.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "CProjectInfo.h"
#include "MessageIds.h"
#include "ScriptTestSupport.h"

namespace
{
// A backbone that describes the painting when the test gives one.
class CPaintingBackbone : public CRecordingModule
{
public:
    long ProcessData(uint32_t id, const void* data, int64_t value, long flag) override
    {
        // Here value carries the address of the pointer to fill; with no painting set, null is
        // written. The base class sees the request in either case and gives the result.
        if (id == msgGetProjectInfo && !flag && value)
            *reinterpret_cast<CProjectInfo**>(value) = m_pProject;
        return CRecordingModule::ProcessData(id, data, value, flag);
    }
    // Borrowed: the painting must outlive the recording that asks for it.
    CProjectInfo* m_pProject = nullptr;
};

class ScriptRecordTest : public ScriptTest
{
protected:
    ScriptRecordTest() : m_ScopedPainting(&m_Painting) {}
    ~ScriptRecordTest() override
    {
        std::error_code error;
        for (const std::filesystem::path& path : m_aMade)
            std::filesystem::remove(path, error);
    }
    static std::string Bytes(const std::filesystem::path& path)
    {
        std::ifstream in(path, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }
    static std::vector<std::u16string> Lines(const std::string& bytes)
    {
        std::u16string text;
        // The first two bytes are the mark. The casts keep a byte such as 0xFF from being widened
        // as -1, which would set every bit above it.
        for (size_t k = 2; k + 1 < bytes.size(); k += 2)
            text += char16_t(uint8_t(bytes[k]) | uint8_t(bytes[k + 1]) << 8);
        std::vector<std::u16string> lines;
        size_t start = 0;
        // Text after the last line end is dropped, so a line in the result is known to have been
        // written with its line end.
        for (size_t end; (end = text.find(u"\r\n", start)) != std::u16string::npos; start = end + 2)
            lines.push_back(text.substr(start, end - start));
        return lines;
    }
    std::filesystem::path RecordPath(CScriptManager& manager)
    {
        const std::filesystem::path path = Text(manager.m_pRecordFileRef->FileReference());
        m_aMade.push_back(path);
        return path;
    }
    // What the record file holds so far.
    std::string Written(CScriptManager& manager)
    {
        EXPECT_EQ(manager.m_pRecordFile->Flush(), 0);
        return Bytes(RecordPath(manager));
    }
    // Declared before the scope object that holds its address, so it exists before the scope
    // begins and goes only after the scope has ended.
    CPaintingBackbone m_Painting;
    CScopedBackboneModule m_ScopedPainting;
    std::vector<std::filesystem::path> m_aMade;
};

TEST_F(ScriptRecordTest, ANewRecordFileStartsWithTheMarkTheBannerAndTheBlocks)
{
    CScriptManager manager;
    ASSERT_EQ(manager.StartRecording(0), 0);
    EXPECT_EQ(manager.State(), CScriptManager::kStateRecording);
    EXPECT_EQ(m_UI.States(), (std::vector<int64_t>{1}));
    const std::string bytes = Written(manager);
    ASSERT_GE(bytes.size(), 8u);
    EXPECT_EQ(bytes.substr(0, 8), std::string("\xFF\xFE\x2F\x00\x2F\x00\x3D\x00", 8));
    const std::vector<std::u16string> lines = Lines(bytes);
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines[0], u"//" + std::u16string(75, u'='));
    EXPECT_EQ(lines[2], u"//" + std::u16string(28, u' ') + u"Pigmora Script File.");
    const size_t third = bytes.find(std::string("\x2E\x00\x0D\x00\x0A\x00", 6));
    // The mark takes 2 bytes, and two lines of 77 characters with their line ends take 316. The
    // full stop is the 50th character of the third line, 98 bytes on, which gives 416.
    EXPECT_EQ(third, 2 + 2 * (77 + 2) * 2 + 2 * 50 - 2) << "line 3 ends with its full stop";

    // No painting described: the header holds only the edge map's size;
    // no flags: no startup features; the events block opens last.
    const auto at = [&](const std::u16string& line) { return std::find(lines.begin(), lines.end(), line); };
    const auto header = at(u"<Header>");
    ASSERT_NE(header, lines.end());
    EXPECT_EQ(std::vector<std::u16string>(header + 1, header + 4),
              (std::vector<std::u16string>{u"    Mask Edge Map Width: 1024", u"    Mask Edge Map Height: 768",
                                           u"</Header>"}));
    EXPECT_EQ(at(u"<StartupFeatures>"), lines.end());
    EXPECT_EQ(lines.back(), u"<Events>");
    EXPECT_EQ(*(lines.end() - 4), u"// Script data follows:");
    EXPECT_EQ(*(header + 3 + 3), u"//" + std::u16string(75, u'=')) << "two empty lines after the header";
    EXPECT_EQ(at(u"    Script Version: 1") - at(u"<Version>"), 3);
    // The author block goes just before the closing tag.
    EXPECT_EQ(bytes.substr(size_t(manager.m_nAuthorBlockPos), 18), std::string("<\0/\0H\0e\0a\0d\0e\0r\0>\0", 18));
    EXPECT_EQ(manager.m_fSavePending, 1);
}

TEST_F(ScriptRecordTest, APaintingsDescriptionIsWrittenWithItsNameEscaped)
{
    CProjectInfo painting;
    painting.m_nWidth = 640;
    painting.m_nHeight = 480;
    painting.m_rResolution = 150.0f;
    // A quote, percent sign or backslash gets a backslash before it and the tab becomes a
    // backslash and t, so 100% is written 100\%. The name thus stays on one line between its
    // quotes.
    painting.m_csName = gCString(u"My \"best\" 100% \\ work\tdone");
    m_Painting.m_pProject = &painting;
    CScriptManager manager;
    ASSERT_EQ(manager.StartRecording(0), 0);
    const std::vector<std::u16string> lines = Lines(Written(manager));
    const auto header = std::find(lines.begin(), lines.end(), u"<Header>");
    ASSERT_LT(header + 6, lines.end());
    EXPECT_EQ(std::vector<std::u16string>(header + 1, header + 6),
              (std::vector<std::u16string>{u"    // === Project data",
                                           u"    Painting Name: \"My \\\"best\\\" 100\\% \\\\ work\\tdone\"",
                                           u"    Painting Width: 640", u"    Painting Height: 480",
                                           u"    Painting DPI: 150"}));
}

TEST_F(ScriptRecordTest, TemporaryNamesComeFromTheCounterAndAreNeverTakenOver)
{
    // The counter is written in base 32 with the lowest digit first, A for 0 and 9 for 31: 31 is
    // 9AAAAA and 32 carries to ABAAAA. Six digits hold 30 bits, so the largest 32-bit counter
    // reads 999999 with its top two bits dropped.
    struct SRow
    {
        uint32_t m_nCounter;
        const char16_t* m_pszName;
    };
    for (const SRow& row : {SRow{0, u"QKmx_AAAAAA.tmp"}, SRow{1, u"QKmx_BAAAAA.tmp"}, SRow{32, u"QKmx_ABAAAA.tmp"},
                            SRow{31, u"QKmx_9AAAAA.tmp"}, SRow{0xFFFFFFFFu, u"QKmx_999999.tmp"}})
        EXPECT_EQ(CScriptManager::TempRecordName(row.m_nCounter), gCString(row.m_pszName)) << row.m_nCounter;

    CScriptManager manager;
    ASSERT_EQ(manager.Initialise(), 0);
    const std::filesystem::path folder = Text(manager.m_pTempFolder->Reference());
    // Another recording holds the first name.
    const std::filesystem::path taken = folder / "QKmx_AAAAAA.tmp";
    m_aMade.push_back(taken);
    std::ofstream(taken) << "another recording";
    // A fixed seed makes the first name tried known: the name for 0 is taken, so the file gets the
    // name for 1.
    manager.m_nTempNameSeed = 0;
    ASSERT_EQ(manager.InitTempRecordFile(), 0);
    EXPECT_EQ(RecordPath(manager).filename(), "QKmx_BAAAAA.tmp");
    EXPECT_EQ(Bytes(taken), "another recording");

    // Every name taken: none is reused.
    CScriptManager crowded;
    ASSERT_EQ(crowded.Initialise(), 0);
    crowded.m_nTempNameSeed = 1000;
    // Takes every name that the attempts can reach from seed 1000. The files go into the first
    // manager's folder, so the test relies on both managers using the same one.
    for (uint32_t k = 1000; k < 1000 + CScriptManager::kTempNameAttempts; ++k)
    {
        const std::filesystem::path path = folder / Text(CScriptManager::TempRecordName(k));
        m_aMade.push_back(path);
        std::ofstream(path) << "kept";
    }
    EXPECT_EQ(crowded.InitTempRecordFile(), 14);
    EXPECT_EQ(crowded.m_pRecordFile, nullptr);
    EXPECT_EQ(Bytes(m_aMade.back()), "kept");
}

TEST_F(ScriptRecordTest, StartingAndStoppingFollowTheRecordingsState)
{
    CScriptManager manager;
    ASSERT_EQ(manager.StartRecording(0), 0);
    const std::filesystem::path first = RecordPath(manager);
    ASSERT_EQ(manager.Script(gCString(u"Undo")), 0);
    ASSERT_EQ(manager.Pause(1), 0);
    const std::string paused = Written(manager);

    // Starting while paused resumes: no second header.
    m_UI.m_aRequests.clear();
    ASSERT_EQ(manager.StartRecording(0), 0);
    EXPECT_EQ(manager.State(), CScriptManager::kStateRecording);
    EXPECT_EQ(m_UI.States(), (std::vector<int64_t>{1}));
    EXPECT_EQ(Written(manager), paused);

    // A save that does not happen keeps the recording, paused, its file
    // whole.
    m_UI.m_aRequests.clear();
    EXPECT_NE(manager.StopRecording(1), 0);
    EXPECT_EQ(manager.State(), CScriptManager::kStateRecordingPaused);
    EXPECT_EQ(m_Painting.CountOf(msgStopTextEditing), 2) << "the pause and the stop ended edits";
    // Read without a flush: the file must equal what was flushed while paused, so the failed save
    // has neither cut nor lengthened it on disk.
    EXPECT_EQ(Bytes(first), paused);

    // Stopping without saving leaves the file until the next recording,
    // which deletes it first.
    EXPECT_EQ(manager.StopRecording(0), 0);
    EXPECT_EQ(manager.State(), CScriptManager::kStateIdle);
    EXPECT_TRUE(std::filesystem::exists(first));
    ASSERT_EQ(manager.StartRecording(0), 0);
    EXPECT_FALSE(std::filesystem::exists(first));
    EXPECT_NE(RecordPath(manager), first);

    // Flags ask for the painting's snapshot, which needs a canvas.
    CScriptManager without;
    EXPECT_EQ(without.StartRecording(0x34), 4);
    EXPECT_EQ(without.State(), CScriptManager::kStateIdle);
    // The record file was already made when the start failed, so its path is noted here for
    // deletion.
    m_aMade.push_back(Text(without.m_pRecordFileRef->FileReference()));
}
} // namespace
