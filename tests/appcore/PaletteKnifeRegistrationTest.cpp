// The backbone's factory makes the palette knife for its type, and never the
// bare smudge engine it is built on.
#include <gtest/gtest.h>

#include <memory>

#include "CPaletteKnifeNew.h"
#include "CVTLBackbone.h"

namespace
{
TEST(PaletteKnifeRegistration, TheFactoryMakesTheKnifeAndNeverTheBareEngine)
{
    CVTLBackbone::RegisterPaintingTools();
    std::unique_ptr<CToolBase> knife(CVTLBackbone::NewTool(4905));
    std::unique_ptr<CToolBase> engine(CVTLBackbone::NewTool(4907));
    CVTLBackbone::ClearToolRegistrations();
    ASSERT_NE(knife, nullptr);
    EXPECT_EQ(knife->Type(), 4905);
    EXPECT_NE(dynamic_cast<CPaletteKnifeNew*>(knife.get()), nullptr);
    EXPECT_EQ(engine, nullptr);
}
} // namespace
