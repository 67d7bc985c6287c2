// The auto-painter on the stroke tests' document canvas: its random draws,
// the stroke plan a run makes (recorded through a test tool instead of the
// oil brush), the pacing of blocks and runs by the clock, the refusals of
// an unfit layer with the user's colour given back, and its stream reader.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "CImNav.h"
#include "CImage.h"
#include "CSimpleAutoPainter.h"
#include "CVurerUruda2000.h"
#include "MessageIds.h"
#include "StrokeTestSupport.h"
#include "gCMemFile.h"

// Named, so that its helpers never meet another test file's in a unity build.
namespace autopainttest
{
// One call a stroke operation made on the brush, in document coordinates.
struct CPlanEvent
{
    char kind; // 'D' down, 'M' move, 'U' up, 'S' size
    float x, y, value;
    uint32_t colour;
    bool operator==(const CPlanEvent&) const = default;
};

// Records the plan and paints nothing; each press may move the clock on.
class CPlanTool : public CTestTool
{
public:
    explicit CPlanTool(CFakeBackbone& backbone, CHeadlessClockService& clock)
        : CTestTool(kOilBrush), m_Backbone(backbone), m_Clock(clock)
    {
    }
    long ToolDown(CCanvas*, CLayerNavs*, CTabletPoint& p) override
    {
        m_Clock.AdvanceMilliSeconds(m_nMSPerStroke);
        m_aPlan.push_back({'D', p.m_rX, p.m_rY, 0.0f, m_Backbone.CurrentColour().Value()});
        return 0;
    }
    long AutoPainterToolMove(CCanvas*, CLayerNavs*, CTabletPoint& p) override
    {
        m_aPlan.push_back({'M', p.m_rX, p.m_rY, p.m_rPressure, 0});
        return 0;
    }
    long AutoPainterToolUp(CCanvas*, CLayerNavs*, CTabletPoint& p) override
    {
        m_aPlan.push_back({'U', p.m_rX, p.m_rY, 0.0f, 0});
        return 0;
    }
    void SetToolSize(float size) override
    {
        m_aPlan.push_back({'S', 0.0f, 0.0f, size, 0});
        CTestTool::SetToolSize(size);
    }
    long Count(char kind) const
    {
        long n = 0;
        for (const CPlanEvent& e : m_aPlan)
            n += e.kind == kind;
        return n;
    }

    std::vector<CPlanEvent> m_aPlan;
    uint64_t m_nMSPerStroke = 0;

private:
    CFakeBackbone& m_Backbone;
    CHeadlessClockService& m_Clock;
};

class CAutoPainterTest : public CStrokeTest
{
protected:
    CAutoPainterTest()
    {
        auto tool = std::make_unique<CPlanTool>(backbone, clock);
        plan = tool.get();
        painter.m_pOilBrush = std::move(tool);
        // Big steps keep the plan short: 13.5 by 24 pixels.
        painter.m_rSpacingX = 0.3f;
        painter.m_rSpacingY = 0.4f;
        backbone.SetCurrentColour(kUserColour);
        backbone.SetCurrentMetallicity(0.25f);
        // Left half transparent; the right half a gradient of colours.
        for (int32_t y = 0; y < source.GetHeight(); ++y)
            for (int32_t x = 0; x < source.GetWidth(); ++x)
                nav.Row(y)[x] = x < source.GetWidth() / 2
                                    ? CPixel(0u)
                                    : CPixel(0xFF000000u | uint32_t(x * 4 & 255) << 16 | uint32_t(y * 4 & 255) << 8 | 0x40u);
    }

    // A whole run, heartbeat by heartbeat.
    long Run()
    {
        long r = painter.AutoPaint(&canvas, &source);
        for (int beat = 0; !r && painter.m_fPainting && beat < 1000; ++beat)
            r = painter.BaseHeartbeat();
        return r;
    }

    static constexpr uint32_t kUserColour = 0xFF123456u;
    CSimpleAutoPainter painter;
    CPlanTool* plan = nullptr;
    CImage source{64, 64};
    CImNav nav{&source};
};

TEST(CAutoPainterDraws, FromBothPlaceWordsZeroTheDrawsAreTheGeneratorsOwn)
{
    uint32_t a = 0, b = 0;
    for (const double want : {0.2773993164, 0.5621957965, 0.4870190322, 0.8478220962})
        EXPECT_NEAR(CSimpleAutoPainter::Draw(a, b), want, 5e-11);
}

TEST_F(CAutoPainterTest, TwoRunsOfTheSameCanvasSettingsAndSourceMakeTheSamePlan)
{
    painter.m_rBaseLength = 0.05f;
    painter.m_rVariationWeight[CSimpleAutoPainter::kRowLength][CSimpleAutoPainter::kColHue] = 0.5f;
    painter.m_rVariationWeight[CSimpleAutoPainter::kRowCurve][CSimpleAutoPainter::kColProgress] = 0.3f;
    for (const int32_t random : {0, 1})
    {
        SCOPED_TRACE(random);
        painter.m_fRandomPlacement = random;
        ASSERT_EQ(Run(), 0);
        const std::vector<CPlanEvent> first = plan->m_aPlan;
        plan->m_aPlan.clear();
        ASSERT_EQ(Run(), 0);
        EXPECT_GT(plan->Count('D'), 20);
        EXPECT_EQ(plan->m_aPlan, first);
        plan->m_aPlan.clear();
        // The run's end gives the user's colour and metallicity back.
        EXPECT_EQ(backbone.CurrentColour().Value(), kUserColour);
        EXPECT_EQ(backbone.CurrentMetallicity(), 0.25f);
    }
}

TEST_F(CAutoPainterTest, WithTheDefaultLengthEveryStrokeIsADab)
{
    ASSERT_EQ(Run(), 0);
    ASSERT_GT(plan->Count('D'), 20);
    // Press, the point twice, release: all at one place. Sizes come before.
    std::vector<CPlanEvent> strokes;
    for (const CPlanEvent& e : plan->m_aPlan)
        if (e.kind != 'S')
            strokes.push_back(e);
    ASSERT_EQ(strokes.size() % 4, 0u);
    for (size_t i = 0; i < strokes.size(); i += 4)
    {
        const std::string kinds{strokes[i].kind, strokes[i + 1].kind, strokes[i + 2].kind, strokes[i + 3].kind};
        EXPECT_EQ(kinds, "DMMU");
        for (size_t k = 1; k < 4; ++k)
        {
            EXPECT_FLOAT_EQ(strokes[i + k].x, strokes[i].x);
            EXPECT_FLOAT_EQ(strokes[i + k].y, strokes[i].y);
        }
        // The stroke's colour is the opaque sample under its start.
        EXPECT_EQ(strokes[i].colour >> 24, 0xFFu);
    }
}

TEST_F(CAutoPainterTest, NoWeightsAndNoTolerancesGiveBaseStrokesThatNeverBreak)
{
    std::memset(painter.m_rVariationWeight, 0, sizeof painter.m_rVariationWeight);
    painter.m_rHueTolerance = painter.m_rLightTolerance = painter.m_rSatTolerance = 1.0f;
    painter.m_rBaseLength = 0.04f; // 12 pixels: n = 6 steps
    painter.m_rBaseSize = 0.3f;
    painter.m_rBaseDirection = 0.5f; // to the right
    ASSERT_EQ(Run(), 0);
    ASSERT_GT(plan->Count('D'), 10);
    EXPECT_EQ(plan->Count('D'), plan->Count('U'));
    // One size per stroke, the base size; 1 + (n + 1) points, the last n
    // one pixel apart to the right.
    EXPECT_EQ(plan->Count('S'), plan->Count('D'));
    EXPECT_EQ(plan->Count('M'), plan->Count('D') * 8);
    for (size_t i = 0; i < plan->m_aPlan.size(); ++i)
    {
        const CPlanEvent& e = plan->m_aPlan[i];
        if (e.kind == 'S')
        {
            EXPECT_EQ(e.value, 0.3f);
        }
        if (e.kind == 'M' && plan->m_aPlan[i - 1].kind == 'M')
        {
            EXPECT_NEAR(e.x - plan->m_aPlan[i - 1].x, i >= 2 && plan->m_aPlan[i - 2].kind == 'D' ? 0.0f : 1.0f, 1e-4);
            EXPECT_NEAR(e.y, plan->m_aPlan[i - 1].y, 1e-4);
        }
    }
}

TEST_F(CAutoPainterTest, LetterboxBandsAndTransparentSamplesMakeNoStroke)
{
    // The 1280 × 1024 reference fitted in the 300 × 200 canvas by its height
    // leaves bands of 25 pixels at either side; the source's left half is
    // transparent, so no stroke starts left of the middle.
    ASSERT_EQ(Run(), 0);
    ASSERT_GT(plan->Count('D'), 20);
    float rightmost = 0.0f;
    for (const CPlanEvent& e : plan->m_aPlan)
        if (e.kind == 'D')
            rightmost = std::max(rightmost, e.x);
    EXPECT_GT(rightmost, 260.0f);
    for (const CPlanEvent& e : plan->m_aPlan)
        if (e.kind == 'D')
        {
            // The stretch blends a few pixels of the edge between the halves.
            EXPECT_GE(e.x, 145.0f);
            EXPECT_LE(e.x, 275.0f);
        }
}

TEST_F(CAutoPainterTest, StrokesLandWhereTheReferenceSaysAtAnyView)
{
    painter.m_rBaseLength = 0.03f;
    ASSERT_EQ(Run(), 0);
    const std::vector<CPlanEvent> unscaled = plan->m_aPlan;
    plan->m_aPlan.clear();
    canvas.m_rScale = 2.0f;
    canvas.m_rcView = gCRect(37, 21, 37 + 600, 21 + 400);
    ASSERT_EQ(Run(), 0);
    ASSERT_EQ(plan->m_aPlan.size(), unscaled.size());
    for (size_t i = 0; i < unscaled.size(); ++i)
    {
        EXPECT_NEAR(plan->m_aPlan[i].x, unscaled[i].x, 1e-3);
        EXPECT_NEAR(plan->m_aPlan[i].y, unscaled[i].y, 1e-3);
    }
}

TEST_F(CAutoPainterTest, ABlockStartsNoStrokeAfter99msAndARunEndsAtItsTimeLimit)
{
    plan->m_nMSPerStroke = 40;
    ASSERT_EQ(painter.AutoPaint(&canvas, &source), 0);
    // Strokes at 0, 40 and 80 ms; none once 120 ms have passed.
    EXPECT_EQ(plan->Count('D'), 3);
    EXPECT_EQ(painter.m_fPainting, 1);
    ASSERT_EQ(painter.BaseHeartbeat(), 0);
    EXPECT_EQ(plan->Count('D'), 6);
    clock.AdvanceMilliSeconds(300000);
    EXPECT_EQ(painter.BaseHeartbeat(), 0);
    EXPECT_EQ(painter.m_fPainting, 0);
    EXPECT_EQ(plan->Count('D'), 6);
    EXPECT_EQ(backbone.CurrentColour().Value(), kUserColour);
}

TEST_F(CAutoPainterTest, ANewRunCancelsTheRunningOneAndKeepsTheUsersColour)
{
    plan->m_nMSPerStroke = 60;
    ASSERT_EQ(painter.AutoPaint(&canvas, &source), 0);
    ASSERT_EQ(painter.m_fPainting, 1);
    // The stroke's colour is the backbone's while the run is on.
    ASSERT_NE(backbone.CurrentColour().Value(), kUserColour);
    ASSERT_EQ(painter.AutoPaint(&canvas, &source), 0);
    EXPECT_EQ(painter.m_fPainting, 1);
    EXPECT_EQ(painter.m_pxSavedColour.Value(), kUserColour);
    EXPECT_EQ(painter.CancelPainting(), 0);
    EXPECT_EQ(backbone.CurrentColour().Value(), kUserColour);
}

TEST_F(CAutoPainterTest, AnUnfitLayerEndsTheRunAtTheFirstStrokeWithItsNotice)
{
    const struct
    {
        bool hidden;
        bool nothingSelected;
        uint32_t notice;
    } cases[] = {{true, false, msgLayerHidden}, {false, true, msgNothingSelected}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.notice);
        ui.m_aRequests.clear();
        canvas.m_LayerManager.ActiveLayer()->m_fGroupVisible = c.hidden ? 0 : 1;
        canvas.m_fNothingSelected = c.nothingSelected ? 1 : 0;
        backbone.SetCurrentColour(kUserColour);
        backbone.SetCurrentMetallicity(0.25f);
        EXPECT_EQ(painter.AutoPaint(&canvas, &source), 0);
        EXPECT_EQ(painter.m_fPainting, 0);
        EXPECT_EQ(ui.CountOf(c.notice), 1);
        EXPECT_EQ(plan->Count('D'), 0);
        EXPECT_EQ(backbone.CurrentColour().Value(), kUserColour);
        EXPECT_EQ(backbone.CurrentMetallicity(), 0.25f);
    }
}

TEST_F(CAutoPainterTest, LoadDataChecksLengthsAgainstTheStream)
{
    gCMemFile file;
    const uint32_t tag = 0xFF00AA01u;
    const int64_t size = 4;
    const int32_t payload = 7;
    ASSERT_EQ(file.WriteUint32(tag), 0);
    ASSERT_EQ(file.WriteInt64(size), 0);
    ASSERT_EQ(file.WriteInt32(payload), 0);
    const struct
    {
        int64_t size;
        long result;
    } cases[] = {{16, 0}, {17, 16}, {-1, 16}};
    for (const auto& c : cases)
    {
        ASSERT_EQ(file.SetFilePos(0), 0);
        EXPECT_EQ(painter.LoadData(file, c.size), c.result);
    }
    // A record that says it is longer than the stream holds.
    gCMemFile overrun;
    ASSERT_EQ(overrun.WriteUint32(tag), 0);
    ASSERT_EQ(overrun.WriteInt64(400), 0);
    ASSERT_EQ(overrun.WriteInt32(payload), 0);
    ASSERT_EQ(overrun.SetFilePos(0), 0);
    EXPECT_EQ(painter.LoadData(overrun, 16), 16);
    EXPECT_EQ(overrun.GetFilePos(), 16);
}
} // namespace autopainttest

namespace autopainttest
{
TEST_F(CAutoPainterTest, ABreakOnATransparentSampleGoesOnInTheLastOpaqueColour)
{
    // Long strokes to the left out of the coloured half into the
    // transparent one, breaking wherever the lightness moves at all.
    std::memset(painter.m_rVariationWeight, 0, sizeof painter.m_rVariationWeight);
    painter.m_rBaseLength = 0.4f;
    painter.m_rBaseDirection = 1.5f;
    painter.m_rLightTolerance = 0.001f;
    painter.m_rHueTolerance = painter.m_rSatTolerance = 1.0f;
    // Columns about a canvas pixel wide, alternately light and dark, so that
    // the lightness moves at every step up to the transparent half.
    CImage fine(256, 16);
    CImNav fineNav(&fine);
    for (int32_t y = 0; y < fine.GetHeight(); ++y)
        for (int32_t x = 0; x < fine.GetWidth(); ++x)
            fineNav.Row(y)[x] = x < 128 ? CPixel(0u) : CPixel(x % 2 ? 0xFF3060C0u : 0xFF90B0E0u);
    long r = painter.AutoPaint(&canvas, &fine);
    for (int beat = 0; !r && painter.m_fPainting && beat < 1000; ++beat)
        r = painter.BaseHeartbeat();
    ASSERT_EQ(r, 0);
    long onTransparent = 0;
    for (const CPlanEvent& e : plan->m_aPlan)
        if (e.kind == 'D')
        {
            // The transparent half ends at x = 150.
            onTransparent += e.x < 149.5f;
            // The source holds no black: a stroke in a transparent pixel's
            // channels would be.
            EXPECT_NE(e.colour, 0xFF000000u) << e.x << "," << e.y;
        }
    EXPECT_GT(onTransparent, 0) << "no stroke broke on a transparent sample";
}
} // namespace autopainttest

namespace autopainttest
{
// The backbone as the dialog's start asks it for the canvas; everything
// else goes on to the fixture's backbone.
class CCanvasAnswer : public gCCmdTarget
{
public:
    long ProcessData(uint32_t id, const void* data, int64_t value, long flag) override
    {
        if (id == msgGetCanvas && !flag && value)
        {
            *reinterpret_cast<CCanvas**>(intptr_t(value)) = m_pCanvas;
            return 0;
        }
        return m_pNext->ProcessData(id, data, value, flag);
    }
    CCanvas* m_pCanvas = nullptr;
    gCCmdTarget* m_pNext = nullptr;
};

TEST_F(CAutoPainterTest, TheDialogsStartCopiesItsControlsIntoThePainterAndRuns)
{
    CVurerUruda2000 controller;
    CWidget dialog;
    controller.m_pDialog = &dialog;
    ASSERT_EQ(controller.PaintImage(nullptr), 5);
    CCanvasAnswer answer;
    answer.m_pNext = &backbone;
    CScopedBackboneModule install(&answer);
    ASSERT_EQ(controller.PaintImage(&source), 5); // no canvas yet
    answer.m_pCanvas = &canvas;

    const struct
    {
        const char* id;
        float value;
    } sliders[] = {{"skxs", 0.3f}, {"skys", 0.4f}, {"skln", 0.05f}, {"skth", 0.2f}, {"clhu", 0.75f}};
    int32_t row = 0;
    for (const auto& s : sliders)
    {
        char id[5] = {s.id[0], s.id[1], s.id[2], s.id[3], 0};
        ASSERT_EQ(controller.SetupSlider(&dialog, gCRect(10, 30 + 40 * row, 110, 42 + 40 * row), gCString(),
                                         WidgetTag(id), s.value, 0),
                  0);
        ++row;
    }
    ASSERT_EQ(controller.SetupCheckbox(&dialog, gCRect(200, 30, 260, 50), gCString(), WidgetTag("skrn"), 1), 0);
    ASSERT_EQ(controller.PaintImage(&source), 0);
    auto* painter = dynamic_cast<CSimpleAutoPainter*>(controller.m_pPainter.get());
    ASSERT_NE(painter, nullptr);
    EXPECT_NEAR(painter->m_rSpacingX, 0.3f, 1e-6);
    EXPECT_NEAR(painter->m_rSpacingY, 0.4f, 1e-6);
    EXPECT_NEAR(painter->m_rBaseLength, 0.05f, 1e-6);
    EXPECT_NEAR(painter->m_rHueTolerance, 0.2f, 1e-6);
    EXPECT_NEAR(painter->m_rColourHue, 0.75f, 1e-6);
    EXPECT_EQ(painter->m_fRandomPlacement, 1);
    // Controls the dialog lacks read 0.
    EXPECT_EQ(painter->m_rBaseSize, 0.0f);
    EXPECT_EQ(painter->m_rLightTolerance, 0.0f);
    // The run started and paints at the heartbeat.
    EXPECT_GT(painter->m_nStrokeCount, 0);
    EXPECT_EQ(controller.Heartbeat(), 0);
    (void)painter->CancelPainting();
    controller.m_pDialog = nullptr;
}
} // namespace autopainttest
