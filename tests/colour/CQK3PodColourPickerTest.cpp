#include <QImage>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>

#include "CCoWidget.h"
#include "CDiamondPicker.h"
#include "CPaletteWindow.h"
#include "CQK2Button.h"
#include "ColourPickerTestSupport.h"
#include "ImagePixels.h"
#include "PodPaneSupport.h"

namespace
{
using colourtest::At;
using colourtest::QuarterWidget;

// NaN can't be a wanted channel value, so it serves as the mark for "unchanged". It compares
// unequal even to itself, so a check for it has to go through std::isnan.
constexpr float kSame = std::numeric_limits<float>::quiet_NaN();

// The pod picker over widgets laid out as the pane's resource lays them
// out (a 300 × 300 root: the arc at (50, 50), 250 across; the main area at
// (94, 94), 206 across; the sample in the corner), made by the test so that
// each can be given another size.
class CTestPicker : public CQK3PodColourPicker
{
public:
    using CQK3PodColourPicker::m_fCustomActive;
    using CQK3PodColourPicker::m_nPickerStyle;

    // Puts together by hand the members a pane would otherwise get from its resource. With the
    // default sizes both quarters end at the root's pixel (299, 299): 50 + 249 for the arc and 94
    // + 205 for the main area. Angles and radii in the tests are measured from that shared corner.
    // Other sizes keep the top-left positions, so the corners then move apart.
    void Build(CWidget* parent, int32_t mainSize = 206, int32_t arcSize = 250)
    {
        m_pTestRoot = new CWidget;
        (void)m_pTestRoot->SetSize(300, 300, 0);
        (void)m_pTestRoot->SetPosition(gCPoint(400, 200), 0);
        (void)m_pTestRoot->SetVisibility(1, 0);
        (void)parent->AddChild(m_pTestRoot, 0);
        // The picker looks its widgets up from its own root, so the hand-made root has to stand in
        // for it before a test calls ControlRoot or FindByID.
        m_pRoot = m_pTestRoot;
        m_pArc = QuarterWidget(m_pTestRoot, gCPoint(50, 50), arcSize, kArcInner, arcSize);
        m_pArc->SetResourceID(kArcID);
        m_pMainArea = QuarterWidget(m_pTestRoot, gCPoint(94, 94), mainSize, kMainInner, mainSize);
        m_pMainArea->SetResourceID(kMainAreaID);
        // The 12 × 12 size matters to the indicator test: an indicator centred on a point has its
        // top-left corner 6 pixels up and left of it.
        for (CWidget** indicator : {&m_pMainIndicator, &m_pArcIndicator})
        {
            *indicator = new CWidget;
            (void)(*indicator)->SetSize(12, 12, 0);
            (void)m_pTestRoot->AddChild(*indicator, 0);
        }
        // A CCoWidget, because the tests cast the sample to that type to read the colour it shows.
        auto* sample = new CCoWidget;
        (void)sample->SetSize(27, 27, 0);
        (void)sample->SetPosition(gCPoint(273, 273), 0);
        (void)m_pTestRoot->AddChild(sample, 0);
        m_pColourSample = sample;
        // Buttons go over the two picking widgets only. GetControl finds a control through the
        // widget's resource ID, which is why the IDs are set above.
        for (CWidget* widget : {static_cast<CWidget*>(m_pMainArea), static_cast<CWidget*>(m_pArc)})
            (void)podpane::Bind(m_aControls, new CQK2Button, widget, this, 0, -1);
    }
    // The style alone, as PrepareForShow takes it, without switching the
    // widgets.
    void TakeStyle(long style) { m_nPickerStyle = style; }
    CWidget* m_pTestRoot = nullptr;
};

// Owns one hand-built picker per test, made on first use so that a test can choose its size or
// replace it halfway through.
class CQK3PodColourPickerTest : public colourtest::CColourPaneFixture
{
protected:
    void SetUp() override
    {
        // A failed ASSERT in the base set-up only returns from that function; the wrapper makes
        // this one stop too, before it uses fixture members that may not exist.
        ASSERT_NO_FATAL_FAILURE(colourtest::CColourPaneFixture::SetUp());
        // The pinned pictures are painted from this colour, so changing it alters those whose
        // content follows the colour.
        colours.SetMainHLS(0.6f, 0.4f, 0.7f);
    }
    void TearDown() override
    {
        // The picker points to widgets hung under the fixture's parent, so it is dropped before
        // the base class takes its own things down.
        m_pPicker.reset();
        colourtest::CColourPaneFixture::TearDown();
    }
    // The sizes count only on the call that builds the picker; later calls return the existing one
    // whatever they pass. To get another size, reset m_pPicker first.
    CTestPicker& Picker(int32_t mainSize = 206, int32_t arcSize = 250)
    {
        if (!m_pPicker)
        {
            m_pPicker = std::make_unique<CTestPicker>();
            m_pPicker->Build(parent, mainSize, arcSize);
        }
        return *m_pPicker;
    }
    // A whole gesture over the control of the widget: the points (in the
    // root, the widget's parent) with states 0, 1, ..., then the end.
    void Drag(long widgetID, std::initializer_list<gCPoint> points)
    {
        // Picker() is called here with default sizes, but a picker the test has already built at
        // another size is the one that comes back.
        CQK2Control* control = Picker().GetControl(widgetID);
        ASSERT_NE(control, nullptr);
        int32_t state = 0;
        for (const gCPoint& p : points)
        {
            EXPECT_EQ(Gesture(&Picker(), control, p, state), 2);
            state = 1;
        }
        // The end repeats the last point with state 2. An empty list ends at a default point
        // without any step before it.
        EXPECT_EQ(Gesture(&Picker(), control, points.size() ? *(points.end() - 1) : gCPoint(), 2),
                  2);
    }
    // The pixels of a widget's picture, decompressed for reading.
    static std::vector<uint32_t> PixelsOf(CImWidget* widget)
    {
        // The form the picture was in is restored afterwards, because tests also check
        // Compressed() and reading must not change that answer.
        const bool compressed = widget->Compressed();
        EXPECT_EQ(widget->DecompressImage(), 0);
        std::vector<uint32_t> pixels = Pixels(*widget->Image());
        if (compressed)
            (void)widget->CompressImage();
        return pixels;
    }
    std::unique_ptr<CTestPicker> m_pPicker;
};

// --- Drags ---

struct SDragCase
{
    const char* name;
    long style;
    long widget;
    gCPoint local; // in the widget
    bool startRGB; // the start colour: RGB (else HLS) of `start`
    float start[3];
    bool checkRGB;   // which model the expectation is in
    float expect[3]; // kSame: as the start colour had it
};

// The angle about the bottom-right pixel gives one value, 0 along the bottom row and 1 up the
// right column, and the radius gives the other. On the main area the radius runs from 96 (value 0)
// to 205 (value 1), so (145, 205), at radius 60, is held to 0 and (0, 205) gives 1. On the arc
// only the angle counts: (249, 19) lies straight above the corner at radius 230 and gives 1.
TEST_F(CQK3PodColourPickerTest, GestureDragsSetTheValuesOfTheStyle)
{
    constexpr long kMain = CQK3PodColourPicker::kMainAreaID, kArc = CQK3PodColourPicker::kArcID;
    // The main area and the arc split a colour's three values between them: in style 0 hue and
    // lightness against saturation, in style 3 red and green against blue. For the grey case the
    // start (0.2, 0.8, 0.0) has green as its maximum, so its hue is (2 + (0.0 - 0.2) / 0.8) / 6 =
    // 0.2916667. Black has no hue of its own, so this figure can only come from the colour before.
    const SDragCase cases[] = {
        // The main area: 206 across, its bottom-right pixel (205, 205).
        {"bottom row gives hue 0",
         0,
         kMain,
         {0, 205},
         false,
         {0.6f, 0.4f, 0.7f},
         false,
         {0.0f, 1.0f, kSame}},
        {"right column gives hue 1",
         0,
         kMain,
         {205, 0},
         false,
         {0.6f, 0.4f, 0.7f},
         false,
         {1.0f, 1.0f, kSame}},
        {"within 96 of the corner the radius gives 0",
         0,
         kMain,
         {145, 205},
         false,
         {0.6f, 0.4f, 0.7f},
         false,
         {0.0f, 0.0f, kSame}},
        {"at 96 exactly too",
         0,
         kMain,
         {109, 205},
         false,
         {0.6f, 0.4f, 0.7f},
         false,
         {0.0f, 0.0f, kSame}},
        {"W - 1 up the right edge gives 1",
         1,
         kMain,
         {205, 0},
         false,
         {0.6f, 0.4f, 0.7f},
         false,
         {1.0f, kSame, 1.0f}},
        {"style 2: lightness and saturation",
         2,
         kMain,
         {0, 205},
         false,
         {0.6f, 0.4f, 0.7f},
         false,
         {kSame, 0.0f, 1.0f}},
        {"style 3: red and green",
         3,
         kMain,
         {0, 205},
         true,
         {0.3f, 0.5f, 0.7f},
         true,
         {0.0f, 1.0f, kSame}},
        {"style 4: red and blue",
         4,
         kMain,
         {205, 0},
         true,
         {0.3f, 0.5f, 0.7f},
         true,
         {1.0f, kSame, 1.0f}},
        {"style 5: blue and green",
         5,
         kMain,
         {205, 0},
         true,
         {0.3f, 0.5f, 0.7f},
         true,
         {kSame, 1.0f, 1.0f}},
        // Red, green and blue all 0: a grey, which keeps the hue it had.
        {"style 3 to a grey keeps the hue",
         3,
         kMain,
         {155, 205},
         true,
         {0.2f, 0.8f, 0.0f},
         false,
         {0.2916667f, 0.0f, kSame}},
        // The arc: 250 across, its ring from 214 out.
        {"style 0 arc: saturation",
         0,
         kArc,
         {249, 19},
         false,
         {0.6f, 0.4f, 0.7f},
         false,
         {kSame, kSame, 1.0f}},
        {"style 1 arc: lightness",
         1,
         kArc,
         {19, 249},
         false,
         {0.6f, 0.4f, 0.7f},
         false,
         {kSame, 0.0f, kSame}},
        {"style 2 arc: hue",
         2,
         kArc,
         {249, 19},
         false,
         {0.6f, 0.4f, 0.7f},
         false,
         {1.0f, kSame, kSame}},
        {"style 3 arc: blue",
         3,
         kArc,
         {249, 19},
         true,
         {0.3f, 0.5f, 0.7f},
         true,
         {kSame, kSame, 1.0f}},
        {"style 4 arc: green",
         4,
         kArc,
         {19, 249},
         true,
         {0.3f, 0.5f, 0.7f},
         true,
         {kSame, 0.0f, kSame}},
        {"style 5 arc: red",
         5,
         kArc,
         {249, 19},
         true,
         {0.3f, 0.5f, 0.7f},
         true,
         {1.0f, kSame, kSame}},
    };
    for (const SDragCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        CColourHi::CColourPoint& main = colours.m_State.m_colMain;
        // Starting from a fresh colour keeps a hue or saturation held over from the previous case
        // from leaking into this one.
        main = CColourHi::CColourPoint();
        if (c.startRGB)
            main.SetRGB(c.start[0], c.start[1], c.start[2]);
        else
            main.SetHLS(c.start[0], c.start[1], c.start[2]);
        // A copy, since main is a reference into the record that the gesture writes to.
        const CColourHi::CColourPoint before = main;
        Picker().TakeStyle(c.style);
        CWidget* widget = Picker().ControlRoot()->FindByID(uint32_t(c.widget));
        ASSERT_NE(widget, nullptr);
        // A widget's client rectangle is in its parent's coordinates, which is what a gesture
        // takes. The local point (0, 205) of the main area becomes (94, 299) in the root.
        const gCPoint inRoot(widget->ClientRect().left + c.local.x,
                             widget->ClientRect().top + c.local.y);
        Drag(c.widget, {inRoot});
        const float got[3] = {c.checkRGB ? main.m_rRed : main.m_rHue,
                              c.checkRGB ? main.m_rGreen : main.m_rLightness,
                              c.checkRGB ? main.m_rBlue : main.m_rSaturation};
        const float was[3] = {c.checkRGB ? before.m_rRed : before.m_rHue,
                              c.checkRGB ? before.m_rGreen : before.m_rLightness,
                              c.checkRGB ? before.m_rBlue : before.m_rSaturation};
        // Values marked kSame are compared with the copy taken before the drag, so the case also
        // proves that the drag left them alone.
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(got[k], std::isnan(c.expect[k]) ? was[k] : c.expect[k], 1e-6f)
                << "value " << k;
    }
}

// The write counter shows which events reached the record. Comparing colours alone could not tell
// a skipped event from one that wrote the same colour again.
TEST_F(CQK3PodColourPickerTest, ARepeatedPointChangesNothingAndAGesturesFirstEventAlwaysApplies)
{
    CTestPicker& picker = Picker();
    picker.TakeStyle(0);
    CQK2Control* main = picker.GetControl(CQK3PodColourPicker::kMainAreaID);
    ASSERT_NE(main, nullptr);
    // Both points are in the root: p is the main area's local (10, 205) on the bottom row, hue 0,
    // and q its local (205, 10) on the right column, hue 1.
    const gCPoint p(94 + 10, 94 + 205), q(94 + 205, 94 + 10);
    struct SStep
    {
        gCPoint at;
        int32_t state;
        long sets; // the record's writes so far
    };
    // The fifth step ends the first gesture at p although q was applied last, and the count stays
    // at 2. The sixth starts again at q, the last point applied, and still writes, so the memory
    // of a repeated point does not carry over into a new gesture.
    const SStep steps[] = {
        {p, 0, 1}, {p, 1, 1}, {q, 1, 2}, {q, 1, 2}, {p, 2, 2}, // the end applies nothing
        {q, 0, 3}, // a new gesture at the last point applies
        {q, 1, 3},
    };
    for (const SStep& s : steps)
    {
        EXPECT_EQ(Gesture(&picker, main, s.at, s.state), 2);
        EXPECT_EQ(colours.m_nStateSets, s.sets) << s.at.x << ", " << s.at.y << " state " << s.state;
    }
    // Hue 1 belongs to q. Had the end at p been applied, the new gesture would still have set q
    // again, so it is the counts above that show the end was ignored.
    EXPECT_NEAR(colours.m_State.m_colMain.m_rHue, 1.0f, 1e-6f);
}

TEST_F(CQK3PodColourPickerTest, AModalDragFollowsThePointerAndEndsOnEscapeWhereTheLastStepLeftIt)
{
    CTestPicker& picker = Picker();
    picker.TakeStyle(0);
    CImWidget* main = picker.MainArea();
    // LocalToBackdrop changes its argument in place, so the lambda takes the point by value and
    // returns the converted copy.
    const auto desk = [&](gCPoint local)
    {
        main->LocalToBackdrop(local);
        return local;
    };
    struct SCase
    {
        const char* name;
        // Counted in calls of the beat callback, from 1, so 0 can't match and the key is then not
        // pressed.
        int escapeAtBeat; // 0: never
        float hue;        // where the drag leaves it
        size_t left;      // pointer places the drag did not take
    };
    // The pointer: the bottom row (hue 0), the diagonal (0.5), the right
    // column (1), then a point far outside, held to the right column.
    const SCase cases[] = {
        {"released", 0, 1.0f, 0},
        {"escape on the third step", 3, 0.5f, 1},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        colours.SetMainHLS(0.3f, 0.5f, 0.5f);
        // With Escape on the third beat one of the four places stays unread, so three were taken.
        // The hue is 0.5, the diagonal's, which is the second place: the third was read but not
        // applied.
        app.m_aScript = {desk({0, 205}), desk({105, 105}), desk({205, 0}), desk({900, -400})};
        app.m_ptCursor = app.m_aScript.front();
        app.m_fLButtonDown = 1;
        int beats = 0;
        // The key goes down from inside the running drag. DoLargeCurveDrag does not return until
        // the drag is over, so the test has no other moment to press it.
        app.m_fnBeat = [&]
        {
            if (++beats == c.escapeAtBeat)
                app.m_aKeysDown.insert(CQK3PodColourPicker::kEscapeKey);
        };
        EXPECT_EQ(picker.DoLargeCurveDrag(), 2);
        // The callback refers to the loop's local counter and has to be gone before that counter
        // is.
        app.m_fnBeat = nullptr;
        app.m_aKeysDown.clear();
        EXPECT_NEAR(colours.m_State.m_colMain.m_rHue, c.hue, 1e-6f);
        EXPECT_EQ(app.m_aScript.size(), c.left);
        EXPECT_EQ(CBackdrop::TopModal(), nullptr) << "the modal state ends with the drag";
        app.m_aScript.clear();
        app.m_fLButtonDown = 0;
    }
}

// --- Pictures ---

TEST_F(CQK3PodColourPickerTest, Style3sArcRisesFromBlackToBlueAndIgnoresTheColour)
{
    // Style 3 gives the arc blue, with red and green left at 0 in the picture. That is why a later
    // change of the colour must leave the pixels identical.
    CTestPicker& picker = Picker();
    picker.TakeStyle(3);
    ASSERT_EQ(picker.RenderOuterArc(0), 0);
    EXPECT_TRUE(picker.Arc()->Compressed());
    const std::vector<uint32_t> before = PixelsOf(picker.Arc());
    // The figure 250 is the arc's width, so this holds only for a picker of the default size.
    const auto at = [&](int column, int row) { return before[size_t(row) * 250 + size_t(column)]; };
    EXPECT_EQ(at(249 - 230, 249), 0xFF000000u) << "the bottom-left end";
    EXPECT_EQ(at(249, 249 - 230), 0xFF0000FFu) << "the top-right end";
    // Column and row both 163 from the corner give an angle of 45 degrees and a radius of about
    // 230.5, inside the ring. The value is 0.5, and 0.5 × 255 = 127.5 comes out as 0x80.
    EXPECT_EQ(at(249 - 163, 249 - 163), 0xFF000080u) << "half way";
    colours.m_State.m_colMain.SetRGB(0.9f, 0.1f, 0.2f);
    ASSERT_EQ(colours.ProcessData(msgColourState, nullptr, At(&colours.m_State), 1), 0);
    EXPECT_TRUE(picker.Arc()->Compressed());
    EXPECT_EQ(PixelsOf(picker.Arc()), before);
}

// In style 1 the radius sets the saturation, which is 0 up to radius 96, so hue makes no
// difference there. The expected grey is 0x80, half lightness, although the fixture's colour has
// lightness 0.4: this picture does not take its lightness from the colour.
TEST_F(CQK3PodColourPickerTest, Style1sMainAreaIsGreyWhereItsRadiusGivesNothing)
{
    CTestPicker& picker = Picker();
    picker.TakeStyle(1);
    ASSERT_EQ(picker.RenderMain(0), 0);
    const std::vector<uint32_t> pixels = PixelsOf(picker.MainArea());
    long grey = 0;
    for (int row = 0; row < 206; ++row)
        for (int column = 0; column < 206; ++column)
        {
            const double x = 205 - column, y = 205 - row, r2 = x * x + y * y;
            // Comparing squared radii needs no square root. The band keeps to radii from 94 to 96,
            // so the corner further in is not checked.
            if (r2 < 94 * 94 || r2 > 96 * 96)
                continue;
            EXPECT_EQ(pixels[size_t(row) * 206 + size_t(column)], 0xFF808080u)
                << column << ", " << row;
            ++grey;
        }
    // Guards against a loop that tests nothing. The quarter band covers about π / 4 × (96² - 94²),
    // roughly 298 pixels, so 250 leaves room for the pixel grid.
    EXPECT_GT(grey, 250);
}

// Which picture a colour change paints again, in each style: the one whose
// content follows the colour, and no other.
TEST_F(CQK3PodColourPickerTest, AColourChangeRepaintsOnlyThePictureThatFollowsTheColour)
{
    struct SCase
    {
        long style;
        bool main, arc;
    };
    // A picture follows the colour when it shows a value that the other widget sets. In style 0
    // the arc's saturation ramp depends on the current hue and lightness, while in style 2 the
    // main area depends on the hue picked on the arc. In styles 3 to 5 neither picture does.
    const SCase cases[] = {{0, false, true},  {1, false, true},  {2, true, false},
                           {3, false, false}, {4, false, false}, {5, false, false}};
    constexpr uint32_t kMark = 0xFF123456u;
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.style);
        CTestPicker& picker = Picker();
        picker.TakeStyle(c.style);
        ASSERT_EQ(picker.RenderMain(0), 0);
        ASSERT_EQ(picker.RenderOuterArc(0), 0);
        // Pictures that don't follow the colour are kept compressed, and those to be painted again
        // with each change are left open. The expected values are therefore the opposite of the
        // repaint table.
        EXPECT_EQ(bool(picker.MainArea()->Compressed()), c.style != 2);
        EXPECT_EQ(bool(picker.Arc()->Compressed()), c.style >= 2);
        // A mark on a painted pixel of each shows whether it was painted
        // again.
        for (CImWidget* w : {picker.MainArea(), picker.Arc()})
        {
            ASSERT_EQ(w->DecompressImage(), 0);
            CImNav nav(w->Image());
            // Column 10 of the bottom row is at radius 195 on the main area and 239 on the arc.
            // Both are inside the painted quarters, so a repaint is sure to overwrite the mark.
            nav.Row(w->Height() - 1)[10] = CPixel(kMark);
        }
        // The colour is written straight into the record, and sending the state through
        // ProcessData is what announces the change to the picker.
        colours.m_State.m_colMain.SetHLS(0.1f, 0.3f, 0.9f);
        ASSERT_EQ(colours.ProcessData(msgColourState, nullptr, At(&colours.m_State), 1), 0);
        EXPECT_EQ(PixelsOf(picker.MainArea())[205 * 206 + 10] != kMark, c.main);
        EXPECT_EQ(PixelsOf(picker.Arc())[249 * 250 + 10] != kMark, c.arc);
    }
}

// Showing keeps a picture painted from the colour and style it would be
// painted from now, and paints again one whose colour or style changed
// since: either way the picture is the one a painting would give. The
// pane takes its style (2: the main area follows the hue, the arc nothing)
// as it shows; a mark on a painted pixel shows whether it was kept.
TEST_F(CQK3PodColourPickerTest, ShowingPaintsAgainOnlyAPictureWhoseColourOrStyleChangedSinceItWasPainted)
{
    struct SCase
    {
        const char* name;
        long paintedStyle;
        float hue, lightness, saturation; // at the show; painted at 0.6, 0.4, 0.7
        bool mainKept, arcKept;
    };
    // The last row keeps the colour but is painted in style 0. The show switches to style 2, so
    // both pictures are out of date even though no colour value moved.
    const SCase cases[] = {
        {"nothing changed", 2, 0.6f, 0.4f, 0.7f, true, true},
        {"the hue changed", 2, 0.1f, 0.4f, 0.7f, false, true},
        {"lightness and saturation changed", 2, 0.6f, 0.2f, 0.3f, true, true},
        {"painted in another style", 0, 0.6f, 0.4f, 0.7f, false, false},
    };
    constexpr uint32_t kMark = 0xFF123456u;
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A new picker for each case, so that nothing remembered about an earlier painting can
        // decide whether this one is kept.
        m_pPicker.reset();
        CTestPicker& picker = Picker();
        colours.SetMainHLS(0.6f, 0.4f, 0.7f);
        picker.TakeStyle(c.paintedStyle);
        ASSERT_EQ(picker.RenderMain(0), 0);
        ASSERT_EQ(picker.RenderOuterArc(0), 0);
        for (CImWidget* w : {picker.MainArea(), picker.Arc()})
        {
            // The picture goes back to the form it was painted in, so that the show meets it as a
            // painting leaves it, apart from the one marked pixel.
            const bool compressed = w->Compressed();
            ASSERT_EQ(w->DecompressImage(), 0);
            CImNav nav(w->Image());
            nav.Row(w->Height() - 1)[10] = CPixel(kMark);
            if (compressed)
                (void)w->CompressImage();
        }
        colours.SetMainHLS(c.hue, c.lightness, c.saturation);
        ASSERT_EQ(picker.PrepareForShow(0, 0, 0), 0);
        ASSERT_EQ(picker.PickerStyle(), 2);
        // Read before the renders below, which overwrite the marks and would lose the evidence.
        const std::vector<uint32_t> main = PixelsOf(picker.MainArea()), arc = PixelsOf(picker.Arc());
        // What painting them now gives.
        ASSERT_EQ(picker.RenderMain(0), 0);
        ASSERT_EQ(picker.RenderOuterArc(0), 0);
        std::vector<uint32_t> mainPainted = PixelsOf(picker.MainArea()), arcPainted = PixelsOf(picker.Arc());
        ASSERT_NE(mainPainted[205 * 206 + 10], kMark);
        ASSERT_NE(arcPainted[249 * 250 + 10], kMark);
        // A kept picture must equal a fresh painting with the mark put back. One comparison thus
        // checks both that it was kept and that its other pixels are still right.
        if (c.mainKept)
            mainPainted[205 * 206 + 10] = kMark;
        if (c.arcKept)
            arcPainted[249 * 250 + 10] = kMark;
        EXPECT_EQ(main, mainPainted);
        EXPECT_EQ(arc, arcPainted);
    }
}

// The goldens are written by running the test with PIGMORA_WRITE_GOLDENS=1
// and looked at before they are committed.
void CheckGolden(CImWidget* widget, const std::string& name)
{
    // The widget is left decompressed. The callers render again before the next check, so that
    // form does not carry over. A failed ASSERT in here returns from this function only, and the
    // remaining pictures are still compared.
    ASSERT_EQ(widget->DecompressImage(), 0);
    CImage& image = *widget->Image();
    const std::vector<uint32_t> pixels = Pixels(image);
    const int w = image.GetWidth(), h = image.GetHeight();
    const std::string path = std::string(PIGMORA_TEST_DATA) + "/colour/" + name;
    // A run that writes the pictures returns before any comparison, so it says nothing about
    // whether they are right.
    if (std::getenv("PIGMORA_WRITE_GOLDENS"))
    {
        QImage out(w, h, QImage::Format_ARGB32);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                out.setPixel(x, y, pixels[size_t(y) * size_t(w) + size_t(x)]);
        ASSERT_TRUE(out.save(QString::fromStdString(path), "PNG"));
        return;
    }
    QImage golden(QString::fromStdString(path));
    ASSERT_FALSE(golden.isNull()) << path;
    // Loading a PNG may give an image in another pixel format, for instance one without alpha.
    // Both sides are brought to 32-bit ARGB so that pixels can be compared as whole values, with
    // no tolerance.
    golden = golden.convertToFormat(QImage::Format_ARGB32);
    ASSERT_EQ(golden.width(), w);
    ASSERT_EQ(golden.height(), h);
    long differ = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (uint32_t(golden.pixel(x, y)) != pixels[size_t(y) * size_t(w) + size_t(x)])
            {
                // Only the first differing pixel is reported, with its place and both values; the
                // total follows at the end. A shifted picture would otherwise print thousands of
                // failures.
                if (differ++ == 0)
                    ADD_FAILURE() << name << " first differs at " << x << ", " << y << ": "
                                  << std::hex << pixels[size_t(y) * size_t(w) + size_t(x)]
                                  << " against " << uint32_t(golden.pixel(x, y));
            }
    EXPECT_EQ(differ, 0) << name;
}

TEST_F(CQK3PodColourPickerTest, TheMainAreaAndArcOfEachStyleMatchTheirPinnedPictures)
{
    // Hue 0.6 (a blue), lightness 0.4, saturation 0.7.
    CTestPicker& picker = Picker();
    // Rendering comes after the style is taken, because TakeStyle sets the field alone and paints
    // nothing.
    for (long style = 0; style <= 5; ++style)
    {
        SCOPED_TRACE(style);
        picker.TakeStyle(style);
        ASSERT_EQ(picker.RenderMain(0), 0);
        ASSERT_EQ(picker.RenderOuterArc(0), 0);
        CheckGolden(picker.MainArea(), "pod-main-style" + std::to_string(style) + ".png");
        CheckGolden(picker.Arc(), "pod-arc-style" + std::to_string(style) + ".png");
    }
}

// --- What the picker shows ---

TEST_F(CQK3PodColourPickerTest, TheIndicatorsMarkTheColourOnTheMainAreaAndTheArc)
{
    CTestPicker& picker = Picker();
    picker.TakeStyle(0);
    // Hue 0 along the bottom row, lightness half way out; saturation 1 at the
    // arc's top end.
    colours.SetMainHLS(0.0f, 0.5f, 1.0f);
    // Called directly, since setting the style on its own moves no indicator.
    ASSERT_EQ(picker.PositionIndicators(0), 0);
    // Centre (94 + 205 - 150.5, 94 + 205): its top-left 6 up and left.
    EXPECT_EQ(picker.MainIndicator()->ClientRect().left, 143);
    // Lightness 0.5 lies at radius 96 + 109 / 2 = 150.5, so the centre is at x = 148.5 and the
    // left edge at 142.5, expected as 143. The row is 299, less 6.
    EXPECT_EQ(picker.MainIndicator()->ClientRect().top, 293);
    // Centre (50 + 249, 50 + 249 - 232), half way across the ring.
    EXPECT_EQ(picker.ArcIndicator()->ClientRect().left, 293);
    // The ring runs from radius 214 to 249, and its middle of 231.5 is taken as 232. The centre is
    // then at y = 299 - 232 = 67, and the top edge 6 above it at 61.
    EXPECT_EQ(picker.ArcIndicator()->ClientRect().top, 61);
}

TEST_F(CQK3PodColourPickerTest, LeavingTraceModeKeepsTheMainIndicatorOffAPicture)
{
    CTestPicker& picker = Picker();
    picker.TakeStyle(2);
    // While this flag is set, the main indicator must stay hidden even though the main area and
    // the arc's indicator are shown. Clearing it lets the same call bring the indicator back.
    picker.m_fCustomActive = 1;
    (void)picker.MainIndicator()->SetVisibility(0, 0);
    EXPECT_EQ(picker.UpdateControlsForTraceMode(0, 0), 0);
    EXPECT_FALSE(picker.MainIndicator()->Visible());
    EXPECT_TRUE(picker.ArcIndicator()->Visible());
    EXPECT_TRUE(picker.MainArea()->Visible()) << "the picture shows";
    picker.m_fCustomActive = 0;
    EXPECT_EQ(picker.UpdateControlsForTraceMode(0, 0), 0);
    EXPECT_TRUE(picker.MainIndicator()->Visible());
}

TEST_F(CQK3PodColourPickerTest, TheSampleShowsTheColourOpaqueWhateverItsAlpha)
{
    CTestPicker& picker = Picker();
    picker.TakeStyle(0);
    colours.m_State.m_colMain.SetRGB(1.0f, 0.5f, 0.0f);
    colours.m_State.m_colMain.m_rAlpha = 0.25f;
    ASSERT_EQ(colours.ProcessData(msgColourState, nullptr, At(&colours.m_State), 1), 0);
    auto* sample = dynamic_cast<CCoWidget*>(picker.ColourSample());
    ASSERT_NE(sample, nullptr);
    // Green 0.5 becomes 0x80, and the alpha byte is FF although the record holds 0.25.
    EXPECT_EQ(uint32_t(sample->GetClientColour()), 0xFFFF8000u);
    // The call changes the caller's pixel in place: 0x40 in the alpha byte becomes 0xFF and the
    // colour bytes stay.
    CPixel given(0x40102030u);
    EXPECT_EQ(picker.UpdateColourSamples(&given, 0), 0);
    EXPECT_EQ(uint32_t(given), 0xFF102030u) << "the caller gets the colour shown";
}

// The geometry divides by distances that come from the size less one, which is 0 for a widget one
// pixel across and negative for an empty one. Rendering has to refuse with 6, while gestures and
// drags still answer 2 but write nothing.
TEST_F(CQK3PodColourPickerTest, WidgetsOfOnePixelOrNoneAreNeverDividedBy)
{
    for (int32_t size : {1, 0})
    {
        SCOPED_TRACE(size);
        // Without the reset, Picker(size, size) would hand back the picker built for the previous
        // size.
        m_pPicker.reset();
        CTestPicker& picker = Picker(size, size);
        picker.TakeStyle(0);
        EXPECT_EQ(picker.RenderMain(0), 6);
        EXPECT_EQ(picker.RenderOuterArc(0), 6);
        EXPECT_EQ(picker.PositionIndicators(0), 0);
        // The counter is compared with its value here rather than with 0, so only writes made by
        // the gestures below count.
        const long sets = colours.m_nStateSets;
        Drag(CQK3PodColourPicker::kMainAreaID, {gCPoint(94, 94), gCPoint(95, 95)});
        Drag(CQK3PodColourPicker::kArcID, {gCPoint(50, 50)});
        app.m_aScript = {gCPoint(500, 300)};
        app.m_fLButtonDown = 1;
        EXPECT_EQ(picker.DoLargeCurveDrag(), 2);
        EXPECT_EQ(colours.m_nStateSets, sets) << "nothing to pick from";
        app.m_aScript.clear();
        app.m_fLButtonDown = 0;
    }
}
} // namespace

// --- The pane on the resources built beside the program ---
namespace
{
// Works on a pane built from the real resources, so IDs, layout and buttons come from there and
// not from the test.
class CQK3PodColourPickerPaneTest : public colourtest::CColourPaneFixture
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(colourtest::CColourPaneFixture::SetUp());
        colours.SetMainHLS(0.6f, 0.4f, 0.7f);
    }
    // Made once and then reused. It can be null if the pane could not be made, and Find
    // dereferences it, so tests assert on Pane() first.
    CQK3PodColourPicker* Pane()
    {
        if (!m_pPane)
            m_pPane = MakePane<CQK3PodColourPicker>();
        return m_pPane;
    }
    CWidget* Find(long id) { return Pane()->ControlRoot()->FindByID(uint32_t(id)); }
    // A widget that does not exist counts as not shown. EXPECT_FALSE(Shows(id)) therefore passes
    // for a missing widget as well as for a hidden one.
    bool Shows(long id)
    {
        CWidget* w = Find(id);
        return w && w->Visible();
    }
    CQK3PodColourPicker* m_pPane = nullptr;
};

TEST_F(CQK3PodColourPickerPaneTest,
       SetUpMakesAButtonOverEachControlWidgetAndOpensInTheRememberedStyle)
{
    ASSERT_NE(Pane(), nullptr);
    const long ids[] = {CQK3PodColourPicker::kHandleID,      CQK3PodColourPicker::kSampleID,
                        CQK3PodColourPicker::kMetalSliderID, CQK3PodColourPicker::kMainAreaID,
                        CQK3PodColourPicker::kArcID,         CQK3PodColourPicker::kTraceButtonID};
    EXPECT_EQ(Pane()->m_aControls.GetSize(), 6);
    for (long id : ids)
    {
        CQK2Control* control = Pane()->GetControl(id);
        ASSERT_NE(control, nullptr) << id;
        EXPECT_EQ(control->Root(), Find(id)) << id;
    }
    // The overlay is a plain widget without a button, which fits the six controls counted above.
    EXPECT_EQ(Pane()->GetControl(CQK3PodColourPicker::kTraceOverlayID), nullptr);
    EXPECT_EQ(Pane()->PickerStyle(), 2) << "the UI manager's style";
    EXPECT_EQ(Pane()->MainArea(), Find(CQK3PodColourPicker::kMainAreaID));
    EXPECT_EQ(Pane()->Arc(), Find(CQK3PodColourPicker::kArcID));
    EXPECT_TRUE(Shows(CQK3PodColourPicker::kMainAreaID));
    EXPECT_TRUE(Shows(CQK3PodColourPicker::kArcID));
    EXPECT_FALSE(Shows(CQK3PodColourPicker::kTraceButtonID));
    EXPECT_FALSE(Shows(CQK3PodColourPicker::kTraceOverlayID));
    // Style 2: the arc no longer follows the colour, the main area does.
    EXPECT_TRUE(Pane()->Arc()->Compressed());
    EXPECT_FALSE(Pane()->MainArea()->Compressed());
}

// The last argument of ProcessData tells the two uses of the style message apart: 1 sets the style
// from the pointed-to value, 0 writes the current style back into it.
TEST_F(CQK3PodColourPickerPaneTest, TheDiamondTakesTheQuartersPlaceInStyle6AndGivesItBack)
{
    ASSERT_NE(Pane(), nullptr);
    int32_t style = 6;
    ASSERT_EQ(Pane()->ProcessData(CQK3PodColourPicker::kPickerStyle, nullptr, At(&style), 1), 0);
    ASSERT_NE(Pane()->DiamondPicker(), nullptr);
    CDiamondPicker* diamond = Pane()->DiamondPicker();
    ASSERT_NE(diamond->Root(), nullptr);
    EXPECT_TRUE(diamond->Root()->Visible());
    for (long id : {CQK3PodColourPicker::kMainAreaID, CQK3PodColourPicker::kArcID,
                    CQK3PodColourPicker::kMainIndicatorID, CQK3PodColourPicker::kArcIndicatorID})
        EXPECT_FALSE(Shows(id)) << id;
    // Starts at -1, which is not a style, so the check below fails if nothing is written.
    int32_t asked = -1;
    ASSERT_EQ(Pane()->ProcessData(CQK3PodColourPicker::kPickerStyle, nullptr, At(&asked), 0), 0);
    EXPECT_EQ(asked, 6);
    style = 0;
    ASSERT_EQ(Pane()->ProcessData(CQK3PodColourPicker::kPickerStyle, nullptr, At(&style), 1), 0);
    // The same pointer proves that the diamond is hidden and not made anew at a later switch.
    EXPECT_EQ(Pane()->DiamondPicker(), diamond) << "kept, hidden";
    EXPECT_FALSE(diamond->Root()->Visible());
    for (long id : {CQK3PodColourPicker::kMainAreaID, CQK3PodColourPicker::kArcID})
        EXPECT_TRUE(Shows(id)) << id;
    // Style 6 is the last one. An unknown style is refused with 6 and leaves style 0, set just
    // before, in force.
    style = 7;
    EXPECT_EQ(Pane()->ProcessData(CQK3PodColourPicker::kPickerStyle, nullptr, At(&style), 1), 6);
    EXPECT_EQ(Pane()->PickerStyle(), 0) << "a style that does not exist changes nothing";
}

TEST_F(CQK3PodColourPickerPaneTest, TraceModeNeedsBothAutoTraceAndATracingImage)
{
    ASSERT_NE(Pane(), nullptr);
    CImage tracing(8, 8);
    struct SCase
    {
        const char* name;
        int32_t autoTrace;
        bool image;
        bool traceMode;
    };
    const SCase cases[] = {
        {"auto trace without an image", 1, false, false},
        {"auto trace with an image", 1, true, true},
        {"an image without auto trace", 0, true, false},
    };
    // The cases share one pane and build on each other: the second enters trace mode and the third
    // has to leave it again.
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        colours.m_pTracing = c.image ? &tracing : nullptr;
        colours.m_fAutoTrace = c.autoTrace;
        int32_t flag = c.autoTrace;
        (void)Pane()->ProcessData(msgTracingAutoTrace, nullptr, At(&flag), 1);
        EXPECT_EQ(Shows(CQK3PodColourPicker::kTraceButtonID), c.traceMode);
        EXPECT_EQ(Shows(CQK3PodColourPicker::kTraceOverlayID), c.traceMode);
        EXPECT_EQ(Shows(CQK3PodColourPicker::kMainAreaID), !c.traceMode);
        EXPECT_EQ(Shows(CQK3PodColourPicker::kArcIndicatorID), !c.traceMode);
    }
    // The image goes: out of trace mode.
    (void)Pane()->ProcessData(msgClearTracingImage, nullptr, 0, 1);
    EXPECT_FALSE(Shows(CQK3PodColourPicker::kTraceButtonID));
    EXPECT_TRUE(Shows(CQK3PodColourPicker::kMainAreaID));
    // The record points to a CImage local to this test, so the pointer is cleared before the image
    // goes out of scope.
    colours.m_pTracing = nullptr;
}

// Two entries are disabled at both scales, and 3000000391 joins them only at scale 1. The lists
// are compared as vectors, so the order of the entries matters too.
TEST_F(CQK3PodColourPickerPaneTest, TheHandlesMenuGreysResetOnlyForAPaneAtItsOwnScaleAndTurn)
{
    ASSERT_NE(Pane(), nullptr);
    CQK2Control* handle = Pane()->GetControl(CQK3PodColourPicker::kHandleID);
    ASSERT_NE(handle, nullptr);
    struct SCase
    {
        float scale;
        std::vector<uint32_t> disabled;
    };
    const SCase cases[] = {
        {1.0f, {3000000391u, 3000000399u, 3000000397u}},
        {1.5f, {3000000399u, 3000000397u}},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.scale);
        ASSERT_EQ(Pane()->Root()->SetScale(c.scale, 1, 1, 0), 0);
        // Emptied for each case, so that index 0 is the popup of this right click and not of the
        // one before.
        menus.m_aPopups.clear();
        EXPECT_EQ(Pane()->ProcessData(msgControlRightClicked, handle, 0, 1), 0);
        ASSERT_EQ(menus.m_aPopups.size(), 1u);
        EXPECT_EQ(menus.m_aPopups[0].m_Info.m_nMenuID, CQK3PodColourPicker::kHandleMenu);
        EXPECT_EQ(menus.m_aPopups[0].m_Info.m_nTextListID, CQK3PodColourPicker::kHandleMenuList);
        EXPECT_EQ(menus.m_aPopups[0].m_Info.m_aDisabled, c.disabled);
        EXPECT_EQ(menus.m_aPopups[0].m_pTarget, Pane());
    }
    // A right click elsewhere opens nothing.
    menus.m_aPopups.clear();
    EXPECT_EQ(Pane()->ProcessData(msgControlRightClicked,
                                  Pane()->GetControl(CQK3PodColourPicker::kArcID), 0, 1),
              0);
    EXPECT_TRUE(menus.m_aPopups.empty());
}

TEST_F(CQK3PodColourPickerPaneTest, ClicksOpenTheSamplesMenuEndAutoTraceAndCloseTheDockedPane)
{
    ASSERT_NE(Pane(), nullptr);
    (void)Pane()->ProcessData(msgControlClicked, Pane()->GetControl(CQK3PodColourPicker::kSampleID),
                              0, 1);
    ASSERT_EQ(menus.m_aPopups.size(), 1u);
    EXPECT_EQ(menus.m_aPopups[0].m_Info.m_nMenuID, CQK3PodColourPicker::kSampleMenu);
    EXPECT_EQ(menus.m_aPopups[0].m_pTarget, Pane());

    // Starts at -1 to tell a command that never came from one that passed 0.
    int32_t valueGiven = -1;
    toolUI.m_fnOnCommand = [&](const CFakeUIManager::CCommand& c)
    {
        // The command carries the address of its value as an integer. It is read inside the
        // callback, while the sender is still in its call, because nothing here shows that the
        // value outlives it.
        if (c.m_nId == long(CQK3PodColourPicker::kSetAutoTrace) && c.m_nValue)
            valueGiven = *reinterpret_cast<const int32_t*>(intptr_t(c.m_nValue));
    };
    (void)Pane()->ProcessData(msgControlClicked,
                              Pane()->GetControl(CQK3PodColourPicker::kTraceButtonID), 0, 1);
    // The callback captures a local by reference, so it is taken out as soon as the click has been
    // handled.
    toolUI.m_fnOnCommand = nullptr;
    EXPECT_EQ(valueGiven, 0) << "auto trace off";

    ASSERT_EQ(Pane()->Show(0, 0, 0, nullptr), 0);
    ASSERT_TRUE(Pane()->Visible());
    (void)Pane()->ProcessData(msgControlClicked, Pane()->GetControl(CQK3PodColourPicker::kHandleID),
                              0, 1);
    EXPECT_FALSE(Pane()->Visible());
}

TEST_F(CQK3PodColourPickerPaneTest, ItOpensTenPixelsInFromTheWindowsBottomRightCorner)
{
    ASSERT_NE(Pane(), nullptr);
    CWidget::CPositioner place;
    // Set to a different choice from the one expected, so the check below proves that the call
    // filled it in.
    CXFormWidget::ERelativeScreen screen = CXFormWidget::eScreenOfPoint;
    app.m_ptCursor = gCPoint(100, 100); // not where it opens
    ASSERT_EQ(Pane()->GetDefaultPositionForPane(&place, &screen), 2);
    EXPECT_EQ(screen, CXFormWidget::eMainWindowRoot);
    ASSERT_EQ(Pane()->Root()->SetRelativePosition(place, screen, 0), 0);
    const gCRect& r = Pane()->Root()->ClientRect();
    // The window is 1000 × 700, so ten pixels in from its corner puts the right edge at 990 and
    // the bottom at 690.
    EXPECT_EQ(r.right, 1000 - 10);
    EXPECT_EQ(r.bottom, 700 - 10);
}

// The handle's gesture moves the floating picker's window with each step of
// the gesture, and nothing while the picker stands in its pod.
TEST_F(CQK3PodColourPickerPaneTest, TheHandlesGestureMovesAFloatingPickersWindowStepByStep)
{
    // The drag state is static and so outlives a test; clearing it keeps an earlier drag from
    // influencing this one.
    CPaletteWindow::ResetDragState();
    CQK3PodColourPicker* floating = MakePane<CQK3PodColourPicker>(true);
    ASSERT_TRUE(floating && floating->PaletteWindow());
    ASSERT_EQ(floating->Show(0, 0, 0, nullptr), 0);
    (void)app.AppHeartbeat(); // the window comes to its place
    CQK2Control* handle = floating->GetControl(CQK3PodColourPicker::kHandleID);
    ASSERT_TRUE(handle && handle->Root());
    // A copy, because the window moves during the test and the later places are worked out from
    // where it began.
    const gCRect start = floating->PaletteWindow()->ClientArea();
    const gCRect& r = handle->Root()->ClientRect();
    // The handle's centre, in the handle's parent. Steps are given relative to this point.
    const gCPoint at((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    auto moved = [&](int32_t dx, int32_t dy)
    { return gCRect(start.left + dx, start.top + dy, start.right + dx, start.bottom + dy); };
    // A step of the gesture, then a beat for the window system to place the
    // window: the window's place afterwards.
    auto step = [&](gCPoint point, int32_t state)
    {
        EXPECT_EQ(Gesture(floating, handle, point, state), 2);
        (void)app.AppHeartbeat();
        return floating->PaletteWindow()->ClientArea();
    };
    EXPECT_EQ(step(at, 0), start);
    EXPECT_EQ(step(gCPoint(at.x - 12, at.y - 7), 1), moved(-12, -7));
    // The point is the handle's, in the window that has moved meanwhile.
    EXPECT_EQ(step(gCPoint(at.x - 2, at.y + 3), 1), moved(-14, -4));
    // The end of the gesture repeats the last point and must not move the window a second time.
    EXPECT_EQ(step(gCPoint(at.x - 2, at.y + 3), 2), moved(-14, -4));

    ASSERT_NE(Pane(), nullptr);
    CQK2Control* podHandle = Pane()->GetControl(CQK3PodColourPicker::kHandleID);
    EXPECT_EQ(Gesture(Pane(), podHandle, at, 0), 0) << "a picker in its pod leaves the press to the button";
}

TEST_F(CQK3PodColourPickerPaneTest, AGestureOnTheMainAreaPicksInThePanesOwnLayout)
{
    ASSERT_NE(Pane(), nullptr);
    int32_t style = 0;
    ASSERT_EQ(Pane()->ProcessData(CQK3PodColourPicker::kPickerStyle, nullptr, At(&style), 1), 0);
    CWidget* main = Find(CQK3PodColourPicker::kMainAreaID);
    ASSERT_NE(main, nullptr);
    CQK2Control* control = Pane()->GetControl(CQK3PodColourPicker::kMainAreaID);
    // The rectangle's right and bottom are exclusive, hence the - 1 used below to reach the last
    // column and row.
    const gCRect& r = main->ClientRect();
    // The right column's top, then the bottom row's far end.
    EXPECT_EQ(Gesture(Pane(), control, gCPoint(r.right - 1, r.top), 0), 2);
    EXPECT_NEAR(colours.m_State.m_colMain.m_rHue, 1.0f, 1e-6f);
    EXPECT_EQ(Gesture(Pane(), control, gCPoint(r.left, r.bottom - 1), 1), 2);
    EXPECT_NEAR(colours.m_State.m_colMain.m_rHue, 0.0f, 1e-6f);
    // The bottom row's far end is at angle 0 and full radius, giving hue 0 and lightness 1.
    EXPECT_NEAR(colours.m_State.m_colMain.m_rLightness, 1.0f, 1e-6f);
    EXPECT_EQ(Gesture(Pane(), control, gCPoint(r.left, r.bottom - 1), 2), 2);
    // The sample follows the announced colour, opaque.
    auto* sample = dynamic_cast<CCoWidget*>(Find(CQK3PodColourPicker::kSampleID));
    ASSERT_NE(sample, nullptr);
    // Lightness 1 is white whatever the hue and saturation, so the sample's expected colour needs
    // no further values.
    EXPECT_EQ(uint32_t(sample->GetClientColour()), 0xFFFFFFFFu);
}
} // namespace

namespace
{
TEST_F(CQK3PodColourPickerPaneTest, PressesOnTheDragWidgetsAreHandledAndTheOthersGoOnToAClick)
{
    ASSERT_NE(Pane(), nullptr);
    // The drags run in a loop of their own until the button is up. With it already up, a press can
    // be tested without a pointer script.
    app.m_fLButtonDown = 0; // each drag ends at once
    // An answer of 2 means the press was dealt with here, and 0 lets it go on to the button as the
    // start of a click. The docked handle gives 0, since its click closes the pane.
    const std::pair<long, long> cases[] = {
        {CQK3PodColourPicker::kHandleID, 0}, // docked: the press becomes a click
        {CQK3PodColourPicker::kSampleID, 0},      {CQK3PodColourPicker::kTraceButtonID, 0},
        {CQK3PodColourPicker::kMetalSliderID, 2}, {CQK3PodColourPicker::kMainAreaID, 2},
        {CQK3PodColourPicker::kArcID, 2},
    };
    for (const auto& [id, answer] : cases)
    {
        gCPoint at(1, 1);
        EXPECT_EQ(Pane()->ProcessData(msgControlPressed, Pane()->GetControl(id), At(&at), 1),
                  answer)
            << id;
    }
    EXPECT_EQ(colours.m_nStateSets, 0) << "a press released at once picks nothing";
    EXPECT_EQ(CBackdrop::TopModal(), nullptr);
}

TEST_F(CQK3PodColourPickerPaneTest,
       ShowingTakesTheCurrentColourAndTraceModeAndThePanelColourTintsTheHandle)
{
    ASSERT_NE(Pane(), nullptr);
    CImage tracing(8, 8);
    colours.m_pTracing = &tracing;
    colours.m_fAutoTrace = 1;
    colours.m_State.m_colMain.SetRGB(0.0f, 0.0f, 1.0f);
    // Half alpha, to show that the sample is opaque after a show as well as after a colour change.
    colours.m_State.m_colMain.m_rAlpha = 0.5f;
    EXPECT_EQ(Pane()->PrepareForShow(0, 0, 0), 0);
    auto* sample = dynamic_cast<CCoWidget*>(Find(CQK3PodColourPicker::kSampleID));
    ASSERT_NE(sample, nullptr);
    EXPECT_EQ(uint32_t(sample->GetClientColour()), 0xFF0000FFu);
    EXPECT_TRUE(Shows(CQK3PodColourPicker::kTraceButtonID));
    EXPECT_FALSE(Shows(CQK3PodColourPicker::kMainAreaID));
    // The image is a local of this test, and the record must not keep pointing to it.
    colours.m_pTracing = nullptr;

    EXPECT_EQ(Pane()->UpdatePanelStyle(CPixel(0xFF3070D0u), 0), 0);
    auto* handle = dynamic_cast<CCoWidget*>(Find(CQK3PodColourPicker::kHandleID));
    ASSERT_NE(handle, nullptr);
    EXPECT_EQ(uint32_t(handle->GetClientColour()), 0xFF3070D0u);
}

// Sends the pane what may still reach it once its widgets are gone. Positioning the indicators
// reports 5, while the drag and the trace update give their usual answers, and none of them may
// dereference a deleted widget.
TEST_F(CQK3PodColourPickerPaneTest, AfterItsContentsAreDeletedThePaneTouchesNoWidget)
{
    ASSERT_NE(Pane(), nullptr);
    // Style 6 first, so that there is a diamond whose deletion can be checked as well.
    int32_t style = 6;
    ASSERT_EQ(Pane()->ProcessData(CQK3PodColourPicker::kPickerStyle, nullptr, At(&style), 1), 0);
    (void)Pane()->ProcessData(msgDeleteAllPanels, nullptr, 0, 1);
    EXPECT_EQ(Pane()->m_aControls.GetSize(), 0);
    EXPECT_EQ(Pane()->MainArea(), nullptr);
    EXPECT_EQ(Pane()->DiamondPicker(), nullptr);
    // What still arrives finds nothing to draw.
    colours.m_State.m_colMain.SetRGB(1.0f, 0.0f, 0.0f);
    EXPECT_EQ(colours.ProcessData(msgColourState, nullptr, At(&colours.m_State), 1), 0);
    EXPECT_EQ(Pane()->PositionIndicators(1), 5);
    EXPECT_EQ(Pane()->DoLargeCurveDrag(gCPoint(100, 100), 0), 2);
    EXPECT_EQ(Pane()->UpdateControlsForTraceMode(1, 1), 0);
}
} // namespace

namespace
{
// Goes through the backdrop's button handling instead of calling the pane, so it also covers
// finding the widget under the pointer and the path from its button to the modal drag.
TEST_F(CQK3PodColourPickerPaneTest, APressOnTheMainAreaDraggedThroughTheWidgetTreePicksTheColour)
{
    ASSERT_NE(Pane(), nullptr);
    ASSERT_EQ(Pane()->Show(0, 0, 0, nullptr), 0);
    int32_t style = 0;
    ASSERT_EQ(Pane()->ProcessData(CQK3PodColourPicker::kPickerStyle, nullptr, At(&style), 1), 0);
    CWidget* main = Find(CQK3PodColourPicker::kMainAreaID);
    ASSERT_NE(main, nullptr);
    // Pressed in the band (155 from the corner), then dragged above the
    // right column's top, which holds it there.
    gCPoint at(60, 150);
    main->LocalToDesktop(at);
    app.m_ptCursor = at;
    gCPoint top(205, -20);
    main->LocalToDesktop(top);
    // The script needs desktop coordinates, so it is filled before the next line converts the same
    // point in place to the backdrop's own.
    app.m_aScript = {at, top};
    backdrop->DesktopToLocal(at);
    (void)backdrop->PassRolloverTest();
    app.m_fLButtonDown = 1;
    CWidget* handled = nullptr;
    EXPECT_EQ(backdrop->PassButtonDownL(handled, at), 0);
    app.m_fLButtonDown = 0;
    // At least two writes, one for the press and one for the drag. The final hue and lightness of
    // 1 come from the second place, which is above the widget and held to its top-right pixel.
    EXPECT_GE(colours.m_nStateSets, 2);
    EXPECT_NEAR(colours.m_State.m_colMain.m_rHue, 1.0f, 1e-6f);
    EXPECT_NEAR(colours.m_State.m_colMain.m_rLightness, 1.0f, 1e-6f);
}
} // namespace
