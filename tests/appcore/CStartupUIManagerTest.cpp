#include <gtest/gtest.h>

#include <fstream>

#include "CQK3UIBaseObject.h"
#include "CRecordingModule.h"
#include "CStartupUIManager.h"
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
