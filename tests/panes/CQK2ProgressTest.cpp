// The progress bar and the busy light follow the framework's progress
// messages as application message targets: which kinds show them, what the
// bar and the light show, and that they leave the message targets and let
// no input run while they show.
#include <limits>
#include <memory>
#include <string>

#include "CCoWidget.h"
#include "CQK2Busy.h"
#include "CImWidget.h"
#include "CRegion.h"
#include "CWidgetEffectBase.h"
#include "CQK2Progress.h"
#include "CTxWidget.h"
#include "PaneTestSupport.h"
#include "ProgressTestSupport.h"
#include "gCProgress.h"
#include "gCStringTable.h"

namespace progresstest
{
using namespace panetest;
using progresstestsupport::PanesDescription;

class CQK2ProgressTest : public CPaneFixture
{
protected:
    std::string Resources() const override { return Description() + PanesDescription(); }
    void SetUp() override
    {
        // A fatal failure inside the base SetUp returns only from that function. Without this
        // wrapper the lines below would run on a half-made fixture.
        ASSERT_NO_FATAL_FAILURE(CPaneFixture::SetUp());
        // The tests compare against these two strings: the default title stands in for an empty
        // one, and the unit follows the number in the percentage.
        ASSERT_EQ(strings.AddEntry(CQK2Progress::kDefaultTitle, gCString(u"Working"), gCString()), 0);
        ASSERT_EQ(strings.AddEntry(CQK2Progress::kPercentUnits, gCString(u"%"), gCString()), 0);
        app.SetStringTable(&strings);
        // With animation off a pane is visible, or gone, as soon as the message that shows or
        // hides it returns.
        ui.SetPanelAnimation(0);
    }
    void TearDown() override
    {
        // The panes leave the application's message targets as they are deleted, so they go while
        // the application and its strings are still set up.
        m_pProgress.reset();
        m_pBusy.reset();
        app.SetStringTable(nullptr);
        CPaneFixture::TearDown();
    }
    CQK2Progress* Progress()
    {
        // Kept in the fixture, so Percent and Filled can be called only after this. A second call
        // would build the new pane before the old one is deleted.
        m_pProgress = std::make_unique<CQK2Progress>();
        EXPECT_EQ(m_pProgress->SetupRoot(&ui, parent, 0), 0);
        return m_pProgress.get();
    }
    CQK2Busy* Busy()
    {
        m_pBusy = std::make_unique<CQK2Busy>();
        EXPECT_EQ(m_pBusy->SetupRoot(&ui, parent, 0), 0);
        return m_pBusy.get();
    }
    gCString Percent() const { return m_pProgress->PercentText()->String(); }
    // How far from the left the bar's fill reaches: the bar's width less
    // what its exclusion keeps unfilled.
    long Filled() const
    {
        const long width = m_pProgress->Bar()->Width();
        const CRegion& unfilled = m_pProgress->Fill()->Exclusion();
        // An empty exclusion means that nothing is held back and the bar is full. Otherwise the
        // unfilled part begins where the fill ends, so its left edge is the filled length, 0 for
        // an empty bar.
        return unfilled.IsEmpty() ? width : unfilled.GetBounds().left;
    }
    gCString Title(CQK3Pane* pane) const
    {
        auto* title = dynamic_cast<CTxWidget*>(pane->Platter()->FindByID(CQK3Pane::kTitleTextID));
        // A missing title gives a text that matches no expected one, so the test fails with a
        // readable value and does not crash on null.
        return title ? title->String() : gCString(u"(none)");
    }
    uint32_t SegmentColour(long k) const
    {
        return uint32_t(dynamic_cast<CCoWidget*>(m_pBusy->Segments()->Child(k))->GetClientColour());
    }

    gCStringTable strings;
    std::unique_ptr<CQK2Progress> m_pProgress;
    std::unique_ptr<CQK2Busy> m_pBusy;
};

TEST_F(CQK2ProgressTest, OnlyTheBarKindShowsThePaneAndPositionsShowTheirPercentage)
{
    CQK2Progress* pane = Progress();
    for (long mode : {1L, 2L})
    {
        // Constructing a progress is enough to send the message that opens it, and its destruction
        // closes it again, so the scope of the object is the time it runs.
        gCProgress other(100, gCString(u"Other"), mode);
        EXPECT_FALSE(pane->Visible()) << mode;
    }
    {
        gCProgress progress(100, gCString(u"Saving"), 0);
        ASSERT_TRUE(pane->Visible());
        EXPECT_EQ(Title(pane), gCString(u"Saving"));
        // Positions run from 0 to 0xFFFFFF. The middle case is 8388607 of 16777215, a hair under
        // one half, and still has to read 50%, so the percentage may not simply be cut off.
        const struct
        {
            uint64_t position;
            const char16_t* shown;
        } cases[] = {{0, u"0%"}, {0x7FFFFF, u"50%"}, {0xFFFFFF, u"100%"}};
        for (const auto& c : cases)
        {
            EXPECT_EQ(app.PassMessage(gCProgress::kPosition, &progress, c.position), 0);
            EXPECT_EQ(Percent(), gCString(c.shown)) << c.position;
        }
        EXPECT_GE(pane->ControlRoot()->Width(), CQK2Progress::kMinWidth);
    }
    EXPECT_FALSE(pane->Visible());
}

TEST_F(CQK2ProgressTest, FractionsAreHeldToTheBarAndAnEmptyTitleShowsTheDefault)
{
    CQK2Progress* pane = Progress();
    gCString empty;
    // The title is passed as the address of a string inside the integer argument; the empty one
    // makes the pane look up its default.
    ASSERT_EQ(pane->Show(0, 0, int64_t(reinterpret_cast<intptr_t>(&empty)), nullptr), 0);
    EXPECT_EQ(Title(pane), gCString(u"Working"));
    const long width = pane->Bar()->Width();
    ASSERT_GT(width, 0);
    ASSERT_NE(pane->Fill(), nullptr);
    EXPECT_EQ(Filled(), 0) << "an empty bar on showing";
    // The order takes the bar from full to half to empty and back to full, so it has to shrink as
    // well as grow. Half of an odd width rounds up: 201 pixels would fill 101. A fraction that is
    // not a number counts as 0.
    const struct
    {
        float fraction;
        const char16_t* shown;
        long filled;
    } cases[] = {{1.7f, u"100%", width},
                 {0.5f, u"50%", (width + 1) / 2},
                 {-0.3f, u"0%", 0},
                 {std::numeric_limits<float>::quiet_NaN(), u"0%", 0},
                 {1.0f, u"100%", width}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.fraction);
        EXPECT_EQ(pane->AdvanceProgress(c.fraction, 0), 0);
        EXPECT_EQ(Percent(), gCString(c.shown));
        EXPECT_EQ(Filled(), c.filled);
        // These two bounds also catch a stored value that is not a number, because every ordered
        // comparison with one is false.
        EXPECT_GE(pane->Progress(), 0.0f);
        EXPECT_LE(pane->Progress(), 1.0f);
    }
}

TEST_F(CQK2ProgressTest, APaneThatIsGoneIsNoMessageTargetAnyMore)
{
    // Counted relative to what is there already, so targets that the fixture may have registered
    // do not matter.
    const long before = app.MessageTargetCount();
    CQK2Progress* progress = Progress();
    CQK2Busy* busy = Busy();
    EXPECT_EQ(app.MessageTargetCount(), before + 2);
    {
        // Both panes are shown once and closed again before they are deleted, so the checks below
        // cover panes that have really taken messages.
        gCProgress bar(10, gCString(u"Before"), 0);
        EXPECT_TRUE(progress->Visible());
        gCProgress light(10, gCString(u"Before"), 1);
        EXPECT_TRUE(busy->Visible());
    }
    m_pProgress.reset();
    m_pBusy.reset();
    EXPECT_EQ(app.MessageTargetCount(), before);
    // With the panes gone a whole progress runs without reaching them (an
    // address sanitizer build sees any touch of the freed panes).
    gCProgress bar(10, gCString(u"After"), 0);
    EXPECT_EQ(bar.SetPos(0.5f), 0);
    gCProgress light(10, gCString(u"After"), 1);
    EXPECT_EQ(app.PassMessage(gCProgress::kPosition, &light, 5), 0);
}

TEST_F(CQK2ProgressTest, TheBusyLightRunsAlongTheSegmentsOnlyForTheBusyKind)
{
    CQK2Busy* pane = Busy();
    {
        // The bar kind's opening and its position both reach the busy pane, which has to ignore
        // them.
        gCProgress bar(10, gCString(u"Bar"), 0);
        EXPECT_EQ(app.PassMessage(gCProgress::kPosition, &bar, 5), 0);
        EXPECT_FALSE(pane->Visible());
    }
    gCProgress light(10, gCString(), 1);
    ASSERT_TRUE(pane->Visible());
    EXPECT_EQ(Title(pane), gCString(u"Working"));
    // Worked out from the fixture's panel colour, so the rows below hold whatever that colour is.
    const uint32_t lit = CQK2Busy::LightFor(ui.PanelColour());
    // The light goes there and back over segments 0, 1, 2, 1, 0. The end segment is lit once
    // before the light turns, and the first position message lights segment 0.
    const uint32_t expected[][3] = {{lit, CQK2Busy::kUnlit, CQK2Busy::kUnlit},
                                    {CQK2Busy::kUnlit, lit, CQK2Busy::kUnlit},
                                    {CQK2Busy::kUnlit, CQK2Busy::kUnlit, lit},
                                    {CQK2Busy::kUnlit, lit, CQK2Busy::kUnlit},
                                    {lit, CQK2Busy::kUnlit, CQK2Busy::kUnlit}};
    for (const auto& row : expected)
    {
        // The position sent is 1 each time: the light moves on with every message, not with the
        // value in it.
        EXPECT_EQ(app.PassMessage(gCProgress::kPosition, &light, 1), 0);
        for (long k = 0; k < 3; ++k)
            EXPECT_EQ(SegmentColour(k), row[k]) << k;
    }
    // A close of another kind hides it too; a close while hidden does
    // nothing.
    gCProgress bar(10, gCString(u"Bar"), 0);
    EXPECT_EQ(app.PassMessage(gCProgress::kClose, &bar, 0), 0);
    EXPECT_FALSE(pane->Visible());
    EXPECT_EQ(app.PassMessage(gCProgress::kClose, &bar, 0), 0);
    EXPECT_FALSE(pane->Visible());
}

TEST_F(CQK2ProgressTest, AHueAboveFourFifthsLightsLightGreyAndAnotherThePanelColour)
{
    // Red 230, green 26 and blue 128 give (26 - 128) / 204 = -0.5, and (6 - 0.5) / 6 is about
    // 0.917, above the limit of 0.8. The second colour has green and blue equal at the top, which
    // is hue 0.5, and comes back unchanged.
    EXPECT_EQ(CQK2Busy::LightFor(0xFFE61A80u), CQK2Busy::kGreyLight); // hue about 0.91
    EXPECT_EQ(CQK2Busy::LightFor(0xFF1AE6E6u), 0xFF1AE6E6u);          // hue 0.5
}
} // namespace progresstest
