#include <gtest/gtest.h>

#include <fstream>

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
