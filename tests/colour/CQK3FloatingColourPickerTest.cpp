// The floating colour picker on the resources built beside the program,
// picked with a scripted pointer as a painter picks with the button held:
// each pass of its loop takes the next place of the pointer.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <map>
#include <numbers>
#include <vector>

#include "CCoWidget.h"
#include "CImWidget.h"
#include "CQK3FloatingColourPicker.h"
#include "CXFormWidget.h"
#include "ColourPickerTestSupport.h"

namespace
{
using colourtest::At;
using Picker = CQK3FloatingColourPicker;

// Keeps every colour reported to it, and whom the report named.
class CColourReceiver : public gCCmdTarget
{
public:
    long ProcessData(uint32_t id, const void* data, int64_t value, long) override
    {
        if (id == msgFloatingColourChosen && value)
        {
            m_aColours.push_back(
                *reinterpret_cast<const CColourHi::CColourPoint*>(intptr_t(value)));
            m_aData.push_back(data);
        }
        return 0;
    }
    std::vector<CColourHi::CColourPoint> m_aColours;
    std::vector<const void*> m_aData;
};

// A place for the pointer: a point of one of the picker's widgets.
struct SPlace
{
    long m_nWidget;
    gCPoint m_ptLocal;
};

// The diamond of the resource: 169 across, its centre pixel (84, 84), its
// corners 82.5 from there.
constexpr double kCentre = 84.0;
constexpr double kHalf = 82.5;

// A point of the ring at a turn fraction from straight down (0.25 to the
// right), midway across the band.
SPlace OnRing(double turn)
{
    const double a = turn * 2.0 * std::numbers::pi;
    return {Picker::kRingID, gCPoint(int32_t(std::lround(120.0 + 105.0 * std::sin(a))),
                                     int32_t(std::lround(120.0 + 105.0 * std::cos(a))))};
}

SPlace OnDiamond(int32_t x, int32_t y)
{
    return {Picker::kDiamondID, gCPoint(x, y)};
}

constexpr gCPoint kPointer(500, 420);

class CQK3FloatingColourPickerTest : public colourtest::CColourPaneFixture
{
protected:
    Picker* Pane(bool ownWindow = false)
    {
        if (!m_pPane)
            m_pPane = MakePane<Picker>(ownWindow);
        return m_pPane;
    }
    CWidget* Find(long id) { return Pane()->ControlRoot()->FindByID(uint32_t(id)); }
    gCPoint Desktop(const SPlace& place)
    {
        gCPoint at = place.m_ptLocal;
        Find(place.m_nWidget)->LocalToDesktop(at);
        return at;
    }
    // Opens the picker at kPointer with the button held and moves the
    // pointer through the places, one a pass, then lets go. `beat` runs
    // after each pass's heartbeat with its number (1 for the first, which
    // finds the pointer where the picker opened). The show's answer.
    long Pick(const CColourHi::CColourPoint& start, const std::vector<SPlace>& places,
              std::function<void(int)> beat = nullptr, gCCmdTarget* to = nullptr)
    {
        app.m_ptCursor = kPointer;
        app.m_aScript = {kPointer};
        app.m_fLButtonDown = 1;
        int beats = 0;
        app.m_fnBeat = [&]
        {
            // The pane is placed by now: its widgets say where the places
            // are on the desktop.
            if (++beats == 1)
                for (const SPlace& place : places)
                    app.m_aScript.push_back(Desktop(place));
            if (beat)
                beat(beats);
        };
        CColourHi::CColourPoint colour = start;
        const long r = Pane()->Show(0, 1, At(&colour), to ? to : &receiver);
        app.m_fnBeat = nullptr;
        app.m_fLButtonDown = 0;
        app.m_aKeysDown.clear();
        return r;
    }
    static CColourHi::CColourPoint HLS(float hue, float lightness, float saturation)
    {
        CColourHi::CColourPoint c;
        c.SetHLS(hue, lightness, saturation);
        return c;
    }

    CColourReceiver receiver;
    Picker* m_pPane = nullptr;
};

TEST_F(CQK3FloatingColourPickerTest, AReleaseWithoutMovingReportsTheStartColourOpaqueToItsReceiver)
{
    ASSERT_NE(Pane(), nullptr);
    CColourHi::CColourPoint start = HLS(0.3f, 0.4f, 0.6f);
    start.m_rAlpha = 0.25f;
    EXPECT_EQ(Pick(start, {}), 0);
    ASSERT_EQ(receiver.m_aColours.size(), 1u);
    CColourHi::CColourPoint expected = start;
    expected.m_rAlpha = 1.0f;
    EXPECT_EQ(receiver.m_aColours[0], expected);
    EXPECT_EQ(receiver.m_aData[0], &receiver) << "the receiver finds itself named";
    EXPECT_FALSE(Pane()->Visible());
    EXPECT_EQ(CBackdrop::TopModal(), nullptr);
}

TEST_F(CQK3FloatingColourPickerTest, ItOpensWithTheStartSwatchUnderThePointerInAWindowOrInAParent)
{
    for (bool ownWindow : {false, true})
    {
        SCOPED_TRACE(ownWindow ? "own window" : "in the parent");
        m_pPane = nullptr;
        ASSERT_NE(Pane(ownWindow), nullptr);
        CColourHi::CColourPoint start = HLS(0.6f, 0.5f, 1.0f);
        gCPoint seen;
        const auto look = [&](int)
        {
            seen = kPointer;
            Find(Picker::kStartSwatchID)->DesktopToLocal(seen);
        };
        ASSERT_EQ(Pick(start, {}, look), 0);
        EXPECT_EQ(seen, gCPoint(15, 15)) << "the swatch's centre";
        auto* swatch = dynamic_cast<CCoWidget*>(Find(Picker::kStartSwatchID));
        ASSERT_NE(swatch, nullptr);
        EXPECT_EQ(swatch->GetClientColour().Value() | 0xFF000000u,
                  start.Pixel().Value() | 0xFF000000u);
    }
}

TEST_F(CQK3FloatingColourPickerTest,
       BackOnTheStartSwatchTheStartColourIsReportedWhateverWasPickedBefore)
{
    ASSERT_NE(Pane(), nullptr);
    const CColourHi::CColourPoint start = HLS(0.6f, 0.3f, 0.8f);
    std::vector<CColourHi::CColourPoint> seen;
    ASSERT_EQ(Pick(start,
                   {OnRing(0.5), OnDiamond(120, 84), {Picker::kStartSwatchID, gCPoint(4, 25)}},
                   [&](int) { seen.push_back(Pane()->CurrentColour()); }),
              0);
    ASSERT_EQ(seen.size(), 5u);
    EXPECT_NEAR(seen[2].m_rHue, 0.5f, 0.01f) << "the ring picked";
    EXPECT_NE(seen[3], start) << "the diamond picked";
    ASSERT_EQ(receiver.m_aColours.size(), 1u);
    EXPECT_EQ(receiver.m_aColours[0], start);
    auto* fresh = dynamic_cast<CCoWidget*>(Find(Picker::kNewSwatchID));
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(fresh->GetClientColour().Value(), start.Pixel().Value() | 0xFF000000u);
}

TEST_F(CQK3FloatingColourPickerTest,
       TheRingsHueRunsOverFourFifthsOfTheTurnAndTheGapWrapsNearZeroOrOne)
{
    struct SRow
    {
        double turn; // from straight down, 0.25 to the right
        float hue;
    } const rows[] = {
        {0.15, 0.0625f},   {0.25, 0.1875f},   {0.5, 0.5f},
        {0.75, 0.8125f},   {0.85, 0.9375f},                  // towards the ring's ends
        {0.095, 0.99375f}, {0.905, 0.00625f}, {0.0, 0.875f}, // in the gap
    };
    for (const SRow& row : rows)
    {
        const double a = row.turn * 2.0 * std::numbers::pi;
        EXPECT_NEAR(Picker::RingHue(100.0 * std::sin(a), 100.0 * std::cos(a)), row.hue, 1e-5f)
            << row.turn;
    }
    // Picked on the ring, the hue comes with the lightness and saturation
    // it had.
    ASSERT_NE(Pane(), nullptr);
    for (const SRow& row : rows)
    {
        if (row.turn < 0.1 || row.turn > 0.9)
            continue; // no ring there to pick on
        receiver.m_aColours.clear();
        ASSERT_EQ(Pick(HLS(0.9f, 0.3f, 0.7f), {OnRing(row.turn)}), 0);
        ASSERT_EQ(receiver.m_aColours.size(), 1u);
        EXPECT_NEAR(receiver.m_aColours[0].m_rHue, row.hue, 0.01f) << row.turn;
        EXPECT_NEAR(receiver.m_aColours[0].m_rLightness, 0.3f, 1e-6f);
        EXPECT_NEAR(receiver.m_aColours[0].m_rSaturation, 0.7f, 1e-6f);
    }
}

TEST_F(CQK3FloatingColourPickerTest,
       TheDiamondPicksLightnessAcrossAndSaturationDownAndJustBeyondItsEdges)
{
    // A point above the upper left edge takes the lightness of its
    // perpendicular foot on the edge (the line x + y = -kHalf about the
    // centre).
    const auto foot = [](double dx, double dy)
    { return float(0.5 + (dx - (dx + dy + kHalf) / 2.0) / (2.0 * kHalf)); };
    struct SRow
    {
        const char* name;
        gCPoint at;
        bool picks;
        float lightness, saturation;
    } const rows[] = {
        {"the centre", {84, 84}, true, 0.5f, 0.5f},
        {"half way up", {84, 43}, true, 0.5f, 0.5f + 41.0f / 82.5f / 2.0f},
        {"level with the right corner", {167, 84}, true, 1.0f, 0.0f},
        {"level with the left corner", {1, 84}, true, 0.0f, 0.0f},
        {"a row above the edge", {44, 41}, true, foot(-40, -43), 1.0f},
        {"two rows above the edge", {44, 39}, true, foot(-40, -45), 1.0f},
        {"three rows above the edge", {44, 38}, false, 0, 0},
        {"four rows above the edge", {44, 37}, false, 0, 0},
        {"just below the bottom corner", {84, 168}, true, 0.5f, 0.0f},
    };
    ASSERT_NE(Pane(), nullptr);
    const CColourHi::CColourPoint start = HLS(0.25f, 0.8f, 0.1f);
    for (const SRow& row : rows)
    {
        SCOPED_TRACE(row.name);
        receiver.m_aColours.clear();
        ASSERT_EQ(Pick(start, {OnDiamond(row.at.x, row.at.y)}), 0);
        ASSERT_EQ(receiver.m_aColours.size(), 1u);
        const CColourHi::CColourPoint& got = receiver.m_aColours[0];
        EXPECT_NEAR(got.m_rHue, 0.25f, 1e-6f) << "the diamond keeps the hue";
        EXPECT_NEAR(got.m_rLightness, row.picks ? row.lightness : 0.8f, 1e-5f);
        EXPECT_NEAR(got.m_rSaturation, row.picks ? row.saturation : 0.1f, 1e-5f);
    }
}

TEST_F(CQK3FloatingColourPickerTest,
       ShiftHoldsTheColourWhileThePointerMovesAndItsReleasePicksAtOnce)
{
    ASSERT_NE(Pane(), nullptr);
    const CColourHi::CColourPoint start = HLS(0.6f, 0.5f, 1.0f);
    std::map<int, CColourHi::CColourPoint> seen;
    // Pass 2 moves onto the ring with Shift down; passes 3 and 4 move on
    // along it; Shift goes up in pass 4, with no move after it.
    ASSERT_EQ(Pick(start, {OnRing(0.3), OnRing(0.5), OnRing(0.7)},
                   [&](int beat)
                   {
                       if (beat == 2)
                           app.m_aKeysDown.insert(CAppBase::kKeyShift);
                       if (beat == 4)
                           app.m_aKeysDown.erase(CAppBase::kKeyShift);
                       seen[beat] = Pane()->CurrentColour();
                   }),
              0);
    EXPECT_EQ(seen[2], start);
    EXPECT_EQ(seen[3], start) << "held while Shift is";
    EXPECT_EQ(seen[4], start);
    ASSERT_EQ(receiver.m_aColours.size(), 1u);
    EXPECT_NEAR(receiver.m_aColours[0].m_rHue, 0.75f, 0.01f) << "picked where Shift was let go";
}

TEST_F(CQK3FloatingColourPickerTest, EscapeOrALostGrabEndsThePickWhileThePointerStillMoves)
{
    struct SCase
    {
        const char* name;
        bool escape; // else the platform lets the button go
        size_t reports;
    } const cases[] = {
        {"Escape puts it away unreported", true, 0},
        {"a lost grab reports what was picked", false, 1},
    };
    ASSERT_NE(Pane(), nullptr);
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        receiver.m_aColours.clear();
        ASSERT_EQ(Pick(HLS(0.6f, 0.5f, 1.0f), {OnRing(0.5), OnRing(0.6), OnRing(0.7), OnRing(0.8)},
                       [&](int beat)
                       {
                           if (beat != 3)
                               return;
                           if (c.escape)
                               app.m_aKeysDown.insert(Picker::kEscapeKey);
                           else
                               app.m_fLButtonDown = 0;
                       }),
                  0);
        EXPECT_EQ(app.m_aScript.size(), 2u) << "the loop ended at once";
        app.m_aScript.clear();
        EXPECT_FALSE(Pane()->Visible());
        EXPECT_EQ(CBackdrop::TopModal(), nullptr);
        ASSERT_EQ(receiver.m_aColours.size(), c.reports);
        if (c.reports)
        {
            EXPECT_NEAR(receiver.m_aColours[0].m_rHue, 0.5f, 0.01f);
        }
    }
}

TEST_F(CQK3FloatingColourPickerTest,
       WithoutAStartColourNothingOpensAndWithoutAReceiverTheUIManagerIsTold)
{
    ASSERT_NE(Pane(), nullptr);
    app.m_fLButtonDown = 1;
    EXPECT_EQ(Pane()->Show(0, 1, 0, &receiver), 6);
    app.m_fLButtonDown = 0;
    EXPECT_FALSE(Pane()->Visible());
    EXPECT_TRUE(receiver.m_aColours.empty());

    // The UI manager hears a colour nobody else asked for as its own.
    const long before = toolUI.CountOf(msgFloatingColourChosen);
    CColourHi::CColourPoint start = HLS(0.1f, 0.5f, 0.5f);
    app.m_fLButtonDown = 0;
    Pane()->m_pTarget = nullptr;
    EXPECT_EQ(Pane()->Show(0, 1, At(&start), nullptr), 0);
    const auto told = toolUI.RequestsOf(msgFloatingColourChosen);
    ASSERT_EQ(long(told.size()), before + 1);
    EXPECT_EQ(told.back().m_pData, static_cast<const void*>(static_cast<gCCmdTarget*>(&toolUI)));
}

TEST_F(CQK3FloatingColourPickerTest, TheDotMarksLightnessAndSaturationAndTheTriangleTheHueOnTheRing)
{
    ASSERT_NE(Pane(), nullptr);
    ASSERT_EQ(Pick(HLS(0.5f, 0.5f, 1.0f), {OnDiamond(84, 43)}), 0);
    // The dot's centre on the picked pixel; the triangle at the top of the
    // ring, upright, for hue 0.5.
    CImWidget* dot = Pane()->CircleIndicator();
    ASSERT_NE(dot, nullptr);
    const gCRect& diamond = Pane()->Diamond()->ClientRect();
    EXPECT_EQ(dot->ClientRect().left + 4, diamond.left + 84);
    EXPECT_EQ(dot->ClientRect().top + 4, diamond.top + 43);
    CXFormWidget* triangle = Pane()->Triangle();
    ASSERT_NE(triangle, nullptr);
    EXPECT_NEAR(triangle->Origin().x, 130.0f, 1e-3f);
    EXPECT_NEAR(triangle->Origin().y, 13.0f, 1e-3f);
}
} // namespace
