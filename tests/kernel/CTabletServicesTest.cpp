/*
 * Stores tablet samples and reads them back in two ways: GetMacData gives the stored bytes,
 * GetPoint a copy with the pressure shaped by two weights. GetPoint answers 0 for a stylus sample
 * and 1 when there is no sample or it came from a mouse. A flush marks the stored pressure until
 * the next sample replaces it. The weights and the eraser flag are static, so they outlast a
 * test's own object and have to be put back after each test.
 */
#include <cstring>

#include <gtest/gtest.h>

#include "CTabletServices.h"

namespace
{
class CTabletServicesTest : public ::testing::Test
{
protected:
    ~CTabletServicesTest() override
    {
        // With both weights at 0.5 the curve gives each pressure back unchanged.
        CTabletServices::m_rLocalWeight = 0.5f;
        CTabletServices::m_rGlobalWeight = 0.5f;
        CTabletPoint::m_fInverted = 0;
    }

    // The fixed values differ from one another, so a lost or swapped field shows. The reserved 7
    // is there to be seen kept by the raw read and zeroed by GetPoint.
    static CTabletPoint Sample(float pressure)
    {
        CTabletPoint point;
        point.m_rX = 12.5f;
        point.m_rY = 40.0f;
        point.m_rPressure = pressure;
        point.m_rTiltAltitude = 0.75f;
        point.m_rTiltDirection = 1.125f;
        point.m_nReserved = 7;
        point.m_rRotation = 0.25f;
        point.m_rWheel = -0.5f;
        return point;
    }

    CTabletServices m_Tablet;
};

TEST_F(CTabletServicesTest, BeforeAnySampleThePressureIsTheShapedWeight)
{
    CTabletPoint::m_fInverted = 1;
    CTabletPoint point = Sample(0.9f);
    EXPECT_EQ(m_Tablet.GetPoint(point), 1);
    EXPECT_FLOAT_EQ(point.m_rPressure, 0.5f);
    EXPECT_EQ(CTabletPoint::m_fInverted, 0);
    // The rest is the initial sample: upright, no wheel.
    EXPECT_EQ(point.m_rX, 0.0f);
    EXPECT_EQ(point.m_rTiltAltitude, 1.0f);
    EXPECT_EQ(point.m_rWheel, 1.0f);

    CTabletServices::m_rLocalWeight = 0.25f;
    // The pressure here is the weight itself. Full pressure put through the curve would give (0.25
    // * 1.5 + 0.25) * 1 = 0.625 instead.
    EXPECT_EQ(m_Tablet.GetPoint(point), 1);
    EXPECT_FLOAT_EQ(point.m_rPressure, 0.25f);
}

TEST_F(CTabletServicesTest, TheWeightsShapeTheStoredPressure)
{
    // The two weights first combine into W, which equals the local weight when the global one is
    // 0.5. The pressure is then multiplied by W * 1.5 + 0.25 below W = 0.5 and by 2 * W above it,
    // and the result stops at 1.
    struct SCase
    {
        float local, global, stored, expected;
    };
    const SCase cases[] = {
        {0.25f, 0.5f, 0.8f, 0.5f},   // (0.25 * 1.5 + 0.25) * 0.8
        {0.75f, 0.5f, 0.8f, 1.0f},   // 2 * 0.75 * 0.8 = 1.2, clamped
        {0.5f, 0.5f, 0.8f, 0.8f},    // both branches give p at W = 0.5
        {0.0f, 0.5f, 0.8f, 0.2f},    // p / 4 at W = 0
        {1.0f, 0.5f, 0.3f, 0.6f},    // 2p at W = 1
        {0.5f, 0.25f, 0.8f, 0.5f},   // W = 0.5 / (2 * 0.5 + 1) = 0.25
        {1.0f, 0.0f, 0.4f, 0.8f},    // W = 1 where the formula divides 0 by 0
        {0.5f, 0.5f, 0.0f, 0.0f},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.local << " " << c.global << " " << c.stored);
        CTabletServices::m_rLocalWeight = c.local;
        CTabletServices::m_rGlobalWeight = c.global;
        m_Tablet.SetMacData(Sample(c.stored));
        CTabletPoint point;
        EXPECT_EQ(m_Tablet.GetPoint(point), 0);
        EXPECT_NEAR(point.m_rPressure, c.expected, 1e-6f);
    }
}

TEST_F(CTabletServicesTest, ASampleIsKeptWholeAndReadWithAZeroReservedWord)
{
    CTabletPoint::m_fInverted = 1;
    const CTabletPoint stored = Sample(0.6f);
    m_Tablet.SetMacData(stored);

    CTabletPoint raw;
    m_Tablet.GetMacData(raw);
    // This compares every byte, so the reserved word must come back as 7 here.
    EXPECT_EQ(std::memcmp(&raw, &stored, sizeof raw), 0);

    CTabletPoint point;
    EXPECT_EQ(m_Tablet.GetPoint(point), 0);
    EXPECT_EQ(point.m_nReserved, 0);
    EXPECT_EQ(point.m_rX, 12.5f);
    EXPECT_EQ(point.m_rY, 40.0f);
    EXPECT_EQ(point.m_rTiltAltitude, 0.75f);
    EXPECT_EQ(point.m_rTiltDirection, 1.125f);
    EXPECT_EQ(point.m_rRotation, 0.25f);
    EXPECT_EQ(point.m_rWheel, -0.5f);
    // Only a missing sample clears the eraser flag.
    EXPECT_EQ(CTabletPoint::m_fInverted, 1);
}

TEST_F(CTabletServicesTest, AfterAFlushThePressureReadsZeroUntilTheNextSample)
{
    m_Tablet.SetMacData(Sample(0.6f));
    m_Tablet.FlushQueue();
    CTabletPoint raw;
    m_Tablet.GetMacData(raw);
    // The raw read shows the marker itself, while GetPoint below turns it into pressure 0 and
    // keeps the position.
    EXPECT_EQ(raw.m_rPressure, CTabletServices::kFlushed);

    CTabletPoint point;
    EXPECT_EQ(m_Tablet.GetPoint(point), 0);
    EXPECT_EQ(point.m_rPressure, 0.0f);
    EXPECT_EQ(point.m_rX, 12.5f);

    m_Tablet.SetMacData(Sample(0.4f));
    EXPECT_EQ(m_Tablet.GetPoint(point), 0);
    EXPECT_FLOAT_EQ(point.m_rPressure, 0.4f);
}

TEST_F(CTabletServicesTest, APlainMouseReadsWithoutPressureWhateverCameBeforeAndAStylusWithItsOwn)
{
    CTabletPoint point;
    m_Tablet.SetMacData(Sample(0.6f));
    m_Tablet.FlushQueue();
    CTabletPoint::m_fInverted = 1;
    // The mouse event stores full pressure; the reader's curve replaces it.
    m_Tablet.SetMouseData(Sample(1.0f));
    EXPECT_EQ(CTabletPoint::m_fInverted, 0) << "a mouse has no eraser end";
    // The first round reads before a flush and the second after one: the marker must not turn a
    // mouse's 0.5 into 0.
    for (int flushed = 0; flushed < 2; ++flushed)
    {
        EXPECT_EQ(m_Tablet.GetPoint(point), 1) << flushed;
        EXPECT_FLOAT_EQ(point.m_rPressure, 0.5f) << flushed;
        EXPECT_EQ(point.m_rX, 12.5f) << flushed;
        EXPECT_EQ(point.m_nReserved, 0) << flushed;
        m_Tablet.FlushQueue();
    }
    m_Tablet.SetMacData(Sample(0.4f));
    EXPECT_EQ(m_Tablet.GetPoint(point), 0);
    EXPECT_FLOAT_EQ(point.m_rPressure, 0.4f);
}

TEST_F(CTabletServicesTest, ConstructionClearsTheCapabilitiesAndSetupSucceeds)
{
    // The fixture's own tablet is already built, so flags set here can only be cleared by
    // constructing the second one.
    CTabletServices::m_fTiltSupported = 1;
    CTabletServices::m_fBarrelWheelSupported = 1;
    CTabletServices::m_fBarrelRotationSupported = 1;
    CTabletServices tablet;
    EXPECT_EQ(CTabletServices::m_fTiltSupported, 0);
    EXPECT_EQ(CTabletServices::m_fBarrelWheelSupported, 0);
    EXPECT_EQ(CTabletServices::m_fBarrelRotationSupported, 0);
    EXPECT_EQ(tablet.SetupServices(), 0);
    EXPECT_EQ(tablet.m_fNumericInput, 0);
    tablet.SetNumericInput(1);
    EXPECT_EQ(tablet.m_fNumericInput, 1);
    EXPECT_EQ(tablet.IsWacomTablet(), 0);
}
} // namespace
