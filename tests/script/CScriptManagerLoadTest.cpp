/*
 * Loads script files from disk and checks the header record, the manager's state, the alerts and
 * the return value that result. Most tests start from one recorded script, either as it is or
 * rewritten line by line into the test's folder, and pass it to a manager subclass that replaces
 * the open dialog and samples the global scale. Other tests cover a cancelled dialog, the check of
 * a file's extension and a start that waits for a click. Alerts, tooltips and the global scale
 * outlive a single manager, so tests that load several times clear the lists they count.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "CHeadlessImageCodecService.h"
#include "CImage.h"
#include "CProjectInfo.h"
#include "CVTLApp.h"
#include "MessageIds.h"
#include "ScriptTestSupport.h"

namespace
{
// A loader whose open dialog answers as the test says, and that keeps the
// horizontal global scale after every header line.
class CLoadingManager : public CScriptManager
{
public:
    // Stands in for the dialog: an empty m_Chosen means the user cancelled and gives 2. The count
    // goes up first, so cancelled dialogs are counted too.
    long ChooseScriptToLoad(gCFRef& file) override
    {
        ++m_nDialogs;
        if (m_Chosen.empty())
            return 2;
        return file.SetReference(gCString(m_Chosen.u16string().c_str()));
    }
    // The base class handles the line before the scale is sampled, so each entry shows the effect
    // of its own line: the entry for the width line already has the new scale.
    long ProcessHeader() override
    {
        const long r = CScriptManager::ProcessHeader();
        m_aScales.push_back(CTransformState::rGlobalScaleX);
        return r;
    }
    // Empty until a test sets it, which makes the dialog answer as cancelled.
    std::filesystem::path m_Chosen;
    int m_nDialogs = 0;
    std::vector<float> m_aScales;
};

// Plays the open painting: it answers the project info request by storing a pointer to its own
// m_Info where value points. The receiver gets no copy, so this object must outlive its use. Other
// messages are left unanswered, with 0 as the result.
class CPaintingAnswer : public gCCmdTarget
{
public:
    long ProcessData(uint32_t id, const void*, int64_t value, long) override
    {
        if (id == msgGetProjectInfo && value)
            *reinterpret_cast<CProjectInfo**>(value) = &m_Info;
        return 0;
    }
    CProjectInfo m_Info;
};

class ScriptLoadTest : public ScriptTest
{
protected:
    // The recorder's script (a painting 2048 × 1536 at 150 dpi named
    // "Harbour", by "A. Painter", one command), edited: each pair replaces
    // the first line that starts with its first text by the second (an
    // empty second removes the line; "<cut>" ends the file there).
    std::filesystem::path Edited(const std::string& name,
                                 const std::vector<std::pair<std::u16string, std::u16string>>& edits)
    {
        // Binary mode keeps the UTF-16 bytes as they are; text mode could translate line ends on
        // some platforms and shift the byte pairs.
        std::ifstream in(std::filesystem::path(PIGMORA_TEST_DATA) / "script" / "recorded.pigscript", std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::vector<std::u16string> lines(1);
        // Starts at 2 to skip the byte order mark and takes two bytes a step; k + 1 < size leaves
        // out an odd last byte.
        for (size_t k = 2; k + 1 < bytes.size(); k += 2)
        {
            // The low byte comes first: 0x50 0x00 gives 0x0050, "P". The uint8_t casts stop a byte
            // above 0x7F from being sign-extended and filling the high bits.
            const char16_t unit = char16_t(uint8_t(bytes[k]) | uint8_t(bytes[k + 1]) << 8);
            if (unit == u'\n')
                lines.emplace_back();
            else if (unit != u'\r')
                lines.back() += unit;
        }
        for (const auto& [from, to] : edits)
            for (size_t k = 0; k < lines.size(); ++k)
            {
                // Only leading spaces are skipped before the prefix is compared, so a pair names a
                // line without its indentation. The replacement is written as given and must bring
                // its own.
                const size_t start = lines[k].find_first_not_of(u' ');
                if (start == std::u16string::npos || lines[k].compare(start, from.size(), from) != 0)
                    continue;
                // The matching line itself stays, as k + 1 lines are kept: cutting at "Painting
                // Width:" leaves the width line as the last one.
                if (to == u"<cut>")
                    lines.resize(k + 1);
                else if (to.empty())
                    lines.erase(lines.begin() + long(k));
                else
                    lines[k] = to;
                // One edit changes one line. Leaving the loop also matters after an erase, when
                // index k already names the following line. An edit that matches nothing is passed
                // over silently.
                break;
            }
        const std::filesystem::path path = m_Folder / name;
        std::ofstream out(path, std::ios::binary);
        // Puts back the byte order mark that the reading loop skipped, low byte first like the
        // units below.
        out.write("\xFF\xFE", 2);
        // Every element gets a CR LF, the last one too, so a source that ends in a line break
        // comes out with one more empty line.
        for (const std::u16string& line : lines)
            for (char16_t unit : line + u"\r\n")
            {
                out.put(char(unit & 0xFF));
                out.put(char(unit >> 8));
            }
        return path;
    }
    static std::filesystem::path Recorded()
    {
        return std::filesystem::path(PIGMORA_TEST_DATA) / "script" / "recorded.pigscript";
    }
};

TEST_F(ScriptLoadTest, TheRecordersHeaderIsReadIntoTheHeaderRecord)
{
    CLoadingManager manager;
    const gCFRef file = Ref(Recorded());
    // The first argument asks for playback right after loading, the second makes that playback
    // wait for a click, and the third is the file, where null opens the dialog. With 0, 0 the
    // script is only loaded.
    ASSERT_EQ(manager.LoadScript(0, 0, &file), 0);
    const CScriptManager::CScriptHeaderInfo& h = manager.m_Header;
    EXPECT_EQ(Text(h.m_csPaintingName), "Harbour");
    EXPECT_EQ(h.m_nPaintingWidth, 2048);
    EXPECT_EQ(h.m_nPaintingHeight, 1536);
    EXPECT_EQ(h.m_rPaintingDPI, 150.0f);
    EXPECT_EQ(Text(h.m_csAuthorName), "A. Painter");
    EXPECT_EQ(Text(h.m_csScriptName), "Harbour Study");
    EXPECT_EQ(Text(h.m_csComment), "Two strokes");
    EXPECT_EQ(h.m_nFeatureFlags, 0u);
    EXPECT_EQ(Text(h.m_csScriptVersion), "1");
    EXPECT_EQ(manager.State(), CScriptManager::kStateLoaded);
    EXPECT_EQ(m_UI.States().back(), CScriptManager::kStateLoaded);
    EXPECT_EQ(manager.m_nDialogs, 0);
    EXPECT_TRUE(m_Alerts.Shown().empty());
    // Reading starts again at the file's beginning, outside any block.
    EXPECT_EQ(manager.m_FileState.m_pScriptFile->GetFilePos(), 0);
    EXPECT_EQ(manager.m_FileState.m_CallState.m_CurrentBlock.m_nBlockID, CScriptManager::kBlockNeutral);
}

TEST_F(ScriptLoadTest, AScriptWithoutVersionOrHeaderLoadsWithTheDefaults)
{
    CLoadingManager manager;
    // A leftover from an earlier script: loading must reset the record, or this name would survive
    // in a file that has no script name of its own.
    manager.m_Header.m_csScriptName = gCString(u"the last script");
    std::vector<std::pair<std::u16string, std::u16string>> edits;
    for (const char16_t* line : {u"<Version>", u"Pigmora Version:", u"Pigmora Build:", u"Script Version:", u"</Version>",
                                 u"<Header>", u"// === Project data", u"Painting Name:", u"Painting Width:",
                                 u"Painting Height:", u"Painting DPI:", u"Mask Edge Map Width:", u"Mask Edge Map Height:",
                                 u"// === Author data", u"Author Name:", u"Script Name:", u"Comment:", u"Script Type:",
                                 u"Script Feature Flags:", u"</Header>"})
        edits.push_back({line, u""});
    // Each pair has an empty second text, so the listed lines are removed and the commands are
    // left without a version or header block.
    const gCFRef file = Ref(Edited("bare.pigscript", edits));
    ASSERT_EQ(manager.LoadScript(0, 0, &file), 0);
    const CScriptManager::CScriptHeaderInfo& h = manager.m_Header;
    // The defaults, 1024 × 768 at 72 dpi, differ from the recorded 2048 × 1536 at 150, so values
    // read from the file could not pass here.
    EXPECT_EQ(h.m_nPaintingWidth, 1024);
    EXPECT_EQ(h.m_nPaintingHeight, 768);
    EXPECT_EQ(h.m_rPaintingDPI, 72.0f);
    EXPECT_TRUE(h.m_csScriptName.IsEmpty());
    EXPECT_TRUE(h.m_csPaintingName.IsEmpty());
    EXPECT_EQ(h.m_nFeatureFlags, 0u);
    EXPECT_EQ(manager.State(), CScriptManager::kStateLoaded);
}

TEST_F(ScriptLoadTest, PaddedVersionsAreTrimmedAndUnknownKeysIgnored)
{
    CLoadingManager manager;
    // The build and resolution lines give way to unknown keys, one in each block. The build
    // therefore stays empty and the resolution stays at the default 72, while the author name
    // further down shows that reading went on.
    const gCFRef file = Ref(Edited("padded.pigscript", {{u"Pigmora Version:", u"    Pigmora Version:    4.10   "},
                                                       {u"Pigmora Build:", u"    Pigmora Colour: blue"},
                                                       {u"Painting DPI:", u"    Canvas Mood: \"calm\""}}));
    ASSERT_EQ(manager.LoadScript(0, 0, &file), 0);
    EXPECT_EQ(Text(manager.m_Header.m_csAppVersion), "4.10");
    EXPECT_TRUE(manager.m_Header.m_csAppBuild.IsEmpty());
    EXPECT_EQ(manager.m_Header.m_rPaintingDPI, 72.0f);
    EXPECT_EQ(Text(manager.m_Header.m_csAuthorName), "A. Painter");
    EXPECT_TRUE(m_Alerts.Shown().empty());
}

TEST_F(ScriptLoadTest, ScalingToThePaintingHoldsOnlyWhileTheHeaderIsRead)
{
    CPaintingAnswer painting;
    painting.m_Info.m_nWidth = 1024;
    painting.m_Info.m_nHeight = 768;
    // Lets the manager's request for project info reach the local painting object. The pointer is
    // cleared again after loading, before that object goes away.
    m_Backbone.m_pForward = &painting;
    CLoadingManager manager;
    // Must be set before LoadScript, as the scale is worked out while the header lines are read.
    manager.m_fScaleToPainting = 1;
    const gCFRef file = Ref(Recorded());
    ASSERT_EQ(manager.LoadScript(0, 0, &file), 0);
    m_Backbone.m_pForward = nullptr;
    // The name line comes before the width line.
    ASSERT_GE(manager.m_aScales.size(), 3u);
    EXPECT_EQ(manager.m_aScales[0], 1.0f);
    // The open painting's width over the recorded one: 1024 / 2048 = 0.5. The name line before it
    // still saw 1.
    EXPECT_EQ(manager.m_aScales[1], 0.5f);
    EXPECT_EQ(manager.m_aScales.back(), 0.5f);
    // The scale is static, shared by all managers, so a value left at 0.5 would carry over into
    // whatever is loaded next.
    EXPECT_EQ(CScriptManager::CTransformState::rGlobalScaleX, 1.0f);
    EXPECT_EQ(CScriptManager::CTransformState::rGlobalScaleY, 1.0f);
}

// The first two rows hold a line that can't be read and bring up one box. In the third the file
// ends inside the header, so there is no bad line to show and no box. All three give 4 and still
// leave the manager in the loaded state.
TEST_F(ScriptLoadTest, HeaderErrorsGiveFourWithTheBoxOnlyForABadLine)
{
    struct SRow
    {
        const char* m_pszName;
        std::vector<std::pair<std::u16string, std::u16string>> m_aEdits;
        size_t m_nBoxes;
    };
    const SRow rows[] = {
        {"preview.pigscript", {{u"Script Type:", u"    Preview Image: no data here"}}, 1},
        {"width.pigscript", {{u"Painting Width:", u"    Painting Width: \"wide\""}}, 1},
        {"unclosed.pigscript", {{u"Painting Width:", u"<cut>"}}, 0},
    };
    for (const SRow& row : rows)
    {
        SCOPED_TRACE(row.m_pszName);
        // The alert list belongs to the fixture; without this, boxes from earlier rows would be
        // counted again.
        m_Alerts.Clear();
        CLoadingManager manager;
        const gCFRef file = Ref(Edited(row.m_pszName, row.m_aEdits));
        EXPECT_EQ(manager.LoadScript(0, 0, &file), 4);
        EXPECT_EQ(manager.State(), CScriptManager::kStateLoaded);
        ASSERT_EQ(m_Alerts.Shown().size(), row.m_nBoxes);
        if (row.m_nBoxes)
        {
            const std::string box = Text(m_Alerts.Shown()[0].message);
            EXPECT_NE(box.find("Line: "), std::string::npos) << box;
            // substr(4) drops the four blanks of indentation from the replacement line, so the box
            // has to quote the line's text but not its indentation.
            EXPECT_NE(box.find(Text(gCString(row.m_aEdits[0].second.c_str())).substr(4)), std::string::npos) << box;
        }
    }
}

// The saver writes the preview as a data block inside the header; loading
// reads it back as the header's image, and stray text in it is a bad line.
TEST_F(ScriptLoadTest, APreviewImageBlockInTheHeaderBecomesThePreview)
{
    CHeadlessImageCodecService codecs;
    // Registers the codec service for the length of the test. Being declared after codecs, it is
    // destroyed first, so the registration ends while the object still exists.
    CScopedService<CImageCodecService> scoped(&codecs);
    // Six pixels for a picture of 3 × 2, the size the preview is expected to have below.
    codecs.SetPicture(3, 2, std::vector<uint32_t>(6, 0xFF336699));
    std::u16string data = u"\t\t\t\t";
    // Forty different units from 0x2500 to 0x25C3, in steps of 5, as the data line of the block.
    for (int k = 0; k < 40; ++k)
        data += char16_t(0x2500 + k * 5);
    // One replacement text that holds four lines with their own line ends; Edited writes it out as
    // it stands. The flags line comes first because the edit takes the place of the recorded one.
    const auto block = [&](const std::u16string& line)
    {
        return u"    Script Feature Flags: 0x000000000\r\n    Preview Image: {\r\n" + line +
               u"\r\n    }    // End of preview image binary data.";
    };
    {
        CLoadingManager manager;
        const gCFRef file = Ref(Edited("preview.pigscript", {{u"Script Feature Flags:", block(data)}}));
        ASSERT_EQ(manager.LoadScript(0, 0, &file), 0);
        ASSERT_TRUE(manager.m_Header.m_imPreview);
        EXPECT_EQ(manager.m_Header.m_imPreview->GetWidth(), 3);
        EXPECT_EQ(manager.m_Header.m_imPreview->GetHeight(), 2);
        EXPECT_EQ(Text(manager.m_Header.m_csComment), "Two strokes");
        EXPECT_TRUE(m_Alerts.Shown().empty());
    }
    CLoadingManager manager;
    // The same data line that loaded above, now followed by a word: the load gives 4, no preview
    // is kept and the box quotes the stray text.
    const gCFRef file = Ref(Edited("stray.pigscript", {{u"Script Feature Flags:", block(data + u" stray")}}));
    EXPECT_EQ(manager.LoadScript(0, 0, &file), 4);
    EXPECT_FALSE(manager.m_Header.m_imPreview);
    ASSERT_EQ(m_Alerts.Shown().size(), 1u);
    EXPECT_NE(Text(m_Alerts.Shown()[0].message).find("stray"), std::string::npos);
}

TEST_F(ScriptLoadTest, ACancelledDialogKeepsTheScriptLoadedBefore)
{
    CLoadingManager manager;
    const gCFRef file = Ref(Recorded());
    ASSERT_EQ(manager.LoadScript(0, 0, &file), 0);
    // A null file opens the dialog, which cancels because m_Chosen is still empty. The 2 comes
    // back to the caller; the file reference and header of the first load stay, but the state
    // falls from loaded to idle.
    EXPECT_EQ(manager.LoadScript(0, 0, nullptr), 2);
    EXPECT_EQ(manager.m_nDialogs, 1);
    ASSERT_TRUE(manager.m_FileState.m_pScriptFileRef);
    EXPECT_EQ(manager.m_FileState.m_pScriptFileRef->FileReference(), file.FileReference());
    EXPECT_EQ(Text(manager.m_Header.m_csScriptName), "Harbour Study");
    EXPECT_EQ(manager.State(), CScriptManager::kStateIdle);

    // The file chosen in the dialog loads.
    manager.m_Chosen = Edited("chosen.pigscript", {{u"Script Name:", u"    Script Name: \"Chosen\""}});
    EXPECT_EQ(manager.LoadScript(0, 0, nullptr), 0);
    EXPECT_EQ(Text(manager.m_Header.m_csScriptName), "Chosen");
    EXPECT_EQ(manager.State(), CScriptManager::kStateLoaded);
}

// The application's string table holds the script extension.
class CExtensionApp : public CVTLApp
{
public:
    CExtensionApp()
    {
        // The table entry must exist before the extension is looked up, so the constructor adds it
        // and then makes the table the application's.
        EXPECT_EQ(m_Table.AddEntry(CScriptManager::kScriptExtensionText, gCString(u".pigscript"), gCString()), 0);
        m_pStringTable = &m_Table;
    }
    // Runs before the member m_Table is destroyed, so the application's pointer isn't left aimed
    // at a dead table.
    ~CExtensionApp() override { m_pStringTable = nullptr; }
    gCStringTable m_Table;
};

TEST_F(ScriptLoadTest, AScriptFileIsAnExistingFileWithTheScriptExtensionInAnyCase)
{
    CExtensionApp app;
    // The temporary stream closes at the end of the statement, so the file is on disk before the
    // checks. "missing.pigscript" is deliberately not created.
    for (const char* name : {"upper.PIGSCRIPT", "plain.txt"})
        std::ofstream(m_Folder / name) << "x";
    struct SRow
    {
        const char* m_pszName;
        long m_nValid;
    };
    const SRow rows[] = {{"upper.PIGSCRIPT", 1}, {"plain.txt", 0}, {"missing.pigscript", 0}};
    CScriptManager manager;
    for (const SRow& row : rows)
        EXPECT_EQ(manager.IsObjectValid(Ref(m_Folder / row.m_pszName)), row.m_nValid) << row.m_pszName;
}

TEST_F(ScriptLoadTest, AScriptLoadedToStartAtAClickWaitsForItAndSaysSo)
{
    // wait serves as the argument and as the number of tooltips expected: 0 starts playing at once
    // with none, 1 waits and asks for one.
    for (const long wait : {0L, 1L})
    {
        SCOPED_TRACE(wait);
        CLoadingManager manager;
        m_UI.m_aTooltipsAsked.clear();
        const gCFRef file = Ref(Recorded());
        ASSERT_EQ(manager.LoadScript(1, wait, &file), 0);
        EXPECT_EQ(manager.State(), wait ? CScriptManager::kStateWaitingForClick : CScriptManager::kStatePlaying);
        ASSERT_EQ(m_UI.m_aTooltipsAsked.size(), size_t(wait));
        if (wait)
        {
            EXPECT_EQ(Text(m_UI.m_aTooltipsAsked[0]), "Click on the painting to start the script.");
            // The heartbeat plays nothing until the click; the click plays.
            const auto position = manager.m_FileState.m_pScriptFile->GetFilePos();
            Tick();
            EXPECT_EQ(manager.Heartbeat(), 0);
            EXPECT_EQ(manager.m_FileState.m_pScriptFile->GetFilePos(), position);
            EXPECT_EQ(manager.ReturnFromInput(1), 0);
            EXPECT_EQ(manager.State(), CScriptManager::kStatePlaying);
        }
        (void)manager.Stop();
    }
}
} // namespace
