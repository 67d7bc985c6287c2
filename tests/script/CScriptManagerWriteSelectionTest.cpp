/*
 * Records selection and sticker commands, first as one sequence compared with a stored file and
 * then with a closer look at polygons. A polygon's points are spread over several lines between an
 * opening and a closing line, so its cases lie around the limit of ten points a line. Start opens
 * a recording and must come before the writers.
 */
#include <gtest/gtest.h>

#include "RecordedCommandTestSupport.h"

namespace
{
// Gives (0, 0), (1, 0.5), (2, 1) and so on, so each point differs from the others. A count of 0
// gives an empty list.
gCArray<gCRPoint> Polygon(long count)
{
    gCArray<gCRPoint> points;
    for (long k = 0; k < count; ++k)
        EXPECT_EQ(points.Add(gCRPoint(float(k), float(k) / 2.0f)), 0);
    return points;
}

using ScriptWriteSelectionTest = RecordedCommandTest;

// Every writer of selection and sticker commands as one recording: a
// change of format shows as a difference from the file.
TEST_F(ScriptWriteSelectionTest, TheSelectionAndStickerLinesAreWrittenAsTheFileHoldsThem)
{
    Start();
    // The corners go row by row, not round the edge: the third has the x of the first, and the
    // fourth the x of the second.
    const gCRPoint quad[4] = {{1.5f, 2.0f}, {100.0f, 2.0f}, {1.5f, 50.25f}, {100.0f, 50.25f}};
    EXPECT_EQ(m_Manager.ScriptSelectionRectangle(quad, 0), 0);
    EXPECT_EQ(m_Manager.ScriptSelectionEllipse(gCRPoint(40.0f, 30.0f), 20.0f, 10.5f, 0.125f, 1), 0);
    // One full line, one point beyond it, and no points at all.
    for (long count : {10, 11, 0})
        EXPECT_EQ(m_Manager.ScriptSelectionPolygon(Polygon(count), 4), 0);
    EXPECT_EQ(m_Manager.ScriptSelectionWand(gCRPoint(7.0f, 8.0f), 3), 0); // a mode without a text of its own
    EXPECT_EQ(m_Manager.ScriptSelectionPan(gCRPoint(-3.0f, 4.5f)), 0);

    CStickerDropInfo drop;
    drop.m_aSheetID[0] = 0x01;
    drop.m_aSheetID[1] = 0xAB;
    drop.m_nSticker = 7;
    drop.m_ptPosition = gCRPoint(120.0f, 80.5f);
    drop.m_rScale = 1.25f;
    drop.m_rAngle = 0.5f;
    drop.m_fShadow = 1;
    // Begins with the same two bytes as the sheet ID above; the language sets the other fourteen
    // to zero.
    uint8_t used[16] = {0x01, 0xAB};
    EXPECT_EQ(m_Manager.ScriptAddSticker(drop, used), 0);
    CXFormOverlayManagerFace::CXFormParams params;
    params.m_rScaleX = 2.0f;
    params.m_rScaleY = 0.5f;
    params.m_rRotation = 0.25f;
    params.m_ptOffset = gCRPoint(-10.0f, 5.0f);
    params.m_fFlipV = 1;
    EXPECT_EQ(m_Manager.ScriptTransformSticker(3, 2, params), 0);
    EXPECT_EQ(m_Manager.ScriptDeleteSticker(3, 1), 0);
    ExpectGolden("recorded-selection-commands.txt");
}

TEST_F(ScriptWriteSelectionTest, APolygonWritesTenPointsALineAndTheRestOnTheLast)
{
    struct SCase
    {
        long m_nCount;
        std::vector<long> m_aPerLine;
    };
    // Each case gives the points expected on each line: 25 make two full lines and one of 5, while
    // 0 make no point line at all.
    for (const SCase& c : {SCase{10, {10}}, SCase{11, {10, 1}}, SCase{25, {10, 10, 5}}, SCase{0, {}}})
    {
        SCOPED_TRACE(c.m_nCount);
        // The manager is shared by all the cases, so the last recording is ended and the count of
        // what was seen goes back to 0 before a new one starts.
        m_Manager.Reset();
        m_nSeen = 0;
        Start();
        ASSERT_EQ(m_Manager.ScriptSelectionPolygon(Polygon(c.m_nCount), 0), 0);
        const std::vector<std::string> lines = Events();
        // The 2 are the opening and closing lines, which are written even for an empty polygon.
        ASSERT_EQ(lines.size(), c.m_aPerLine.size() + 2);
        EXPECT_NE(lines.front().find("\tPointCount: " + std::to_string(c.m_nCount) + "\tPoints: {"),
                  std::string::npos);
        EXPECT_EQ(lines.back(), "    }    // End of Polygon selection point list.");
        for (size_t k = 0; k < c.m_aPerLine.size(); ++k)
        {
            const std::string& line = lines[k + 1];
            EXPECT_EQ(std::count(line.begin(), line.end(), '('), c.m_aPerLine[k]) << line;
            // A comma after every point but the polygon's last.
            const bool last = k + 1 == c.m_aPerLine.size();
            long commas = 0;
            // Looks for a closing bracket followed by a comma, which leaves out any comma between
            // the two coordinates of a point. The increment moves past each match so that it is
            // not found again.
            for (size_t at = 0; (at = line.find("),", at)) != std::string::npos; ++at)
                ++commas;
            // With 11 points the first line has 10 such commas and ends with one, as the list goes
            // on. The second holds a single point and none.
            EXPECT_EQ(commas, last ? c.m_aPerLine[k] - 1 : c.m_aPerLine[k]) << line;
            EXPECT_EQ(line.back(), last ? ')' : ',') << line;
        }
    }
}
} // namespace
