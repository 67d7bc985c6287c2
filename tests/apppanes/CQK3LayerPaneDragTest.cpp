#include <gtest/gtest.h>

#include "CBackdrop.h"
#include "CLayerDragScrollPace.h"
#include "CMaskWidget.h"
#include "CTxWidget.h"
#include "LayerPaneTestSupport.h"

// Moving layers and groups by dragging their rows: where a drop lands, the
// press that stays a click, the move record sent, and the list's scrolling
// while a row is held past its edge.
namespace
{
using namespace layerpanetest;

uint64_t g_nClock = 0;
uint64_t TestClock()
{
    return g_nClock += 10;
}

class LayerDragTest : public CLayerPaneFixture
{
protected:
    void TearDown() override
    {
        CQK3LayerPane::m_pfnClock = nullptr;
        CLayerPaneFixture::TearDown();
    }
    // The pane, its viewport tall enough for every row unless short.
    CQK3LayerPane* OpenTall(bool shortList = false)
    {
        CQK3LayerPane* pane = Open();
        if (pane && !shortList)
        {
            EXPECT_EQ(pane->m_pViewport->SetHeight(2000, 0), 0);
            EXPECT_EQ(pane->m_pContent->SetYPos(0, 0), 0);
        }
        return pane;
    }
    CWidget* Row(CQK3LayerPane* pane, long index)
    {
        return pane->GetBaseWidgetForLayerIndex(index);
    }
    CWidget* Thumb(CQK3LayerPane* pane, long index)
    {
        CWidget* row = Row(pane, index);
        return row ? row->FindByID(CQK3LayerPane::kThumbnailID) : nullptr;
    }
    // The desktop point of the viewport's height y.
    static gCPoint InViewport(CQK3LayerPane* pane, long y)
    {
        gCPoint point(30, int32_t(y));
        pane->m_pViewport->LocalToDesktop(point);
        return point;
    }
    // A press at the widget's middle, a move of moved pixels, then the
    // pointer where the dragged image's middle is at content height y (or
    // no further move for y < -1000), and the release.
    void Script(CQK3LayerPane* pane, CWidget* pressed, long moved, long y)
    {
        gCPoint start(5, int32_t(pressed->Height() / 2));
        pressed->LocalToDesktop(start);
        app.m_ptCursor = start;
        app.m_fLButtonDown = 1;
        app.m_aScript.clear();
        app.m_aScript.push_back(gCPoint(start.x, start.y + int32_t(moved)));
        if (y > -1000)
            app.m_aScript.push_back(InViewport(pane, y + pane->m_pContent->ClientRect().top));
    }
    long DragThumb(CQK3LayerPane* pane, long index, long moved, long y)
    {
        CWidget* thumb = Thumb(pane, index);
        if (!thumb)
            return -1;
        Script(pane, thumb, moved, y);
        CWidget* handled = nullptr;
        gCPoint press(5, int32_t(thumb->Height() / 2));
        return CQK3LayerPane::ThumbClick(pane, thumb, handled, press);
    }
    long DragGroup(CQK3LayerPane* pane, long group, long moved, long y)
    {
        CWidget* row = Row(pane, group);
        auto* header = row ? dynamic_cast<CQK2Button*>(row->GetUserObject(0)) : nullptr;
        if (!header)
            return -1;
        Script(pane, header->Root(), moved, y);
        return pane->HandleLocalButtonDown(header, 0);
    }
    // The content heights of a row's upper and lower halves.
    long Upper(CQK3LayerPane* pane, long index) { return Row(pane, index)->ClientRect().top + 2; }
    long Lower(CQK3LayerPane* pane, long index)
    {
        return Row(pane, index)->ClientRect().bottom - 2;
    }
    // The move records sent, as {source, second field, destination}.
    struct SMove
    {
        int32_t m_nSource;
        uint32_t m_nZero;
        int64_t m_nDestination;
        bool operator==(const SMove&) const = default;
    };
    void RecordMoves()
    {
        toolUI.m_aCommands.clear();
        m_aMoves.clear();
        toolUI.m_fnOnCommand = [this](const CFakeUIManager::CCommand& c)
        {
            if (uint32_t(c.m_nId) == CQK3LayerPane::kCmdMoveSpecificLayer)
            {
                const auto* record = reinterpret_cast<const SLayerProp*>(intptr_t(c.m_nValue));
                m_aMoves.push_back({record->m_nLayer, record->m_nUID, record->m_nValue});
            }
        };
    }
    std::vector<long> Selected() const
    {
        std::vector<long> layers;
        for (const auto& c : toolUI.m_aCommands)
            if (uint32_t(c.m_nId) == CQK3LayerPane::kCmdSelectSpecificLayer)
                layers.push_back(long(c.m_nValue));
        return layers;
    }
    std::vector<SMove> m_aMoves;
};

TEST_F(LayerDragTest, TheDropIndexIsTheStackPlaceOfTheHalfRowHit)
{
    // Top first: layer 4, group 3 holding layer 2 and its end 1, layer 0.
    Build(800, 600, {P, M, P, H, P});
    CQK3LayerPane* pane = OpenTall();
    ASSERT_NE(pane, nullptr);
    const long bottom = Row(pane, 0)->ClientRect().bottom;
    struct SCase
    {
        const char* m_pWhat;
        long m_nY;
        long m_nDrop;
        long m_nHit;
    };
    const SCase cases[] = {
        {"above the first row", -20, 5, 4},
        {"upper half of the top row", Upper(pane, 4), 5, 4},
        {"lower half of the top row", Lower(pane, 4), 4, 4},
        {"upper half of the group's header", Upper(pane, 3), 4, 3},
        {"lower half of the group's header", Lower(pane, 3), 3, 3},
        {"inside the open group, lower half", Lower(pane, 2), 2, 2},
        {"on the group's end row, upper half", Upper(pane, 1), 2, 1},
        {"lower half of the bottom row", bottom - 1, 0, 0},
        {"below the last row", bottom + 30, 0, -1},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.m_pWhat);
        CWidget* hit = nullptr;
        EXPECT_EQ(pane->GetDropIndex(c.m_nY, nullptr, &hit), c.m_nDrop);
        EXPECT_EQ(hit, c.m_nHit < 0 ? nullptr : Row(pane, c.m_nHit));
    }
    // Both edges of a row belong to it, and its exact middle is its upper
    // half.
    const gCRect& top = Row(pane, 4)->ClientRect();
    EXPECT_EQ(pane->GetDropIndex(top.top, nullptr, nullptr), 5);
    EXPECT_EQ(pane->GetDropIndex((top.top + top.bottom) / 2, nullptr, nullptr), 5);
    EXPECT_EQ(pane->GetDropIndex((top.top + top.bottom) / 2 + 1, nullptr, nullptr), 4);
    EXPECT_EQ(pane->GetDropIndex(top.bottom, nullptr, nullptr), 4);
}

TEST_F(LayerDragTest, ADraggedLayerIsMovedToWhereItsMiddleIsLetGo)
{
    Build(800, 600, {P, P, P, P, P});
    CQK3LayerPane* pane = OpenTall();
    ASSERT_NE(pane, nullptr);
    struct SCase
    {
        const char* m_pWhat;
        long m_nSource;
        long m_nTarget;
        bool m_fLower;
        std::vector<SMove> m_aMoves;
    };
    const std::vector<SCase> cases = {
        {"up onto the upper half of a row", 1, 3, false, {{1, 0, 3}}},
        {"down onto the lower half of the bottom row", 3, 0, true, {{3, 0, 0}}},
        {"up onto the lower half of a row", 0, 2, true, {{0, 0, 1}}},
        {"onto the upper half of its own row", 2, 2, false, {}},
        {"onto the lower half of its own row", 2, 2, true, {}},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.m_pWhat);
        RecordMoves();
        const long y = c.m_fLower ? Lower(pane, c.m_nTarget) : Upper(pane, c.m_nTarget);
        EXPECT_EQ(DragThumb(pane, c.m_nSource, 6, y), 0);
        EXPECT_EQ(m_aMoves, c.m_aMoves);
        if (c.m_aMoves.empty())
        {
            // Nothing moved: the row is as before the drag, and a drop is
            // not a click.
            EXPECT_TRUE(Selected().empty());
            EXPECT_EQ(Thumb(pane, c.m_nSource)->Visible(), 1);
            EXPECT_EQ(Row(pane, c.m_nSource)->FindByID(CQK3LayerPane::kControlHolderID)->Opacity(),
                      255u);
        }
        else
            EXPECT_EQ(Selected(), std::vector<long>{long(c.m_aMoves[0].m_nDestination)});
        // The drag image and the arrow are gone, and so is the modal state.
        EXPECT_EQ(pane->m_pViewport->ChildCount(), 1);
        EXPECT_EQ(pane->m_pContent->FindByID(CQK3LayerPane::kDropArrowID), nullptr);
        EXPECT_EQ(CBackdrop::TopModal(), nullptr);
        EXPECT_EQ(pane->m_nDragDepth, 0);
    }
}

TEST_F(LayerDragTest, APressMovedFourPixelsIsAClickAndFiveStartTheDrag)
{
    Build(800, 600, {P, P, P});
    CQK3LayerPane* pane = OpenTall();
    ASSERT_NE(pane, nullptr);
    struct SCase
    {
        long m_nMoved;
        std::vector<SMove> m_aMoves;
        std::vector<long> m_aSelected;
    };
    // The pointer moves the few pixels and stays there: after a drag the
    // middle is still in the row's lower half, which moves nothing.
    const SCase cases[] = {
        {4, {}, {1}},
        {-4, {}, {1}},
        {5, {}, {}},
        {-5, {}, {}},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.m_nMoved);
        RecordMoves();
        EXPECT_EQ(DragThumb(pane, 1, c.m_nMoved, -2000), 0);
        EXPECT_EQ(m_aMoves, c.m_aMoves);
        EXPECT_EQ(Selected(), c.m_aSelected);
    }
    // Five pixels and then onto another row moves the layer.
    RecordMoves();
    EXPECT_EQ(DragThumb(pane, 1, 5, Upper(pane, 2)), 0);
    EXPECT_EQ(m_aMoves, (std::vector<SMove>{{1, 0, 2}}));
}

// A thumbnail whose row lacks its gap widget is pressed in vain: no drag,
// no selection. The refusal comes before any loop, so the press is tried
// with the button already up (a click) and held (a drag), and a beat that
// lets go bounds the held one whatever happens.
TEST_F(LayerDragTest, AThumbnailWhoseRowLacksItsGapWidgetNeitherDragsNorSelects)
{
    Build(800, 600, {P, P, P});
    CQK3LayerPane* pane = OpenTall();
    ASSERT_NE(pane, nullptr);
    CWidget* thumb = Thumb(pane, 1);
    ASSERT_NE(thumb, nullptr);
    CWidget* gap = thumb->Parent()->FindByID(CQK3LayerPane::kSurpriseID);
    ASSERT_NE(gap, nullptr);
    ASSERT_EQ(gap->Parent()->RemoveChild(gap, 0), 0);
    ASSERT_EQ(thumb->Parent()->FindByID(CQK3LayerPane::kSurpriseID), nullptr);

    int beats = 0;
    app.m_fnBeat = [&]()
    {
        if (++beats >= 20)
            app.m_fLButtonDown = 0;
    };
    for (const bool held : {false, true})
    {
        SCOPED_TRACE(held ? "held" : "let go");
        RecordMoves();
        beats = 0;
        Script(pane, thumb, 30, Upper(pane, 2));
        app.m_fLButtonDown = held ? 1 : 0;
        CWidget* handled = nullptr;
        gCPoint press(5, int32_t(thumb->Height() / 2));
        EXPECT_EQ(CQK3LayerPane::ThumbClick(pane, thumb, handled, press), 0);
        EXPECT_EQ(beats, 0) << "no loop ran";
        EXPECT_EQ(app.m_aScript.size(), 2u);
        app.m_fLButtonDown = 0;
        EXPECT_TRUE(m_aMoves.empty());
        EXPECT_TRUE(Selected().empty());
        EXPECT_EQ(thumb->Visible(), 1);
        EXPECT_EQ(CBackdrop::TopModal(), nullptr);
    }
    app.m_fnBeat = nullptr;

    // The other rows still drag.
    RecordMoves();
    EXPECT_EQ(DragThumb(pane, 0, 6, Upper(pane, 2)), 0);
    EXPECT_EQ(m_aMoves, (std::vector<SMove>{{0, 0, 2}}));
}

TEST_F(LayerDragTest, WithOneLayerADragOnlySelects)
{
    Build(800, 600, {P});
    CQK3LayerPane* pane = OpenTall();
    ASSERT_NE(pane, nullptr);
    RecordMoves();
    EXPECT_EQ(DragThumb(pane, 0, 40, 300), 0);
    EXPECT_TRUE(m_aMoves.empty());
    EXPECT_EQ(Selected(), std::vector<long>{0});
}

TEST_F(LayerDragTest, ARefusedMoveLeavesTheStackAndTheRowAsBefore)
{
    Build(800, 600, {P, P, P});
    Name(0, u"Bottom");
    CQK3LayerPane* pane = OpenTall();
    ASSERT_NE(pane, nullptr);
    RecordMoves();
    toolUI.m_nCommandResult = 6;
    EXPECT_EQ(DragThumb(pane, 0, 6, Upper(pane, 2)), 0);
    toolUI.m_nCommandResult = 0;
    EXPECT_EQ(m_aMoves, (std::vector<SMove>{{0, 0, 2}}));
    EXPECT_EQ(m_pLayers->Layer(0)->LayerName(), gCString(u"Bottom"));
    EXPECT_EQ(Thumb(pane, 0)->Visible(), 1);
    EXPECT_EQ(Row(pane, 0)->FindByID(CQK3LayerPane::kControlHolderID)->Opacity(), 255u);
    EXPECT_TRUE(Selected().empty());
    EXPECT_EQ(CBackdrop::TopModal(), nullptr);
}

TEST_F(LayerDragTest, AGroupMovesWithItsWholeSpan)
{
    // Group 5 holds layers 3 and 4 above its end marker 2.
    Build(800, 600, {P, P, M, P, P, H, P, P, P});
    Name(5, u"Trees");
    CQK3LayerPane* pane = OpenTall();
    ASSERT_NE(pane, nullptr);
    struct SCase
    {
        const char* m_pWhat;
        long m_nY;
        std::vector<SMove> m_aMoves;
    };
    const std::vector<SCase> cases = {
        {"to the bottom", Lower(pane, 0), {{5, 0, 3}}},
        {"above layer 7", Upper(pane, 7), {{5, 0, 7}}},
        {"into its own span", Lower(pane, 3), {}},
        {"onto its end row", Upper(pane, 2), {}},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.m_pWhat);
        RecordMoves();
        EXPECT_EQ(DragGroup(pane, 5, 8, c.m_nY), 2);
        EXPECT_EQ(m_aMoves, c.m_aMoves);
        EXPECT_EQ(CBackdrop::TopModal(), nullptr);
        EXPECT_EQ(pane->m_pViewport->ChildCount(), 1);
    }
    // While it is dragged, the group's picture with its name follows the
    // pointer in the viewport, and the header stays in its place.
    std::vector<std::u16string> names;
    app.m_fnBeat = [&]
    {
        for (long i = 0; i < pane->m_pViewport->ChildCount(); ++i)
            if (auto* text = dynamic_cast<CTxWidget*>(
                    pane->m_pViewport->Child(i)->FindByID(CQK3LayerPane::kGroupNameID)))
                names.push_back(text->String().c_str());
        EXPECT_EQ(Row(pane, 5)->Visible(), 1);
    };
    RecordMoves();
    EXPECT_EQ(DragGroup(pane, 5, 8, Lower(pane, 0)), 2);
    app.m_fnBeat = nullptr;
    ASSERT_FALSE(names.empty());
    EXPECT_EQ(names.back(), u"Trees");
    // A press that moves four pixels stays a click: the group opens or
    // closes.
    RecordMoves();
    EXPECT_EQ(DragGroup(pane, 5, 4, -2000), 0);
    EXPECT_TRUE(m_aMoves.empty());
}

TEST_F(LayerDragTest, AutoScrollStepsFasterEveryFifthTickAtMostEveryTwentyMilliseconds)
{
    CLayerDragScrollPace pace(1000);
    EXPECT_EQ(pace.Step(1019), 0);
    std::vector<long> steps;
    uint64_t now = 1000;
    for (int i = 0; i < 14; ++i)
    {
        now += 20;
        steps.push_back(pace.Step(now));
        // Within the same 20 ms no second step.
        EXPECT_EQ(pace.Step(now + 19), 0);
    }
    EXPECT_EQ(steps, (std::vector<long>{4, 4, 4, 4, 6, 6, 6, 6, 6, 8, 8, 8, 8, 8}));
    for (int i = 0; i < 200; ++i)
        (void)pace.Step(now += 20);
    EXPECT_EQ(pace.Step(now + 20), 40);
}

TEST_F(LayerDragTest, HoldingARowBelowTheListScrollsItToItsEndAndNoFurther)
{
    Build(800, 600, {P, P, P, P, P, P, P, P});
    CQK3LayerPane* pane = OpenTall(true);
    ASSERT_NE(pane, nullptr);
    const long viewport = pane->m_pViewport->Height();
    ASSERT_GT(pane->m_pContent->Height(), viewport);
    CQK3LayerPane::m_pfnClock = &TestClock;
    std::vector<long> tops;
    app.m_fnBeat = [&] { tops.push_back(pane->m_pContent->ClientRect().top); };
    // The top row held below the viewport's bottom for a long while.
    CWidget* thumb = Thumb(pane, 7);
    ASSERT_NE(thumb, nullptr);
    Script(pane, thumb, 10, -2000);
    const gCPoint below = InViewport(pane, viewport + 40);
    for (int i = 0; i < 400; ++i)
        app.m_aScript.push_back(below);
    RecordMoves();
    CWidget* handled = nullptr;
    gCPoint press(5, int32_t(thumb->Height() / 2));
    EXPECT_EQ(CQK3LayerPane::ThumbClick(pane, thumb, handled, press), 0);
    app.m_fnBeat = nullptr;
    // Steps of 4 pixels first, growing, and the list's end is its stop.
    std::vector<long> steps;
    for (size_t i = 1; i < tops.size(); ++i)
        if (tops[i] != tops[i - 1])
            steps.push_back(tops[i - 1] - tops[i]);
    ASSERT_GE(steps.size(), 6u);
    EXPECT_EQ(std::vector<long>(steps.begin(), steps.begin() + 5),
              (std::vector<long>{4, 4, 4, 4, 6}));
    EXPECT_EQ(tops.back(), viewport - pane->m_pContent->Height());
    // Dropped at the bottom of the list.
    EXPECT_EQ(m_aMoves, (std::vector<SMove>{{7, 0, 0}}));
}
TEST_F(LayerDragTest, ADragThatARebuildOrTheClosingInterruptsLetsGoOfEverything)
{
    Build(800, 600, {P, P, P});
    CQK3LayerPane* pane = OpenTall();
    ASSERT_NE(pane, nullptr);
    CWidget* row = Row(pane, 1);
    int beats = 0;
    // The stack changes and announces a rebuild while the row is held: the
    // row stays until the drop, which moves nothing, and the list is then
    // built again.
    app.m_fnBeat = [&]
    {
        if (++beats != 3)
            return;
        Name(1, u"Renamed");
        EXPECT_EQ(pane->ProcessData(msgLayersRasterised, nullptr, 0, 1), 0);
        EXPECT_EQ(Row(pane, 1), row);
    };
    RecordMoves();
    EXPECT_EQ(DragThumb(pane, 1, 6, Lower(pane, 1)), 0);
    app.m_fnBeat = nullptr;
    EXPECT_GE(beats, 3);
    EXPECT_TRUE(m_aMoves.empty());
    EXPECT_EQ(pane->m_fRebuildPending, 0);
    EXPECT_EQ(Height(Row(pane, 1)), 94) << "rebuilt with the name once the drag ended";
    EXPECT_EQ(CBackdrop::TopModal(), nullptr);

    // The pane closed in the middle of a drag: no move, no modal state left.
    beats = 0;
    app.m_fnBeat = [&]
    {
        if (++beats == 3)
            m_aOwned.clear();
    };
    CWidget* thumb = Thumb(pane, 0);
    ASSERT_NE(thumb, nullptr);
    Script(pane, thumb, 6, Upper(pane, 2));
    app.m_aScript.push_back(app.m_aScript.back());
    CWidget* handled = nullptr;
    gCPoint press(5, int32_t(thumb->Height() / 2));
    EXPECT_EQ(CQK3LayerPane::ThumbClick(pane, thumb, handled, press), 0);
    app.m_fnBeat = nullptr;
    EXPECT_EQ(beats, 3);
    EXPECT_TRUE(m_aMoves.empty());
    EXPECT_TRUE(Selected().empty());
    EXPECT_EQ(CBackdrop::TopModal(), nullptr);
}
TEST_F(LayerDragTest, TheArrowMarksTheDropPlaceAndHidesWithinTheExcludedSpan)
{
    Build(800, 600, {P, P, P, P, P});
    CQK3LayerPane* pane = OpenTall();
    ASSERT_NE(pane, nullptr);
    std::unique_ptr<CWidget> arrow(
        CMaskWidget::CreateFromRes(CQK3LayerPane::kDropArrowID, nullptr, nullptr));
    ASSERT_NE(arrow, nullptr);
    ASSERT_GT(arrow->Height(), 0);
    auto image = std::make_unique<CWidget>();
    ASSERT_EQ(image->SetSize(80, 60, 0), 0);
    const long half = arrow->Height() / 2;
    struct SCase
    {
        const char* m_pWhat;
        long m_nImageTop;  // in the viewport
        gCPoint m_ptRange; // {high, low}
        long m_nDrop;
        long m_nArrowTop;
        long m_fShown;
    };
    const long top3 = Row(pane, 3)->ClientRect().top, bottom1 = Row(pane, 1)->ClientRect().bottom;
    const SCase cases[] = {
        {"held above the list's top", -10, gCPoint(), 5, -half, 1},
        {"middle on the upper half of layer 3", Upper(pane, 3) - 30, gCPoint(), 4, top3 - half, 1},
        {"middle on the lower half of layer 1", Lower(pane, 1) - 30, gCPoint(), 1, bottom1 - half,
         1},
        {"within the excluded span", Lower(pane, 1) - 30, gCPoint(3, 1), 1, bottom1 - half, 0},
        {"just above the excluded span", Upper(pane, 3) - 30, gCPoint(3, 1), 4, top3 - half, 1},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.m_pWhat);
        ASSERT_EQ(image->SetYPos(c.m_nImageTop, 0), 0);
        const gCRect& rect = image->ClientRect();
        EXPECT_EQ(pane->GetDropIndex((rect.top + rect.bottom) / 2, image.get(), nullptr),
                  c.m_nDrop);
        EXPECT_EQ(pane->PositionIndicatorArrow(arrow.get(), image.get(), pane->m_pContent, 0,
                                               c.m_ptRange),
                  0);
        EXPECT_EQ(long(arrow->ClientRect().top), c.m_nArrowTop);
        EXPECT_EQ(arrow->Visible(), c.m_fShown);
    }
}
} // namespace
