// The type bar and the tab strip as the program ships them: the widths of
// their cells and tabs, the lists they refuse, clicks and menu choices
// reported by index, setting without a report, the right-click menu, and
// what the chosen cell or tab shows.
#include <memory>
#include <string>
#include <vector>

#include "CImWidget.h"
#include "CRegion.h"
#include "CQK2Button.h"
#include "CQK3TypeControl.h"
#include "CQK3TypeControlData.h"
#include "CQK4TabControl.h"
#include "CQK4TabControlData.h"
#include "CTxWidget.h"
#include "CWidgetEffectBase.h"
#include "ChoiceControlTestSupport.h"

// Named, so that its helpers never meet another test file's in a unity build.
namespace typecontroltest
{
using namespace choicetest;
constexpr int32_t kTypeRoot = 130400;
constexpr int32_t kTabRoot = 150810;
// Lists of three, four, ten and eleven choices. Ten is the longest list here that still gets
// cells; eleven is just past the limit and gets none.
constexpr int32_t kThree = 130580;
constexpr int32_t kFour = 130581;
constexpr int32_t kTen = 130583;
constexpr int32_t kEleven = 130584;

// The part of the rectangle the region covers, in pixels.
long CoveredArea(const CRegion& region, const gCRect& rect)
{
    // IntersectRect changes the region it is called on, so the cut is made on a copy and the
    // effect's own exclusion stays as it was.
    CRegion part = region;
    (void)part.IntersectRect(rect);
    // The rectangles' areas are simply added up, which equals the covered area as long as the
    // region's rectangles do not overlap one another.
    long area = 0;
    for (long k = 0; k < part.GetCount(); ++k)
        area += long(part.Rects()[k].Width()) * part.Rects()[k].Height();
    return area;
}
bool Covers(const CRegion& region, const gCRect& rect)
{
    // The part inside the rectangle can at most be the whole rectangle, so equal areas mean full
    // cover. An empty rectangle counts as covered, since both sides are 0.
    return CoveredArea(region, rect) == long(rect.Width()) * rect.Height();
}

// Builds real widget trees on the fixture's backdrop and binds a type bar or a tab strip to them.
// The records live in this class because the controls are handed their bare addresses; reports
// from the controls arrive in the fixture's `values`.
class CTypeControlTest : public CChoiceFixture
{
protected:
    CQK3TypeControl* MakeBar(int32_t list, int32_t images, int32_t barWidth)
    {
        // Replacing `data` destroys the record of the bar made before, so a test finishes with one
        // bar before it makes the next.
        data = std::make_unique<CQK3TypeControlData>(list, images);
        // If the tree cannot be built the caller gets null, and the test's ASSERT_NE stops it
        // before the bar is used.
        CWidget* made = CWidgetConstructor::Construct(kTypeRoot, CWidget::kTypeID, nullptr, &m_File);
        if (!made)
            return nullptr;
        // The bar's width is the resource's until the test sets its own.
        if (CWidget* bar = made->FindByID(CQK3TypeControl::kBarID))
            (void)bar->SetWidth(barWidth, 0);
        (void)made->SetPosition(20, 30, 0);
        EXPECT_EQ(backdrop->AddChild(made, 0), 0);
        auto control = std::make_unique<CQK3TypeControl>();
        // By now the bar has its test width, and the cells the tests measure are those this setup
        // leaves for it. The record travels as an address packed into an int64_t.
        EXPECT_EQ(control->SetupRoot(made, &values, int64_t(intptr_t(data.get())), kLabelPlain), 0);
        controls.push_back(std::move(control));
        // The fixture's list owns the control and the caller borrows it. The list holds a base
        // type, and the downcast holds because the last element was made as this type just above.
        return static_cast<CQK3TypeControl*>(controls.back().get());
    }
    // Like MakeBar, but the width is set on the tree's root, as the strip is measured across the
    // whole control, and -1 is passed where the bar passes a label.
    CQK4TabControl* MakeTabs(int32_t list, int32_t images, int32_t width)
    {
        tabData = std::make_unique<CQK4TabControlData>(list, images);
        CWidget* made = CWidgetConstructor::Construct(kTabRoot, CWidget::kTypeID, nullptr, &m_File);
        if (!made)
            return nullptr;
        (void)made->SetWidth(width, 0);
        (void)made->SetPosition(20, 30, 0);
        EXPECT_EQ(backdrop->AddChild(made, 0), 0);
        auto control = std::make_unique<CQK4TabControl>();
        EXPECT_EQ(control->SetupRoot(made, &values, int64_t(intptr_t(tabData.get())), -1), 0);
        controls.push_back(std::move(control));
        return static_cast<CQK4TabControl*>(controls.back().get());
    }
    // Lists the left edge and the width of the first n cells. A missing cell ends the list early,
    // so the comparison in the test fails on a short list and no null is followed.
    template <class TControl> static std::vector<std::pair<int32_t, int32_t>> Cells(TControl* c, long n)
    {
        std::vector<std::pair<int32_t, int32_t>> placed;
        for (long j = 0; j < n; ++j)
        {
            CQK2Button* b = c->GetControlByIndex(j);
            if (!b)
                return placed;
            placed.push_back({b->Root()->ClientRect().left, b->Root()->Width()});
        }
        return placed;
    }
    // The value goes by the address of the parameter, which lives until the call returns. The
    // final 1 asks the control to take the value.
    void Set(CQK2Control* c, float v) { (void)c->ProcessData(msgControlValue, this, int64_t(intptr_t(&v)), 1); }

    std::unique_ptr<CQK3TypeControlData> data;
    std::unique_ptr<CQK4TabControlData> tabData;
};

// Separators come off first, then each cell takes the rounded share of what remains. For four
// cells in 100 pixels, 97 are left: 97/4 gives 24, 73/3 gives 24, 49/2 is 24.5 and gives 25, and
// the last takes the remaining 24. The starts 0, 25, 50 and 76 include the separators, and the
// last cell ends exactly at 100.
TEST_F(CTypeControlTest, CellsShareTheBarEachRoundingItsShareOfWhatRemains)
{
    const struct
    {
        int32_t list;
        int32_t width;
        std::vector<std::pair<int32_t, int32_t>> cells;
    } cases[] = {
        // A one-pixel separator after every cell but the last.
        {kThree, 101, {{0, 33}, {34, 33}, {68, 33}}},
        {kFour, 100, {{0, 24}, {25, 24}, {50, 25}, {76, 24}}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.width);
        CQK3TypeControl* bar = MakeBar(c.list, -1, c.width);
        ASSERT_NE(bar, nullptr);
        EXPECT_EQ(Cells(bar, long(c.cells.size())), c.cells);
        // n cells and the n - 1 separators between them are children of the bar: 5 for three
        // choices, 7 for four. This also catches a surplus cell, which Cells would not list.
        EXPECT_EQ(bar->Bar()->ChildCount(), long(2 * c.cells.size() - 1));
    }
}

TEST_F(CTypeControlTest, ThreeTabsOverlapAcrossTheStripAndPastBothEdges)
{
    CQK4TabControl* tabs = MakeTabs(kThree, -1, 200);
    ASSERT_NE(tabs, nullptr);
    // Left plus width gives right edges of 64, 133 and 201. The outer tabs thus stand one pixel
    // outside the 200-pixel strip at either end, and three pixels lie between neighbours.
    const std::vector<std::pair<int32_t, int32_t>> expected{{-1, 65}, {67, 66}, {136, 65}};
    EXPECT_EQ(Cells(tabs, 3), expected);
    EXPECT_EQ(tabs->GetControlByIndex(2)->Root()->ClientRect().right, 201);
}

TEST_F(CTypeControlTest, MoreThanTenChoicesLeaveNoCellsAndNoError)
{
    CQK3TypeControl* ten = MakeBar(kTen, -1, 200);
    ASSERT_NE(ten, nullptr);
    EXPECT_EQ(ten->CellCount(), 10);
    CQK3TypeControl* eleven = MakeBar(kEleven, -1, 200);
    ASSERT_NE(eleven, nullptr);
    EXPECT_EQ(eleven->CellCount(), 0);
    // Filling the bar again by hand also returns 0: a list that is too long leaves the bar empty
    // but is not treated as a failure.
    EXPECT_EQ(eleven->CreateBarContents(nullptr, nullptr), 0);
    CQK4TabControl* tabs = MakeTabs(kEleven, -1, 200);
    ASSERT_NE(tabs, nullptr);
    EXPECT_EQ(tabs->TabCount(), 0);
    // Without a record, or without the list.
    auto lone = std::make_unique<CQK3TypeControl>();
    // A zero in place of the record's address is refused with 6, and below a record naming list
    // 9999 is refused with 24. Both stand apart from the 0 that a list of eleven gets.
    EXPECT_EQ(lone->SetupRoot(backdrop, &values, 0, -1), 6);
    CQK3TypeControlData missing(9999, -1);
    auto unlisted = std::make_unique<CQK4TabControl>();
    EXPECT_EQ(unlisted->SetupRoot(backdrop, &values, int64_t(intptr_t(&missing)), -1), 24);
}

TEST_F(CTypeControlTest, ACellClickReportsAndRedrawsWhileSettingIsSilent)
{
    CQK3TypeControl* bar = MakeBar(kThree, -1, 101);
    ASSERT_NE(bar, nullptr);
    // The exclusion is where the highlight does not draw. Full cover over the bar therefore means
    // a hidden highlight, and an area of 0 over a cell means that the cell is lit in full.
    CWidgetEffectBase* highlight = bar->Bar()->EffectOver(0);
    ASSERT_NE(highlight, nullptr);
    // Before a value the highlight shows nowhere.
    EXPECT_EQ(bar->CurrentIndex(), -1);
    EXPECT_TRUE(Covers(highlight->Exclusion(), gCRect(0, 0, 101, 30)));
    Set(bar, 1.0f);
    EXPECT_EQ(bar->CurrentIndex(), 1);
    // TakeValues also empties the log, so a later check sees just the reports made since this one.
    EXPECT_TRUE(TakeValues().empty());
    // The second cell runs from 34 to 67. The rectangle from 0 to 34 checked next is the first
    // cell together with its separator.
    EXPECT_EQ(CoveredArea(highlight->Exclusion(), gCRect(34, 0, 67, 30)), 0);
    EXPECT_TRUE(Covers(highlight->Exclusion(), gCRect(0, 0, 34, 30)));
    Set(bar, 7.0f); // no such cell
    EXPECT_EQ(bar->CurrentIndex(), 1);

    CWidget* third = bar->GetControlByIndex(2)->Root();
    // Read before the press, so that a redraw caused by the click shows as a higher count
    // afterwards.
    const long cycles = backdrop->RenderCycle();
    Press(third, DesktopPoint(third, 10, 10));
    EXPECT_EQ(TakeValues(), std::vector<float>{2.0f});
    EXPECT_EQ(bar->CurrentIndex(), 2);
    EXPECT_GT(backdrop->RenderCycle(), cycles);
    EXPECT_EQ(CoveredArea(highlight->Exclusion(), third->ClientRect()), 0);

    CQK4TabControl* tabs = MakeTabs(kThree, -1, 200);
    ASSERT_NE(tabs, nullptr);
    Set(tabs, 0.0f);
    EXPECT_TRUE(TakeValues().empty());
    CWidget* last = tabs->GetControlByIndex(2)->Root();
    Press(last, DesktopPoint(last, 30, 10));
    EXPECT_EQ(TakeValues(), std::vector<float>{2.0f});
    // The chosen tab stands in front at the top edge, the others behind.
    EXPECT_EQ(tabs->Root()->Child(0), last);
    EXPECT_EQ(last->ClientRect().top, 0);
    // A tab that is not chosen sits one pixel higher than the chosen one, at -1 against 0.
    EXPECT_EQ(tabs->GetControlByIndex(0)->Root()->ClientRect().top, -1);
    EXPECT_EQ(last->GetUserData(2), CQK4TabControl::kShownSelected);
}

TEST_F(CTypeControlTest, TheRightClickMenuOpensOnlyOnAReleaseOverTheControl)
{
    CQK3TypeControl* bar = MakeBar(kOddIDs, -1, 150);
    ASSERT_NE(bar, nullptr);
    CWidget* cells = bar->Bar();
    // The point (300, 100) lies outside the 150-pixel bar, so no menu may open. The last argument
    // makes this a press of the right button.
    Press(cells, DesktopPoint(cells, 300, 100), true);
    EXPECT_TRUE(menus.m_aPopups.empty());
    // Before a value nothing is ticked.
    Press(cells, DesktopPoint(cells, 10, 10), true);
    ASSERT_EQ(menus.m_aPopups.size(), 1u);
    EXPECT_TRUE(menus.m_aPopups[0].m_Info.m_aTicked.empty());
    Set(bar, 2.0f);
    Press(cells, DesktopPoint(cells, 10, 10), true);
    ASSERT_EQ(menus.m_aPopups.size(), 2u);
    // In this list index 2 carries id 12 and index 1 carries id 5. Ids and indexes differ on
    // purpose here, so a control that mixed them up would tick or report the wrong choice.
    EXPECT_EQ(menus.m_aPopups[1].m_Info.m_aTicked, std::vector<uint32_t>{12});
    EXPECT_EQ(menus.m_aPopups[1].m_Info.m_nMenuID, kOddIDs);
    // The choice comes back by id and is reported by index; other menus
    // and unknown ids are ignored.
    EXPECT_EQ(bar->ProcessLocalData(msgPopupMenuChoice, reinterpret_cast<const void*>(intptr_t(kOddIDs)), 7, 1), 2);
    EXPECT_EQ(bar->ProcessLocalData(msgPopupMenuChoice, reinterpret_cast<const void*>(intptr_t(kThree)), 1, 1), 2);
    EXPECT_EQ(bar->ProcessLocalData(msgPopupMenuChoice, reinterpret_cast<const void*>(intptr_t(kOddIDs)), 5, 1), 2);
    EXPECT_EQ(TakeValues(), std::vector<float>{1.0f});
    EXPECT_EQ(bar->CurrentIndex(), 1);

    CQK4TabControl* tabs = MakeTabs(kThree, -1, 200);
    ASSERT_NE(tabs, nullptr);
    Press(tabs->Root(), DesktopPoint(tabs->Root(), 400, 100), true);
    // Still two popups, both from the bar: the point (400, 100) is off the 200-pixel strip. The
    // press at (100, 10) is on it and brings the third.
    EXPECT_EQ(menus.m_aPopups.size(), 2u);
    Press(tabs->Root(), DesktopPoint(tabs->Root(), 100, 10), true);
    EXPECT_EQ(menus.m_aPopups.size(), 3u);
}

TEST_F(CTypeControlTest, PictureCellsNameTheChoiceAndUnloadablePicturesKeepTheMenu)
{
    CQK3TypeControl* bar = MakeBar(kShapes, kShapePictures, 120);
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->m_fImageCells, 1);
    auto* name = dynamic_cast<CTxWidget*>(bar->Root()->FindByID(CQK3TypeControl::kNameID));
    ASSERT_NE(name, nullptr);
    const struct
    {
        float index;
        const char16_t* shown;
    } cases[] = {{0.0f, u"A round brush"}, {1.0f, u"A flat brush"}, {2.0f, u""}};
    for (const auto& c : cases)
    {
        Set(bar, c.index);
        EXPECT_EQ(name->String(), gCString(c.shown));
    }
    auto* picture = dynamic_cast<CImWidget*>(bar->GetControlByIndex(1)->Root()->FindByID(CQK3TypeControl::kCellImageID));
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(picture->ImageIndex(), 1);
    // The tip is the short text "Flat", while the name line shows "A flat brush" for the same
    // choice.
    EXPECT_EQ(bar->GetControlByIndex(1)->m_csTip, gCString(u"Flat"));

    // Pictures that cannot be loaded: text cells, and the menu still offers
    // the choices.
    CQK3TypeControl* plain = MakeBar(kShapes, kMissingPictures, 120);
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->m_fImageCells, 0);
    // Falling back to text keeps the list's id, which is also the menu's id checked at the end of
    // the test.
    EXPECT_EQ(plain->m_nTextListID, kShapes);
    EXPECT_EQ(plain->CellCount(), 3);
    Press(plain->Bar(), DesktopPoint(plain->Bar(), 10, 10), true);
    ASSERT_EQ(menus.m_aPopups.size(), 1u);
    EXPECT_EQ(menus.m_aPopups[0].m_Info.m_nMenuID, kShapes);
}
} // namespace typecontroltest
