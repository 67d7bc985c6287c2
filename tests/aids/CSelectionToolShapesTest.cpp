#include <gtest/gtest.h>

#include <cmath>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "CFakeScriptManager.h"
#include "CFillTool.h"
#include "CLayer.h"
#include "CPaintCellNav.h"
#include "CPoolForTest.h"
#include "CSelectionTool.h"
#include "FailingMemory.h"
#include "SelectionTestSupport.h"
#include "gCArray.h"

namespace
{
// The undo manager of the shapes' tests: the recording one, with the
// protections asked for from the polygon's workers kept under a lock.
class CLockedUndoRecorder : public CRecordingUndoRecorder
{
public:
    long ProtectAreaSafe(const gCRect& rect, CLayerNavs*) override
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_aSafe.push_back(rect);
        return 0;
    }
    std::mutex m_Mutex;
    std::vector<gCRect> m_aSafe;
};

gCArray<gCRPoint> Outline(const std::vector<gCRPoint>& points)
{
    gCArray<gCRPoint> out;
    for (const gCRPoint& p : points)
        EXPECT_EQ(out.Add(p), 0);
    return out;
}

// A closed star of 11 rays about (30, 45), its vertices between the
// sub-lines.
std::vector<gCRPoint> Star()
{
    std::vector<gCRPoint> out;
    for (int i = 0; i < 22; ++i)
    {
        const double turn = double(i) / 22.0 * 2.0 * M_PI + 0.1;
        const double r = i % 2 ? 11.3 : 31.7;
        out.emplace_back(float(30.2 + r * std::cos(turn)), float(45.1 + r * std::sin(turn)));
    }
    out.push_back(out.front());
    return out;
}

// A closed diamond whose four vertices lie on sub-lines: two where the
// outline turns back, two where it passes through.
std::vector<gCRPoint> Diamond()
{
    return {{10, 40}, {30, 10}, {50, 40}, {30, 70}, {10, 40}};
}

// The coverage of a pixel straight from its definition: of its 16 × 16
// samples, those with an odd count of edge crossings at or left of them.
// The half-open rule here counts a vertex on a sample's line as the tool's
// vertex rule does as long as no edge runs along the line.
uint16_t ReferenceCoverage(const std::vector<gCRPoint>& p, int32_t x, int32_t y)
{
    uint32_t count = 0;
    for (int k = 0; k < 16; ++k)
    {
        const float ys = float(y) + float(k) / 16.0f;
        for (int j = 0; j < 16; ++j)
        {
            const float xs = float(x) + float(j) / 16.0f;
            bool inside = false;
            for (size_t i = 0; i + 1 < p.size(); ++i)
            {
                const gCRPoint& a = p[i];
                const gCRPoint& b = p[i + 1];
                if ((a.y <= ys) == (b.y <= ys))
                    continue;
                const float cross = a.x + (ys - a.y) / (b.y - a.y) * (b.x - a.x);
                if (cross <= xs)
                    inside = !inside;
            }
            count += inside ? 1 : 0;
        }
    }
    return uint16_t((count * 65535 + 128) >> 8);
}
} // namespace

// The selection tool's shapes on a document canvas of the selection
// utilities' fixture, into a zeroed temporary image of the document's size
// or into the canvas's mask.
class CSelectionShapesTest : public CSelectionTest
{
protected:
    CSelectionShapesTest()
    {
        tool.m_pCanvas = &canvas;
        backbone.m_pScript = &script;
    }

    void Document(int32_t width, int32_t height)
    {
        Painting(width, height, width, height);
        temp = std::make_unique<CImage16>(width, height);
        CImNav16(temp.get()).Fill(0);
    }
    uint16_t Temp(int32_t x, int32_t y)
    {
        CImNav16 nav(temp.get());
        return nav.Row(y)[x];
    }
    std::vector<uint16_t> TempValues()
    {
        std::vector<uint16_t> out;
        CImNav16 nav(temp.get());
        for (int32_t y = 0; y < nav.m_nHeight; ++y)
            for (int32_t x = 0; x < nav.m_nWidth; ++x)
                out.push_back(nav.Row(y)[x]);
        return out;
    }
    long Rectangle(const gCRPoint& topLeft, const gCRPoint& bottomRight, long intoTemporary)
    {
        gCRPoint corners[4] = {topLeft, gCRPoint(bottomRight.x, topLeft.y), gCRPoint(topLeft.x, bottomRight.y),
                               bottomRight};
        if (intoTemporary)
        {
            CImNav16 nav(temp.get());
            return tool.SetRectangleSelection(corners, nav, 1);
        }
        CImNav16 nav(canvas.SelectionMask());
        return tool.SetRectangleSelection(corners, nav, 0);
    }
    long Polygon(const std::vector<gCRPoint>& points, long intoTemporary)
    {
        gCArray<gCRPoint> outline = Outline(points);
        CImNav16 nav(intoTemporary ? temp.get() : canvas.SelectionMask());
        return tool.SetPolygonSelection(outline, nav, intoTemporary);
    }
    long Wand(const gCRPoint& seed)
    {
        CImNav16 nav(temp.get());
        return tool.SetMagicWandSelection(seed, nav);
    }

    // The active layer painted from rows of letters, each letter a colour
    // of the table (a letter outside it leaves the cell without paint).
    void Paint(const std::vector<std::string>& rows, const std::map<char, uint32_t>& colours)
    {
        auto* layer = dynamic_cast<CLayer*>(canvas.m_LayerManager.ActiveLayer());
        ASSERT_NE(layer, nullptr);
        CPaintCellNav cells(&layer->PaintCellMap(), nullptr);
        for (size_t y = 0; y < rows.size(); ++y)
            for (size_t x = 0; x < rows[y].size(); ++x)
                if (auto it = colours.find(rows[y][x]); it != colours.end())
                {
                    CPaintCell cell;
                    cell.m_pxColour = CPixel(it->second);
                    cells.SetRandomCell(int32_t(x), int32_t(y), &cell);
                }
    }

    CSelectionTool tool;
    CFakeScriptManager script;
    std::unique_ptr<CImage16> temp;
};

// --- Rectangle ---

TEST_F(CSelectionShapesTest, UnturnedRectangleWeighsEdgePixelsByTheirDistanceFromTheSides)
{
    Document(32, 32);
    EXPECT_EQ(Rectangle(gCRPoint(10.5f, 10.5f), gCRPoint(20.5f, 20.5f), 1), 1);
    struct SCase
    {
        int32_t x, y;
        uint16_t coverage;
    } cases[] = {{10, 15, 0},      {11, 15, 32768}, {15, 15, 65535}, {20, 15, 32768}, {21, 15, 0},
                 {11, 10, 16384},  {15, 10, 32768}, {15, 20, 32768}, {20, 20, 16384}, {15, 9, 0},
                 {15, 21, 0},      {0, 0, 0}};
    for (const SCase& c : cases)
        EXPECT_EQ(Temp(c.x, c.y), c.coverage) << c.x << ", " << c.y;
    EXPECT_TRUE(undo.m_aProtected.empty()) << "a temporary image needs no undo";
}

// The path follows the view's turn: a box for none, a half or a quarter
// turn either way; a quad otherwise, which has no ramp along its top and
// bottom rows.
TEST_F(CSelectionShapesTest, QuarterTurnedViewTakesTheAxisPathAndOtherTurnsTheQuadPath)
{
    Document(32, 32);
    struct SCase
    {
        float turns;
        uint16_t top, bottom, middle;
    } cases[] = {{0.25f, 32768, 32768, 65535},
                 {0.5f, 32768, 32768, 65535},
                 {0.75f, 32768, 32768, 65535},
                 {0.1f, 0, 65535, 65535},
                 {0.9f, 0, 65535, 65535}};
    for (const SCase& c : cases)
    {
        canvas.m_rRotation = c.turns;
        CImNav16(temp.get()).Fill(0);
        EXPECT_EQ(Rectangle(gCRPoint(10.5f, 10.5f), gCRPoint(20.5f, 20.5f), 1), 1);
        EXPECT_EQ(Temp(15, 10), c.top) << c.turns;
        EXPECT_EQ(Temp(15, 20), c.bottom) << c.turns;
        EXPECT_EQ(Temp(15, 15), c.middle) << c.turns;
        EXPECT_EQ(Temp(11, 15), 32768) << c.turns;
        EXPECT_EQ(Temp(21, 15), 0) << c.turns;
    }
}

// Into the mask the new high byte is 255 − the mode's combination of the
// coverage's high byte with the old selectedness; the stencil byte stays,
// and every pixel that changes was protected for undo.
TEST_F(CSelectionShapesTest, RectangleIntoTheMaskCombinesByTheModeAndProtectsWhatChanges)
{
    Document(40, 24);
    struct SCase
    {
        long mode;
        uint16_t edge, inside;
    } cases[] = {
        // Old selectedness 127 (high byte 0x80); coverage 128 at the edge
        // pixel, 255 inside.
        {CSelectionTool::kReplace, 0x7F34, 0x0034},    {CSelectionTool::kAdd, 0x4034, 0x0034},
        {CSelectionTool::kSubtract, 0xFF34, 0xFF34},   {CSelectionTool::kDifference, 0xFE34, 0x7F34},
        {CSelectionTool::kIntersect, 0xC034, 0x8034},
    };
    for (const SCase& c : cases)
    {
        FillMask(0x8034);
        const std::vector<uint16_t> before = Mask();
        undo.m_aProtected.clear();
        tool.m_nAdditionMode = c.mode;
        EXPECT_EQ(Rectangle(gCRPoint(10.5f, 5.5f), gCRPoint(20.5f, 15.5f), 0), 1) << c.mode;
        CImNav16 nav(canvas.SelectionMask());
        EXPECT_EQ(nav.Row(10)[11], c.edge) << c.mode;
        EXPECT_EQ(nav.Row(10)[15], c.inside) << c.mode;
        const std::vector<uint16_t> after = Mask();
        for (int32_t y = 0; y < 24; ++y)
            for (int32_t x = 0; x < 40; ++x)
            {
                if (after[size_t(y * 40 + x)] == before[size_t(y * 40 + x)])
                    continue;
                bool saved = false;
                for (const gCRect& r : undo.m_aProtected)
                    saved = saved || (r.left >> 4 == x >> 4 && r.top >> 4 == y >> 4);
                EXPECT_TRUE(saved) << "mode " << c.mode << " pixel " << x << ", " << y;
            }
    }
}

// A rectangle over the whole document in replace mode leaves every pixel
// fully selected: nothing is reported as selected.
TEST_F(CSelectionShapesTest, WholeDocumentRectangleReportsNoSelection)
{
    Document(20, 12);
    FillMask(0xFF00);
    EXPECT_EQ(Rectangle(gCRPoint(-1.0f, -1.0f), gCRPoint(21.0f, 13.0f), 0), 0);
    EXPECT_EQ(Mask(), std::vector<uint16_t>(20 * 12, 0));
}

// --- Ellipse ---

TEST_F(CSelectionShapesTest, EllipseOfRadiusOnePixelOrLessSelectsNothing)
{
    Document(16, 16);
    FillMask(0x4012);
    const std::vector<uint16_t> before = Mask();
    for (const float a : {1.0f, 0.5f, 0.0f})
    {
        CImNav16 nav(canvas.SelectionMask());
        EXPECT_EQ(tool.SetEllipseSelection(gCRPoint(8.0f, 8.0f), a, a, 0.0f, nav, 0), 0) << a;
    }
    EXPECT_EQ(Mask(), before);
    EXPECT_TRUE(undo.m_aProtected.empty());
}

// At angle 0 the long radius lies across, at a quarter turn down; a pixel
// a whole pixel beyond the outline is out, one just inside is in.
TEST_F(CSelectionShapesTest, EllipseTurnsWithItsAngle)
{
    Document(40, 40);
    struct SCase
    {
        float angle;
        int32_t x, y;
        uint16_t coverage;
    } cases[] = {{0.0f, 29, 20, 65535},        {0.0f, 20, 23, 65535},        {0.0f, 20, 25, 0},
                 {0.0f, 31, 20, 0},            {0.0f, 20, 20, 65535},        {float(M_PI / 2), 20, 29, 65535},
                 {float(M_PI / 2), 29, 20, 0}, {float(M_PI / 2), 23, 20, 65535}, {float(-M_PI / 2), 20, 11, 65535}};
    for (const SCase& c : cases)
    {
        CImNav16 nav(temp.get());
        nav.Fill(0);
        EXPECT_EQ(tool.SetEllipseSelection(gCRPoint(20.0f, 20.0f), 10.0f, 4.0f, c.angle, nav, 1), 1);
        EXPECT_EQ(nav.Row(c.y)[c.x], c.coverage) << c.angle << " at " << c.x << ", " << c.y;
    }
    // Half a pixel beyond the outline is half covered.
    CImNav16 nav(temp.get());
    nav.Fill(0);
    EXPECT_EQ(tool.SetEllipseSelection(gCRPoint(20.0f, 20.0f), 9.5f, 9.5f, 0.0f, nav, 1), 1);
    EXPECT_NEAR(nav.Row(20)[30], 32768, 200);
}

// --- Polygon ---

TEST_F(CSelectionShapesTest, SquarePolygonCoversItsColumnsFromTheLeftEdgeUpToTheRight)
{
    Document(32, 32);
    EXPECT_EQ(Polygon({{10, 10}, {20, 10}, {20, 20}, {10, 20}, {10, 10}}, 1), 1);
    struct SCase
    {
        int32_t x, y;
        uint16_t coverage;
    } cases[] = {{10, 12, 65535}, {19, 12, 65535}, {20, 12, 0}, {9, 12, 0}, {15, 10, 65535}, {15, 9, 0},
                 {15, 19, 65535}, {25, 10, 0}, {5, 10, 0},
                 // Only the bottom edge's own sub-line of row 20 lies inside.
                 {15, 20, 4096}, {15, 21, 0}};
    for (const SCase& c : cases)
        EXPECT_EQ(Temp(c.x, c.y), c.coverage) << c.x << ", " << c.y;
}

// The coverage of a star and a diamond is that of its definition, and the
// same bytes for one worker, two and eight.
TEST_F(CSelectionShapesTest, PolygonCoverageMatchesTheSampleDefinitionOnEveryWorkerCount)
{
    Document(64, 90);
    for (const std::vector<gCRPoint>& outline : {Star(), Diamond()})
    {
        std::vector<uint16_t> reference;
        for (int32_t y = 0; y < 90; ++y)
            for (int32_t x = 0; x < 64; ++x)
                reference.push_back(ReferenceCoverage(outline, x, y));
        for (const long workers : {1L, 2L, 8L})
        {
            CPoolForTest pool(workers);
            CImNav16(temp.get()).Fill(0);
            EXPECT_EQ(Polygon(outline, 1), 1) << workers;
            EXPECT_EQ(TempValues(), reference) << workers << " workers, " << outline.size() << " points";
        }
    }
}

// Into the mask from eight workers: every changed pixel is protected,
// through the form that is safe from worker threads.
TEST_F(CSelectionShapesTest, PolygonIntoTheMaskFromWorkersProtectsThroughTheSafePath)
{
    CLockedUndoRecorder locked;
    backbone.m_pUndo = &locked;
    Document(64, 90);
    FillMask(0xFF00);
    CPoolForTest pool(8);
    const std::vector<gCRPoint> star = Star();
    EXPECT_EQ(Polygon(star, 0), 1);
    const std::vector<uint16_t> after = Mask();
    for (int32_t y = 0; y < 90; ++y)
        for (int32_t x = 0; x < 64; ++x)
        {
            const uint16_t value = after[size_t(y * 64 + x)];
            EXPECT_EQ(value, uint16_t((255 - (ReferenceCoverage(star, x, y) >> 8)) << 8)) << x << ", " << y;
            if (value == 0xFF00)
                continue;
            bool saved = false;
            for (const gCRect& r : locked.m_aSafe)
                saved = saved || (r.left >> 4 == x >> 4 && r.top >> 4 == y >> 4);
            EXPECT_TRUE(saved) << x << ", " << y;
        }
    EXPECT_TRUE(locked.m_aProtected.empty());
    backbone.m_pUndo = &undo;
}

// An outline whose points all lie at one height encloses nothing: the mask
// stays as it was, whatever the number of workers, even in replace mode.
TEST_F(CSelectionShapesTest, FlatPolygonChangesNothingOnEveryWorkerCount)
{
    Document(30, 40);
    for (const long workers : {1L, 2L, 8L})
        for (const float y : {12.0f, 12.0625f, 12.3f})
        {
            CPoolForTest pool(workers);
            FillMask(0x2011);
            EXPECT_EQ(Polygon({{2, y}, {20, y}, {9, y}, {2, y}}, 0), 0) << workers << " at " << y;
            EXPECT_EQ(Mask(), std::vector<uint16_t>(30 * 40, 0x2011)) << workers << " at " << y;
        }
    EXPECT_TRUE(undo.m_aProtected.empty());
}

// A job without its crossing buffer fails the whole operation, and the
// rows are left as they were.
TEST_F(CSelectionShapesTest, PolygonWithoutItsCrossingBufferFailsWithFive)
{
    Document(30, 40);
    // 2000 points: 16 × 2000 crossings need 128000 bytes.
    std::vector<gCRPoint> many;
    for (int i = 0; i < 2000; ++i)
    {
        const double turn = double(i) / 2000.0 * 2.0 * M_PI;
        many.emplace_back(float(15.0 + 12.0 * std::cos(turn)), float(20.0 + 15.0 * std::sin(turn)));
    }
    many.push_back(many.front());
    gCArray<gCRPoint> outline = Outline(many);
    for (const long workers : {1L, 8L})
    {
        CPoolForTest pool(workers);
        FillMask(0x2011);
        {
            CFailingMemoryAbove refuse(100000);
            CImNav16 nav(canvas.SelectionMask());
            EXPECT_EQ(tool.SetPolygonSelection(outline, nav, 0), 5) << workers;
        }
        EXPECT_EQ(Mask(), std::vector<uint16_t>(30 * 40, 0x2011)) << workers;
    }
    // With its memory the same outline selects.
    CImNav16 nav(canvas.SelectionMask());
    EXPECT_EQ(tool.SetPolygonSelection(outline, nav, 0), 1);
}

// --- Magic wand ---

TEST_F(CSelectionShapesTest, WandClickOutsideTheDocumentSelectsEverything)
{
    Document(12, 8);
    Paint({"AAAA"}, {{'A', 0xFF102030u}});
    for (const gCRPoint& seed : {gCRPoint(-1.0f, 3.0f), gCRPoint(12.0f, 0.0f), gCRPoint(3.0f, 8.4f)})
    {
        CImNav16(temp.get()).Fill(0);
        EXPECT_EQ(Wand(seed), 0);
        EXPECT_EQ(TempValues(), std::vector<uint16_t>(12 * 8, 65535)) << seed.x << ", " << seed.y;
    }
}

// Against a plain flood of the fill amount over the eight neighbours, on a
// picture of the seed's colour, a near colour and a far one; with a hard
// edge the coverage is only 0 or 65535.
TEST_F(CSelectionShapesTest, WandFillsTheConnectedCellsByTheirMatch)
{
    Document(24, 10);
    const std::vector<std::string> rows = {
        "SSSSNNFSSSSSSSSSFFFFSSSS", "SSSNNNFSSSSSSSSSF..FSNSS", "SNSSSSFFFFFFFFFFF..FSSSS",
        "FFFFFFFSSSSFSSSSFFFFSSSS", "SSSSSSFSSSSFSSSSSSSSSSSS", "SSSSSSSFFFFFFFFFFFFFFFFF",
        "SSNSSSSSSSSSSSSSSSSSSSSS", "FFFFFFFFFFFFFFFFFFFFFFFF", "SSSSSSSSSSSSSSSSSSSSSSSS",
        "SSSSSSSSSSSSSSSSSSSSSSSS"};
    const std::map<char, uint32_t> colours = {{'S', 0xFF204080u}, {'N', 0xFF224284u}, {'F', 0xFFC0C0C0u}};
    Paint(rows, colours);
    for (const long soft : {1L, 0L})
    {
        tool.m_fSoftEdge = soft;
        tool.m_rTolerance = 0.1f;
        tool.m_fCurrentLayerOnly = 1;
        CImNav16(temp.get()).Fill(0);
        EXPECT_EQ(Wand(gCRPoint(1.2f, 0.4f)), 0);
        const CPixel seed(colours.at('S'));
        EXPECT_EQ(tool.m_pxWandSeed.Value(), seed.Value());
        // The reference: breadth first over the eight neighbours.
        std::vector<uint16_t> expected(24 * 10, 0);
        std::vector<bool> seen(24 * 10, false);
        std::deque<std::pair<int, int>> queue{{1, 0}};
        seen[1] = true;
        while (!queue.empty())
        {
            const auto [x, y] = queue.front();
            queue.pop_front();
            const auto it = colours.find(rows[size_t(y)][size_t(x)]);
            const uint32_t amount =
                CFillTool::GenFillAlpha(seed, CPixel(it == colours.end() ? 0u : it->second), 0.1f, soft);
            if (amount == 0)
                continue;
            expected[size_t(y * 24 + x)] = uint16_t(amount);
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx)
                {
                    const int nx = x + dx, ny = y + dy;
                    if (nx < 0 || ny < 0 || nx >= 24 || ny >= 10 || seen[size_t(ny * 24 + nx)])
                        continue;
                    seen[size_t(ny * 24 + nx)] = true;
                    queue.push_back({nx, ny});
                }
        }
        const std::vector<uint16_t> got = TempValues();
        EXPECT_EQ(got, expected) << "soft " << soft;
        bool partial = false;
        for (const uint16_t v : got)
            partial = partial || (v != 0 && v != 65535);
        EXPECT_EQ(partial, soft != 0) << "soft " << soft;
    }
}

// With tolerance 0 a colour one step away is left out, soft edge or not.
TEST_F(CSelectionShapesTest, WandAtToleranceZeroTakesOnlyTheSeedsColour)
{
    Document(8, 3);
    Paint({"SSTSSUSS", "SSSSSSSS", "VSSSSSSS"}, {{'S', 0xFF204080u}, {'T', 0xFF204081u}, {'U', 0xFF214080u},
                                                 {'V', 0x80204080u}});
    for (const long soft : {1L, 0L})
    {
        tool.m_fSoftEdge = soft;
        tool.m_rTolerance = 0.0f;
        tool.m_fCurrentLayerOnly = 1;
        CImNav16(temp.get()).Fill(0);
        EXPECT_EQ(Wand(gCRPoint(0.0f, 0.0f)), 0);
        EXPECT_EQ(Temp(2, 0), 0) << soft;
        EXPECT_EQ(Temp(5, 0), 0) << soft;
        EXPECT_EQ(Temp(7, 0), 65535) << soft;
        EXPECT_EQ(Temp(4, 2), 65535) << soft;
        // Half as opaque as the seed: the same colour, taken by half when
        // graded.
        EXPECT_EQ(Temp(0, 2), soft ? 65535 * 0x80 / 0xFF : 65535) << soft;
    }
}

// All layers merged decide the area unless the tool looks at the active
// layer alone.
TEST_F(CSelectionShapesTest, WandSamplesAllLayersMergedUnlessToldTheActiveOne)
{
    Document(6, 1);
    Paint({"SSSSSS"}, {{'S', 0xFF204080u}});
    ASSERT_EQ(canvas.m_LayerManager.AddLayerNoUndo(1, CLayerBase::kLayerPaint), 0);
    canvas.m_LayerManager.m_nActiveLayer = 1;
    Paint({"...W.."}, {{'W', 0xFFF0F0F0u}});
    canvas.m_LayerManager.m_nActiveLayer = 0;
    struct SCase
    {
        int32_t currentOnly;
        uint16_t beyond;
    } cases[] = {{1, 65535}, {0, 0}};
    for (const SCase& c : cases)
    {
        tool.m_fCurrentLayerOnly = c.currentOnly;
        tool.m_fSoftEdge = 0;
        CImNav16(temp.get()).Fill(0);
        EXPECT_EQ(Wand(gCRPoint(0.0f, 0.0f)), 0);
        EXPECT_EQ(Temp(2, 0), 65535) << c.currentOnly;
        EXPECT_EQ(Temp(5, 0), c.beyond) << c.currentOnly;
    }
}

// The fill marks what it visited in its target, so it refuses the live
// mask and a target without pixels, leaving the mask as it was.
TEST_F(CSelectionShapesTest, WandWithoutItsTemporaryImageFailsAndLeavesTheMask)
{
    Document(8, 4);
    Paint({"SSSSSSSS"}, {{'S', 0xFF204080u}});
    FillMask(0x8040);
    {
        CImNav16 mask(canvas.SelectionMask());
        EXPECT_EQ(tool.SetMagicWandSelection(gCRPoint(1.0f, 0.0f), mask), 5);
    }
    CImage16 empty;
    CImNav16 none(&empty);
    EXPECT_EQ(tool.SetMagicWandSelection(gCRPoint(1.0f, 0.0f), none), 5);
    EXPECT_EQ(Mask(), std::vector<uint16_t>(8 * 4, 0x8040));
    EXPECT_TRUE(script.m_aSelectionShapes.empty());
}

// --- Recording ---

TEST_F(CSelectionShapesTest, ShapesRecordThemselvesWithTheModeOnlyWhileRecording)
{
    Document(16, 16);
    Paint({"SSSS"}, {{'S', 0xFF204080u}});
    tool.m_nAdditionMode = CSelectionTool::kDifference;
    const auto all = [&]
    {
        CImNav16 nav(temp.get());
        gCRPoint corners[4] = {{1, 2}, {9, 2}, {1, 8}, {9, 8}};
        (void)tool.SetRectangleSelection(corners, nav, 1);
        (void)tool.SetEllipseSelection(gCRPoint(5, 6), 4.0f, 3.0f, 0.5f, nav, 1);
        gCArray<gCRPoint> outline = Outline({{1, 1}, {7, 2}, {3, 9}, {1, 1}});
        (void)tool.SetPolygonSelection(outline, nav, 1);
        (void)tool.SetMagicWandSelection(gCRPoint(2.5f, 0.25f), nav);
    };
    script.m_nState = CScriptManagerFace::kPlaying;
    all();
    EXPECT_TRUE(script.m_aSelectionShapes.empty());

    script.m_nState = CScriptManagerFace::kRecording;
    all();
    ASSERT_EQ(script.m_aSelectionShapes.size(), 4u);
    const auto& shapes = script.m_aSelectionShapes;
    EXPECT_EQ(shapes[0].m_sKind, "Rectangle");
    ASSERT_EQ(shapes[0].m_aPoints.size(), 4u);
    EXPECT_EQ(shapes[0].m_aPoints[1].x, 9.0f);
    EXPECT_EQ(shapes[0].m_aPoints[2].y, 8.0f);
    EXPECT_EQ(shapes[1].m_sKind, "Ellipse");
    EXPECT_EQ(shapes[1].m_aValues, (std::vector<float>{4.0f, 3.0f, 0.5f}));
    EXPECT_EQ(shapes[2].m_sKind, "Polygon");
    EXPECT_EQ(shapes[2].m_aPoints.size(), 4u);
    EXPECT_EQ(shapes[3].m_sKind, "Wand");
    EXPECT_EQ(shapes[3].m_aPoints[0].x, 2.5f);
    for (const auto& shape : shapes)
        EXPECT_EQ(shape.m_nMode, CSelectionTool::kDifference) << shape.m_sKind;
}
