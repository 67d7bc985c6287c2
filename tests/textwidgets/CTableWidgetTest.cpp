// The table in a window double: columns, rows and their removal, clicks and
// keys with their notifications, scrolling, selection and sorting. Rows are
// 16 pixels high; the table is 100 × 80 at (10, 10), five rows high.
#include <memory>
#include <string>
#include <vector>

#include "CTableWidget.h"
#include "FailingMemory.h"
#include "MessageIds.h"
#include "TableTestSupport.h"
#include "TextWidgetTestSupport.h"

// Named, so that its helpers never meet another file's in a unity build.
namespace tablewidgettest
{
constexpr uint32_t kLeft = 0xFFFFFF00u;
constexpr uint32_t kUp = 0xFFFFFF02u;
constexpr uint32_t kDown = 0xFFFFFF03u;
constexpr uint32_t kHome = 0xFFFFFF04u;
constexpr uint32_t kEnd = 0xFFFFFF05u;
constexpr uint32_t kPageUp = 0xFFFFFF06u;
constexpr uint32_t kPageDown = 0xFFFFFF07u;
// Never sent as a key itself: Click and Key put it among the application's held keys.
constexpr uint32_t kCommand = 133;

// One visible table sits in the backdrop. Clicks and keys enter through the backdrop's Pass calls,
// so its routing is tested too, and the table's notifications are gathered in log, which can also
// be told what to answer.
class CTableWidgetTest : public CTextWidgetFixture
{
protected:
    void SetUp() override
    {
        CTextWidgetFixture::SetUp();
        ASSERT_EQ(backdrop->EnableEvent(0x3FF, 0), 0);
        table = new CTableWidget;
        // The owner chooses the events beyond the wheel.
        ASSERT_EQ(table->EnableEvent(0x3FF, 0), 0);
        ASSERT_EQ(backdrop->AddChild(table, 0), 0);
        ASSERT_EQ(table->SetVisibility(1, 0), 0);
        ASSERT_EQ(table->SetPosition(10, 10, 0), 0);
        ASSERT_EQ(table->SetSize(100, 80, 0), 0);
        // Set after the sizing, because a size change notifies and the log should start empty.
        table->m_pTarget = &log;
    }
    // Expects an empty table, since IDs are given from index 0. Row k gets ID k, which lets a test
    // tell after a sort where each row went. A failed assertion here leaves only this helper, not
    // the test that called it.
    void Rows(long n)
    {
        for (long k = 0; k < n; ++k)
        {
            ASSERT_EQ(table->AddRow(0), 0);
            ASSERT_EQ(table->SetRowID(k, uint32_t(k)), 0);
        }
    }
    std::vector<long> Selected() const
    {
        std::vector<long> rows;
        // GetSelectedRow answers the first selected row at or after its argument, and a negative
        // number when there is none. Going on from k + 1 keeps the loop from finding the same row
        // again.
        for (long k = table->GetSelectedRow(0); k >= 0; k = table->GetSelectedRow(k + 1))
            rows.push_back(k);
        return rows;
    }
    // A press at a point of the table, through the window's tree.
    long Click(int32_t x, int32_t y, bool command = false)
    {
        // Held keys are cleared before and after the press, so that a command click cannot turn
        // the next plain one into another.
        app.m_aKeysDown.clear();
        if (command)
            app.m_aKeysDown.insert(kCommand);
        // The arguments are in the table's coordinates, the backdrop wants the window's: (5, 20)
        // becomes (15, 30) with the table at (10, 10).
        gCPoint at(10 + x, 10 + y);
        CWidget* handled = nullptr;
        const long r = backdrop->PassButtonDownL(handled, at);
        EXPECT_EQ(handled, table);
        app.m_aKeysDown.clear();
        return r;
    }
    // Answers whether the table took the key. A key left for others also passes with result 0, so
    // only the handled widget tells the two apart.
    bool Key(uint32_t key, bool command = false)
    {
        app.m_aKeysDown.clear();
        if (command)
            app.m_aKeysDown.insert(kCommand);
        CWidget* handled = nullptr;
        EXPECT_EQ(backdrop->PassKeyDown(handled, key), 0);
        app.m_aKeysDown.clear();
        return handled == table;
    }

    CTableWidget* table = nullptr;
    CTableLog log;
};

TEST_F(CTableWidgetTest, ALoneColumnFollowsTheWidgetWhileItsCellsKeepTheirSetWidth)
{
    // Without the shadow the overlay holds text alone, so an alpha of exactly 0 can be expected
    // right beside it.
    ASSERT_EQ(table->SetUseTextShadow(0, 0), 0);
    Rows(1);
    ASSERT_EQ(table->SetCellText(0, 0, gCString(u"WWWWWWWWWWWWWWW"), 0), 0);
    // 12 points: each character a box of 5 of its 6 pixels, from x 8.
    EXPECT_EQ(tabletest::AlphaOf(table->Overlay(), 60, 4), 255u);
    EXPECT_EQ(table->GetColumnWidth(0), 100);
    // From here two widths differ: GetColumnWidth still reports the widget's 100, while hits and
    // drawing use 40, so x 39 is the last that hits.
    ASSERT_EQ(table->SetColumnWidth(0, 40, 0), 0);
    EXPECT_EQ(table->GetColumnWidth(0), 100);
    EXPECT_EQ(table->ColumnAtXPos(99), -1) << "hits follow the set width";
    EXPECT_EQ(table->ColumnAtXPos(39), 0);
    // Drawn 40 wide: a content image of 32 from x 8.
    EXPECT_EQ(tabletest::AlphaOf(table->Overlay(), 38, 4), 255u);
    // Steps of 7 over characters 6 pixels apart land on another part of the character each time,
    // so leftover text could not hide in the gaps.
    for (int32_t x = 40; x < 100; x += 7)
        EXPECT_EQ(tabletest::AlphaOf(table->Overlay(), x, 4), 0u) << x;
    ASSERT_EQ(table->SetSize(120, 80, 0), 0);
    EXPECT_EQ(table->GetColumnWidth(0), 120);
}

TEST_F(CTableWidgetTest, AddColumnOnANewTableGivesTheDefaultColumnAndOneAtZero)
{
    // A table that was never sized has a default column 0 pixels wide. It covers no x, which is
    // why the added column starts at 0 and takes the hit there.
    CTableWidget fresh;
    ASSERT_EQ(fresh.AddColumn(50, 1, 0), 0);
    EXPECT_EQ(fresh.GetColumnCount(), 2);
    EXPECT_EQ(fresh.GetColumnWidth(0), 0);
    EXPECT_EQ(fresh.ColumnLeft(1), 0);
    EXPECT_EQ(fresh.GetColumnWidth(1), 50);
    EXPECT_EQ(fresh.ColumnAtXPos(0), 1);
    EXPECT_EQ(fresh.ColumnAtXPos(50), -1);
    // A third column follows the second; a width change moves it.
    ASSERT_EQ(fresh.AddColumn(30, 0, 0), 0);
    EXPECT_EQ(fresh.ColumnLeft(2), 50);
    // Left edges are sums of the widths before them: 0 + 50 puts column 2 at 50, and 0 + 20 moves
    // it to 20.
    ASSERT_EQ(fresh.SetColumnWidth(1, 20, 0), 0);
    EXPECT_EQ(fresh.ColumnLeft(2), 20);
    // AddColumn's second argument is 1 for text and 0 for pictures, the reverse of what
    // GetColumnIsImage answers.
    EXPECT_EQ(fresh.GetColumnIsImage(2), 1);
}

TEST_F(CTableWidgetTest, AClickSelectsNotifiesWithTheCellAndBelowTheRowsUnselectsAll)
{
    Rows(3);
    log.m_aSeen.clear();
    // y 20 / 16 is row 1. The target hears of the click before the selection changes and again
    // after it.
    ASSERT_EQ(Click(5, 20), 0);
    EXPECT_EQ(Selected(), std::vector<long>{1});
    ASSERT_EQ(log.m_aSeen.size(), 3u);
    EXPECT_EQ(log.m_aSeen[0].id, msgTableCellClicking);
    EXPECT_EQ(log.m_aSeen[0].row, 1);
    EXPECT_EQ(log.m_aSeen[0].column, 0);
    EXPECT_EQ(log.m_aSeen[0].sender, table);
    EXPECT_EQ(log.m_aSeen[1].id, msgTableSelectionChanged);
    EXPECT_EQ(log.m_aSeen[2].id, msgTableCellClicked);
    EXPECT_EQ(log.m_aSeen[2].row, 1);

    log.m_aSeen.clear();
    ASSERT_EQ(Click(5, 70), 0);
    EXPECT_TRUE(Selected().empty());
    ASSERT_EQ(log.m_aSeen.size(), 2u);
    EXPECT_EQ(log.m_aSeen[0].id, msgTableCellClicking);
    // 70 / 16 gives row 4 although only rows 0 to 2 exist. The first notification carries the
    // place clicked, so its receiver must check the row; no clicked notification follows.
    EXPECT_EQ(log.m_aSeen[0].row, 4);
    EXPECT_EQ(log.m_aSeen[1].id, msgTableSelectionChanged);

    // Through ProcessData when the owner asks for it.
    table->m_fNotifyByProcessData = 1;
    log.m_aSeen.clear();
    ASSERT_EQ(Click(5, 40), 0);
    ASSERT_FALSE(log.m_aSeen.empty());
    EXPECT_TRUE(log.m_aSeen.back().byProcessData);
    EXPECT_EQ(log.m_aSeen.back().row, 2);
}

TEST_F(CTableWidgetTest, ControlClickTogglesOneRowWithMultiSelectAndSelectsOneWithout)
{
    Rows(3);
    // The first argument is the state to set: 1 selects every row, 0 unselects them.
    ASSERT_EQ(table->SelectAllRows(1, 0), 0);
    ASSERT_EQ(Click(5, 20, true), 0);
    EXPECT_EQ(Selected(), (std::vector<long>{0, 2}));
    ASSERT_EQ(Click(5, 20, true), 0);
    EXPECT_EQ(Selected(), (std::vector<long>{0, 1, 2}));
    // This leaves row 0, the first selected, so the next command click has a selection to replace:
    // the result is row 2 alone, not rows 0 and 2.
    ASSERT_EQ(table->SetMultiSelect(0, 0), 0);
    ASSERT_EQ(Click(5, 40, true), 0);
    EXPECT_EQ(Selected(), std::vector<long>{2});
}

TEST_F(CTableWidgetTest, ATargetRefusingTheClickStopsIt)
{
    const struct
    {
        long answer;
        long result;
    } cases[] = {{2, 0}, {7, 7}};
    // Either answer to the clicking notification ends the click before any row is selected. 2 is a
    // plain refusal and comes back as 0, while 7 is passed on to the caller as a failure.
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.answer);
        Rows(2);
        log.m_aSeen.clear();
        log.m_aAnswer[msgTableCellClicking] = c.answer;
        EXPECT_EQ(Click(5, 5), c.result);
        EXPECT_TRUE(Selected().empty());
        EXPECT_EQ(log.m_aSeen.size(), 1u);
        // Rows counts from index 0, so the next case needs the table empty again.
        ASSERT_EQ(table->Clear(0), 0);
    }
}

TEST_F(CTableWidgetTest, MovementKeysSelectFromTheFirstSelectedRow)
{
    // Keys reach the table only while it has the focus.
    ASSERT_EQ(table->SetFocus(1), 0);
    Rows(20);
    const struct
    {
        long from; // -1: nothing selected
        uint32_t key;
        long to;
        bool notified;
    } cases[] = {
        {-1, kDown, 1, true},    {2, kUp, 1, true},     {0, kUp, 0, false},      {19, kDown, 19, false},
        {3, kPageDown, 7, true}, {7, kPageUp, 3, true}, {5, kHome, 0, true},     {5, kEnd, 19, true},
        {-1, kLeft, 0, true},    {4, kLeft, 4, false},  {17, kPageDown, 19, true},
    };
    for (const auto& c : cases)
    {
        // Row and key in one number: page down from row 3 shows as 3007.
        SCOPED_TRACE(c.from * 1000 + long(c.key & 0xF));
        ASSERT_EQ(table->SelectAllRows(0, 0), 0);
        if (c.from >= 0)
        {
            ASSERT_EQ(table->SelectRow(c.from, 0), 0);
        }
        // Cleared after the starting row is selected, so that only the key's own notification is
        // counted.
        log.m_aSeen.clear();
        // Movement is done but left for other widgets to see.
        EXPECT_FALSE(Key(c.key));
        EXPECT_EQ(Selected(), std::vector<long>{c.to});
        EXPECT_EQ(log.Count(msgTableSelectionChanged), c.notified ? 1 : 0);
        // The view follows the selection: End goes from row 5 to row 19, far outside the five rows
        // shown.
        EXPECT_TRUE(table->IsRowVisible(c.to));
    }
}

TEST_F(CTableWidgetTest, ReturnActivatesEverySelectedRowAsTheKeyDownPathDeliversIt)
{
    ASSERT_EQ(table->SetFocus(1), 0);
    // No main window: the table's own window tells it has the keys.
    ASSERT_EQ(CAppBase::m_pMainWnd, nullptr);
    Rows(4);
    ASSERT_EQ(table->SelectRow(1, 0), 0);
    ASSERT_EQ(table->SelectRow(3, 0), 0);
    for (uint32_t key : {13u, 136u})
    {
        SCOPED_TRACE(key);
        log.m_aSeen.clear();
        EXPECT_TRUE(Key(key));
        // Two selected rows with two notifications each, clicking then clicked. The selection
        // itself does not change, so nothing is sent about it.
        ASSERT_EQ(log.m_aSeen.size(), 4u);
        EXPECT_EQ(log.m_aSeen[0].id, msgTableCellClicking);
        EXPECT_EQ(log.m_aSeen[1].id, msgTableCellClicked);
        EXPECT_EQ(log.m_aSeen[1].row, 1);
        EXPECT_EQ(log.m_aSeen[3].row, 3);
        EXPECT_EQ(log.m_aSeen[3].column, 0);
    }
    // Command-A selects all; without multi-select it is taken and ignored.
    EXPECT_TRUE(Key('a', true));
    EXPECT_EQ(Selected().size(), 4u);
    ASSERT_EQ(table->SetMultiSelect(0, 0), 0);
    EXPECT_TRUE(Key('A', true));
    // Switching multi-select off had already cut the four rows to the first, and the ignored key
    // leaves that one.
    EXPECT_EQ(Selected(), std::vector<long>{0});
    EXPECT_FALSE(Key('q', true));

    // Not focused: nothing.
    auto* other = new CTestWidget(0, gCRect(0, 90, 10, 100));
    ASSERT_EQ(backdrop->AddChild(other, 0), 0);
    ASSERT_EQ(other->SetFocus(1), 0);
    log.m_aSeen.clear();
    EXPECT_FALSE(Key(13));
    EXPECT_TRUE(log.m_aSeen.empty());
}

TEST_F(CTableWidgetTest, ScrollingToAFractionRoundsHalfAwayFromZero)
{
    const struct
    {
        long rows;
        int32_t height;
        double fraction;
        long offset;
    } cases[] = {
        {100, 400, 0.5, 600}, {10, 79, 0.5, 41}, {10, 79, -1.0, 0}, {10, 79, 2.0, 81}, {3, 79, 0.5, 0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.height * 1000 + c.rows);
        ASSERT_EQ(table->Clear(0), 0);
        ASSERT_EQ(table->SetSize(100, c.height, 0), 0);
        Rows(c.rows);
        log.m_aSeen.clear();
        ASSERT_EQ(table->VScroll(c.fraction, -1, 1), 0);
        EXPECT_EQ(table->AbsYOffset(), c.offset);
        // One notification is sent for each call, also where the offset ends at 0.
        EXPECT_EQ(log.Count(msgTableScrolled), 1);
    }
}

TEST_F(CTableWidgetTest, PagesKeepOneRowOfOverlapAndTheGripAnswersWithoutRows)
{
    // With no rows there is nothing to divide by: the grip fills its whole track and stands at the
    // start.
    EXPECT_EQ(table->GetVScrollGripSize(-1), 1.0);
    EXPECT_EQ(table->GetVScrollPos(-1), 0.0);
    EXPECT_EQ(table->CalcGripHeight(50), 50);
    Rows(20);
    // A page is 5 − 1 = 4 rows, 64 pixels. One line more makes 80, and a page back leaves 16.
    ASSERT_EQ(table->VScrollDownOnePage(0), 0);
    EXPECT_EQ(table->AbsYOffset(), 64);
    ASSERT_EQ(table->VScrollDownOneLine(0), 0);
    EXPECT_EQ(table->AbsYOffset(), 80);
    ASSERT_EQ(table->VScrollUpOnePage(0), 0);
    EXPECT_EQ(table->AbsYOffset(), 16);
    ASSERT_EQ(table->VScrollToBottom(), 0);
    // 20 rows are 320 high, and less the view of 80 that leaves 240. The grip takes the same share
    // of its track, 100 × 80 / 320 = 25, so at the bottom it starts at 75.
    EXPECT_EQ(table->AbsYOffset(), 240);
    EXPECT_EQ(table->CalcGripHeight(100), 25);
    EXPECT_EQ(table->CalcGripYPos(100, 25), 75);
    EXPECT_EQ(table->GetVScrollGripSize(-1), 1.0);
    // The view moves no further than needed. Row 2 lies above it and is put at the top, 2 × 16 =
    // 32; row 10 lies below and is put at the bottom, 11 × 16 − 80 = 96.
    ASSERT_EQ(table->EnsureRowVisible(2, 0), 0);
    EXPECT_EQ(table->AbsYOffset(), 32);
    ASSERT_EQ(table->EnsureRowVisible(10, 0), 0);
    EXPECT_EQ(table->AbsYOffset(), 96);
}

TEST_F(CTableWidgetTest, RemovingRowsAtTheBottomPullsTheOffsetUpToWhatRemains)
{
    Rows(10);
    ASSERT_EQ(table->VScrollToBottom(), 0);
    ASSERT_EQ(table->AbsYOffset(), 80);
    // Rows left → offset: down to the largest offset, then 0 once the rows
    // fit, so that no row stays above a view that cannot scroll back.
    const long expected[] = {64, 48, 32, 16, 0, 0, 0};
    for (long k = 0; k < 7; ++k)
    {
        SCOPED_TRACE(k);
        // The last row goes each time. With nine rows left the largest offset is 144 − 80 = 64;
        // with five it is 0.
        ASSERT_EQ(table->RemoveRow(table->GetRowCount() - 1, 0), 0);
        EXPECT_EQ(table->AbsYOffset(), expected[k]);
        // RowTop is measured from the top of the view, so it is the offset negated for row 0.
        EXPECT_EQ(table->RowTop(0), -expected[k]);
    }
}

TEST_F(CTableWidgetTest, SwitchingMultiSelectOffKeepsTheFirstSelectedRow)
{
    Rows(7);
    ASSERT_EQ(table->SelectRow(2, 0), 0);
    ASSERT_EQ(table->SelectRow(5, 0), 0);
    ASSERT_EQ(table->SetMultiSelect(0, 0), 0);
    EXPECT_EQ(Selected(), std::vector<long>{2});
    // Without multi-select, selecting a row replaces the one selected before.
    ASSERT_EQ(table->SelectRow(4, 0), 0);
    EXPECT_EQ(Selected(), std::vector<long>{4});
}

// The IDs of the rows, top to bottom.
std::vector<uint32_t> Order(CTableWidget& table)
{
    // An ID stays with its row when rows move, so the list shows the order a sort made.
    std::vector<uint32_t> ids;
    for (long k = 0; k < table.GetRowCount(); ++k)
        ids.push_back(table.GetRowID(k));
    return ids;
}

TEST_F(CTableWidgetTest, SortingPutsCellsWithoutTextLastAscendingAndFirstDescending)
{
    // Row IDs 0..4; row 2 never gets text.
    const char16_t* texts[] = {u"b", u"A", nullptr, u"c", u"a2"};
    Rows(5);
    for (long k = 0; k < 5; ++k)
        if (texts[k])
        {
            ASSERT_EQ(table->SetCellText(k, 0, gCString(texts[k]), 0), 0);
        }
    // The arguments are column, numeric and ascending. "A", "a2", "b", "c" are rows 1, 4, 0, 3,
    // with the empty row 2 behind them; descending is the exact reverse, which brings row 2 to the
    // front.
    ASSERT_EQ(table->Sort(0, 0, 1, 0), 0);
    EXPECT_EQ(Order(*table), (std::vector<uint32_t>{1, 4, 0, 3, 2}));
    EXPECT_EQ(table->SortColumn(), 0);
    ASSERT_EQ(table->Sort(0, 0, 0, 0), 0);
    EXPECT_EQ(Order(*table), (std::vector<uint32_t>{2, 3, 0, 4, 1}));
    EXPECT_EQ(table->SortAscending(), 0);
}

TEST_F(CTableWidgetTest, TheNumericSortReadsNumbersWithAPoint)
{
    // "1,5" reads as 1 whatever the user's locale; a text without a number
    // is 0; a never-set cell comes after every number.
    const char16_t* texts[] = {u"10", u"9", nullptr, u" 2.5e0x", u"abc", u"1,5", u"1.25", u"-3"};
    Rows(8);
    for (long k = 0; k < 8; ++k)
        if (texts[k])
        {
            ASSERT_EQ(table->SetCellText(k, 0, gCString(texts[k]), 0), 0);
        }
    // The values are −3, 0 for "abc", 1 for "1,5", 1.25, 2.5, 9 and 10. Leading space and trailing
    // letters do not matter in " 2.5e0x". Compared as text, "10" would come before "9".
    ASSERT_EQ(table->Sort(0, 1, 1, 0), 0);
    EXPECT_EQ(Order(*table), (std::vector<uint32_t>{7, 4, 5, 6, 3, 1, 0, 2}));
    ASSERT_EQ(table->Sort(0, 1, 0, 0), 0);
    EXPECT_EQ(Order(*table), (std::vector<uint32_t>{2, 0, 1, 3, 6, 5, 4, 7}));
}

TEST_F(CTableWidgetTest, CellsOfTheWrongKindAreRefusedAndRowsOutsideAnswerOne)
{
    Rows(2);
    ASSERT_EQ(table->AddColumn(40, 0, 0), 0);
    // Column 0 holds text and the added column pictures; a cell of the other kind is refused with
    // 6 and left as it was.
    EXPECT_EQ(table->SetCellImage(0, 0, nullptr, 0), 6);
    CImage* picture = tabletest::Picture(4, 4, 0xFFFF0000u);
    EXPECT_EQ(table->SetCellText(0, 1, gCString(u"x"), 0), 6);
    // The table keeps this very picture, not a copy, and frees it later, so the test must not
    // delete it.
    ASSERT_EQ(table->SetCellImage(0, 1, picture, 0), 0);
    EXPECT_EQ(table->GetCellImage(0, 1), picture);
    // Null has two meanings here: a picture cell has no text to give, and neither has a text cell
    // that was never set.
    EXPECT_EQ(table->GetCellText(0, 1), nullptr);
    EXPECT_EQ(table->GetCellText(1, 0), nullptr);
    ASSERT_EQ(table->SetCellText(1, 0, gCString(u"hi"), 0), 0);
    EXPECT_EQ(std::u16string(table->GetCellText(1, 0)), u"hi");
    CPixel colour;
    // 2 and −1 lie just outside the valid rows 0 and 1, one on each side.
    EXPECT_EQ(table->SetRowTextColour(2, CPixel(0xFF00FF00u), 0), 1);
    EXPECT_EQ(table->RowTextColour(-1, colour), 1);
    ASSERT_EQ(table->SetRowTextColour(1, CPixel(0xFF00FF00u), 0), 0);
    ASSERT_EQ(table->RowTextColour(1, colour), 0);
    EXPECT_EQ(colour.Value(), 0xFF00FF00u);
    EXPECT_EQ(table->FindRowByID(1), 1);
    EXPECT_EQ(table->FindRowByID(9), -1);
    // Turning the picture column into text frees the picture (ASan sees a
    // leak or a double free otherwise).
    ASSERT_EQ(table->SetColumnIsImage(1, 0, 0), 0);
    EXPECT_EQ(table->GetCellText(0, 1), nullptr);
}

TEST_F(CTableWidgetTest, RowAndColumnChangesNotifyTheOwner)
{
    Rows(1);
    EXPECT_EQ(log.Count(msgTableRowsChanged), 1);
    // Inserting a row and changing the row height each count as one change of the rows, which
    // brings the count from 1 to 3.
    ASSERT_EQ(table->InsertRow(0, 1), 0);
    ASSERT_EQ(table->SetRowHeight(20, 0), 0);
    EXPECT_EQ(log.Count(msgTableRowsChanged), 3);
    ASSERT_EQ(table->AddColumn(10, 1, 0), 0);
    EXPECT_EQ(log.Count(msgTableColumnsChanged), 1);
    // A new size alters both the rows in view and the lone width to be shared, so each kind of
    // notification goes out once.
    ASSERT_EQ(table->SetSize(90, 60, 0), 0);
    EXPECT_EQ(log.Count(msgTableRowsChanged), 4);
    EXPECT_EQ(log.Count(msgTableColumnsChanged), 2);
    ASSERT_EQ(table->Clear(0), 0);
    EXPECT_EQ(log.Count(msgTableScrolled), 1);
    // An owner's failure comes back from the operation that sent it.
    log.m_aAnswer[msgTableRowsChanged] = 9;
    // The target's answer to the notification becomes the result of AddRow, so a result other than
    // 0 need not come from the table itself.
    EXPECT_EQ(table->AddRow(0), 9);
}

TEST_F(CTableWidgetTest, TheRowUnderThePointerIsHighlightedAndTheWheelScrollsByLines)
{
    Rows(20);
    ASSERT_EQ(backdrop->SetWidgetRolloverEnabled(1), 0);
    ASSERT_EQ(table->SetAutoRollover(1, 0), 0);
    // The window is at (100, 50); the table at (10, 10) in it: row 2.
    app.m_ptCursor = gCPoint(100 + 10 + 5, 50 + 10 + 40);
    ASSERT_EQ(backdrop->PassRolloverTest(), 0);
    ASSERT_EQ(backdrop->WidgetRollover(), table);
    // The highlighted row is worked out in Heartbeat, not when the pointer moves.
    ASSERT_EQ(table->Heartbeat(), 0);
    EXPECT_EQ(table->RolloverRow(), 2);
    // Changing the colour forgets the highlighted row, so another Heartbeat is needed before
    // anything is drawn with it.
    ASSERT_EQ(table->SetRolloverColour(CPixel(0xFF00FF00u), 0), 0);
    EXPECT_EQ(table->RolloverRow(), CTableWidget::kNoRow);
    ASSERT_EQ(table->Heartbeat(), 0);
    ASSERT_EQ(table->SetUsingDividers(0, 0), 0);
    CImage image(100, 80, 0);
    ASSERT_EQ(table->RenderArea(gCRect(0, 0, 100, 80), &image, 255), 0);
    // Row 2 covers y 32 to 47 and has the highlight; y 20 is in row 1 and keeps its own colour.
    EXPECT_EQ(tabletest::PixelOf(image, 50, 40), 0xFF00FF00u);
    EXPECT_EQ(tabletest::PixelOf(image, 50, 20), 0xFFFFFFFFu);

    // Wheel towards the user (negative) scrolls down four rows.
    gCPoint at(10 + 5, 10 + 5);
    CWidget* handled = nullptr;
    // One wheel step is four rows, 4 × 16 = 64 pixels, and the step back returns to 0.
    ASSERT_EQ(backdrop->PassMouseWheel(handled, gCPoint(0, -1), at), 0);
    EXPECT_EQ(handled, table);
    EXPECT_EQ(table->AbsYOffset(), 64);
    handled = nullptr;
    ASSERT_EQ(backdrop->PassMouseWheel(handled, gCPoint(0, 1), at), 0);
    EXPECT_EQ(table->AbsYOffset(), 0);
    // Off: the highlight goes.
    ASSERT_EQ(table->SetAutoRollover(0, 0), 0);
    EXPECT_EQ(table->RolloverRow(), CTableWidget::kNoRow);
}

// Every row holds exactly one cell, colour and ID per column.
bool CellsMatchColumns(CTableWidget& table)
{
    for (long k = 0; k < table.GetRowCount(); ++k)
    {
        const CTableWidget::CRowData* row = table.Row(k);
        // A row keeps its cells, texts and IDs in separate arrays indexed by column, so one that
        // is too short would be read past its end.
        if (row->m_apCell.GetSize() != table.GetColumnCount() || row->m_apxText.GetSize() != table.GetColumnCount() ||
            row->m_anCellID.GetSize() != table.GetColumnCount())
            return false;
    }
    return true;
}

TEST(CTableWidgetMemory, AnOperationThatRunsOutOfMemoryAnswersFiveAndLeavesEveryRowWhole)
{
    // The table is not shown (no size), so only the model allocates.
    const struct
    {
        const char* name;
        // Lambdas without captures convert to plain function pointers, so the cases need no
        // allocating wrapper.
        long (*operation)(CTableWidget&);
        long rowsAfter;
        long columnsAfter;
    } cases[] = {
        {"AddRow", [](CTableWidget& t) { return t.AddRow(0); }, 4, 1},
        {"InsertRow", [](CTableWidget& t) { return t.InsertRow(1, 0); }, 4, 1},
        {"AddColumn", [](CTableWidget& t) { return t.AddColumn(20, 1, 0); }, 3, 2},
        {"SetCellText", [](CTableWidget& t) { return t.SetCellText(2, 0, gCString(u"longer than before"), 0); }, 3, 1},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The budget grows by one until the operation gets through without a refusal, so each of
        // its allocations fails in some round. The expected counts of the case apply to that last
        // round only.
        for (long budget = 0;; ++budget)
        {
            // A new table for each budget, because a failed AddColumn may leave its column behind.
            CTableWidget table;
            for (long k = 0; k < 3; ++k)
            {
                ASSERT_EQ(table.AddRow(0), 0);
                ASSERT_EQ(table.SetCellText(k, 0, gCString(u"cell"), 0), 0);
            }
            long r = 0;
            bool refused = false;
            {
                // The failure lasts only for this block. The checks below allocate strings of
                // their own and must not be refused.
                CFailingMemoryAfter failing(budget, false);
                r = c.operation(table);
                refused = CFailingMemoryAfter::Refused();
            }
            EXPECT_TRUE(CellsMatchColumns(table)) << budget;
            if (!refused)
            {
                EXPECT_EQ(r, 0);
                EXPECT_EQ(table.GetRowCount(), c.rowsAfter);
                EXPECT_EQ(table.GetColumnCount(), c.columnsAfter);
                break;
            }
            // A column whose scratch images could not be made stays, with
            // a cell in every row; a row or text that could not be made is
            // not there.
            EXPECT_EQ(r, 5) << budget;
            EXPECT_EQ(table.GetRowCount(), 3) << budget;
            // A failed change of text leaves the old text readable, not an empty cell.
            EXPECT_EQ(std::u16string(table.GetCellText(2, 0)), u"cell") << budget;
            // Ends the test if refusals never stop, which would otherwise loop for ever.
            ASSERT_LT(budget, 100);
        }
    }
}

TEST_F(CTableWidgetTest, ARowHeightOfZeroOrLessIsRefusedByTheScratchImagesAndDividesNothing)
{
    Rows(5);
    for (long height : {0L, -16L})
    {
        SCOPED_TRACE(height);
        // The answer is 5, as when memory runs out, yet the height is kept, as the failing SetSize
        // below shows. The calls between them therefore run with a height of 0 and then −16.
        EXPECT_EQ(table->SetRowHeight(height, 0), 5);
        // Every place that divides by the row height still answers.
        EXPECT_EQ(Click(5, 30), 0);
        EXPECT_FALSE(Key(kDown));
        EXPECT_EQ(table->VScrollDownOnePage(0), 0);
        EXPECT_EQ(table->AbsYOffset(), 0);
        EXPECT_EQ(table->GetVScrollGripSize(-1), 1.0);
        CImage image(100, 80, 0);
        EXPECT_EQ(table->RenderArea(gCRect(0, 0, 100, 80), &image, 255), 0);
        // The width is 90 in the first round and 74 in the second, so the size changes each time.
        EXPECT_EQ(table->SetSize(90 + height, 70, 0), 5) << "no scratch image has no height";
    }
    // A valid height makes the table usable again without rebuilding its rows: 40 / 16 is row 2.
    EXPECT_EQ(table->SetRowHeight(16, 0), 0);
    EXPECT_EQ(table->RowAtYPos(40), 2);
}

} // namespace tablewidgettest
