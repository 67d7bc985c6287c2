#include <gtest/gtest.h>

#include <memory>

#include "CAirBrushNew.h"
#include "CClockService.h"
#include "CHeadlessClockService.h"
#include "CInkPen.h"
#include "CVTLBackbone.h"
#include "CWaterColour.h"

namespace
{
// The painting tools' table gives the airbrush, the watercolour and the ink
// pen their own classes.
TEST(SprayToolsRegistrationTest, ThePaintingToolsTableMakesTheSprayTools)
{
    // A tool keeps timers: the clock is this test's own.
    CHeadlessClockService clock;
    CClockService* previous = CClockService::Install(&clock);
    CVTLBackbone::RegisterPaintingTools();
    const struct
    {
        long type;
        bool (*is)(CToolBase*);
    } cases[] = {
        {4914, [](CToolBase* t) { return dynamic_cast<CAirBrushNew*>(t) != nullptr; }},
        {4916, [](CToolBase* t) { return dynamic_cast<CWaterColour*>(t) != nullptr; }},
        {4917, [](CToolBase* t) { return dynamic_cast<CInkPen*>(t) != nullptr; }},
    };
    for (const auto& c : cases)
    {
        std::unique_ptr<CToolBase> tool(CVTLBackbone::NewTool(c.type));
        ASSERT_NE(tool, nullptr) << c.type;
        EXPECT_TRUE(c.is(tool.get())) << c.type;
        EXPECT_EQ(tool->Type(), c.type);
    }
    CVTLBackbone::ClearToolRegistrations();
    CClockService::Install(previous);
}
} // namespace
