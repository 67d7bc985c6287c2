// The package installer pane over the built resources, with packages built
// record by record: the install list and its ticks, the status line, the
// packages it refuses, the log lines and the saved log, and the install
// button that installs nothing.
#include "CQK3PackageInstaller.h"
#include "CMaskWidget.h"
#include "CQK2Control.h"
#include "CQK3PushButton.h"
#include "CTxWidget.h"
#include "PackageTemplateTestSupport.h"
#include "PackageTestSupport.h"
#include "gCFile.h"

namespace packagetest
{
using Installer = CQK3PackageInstaller;

// A package's records: the header, the version, groups of files and the id.
class CPackageBytes
{
public:
    // The version goes in as the four raw bytes of the int32 in host order, under tag 1, right
    // after the header text under tag 0. The default of 2 is a version the pane lists; 3 makes it
    // refuse the list as too new.
    explicit CPackageBytes(int32_t version = 2)
    {
        m_Bytes.Text(0, "PIGMORA 4 RESOURCE PACKAGE FILE");
        std::string value(4, '\0');
        std::memcpy(value.data(), &version, 4);
        m_Bytes.Record(1, value);
    }
    // Optional: a package built without this call has no name record, and the pane then shows its
    // no-name text. Returning the object lets calls be chained in the order the records should
    // have.
    CPackageBytes& Name(const std::string& name)
    {
        m_Bytes.Text(2, name);
        return *this;
    }
    // A group of files named by their paths ("" names no usable file).
    CPackageBytes& Group(int32_t type, const std::string& name, const std::vector<std::string>& paths)
    {
        // Records nest here: the group is built as its own byte string and then stored whole as
        // one record of the package. Inside it tags 0, 1 and 2 hold type, name and tool, and each
        // file adds one more record with tag 3.
        CTemplateBytes group;
        std::string value(4, '\0');
        std::memcpy(value.data(), &type, 4);
        group.Record(0, value).Text(1, name);
        const int32_t noTool = -1;
        std::memcpy(value.data(), &noTool, 4);
        group.Record(2, value);
        // An empty path still adds a file record, so the files after it keep their positions. For
        // {"a", "", "c"} the last one is file 2 of the group, not file 1.
        for (const std::string& path : paths)
        {
            CTemplateBytes file;
            file.Text(0, path).Record(1, "bytes");
            group.Record(3, file.Bytes());
        }
        m_Bytes.Record(6, group.Bytes());
        return *this;
    }
    // The id is added last and to a copy, so the builder itself stays unchanged: it can be const,
    // as in the case tables, and asking twice gives the same bytes rather than a second id record.
    std::string Bytes() const
    {
        CTemplateBytes all = m_Bytes;
        all.Record(7, std::string("0123456789abcdef"));
        return all.Bytes();
    }

private:
    CTemplateBytes m_Bytes;
};

class CQK3PackageInstallerTest : public CPackageFixture
{
protected:
    // The panes were set up on the fixture's target and parent, so they have to be destroyed
    // before the base class tears those down. Left to the member's destructor, they would go only
    // afterwards.
    void TearDown() override
    {
        m_aPanes.clear();
        CPackageFixture::TearDown();
    }

    // With the default name each call replaces the package placed before, so only one test package
    // lies on disk at a time. The stream is a temporary that closes at the end of its statement,
    // which means the bytes are on disk before the path is returned.
    std::string Place(const std::string& bytes, const std::string& name = "p.pigpack")
    {
        const std::string path = m_Temp.Root() + "/" + name;
        std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
        return path;
    }
    // A pane showing the package of the bytes.
    Installer* Pane(const std::string& bytes)
    {
        auto pane = std::make_unique<Installer>();
        // EXPECT is used because ASSERT returns without a value and so can't be used in a function
        // that returns a pointer.
        EXPECT_EQ(pane->SetupRoot(&target, parent, 0), 0);
        // The fixture keeps ownership and callers get a plain pointer that lasts until TearDown.
        // Several panes may be open in one test: when the vector grows it moves the owning
        // pointers, not the panes.
        m_aPanes.push_back(std::move(pane));
        Show(m_aPanes.back().get(), bytes);
        return m_aPanes.back().get();
    }
    // Also used alone to show a second package in a pane that already holds one.
    void Show(Installer* pane, const std::string& bytes)
    {
        // The reference travels as an integer holding its address, and it is a local, so that
        // address is good only during the PrepareForShow call.
        gCFRef ref = File(Place(bytes));
        // Zero is expected for refused packages too; the refusal shows in the pane's state and in
        // the alerts, not in this result.
        EXPECT_EQ(pane->PrepareForShow(0, 0, int64_t(intptr_t(&ref))), 0);
    }
    // The rows as "header:<group>" and "<group>/<file> name", with a tick
    // mark for the installed ones.
    static std::vector<std::string> Rows(Installer* pane)
    {
        std::vector<std::string> rows;
        for (long k = 0; k < pane->m_aRows.GetSize(); ++k)
        {
            // Group and file numbers are read from the row itself and not worked out from its
            // place in the list, so the text shows which package entry a row stands for. The
            // second file of group 0 reads "+0/1 b" when ticked and "-0/1 b" when not.
            CWidget* row = pane->m_aRows[k];
            std::string text = Installer::RowInstall(row) ? "+" : "-";
            if (Installer::IsHeader(row))
                text += "header:" + std::to_string(Installer::RowGroup(row));
            else
            {
                // A row without a name widget gives "?", so a comparison fails with readable text
                // instead of crashing on null.
                auto* name = dynamic_cast<CTxWidget*>(row->FindByID(uint32_t(Installer::kFileNameID)));
                text += std::to_string(Installer::RowGroup(row)) + "/" +
                        std::to_string(Installer::RowFile(row)) + " " +
                        (name ? Utf8(name->String()) : std::string("?"));
            }
            rows.push_back(text);
        }
        return rows;
    }
    // The expected line is put together from the pane's own string resource, so the tests don't
    // depend on its wording. Status(2, 3) is piece 0, "2", piece 1, "3", piece 3. Piece 2 is used
    // when there is exactly one file in total, whatever the number ticked; zero files take piece
    // 3.
    std::string Status(long ticked, long files) const
    {
        return Utf8(m_Strings.GetString(Installer::kStatusText, 0)) + std::to_string(ticked) +
               Utf8(m_Strings.GetString(Installer::kStatusText, 1)) + std::to_string(files) +
               Utf8(m_Strings.GetString(Installer::kStatusText, files == 1 ? 2 : 3));
    }
    // The fallback text can't match an expected status, so a missing widget fails the comparison
    // rather than the whole run.
    static std::string Shown(Installer* pane)
    {
        auto* text = dynamic_cast<CTxWidget*>(pane->m_pStatusText);
        return text ? Utf8(text->String()) : std::string("(no status text)");
    }

    std::vector<std::unique_ptr<Installer>> m_aPanes;
};

TEST_F(CQK3PackageInstallerTest, TheStatusCountsTheFileRowsByNumber)
{
    struct Case
    {
        const char* m_sWhat;
        CPackageBytes m_Package;
        long m_nRows;
        long m_nFiles;
    };
    // A group with files adds one header row, and a group without files adds no row at all. The
    // last case gives 2 headers and 3 files, hence 5 rows, of which only the 3 files count in the
    // status line.
    const Case cases[] = {
        {"only empty groups", CPackageBytes().Group(1, "Garden", {}).Group(7, "Rough", {}), 0, 0},
        {"one file", CPackageBytes().Group(1, "Garden", {"/m/Leaves.stk"}), 2, 1},
        {"two groups", CPackageBytes().Group(1, "Garden", {"/m/a.stk", "/m/b.stk"}).Group(7, "Rough", {"/m/c.png"}),
         5, 3},
    };
    for (const Case& c : cases)
    {
        Installer* pane = Pane(c.m_Package.Bytes());
        EXPECT_EQ(pane->m_aRows.GetSize(), c.m_nRows) << c.m_sWhat;
        EXPECT_EQ(pane->m_pListContent->ChildCount(), c.m_nRows) << c.m_sWhat;
        // Both numbers are the same because a newly shown package starts with everything ticked.
        EXPECT_EQ(Shown(pane), Status(c.m_nFiles, c.m_nFiles)) << c.m_sWhat;
        EXPECT_EQ(pane->m_nUIState, Installer::stateChoosing) << c.m_sWhat;
    }
    EXPECT_TRUE(Alerts().empty());
}

TEST_F(CQK3PackageInstallerTest, AHeadersTickGoesToItsFilesAndAFileTicksItsHeader)
{
    Installer* pane = Pane(CPackageBytes()
                               .Group(1, "Garden", {"/m/a.stk", "/m/b.stk"})
                               .Group(7, "Rough", {"/m/c.png"})
                               .Bytes());
    // The row order matters below, where rows are picked by place: 0 is the first header, 1 and 2
    // its files, 3 the second header and 4 its file.
    ASSERT_EQ(Rows(pane), (std::vector<std::string>{"+header:0", "+0/0 a", "+0/1 b",
                                                    "+header:1", "+1/0 c"}));
    // Unticking a header unticks its files and nothing else.
    EXPECT_EQ(pane->ToggleItemState(0, -1, 0), 0);
    EXPECT_EQ(Rows(pane), (std::vector<std::string>{"-header:0", "-0/0 a", "-0/1 b",
                                                    "+header:1", "+1/0 c"}));
    // A file index of -1 addresses the header. With files a and b unticked only c remains, so 1 of
    // 3.
    EXPECT_EQ(Shown(pane), Status(1, 3));
    // One file of the unticked group ticks it and its header only.
    EXPECT_EQ(pane->ToggleItemState(0, 1, 0), 0);
    // Ticking passes upwards to the header but not sideways: a stays unticked although its header
    // is ticked again. The count rises from 1 to 2, as headers are not counted.
    EXPECT_EQ(Rows(pane), (std::vector<std::string>{"+header:0", "-0/0 a", "+0/1 b",
                                                    "+header:1", "+1/0 c"}));
    EXPECT_EQ(Shown(pane), Status(2, 3));
    // Unticking the group's last file leaves its header ticked.
    EXPECT_EQ(pane->ToggleItemState(1, 0, 0), 0);
    // A ticked header therefore doesn't prove that a file below it is ticked; code that needs to
    // know has to look at the file rows.
    EXPECT_EQ(Rows(pane)[3], "+header:1");
    EXPECT_EQ(Rows(pane)[4], "-1/0 c");
    EXPECT_EQ(Shown(pane), Status(1, 3));
    // The tick image follows the state.
    auto* tick = dynamic_cast<CMaskWidget*>(
        pane->m_aRows[4]->FindByID(uint32_t(Installer::kTickImageID)));
    ASSERT_NE(tick, nullptr);
    // Row 4 is the file just unticked, and image 0 is the unticked picture.
    EXPECT_EQ(tick->ImageIndex(), 0);
    // Groups outside the package are refused and change nothing.
    for (long group : {-1L, 2L, 99L})
        EXPECT_EQ(pane->ToggleItemState(group, -1, 0), 6) << group;
    // The two groups have indexes 0 and 1, so -1 and 2 test the places just outside on either
    // side.
    EXPECT_EQ(Shown(pane), Status(1, 3));

    // Collapsing a group hides its files and lays the rest out after it.
    EXPECT_EQ(pane->SetGroupVisibility(0, 0, 0), 0);
    // Collapsing only hides the rows. They stay in the row array, so row 3 is still the second
    // header.
    EXPECT_EQ(pane->m_aRows[1]->Visible(), 0);
    EXPECT_EQ(pane->m_aRows[0]->GetUserData(Installer::valueCollapsed), 1u);
    // The second header now sits one unit below the bottom of the first, with no room kept for the
    // two hidden files between them.
    EXPECT_EQ(long(pane->m_aRows[3]->Positioner()->m_rY), pane->m_aRows[0]->Height() + 1);
}

TEST_F(CQK3PackageInstallerTest, FilesWithoutAUsableReferenceAreLeftOutKeepingTheOthersIndexes)
{
    Installer* pane = Pane(CPackageBytes().Group(1, "Garden", {"/m/a.stk", "", "/m/c.stk"}).Bytes());
    // The file numbers are positions in the package, not in the visible list: c keeps number 2
    // though it is only the second file shown.
    EXPECT_EQ(Rows(pane), (std::vector<std::string>{"+header:0", "+0/0 a", "+0/2 c"}));
    // The entry left out is missing from the total as well, so the line says 2 of 2 and not 2 of
    // 3.
    EXPECT_EQ(Shown(pane), Status(2, 2));
    // The file index reaches the right row.
    EXPECT_EQ(pane->ToggleItemState(0, 2, 0), 0);
    // Had the files been renumbered when the list was made, c would be file 1 and a toggle of file
    // 2 would miss it.
    EXPECT_EQ(Rows(pane)[2], "-0/2 c");
}

TEST_F(CQK3PackageInstallerTest, ANewerPackageIsShownWithoutAListAndTheNextOneListsAgain)
{
    Installer* pane = Pane(CPackageBytes(3).Name("Future").Group(1, "Garden", {"/m/a.stk"}).Bytes());
    // Too new is a different outcome from damaged: the package object is kept and its name shown,
    // while the list stays empty and the pane is marked as blocked.
    EXPECT_EQ(pane->m_fBlocked, 1);
    ASSERT_NE(pane->m_pPackage, nullptr);
    EXPECT_EQ(pane->m_aRows.GetSize(), 0);
    EXPECT_EQ(pane->m_pListContent->Height(), 0);
    ASSERT_EQ(Alerts().size(), 1u);
    EXPECT_EQ(Alerts()[0], Report(6, Installer::kTooNewText));
    auto* name = dynamic_cast<CTxWidget*>(pane->Contents()->FindByID(uint32_t(Installer::kNameID)));
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(Utf8(name->String()), "Future");

    // Showing a good package in the same pane has to clear the block and fill the list, with
    // nothing left from the refused one.
    Show(pane, CPackageBytes(2).Group(1, "Garden", {"/m/a.stk"}).Bytes());
    EXPECT_EQ(pane->m_fBlocked, 0);
    EXPECT_EQ(Rows(pane), (std::vector<std::string>{"+header:0", "+0/0 a"}));
    // The widget found before the second show is read again, so this also checks that the old name
    // "Future" is replaced when a package brings none.
    EXPECT_EQ(Utf8(name->String()), Text(Installer::kNoNameText));
    // Alerts add up over the test; still one means the second package raised none.
    EXPECT_EQ(Alerts().size(), 1u);
}

TEST_F(CQK3PackageInstallerTest, DamagedPackagesAreRefusedAndThePaneGoes)
{
    const std::string garden = CPackageBytes().Group(1, "Garden", {"/m/a.stk"}).Bytes();
    // One package claims a record length of -4 and the other a length of 1 << 30, with just 30
    // bytes behind each. A reader has to check a length against what is left in the file before it
    // uses it.
    CTemplateBytes negative, oversized;
    negative.Text(0, "PIGMORA 4 RESOURCE PACKAGE FILE").Raw(2, -4, std::string(30, 'x'));
    oversized.Text(0, "PIGMORA 4 RESOURCE PACKAGE FILE").Raw(6, 1 << 30, std::string(30, 'x'));
    // The last case is a good package cut off 10 bytes before its end, which falls in the id, its
    // final record. A package is refused even when its groups came through whole.
    const std::string cases[] = {"not a package at all", negative.Bytes(), oversized.Bytes(),
                                 garden.substr(0, garden.size() - 10)};
    for (const std::string& bytes : cases)
    {
        Installer* pane = Pane(bytes);
        EXPECT_EQ(pane->m_pPackage, nullptr);
        EXPECT_EQ(pane->m_aRows.GetSize(), 0);
        CWidget* backdrop = pane->Contents()->FindByID(uint32_t(Installer::kUnreadableHiddenID));
        ASSERT_NE(backdrop, nullptr);
        EXPECT_EQ(backdrop->Visible(), 0);
        // Stops the test before back() is called on an empty list.
        ASSERT_FALSE(Alerts().empty());
        EXPECT_EQ(Alerts().back(), Report(24, Installer::kNotReadText));
        EXPECT_EQ(pane->DoPostShowOperations(), 0);
    }
    // Exactly one alert for each of the four cases.
    EXPECT_EQ(Alerts().size(), 4u);
    // Without a reference nothing is read either.
    auto pane = std::make_unique<Installer>();
    // This pane is set up by hand because the helper would pass it a reference. It is destroyed at
    // the end of the test body, still before TearDown.
    ASSERT_EQ(pane->SetupRoot(&target, parent, 0), 0);
    EXPECT_EQ(pane->PrepareForShow(0, 0, 0), 0);
    EXPECT_EQ(pane->m_pPackage, nullptr);
}

TEST_F(CQK3PackageInstallerTest, TheInstallButtonSaysItInstallsNothing)
{
    Installer* pane = Pane(CPackageBytes().Group(1, "Garden", {"/m/a.stk"}).Bytes());
    auto* install = dynamic_cast<CQK3PushButton*>(pane->GetControl(Installer::kOKID));
    ASSERT_NE(install, nullptr);
    // The button is inactive while choosing, and its tip gives the reason.
    EXPECT_EQ(install->Active(), 0);
    EXPECT_EQ(Utf8(install->m_csTip), Text(Installer::kInstallTipText));
    // A click (or Return) installs nothing and keeps the pane and its list.
    EXPECT_EQ(pane->CloseModalPane(Installer::kOKID), 0);
    EXPECT_EQ(pane->m_nUIState, Installer::stateChoosing);
    // The header and its one file are both still listed.
    EXPECT_EQ(pane->m_aRows.GetSize(), 2);
    gCFolderRef sheets;
    ASSERT_EQ(CQK3FileLocationManager::GetUserFolderForID(CQK3FileLocationManager::kStickerSheets,
                                                          &sheets, 0),
              0);
    // The group name would be the folder's name under the sticker sheets, so its absence shows
    // that nothing was written there.
    EXPECT_FALSE(fs::exists(Utf8(sheets.Reference()) + "Garden"));

    // Once an installation has finished the same button closes the pane.
    EXPECT_EQ(pane->InstallCompleted(3), 0);
    // Completion is called directly, as the button can't lead to it. It changes the state, makes
    // the button active and replaces the status text.
    EXPECT_EQ(pane->m_nUIState, Installer::stateDone);
    EXPECT_EQ(install->Active(), 1);
    EXPECT_EQ(Shown(pane), Text(Installer::kDoneText));
}

TEST_F(CQK3PackageInstallerTest, LogLinesAreMadeByKindWithTheirIndents)
{
    Installer* pane = Pane(CPackageBytes().Group(1, "Garden", {"/m/Leaves.stk"}).Bytes());
    const CQK3PackageFileGroup* group = pane->m_pPackage->Group(0);
    ASSERT_NE(group, nullptr);
    const CQK3PackageFileGroupData* file = group->File(0);
    const std::string heading = Utf8(m_Strings.GetString(Installer::kGroupLogText, 0));
    const std::string bullet = Utf8(m_Strings.GetString(Installer::kFileLogText, 0));
    const std::string between = Utf8(m_Strings.GetString(Installer::kFileLogText, 1));
    const std::string done = Utf8(m_Strings.GetString(Installer::kDoneText, 0));
    // The record is an untyped pointer whose meaning depends on the kind: a group for a heading, a
    // file for the two file kinds. Passing the wrong one for a kind would be read as the wrong
    // type.
    struct Case
    {
        long m_nKind;
        const void* m_pRecord;
        std::string m_sText; // empty: no line
        long m_nIndent;
    };
    // Kinds that need a record make no line when it is null, the two closing kinds need none, and
    // the unknown kind 9 makes no line even with a record. File lines show the full name with its
    // extension, unlike the rows of the list.
    const Case cases[] = {
        {Installer::logGroup, group,
         heading + Utf8(CQK3PackageFileGroup::FormattedGroupName(1, -1, G("Garden"))), 0},
        {Installer::logFile, file, bullet + "Leaves.stk", 10},
        {Installer::logFileMessage, file, bullet + "Leaves.stk" + between, 15},
        {Installer::logFileMessage, nullptr, "", 0},
        {Installer::logGroup, nullptr, "", 0},
        {Installer::logDone, nullptr, done, 0},
        {Installer::logDoneWithProblems, nullptr,
         done + Utf8(m_Strings.GetString(Installer::kDoneText, 1)), 0},
        {9, group, "", 0},
    };
    CWidget* content = pane->m_pListContent;
    for (const Case& c : cases)
    {
        // Both values must be taken before the call: the old child count is the index of the new
        // line, and the old height is where it has to start.
        const long before = content->ChildCount();
        const long height = content->Height();
        EXPECT_EQ(pane->AddInstallListItem(c.m_nKind, c.m_pRecord, 0), 0) << c.m_nKind;
        if (c.m_sText.empty())
        {
            EXPECT_EQ(content->ChildCount(), before) << c.m_nKind;
            continue;
        }
        // Fatal on purpose, since Child(before) below is only valid once a line has been added.
        ASSERT_EQ(content->ChildCount(), before + 1) << c.m_nKind;
        CWidget* line = content->Child(before);
        auto* text = dynamic_cast<CTxWidget*>(line->FindByID(uint32_t(Installer::kLogTextID)));
        ASSERT_NE(text, nullptr);
        EXPECT_EQ(Utf8(text->String()), c.m_sText);
        // The text starts 8 in from the left plus the indent, so at 8 for headings, 18 for files
        // and 23 for messages. Indented lines are also drawn fainter.
        EXPECT_EQ(long(text->Positioner()->m_rX), 8 + c.m_nIndent) << c.m_nKind;
        EXPECT_EQ(text->Opacity(), c.m_nIndent ? 160u : 255u) << c.m_nKind;
        EXPECT_EQ(long(line->Positioner()->m_rY), height) << c.m_nKind;
        // Lines stack without gaps: each begins at the old bottom and the content grows by exactly
        // its height.
        EXPECT_EQ(content->Height(), height + line->Height()) << c.m_nKind;
        EXPECT_EQ(line->Height(), long(text->Positioner()->m_rY) + text->Height() + 7);
    }
    // The rows of the install list are no log lines.
    EXPECT_EQ(pane->LogLines().GetSize(), 5);
}

TEST_F(CQK3PackageInstallerTest, TheSavedLogHoldsTheLinesInOrderAndNothingOld)
{
    Installer* pane = Pane(CPackageBytes().Group(1, "Garden", {"/m/a.stk", "/m/b.stk"}).Bytes());
    const CQK3PackageFileGroup* group = pane->m_pPackage->Group(0);
    ASSERT_EQ(pane->AddInstallListItem(Installer::logGroup, group, 0), 0);
    ASSERT_EQ(pane->AddInstallListItem(Installer::logFile, group->File(0), 0), 0);
    ASSERT_EQ(pane->AddInstallListItem(Installer::logFile, group->File(1), 0), 0);
    // Completing adds the closing line itself, so the log has four lines: the heading, two files
    // and this one.
    ASSERT_EQ(pane->InstallCompleted(Installer::logDone), 0);
    const gCArray<gCString> lines = pane->LogLines();
    ASSERT_EQ(lines.GetSize(), 4);
    EXPECT_EQ(Utf8(lines[3]), Text(Installer::kDoneText));

    std::string expected;
    // The saved log is UTF-16 with the low byte first, no byte order mark, and a carriage return
    // and line feed after every line, the last included. The letter "a" becomes the bytes 61 00.
    for (long k = 0; k < lines.GetSize(); ++k)
        for (char16_t unit : std::u16string(lines[k].c_str()) + u"\r\n")
        {
            expected.push_back(char(unit & 0xFF));
            expected.push_back(char(unit >> 8));
        }
    // The old file is three times as long as the new log, so if it weren't cut to length, a tail
    // of "O" would remain and the comparison would fail.
    const std::string path = Place(std::string(expected.size() * 3, 'O'), "install.log");
    gCFRef ref = File(path);
    EXPECT_EQ(pane->WriteInstallLog(ref), 0);
    EXPECT_EQ(ReadFile(path), expected);
    EXPECT_TRUE(Alerts().empty());
}
} // namespace packagetest
