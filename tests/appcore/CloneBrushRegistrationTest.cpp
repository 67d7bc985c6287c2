#include <gtest/gtest.h>

#include <memory>

#include "BackbonePayload.h"
#include "BackboneTestSupport.h"
#include "CCloneBrush.h"
#include "CCrayonNew.h"
#include "MessageIds.h"

namespace
{
// The clone brush as the backbone makes it and starts every painting with
// it: its own class for 4923, and no source on a new painting.
class CloneBrushRegistrationTest : public CBackboneTest
{
protected:
    void SetUp() override
    {
        CBackboneTest::SetUp();
        CVTLBackbone::RegisterPaintingTools();
    }
    void TearDown() override
    {
        CVTLBackbone::ClearToolRegistrations();
        CBackboneTest::TearDown();
    }
};

TEST_F(CloneBrushRegistrationTest, ANewPaintingClearsTheSourceOfEveryCloneBrush)
{
    auto backbone = Started();
    auto* clone = dynamic_cast<CCloneBrush*>(backbone->GetTool(4923, 1));
    ASSERT_NE(clone, nullptr);
    clone->m_pSourceCanvas = backbone->CurrentCanvas();
    clone->m_ptSource = gCPoint(10, 20);
    clone->m_ptDestination = gCPoint(30, 40);
    CProjectInfo record(300, 200, nullptr);
    ASSERT_EQ(backbone->ProcessData(msgCreateProject, nullptr, Addr(&record), 1), 0);
    EXPECT_FALSE(clone->SourceSet());
    EXPECT_FALSE(clone->DestinationSet());
    EXPECT_FALSE(clone->HasSourceObject());
}

TEST_F(CloneBrushRegistrationTest, TheFaceMakesToolsTheCallerOwns)
{
    auto backbone = Started(false);
    std::unique_ptr<CToolBaseFace> crayon(backbone->MakeTool(4902));
    ASSERT_NE(dynamic_cast<CCrayonNew*>(crayon.get()), nullptr);
    EXPECT_EQ(backbone->ToolStoreCount(), 0);
    EXPECT_EQ(backbone->MakeTool(4907), nullptr);
}
} // namespace
