#include <vector>

#include <gtest/gtest.h>

#include "CDrawCurve.h"

// Named, so that its helpers never meet another file's in a unity build.
namespace drawcurvetest
{
std::vector<float> Values(const CDrawCurve& curve)
{
    std::vector<float> out;
    for (uint32_t i = 0; i < curve.GetCount(); ++i)
        out.push_back(curve.GetValueAtIndex(i));
    return out;
}

// A curve holding any values, also outside -1..1.
struct CTestCurve : CDrawCurve
{
    explicit CTestCurve(std::vector<float> values) : CDrawCurve(uint32_t(values.size()))
    {
        for (size_t i = 0; i < values.size(); ++i)
            EXPECT_EQ(0, m_aValues.SetAt(long(i), values[i]));
    }
};

TEST(CDrawCurve, AddCurvePointRefusesWhatLiesOutside)
{
    CDrawCurve curve(10);
    curve.ResetCurve();
    const struct
    {
        uint32_t index;
        float value;
        long result;
    } cases[] = {
        {10, 0.5f, 0}, {3, 1.5f, 0}, {3, -1.5f, 0}, {3, -1.0f, 1}, {9, 1.0f, 1}, {0, 0.25f, 1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(curve.AddCurvePoint(c.index, c.value), c.result) << c.index << " " << c.value;
    EXPECT_EQ(Values(curve), (std::vector<float>{0.25f, 0, 0, -1, 0, 0, 0, 0, 0, 1}));
    EXPECT_EQ(curve.GetValueAtIndex(10), -2.0f);
}

TEST(CDrawCurve, PointsAndLinesOnALength)
{
    CDrawCurve curve(10);
    curve.ResetCurve();
    EXPECT_EQ(curve.AddCurvePointOnLength(50, 0.5f, 100), 1);
    EXPECT_EQ(curve.GetValueAtIndex(5), 0.5f);
    // A length of 0 places nothing (instead of dividing by zero).
    EXPECT_EQ(curve.AddCurvePointOnLength(50, 0.75f, 0), 0);
    EXPECT_EQ(curve.AddLineOnLength(0, 0.0f, 100, 1.0f, 0), 0);
    EXPECT_EQ(curve.GetValueAtIndex(5), 0.5f);

    // 0 to 1 over 11 steps: indexes 0 to 9 get i/11, index 10 is refused.
    EXPECT_EQ(curve.AddLineOnLength(0, 0.0f, 100, 1.0f, 100), 1);
    for (uint32_t i = 0; i < 10; ++i)
        EXPECT_FLOAT_EQ(curve.GetValueAtIndex(i), float(i) * (1.0f / 11.0f)) << i;

    // The ends may come in either order; the value goes with its position.
    curve.ResetCurve();
    EXPECT_EQ(curve.AddLineOnLength(90, -1.0f, 50, 0.0f, 100), 1);
    EXPECT_FLOAT_EQ(curve.GetValueAtIndex(5), 0.0f);
    EXPECT_FLOAT_EQ(curve.GetValueAtIndex(9), -0.8f);

    // A segment starting before the curve or ending beyond it is refused.
    EXPECT_EQ(curve.AddLineOnLength(-10, 0.0f, 50, 0.0f, 100), 0);
    EXPECT_EQ(curve.AddLineOnLength(0, 0.0f, 150, 0.0f, 100), 0);
}

TEST(CDrawCurve, LinearCurveStopsOneStepShort)
{
    CDrawCurve curve(4);
    curve.SetLinearCurve(0.0f, 1.0f);
    EXPECT_EQ(Values(curve), (std::vector<float>{0.0f, 0.25f, 0.5f, 0.75f}));
    curve.SetAll(-0.5f);
    EXPECT_EQ(Values(curve), (std::vector<float>(4, -0.5f)));
    curve.Evolve(1.0f, 2.0f);
    EXPECT_EQ(Values(curve), (std::vector<float>(4, -0.5f)));
}

TEST(CDrawCurve, ValueAtPointSpreadsAndGathers)
{
    CTestCurve curve({0, 1, 2, 3});
    const struct
    {
        uint32_t position, points;
        float expected;
    } cases[] = {
        {3, 7, 1.5f},  // spread: e = 1.5
        {6, 7, 3.0f},  // the last point: the missing next value weighs 0
        {0, 2, 1.0f},  // gather: mean of indexes 0 to 2
        {1, 2, 3.0f},  // first = last = 3
        {2, 2, -2.0f}, // past the points
        {0, 1, 2.0f},  // one point: index N / 2
        {2, 0, 2.0f},  // 0 points means N
        {2, 4, 2.0f},  // as many points as values
        {4, 4, -2.0f},
    };
    for (const auto& c : cases)
        EXPECT_FLOAT_EQ(curve.GetValueAtPoint(c.position, c.points), c.expected)
            << c.position << " of " << c.points;
}

TEST(CDrawCurve, SmoothUsesTheOldLeftNeighbour)
{
    CTestCurve curve({0, 0, 4, 0, 0});
    curve.Smooth(gCPoint());
    EXPECT_EQ(Values(curve), (std::vector<float>{0, 1, 2, 1, 0}));

    // Within range through the public setters alike.
    CDrawCurve scaled(5);
    scaled.SetAll(0.0f);
    scaled.AddCurvePoint(2, 0.8f);
    scaled.Smooth(gCPoint(7, 7));
    EXPECT_EQ(Values(scaled), (std::vector<float>{0, 0.2f, 0.4f, 0.2f, 0}));

    CTestCurve two({0.5f, -0.5f});
    two.Smooth(gCPoint());
    EXPECT_EQ(Values(two), (std::vector<float>{0.5f, -0.5f}));
}

TEST(CDrawCurve, EmptyCurveAnswersMinusTwo)
{
    CDrawCurve empty(0);
    EXPECT_EQ(empty.IsValid(), 1);
    empty.ResetCurve();
    empty.Smooth(gCPoint());
    EXPECT_EQ(empty.AddCurvePoint(0, 0.0f), 0);
    EXPECT_EQ(empty.GetValueAtIndex(0), -2.0f);
    EXPECT_EQ(empty.GetValueAtPoint(0, 0), -2.0f);
    EXPECT_EQ(empty.GetValueAtPoint(0, 3), -2.0f);
}
} // namespace drawcurvetest
