// Choosing a gradient file for a gradient requester: our own files, in any
// letter case of their suffix, are read at once; others go to the image
// editor's import pane with the file and the kind of pick; a cancelled
// dialog says nothing.
#include "FileCommandTestSupport.h"

#include "CGradientManagerFace.h"
#include "CQK4PSGradientImportSetup.h"

namespace filetest
{
namespace
{
// Both ways out of the routine are watched: a function put in place of the gradient reader, and a
// pane whose show handler notes the setup it is given. A test then tells from which list grew
// where the file went.
class CGradientFileTest : public CFileCommandTest
{
protected:
    void SetUp() override
    {
        CFileCommandTest::SetUp();
        // The suffix is looked up in the string table, so it must be there before a file can be
        // known as our own.
        m_App.Add(CQK3UIManager::kGradientSuffixText, ".gradient");
        s_aDelivered.clear();
        CGradientManagerFace::m_pfnDeliverGradientFile =
            [](gCFRef& file, gCCmdTarget* target, gCCmdTarget* sender)
        {
            s_aDelivered.push_back({Utf8(file.FileReference()), target, sender});
            return 0L;
        };
        CQK3UIManagerFace::RegisterPanelMaker(
            int32_t(CQK3UIManager::kPSGradientImportPanel),
            []
            {
                // The number is set before the pane is constructed, so the new pane is known by
                // this panel's number.
                CFakePane::s_nNextID = int32_t(CQK3UIManager::kPSGradientImportPanel);
                auto* pane = new CFakePane;
                // The pane takes what it needs while it is shown.
                pane->m_fnOnShow = [](CFakePane& shown)
                {
                    // The show's value is the setup's address passed as an integer. The file text
                    // and the kind of pick are copied out during the show, so the record does not
                    // depend on how long the setup lives.
                    const auto* setup = reinterpret_cast<const CQK4PSGradientImportSetup*>(
                        intptr_t(shown.m_aShows.back().second));
                    s_aImports.push_back({Utf8(setup->m_frFile.FileReference()),
                                          setup->m_nSinglePick, shown.m_pTarget});
                };
                return static_cast<CQK3PaneFace*>(pane);
            });
        s_aImports.clear();
    }
    void TearDown() override
    {
        // The pointer is static and would stay in place for later tests, so it is cleared before
        // the base fixture is taken down.
        CGradientManagerFace::m_pfnDeliverGradientFile = nullptr;
        CFileCommandTest::TearDown();
    }

    struct SDelivered
    {
        std::string file;
        gCCmdTarget* target;
        gCCmdTarget* sender;
    };
    struct SImport
    {
        std::string file;
        int32_t singlePick;
        gCCmdTarget* target;
    };
    // The two lists are static because the lambdas that fill them capture nothing and so cannot
    // reach a member of the fixture. SetUp empties them, since they outlive each test.
    static inline std::vector<SDelivered> s_aDelivered;
    static inline std::vector<SImport> s_aImports;
    gCCmdTarget m_Requester;
};
} // namespace

TEST_F(CGradientFileTest, OurOwnSuffixInAnyCaseIsReadAtOnce)
{
    for (const char* name : {"dawn.gradient", "dusk.GRADient"})
    {
        SCOPED_TRACE(name);
        s_aDelivered.clear();
        const std::string path = Write(name, "x");
        m_Dialogs.QueueFiles({CTempFolder::Text(path)});
        EXPECT_EQ(m_UI.GetGradientFromDiskFile(&m_Requester, 1), 0);
        ASSERT_EQ(s_aDelivered.size(), 1u);
        EXPECT_EQ(s_aDelivered[0].file, path);
        EXPECT_EQ(s_aDelivered[0].target, &m_Requester);
        // The manager itself is the sender and the requester is the target, so a swap of the two
        // would be caught.
        EXPECT_EQ(s_aDelivered[0].sender, &m_UI);
        EXPECT_TRUE(s_aImports.empty());
    }
}

TEST_F(CGradientFileTest, OtherFilesGoToTheImportPaneWithTheKindOfPick)
{
    const std::string path = Write("editor.grd", "8BGR");
    // Both kinds are run, so a routine that passed on a fixed value would fail one of the rounds.
    for (long single : {1L, 0L})
    {
        s_aImports.clear();
        m_Dialogs.QueueFiles({CTempFolder::Text(path)});
        EXPECT_EQ(m_UI.GetGradientFromDiskFile(&m_Requester, single), 0);
        ASSERT_EQ(s_aImports.size(), 1u);
        EXPECT_EQ(s_aImports[0].file, path);
        EXPECT_EQ(s_aImports[0].singlePick, single);
        EXPECT_EQ(s_aImports[0].target, &m_Requester);
    }
    EXPECT_TRUE(s_aDelivered.empty());
}

TEST_F(CGradientFileTest, ACancelledDialogOrNoRequesterSaysNothing)
{
    m_Dialogs.QueueCancel();
    EXPECT_EQ(m_UI.GetGradientFromDiskFile(&m_Requester, 1), 0);
    EXPECT_EQ(m_Dialogs.Shown().size(), 1u);
    // Without a requester the routine returns before it shows a dialog, which is why the count
    // below stays at 1.
    EXPECT_EQ(m_UI.GetGradientFromDiskFile(nullptr, 1), 0);
    EXPECT_EQ(m_Dialogs.Shown().size(), 1u); // not asked
    EXPECT_TRUE(Shown().empty());
    EXPECT_TRUE(s_aDelivered.empty());
    EXPECT_TRUE(s_aImports.empty());
}
} // namespace filetest
