// Shortcuts written to a file the user chooses in the save dialog.
#include "FileCommandTestSupport.h"
#include "ShortcutTestSupport.h"
#include "gCFile.h"

namespace shortcuttest
{
namespace
{
// Sends an export through the save dialog twice, once cancelled and once answered with a path,
// then reads the written file back and compares its rows with the table handed in. Passing a null
// file reference is what makes the manager ask for a file. The fixture adds its texts first and
// calls the base SetUp last, because the file kinds are read there.
class CShortcutExportTest : public filetest::CFileCommandTest
{
protected:
    void SetUp() override
    {
        // The kind's texts before the file kinds are read.
        AddShortcutWords(m_App);
        m_App.Add(228, "Resources:Shortcuts|Shortcuts");
        m_App.Add(218, ".sck");
        m_App.Add(0xB2D0600F, "Pigmora Shortcuts");
        m_App.Add(0xB2D0601A, "My Shortcuts");
        m_App.Add(225, "Pigmora");
        m_App.Add(284, "Resources");
        filetest::CFileCommandTest::SetUp();
    }
};
} // namespace

TEST_F(CShortcutExportTest, TheChosenFileGetsTheTableAndACancelledDialogWritesNothing)
{
    CQK3ShortcutManager manager(&m_UI);
    COwnedTable table({Record('Z', kUndo, 1), Record(kF13, kRedo, 1, 1)});

    m_Dialogs.QueueCancel();
    EXPECT_EQ(manager.WriteShortcutsToFile(nullptr, &table.m_aTable), 0);
    ASSERT_EQ(m_Dialogs.Shown().size(), 1u);
    EXPECT_TRUE(Shown().empty()) << "a cancel is no failure";

    const std::string path = m_Temp.Native("exported.sck");
    m_Dialogs.QueueFiles({CTempFolder::Text(path)});
    EXPECT_EQ(manager.WriteShortcutsToFile(nullptr, &table.m_aTable), 0);
    EXPECT_TRUE(Shown().empty());
    ASSERT_EQ(m_Dialogs.Shown().size(), 2u);
    gCFRef ref = Ref(path);
    gCFile file;
    ASSERT_EQ(file.Open(&ref, 1), 0);
    // Reading into a separate table keeps the manager's own table out of the comparison.
    COwnedTable back;
    ASSERT_EQ(manager.ReadShortcutFile(&file, &back.m_aTable), 0);
    ASSERT_EQ(file.Close(), 0);
    EXPECT_EQ(RowsOf(back.m_aTable), RowsOf(table.m_aTable));
}
} // namespace shortcuttest
