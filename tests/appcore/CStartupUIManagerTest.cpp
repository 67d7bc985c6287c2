#include <gtest/gtest.h>

#include <fstream>

#include "CQK3UIBaseObject.h"
#include "CRecordingModule.h"
#include "CStartupUIManager.h"
#include "CStickerManagerFace.h"
#include "CVTLAppTestSupport.h"
#include "MessageIds.h"

using namespace appcoretest;

namespace
{
class CStartupUIManagerTest : public CVTLAppTest
{
protected:
    CRecordingModule m_Spine;
    CScopedBackboneModule m_InstallSpine{&m_Spine};
};
} // namespace

TEST_F(CStartupUIManagerTest, TheSetUpSelectsTheOilBrush)
{
    CTestApp app;
    CStartupUIManager ui;
    ASSERT_EQ(ui.Setup(), 0);
    ASSERT_EQ(m_Spine.CountOf(msgSelectTool), 1);
    EXPECT_EQ(m_Spine.RequestsOf(msgSelectTool)[0].m_nValue, 4900);
}

// The tool goes in hand once, before the window is made: the window's
// making puts no other in hand, and selecting it again once the window is
// there would only redraw the tool picker with the same picture.
TEST_F(CStartupUIManagerTest, TheWholeSetUpSelectsTheToolOnceBeforeTheWindow)
{
    CTestApp app;
    CStartupUIManager ui;
    ASSERT_EQ(ui.Setup(), 0);
    ASSERT_EQ(m_Spine.CountOf(msgSelectTool), 1);
    ASSERT_EQ(ui.DoBuildTypeSetup(), 0);
    ASSERT_EQ(ui.DoPostConstructionSetup(), 0);
    ASSERT_EQ(m_Spine.CountOf(msgSelectTool), 1);
    EXPECT_EQ(m_Spine.RequestsOf(msgSelectTool)[0].m_nValue, 4900);
}

namespace
{
// A sticker manager that counts the reads of its sheets' kept state.
class CKeptSheets : public CStickerManagerFace
{
public:
    long ReadSheetCollectionState() override
    {
        ++m_nReads;
        return 0;
    }
    int m_nReads = 0;
};

// A backbone that hands out the sticker manager it is given.
class CStickerSpine : public CRecordingModule
{
public:
    long ProcessData(uint32_t id, const void* data, int64_t value, long flag) override
    {
        if (id == msgStickerManager && !flag && value)
            *reinterpret_cast<CStickerManagerFace**>(static_cast<intptr_t>(value)) = m_pStickers;
        return CRecordingModule::ProcessData(id, data, value, flag);
    }
    CStickerManagerFace* m_pStickers = nullptr;
};
} // namespace

// Once the window is there the sticker sheets' collection reads what it
// kept at the last quit; without a sticker manager nothing is read.
TEST_F(CStartupUIManagerTest, TheStickerSheetsReadTheirKeptStateOnceTheWindowIsThere)
{
    CKeptSheets sheets;
    CStickerSpine spine;
    CScopedBackboneModule install(&spine);
    {
        CStartupUIManager ui;
        ASSERT_EQ(ui.DoPostConstructionSetup(), 0);
        EXPECT_EQ(spine.CountOf(msgStickerManager), 1);
    }
    spine.m_pStickers = &sheets;
    CStartupUIManager ui;
    ASSERT_EQ(ui.DoPostConstructionSetup(), 0);
    EXPECT_EQ(sheets.m_nReads, 1);
}

TEST_F(CStartupUIManagerTest, OnlyPaintingsThatAreThereAreOpenedWhateverTheCaseOfTheirExtension)
{
    const fs::path painting = m_Root / "Quay.PTG";
    std::ofstream(painting) << "not read here";
    CStartupUIManager ui;
    // Dropped files are acted on once the interface is set up.
    ASSERT_EQ(ui.DoPostConstructionSetup(), 0);
    gCArray<gCString> files;
    for (const std::string& path : {painting.string(), (m_Root / "absent.ptg").string(), (m_Root / "x.png").string()})
        ASSERT_EQ(files.Add(Text(path)), 0);
    EXPECT_EQ(ui.HandleDropFiles(files), 0);
    ASSERT_EQ(m_Spine.CountOf(msgOpenProject), 1);
}

namespace
{
// The collections' rescan as the collections library registers it: it
// counts its runs.
long g_nRescans = 0;
long CountRescan()
{
    ++g_nRescans;
    return 0;
}

// A resource pane as the manager sees it: it notes how many rescans had
// run when it heard the notice.
class CRescanListener : public CQK3UIBaseObject
{
public:
    long ProcessData(uint32_t id, const void* data, int64_t, long) override
    {
        if (id == msgCollectionsRescanned)
            m_aHeard.push_back({g_nRescans, data});
        return 0;
    }
    std::vector<std::pair<long, const void*>> m_aHeard;
};
} // namespace

TEST_F(CStartupUIManagerTest, ARescanScansTheCollectionsBeforeThePanesHearOfIt)
{
    CTestApp app;
    CStartupUIManager ui;
    app.m_pUIManager = &ui;
    CRescanListener first, second;
    g_nRescans = 0;
    CQK3UIManagerFace::m_pCollectionRescan = &CountRescan;
    EXPECT_EQ(ui.RescanCollections(), 0);
    CQK3UIManagerFace::m_pCollectionRescan = nullptr;
    EXPECT_EQ(g_nRescans, 1);
    const std::vector<std::pair<long, const void*>> heard = {{1, &ui}};
    EXPECT_EQ(first.m_aHeard, heard);
    EXPECT_EQ(second.m_aHeard, heard);
    // Without collections the panes still hear it.
    EXPECT_EQ(ui.RescanCollections(), 0);
    EXPECT_EQ(first.m_aHeard.size(), 2u);
    app.m_pUIManager = nullptr;
}
