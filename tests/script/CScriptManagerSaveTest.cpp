/*
 * Checks what becomes of a recorded script when recording stops and a place to keep it is asked
 * for. A manager whose dialog answer is preset records one command into a temporary file and
 * pauses; the test then names a target and calls StopRecording. A successful save writes the
 * recorded bytes with an author block, and a preview image if there is one, inserted at a
 * remembered offset, and removes the temporary file. A failed or cancelled save has to leave the
 * recording resumable and the target folder unchanged.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>
#include <iterator>

#include "CHeadlessImageCodecService.h"
#include "CImage.h"
#include "ScriptTestSupport.h"
#include "gCFTypeList.h"

namespace
{
// A manager whose save dialog answers as the test says: the path chosen,
// or a cancel when there is none.
class CSavingManager : public CScriptManager
{
public:
    long ChooseScriptFile(gCFRef& target, const gCString& name) override
    {
        m_aProposed.push_back(name);
        // The 2 stands for a cancel, and StopRecording is expected to return the same 2 without
        // showing an alert.
        if (m_Chosen.empty())
            return 2;
        return target.SetReference(gCString(m_Chosen.u16string().c_str()));
    }
    std::filesystem::path m_Chosen;
    std::vector<gCString> m_aProposed;
};

class ScriptSaveTest : public ScriptTest
{
protected:
    // Binary mode keeps line ends and zero bytes unchanged. A file that cannot be opened gives an
    // empty string and no failure of its own.
    static std::string Bytes(const std::filesystem::path& path)
    {
        std::ifstream in(path, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }
    // Lays out each UTF-16 unit low byte first, whatever the host's byte order, as the saved
    // script has it: 'A' (0x0041) becomes 0x41 0x00.
    static std::string Units(const std::u16string& text)
    {
        std::string bytes;
        for (char16_t u : text)
        {
            bytes += char(u & 0xFF);
            bytes += char(u >> 8);
        }
        return bytes;
    }
    // A recording with one command, paused.
    std::filesystem::path Record(CSavingManager& manager)
    {
        EXPECT_EQ(manager.StartRecording(0), 0);
        // What the saver's dialog fills in.
        manager.m_Header.m_csAuthorName = gCString(u"A. \"Painter\"");
        manager.m_Header.m_csScriptName = gCString(u"Sunset");
        EXPECT_EQ(manager.Script(gCString(u"Undo")), 0);
        EXPECT_EQ(manager.Pause(1), 0);
        const std::filesystem::path path = Text(manager.m_pRecordFileRef->FileReference());
        m_aTemporary.push_back(path);
        return path;
    }
    ~ScriptSaveTest() override
    {
        // The error_code overload does not throw, which matters in a destructor, and a record that
        // the save has already removed is no error.
        std::error_code error;
        for (const auto& path : m_aTemporary)
            std::filesystem::remove(path, error);
    }
    std::vector<std::filesystem::path> m_aTemporary;
};

TEST_F(ScriptSaveTest, TheScriptLandsAtTheChosenPathWithTheAuthorBlock)
{
    CSavingManager manager;
    const std::filesystem::path record = Record(manager);
    // Bytes reads the record through a second stream, so buffered lines must reach the disk first.
    ASSERT_EQ(manager.m_pRecordFile->Flush(), 0);
    const std::string recorded = Bytes(record);
    // A byte offset into the record, taken before StopRecording ends the recording; the author
    // block is expected exactly there.
    const size_t insert = size_t(manager.m_nAuthorBlockPos);
    manager.m_Chosen = m_Folder / "Sunset.txt";
    std::ofstream(manager.m_Chosen) << "an older script";

    EXPECT_EQ(manager.StopRecording(1), 0);
    EXPECT_EQ(manager.State(), CScriptManager::kStateIdle);
    EXPECT_EQ(manager.m_aProposed, (std::vector<gCString>{gCString(u"Sunset")}));
    const std::string author = Units(u"    // === Author data\r\n"
                                     u"    Author Name: \"A. \\\"Painter\\\"\"\r\n"
                                     u"    Script Name: \"Sunset\"\r\n"
                                     u"    Comment: \"\"\r\n"
                                     u"    Script Type: \"\"\r\n"
                                     u"    Script Feature Flags: 0x000000000\r\n");
    EXPECT_EQ(Bytes(manager.m_Chosen), recorded.substr(0, insert) + author + recorded.substr(insert));
    EXPECT_FALSE(std::filesystem::exists(record)) << "the temporary record went with the save";
    EXPECT_EQ(manager.m_fSavePending, 0);
    ASSERT_NE(manager.m_FileState.m_pScriptFileRef, nullptr);
    EXPECT_EQ(Text(manager.m_FileState.m_pScriptFileRef->FileReference()), manager.m_Chosen.string());
    EXPECT_TRUE(m_Alerts.Shown().empty());
}

// The preview image goes into the author block as its PNG's bytes, 200 a
// line.
TEST_F(ScriptSaveTest, APreviewImageIsWrittenAsItsPngBytes)
{
    CHeadlessImageCodecService codecs;
    CScopedService<CImageCodecService> scoped(&codecs);
    const std::vector<CImageCodecService::SImageType> types = {
        {gCString(u"PNG image"), gCString(u"image/png"), gCString(u"png"), {}, 0}};
    codecs.SetImageTypes(types, types);
    // 401 bytes make two full lines of 200 and a third with a single byte. As 13 is odd, k * 13
    // modulo 256 goes through all 256 byte values before it repeats.
    std::vector<uint8_t> png(401);
    for (size_t k = 0; k < png.size(); ++k)
        png[k] = uint8_t(k * 13);
    codecs.SetEncodedBytes(png);
    ASSERT_EQ(gCFTypeList::InitOSImageTypeList(), 0);

    CSavingManager manager;
    Record(manager);
    manager.m_Header.m_imPreview = std::make_unique<CImage>(8, 6);
    manager.m_Chosen = m_Folder / "Preview.txt";
    const long saved = manager.StopRecording(1);
    // Cleared before the ASSERT, which leaves the test on failure and would otherwise keep the
    // shared type list filled for later tests.
    gCFTypeList::ClearOSImageTypeList();
    ASSERT_EQ(saved, 0);

    std::u16string text;
    const std::string bytes = Bytes(manager.m_Chosen);
    // Leaves out the first two bytes and joins the rest low byte first, the reverse of Units: 0x0D
    // 0x25 becomes 0x250D.
    for (size_t k = 2; k + 1 < bytes.size(); k += 2)
        text += char16_t(uint8_t(bytes[k]) | uint8_t(bytes[k + 1]) << 8);
    std::u16string lines;
    // Each byte is expected as one character at 0x2500 plus its value, so 13 becomes U+250D.
    // std::min ends the third line at byte 401 instead of 600.
    for (size_t k = 0; k < png.size(); k += 200)
    {
        lines += u"\t\t\t\t";
        for (size_t b = k; b < std::min(png.size(), k + 200); ++b)
            lines += char16_t(0x2500 + png[b]);
        lines += u"\r\n";
    }
    const std::u16string block = u"    Script Feature Flags: 0x000000000\r\n    Preview Image: {\r\n" + lines +
                                 u"    }    // End of preview image binary data.\r\n</Header>\r\n";
    EXPECT_NE(text.find(block), std::u16string::npos);
    ASSERT_EQ(codecs.Encodes().size(), 1u);
    EXPECT_EQ(codecs.Encodes()[0].sMimeType, "image/png");
}

// A save that does not happen keeps the recording, paused and pending, and
// whatever stood at the target.
TEST_F(ScriptSaveTest, ASaveThatFailsOrIsCancelledKeepsTheRecordingAndTheOldFile)
{
    // m_fnArrange runs after the target is set to old.txt, so it can replace that path or spoil
    // something else. m_nResult is what StopRecording must return, and m_fReported tells whether
    // one alert or none is shown.
    struct SRow
    {
        const char* m_pszWhat;
        std::function<void(CSavingManager&, const std::filesystem::path&)> m_fnArrange;
        long m_nResult;
        bool m_fReported;
    };
    const std::vector<SRow> rows = {
        {"cancelled dialog", [](CSavingManager& m, const std::filesystem::path&) { m.m_Chosen.clear(); }, 2, false},
        {"missing folder",
         [](CSavingManager& m, const std::filesystem::path& folder) { m.m_Chosen = folder / "none" / "x.txt"; }, 14,
         true},
        {"lines lost earlier", [](CSavingManager& m, const std::filesystem::path&) { m.m_nWriteError = 16; }, 16,
         true},
        {"read-only folder",
         [](CSavingManager&, const std::filesystem::path& folder)
         { std::filesystem::permissions(folder, std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec); },
         14, true},
    };
    for (const SRow& row : rows)
    {
        SCOPED_TRACE(row.m_pszWhat);
        // Permissions do not hold the superuser back.
        if (std::string(row.m_pszWhat) == "read-only folder" && geteuid() == 0)
            continue;
        m_Alerts.Clear();
        const std::filesystem::path folder = m_Folder / "target";
        std::filesystem::create_directories(folder);
        std::ofstream(folder / "old.txt") << "an older script";
        CSavingManager manager;
        const std::filesystem::path record = Record(manager);
        manager.m_Chosen = folder / "old.txt";
        row.m_fnArrange(manager, folder);
        // Recording and pausing come before this point; dropping their requests lets the States()
        // check below see only what the failed save sends.
        m_UI.m_aRequests.clear();

        EXPECT_EQ(manager.StopRecording(1), row.m_nResult);
        // Write access has to come back before the end of the row, or remove_all could not delete
        // old.txt from the folder.
        std::filesystem::permissions(folder, std::filesystem::perms::owner_all);
        EXPECT_EQ(manager.State(), CScriptManager::kStateRecordingPaused);
        EXPECT_TRUE(m_UI.States().empty());
        EXPECT_EQ(manager.m_fSavePending, 1);
        EXPECT_TRUE(std::filesystem::exists(record));
        ASSERT_NE(manager.m_pRecordFile, nullptr);
        EXPECT_EQ(Bytes(folder / "old.txt"), "an older script");
        EXPECT_EQ(m_Alerts.Shown().size(), row.m_fReported ? 1u : 0u);
        std::vector<std::string> left;
        for (const auto& entry : std::filesystem::directory_iterator(folder))
            left.push_back(entry.path().filename().string());
        EXPECT_EQ(left, (std::vector<std::string>{"old.txt"})) << "no half-written file stays";
        // The recording goes on where it was.
        manager.m_nWriteError = 0;
        EXPECT_EQ(manager.StartRecording(0), 0);
        EXPECT_EQ(manager.Script(gCString(u"Redo")), 0);
        std::filesystem::remove_all(folder);
    }
}
} // namespace
