#include <gtest/gtest.h>

#include "CQK4PaperScale.h"

// The paper scale as the panes show it: the sizes a painter picks and the
// values kept for them, both ways.
namespace
{
TEST(CQK4PaperScaleTest, ShownSizesMapToStoredValuesAndBack)
{
    struct SCase
    {
        float m_rPercent;
        float m_rStored;
    };
    const SCase cases[] = {
        {50.0f, 0.0f},
        {75.0f, 0.35355339f},
        {100.0f, 0.5f},
        {200.0f, 0.70710677f},
        {400.0f, 1.0f},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.m_rPercent);
        EXPECT_FLOAT_EQ(CQK4PaperScale::StoredFromPercent(c.m_rPercent), c.m_rStored);
        EXPECT_NEAR(CQK4PaperScale::PercentFromStored(c.m_rStored), c.m_rPercent, 1e-3f);
    }
    // The stored default shows as exactly 100 %, and 100 % stores exactly
    // the default: a pane opened and confirmed never nudges the scale.
    EXPECT_EQ(CQK4PaperScale::PercentFromStored(0.5f), 100.0f);
    EXPECT_EQ(CQK4PaperScale::StoredFromPercent(100.0f), 0.5f);
    EXPECT_EQ(CQK4PaperScale::StoredFromPercent(400.0f), 1.0f);
}

TEST(CQK4PaperScaleTest, SizesBelowTheSmallestStoreZero)
{
    // A typed size under the range never becomes the root of a negative
    // number.
    for (float percent : {49.0f, 0.0f, -20.0f})
        EXPECT_EQ(CQK4PaperScale::StoredFromPercent(percent), 0.0f) << percent;
}

TEST(CQK4PaperScaleTest, EveryStoredValueComesBackFromItsShownSize)
{
    for (int k = 0; k <= 100; ++k)
    {
        const float stored = float(k) / 100.0f;
        const float back = CQK4PaperScale::StoredFromPercent(CQK4PaperScale::PercentFromStored(stored));
        EXPECT_NEAR(back, stored, k < 5 ? 2e-4f : 2e-6f) << stored;
    }
}
} // namespace
