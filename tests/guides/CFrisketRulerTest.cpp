// The ruler's picture: the steps and numbers of its scales, what a narrow or
// short ruler leaves out, the bar's coverage and rim, the label images and
// the turned blits they are drawn with.
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "CImNav.h"
#include "CImNav8.h"
#include "CImage.h"
#include "CImage8.h"
#include "FrisketManagerFixture.h"
#include "MessageIds.h"
#include "gCMemFile.h"

namespace
{
std::vector<std::string> Texts(const CFrisketWidget::SRulerScale& plan, size_t most)
{
    std::vector<std::string> texts;
    for (size_t k = 0; k < plan.m_aNumbers.size() && k < most; ++k)
        texts.push_back(std::string(plan.m_aNumbers[k].m_csText.Ascii()));
    return texts;
}
} // namespace

class CFrisketRulerTest : public CFrisketManagerTest
{
protected:
    ~CFrisketRulerTest() override { (void)CFrisketWidget::DestroyCharImageArray(); }

    // A ruler at the document's centre (plus the offset) of that scale and
    // length.
    CFrisketWidget* MakeRuler(float scale, float length, const gCRPoint& offset = gCRPoint(0, 0), float turns = 0.0f)
    {
        CFrisketWidget* ruler = Ruler(1, offset, turns);
        if (ruler)
        {
            (void)ruler->SetRulerLength(length, 0);
            (void)ruler->SetScale(scale, 0, 1);
        }
        return ruler;
    }
};

TEST_F(CFrisketRulerTest, TheStepIsTheSmallestOfTheTableThatIsLongEnough)
{
    const struct
    {
        float least, step;
    } cases[] = {{0.0f, 0.001f}, {0.0011f, 0.002f}, {0.26f, 0.5f}, {6.77f, 10.0f}, {20.0f, 20.0f},
                 {21.0f, 25.0f}, {30.0f, 40.0f}, {499.0f, 500.0f}, {501.0f, 1000.0f}, {1e9f, 1000.0f}};
    for (const auto& c : cases)
        EXPECT_FLOAT_EQ(CFrisketWidget::RulerStep(c.least), c.step) << c.least;
}

TEST_F(CFrisketRulerTest, EachUnitAndZoomGetsItsStepAndNumbers)
{
    const struct
    {
        long unit;
        float zoom;
        float step;
        std::vector<std::string> first;
    } cases[] = {
        // Whole steps of 20 pixels are under 30: every second number.
        {CFrisketWidget::kUnitPixels, 1.0f, 20.0f, {"0", "40", "80"}},
        {CFrisketWidget::kUnitInches, 1.0f, 0.5f, {"0", "0.5", "1", "1.5"}},
        {CFrisketWidget::kUnitMillimetres, 1.0f, 10.0f, {"0", "20", "40"}},
        {CFrisketWidget::kUnitCentimetres, 1.0f, 1.0f, {"0", "2", "4"}},
        {CFrisketWidget::kUnitPixels, 4.0f, 5.0f, {"0", "10", "20"}},
        {CFrisketWidget::kUnitPixels, 0.1f, 200.0f, {}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.zoom);
        SCOPED_TRACE(c.unit);
        View(c.zoom, 0.0f);
        // Scaled against the zoom, the bar is 65 pixels wide on the screen.
        CFrisketWidget* ruler = MakeRuler(1.0f / c.zoom, 350.0f);
        ASSERT_TRUE(ruler);
        ASSERT_EQ(ruler->SetUnit01(c.unit, 0), 0);
        CFrisketWidget::SRulerScale plan;
        ASSERT_TRUE(ruler->PlanRulerScale(0, ruler->RulerResolution(), plan));
        EXPECT_FLOAT_EQ(plan.m_rStep, c.step);
        EXPECT_EQ(Texts(plan, c.first.size()), c.first);
        // Ticks every half step from 20 pixels in, none beyond the usable
        // length.
        ASSERT_GE(plan.m_aTicks.size(), 2u);
        const float gap = plan.m_aTicks[1].m_ptEdge.x - plan.m_aTicks[0].m_ptEdge.x;
        EXPECT_GE(gap, 10.0f - 1e-3f);
        EXPECT_NEAR(plan.m_aTicks[0].m_ptEdge.x - plan.m_ptStart.x, 20.0f, 1e-3f);
        EXPECT_LE(plan.m_aTicks.back().m_ptEdge.x - plan.m_ptStart.x, 20.0f + 310.0f + 1e-2f);
        (void)ruler->DeleteMe(0);
    }
}

TEST_F(CFrisketRulerTest, TheResolutionComesFromTheDocumentOrIs75)
{
    CFrisketWidget* ruler = MakeRuler(1.0f, 350.0f);
    ASSERT_TRUE(ruler);
    EXPECT_FLOAT_EQ(ruler->RulerResolution(), 75.0f);
    backbone.StoreSetting(msgResolution, 300.0f);
    EXPECT_FLOAT_EQ(ruler->RulerResolution(), 300.0f);
    // 20 pixels at 300 pixels an inch: 0.0667 inch, so steps of 0.1.
    ASSERT_EQ(ruler->SetUnit01(CFrisketWidget::kUnitInches, 0), 0);
    CFrisketWidget::SRulerScale plan;
    ASSERT_TRUE(ruler->PlanRulerScale(0, ruler->RulerResolution(), plan));
    EXPECT_FLOAT_EQ(plan.m_rStep, 0.1f);
}

TEST_F(CFrisketRulerTest, ANarrowOrShortRulerLeavesOutScaleNumbersAndUnitName)
{
    const struct
    {
        float width, length;
        bool second, numbers, unitName;
    } cases[] = {
        {65.0f, 350.0f, true, true, true},    {50.5f, 350.0f, true, true, true},
        {49.5f, 350.0f, false, true, true},   {36.5f, 350.0f, false, true, true},
        {35.5f, 350.0f, false, true, false},  {24.5f, 350.0f, false, true, false},
        {23.5f, 350.0f, false, false, false}, {65.0f, 89.5f, true, true, false},
        {65.0f, 90.5f, true, true, true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.width);
        SCOPED_TRACE(c.length);
        const float scale = c.width / 65.0f;
        CFrisketWidget* ruler = MakeRuler(scale, c.length / scale);
        ASSERT_TRUE(ruler);
        CFrisketWidget::SRulerScale first, second;
        ASSERT_TRUE(ruler->PlanRulerScale(0, 75.0f, first));
        EXPECT_EQ(ruler->PlanRulerScale(1, 75.0f, second), c.second);
        EXPECT_EQ(!first.m_aNumbers.empty(), c.numbers);
        EXPECT_EQ(first.m_fUnitName, c.unitName);
        (void)ruler->DeleteMe(0);
    }
}

TEST_F(CFrisketRulerTest, LongNumbersAreNeverDrawnSideBySide)
{
    const struct
    {
        const char16_t* text;
        bool isLong;
    } cases[] = {{u"1000", true}, {u"12.5", false}, {u"100", false}, {u"1.25", false}, {u"12.25", true},
                 {u"10000", true}};
    for (const auto& c : cases)
        EXPECT_EQ(CFrisketWidget::IsLongRulerNumber(gCString(c.text)), c.isLong) << gCString(c.text).Ascii();

    // Steps of 200 at zoom 0.1, 20 pixels apart: every second number, and
    // of two long ones in a row the second is left out. The ruler's start
    // lies in the view, where its first numbers are drawn.
    View(0.1f, 0.0f);
    CFrisketWidget* ruler = MakeRuler(10.0f, 3000.0f, gCRPoint(14000.0f, 0.0f));
    ASSERT_TRUE(ruler);
    CFrisketWidget::SRulerScale plan;
    ASSERT_TRUE(ruler->PlanRulerScale(0, 75.0f, plan));
    ASSERT_FLOAT_EQ(plan.m_rStep, 200.0f);
    const std::vector<std::string> expected = {"0", "400", "800", "1200", "2000", "2800"};
    EXPECT_EQ(Texts(plan, expected.size()), expected);
}

TEST_F(CFrisketRulerTest, AHalfTurnSwapsTheEndsTheScalesStartFromButNotTheirEdges)
{
    CFrisketWidget* upright = MakeRuler(1.0f, 350.0f, gCRPoint(0, -80));
    CFrisketWidget* turned = MakeRuler(1.0f, 350.0f, gCRPoint(0, 80), 0.5f);
    ASSERT_TRUE(upright && turned);
    for (CFrisketWidget* ruler : {upright, turned})
    {
        ASSERT_EQ(ruler->SetUnit01(CFrisketWidget::kUnitPixels, 0), 0);
        ASSERT_EQ(ruler->SetUnit23(CFrisketWidget::kUnitInches, 0), 0);
    }
    CFrisketWidget::SRulerScale a0, a1, b0, b1;
    ASSERT_TRUE(upright->PlanRulerScale(0, 75.0f, a0) && upright->PlanRulerScale(1, 75.0f, a1));
    ASSERT_TRUE(turned->PlanRulerScale(0, 75.0f, b0) && turned->PlanRulerScale(1, 75.0f, b1));
    // Upright: the first scale along the top from the left, ticks down.
    EXPECT_NEAR(a0.m_ptAlong.x, 1.0f, 1e-4f);
    EXPECT_NEAR(a0.m_ptInward.y, 1.0f, 1e-4f);
    EXPECT_LT(a0.m_ptStart.x, a1.m_ptStart.x);
    // Turned: the same edge of the ruler, now below and read from the
    // right; the units stay with their edges.
    EXPECT_NEAR(b0.m_ptAlong.x, -1.0f, 1e-4f);
    EXPECT_NEAR(b0.m_ptInward.y, -1.0f, 1e-4f);
    EXPECT_GT(b0.m_ptStart.x, b1.m_ptStart.x);
    EXPECT_EQ(b0.m_nUnit, CFrisketWidget::kUnitPixels);
    EXPECT_EQ(b1.m_nUnit, CFrisketWidget::kUnitInches);
    EXPECT_FLOAT_EQ(a0.m_rStep, b0.m_rStep);
}

// A ruler 70 × 13 pixels whose edges fall a quarter pixel off the grid.
TEST_F(CFrisketRulerTest, AnUnturnedBarsEdgesAreItsCoverageWithTheRimHalfAPixelIn)
{
    CFrisketWidget* ruler = MakeRuler(0.2f, 350.0f, gCRPoint(0.25f, 0.25f));
    ASSERT_TRUE(ruler);
    gCRPoint corner[4];
    ruler->RulerCorners(corner);
    ASSERT_NEAR(corner[0].x, 4.25f, 1e-3f);
    ASSERT_NEAR(corner[0].y, 3.75f, 1e-3f);
    ASSERT_NEAR(corner[2].x, 74.25f, 1e-3f);
    ASSERT_NEAR(corner[2].y, 16.75f, 1e-3f);
    CImage* picture = ruler->Image();
    ASSERT_TRUE(picture && picture->HasPixels());
    CImNav nav(picture);
    auto alpha = [&](int x, int y) { return int(nav.Row(y)[x].A()); };
    // Columns: 191 of the first, 64 of the last; rows: 64/256 and 192/256 of
    // that.
    const struct
    {
        int x, y, a;
    } alphas[] = {{3, 10, 0}, {4, 10, 191}, {5, 10, 255}, {74, 10, 64}, {75, 10, 0}, {40, 2, 0},
                  {40, 3, 64}, {40, 16, 191}, {40, 17, 0}, {4, 3, 48}, {74, 16, 48}, {40, 12, 255}};
    for (const auto& c : alphas)
        EXPECT_EQ(alpha(c.x, c.y), c.a) << c.x << ", " << c.y;

    // The body is the stencil's white shaded toward the row's grey; the
    // bottom row, 0.75 of a pixel past the line half a pixel in, takes 191
    // of the rim.
    const int32_t rows = nav.m_nHeight;
    auto body = [&](int y)
    {
        const uint32_t grey = 255u - uint32_t(y * 255 / rows);
        CPixel p(CFrisketWidget::kMaskAndGuideColour);
        p.Blend(CPixel(0x40, grey, grey, grey));
        return p;
    };
    CPixel rim = body(16);
    rim.Blend255(191, CPixel(CFrisketWidget::kRimColour));
    EXPECT_EQ(nav.Row(16)[40].Colour(), rim.Colour());
    EXPECT_EQ(nav.Row(12)[40].Colour(), body(12).Colour());
    EXPECT_NE(rim.Colour(), body(16).Colour());
}

TEST_F(CFrisketRulerTest, ATurnedBarCoversByTheDistanceAcrossItsTurnedEdge)
{
    // An eighth of a turn: the long edge runs diagonally; near the middle of
    // it the other edges are far away.
    CFrisketWidget* ruler = MakeRuler(1.0f, 200.0f, gCRPoint(0, 0), 0.125f);
    ASSERT_TRUE(ruler);
    gCRPoint corner[4];
    ruler->RulerCorners(corner);
    const float nx = corner[3].x - corner[0].x, ny = corner[3].y - corner[0].y;
    const float n = std::sqrt(nx * nx + ny * ny);
    // Halfway between two ticks (every 10 pixels from 20 in): 5 pixels past
    // the middle one.
    const float ax = corner[1].x - corner[0].x, ay = corner[1].y - corner[0].y;
    const float a = std::sqrt(ax * ax + ay * ay);
    const gCRPoint mid((corner[0].x + corner[1].x) * 0.5f + ax / a * 5.0f,
                       (corner[0].y + corner[1].y) * 0.5f + ay / a * 5.0f);
    CImNav nav(ruler->Image());
    int partial = 0;
    for (int y = int(mid.y) - 2; y <= int(mid.y) + 2; ++y)
        for (int x = int(mid.x) - 2; x <= int(mid.x) + 2; ++x)
        {
            const float d = ((float(x) + 0.5f - corner[0].x) * nx + (float(y) + 0.5f - corner[0].y) * ny) / n;
            const int expected = int(std::lround(std::clamp(d + 0.5f, 0.0f, 1.0f) * 255.0f));
            EXPECT_NEAR(int(nav.Row(y)[x].A()), expected, 1) << x << ", " << y << ": " << d;
            if (expected > 0 && expected < 255)
                ++partial;
        }
    EXPECT_GT(partial, 3) << "the edge falls across pixels";
    // Deep inside, the bar is opaque and without rim.
    const gCRPoint centre((corner[0].x + corner[2].x) * 0.5f, (corner[0].y + corner[2].y) * 0.5f);
    EXPECT_EQ(nav.Row(int(centre.y) + 5)[int(centre.x)].A(), 255u);
}

TEST_F(CFrisketRulerTest, TicksAreDrawnDarkIntoTheBar)
{
    CFrisketWidget* ruler = MakeRuler(1.0f, 350.0f);
    ASSERT_TRUE(ruler);
    CFrisketWidget::SRulerScale plan;
    ASSERT_TRUE(ruler->PlanRulerScale(0, 75.0f, plan));
    CImNav nav(ruler->Image());
    int dark = 0;
    for (const auto& tick : plan.m_aTicks)
    {
        const int x = int(std::floor(tick.m_ptEdge.x)), y = int(std::floor(tick.m_ptEdge.y)) + 2;
        uint32_t darkest = 255;
        for (int dx = -1; dx <= 1; ++dx)
            darkest = std::min(darkest, nav.Row(y)[x + dx].R());
        if (darkest < 0x60 && nav.Row(y)[x].A() == 255)
            ++dark;
    }
    EXPECT_GE(dark, int(plan.m_aTicks.size()) - 1);
    // Between two ticks the bar shows.
    const auto& a = plan.m_aTicks[4].m_ptEdge;
    const CPixel between = nav.Row(int(a.y) + 2)[int(a.x) + 5];
    EXPECT_GT(between.R(), 0x80u);
}

// A ruler far longer than the view: the plan holds the ticks and numbers the
// image can show, and they are those of the whole ruler there, long numbers
// left out in turn counted from the ruler's start.
TEST_F(CFrisketRulerTest, ARulerLongerThanTheViewPlansWhatTheImageShows)
{
    ASSERT_EQ(CFrisketWidget::CreateCharImageArray(), 0);
    const struct
    {
        const char* what;
        long unit;
        float length, offset, turns;
    } cases[] = {
        {"numbers near the start", CFrisketWidget::kUnitPixels, 10000.0f, 4700.0f, 0.0f},
        {"long numbers in turn", CFrisketWidget::kUnitPixels, 10000.0f, 0.0f, 0.0f},
        {"long numbers in turn, one step on", CFrisketWidget::kUnitPixels, 10000.0f, -20.0f, 0.0f},
        {"turned", CFrisketWidget::kUnitPixels, 10000.0f, 0.0f, 0.1f},
        {"short numbers turn long", CFrisketWidget::kUnitMillimetres, 10000.0f, 1900.0f, 0.0f},
        {"every number", CFrisketWidget::kUnitInches, 20000.0f, 2500.0f, 0.0f},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        CFrisketWidget* ruler = MakeRuler(1.0f, c.length, gCRPoint(c.offset, 0.0f), c.turns);
        ASSERT_TRUE(ruler);
        ASSERT_EQ(ruler->SetUnit01(c.unit, 1), 0);
        CFrisketWidget::SRulerScale plan;
        ASSERT_TRUE(ruler->PlanRulerScale(0, 75.0f, plan));
        const int32_t w = int32_t(ruler->Width()), h = int32_t(ruler->Height());
        ASSERT_GT(w, 0);
        ASSERT_LT(plan.m_aTicks.size(), size_t(w + h)) << "only what shows";
        ASSERT_FALSE(plan.m_aNumbers.empty());

        // The whole ruler, tick by tick, as the rule reads from its start.
        const float first = 20.0f;
        const long last = 2 * long(plan.m_rCount);
        const bool sparse = plan.m_rHalfStep * 2.0f < 30.0f;
        std::map<long, std::string> drawn;
        bool lastWasLong = false;
        for (long k = 0; 2 * k <= last; ++k)
        {
            if (sparse && (k & 1))
                continue;
            gCString text;
            text.Format(u"%g", double(k) * double(plan.m_rStep));
            const bool isLong = CFrisketWidget::IsLongRulerNumber(text);
            if (isLong && lastWasLong)
            {
                lastWasLong = false;
                continue;
            }
            lastWasLong = isLong;
            drawn[k] = text.Ascii();
        }
        auto inside = [&](const gCRPoint& p)
        { return p.x >= 0.0f && p.y >= 0.0f && p.x < float(w - 1) && p.y < float(h - 1); };
        auto edge = [&](long i)
        {
            const float t = first + float(i) * plan.m_rHalfStep;
            return gCRPoint(plan.m_ptStart.x + plan.m_ptAlong.x * t, plan.m_ptStart.y + plan.m_ptAlong.y * t);
        };
        auto index = [&](const gCRPoint& p)
        {
            const float t = (p.x - plan.m_ptStart.x) * plan.m_ptAlong.x + (p.y - plan.m_ptStart.y) * plan.m_ptAlong.y;
            return long(std::lround((t - first) / plan.m_rHalfStep));
        };
        std::map<long, bool> planned;
        for (const auto& tick : plan.m_aTicks)
        {
            const long i = index(tick.m_ptEdge);
            ASSERT_TRUE(i >= 0 && i <= last);
            EXPECT_EQ(tick.m_ptEdge, edge(i));
            planned[i] = true;
        }
        int shown = 0;
        for (long i = 0; i <= last; ++i)
            if (inside(edge(i)))
            {
                EXPECT_TRUE(planned.count(i)) << "tick " << i;
                ++shown;
            }
        EXPECT_GT(shown, 10);
        std::map<long, std::string> numbers;
        for (const auto& number : plan.m_aNumbers)
        {
            const long i = index(gCRPoint(number.m_ptCentre.x - plan.m_ptInward.x * 7.0f,
                                          number.m_ptCentre.y - plan.m_ptInward.y * 7.0f));
            ASSERT_EQ(i % 2, 0);
            numbers[i / 2] = number.m_csText.Ascii();
            ASSERT_TRUE(drawn.count(i / 2)) << number.m_csText.Ascii() << " is left out from the start";
            EXPECT_EQ(drawn[i / 2], numbers[i / 2]);
        }
        for (const auto& [k, text] : drawn)
        {
            if (inside(edge(2 * k)))
            {
                EXPECT_TRUE(numbers.count(k)) << text;
            }
        }
        (void)ruler->DeleteMe(0);
    }
}

// A damaged painting's ruler, a thousand million units long: it reads as a
// ruler no longer than any painting can use, and opens and draws at once.
TEST_F(CFrisketRulerTest, AStoredRulerOfAnyLengthOpensAtOnce)
{
    CFrisketWidget* ruler = MakeRuler(1.0f, 350.0f);
    ASSERT_TRUE(ruler);
    ASSERT_EQ(ruler->SetRulerLength(1e9f, 0), 0);
    gCMemFile block;
    ASSERT_EQ(ruler->SaveData(block, 1), 0);
    const int64_t length = block.Length();
    ASSERT_EQ(block.SetFilePos(0), 0);
    (void)ruler->DeleteMe(0);

    rusage before{}, after{};
    ASSERT_EQ(getrusage(RUSAGE_SELF, &before), 0);
    const auto start = std::chrono::steady_clock::now();
    ASSERT_EQ(manager->ProcessData(msgLoadFrisket, &block, length, 1), 0);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    ASSERT_EQ(getrusage(RUSAGE_SELF, &after), 0);
    EXPECT_LT(seconds, 1.0);
    EXPECT_LT(after.ru_maxrss - before.ru_maxrss, 100L * 1024) << "kilobytes";

    ASSERT_EQ(manager->FrisketCount(), 1);
    CFrisketWidget* loaded = manager->FrisketAt(0);
    EXPECT_EQ(loaded->RulerLength(), CFrisketWidget::kMaxStoredRulerLength);
    // Drawn where it shows: the bar across the view, ticks along its edge.
    CFrisketWidget::SRulerScale plan;
    ASSERT_TRUE(loaded->PlanRulerScale(0, 75.0f, plan));
    EXPECT_GT(plan.m_aTicks.size(), 10u);
    EXPECT_LT(plan.m_aTicks.size(), size_t(loaded->Width() + loaded->Height()));
    ASSERT_TRUE(loaded->Image());
    CImNav nav(loaded->Image());
    const auto& tick = plan.m_aTicks[plan.m_aTicks.size() / 2].m_ptEdge;
    EXPECT_EQ(nav.Row(int(tick.y) + 2)[int(tick.x)].A(), 255u);
}

TEST_F(CFrisketRulerTest, TheLabelImagesAreMadeOnceForAllAndFreedByTheManager)
{
    ASSERT_EQ(CFrisketWidget::CreateCharImageArray(), 0);
    const gCArray<CImage8*>& labels = CFrisketWidget::CharImages();
    ASSERT_EQ(labels.GetSize(), CFrisketWidget::kLabelCount);
    for (long i = 0; i < labels.GetSize(); ++i)
        EXPECT_TRUE(labels[i]) << i;
    EXPECT_EQ(manager->Shutdown(), 0);
    EXPECT_EQ(CFrisketWidget::CharImages().GetSize(), 0);
    // Without them a number draws nothing.
    CImage target(20, 20);
    CImNav nav(&target);
    nav.Fill(CPixel(0xFFFFFFFFu));
    EXPECT_EQ(CFrisketWidget::RenderText(gCString(u"12"), gCRPoint(10, 10), gCRPoint(1, 0), nav), 6);
    EXPECT_EQ(nav.Row(10)[10], CPixel(0xFFFFFFFFu));
}

TEST_F(CFrisketRulerTest, AnImageIsBlitTurnedSoThatItsXAxisRunsAlongTheDirection)
{
    // Three pixels across, the first one full: turned to point down, it
    // lands above the centre.
    CImage8 mark(3, 1);
    {
        CImNav8 m(&mark);
        m.Row(0)[0] = 255;
        m.Row(0)[1] = 0;
        m.Row(0)[2] = 0;
    }
    CImage target(11, 11);
    CImNav nav(&target);
    nav.Fill(CPixel(0x80FFFFFFu));
    ASSERT_EQ(CFrisketWidget::RenderImage(nav, &mark, gCRPoint(5.5f, 5.5f), gCRPoint(0, 1)), 0);
    EXPECT_EQ(nav.Row(4)[5], CPixel(0xFF000000u)) << "a full sample is opaque black";
    EXPECT_EQ(nav.Row(6)[5], CPixel(0x80FFFFFFu));
    EXPECT_EQ(nav.Row(5)[4], CPixel(0x80FFFFFFu));
    EXPECT_EQ(nav.Row(5)[6], CPixel(0x80FFFFFFu));

    // A 32-bit image lays its colour over by its own alpha and keeps the
    // target's.
    CImage patch(1, 1);
    {
        CImNav p(&patch);
        p.Row(0)[0] = CPixel(0xFF0000FFu);
    }
    ASSERT_EQ(CFrisketWidget::RenderImage(nav, &patch, gCRPoint(2.5f, 2.5f), gCRPoint(1, 0)), 0);
    EXPECT_EQ(nav.Row(2)[2], CPixel(0x800000FFu));
}
