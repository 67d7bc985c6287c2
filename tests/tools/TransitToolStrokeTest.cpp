// Whole strokes of the tools that lay their strokes themselves (airbrush,
// ink pen, watercolour): the same cells for every number of workers, and
// through the canvas a stroke that shows while it is painted, is merged at
// the release and goes with one undo step.
#include <cmath>
#include <functional>
#include <memory>
#include <vector>

#include "CAirBrushNew.h"
#include "CInkPen.h"
#include "CTempFolder.h"
#include "CThreadPool.h"
#include "CThreadSettings.h"
#include "CWorkSplit.h"
#include "CVTLUndoManager.h"
#include "CWaterColour.h"
#include "TransitToolTestSupport.h"
#include "gCFolderRef.h"

// Named, so that its helpers never meet another file's in a unity build.
namespace transittoolstroketest
{
// One row of the tool table: a label and a factory that builds a fresh tool on each call, so that
// no stroke inherits a tool's state from the one before. The label is more than a name in the
// trace: Points and Make search it for "wide" and choose pressure and size by it.
struct SToolMaker
{
    const char* name;
    std::function<std::unique_ptr<CToolBase>()> make;
    // Whether the stroke lies in the transit until the release.
    bool transit;
};

// A new row joins both table-driven tests. Its transit flag has to match the tool's settings, as
// it decides which surface the canvas test expects to change before the release: dry paint is true
// although the other watercolours are false.
std::vector<SToolMaker> Tools()
{
    return {
        {"airbrush", [] { return std::make_unique<CAirBrushNew>(); }, true},
        {"airbrush, tilted, spatter, hard", [] {
             auto t = std::make_unique<CAirBrushNew>();
             t->m_rTilt = 0.6f;
             t->m_rSpatterSetting = 0.5f;
             t->m_rHardnessSetting = 0.7f;
             return t;
         }, true},
        {"ink pen", [] { return std::make_unique<CInkPen>(); }, true},
        {"ink pen, flat nib, taper, no smoothing", [] {
             auto t = std::make_unique<CInkPen>();
             t->m_fFlatNib = 1;
             t->m_rSmoothing = 0.0f;
             t->m_rTaper = 0.8f;
             t->m_rNibAspect = 0.3f;
             return t;
         }, true},
        {"watercolour", [] { return std::make_unique<CWaterColour>(); }, false},
        {"watercolour, wide (scaled)", [] {
             auto t = std::make_unique<CWaterColour>();
             t->m_rWellPickup = 0.9f;
             return t;
         }, false},
        {"watercolour, dry paint", [] {
             auto t = std::make_unique<CWaterColour>();
             t->m_fDryPaint = 1;
             return t;
         }, true},
        {"watercolour, flat wash", [] {
             auto t = std::make_unique<CWaterColour>();
             t->m_fFlatWash = 1;
             return t;
         }, false},
    };
}

class TransitToolStrokeTest : public CTransitToolTest
{
protected:
    // A wave of 24 points from x = 40 to x = 247, between y = 60 and y = 140. Tilt direction,
    // rotation and, except for the wide tool, pressure change along the way, so that the segments
    // differ from each other.
    std::vector<CTabletPoint> Points(const char* name) const
    {
        // The wide watercolour is sized by its points' pressure.
        const bool wide = std::string(name).find("wide") != std::string::npos;
        std::vector<CTabletPoint> points;
        for (int i = 0; i < 24; ++i)
        {
            CTabletPoint p = Sample(40.0f + float(i) * 9.0f, 100.0f + 40.0f * std::sin(float(i) * 0.3f),
                                    wide ? 1.0f : 0.4f + 0.6f * std::fabs(std::cos(float(i) * 0.25f)));
            p.m_rTiltAltitude = 0.7f;
            p.m_rTiltDirection = 0.1f + 0.02f * float(i);
            p.m_rRotation = 0.01f * float(i);
            points.push_back(p);
        }
        return points;
    }

    // Puts wet paint in the stroke's way, so that tools which pick up or mix paint have something
    // to work on. Point 8, for example, lies at x = 112, y = 127, inside the block.
    void Underpaint()
    {
        CPaintCell wet;
        wet.m_pxColour = CPixel(0xFFC03020u);
        wet.m_nShine = 1;
        gCRect block(90, 60, 150, 160);
        CPaintCellNav(map, &block).Fill(wet);
    }

    // The maker's settings are in place before InitializeTool runs, and the size is set last.
    std::unique_ptr<CToolBase> Make(const SToolMaker& maker)
    {
        // A fresh run builds the airbrush's shared tables afresh, from the
        // new tool's generator.
        CAirBrushNew::m_rLastBuildHard = CAirBrushNew::m_rLastBuildSpat = -1000.0f;
        std::unique_ptr<CToolBase> t = maker.make();
        t->InitializeTool();
        t->SetToolSize(std::string(maker.name).find("wide") != std::string::npos ? 0.9f : 0.4f);
        return t;
    }
};

TEST_F(TransitToolStrokeTest, StrokesMatchForEveryWorkerCount)
{
    // The pool is a local of this test, so the application's pointer to it is cleared at the end,
    // before the pool is destroyed.
    CThreadPool pool(20);
    CThreadPool::SetApplicationPool(&pool);
    for (const SToolMaker& maker : Tools())
    {
        // Paints one whole stroke from a fixed start: empty cells and transit, the same
        // underpaint, a reset lookup table and the start value of the shared finger wheel. What is
        // left to differ between two runs is the threading. A least of 0 lets even small pieces be
        // split.
        auto run = [&](long enabled, long processors, int64_t least = 0)
        {
            CThreadSettings settings(enabled, processors);
            CWorkSplit::m_nLeastCells = least; // the guard puts back what was there
            map->Zero();
            map->ZeroTransit();
            Underpaint();
            canvas.ResetInvLut();
            CInkPen::rOldFingerWheelVal = 1.0f;
            std::unique_ptr<CToolBase> t = Make(maker);
            EXPECT_EQ(Stroke(*t, Points(maker.name)), 0) << maker.name;
            return Cells();
        };
        // The document with its underpaint alone. Comparing against it proves that the stroke
        // changed more than 500 cells; without that, a tool that painted nothing would match
        // itself for every worker count.
        map->Zero();
        Underpaint();
        const std::vector<uint64_t> before = Cells();
        // The reference, painted with threading switched off.
        const std::vector<uint64_t> alone = run(0, 8);
        long changed = 0;
        for (size_t i = 0; i < alone.size(); ++i)
            changed += alone[i] != before[i];
        EXPECT_GT(changed, 500) << maker.name;
        for (long processors : {1L, 2L, 4L, 8L})
            EXPECT_TRUE(run(1, processors) == alone) << maker.name << ", " << processors << " processors";
        // The threshold in force keeps small pieces on the calling thread.
        EXPECT_TRUE(run(1, 8, CWorkSplit::kLeastCells) == alone) << maker.name << ", the threshold in force";
    }
    CThreadPool::SetApplicationPool(nullptr);
}

TEST_F(TransitToolStrokeTest, ThroughTheCanvasAStrokeShowsIsMergedAtReleaseAndUndoesInOneStep)
{
    CTempFolder folder;
    gCFolderRef scratch;
    ASSERT_EQ(scratch.SetReference(CTempFolder::Text(folder.Native("scratch"))), 0);
    backbone.m_ScratchDirectory = scratch;
    CVTLUndoManager history;
    // The backbone points at a local manager from here on; the last line of the test puts the
    // fixture's own back.
    backbone.m_pUndo = &history;
    ASSERT_EQ(history.Initialise(kWidth, kHeight, &canvas), 0);
    for (const SToolMaker& maker : Tools())
    {
        SCOPED_TRACE(maker.name);
        map->Zero();
        map->ZeroTransit();
        Underpaint();
        const std::vector<uint64_t> before = Cells();
        std::unique_ptr<CToolBase> t = Make(maker);
        const std::vector<CTabletPoint> points = Points(maker.name);
        canvas.m_aRendered.clear();
        // The undo record is opened before the press, so that it can keep the cells as they were
        // before the first dab.
        canvas.StartProtect(0);
        CTabletPoint press = points.front();
        ASSERT_EQ(t->ToolDown(&canvas, &navs, press), 0);
        // The first point went to ToolDown and the last is kept for ToolUp, which leaves points 1
        // to 22 for the moves.
        for (size_t i = 1; i + 1 < points.size(); ++i)
        {
            clock.AdvanceMilliSeconds(20);
            CTabletPoint p = points[i];
            ASSERT_EQ(t->ToolMove(&canvas, &navs, p, 1), 0);
        }
        // While painting: rendered, in the transit or already in the cells.
        EXPECT_FALSE(canvas.m_aRendered.empty());
        // A transit tool must leave the cells untouched until the release; the others write to
        // them at once.
        if (maker.transit)
        {
            EXPECT_GT(Covered(Transit()), 200);
            EXPECT_TRUE(Cells() == before);
        }
        else
        {
            EXPECT_FALSE(Cells() == before);
        }
        clock.AdvanceMilliSeconds(20);
        CTabletPoint release = points.back();
        ASSERT_EQ(t->ToolUp(&canvas, &navs, release), 0);
        // After the release the transit must be empty and marked unused, whichever way the tool
        // painted.
        EXPECT_EQ(map->m_fTransitUsed, 0);
        EXPECT_EQ(Covered(Transit()), 0);
        const std::vector<uint64_t> painted = Cells();
        EXPECT_FALSE(painted == before);
        ASSERT_EQ(canvas.EndProtect(), 0);
        ASSERT_EQ(history.CanUndo(), 1);
        // An argument of 1 undoes and 0 redoes. One step each way has to give back the exact cells
        // before and after the stroke.
        ASSERT_EQ(history.DoUndoRedo(1), 0);
        EXPECT_TRUE(Cells() == before);
        ASSERT_EQ(history.DoUndoRedo(0), 0);
        EXPECT_TRUE(Cells() == painted);
    }
    backbone.m_pUndo = &undo;
}
// The release merges the transit with the tool's blend mode and strength.
TEST_F(TransitToolStrokeTest, TheMergeTakesTheToolsBlendModeAndStrength)
{
    // Paints the same ink stroke with a given blend mode and merge strength, from cleared cells
    // each time.
    auto paint = [&](int32_t mode, float strength)
    {
        map->Zero();
        map->ZeroTransit();
        Underpaint();
        CInkPen pen;
        pen.InitializeTool();
        pen.SetToolSize(0.4f);
        pen.m_nBlendMode = mode;
        pen.m_arMergeParams[0] = strength;
        EXPECT_EQ(Stroke(pen, Points("ink pen")), 0);
        return Cells();
    };
    const std::vector<uint64_t> normal = paint(0, 1.0f);
    EXPECT_FALSE(paint(8, 1.0f) == normal);
    EXPECT_FALSE(paint(0, 0.5f) == normal);
    // The repeat of the first run must match it, so the two differences above come from the mode
    // and the strength and not from leftovers of an earlier run.
    EXPECT_TRUE(paint(0, 1.0f) == normal);
}
} // namespace transittoolstroketest
