/*
 * Runs CFillTool's gradient and texture fills on a 300 × 200 test canvas and reads the cells back.
 * The fixture's Fill sets the press and release points and calls the tool directly; the tool's
 * request for the current gradient goes from the backbone to CGradientSource, which answers with
 * the fixture's gradient. Expected cells come from the gradient's own PointAt, from a formula for
 * texture pixels, or from pinned hashes. Settings and paint carry over between fills within a
 * test, so tests reset what the next case depends on.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "CFillTool.h"
#include "CGradientManager.h"
#include "CImNav.h"
#include "CImNav16.h"
#include "CImage.h"
#include "CImage16.h"
#include "CTextureFillManager.h"
#include "CThreadSettings.h"
#include "MessageIds.h"
#include "TransitToolTestSupport.h"

namespace
{
using CQKGradient = CGradientManager::CQKGradient;

// Answers the current-gradient request with the test's gradient and hands
// every other request on to the canvas.
class CGradientSource : public gCCmdTarget
{
public:
    // value carries the address of the caller's gradient pointer as an integer. The answer writes
    // the fixture's own object there, not a copy, so a test that edits the gradient between fills
    // changes what the next fill is given.
    long ProcessData(uint32_t id, const void* data, int64_t value, long flag) override
    {
        if (id == msgCurrentGradient && flag == 0 && value)
        {
            *reinterpret_cast<CQKGradient**>(static_cast<intptr_t>(value)) = m_pGradient;
            return 0;
        }
        return m_pForward ? m_pForward->ProcessData(id, data, value, flag) : 0;
    }
    CQKGradient* m_pGradient = nullptr;
    gCCmdTarget* m_pForward = nullptr;
};

CGradientManager::CQKGradientPoint ColourPoint(float position, float r, float g, float b)
{
    CGradientManager::CQKGradientPoint p;
    p.m_rPosition = position;
    p.m_nColourSource = CGradientManager::CQKGradientPoint::kOwnColour;
    p.m_Colour = C3RPoint(r, g, b);
    return p;
}

CGradientManager::CQKAlphaPoint AlphaPoint(float position, float opacity)
{
    CGradientManager::CQKAlphaPoint p;
    p.m_rPosition = position;
    p.m_rOpacity = opacity;
    return p;
}

class GradientFillTest : public CTransitToolTest
{
protected:
    GradientFillTest()
    {
        fill.InitializeTool();
        fill.m_pTextureFill = &textures;
        source.m_pGradient = &gradient;
        source.m_pForward = &canvas;
        // The tool's requests leave through the backbone, so the source has to sit between it and
        // the canvas. Pointing the backbone straight at the canvas would leave the test's gradient
        // out.
        backbone.m_pForward = &source;
        // Dark red to pale blue: every channel differs between the ends.
        EXPECT_EQ(gradient.AddColourPoint(ColourPoint(0.0f, 0.5f, 0.0f, 0.1f)), 0);
        EXPECT_EQ(gradient.AddColourPoint(ColourPoint(1.0f, 0.2f, 0.8f, 1.0f)), 0);
        EXPECT_EQ(gradient.AddAlphaPoint(AlphaPoint(0.0f, 1.0f)), 0);
        gradient.m_rSmoothness = 0.0f;
        fill.m_nFillType = CFillTool::kFillGradient;
    }

    // A fill from the press to the release as the tool runs it.
    long Fill(float x0, float y0, float x1, float y1, gCRect* out = nullptr)
    {
        // The tool holds the canvas pointer for this call alone. Both points go in as members and
        // as arguments. A result of 2 is a fill that ran, 0 one that did not.
        fill.m_pCanvas = &canvas;
        fill.m_tpStart = Sample(x0, y0);
        fill.m_tpEnd = Sample(x1, y1);
        gCRect area;
        const long r = fill.GradientTextureFillCanvas(&navs, fill.m_tpStart, fill.m_tpEnd, area);
        fill.m_pCanvas = nullptr;
        if (out)
            *out = area;
        return r;
    }

    // The fill colour the gradient gives at position e over an empty cell.
    uint32_t GradientColour(double e, long reversed = 0)
    {
        // PointAt supplies the colour, so the tests check the positions and rounding of the fill,
        // not the interpolation. Each channel goes to the nearest byte with halves going up: red
        // 0.5 gives 127.5 + 0.5, so 128.
        const CGradientManager::SRGBA c = gradient.PointAt(float(e), reversed);
        const auto byte = [](float v) { return uint32_t(std::floor(double(v) * 255.0 + 0.5)); };
        return CPixel(byte(c.m_rAlpha), byte(c.m_rRed), byte(c.m_rGreen), byte(c.m_rBlue)).Value();
    }

    CPaintCell CellAt(int32_t x, int32_t y)
    {
        CPaintCellNav nav(map, nullptr);
        const CPaintCell* c = nav.GetRandomCell(x, y);
        // A cell whose tile is missing reads as a default cell. A test that must tell the two
        // apart calls GetRandomCell itself and looks for null.
        return c ? *c : CPaintCell();
    }
    void Put(int32_t x0, int32_t y0, int32_t x1, int32_t y1, const CPaintCell& cell)
    {
        CPaintCellNav nav(map, nullptr);
        for (int32_t y = y0; y < y1; ++y)
            for (int32_t x = x0; x < x1; ++x)
                nav.SetRandomCell(x, y, &cell);
    }

    // A texture of w × h pixels, each with its own colour, made current.
    void Texture(int32_t w, int32_t h)
    {
        CTextureFillManager::CTexture texture;
        texture.m_pImage = new CImage(w, h);
        {
            CImNav nav(texture.m_pImage);
            for (int32_t y = 0; y < h; ++y)
                for (int32_t x = 0; x < w; ++x)
                    nav.Row(y)[x] = TexturePixel(x, y);
        }
        // The message takes the address of a pointer to the texture, cast to an integer. The
        // CTexture is a local, so nothing may refer to this object once the method returns.
        CTextureFillManager::CTexture* pointer = &texture;
        // A failed ASSERT_EQ returns from this helper alone, so the fill type then stays as it was
        // and the calling test goes on.
        ASSERT_EQ(textures.ProcessData(msgFillTexture, nullptr, reinterpret_cast<int64_t>(&pointer), 1), 0);
        fill.m_nFillType = CFillTool::kFillTexture;
    }
    // The textures compared pixel by pixel are at most 6 × 7, which keeps each channel within a
    // byte: 20 + 30 × 5 = 170 and 40 × 6 = 240.
    static CPixel TexturePixel(int32_t x, int32_t y) { return CPixel(255, uint32_t(20 + 30 * x), uint32_t(40 * y), 99); }

    CFillTool fill;
    CQKGradient gradient;
    CGradientSource source;
    CTextureFillManager textures;
};

// A press and release 0.4 apart count as a click, for which the gradient spans the selection's box
// and not the drag. The box covers rows 40 to 139, so row y lies at (y - 40) / 100: row 51 at
// 0.11, the last row at 0.99.
TEST_F(GradientFillTest, ALinearClickRunsFromTheSelectionsTopToItsBottomInEveryColumn)
{
    canvas.SetHasSelectionMask(1);
    {
        CImNav16 m(canvas.m_pSelectionMask.get());
        for (int32_t y = 0; y < kHeight; ++y)
            for (int32_t x = 0; x < kWidth; ++x)
                m.Row(y)[x] = x >= 50 && x < 150 && y >= 40 && y < 140 ? 0 : 0xFF00;
    }
    const std::vector<uint64_t> before = Cells();
    gCRect area;
    ASSERT_EQ(Fill(70, 60, 70.4f, 60.4f, &area), 2);
    EXPECT_EQ(area, gCRect(50, 40, 150, 140));
    for (int32_t y = 40; y < 140; y += 11)
        for (int32_t x : {50, 99, 149})
            EXPECT_EQ(CellAt(x, y).m_pxColour.Value(), GradientColour((y - 40) / 100.0)) << x << ", " << y;
    // A gradient of one colour would pass the loop above whatever position each row got.
    EXPECT_NE(GradientColour(0.0), GradientColour(0.99));
    const auto changed = ChangedCells(before, Cells(), [](int32_t x, int32_t y)
                                      { return x >= 50 && x < 150 && y >= 40 && y < 140; });
    EXPECT_EQ(changed.changed, 100 * 100);
    EXPECT_EQ(changed.uncovered, 0);
    EXPECT_TRUE(ProtectedForUndo(50, 40));
    EXPECT_TRUE(ProtectedForUndo(149, 139));
    // The dirty rows are inclusive: the last is 139 where the exclusive rectangle ends at 140.
    EXPECT_EQ(canvas.m_nDirtyTop, 40);
    EXPECT_EQ(canvas.m_nDirtyBottom, 139);
}

// Shape 1 divides the distance from the start by the radius. Shape 4 adds the distances along and
// across the drag, 20 / 100 + 30 / 100. Shape 2 measures the turn from the drag's direction: (50,
// 150) lies 45 degrees clockwise from straight down, an eighth of a turn, so 0.125.
TEST_F(GradientFillTest, ShapesPlaceTheirPositionsAndReverseSwapsTheEnds)
{
    // Over the whole canvas (300 × 200) a radial click's radius is
    // (300 + 200) / 2.
    const struct
    {
        int32_t shape;
        float x0, y0, x1, y1;
        int32_t cx, cy;
        double e;
    } cases[] = {
        {1, 100, 100, 100, 100, 200, 100, 100.0 / 250.0},
        {1, 100, 100, 100, 100, 100, 150, 50.0 / 250.0},
        {0, 0, 0, 100, 0, 40, 150, 0.4},
        {4, 100, 100, 200, 100, 120, 130, 0.2 + 0.3},
        {2, 100, 100, 100, 200, 50, 150, 0.125},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "shape " << c.shape << " at " << c.cx << ", " << c.cy);
        // GradientColour holds for empty cells, so the paint of the case before has to go first.
        map->Zero();
        fill.m_nGradientShape = c.shape;
        ASSERT_EQ(Fill(c.x0, c.y0, c.x1, c.y1), 2);
        EXPECT_EQ(CellAt(c.cx, c.cy).m_pxColour.Value(), GradientColour(c.e));
    }
    // Reversed, the top row takes the colour of the far end.
    map->Zero();
    fill.m_nGradientShape = 0;
    fill.m_fReverseGradient = 1;
    // The click spans 200 rows, so the top row is position 0 and the bottom row 199 / 200 = 0.995.
    // The first check reads the far colour without the reverse flag, the second passes the row's
    // real position with it.
    ASSERT_EQ(Fill(20, 20, 20, 20), 2);
    EXPECT_EQ(CellAt(5, 0).m_pxColour.Value(), GradientColour(1.0));
    EXPECT_EQ(CellAt(5, 199).m_pxColour.Value(), GradientColour(0.995, 1));
    EXPECT_NE(GradientColour(1.0), GradientColour(0.0));
}

// Rows 100 - k and 99 + k + 1 both lie k rows from the start row 100. The drag is vertical, so the
// column must make no difference. It is 60 rows long, so k above 60 also covers positions past the
// gradient's end.
TEST_F(GradientFillTest, ShapeThreeMirrorsAboutTheStart)
{
    fill.m_nGradientShape = 3;
    ASSERT_EQ(Fill(150, 100, 150, 160), 2);
    for (int32_t k = 1; k < 100; k += 7)
        for (int32_t x : {0, 150, 299})
        {
            ASSERT_EQ(CellAt(x, 100 - k).m_pxColour.Value(), CellAt(x, 99 + k + 1).m_pxColour.Value()) << k;
        }
    EXPECT_NE(CellAt(0, 100).m_pxColour.Value(), CellAt(0, 130).m_pxColour.Value());
}

// Every cell of a straight fill holds the gradient's colour at that cell's
// own position, whichever way the drag runs, on one worker or eight, for
// drags whose positions repeat along the rows and for a steep one whose
// positions outnumber the cells.
TEST_F(GradientFillTest, StraightFillsGiveEachCellTheColourAtItsOwnPosition)
{
    ASSERT_EQ(gradient.AddColourPoint(ColourPoint(0.45f, 0.9f, 0.6f, 0.0f)), 0);
    gradient.m_rSmoothness = 0.8f;
    const struct
    {
        int32_t shape;
        float x0, y0, x1, y1;
    } cases[] = {
        {0, 20, 30, 270, 170}, {0, 280, 190, 10, 5},   {0, 250, 10, 40, 190}, {0, 30, 180, 290, 20},
        {0, 0, 100, 300, 100}, {0, 150, 199, 150, 0},  {3, 150, 100, 170, 60}, {3, 10, 10, 299, 37},
        {0, 0, 0, 1, 997},     {3, 100, 0, 99, 1500},
    };
    for (const auto& c : cases)
        for (const long workers : {1, 8})
        {
            SCOPED_TRACE(testing::Message() << "shape " << c.shape << " from " << c.x0 << ", " << c.y0 << " to "
                                            << c.x1 << ", " << c.y1 << " on " << workers);
            CThreadSettings keep(1, workers);
            map->Zero();
            fill.m_nGradientShape = c.shape;
            ASSERT_EQ(Fill(c.x0, c.y0, c.x1, c.y1), 2);
            const double dx = double(c.x1) - double(c.x0), dy = double(c.y1) - double(c.y0);
            // m is the squared length of the drag, and along is the cell's offset projected on it,
            // 0 at the press and 1 at the release. For the first case, cell (145, 100) gives (125
            // × 250 + 70 × 140) / 82100 = 0.5.
            const double m = dx * dx + dy * dy;
            int wrong = 0;
            for (int32_t y = 0; y < kHeight; ++y)
                for (int32_t x = 0; x < kWidth; ++x)
                {
                    const double along = ((x - double(c.x0)) * dx + (y - double(c.y0)) * dy) / m;
                    const float e = float(c.shape == 3 ? std::fabs(along) : along);
                    // The && counts each wrong cell but reports the first three, so a broken fill
                    // does not print up to 60000 failures; the count is checked after the loops.
                    if (CellAt(x, y).m_pxColour.Value() != GradientColour(e) && ++wrong <= 3)
                        ADD_FAILURE() << "at " << x << ", " << y;
                }
            EXPECT_EQ(wrong, 0);
        }
}

// With the scale off the drag sets the size: for 4 rows the release at 33 is 3 below the press.
// Height less one is 0 for a single row, so that case drags by 1 and does not become a click.
TEST_F(GradientFillTest, ATextureLiesUprightAtItsSizeFromTheStart)
{
    // A click at the default scale, a drag of the texture's height less one
    // with the scale off, and a texture one row high (whose steps would
    // divide by zero): each lays the texture pixel for pixel from the start.
    const struct
    {
        int32_t w, h, useScale;
        float x1, y1;
    } cases[] = {{5, 4, 1, 20, 30}, {5, 4, 0, 20, 33}, {3, 1, 1, 20, 30}, {3, 1, 0, 20, 31}, {6, 7, 0, 20, 36}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.w << " x " << c.h << ", scale " << c.useScale);
        map->Zero();
        Texture(c.w, c.h);
        fill.m_fUseTextureScale = c.useScale;
        fill.m_rTextureScale = CFillTool::kDefaultTextureScale;
        ASSERT_EQ(Fill(20, 30, c.x1, c.y1), 2);
        // Two repeats each way take in the seam between copies: for the 5 × 4 texture, cell (26,
        // 35) is 6 right and 5 down of the start and must show pixel (1, 1).
        for (int32_t y = 30; y < 30 + 2 * c.h; ++y)
            for (int32_t x = 20; x < 20 + 2 * c.w; ++x)
                ASSERT_EQ(CellAt(x, y).m_pxColour.Value(), TexturePixel((x - 20) % c.w, (y - 30) % c.h).Value())
                    << x << ", " << y;
        // The repeats reach back before the start too.
        EXPECT_EQ(CellAt(19, 29).m_pxColour.Value(), TexturePixel(c.w - 1, c.h - 1).Value());
    }
}

// A texture fill with no texture returns 0, and so does the flood type, which is filled through
// StrokeMain instead. With both flips the start still lies on a corner of the texture but shows
// the last pixel, (4, 3), and the next cell diagonally steps back to (3, 2).
TEST_F(GradientFillTest, FlipsMirrorTheTextureAndATextureFillWithoutATextureDoesNothing)
{
    fill.m_nFillType = CFillTool::kFillTexture;
    EXPECT_EQ(Fill(20, 30, 20, 30), 0);
    EXPECT_EQ(PaintedCells(), 0);
    fill.m_nFillType = CFillTool::kFillFlood;
    EXPECT_EQ(Fill(20, 30, 20, 60), 0);
    Texture(5, 4);
    fill.m_fFlipHorizontal = 1;
    fill.m_fFlipVertical = 1;
    ASSERT_EQ(Fill(20, 30, 20, 30), 2);
    EXPECT_EQ(CellAt(20, 30).m_pxColour.Value(), TexturePixel(4, 3).Value());
    EXPECT_EQ(CellAt(21, 31).m_pxColour.Value(), TexturePixel(3, 2).Value());
}

TEST_F(GradientFillTest, CellRulesForAlphaWetnessMetalAndHeight)
{
    CPaintCell wet;
    wet.m_pxColour = CPixel(0xFF808080u);
    wet.m_nHeight = 1000;
    wet.m_nShine = 0x41;
    wet.m_nMetal = 0;
    // The heights follow 1000 × (256 - alpha) / 256, cut to a whole number: 3 at alpha 255, 500 at
    // 128, 492 at 130. The shine moves from 64 towards 150 by alpha / 256: 43 at 128 gives 107, 44
    // at 130 gives 108. Its lowest bit is the wet mark, set in 107 and clear in 108 and 252, so
    // drying begins above alpha 128.
    const struct
    {
        float opacity, metallic;
        uint32_t alpha; // of the fill colour
        uint8_t shine, metal;
        uint16_t height;
    } cases[] = {
        // Full paint dries the cell and moves metal and gloss nearly all
        // the way; half paint (128) leaves it wet.
        {1.0f, 1.0f, 255, 252, 253, 3},
        {128.0f / 255.0f, 0.0f, 128, 0x41 + (((150 - 64) * 128 + 127) >> 8) - 1, 0, 500},
        {130.0f / 255.0f, 0.0f, 130, 0x40 + (((150 - 64) * 130 + 127) >> 8), 0, 1000 * 126 / 256},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.opacity);
        Put(0, 0, kWidth, kHeight, wet);
        fill.m_arMergeParams[0] = c.opacity;
        backbone.SetCurrentMetallicity(c.metallic);
        ASSERT_EQ(Fill(10, 10, 10, 10), 2);
        const CPaintCell got = CellAt(40, 40);
        EXPECT_EQ(got.m_nShine, c.shine);
        EXPECT_EQ(got.m_nMetal, c.metal);
        EXPECT_EQ(got.m_nHeight, c.height);
        EXPECT_EQ(got.m_pxColour.A(), 255u);
        EXPECT_NE(got.m_pxColour.Value(), 0xFF808080u);
    }
    // A transparent gradient leaves every cell as it was.
    fill.m_arMergeParams[0] = 1.0f;
    // The point is changed in place in the gradient the tool is handed. The fill still returns 2,
    // since it ran, although no cell changes.
    gradient.m_aAlphaPoints.GetData()[0].m_rOpacity = 0.0f;
    Put(0, 0, kWidth, kHeight, wet);
    const std::vector<uint64_t> before = Cells();
    ASSERT_EQ(Fill(10, 10, 10, 10), 2);
    EXPECT_EQ(Cells(), before);
}

// The click spans the whole canvas, so painted patches and empty cells are filled together. A
// packed cell has its alpha in the top byte, hence the shift by 56. The patches' 50 × 20 + 10 × 10
// = 1100 cells must change colour and keep alpha 0x80.
TEST_F(GradientFillTest, APreservedLayerKeepsEmptyCellsAndAlphas)
{
    navs.m_pLayer->SetLayerPreserveTransparency(1);
    CPaintCell half;
    half.m_pxColour = CPixel(0x80406080u);
    Put(10, 10, 60, 30, half);
    Put(200, 150, 210, 160, half);
    const std::vector<uint64_t> before = Cells();
    ASSERT_EQ(Fill(0, 0, 0, 0), 2);
    const std::vector<uint64_t> after = Cells();
    long changed = 0;
    for (size_t i = 0; i < after.size(); ++i)
    {
        if (before[i] == 0)
            ASSERT_EQ(after[i], 0u) << i;
        else
        {
            ASSERT_EQ(after[i] >> 56, 0x80u) << i;
            changed += after[i] != before[i];
        }
    }
    EXPECT_EQ(changed, 50 * 20 + 10 * 10);
    // A tile the layer lacked is not made.
    CPaintCellNav nav(map, nullptr);
    EXPECT_EQ(nav.GetRandomCell(150, 80), nullptr);
    navs.m_pLayer->SetLayerPreserveTransparency(0);
}

// A low mask byte of 0xFF closes a cell, 0x80 lets part of the paint through and 0 leaves it open.
// The scratch map must hold the old paint of a partly masked tile, because the fill overwrites it
// in the layer.
TEST_F(GradientFillTest, TheMaskSkipsClosedCellsAndKeepsPartlyMaskedTiles)
{
    CImage16& mask = *canvas.m_pSelectionMask;
    {
        CImNav16 m(&mask);
        for (int32_t y = 0; y < kHeight; ++y)
            for (int32_t x = 0; x < kWidth; ++x)
                m.Row(y)[x] = x < 100 ? 0x00FF : x < 200 ? 0x0080 : 0;
    }
    CPaintCell old;
    old.m_pxColour = CPixel(0xFF102030u);
    Put(0, 0, kWidth, kHeight, old);
    CPaintCellMap& scratch = canvas.m_LayerManager.m_pTempMaskLayer->PaintCellMap();
    CPaintCellNav scratchCells(&scratch, nullptr);
    CImNav16 maskNav(&mask);
    navs.m_pScratchCells = &scratchCells;
    navs.m_pMask = &maskNav;
    ASSERT_EQ(Fill(0, 0, 0, 0), 2);
    // Both navigators are locals, so the fixture's navs must let go of them before the test ends.
    navs.m_pScratchCells = nullptr;
    navs.m_pMask = nullptr;
    EXPECT_EQ(CellAt(50, 50).m_pxColour.Value(), 0xFF102030u);
    EXPECT_NE(CellAt(150, 50).m_pxColour.Value(), 0xFF102030u);
    EXPECT_NE(CellAt(250, 50).m_pxColour.Value(), 0xFF102030u);
    // The partly masked tile holds the paint as it was before the fill.
    CPaintCellNav kept(&scratch, nullptr);
    const CPaintCell* copy = kept.GetRandomCell(150, 50);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->m_pxColour.Value(), 0xFF102030u);
}

TEST_F(GradientFillTest, OneAndEightWorkersGiveIdenticalCells)
{
    CImage16& mask = *canvas.m_pSelectionMask;
    {
        // 7x + 3y leaves the same remainder by 3 as x, so the partial mask falls on columns 0, 3,
        // 6 and so on.
        CImNav16 m(&mask);
        for (int32_t y = 0; y < kHeight; ++y)
            for (int32_t x = 0; x < kWidth; ++x)
                m.Row(y)[x] = uint16_t((x * 7 + y * 3) % 3 == 0 ? 0x0040 : 0);
    }
    CPaintCellMap& scratch = canvas.m_LayerManager.m_pTempMaskLayer->PaintCellMap();
    CPaintCellNav scratchCells(&scratch, nullptr);
    CImNav16 maskNav(&mask);
    std::vector<uint64_t> results[2];
    const long workers[2] = {1, 8};
    for (int k = 0; k < 2; ++k)
    {
        CThreadSettings keep(1, workers[k]);
        map->Zero();
        scratch.Zero();
        CPaintCell wet;
        wet.m_pxColour = CPixel(0xC0806040u);
        wet.m_nShine = 1;
        Put(30, 20, 250, 180, wet);
        navs.m_pScratchCells = &scratchCells;
        navs.m_pMask = &maskNav;
        fill.m_arMergeParams[0] = 0.7f;
        // The fills lie on top of one another with no clear between them, so a difference in an
        // early one can carry through to the compared cells.
        for (int32_t shape = 0; shape < 5; ++shape)
        {
            fill.m_nGradientShape = shape;
            ASSERT_EQ(Fill(40.0f + 30.0f * shape, 50, 90, 170), 2);
        }
        Texture(9, 13);
        fill.m_fUseTextureScale = 0;
        ASSERT_EQ(Fill(12, 7, 200, 40), 2); // a large texture step: the full image
        ASSERT_EQ(Fill(12, 7, 14, 9), 2);   // a small one: a pyramid level
        // Texture() left the type at kFillTexture; the second run must start with gradients as the
        // first did.
        fill.m_nFillType = CFillTool::kFillGradient;
        navs.m_pScratchCells = nullptr;
        navs.m_pMask = nullptr;
        results[k] = Cells();
    }
    EXPECT_EQ(results[0], results[1]);
    EXPECT_NE(results[0][size_t(100) * kWidth + 100], 0u);
}

// At half opacity a second fill would lay more paint over the first, so cells equal to those of
// one direct Fill show that the stroke filled once.
TEST_F(GradientFillTest, AStrokeFillsOnceBetweenItsPressAndRelease)
{
    fill.m_arMergeParams[0] = 0.5f;
    ASSERT_EQ(Stroke(fill, Line(30, 40, 30, 140, 6)), 0);
    const std::vector<uint64_t> stroked = Cells();
    map->Zero();
    ASSERT_EQ(Fill(30, 40, 30, 140), 2);
    EXPECT_EQ(stroked, Cells());
    EXPECT_NE(CellAt(0, 0).m_pxColour.Value(), 0u);
}
} // namespace

// The cells a range of fills leave, pinned as hashes: every shape, reverse,
// a smooth gradient with soft alpha, the fill alpha at 0, 128 and 255, a
// transparency-locked layer and textures at their size, scaled, flipped and
// from a pyramid level, over paint of every alpha and over missing tiles, on
// one worker and on eight. The faster forms of the fill must keep them.
TEST_F(GradientFillTest, FillsLeaveTheCellsTheyAlwaysHave)
{
    // The constructor's points must go first, or the points below would be added to them and the
    // hashes would change.
    ASSERT_EQ(gradient.m_aColourPoints.SetSize(0, -1), 0);
    ASSERT_EQ(gradient.m_aAlphaPoints.SetSize(0, -1), 0);
    ASSERT_EQ(gradient.AddColourPoint(ColourPoint(0.0f, 0.9f, 0.2f, 0.1f)), 0);
    ASSERT_EQ(gradient.AddColourPoint(ColourPoint(0.35f, 0.1f, 0.7f, 0.3f)), 0);
    ASSERT_EQ(gradient.AddColourPoint(ColourPoint(1.0f, 0.4f, 0.1f, 0.95f)), 0);
    ASSERT_EQ(gradient.AddAlphaPoint(AlphaPoint(0.0f, 1.0f)), 0);
    ASSERT_EQ(gradient.AddAlphaPoint(AlphaPoint(0.6f, 0.3f)), 0);
    ASSERT_EQ(gradient.AddAlphaPoint(AlphaPoint(1.0f, 0.85f)), 0);
    gradient.m_rSmoothness = 0.6f;
    // The hashes rest on this paint, a fixed function of x and y. Alpha is 0 where 3x + 5y divides
    // by 7, as at (1, 5) with 28, and otherwise the low byte of 37(x + y), so (1, 1) gives 74.
    // Columns 250 to 299 stay unpainted.
    const auto paint = [&]
    {
        map->Zero();
        CPaintCellNav nav(map, nullptr);
        for (int32_t y = 0; y < kHeight; ++y)
            for (int32_t x = 0; x < 250; ++x)
            {
                CPaintCell c;
                const uint32_t a = (x * 3 + y * 5) % 7 == 0 ? 0u : uint32_t((x + y) * 37) & 255u;
                c.m_pxColour = CPixel(a, uint32_t(x) & 255u, uint32_t(y * 3) & 255u, uint32_t(x ^ y) & 255u);
                c.m_nHeight = uint16_t(x * y);
                c.m_nShine = uint8_t(x * 5 + y);
                c.m_nMetal = uint8_t(y * 7);
                nav.SetRandomCell(x, y, &c);
            }
    };
    // The multiplication wraps at 64 bits and follows each exclusive or, so the order of the cells
    // counts as well as their values.
    const auto hash = [&]
    {
        uint64_t h = 1469598103934665603ull;
        for (const uint64_t v : Cells())
            h = (h ^ v) * 1099511628211ull;
        return h;
    };
    enum EKind { kGradient, kTexture, kScaled };
    const struct
    {
        EKind kind;
        int32_t shape, reverse, preserve, flip;
        float opacity, x0, y0, x1, y1;
        uint64_t expected;
    } cases[] = {
        {kGradient, 0, 0, 0, 0, 1.0f, 20, 30, 270, 170, 0x1c10d83f793cfd57ull},
        {kGradient, 0, 1, 0, 0, 1.0f, 250, 10, 40, 190, 0x80d3ea624e5f106bull},
        {kGradient, 0, 0, 0, 0, 1.0f, 5, 5, 5, 5, 0xfd654673d268a49dull},
        {kGradient, 1, 0, 0, 0, 1.0f, 150, 100, 200, 160, 0xd00768c1ea83ff7cull},
        {kGradient, 1, 1, 1, 0, 1.0f, 150, 100, 150, 100, 0x9ca8bc8fc90b9ca5ull},
        {kGradient, 2, 0, 0, 0, 1.0f, 120, 90, 210, 40, 0xc362a90ab91c5a20ull},
        {kGradient, 3, 1, 0, 0, 1.0f, 100, 100, 160, 130, 0xe1f0799e5cb28865ull},
        {kGradient, 4, 0, 0, 0, 1.0f, 140, 80, 180, 150, 0xdf10ae82c031b1adull},
        {kGradient, 2, 1, 1, 0, 128.0f / 255.0f, 60, 60, 90, 20, 0xe6b1f2f9a7024f4full},
        {kGradient, 0, 0, 0, 0, 0.0f, 0, 0, 300, 200, 0x9d9daa687d800bc3ull},
        {kTexture, 0, 0, 0, 0, 1.0f, 30, 20, 200, 150, 0xa9e15ca62275ef52ull},
        {kTexture, 0, 0, 1, 1, 128.0f / 255.0f, 12, 7, 14, 9, 0x53129cc64fa8ec17ull},
        {kScaled, 0, 0, 0, 1, 1.0f, 100, 100, 100, 100, 0x16e7d7a62275ef52ull},
    };
    for (size_t i = 0; i < std::size(cases); ++i)
    {
        const auto& c = cases[i];
        SCOPED_TRACE(i);
        for (const long workers : {1, 8})
        {
            CThreadSettings keep(1, workers);
            paint();
            // Set before the branch because Texture() sets its own type; the other order would
            // turn the texture cases into gradients.
            fill.m_nFillType = CFillTool::kFillGradient;
            if (c.kind != kGradient)
            {
                Texture(37, 23);
                fill.m_fUseTextureScale = c.kind == kScaled ? 1 : 0;
                fill.m_rTextureScale = 0.4f;
            }
            fill.m_nGradientShape = c.shape;
            fill.m_fReverseGradient = c.reverse;
            fill.m_fFlipHorizontal = c.flip;
            fill.m_fFlipVertical = c.flip;
            fill.m_arMergeParams[0] = c.opacity;
            navs.m_pLayer->SetLayerPreserveTransparency(c.preserve);
            ASSERT_EQ(Fill(c.x0, c.y0, c.x1, c.y1), 2);
            navs.m_pLayer->SetLayerPreserveTransparency(0);
            EXPECT_EQ(hash(), c.expected);
        }
    }
}
