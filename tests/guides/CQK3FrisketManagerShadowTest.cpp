// Every stencil put on the canvas casts the stencils' shadow: a light one at
// rest, a wider and farther one for drags.
#include <gtest/gtest.h>

#include "CWidgetEffectFrisketShadow.h"
#include "FrisketManagerFixture.h"

TEST_F(CFrisketManagerTest, AStencilOnTheCanvasCastsTheStencilShadow)
{
    CFrisketWidget* ruler = Ruler(1, gCRPoint(0, 0));
    CFrisketWidget* stencil = Stencil(frisket_test::Filled(40, 20, 255), 0, gCRPoint(0, 80));
    ASSERT_TRUE(ruler && stencil);
    for (CFrisketWidget* s : {ruler, stencil})
    {
        auto* shadow = dynamic_cast<CWidgetEffectFrisketShadow*>(s->EffectUnder(0));
        ASSERT_TRUE(shadow);
        EXPECT_FLOAT_EQ(shadow->ShadowRadiusA(), 1.5f);
        EXPECT_EQ(shadow->ShadowOffsetA(), gCPoint(1, 1));
        EXPECT_FLOAT_EQ(shadow->ShadowRadiusB(), 4.0f);
        EXPECT_EQ(shadow->ShadowOffsetB(), gCPoint(3, 3));
        EXPECT_EQ(shadow->Opacity(), 148);
        EXPECT_EQ(shadow->DoB(), 0);
        // At rest the shadow reaches trunc(2.7 × 1.5) = 4 pixels round the
        // widget, moved by (1, 1).
        const gCRect client = s->ClientRect(), total = s->TotalRect();
        EXPECT_EQ(client.left - total.left, 3) << "4 beyond, moved 1 right";
        EXPECT_EQ(total.bottom - client.bottom, 5);
    }
}
