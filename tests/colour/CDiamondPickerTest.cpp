#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "CColourHi.h"
#include "CDiamondPicker.h"
#include "CImNav.h"
#include "CImNav8.h"
#include "CImWidget.h"
#include "CImage.h"
#include "CImage8.h"
#include "CMaskWidget.h"
#include "CTxWidget.h"
#include "CXFormWidget.h"
#include "MessageIds.h"
#include "PaneTestSupport.h"

namespace
{
// The backbone's side of the main colour, and a command target: each keeps
// a copy of every colour point it is sent (the sender's point lives only
// for the call).
class CColourSink : public gCCmdTarget
{
public:
    explicit CColourSink(uint32_t id) : m_nId(id) {}
    long ProcessData(uint32_t id, const void* data, int64_t value, long flag) override
    {
        if (id == m_nId && flag && value)
        {
            m_aPoints.push_back(*reinterpret_cast<const CColourHi::CColourPoint*>(intptr_t(value)));
            m_aSenders.push_back(data);
        }
        return 0;
    }
    uint32_t m_nId;
    std::vector<CColourHi::CColourPoint> m_aPoints;
    std::vector<const void*> m_aSenders;
};

// The 200 x 200 picker the pod shows, at (10, 20) in the pane fixture's
// parent; its resource file carries the trace text.
class CDiamondPickerTest : public panetest::CPaneFixture
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(panetest::CPaneFixture::SetUp());
        backbone.m_pForward = &mainColour;
    }
    void TearDown() override
    {
        m_pPicker.reset();
        panetest::CPaneFixture::TearDown();
    }
    std::string Resources() const override
    {
        return panetest::Description() +
               "widget txwg 122250 \"Diamond Trace Text\"\ncolour colr 0xFF303030\n"
               "string text \"Tracing\"\nreal fsiz 12\nreal xpos 40\nreal ypos 58\n"
               "int vsbl 1\n";
    }
    CDiamondPicker* Made(gCCmdTarget* to = nullptr)
    {
        m_pPicker = std::make_unique<CDiamondPicker>();
        EXPECT_EQ(m_pPicker->Setup(parent, kRect, to), 0);
        return m_pPicker.get();
    }
    // The diamond's half-diagonal and centre at this size.
    static double D() { return 200 * 0.6538461 / 2 - 2; }
    static double Centre() { return (131 - 1) / 2.0; }
    // A press on the widget at a local point, the pointer then taking the
    // other points, and the release.
    void Drag(CWidget* widget, std::vector<gCPoint> points)
    {
        ASSERT_FALSE(points.empty());
        for (gCPoint& p : points)
            widget->LocalToDesktop(p);
        app.m_ptCursor = points.front();
        app.m_fLButtonDown = 1;
        for (const gCPoint& p : points)
            app.m_aScript.push_back(p);
        CWidget* handled = nullptr;
        gCPoint at = points.front();
        EXPECT_EQ(CDiamondPicker::PickerButtonProc(m_pPicker.get(), widget, handled, at), 0);
        EXPECT_EQ(handled, widget);
    }
    // Every pixel of a widget's picture, read plain.
    static std::vector<CPixel> Pixels(CImWidget* widget)
    {
        const bool compressed = widget->Compressed();
        EXPECT_EQ(widget->DecompressImage(), 0);
        std::vector<CPixel> all;
        {
            CImNav nav(widget->Image());
            for (int32_t i = 0; i < nav.m_nHeight; ++i)
                for (int32_t j = 0; j < nav.m_nWidth; ++j)
                    all.push_back(nav.Row(i)[j]);
        }
        if (compressed)
        {
            EXPECT_EQ(widget->CompressImage(), 0);
        }
        return all;
    }
    static CPixel PixelAt(CImWidget* widget, int32_t x, int32_t y)
    {
        return Pixels(widget)[size_t(y) * size_t(widget->Width()) + size_t(x)];
    }

    const gCRect kRect{10, 20, 210, 220};
    CColourSink mainColour{msgCurrentColour};
    std::unique_ptr<CDiamondPicker> m_pPicker;
};

TEST_F(CDiamondPickerTest, SetupBuildsTheWidgetsOnceInThePaintingOrder)
{
    CDiamondPicker lone;
    EXPECT_EQ(lone.Setup(nullptr, kRect, nullptr), 6);
    EXPECT_EQ(lone.Root(), nullptr);

    CDiamondPicker* picker = Made();
    ASSERT_NE(picker->Root(), nullptr);
    EXPECT_EQ(picker->Root()->Parent(), parent);
    EXPECT_EQ(picker->Root()->ClientRect(), kRect);
    ASSERT_NE(picker->Disc(), nullptr);
    ASSERT_NE(picker->HueRing(), nullptr);
    ASSERT_NE(picker->Diamond(), nullptr);
    ASSERT_NE(picker->CircleIndicator(), nullptr);
    ASSERT_NE(picker->Triangle(), nullptr);
    EXPECT_EQ(picker->HueRing()->ClientRect(), gCRect(8, 8, 193, 193));
    EXPECT_EQ(picker->Diamond()->ClientRect(), gCRect(35, 35, 166, 166));
    EXPECT_EQ(picker->CircleIndicator()->ClientRect(), gCRect(100, 100, 108, 108));
    // The triangle topmost, the disc lowest.
    CWidget* root = picker->Root();
    ASSERT_EQ(root->ChildCount(), 5);
    EXPECT_EQ(root->Child(0), picker->Triangle());
    EXPECT_EQ(root->Child(1), picker->CircleIndicator());
    EXPECT_EQ(root->Child(2), picker->Diamond());
    EXPECT_EQ(root->Child(3), picker->HueRing());
    EXPECT_EQ(root->Child(4), picker->Disc());
    // The pointer height and width of the triangle at this size.
    EXPECT_EQ(picker->Triangle()->Container().Width(), 23);
    EXPECT_EQ(picker->Triangle()->Container().Height(), 20);
    // The trace text lies on the diamond, hidden until auto trace.
    ASSERT_NE(picker->TraceText(), nullptr);
    EXPECT_EQ(picker->TraceText()->Parent(), picker->Diamond());
    EXPECT_FALSE(picker->TraceText()->Visible());

    // Again: the same widgets, and one fresh trace text in place of the old.
    CMaskWidget* disc = picker->Disc();
    EXPECT_EQ(picker->Setup(parent, kRect, nullptr), 0);
    EXPECT_EQ(picker->Disc(), disc);
    EXPECT_EQ(root->ChildCount(), 5);
    EXPECT_EQ(picker->Diamond()->ChildCount(), 1);
    EXPECT_EQ(parent->GetChildIndex(root), 0);
}

TEST(CDiamondPickerAlone, WithoutTheTraceTextResourceThePickerStillBuilds)
{
    // No application resources at all: the label stays out.
    CWidget parent;
    CDiamondPicker picker;
    ASSERT_EQ(picker.Setup(&parent, gCRect(0, 0, 120, 120), nullptr), 0);
    EXPECT_EQ(picker.TraceText(), nullptr);
    EXPECT_NE(picker.Diamond(), nullptr);
    EXPECT_EQ(picker.SetAutoTraceMode(1, 0), 0);
}

TEST(CDiamondPickerAlone, AlphaCircleWritesAnAntiAliasedRingIntoAlphaOnly)
{
    // 11 x 11 with outer 1 and inner 0.5: radii 4 and 1.5 about (5, 5).
    struct SCase
    {
        int32_t x, y;
        uint32_t alpha;
    };
    const SCase cases[] = {
        {5, 5, 0},   // inside the hole, more than a pixel in
        {6, 5, 128}, // d = 1: half a pixel inside the inner radius
        {6, 6, 233}, // d = 1.414
        {7, 5, 255}, // between the radii
        {9, 5, 255}, // d = 4, on the outer radius
        {8, 8, 193}, // d = 4.243
        {10, 5, 0},  // d = 5, a whole pixel out
        {0, 0, 0},   // the corner
    };
    CImage image(11, 11);
    {
        CImNav nav(&image);
        nav.Fill(CPixel(0x12345678u));
    }
    ASSERT_EQ(CDiamondPicker::AlphaCircle(&image, 1.0f, 0.5f), 0);
    CImage8 mask(11, 11);
    ASSERT_EQ(CDiamondPicker::AlphaCircle(&mask, 1.0f, 0.5f), 0);
    CImNav nav(&image);
    CImNav8 bytes(&mask);
    for (const SCase& c : cases)
    {
        EXPECT_EQ(nav.Row(c.y)[c.x].A(), c.alpha) << c.x << ", " << c.y;
        EXPECT_EQ(nav.Row(c.y)[c.x].Colour(), 0x345678u) << "the colour stays";
        EXPECT_EQ(bytes.Row(c.y)[c.x], c.alpha) << c.x << ", " << c.y;
    }
    CImage empty;
    EXPECT_EQ(CDiamondPicker::AlphaCircle(&empty, 1.0f, 0.5f), 5);
    EXPECT_EQ(CDiamondPicker::AlphaCircle(static_cast<CImage*>(nullptr), 1.0f, 0.5f), 5);
}

TEST(CDiamondPickerAlone, GlossNeedsTheWidgetsSizeAndIgnoresWholeShifts)
{
    CImWidget widget;
    ASSERT_EQ(widget.SetSize(20, 20, 0), 0);
    CImage wrong(10, 20);
    EXPECT_EQ(CDiamondPicker::AddGloss(&widget, &wrong, gCRPoint(0.0f, 0.1f), 2), 6);
    EXPECT_EQ(widget.EffectOver(2), nullptr);
    EXPECT_EQ(CDiamondPicker::AddGloss(&widget, widget.Image(), gCRPoint(0.0f, 1.0f), 2), 0);
    EXPECT_EQ(widget.EffectOver(2), nullptr) << "shifted out entirely: nothing to add";
    EXPECT_EQ(CDiamondPicker::AddGloss(&widget, widget.Image(), gCRPoint(0.0f, -0.25f), 2), 0);
    EXPECT_NE(widget.EffectOver(2), nullptr);
}

TEST_F(CDiamondPickerTest, TheRingRunsFromRedAtTheTopThroughCyanAtTheBottomAndStaysCompressed)
{
    CDiamondPicker* picker = Made();
    CImWidget* ring = picker->HueRing();
    EXPECT_TRUE(ring->Compressed());
    // 185 x 185, centre 92; the ring spans radii 68 to 91.
    struct SCase
    {
        int32_t x, y;
        uint32_t colour;
    };
    const SCase cases[] = {
        {92, 10, 0xFF0000},  // top: red
        {10, 92, 0x80FF00},  // left: hue 0.25
        {92, 174, 0x00FFFF}, // bottom: cyan
        {174, 92, 0x8000FF}, // right: hue 0.75
    };
    for (const SCase& c : cases)
    {
        // Half a channel may round either way in single precision.
        const CPixel p = PixelAt(ring, c.x, c.y), want(c.colour);
        EXPECT_NEAR(double(p.R()), double(want.R()), 1.0) << c.x << ", " << c.y;
        EXPECT_NEAR(double(p.G()), double(want.G()), 1.0) << c.x << ", " << c.y;
        EXPECT_NEAR(double(p.B()), double(want.B()), 1.0) << c.x << ", " << c.y;
        EXPECT_EQ(p.A(), 255u);
    }
    EXPECT_EQ(PixelAt(ring, 92, 92).A(), 0u) << "the hole";

    // A colour change repaints the diamond only: the ring's run-length form
    // is the very same.
    const auto* before = ring->Image()->GetRLE();
    ASSERT_NE(before, nullptr);
    EXPECT_EQ(picker->RenderDiamondColourPicker(0.3f, 1), 0);
    EXPECT_EQ(picker->PositionIndicators(0.3f, 0.4f, 0.7f, 1), 0);
    EXPECT_TRUE(ring->Compressed());
    EXPECT_EQ(ring->Image()->GetRLE(), before);
}

TEST_F(CDiamondPickerTest, TheDiamondRunsFromBlackToWhiteAndFromGreyToTheHue)
{
    CDiamondPicker* picker = Made();
    ASSERT_EQ(picker->RenderDiamondColourPicker(0.0f, 0), 0);
    CImWidget* diamond = picker->Diamond();
    // The centre: lightness 0.5, saturation 0.5 of red.
    EXPECT_EQ(PixelAt(diamond, 65, 65).Value(), 0xFFBF4040u);
    // Near the top corner the pure hue, near the bottom the grey.
    const CPixel top = PixelAt(diamond, 65, 3), bottom = PixelAt(diamond, 65, 127);
    EXPECT_GE(top.R(), 250u);
    EXPECT_LE(top.G(), 5u);
    EXPECT_NEAR(double(bottom.R()), double(bottom.G()), 4.0);
    // Near the left corner black, near the right white.
    const CPixel left = PixelAt(diamond, 3, 65), right = PixelAt(diamond, 127, 65);
    EXPECT_LE(left.R() + left.G() + left.B(), 20u);
    EXPECT_GE(right.R() + right.G() + right.B(), 3 * 245u);
    // Outside the shape nothing is painted.
    EXPECT_EQ(PixelAt(diamond, 5, 5).A(), 0u);
}

TEST_F(CDiamondPickerTest, APickOnTheDiamondTakesLightnessAcrossAndSaturationUp)
{
    CDiamondPicker* picker = Made();
    const double d = D(), c = Centre();
    // The lightness of the nearest point of the edge from the top corner to
    // the right corner, as a projection.
    auto onTopRightEdge = [&](double dx, double u)
    {
        const double f = std::clamp((dx * d + (u + d) * d) / (2 * d * d), 0.0, 1.0);
        return 0.5 + f / 2;
    };
    struct SCase
    {
        int x, y;
        double lightness, saturation;
        const char* what;
    };
    const int right = int(std::ceil(c + d));
    const SCase cases[] = {
        {65, 65, 0.5, 0.5, "the centre"},
        {right, 65, 1.0, 0.0, "the right corner"},
        {int(std::floor(c - d)), 65, 0.0, 0.0, "the left corner"},
        {65 + 16, 65 - 63, onTopRightEdge(16, -63), 1.0, "above the top edge"},
        {65 + 40, 0, onTopRightEdge(40, -65), 1.0, "far above the top edge"},
        {65 + 30, 65 + 60, 0.5 + (((60 - d) * -d + 30 * d) / (2 * d * d)) / 2, 0.0,
         "below the bottom edge"},
    };
    for (const SCase& s : cases)
    {
        float lightness = -1, saturation = -1;
        ASSERT_TRUE(picker->PickOnDiamond(gCPoint(s.x, s.y), lightness, saturation)) << s.what;
        EXPECT_NEAR(lightness, s.lightness, 1e-5) << s.what;
        EXPECT_NEAR(saturation, s.saturation, 1e-5) << s.what;
    }
    float hue = -1;
    const std::pair<gCPoint, double> ring[] = {
        {gCPoint(0, 92), 0.25}, {gCPoint(92, 184), 0.5}, {gCPoint(184, 92), 0.75}};
    for (const auto& [point, expected] : ring)
    {
        ASSERT_TRUE(picker->PickOnRing(point, hue));
        EXPECT_NEAR(hue, expected, 0.005) << point.x << ", " << point.y;
    }
}

TEST_F(CDiamondPickerTest, TheTriangleFollowsTheHueRoundTheRingAndTheDotTheColour)
{
    CDiamondPicker* picker = Made();
    struct SCase
    {
        float hue;
        float x, y; // the triangle's origin, in the root
        float turns;
    };
    // Halfway between the middle of the ring and its rim, less a pixel.
    const float r = float(0.8076923 * 100 - 1 + (200 - 0.8076923 * 200) / 4);
    const SCase cases[] = {
        {0.25f, 100 - r, 100, 0.75f},
        {0.5f, 100, 100 + r, 0.5f},
        {0.75f, 100 + r, 100, 0.25f},
    };
    for (const SCase& c : cases)
    {
        ASSERT_EQ(picker->PositionIndicators(c.hue, 1.0f, 0.0f, 1), 0);
        EXPECT_NEAR(picker->Triangle()->Origin().x, c.x, 1e-3) << c.hue;
        EXPECT_NEAR(picker->Triangle()->Origin().y, c.y, 1e-3) << c.hue;
        EXPECT_FLOAT_EQ(picker->Triangle()->Rotation(), c.turns) << c.hue;
        EXPECT_FLOAT_EQ(picker->Hue(), c.hue);
    }
    // Lightness 1 puts the dot's centre on the right corner, saturation 1
    // with lightness 0.5 on the top corner; the dot is 8 across.
    EXPECT_EQ(picker->CircleIndicator()->ClientRect().left, 35 + 128 - 4);
    EXPECT_EQ(picker->CircleIndicator()->ClientRect().top, 35 + 65 - 4);
    ASSERT_EQ(picker->PositionIndicators(0.5f, 0.5f, 1.0f, 0), 0);
    EXPECT_EQ(picker->CircleIndicator()->ClientRect().left, 35 + 65 - 4);
    EXPECT_EQ(picker->CircleIndicator()->ClientRect().top, 35 + 2 - 4);
    EXPECT_FLOAT_EQ(picker->Lightness(), 0.5f);
    EXPECT_FLOAT_EQ(picker->Saturation(), 1.0f);
}

TEST_F(CDiamondPickerTest, IndicatorsPlacedWhileHiddenKeepTheStoredValues)
{
    CDiamondPicker* picker = Made();
    ASSERT_EQ(picker->PositionIndicators(0.1f, 0.2f, 0.3f, 0), 0);
    const gCRect dot = picker->CircleIndicator()->ClientRect();
    ASSERT_EQ(picker->SetVisibility(0, 0), 0);
    EXPECT_FALSE(picker->Root()->Visible());
    EXPECT_EQ(picker->PositionIndicators(0.6f, 0.9f, 0.9f, 1), 0);
    EXPECT_FLOAT_EQ(picker->Hue(), 0.1f);
    EXPECT_FLOAT_EQ(picker->Lightness(), 0.2f);
    EXPECT_FLOAT_EQ(picker->Saturation(), 0.3f);
    EXPECT_EQ(picker->CircleIndicator()->ClientRect(), dot);
}

TEST_F(CDiamondPickerTest, AutoTraceGreysTheRingAndDiamondWithinTheirShapes)
{
    CDiamondPicker* picker = Made();
    ASSERT_EQ(picker->PositionIndicators(0.6f, 0.5f, 0.5f, 0), 0);
    ASSERT_EQ(picker->RenderDiamondColourPicker(0.6f, 0), 0);
    const std::vector<CPixel> ringBefore = Pixels(picker->HueRing());
    const std::vector<CPixel> diamondBefore = Pixels(picker->Diamond());
    ASSERT_EQ(picker->SetAutoTraceMode(1, 1), 0);
    EXPECT_TRUE(picker->HueRing()->Compressed());
    for (CImWidget* widget : {picker->HueRing(), picker->Diamond()})
    {
        const std::vector<CPixel>& before =
            widget == picker->HueRing() ? ringBefore : diamondBefore;
        const std::vector<CPixel> after = Pixels(widget);
        ASSERT_EQ(after.size(), before.size());
        size_t grey = 0;
        for (size_t k = 0; k < after.size(); ++k)
        {
            ASSERT_EQ(after[k].A(), before[k].A()) << k;
            if (after[k].A())
            {
                ASSERT_EQ(after[k].Colour(), CDiamondPicker::kTraceGrey) << k;
                ++grey;
            }
        }
        EXPECT_GT(grey, after.size() / 4);
    }
    EXPECT_FALSE(picker->Triangle()->Visible());
    EXPECT_FALSE(picker->CircleIndicator()->Visible());
    EXPECT_TRUE(picker->TraceText()->Visible());

    // Off again: the colours come back, the pointers too.
    ASSERT_EQ(picker->SetAutoTraceMode(0, 0), 0);
    EXPECT_EQ(Pixels(picker->HueRing()), ringBefore);
    EXPECT_EQ(Pixels(picker->Diamond()), diamondBefore);
    EXPECT_TRUE(picker->Triangle()->Visible());
    EXPECT_FALSE(picker->TraceText()->Visible());
}

TEST_F(CDiamondPickerTest, InAutoTraceOnlyAPressOnTheDiamondDoesAnythingAndThatOnRelease)
{
    CDiamondPicker* picker = Made();
    ASSERT_EQ(picker->SetAutoTraceMode(1, 0), 0);
    Drag(picker->HueRing(), {gCPoint(10, 92), gCPoint(92, 10)});
    Drag(picker->Disc(), {gCPoint(3, 100)});
    EXPECT_TRUE(mainColour.m_aPoints.empty());
    EXPECT_TRUE(ui.m_aCommands.empty());
    EXPECT_FLOAT_EQ(picker->Hue(), 0.0f);

    size_t commandsDuringDrag = 99;
    app.m_fnBeat = [&] { commandsDuringDrag = ui.m_aCommands.size(); };
    Drag(picker->Diamond(), {gCPoint(65, 65), gCPoint(100, 65)});
    EXPECT_EQ(commandsDuringDrag, 0u) << "not before the release";
    ASSERT_EQ(ui.m_aCommands.size(), 1u);
    EXPECT_EQ(ui.m_aCommands[0].m_nId, long(CDiamondPicker::kSetAutoTrace));
    EXPECT_EQ(ui.m_aCommands[0].m_nValue, 0);
    EXPECT_TRUE(mainColour.m_aPoints.empty()) << "the colour stays the tracing image's";
}

TEST_F(CDiamondPickerTest, ADragSendsAPickForEachNewPointAndEndsOnEscape)
{
    CDiamondPicker* picker = Made();
    CWidget* diamond = picker->Diamond();
    CWidget* modal = nullptr;
    app.m_fnBeat = [&] { modal = CBackdrop::TopModal(); };
    Drag(diamond,
         {gCPoint(65, 65), gCPoint(65, 65), gCPoint(100, 65), gCPoint(100, 65), gCPoint(100, 30)});
    EXPECT_EQ(modal, diamond) << "the drag holds the input";
    EXPECT_EQ(CBackdrop::TopModal(), nullptr);
    ASSERT_EQ(mainColour.m_aPoints.size(), 3u) << "one pick per new point";
    for (size_t k = 0; k < 3; ++k)
        EXPECT_EQ(mainColour.m_aSenders[k], picker);
    const gCPoint expected[] = {gCPoint(65, 65), gCPoint(100, 65), gCPoint(100, 30)};
    for (size_t k = 0; k < 3; ++k)
    {
        float lightness, saturation;
        ASSERT_TRUE(picker->PickOnDiamond(expected[k], lightness, saturation));
        CColourHi::CColourPoint want;
        want.SetHLS(0.0f, lightness, saturation);
        EXPECT_FLOAT_EQ(mainColour.m_aPoints[k].m_rLightness, lightness) << k;
        EXPECT_FLOAT_EQ(mainColour.m_aPoints[k].m_rSaturation, saturation) << k;
        EXPECT_EQ(mainColour.m_aPoints[k].Pixel(), want.Pixel()) << k;
    }
    EXPECT_TRUE(ui.m_aCommands.empty());

    // Escape after the first step: the colour stays where that step put it.
    mainColour.m_aPoints.clear();
    int beats = 0;
    app.m_fnBeat = [&]
    {
        if (++beats == 2)
            app.m_aKeysDown.insert(27);
    };
    Drag(picker->HueRing(), {gCPoint(10, 92), gCPoint(92, 174), gCPoint(174, 92)});
    ASSERT_EQ(mainColour.m_aPoints.size(), 2u);
    EXPECT_NEAR(picker->Hue(), 0.5, 0.01);
    EXPECT_EQ(app.m_fLButtonDown, 1) << "the button was still down";
    EXPECT_EQ(CBackdrop::TopModal(), nullptr);
}

TEST_F(CDiamondPickerTest, WithATargetPicksGoToTheTargetAsAColourPoint)
{
    CColourSink target(CDiamondPicker::kPickToTarget);
    CDiamondPicker* picker = Made(&target);
    ASSERT_EQ(picker->PositionIndicators(0.4f, 0.5f, 0.5f, 0), 0);
    Drag(picker->HueRing(), {gCPoint(92, 174)});
    ASSERT_EQ(target.m_aPoints.size(), 1u);
    EXPECT_EQ(target.m_aSenders[0], picker);
    EXPECT_NEAR(target.m_aPoints[0].m_rHue, 0.5, 0.01);
    EXPECT_FLOAT_EQ(target.m_aPoints[0].m_rLightness, 0.5f) << "the ring keeps lightness";
    EXPECT_FLOAT_EQ(target.m_aPoints[0].m_rSaturation, 0.5f) << "and saturation";
    EXPECT_FLOAT_EQ(target.m_aPoints[0].m_rAlpha, 1.0f);
    EXPECT_TRUE(mainColour.m_aPoints.empty());
}
} // namespace

namespace
{
TEST_F(CDiamondPickerTest, APressThroughTheWindowReachesThePartUnderThePointer)
{
    CDiamondPicker* picker = Made();
    ASSERT_EQ(picker->PositionIndicators(0.0f, 0.5f, 0.5f, 0), 0);
    // 35 pixels above the diamond's centre; the ring keeps it.
    const float saturation = float(1.0 - (-35 / D() / 2 + 0.5));
    struct SCase
    {
        gCPoint at; // in the root
        float hue, lightness, saturation;
        const char* what;
    };
    const SCase cases[] = {
        {gCPoint(35 + 65, 35 + 30), 0.0f, 0.5f, saturation, "the diamond"},
        {gCPoint(8 + 10, 8 + 92), 0.25f, 0.5f, saturation, "the ring's left"},
        // The triangle and the dot take no presses: the ring and the
        // diamond under them do.
        {gCPoint(100, 12), 1.0f, 0.5f, saturation, "under the triangle"},
    };
    for (const SCase& c : cases)
    {
        mainColour.m_aPoints.clear();
        gCPoint at = c.at;
        picker->Root()->LocalToBackdrop(at);
        app.m_ptCursor = at;
        app.m_fLButtonDown = 1;
        app.m_aScript.push_back(at);
        CWidget* handled = nullptr;
        gCPoint press = at;
        EXPECT_EQ(backdrop->PassButtonDownL(handled, press), 0) << c.what;
        ASSERT_EQ(mainColour.m_aPoints.size(), 1u) << c.what;
        EXPECT_NEAR(std::fmod(mainColour.m_aPoints[0].m_rHue, 1.0f), std::fmod(c.hue, 1.0f), 0.01)
            << c.what;
        EXPECT_NEAR(mainColour.m_aPoints[0].m_rLightness, c.lightness, 1e-4) << c.what;
        EXPECT_NEAR(mainColour.m_aPoints[0].m_rSaturation, c.saturation, 1e-4) << c.what;
    }
}
} // namespace

namespace
{
TEST(CDiamondPickerAlone, APickerOfAFewPixelsNeverDividesByItsSize)
{
    // A resource mistake: a picker with no room for a diamond either builds
    // and picks nothing, or fails and leaves nothing behind in the parent.
    for (int side : {0, 1, 3, 6})
    {
        CWidget parent;
        CDiamondPicker picker;
        const long r = picker.Setup(&parent, gCRect(0, 0, side, side), nullptr);
        if (r)
        {
            EXPECT_EQ(r, 5) << side;
            EXPECT_EQ(parent.ChildCount(), 0) << side;
            EXPECT_EQ(picker.Root(), nullptr) << side;
            continue;
        }
        EXPECT_EQ(picker.RenderDiamondColourPicker(0.5f, 0), 0) << side;
        EXPECT_EQ(picker.PositionIndicators(0.5f, 0.5f, 0.5f, 0), 0) << side;
        float lightness = 0.25f, saturation = 0.25f;
        EXPECT_FALSE(picker.PickOnDiamond(gCPoint(0, 0), lightness, saturation)) << side;
        EXPECT_EQ(lightness, 0.25f);
    }
}
} // namespace

namespace
{
TEST_F(CDiamondPickerTest, APickerClosedDuringItsDragIsNotTouchedAgain)
{
    CDiamondPicker* picker = Made();
    CWidget* root = picker->Root();
    // The pane closes from a heartbeat after the first step: its widgets
    // and the picker go.
    int beats = 0;
    app.m_fnBeat = [&]
    {
        if (++beats == 2)
        {
            (void)parent->RemoveChild(root, 0);
            m_pPicker.reset();
        }
    };
    Drag(picker->Diamond(), {gCPoint(65, 65), gCPoint(100, 65), gCPoint(100, 30)});
    EXPECT_EQ(mainColour.m_aPoints.size(), 1u);
    EXPECT_EQ(CBackdrop::TopModal(), nullptr) << "the gone widget holds no input";
    EXPECT_TRUE(ui.m_aCommands.empty());
}
} // namespace
