// The gradient editor on the built resources: how it completes what it is
// given, clicks on the strips, deleting and the selection that follows,
// Tab, the drags of points and midpoints, and what reaches the gradient
// manager on each way of closing.
#include <unistd.h>

#include "CAppBase.h"
#include "CQK4Slider.h"
#include "GradientEditorTestSupport.h"

namespace gradienteditortest
{
using CQKGradientPoint = CGradientManager::CQKGradientPoint;
using Kind = CQK4GradientPoint::EKind;

// Adds nothing to the common fixture; it gives the pane's behaviour a suite of its own.
class GradientPaneTest : public CGradientEditorFixture
{
};

// Opens gradients with no point or a lone one in each list, and checks both the completed records
// and the editor points made for them. The remaining code can then count on two points per list.
TEST_F(GradientPaneTest, ListsOfFewerThanTwoPointsAreCompleted)
{
    struct SCase
    {
        const char* m_pWhat;
        CQKGradient m_Gradient;
        std::vector<float> m_aColours;
        std::vector<int32_t> m_aSources;
        std::vector<float> m_aAlphas;
        std::vector<float> m_aOpacities;
    };
    // A lone point's partner goes to the end farther away: alpha 0.3 gets one at 1 and 0.7 gets
    // one at 0. Exactly 0.5 counts as the upper half. The lists run by position, so a partner at 0
    // comes before the point it was made for.
    const SCase cases[] = {
        {"empty", gradienttest::Make({}), {0.0f, 1.0f}, {1, 2}, {0.0f, 1.0f}, {1.0f, 1.0f}},
        {"a lone colour at 0.5 gets its partner at 0", gradienttest::Make({{0.5f, 0.2f, 0.4f, 0.6f}}, {{0.3f, 0.4f}}),
         {0.0f, 0.5f}, {0, 0}, {0.3f, 1.0f}, {0.4f, 0.4f}},
        {"at 0.49 at 1", gradienttest::Make({{0.49f, 0.2f, 0.4f, 0.6f}}, {{0.7f, 0.25f}}), {0.49f, 1.0f}, {0, 0},
         {0.0f, 0.7f}, {0.25f, 0.25f}},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.m_pWhat);
        CTestGradientPane* pane = Open(&c.m_Gradient);
        ASSERT_NE(pane->Gradient(), nullptr);
        const CQKGradient& g = *pane->Gradient();
        EXPECT_EQ(Positions(g), c.m_aColours);
        EXPECT_EQ(Positions(g, true), c.m_aAlphas);
        for (long k = 0; k < g.m_aColourPoints.GetSize(); ++k)
        {
            // An empty list gets sources 1 and 2, the main and the secondary interface colour.
            // Points made from a lone one have source 0, their own colour.
            EXPECT_EQ(g.m_aColourPoints[k].m_nColourSource, c.m_aSources[size_t(k)]);
            EXPECT_FLOAT_EQ(g.m_aColourPoints[k].m_rMidpoint, 0.5f);
            // A partner takes the lone point's colour, which is the
            // gradient's everywhere.
            if (c.m_aSources[size_t(k)] == 0)
            {
                EXPECT_EQ(g.m_aColourPoints[k].m_Colour, C3RPoint(0.2f, 0.4f, 0.6f));
            }
        }
        for (long k = 0; k < g.m_aAlphaPoints.GetSize(); ++k)
        {
            EXPECT_FLOAT_EQ(g.m_aAlphaPoints[k].m_rOpacity, c.m_aOpacities[size_t(k)]);
            EXPECT_FLOAT_EQ(g.m_aAlphaPoints[k].m_rMidpoint, 0.5f);
        }
        // Every point has its editor point and handle, the ids are unique,
        // and the first colour point is chosen.
        EXPECT_EQ(pane->ColourPoints().size(), 2u);
        EXPECT_EQ(pane->AlphaPoints().size(), 2u);
        EXPECT_EQ(pane->ColourHandles().size(), 2u);
        EXPECT_EQ(pane->AlphaHandles().size(), 2u);
        EXPECT_EQ(pane->Selected(), pane->ColourPoints()[0].get());
        EXPECT_NE(g.m_aColourPoints[0].m_nID, g.m_aColourPoints[1].m_nID);
        // An alpha and a colour point must differ as well, because the pane finds a point by its
        // ID alone, without being told which list it is in.
        EXPECT_NE(g.m_aAlphaPoints[0].m_nID, g.m_aColourPoints[1].m_nID);
        // The gradient given is copied, never changed.
        EXPECT_LE(c.m_Gradient.m_aColourPoints.GetSize(), 1);
    }
    // Opening asks for the dialog's sound.
    bool sound = false;
    // The requests were gathered over all three openings, and one match among them is enough.
    for (const auto& request : toolUI.m_aRequests)
        sound = sound || (request.m_nId == msgPlaySound && request.m_nValue == 2);
    EXPECT_TRUE(sound);
}

// Clicks at the middle, at the ends and one pixel beyond them. The new point must take the colour
// or opacity the gradient already had at that place.
TEST_F(GradientPaneTest, AClickOnAStripAddsAPointThereButNotInItsMargins)
{
    struct SCase
    {
        long m_nKind;
        long m_nX;
        float m_rAdded; // -1: nothing
    };
    // The strips are 300 wide: positions run from x 10 to x 290.
    const SCase cases[] = {
        {Kind::kColourPoint, 150, 0.5f}, {Kind::kColourPoint, 9, -1.0f},  {Kind::kColourPoint, 291, -1.0f},
        {Kind::kColourPoint, 10, 0.0f},  {Kind::kColourPoint, 290, 1.0f}, {Kind::kAlphaPoint, 80, 0.25f},
        {Kind::kAlphaPoint, 3, -1.0f},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.m_nX);
        // Black to white with the opacity falling from 1 to 0: colour and opacity differ from
        // place to place, so a value taken from the wrong position would show.
        const CQKGradient gradient = gradienttest::Make({{0.0f, 0.0f, 0.0f, 0.0f}, {1.0f, 1.0f, 1.0f, 1.0f}}, {{0.0f, 1.0f}, {1.0f, 0.0f}});
        CTestGradientPane* pane = Open(&gradient);
        const bool alpha = c.m_nKind == Kind::kAlphaPoint;
        CWidget* strip = alpha ? pane->AlphaStrip() : pane->ColourStrip();
        ASSERT_EQ(strip->Width(), 300);
        // The call that follows carries no position; the pane reads the cursor, which therefore
        // has to be placed first. With x running from 10 to 290, 80 gives (80 − 10) / 280 = 0.25.
        app.m_ptCursor = OnStrip(strip, c.m_nX);
        const long id = alpha ? CQK4GradientPane::kAlphaStripID : CQK4GradientPane::kColourStripID;
        EXPECT_EQ(pane->HandleLocalButtonClick(pane->GetControl(id), 0), 2);
        const std::vector<float> positions = Positions(*pane->Gradient(), alpha);
        if (c.m_rAdded < 0.0f)
        {
            EXPECT_EQ(positions.size(), 2u);
            EXPECT_EQ((alpha ? pane->AlphaPoints() : pane->ColourPoints()).size(), 2u);
            continue;
        }
        // Clicks at x 10 and x 290 also give three points: a second point may share the place of
        // an existing one.
        ASSERT_EQ(positions.size(), 3u);
        const auto& points = alpha ? pane->AlphaPoints() : pane->ColourPoints();
        ASSERT_EQ(points.size(), 3u);
        // The new point is the last made and the one chosen.
        EXPECT_EQ(pane->Selected(), points.back().get());
        // Editor points are listed in the order they were made and the records by position, so the
        // last editor point may belong to a record in the middle. The shared ID links the two.
        const auto* record = pane->Gradient()->PointWithID(uint32_t(points.back()->UniqueID()));
        ASSERT_NE(record, nullptr);
        EXPECT_FLOAT_EQ(record->m_rPosition, c.m_rAdded);
        EXPECT_FLOAT_EQ(record->m_rMidpoint, 0.5f);
        if (alpha)
        {
            EXPECT_FLOAT_EQ(static_cast<const CGradientManager::CQKAlphaPoint*>(record)->m_rOpacity,
                            gradient.PointAt(c.m_rAdded, 0).m_rAlpha);
        }
        else
        {
            const auto* colour = static_cast<const CQKGradientPoint*>(record);
            EXPECT_EQ(colour->m_nColourSource, 0);
            const CGradientManager::SRGBA expected = gradient.PointAt(c.m_rAdded, 0);
            // Red is enough, since the gradient is grey and its three channels are equal.
            EXPECT_FLOAT_EQ(colour->m_Colour.x, expected.m_rRed);
        }
    }
}

// One pane is taken from four colour points down to one, so each step starts from the list the
// step before left. The button and the Delete key are both used.
TEST_F(GradientPaneTest, DeletingKeepsOnePointAndChoosesTheNeighbourMadeNext)
{
    const CQKGradient gradient =
        gradienttest::Make({{0.0f, 0.0f, 0.0f, 0.0f}, {0.3f, 0.3f, 0.3f, 0.3f}, {0.6f, 0.6f, 0.6f, 0.6f}, {1.0f, 1.0f, 1.0f, 1.0f}});
    CTestGradientPane* pane = Open(&gradient);
    CQK2Control* button = pane->GetControl(CQK4GradientPane::kColourDeleteID);
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->Active(), 1) << "four points";

    // The last made goes: the one made before it is chosen.
    ASSERT_EQ(pane->SelectPoint(pane->ColourPoints()[3].get(), 0), 0);
    EXPECT_EQ(pane->HandleLocalButtonClick(button, 0), 2);
    EXPECT_EQ(Positions(*pane->Gradient()), (std::vector<float>{0.0f, 0.3f, 0.6f}));
    // Index 2 is the last entry now that the fourth point is gone, which makes it the point made
    // just before the deleted one.
    EXPECT_EQ(pane->Selected(), pane->ColourPoints()[2].get());
    // An earlier one goes: the one made after it is chosen.
    ASSERT_EQ(pane->SelectPoint(pane->ColourPoints()[0].get(), 0), 0);
    EXPECT_EQ(Key(pane, CQK4GradientPane::kKeyDelete), 0);
    EXPECT_EQ(Positions(*pane->Gradient()), (std::vector<float>{0.3f, 0.6f}));
    // The list has moved up: index 0 now holds the point that was at index 1, which the position
    // of 0.3 on the next line confirms.
    EXPECT_EQ(pane->Selected(), pane->ColourPoints()[0].get());
    EXPECT_FLOAT_EQ(pane->Gradient()->ColourPointWithID(uint32_t(pane->Selected()->UniqueID()))->m_rPosition, 0.3f);
    // Two points with a handle each make four children. A higher count would mean that a deleted
    // point had left its widget on the strip.
    EXPECT_EQ(pane->ColourStrip()->ChildCount(), 4) << "each point with its handle";

    // Two points: the button is inactive, the Delete key still deletes.
    EXPECT_EQ(button->Active(), 0);
    EXPECT_EQ(Key(pane, CQK4GradientPane::kKeyDelete), 0);
    EXPECT_EQ(Positions(*pane->Gradient()), (std::vector<float>{0.6f}));
    EXPECT_EQ(pane->ColourPoints().size(), 1u);
    EXPECT_EQ(pane->ColourHandles().size(), 1u);
    // The last point stays.
    EXPECT_EQ(Key(pane, CQK4GradientPane::kKeyDelete), 0);
    // The key is answered with 0 whether or not a point was deleted, so only the lists can show
    // that the last one stayed.
    EXPECT_EQ(pane->ColourPoints().size(), 1u);
    EXPECT_EQ(Positions(*pane->Gradient()), (std::vector<float>{0.6f}));

    // Delete with a midpoint chosen leaves every list as it was.
    ASSERT_EQ(pane->SelectPoint(pane->AlphaHandles()[1].get(), 0), 0);
    EXPECT_EQ(Key(pane, CQK4GradientPane::kKeyDelete), 0);
    EXPECT_EQ(pane->AlphaPoints().size(), 2u);
    EXPECT_EQ(pane->AlphaHandles().size(), 2u);
    EXPECT_EQ(pane->Gradient()->m_aAlphaPoints.GetSize(), 2);
    EXPECT_EQ(pane->Selected(), pane->AlphaHandles()[1].get());
}

// A midpoint counts as lying between the previous point and its own. From the midpoint of point 2,
// Tab leads to point 2 and Shift-Tab to point 1.
TEST_F(GradientPaneTest, TabWalksTheListAndWrapsShiftTabFromAMidpointGoesBeforeItsPoint)
{
    const CQKGradient gradient = gradienttest::Make({{0.0f, 0, 0, 0}, {0.5f, 0, 0, 0}, {1.0f, 0, 0, 0}},
                                      {{0.0f, 1.0f}, {0.4f, 1.0f}, {1.0f, 1.0f}});
    struct SCase
    {
        const char* m_pWhat;
        bool m_fAlpha;
        bool m_fHandle;
        // Index into the editor points or handles. The gradient is given in order of position, so
        // here the order of making and the order on the strip agree.
        size_t m_nFrom;
        bool m_fShift;
        bool m_fToHandle;
        size_t m_nTo;
    };
    const SCase cases[] = {
        {"Tab on the last alpha point", true, false, 2, false, false, 0},
        {"Shift-Tab on the first colour point", false, false, 0, true, false, 2},
        {"Tab on a colour point", false, false, 1, false, false, 2},
        {"Tab on a midpoint", false, true, 2, false, false, 2},
        {"Shift-Tab on a midpoint", true, true, 2, true, false, 1},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.m_pWhat);
        CTestGradientPane* pane = Open(&gradient);
        const auto& from = c.m_fHandle ? (c.m_fAlpha ? pane->AlphaHandles() : pane->ColourHandles())
                                       : (c.m_fAlpha ? pane->AlphaPoints() : pane->ColourPoints());
        ASSERT_EQ(pane->SelectPoint(from[c.m_nFrom].get(), 0), 0);
        // The key call doesn't carry the state of Shift; the pane asks the application for it. The
        // key is therefore held down around the call and released before the next pass.
        if (c.m_fShift)
            app.m_aKeysDown.insert(CAppBase::kKeyShift);
        CWidget* handled = nullptr;
        EXPECT_EQ(pane->HandleLocalKey(pane, nullptr, handled, CQK4GradientPane::kKeyTab), 2);
        app.m_aKeysDown.clear();
        const auto& to = c.m_fAlpha ? pane->AlphaPoints() : pane->ColourPoints();
        EXPECT_EQ(pane->Selected(), to[c.m_nTo].get());
    }
}

// Each case adds a point at 0.25 and then closes the pane in one of four ways. The pane works on a
// copy, so the added point reaches the manager only through OK or Return.
TEST_F(GradientPaneTest, OnlyAcceptingMakesTheEditedGradientCurrent)
{
    struct SCase
    {
        const char* m_pWhat;
        long m_nButton; // 0: a key
        uint32_t m_nKey;
        bool m_fCurrent;
    };
    const SCase cases[] = {
        {"OK", CQK3ControlPane::kOKID, 0, true},
        {"Cancel", CQK3ControlPane::kCancelID, 0, false},
        {"Return", 0, CQK3ControlPane::kKeyReturn, true},
        {"Escape", 0, CQK3ControlPane::kKeyEscape, false},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.m_pWhat);
        // Set again on each pass, because an accepted edit has replaced the current gradient by
        // one with three points.
        editor.m_Manager.CurrentGradient() =
            gradienttest::Make({{0.0f, 0.1f, 0.2f, 0.3f}, {1.0f, 0.9f, 0.8f, 0.7f}}, {{0.0f, 1.0f}, {1.0f, 1.0f}});
        // Opened without a gradient, the pane takes the manager's current one.
        CTestGradientPane* pane = Open();
        EXPECT_EQ(Positions(*pane->Gradient()), (std::vector<float>{0.0f, 1.0f})) << "the current gradient";
        app.m_ptCursor = OnStrip(pane->ColourStrip(), 80);
        EXPECT_EQ(pane->HandleLocalButtonClick(pane->GetControl(CQK4GradientPane::kColourStripID), 0), 2);
        if (c.m_nButton)
            (void)pane->HandleButtonClick(pane->GetControl(c.m_nButton), 0);
        else
            (void)Key(pane, c.m_nKey);
        // Closing only hides the pane at first, so it can still be asked here. Removed panels are
        // deleted at the end of the pass, after the last use of the pointer.
        EXPECT_EQ(pane->Visible(), 0);
        EXPECT_EQ(Positions(editor.m_Manager.CurrentGradient()),
                  c.m_fCurrent ? (std::vector<float>{0.0f, 0.25f, 1.0f}) : (std::vector<float>{0.0f, 1.0f}));
        toolUI.DeleteRemovedPanels();
        m_aMade.clear();
    }
}

// Drags the first of three points and checks everything that has to follow it: selection, list
// order, record, slider, the midpoints shown and the widget's place.
TEST_F(GradientPaneTest, ADraggedPointResortsAtOnceAndStopsAtTheEnds)
{
    struct SCase
    {
        const char* m_pWhat;
        // Cursor places along the strip, in order. The drags to the left first go to 150, position
        // 0.5, so that ending at 0 is a real return and not a point that never moved.
        std::initializer_list<long> m_aPath;
        float m_rPosition;
        // The place in order of position after the drag. At 0.75 the point has passed the one at
        // 0.5 and is second; at 1.0 it shares its place with the old last point and comes after
        // it.
        size_t m_nIndex;
    };
    // The strip is 300 wide: 10 .. 290 spans 0 .. 1.
    const SCase cases[] = {
        {"past its neighbour", {60, 220}, 0.75f, 1},
        {"far right", {900}, 1.0f, 2},
        {"within 10 pixels of the left end", {150, 4}, 0.0f, 0},
        {"far left", {150, -400}, 0.0f, 0},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.m_pWhat);
        const CQKGradient gradient = gradienttest::Make({{0.0f, 1, 0, 0}, {0.5f, 0, 1, 0}, {1.0f, 0, 0, 1}});
        CTestGradientPane* pane = Open(&gradient);
        CQK4GradientPoint* first = pane->ColourPoints()[0].get();
        Drag(first, c.m_aPath);
        EXPECT_EQ(pane->Selected(), first);
        EXPECT_EQ(first->ListIndex(), long(c.m_nIndex));
        EXPECT_FLOAT_EQ(pane->Gradient()->ColourPointWithID(uint32_t(first->UniqueID()))->m_rPosition, c.m_rPosition);
        auto* slider = dynamic_cast<CQK4Slider*>(pane->GetControl(CQK4GradientPane::kColourLocationID));
        ASSERT_NE(slider, nullptr);
        EXPECT_FLOAT_EQ(slider->Value(), c.m_rPosition);
        // Only the midpoints on either side of the point's new place show:
        // its own unless it is first, and the next point's.
        for (const auto& handle : pane->ColourHandles())
        {
            // The link runs both ways: a point's partner is its handle, and the handle's partner
            // is the point.
            const CQK4GradientPoint* owner = handle->Partner();
            const bool own = owner == first && c.m_nIndex > 0;
            // With the dragged point at index 1, the handles of points 1 and 2 show. At index 2
            // there is no next point, so only its own shows; at index 0 only that of point 1.
            const bool next = owner->ListIndex() == long(c.m_nIndex) + 1;
            EXPECT_EQ(handle->RootWidget()->Visible(), own || next ? 1 : 0) << owner->ListIndex();
        }
        EXPECT_EQ(first->RootWidget()->ClientRect().left,
                  CQK4GradientPoint::PointLeft(300, first->RootWidget()->Width(), c.m_rPosition));
    }
}

// Drags midpoint handles far past either end. The expected place is worked out from the widgets'
// rectangles, so the test holds for whatever size the resources give them.
TEST_F(GradientPaneTest, AMidpointStopsFivePercentShortOfEitherPoint)
{
    struct SCase
    {
        const char* m_pWhat;
        CQKGradient m_Gradient;
        size_t m_nHandle;
        long m_nTo;
        // A negative value is no midpoint, so it can mark the cases whose result is calculated
        // below.
        float m_rMidpoint; // -1: the margin's own
    };
    const SCase cases[] = {
        {"far right", gradienttest::Make({{0.0f, 0, 0, 0}, {1.0f, 1, 1, 1}}), 1, 900, -1.0f},
        {"far left", gradienttest::Make({{0.0f, 0, 0, 0}, {1.0f, 1, 1, 1}}), 1, -900, -1.0f},
        // Two points at one place leave no span: the midpoint stays.
        {"no span", gradienttest::Make({{0.0f, 0, 0, 0}, {0.5f, 1, 1, 1, 0.3f}, {0.5f, 1, 0, 0, 0.7f}}), 2, 900, 0.7f},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.m_pWhat);
        CTestGradientPane* pane = Open(&c.m_Gradient);
        // The handle of the point at list index m_nHandle.
        const uint32_t id = pane->Gradient()->m_aColourPoints[long(c.m_nHandle)].m_nID;
        // Reached through the record's ID, as m_nHandle counts in the gradient's order and not in
        // the order the editor points were made.
        CQK4GradientPoint* point = pane->GetPointForUID(id);
        ASSERT_NE(point, nullptr);
        CQK4GradientPoint* handle = point->Partner();
        ASSERT_NE(handle, nullptr);
        Drag(handle, {c.m_nTo}, gCPoint(4, 4));
        EXPECT_EQ(pane->Selected(), handle);
        EXPECT_EQ(handle->RootWidget()->Visible(), 1);
        const float midpoint = pane->Gradient()->ColourPointWithID(id)->m_rMidpoint;
        EXPECT_GE(midpoint, 0.0f);
        EXPECT_LE(midpoint, 1.0f);
        if (c.m_rMidpoint >= 0.0f)
        {
            EXPECT_FLOAT_EQ(midpoint, c.m_rMidpoint);
            continue;
        }
        // Between the centres of the two point widgets, less half the
        // handle, kept 5 % of the span (rounded) from either end.
        const CQK4GradientPoint* previous = pane->GetPointForUID(pane->Gradient()->m_aColourPoints[0].m_nID);
        const gCRect& p = previous->RootWidget()->ClientRect();
        const gCRect& q = point->RootWidget()->ClientRect();
        const long half = handle->RootWidget()->Width() / 2;
        // Half the handle's width is taken off each centre, so left and right are the handle's own
        // left edges when it is centred on either point.
        const long left = (p.left + p.right) / 2 - half, right = (q.left + q.right) / 2 - half;
        // For a span of 280 the margin is 14, so the midpoint stops at 266 / 280 = 0.95 on the
        // right and 14 / 280 = 0.05 on the left.
        const long margin = std::lround(float(right - left) * 0.05f);
        // With a margin of 0 the expected place would be the point itself, and the limit would no
        // longer be tested.
        EXPECT_GT(margin, 0);
        const long expected = c.m_nTo > 0 ? right - margin : left + margin;
        EXPECT_EQ(handle->RootWidget()->ClientRect().left, expected);
        EXPECT_FLOAT_EQ(midpoint, float(expected - left) / float(right - left));
        auto* slider = dynamic_cast<CQK4Slider*>(pane->GetControl(CQK4GradientPane::kMidpointSliderID));
        ASSERT_NE(slider, nullptr);
        EXPECT_FLOAT_EQ(slider->Value(), midpoint);
    }
}

// A midpoint belongs to the span before its point, and the first point has none. Its handle still
// exists, so it must stay hidden and take no drag.
TEST_F(GradientPaneTest, TheFirstPointsHandleNeverShowsAndIgnoresPresses)
{
    // The first point's midpoint is 0.4 and not the usual 0.5, so both a drag that took effect and
    // a reset to the default would show.
    const CQKGradient gradient = gradienttest::Make({{0.0f, 0, 0, 0, 0.4f}, {1.0f, 1, 1, 1}}, {{0.0f, 0.5f}, {1.0f, 1.0f}});
    CTestGradientPane* pane = Open(&gradient);
    CQK4GradientPoint* first = pane->ColourPoints()[0].get();
    // These are the two choices that could bring the handle up: its own point and the neighbour.
    for (CQK4GradientPoint* chosen : {first, pane->ColourPoints()[1].get()})
    {
        ASSERT_EQ(pane->SelectPoint(chosen, 0), 0);
        EXPECT_EQ(first->Partner()->RootWidget()->Visible(), 0);
    }
    CQK4GradientPoint* selected = pane->Selected();
    Drag(first->Partner(), {200});
    EXPECT_EQ(pane->Selected(), selected);
    EXPECT_FLOAT_EQ(pane->Gradient()->m_aColourPoints[0].m_rMidpoint, 0.4f);
    // An alpha point shows its opacity as a grey: 0.5 is 128.
    EXPECT_EQ(Colour(pane->AlphaPoints()[0]->Swatch()), 0xFF808080u);
}
} // namespace gradienteditortest
