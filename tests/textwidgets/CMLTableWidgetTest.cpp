// The multi-line table: row heights from wrapped text, per-row colours,
// positions over rows of their own heights, and scrolling that moves the
// rendered overlay.
#include <vector>

#include "CMLTableWidget.h"
#include "TableTestSupport.h"
#include "TextWidgetTestSupport.h"

using tabletest::PixelOf;

namespace
{
// Counts the cells rendered, to tell a moved overlay from a re-rendered one.
class CCountingMLTable : public CMLTableWidget
{
public:
    // Counts the call before handing it to the base class unchanged, so the count holds cells
    // asked for, whatever the base returns.
    long RenderCell(long row, long column, const gCRect& clip) override
    {
        ++m_nRendered;
        return CMLTableWidget::RenderCell(row, column, clip);
    }
    long m_nRendered = 0;
};
} // namespace

// Puts a table of 120 by 80 at (10, 10) of the backdrop, so 80 is the view height in every scroll
// limit below. The tests add rows themselves, but column 0 is usable without any AddColumn.
class CMLTableWidgetTest : public CTextWidgetFixture
{
protected:
    void SetUp() override
    {
        CTextWidgetFixture::SetUp();
        table = new CCountingMLTable;
        ASSERT_EQ(backdrop->AddChild(table, 0), 0);
        ASSERT_EQ(table->SetVisibility(1, 0), 0);
        ASSERT_EQ(table->SetPosition(10, 10, 0), 0);
        ASSERT_EQ(table->SetSize(120, 80, 0), 0);
        // Set last, after the table has been placed and sized, so that the log is the target only
        // for what the test itself does.
        table->m_pTarget = &log;
    }
    // A failed ASSERT here leaves only this helper; the calling test goes on with fewer rows.
    void Rows(long n)
    {
        for (long k = 0; k < n; ++k)
            ASSERT_EQ(table->AddRow(0), 0);
    }

    // Handed to the backdrop by AddChild in SetUp; the fixture itself never deletes it.
    CCountingMLTable* table = nullptr;
    CTableLog log;
};

TEST_F(CMLTableWidgetTest, ARowWithoutTextIsTheRowHeightAndItsBuffers)
{
    Rows(3);
    // An empty string must count as no text: row 1 has to come out as high as its neighbours,
    // which were never given any.
    ASSERT_EQ(table->SetCellText(1, 0, gCString(u""), 0), 0);
    for (long row = 0; row < 3; ++row)
    {
        EXPECT_EQ(table->RowHeight(row), table->GetRowHeight());
        // The 8 pixels are the buffers above and below the text, which RowTotalHeight includes and
        // RowHeight leaves out.
        EXPECT_EQ(table->RowTotalHeight(row), table->GetRowHeight() + 8);
    }
    // Row -1 asks for the sum over all rows.
    EXPECT_EQ(table->RowHeightSum(-1), 3 * (table->GetRowHeight() + 8));
    EXPECT_EQ(table->RowTop(2), 2 * (table->GetRowHeight() + 8));
    // Three rows end at index 2; an index past them answers 0 instead of failing.
    EXPECT_EQ(table->RowHeight(3), 0);
    EXPECT_EQ(table->TypeID(), 0x6D6C7462u);
}

TEST_F(CMLTableWidgetTest, LongTextWrapsInANarrowColumnAndWideningShrinksTheRow)
{
    Rows(2);
    ASSERT_EQ(table->SetColumnWidth(0, 40, 0), 0);
    // Twelve words of four characters: many lines in 32 pixels.
    ASSERT_EQ(table->SetCellText(0, 0, gCString(u"abcd abcd abcd abcd abcd abcd abcd abcd"), 0), 0);
    const long narrow = table->RowHeight(0);
    EXPECT_GT(narrow, table->GetRowHeight());
    EXPECT_EQ(table->RowHeight(1), table->GetRowHeight());
    EXPECT_EQ(table->RowTop(1), narrow + 8);

    // The text is not set again: the new width alone must wrap it anew and move the row below up.
    ASSERT_EQ(table->SetColumnWidth(0, 400, 0), 0);
    const long wide = table->RowHeight(0);
    EXPECT_LT(wide, narrow);
    EXPECT_EQ(table->RowTop(1), wide + 8);
}

TEST_F(CMLTableWidgetTest, TextWithoutAFontIsAFailureNotARowHeight)
{
    Rows(2);
    fonts.SetNoFonts(true);
    // Other calls here answer 0 for success; this 24 is the failure passed back, not a height.
    // Both rows must then still have the plain row height.
    EXPECT_EQ(table->SetCellText(0, 0, gCString(u"abcd"), 0), 24);
    EXPECT_EQ(table->RowHeight(0), table->GetRowHeight());
    EXPECT_EQ(table->RowHeight(1), table->GetRowHeight());
}

TEST_F(CMLTableWidgetTest, InsertingARowKeepsTheOtherColoursAndColoursTheNewOneByItsIndex)
{
    constexpr uint32_t kAlt = 0xFF00FF00u, kClient = 0xFFFFFFFFu;
    ASSERT_EQ(table->SetAltRowColour(CPixel(kAlt), 0), 0);
    Rows(3);
    ASSERT_EQ(table->InsertRow(1, 0), 0);
    // Even indexes get the alternate colour, so the rows start as alt, client, alt. The new row 1
    // is odd and gets client; the old rows 1 and 2 move to 2 and 3 with their colours, which
    // leaves two client rows together.
    const uint32_t expected[] = {kAlt, kClient, kClient, kAlt};
    ASSERT_EQ(table->GetRowCount(), 4);
    for (long row = 0; row < 4; ++row)
        EXPECT_EQ(table->RowBackColour(row).Value(), expected[row]) << "row " << row;
    ASSERT_EQ(table->InsertRow(0, 0), 0);
    // The new row 0 is even, hence alt; the old row 0 is now row 1 and stays alt, although an odd
    // index would give client.
    EXPECT_EQ(table->RowBackColour(0).Value(), kAlt);
    EXPECT_EQ(table->RowBackColour(1).Value(), kAlt);
}

TEST_F(CMLTableWidgetTest, ANewRowTextColourShowsOnlyOnceTheRowIsRenderedAgain)
{
    // Without the shadow the sampled pixel is the pure text colour, so it can be compared exactly.
    ASSERT_EQ(table->SetUseTextShadow(0, 0), 0);
    Rows(1);
    ASSERT_EQ(table->SetCellText(0, 0, gCString(u"WWWW"), 0), 0);
    // The headless face draws each character as a box: a point inside the
    // first one, past the edge buffer and the top buffer.
    const int32_t x = 8 + 2, y = 4 + 6;
    EXPECT_EQ(PixelOf(table->Overlay(), x, y), 0xFF000000u);
    ASSERT_EQ(table->SetRowTextColour(0, CPixel(0xFFFF0000u), 0), 0);
    // Setting the colour only stores it; the overlay keeps the black text until RebuildRow draws
    // the row again.
    EXPECT_EQ(PixelOf(table->Overlay(), x, y), 0xFF000000u);
    ASSERT_EQ(table->RebuildRow(0, 0), 0);
    EXPECT_EQ(PixelOf(table->Overlay(), x, y), 0xFFFF0000u);
}

TEST_F(CMLTableWidgetTest, TextCellsCastTheirShadowToTheLowerRight)
{
    Rows(1);
    ASSERT_EQ(table->SetCellText(0, 0, gCString(u"W"), 0), 0);
    // The glyph's box starts past the edge buffer and the top buffer.
    EXPECT_EQ(PixelOf(table->Overlay(), 10, 8), 0xFF000000u);
    // Samples at equal distance from x 10 on both sides: the shadow must be partly transparent on
    // the right and weaker on the left. Above the glyph, at y 2, nothing may be drawn.
    const uint32_t right = tabletest::AlphaOf(table->Overlay(), 13, 8);
    const uint32_t left = tabletest::AlphaOf(table->Overlay(), 7, 8);
    EXPECT_GT(right, 0u);
    EXPECT_LT(right, 255u);
    EXPECT_GT(right, left);
    EXPECT_EQ(tabletest::AlphaOf(table->Overlay(), 10, 2), 0u);
}

TEST_F(CMLTableWidgetTest, RowAtYPosAnswersTheRowCountBelowTheRowsAndMinusOneAbove)
{
    Rows(3);
    const long h = table->RowTotalHeight(0);
    const struct
    {
        long y;
        long row;
    } cases[] = {{0, 0}, {h - 1, 0}, {h, 1}, {3 * h - 1, 2}, {3 * h, 3}, {1000, 3}, {-1, -1}};
    for (const auto& c : cases)
        EXPECT_EQ(table->RowAtYPos(c.y), c.row) << "y " << c.y;
}

TEST_F(CMLTableWidgetTest, ScrollingClampsAndMovesTheOverlayInsteadOfRenderingItAgain)
{
    ASSERT_EQ(table->SetUseTextShadow(0, 0), 0);
    Rows(10);
    for (long row = 0; row < 10; ++row)
        ASSERT_EQ(table->SetCellText(row, 0, gCString(row & 1 ? u"W W" : u"WWWW WW"), 0), 0);
    const long content = table->RowHeightSum(-1);
    ASSERT_GT(content, 80);

    const struct
    {
        long to;
        long expected;
    } cases[] = {{100000, content - 80}, {-5, 0}, {7, 7}};
    for (const auto& c : cases)
    {
        ASSERT_EQ(table->VScrollToPixelLocation(c.to, 0), 0);
        EXPECT_EQ(table->AbsYOffset(), c.expected) << "to " << c.to;
    }

    // The loop ended at offset 7; the comparison below needs a picture taken at 0.
    ASSERT_EQ(table->VScrollToPixelLocation(0, 0), 0);
    std::vector<uint32_t> before;
    for (int32_t y = 0; y < 80; ++y)
        before.push_back(PixelOf(table->Overlay(), 10, y));
    // Reset after the picture is taken, so that only the scroll by 4 is counted.
    table->m_nRendered = 0;
    ASSERT_EQ(table->VScrollToPixelLocation(4, 0), 0);
    // Only what the move uncovered at the bottom is rendered: one row.
    EXPECT_LE(table->m_nRendered, 1);
    // After a scroll by 4, line y shows what line y + 4 showed before; only 80 - 4 = 76 lines have
    // such a predecessor.
    for (int32_t y = 0; y < 76; ++y)
        ASSERT_EQ(PixelOf(table->Overlay(), 10, y), before[size_t(y) + 4]) << "y " << y;
    // The log is not cleared in this test, so the earlier scrolls count as well.
    EXPECT_GE(log.Count(0xF0100003u), 1);
}

TEST_F(CMLTableWidgetTest, RemovingTheLastRowKeepsTheOffsetWithinTheRowsOwnHeights)
{
    Rows(10);
    for (long row = 0; row < 10; ++row)
        ASSERT_EQ(table->SetCellText(row, 0, gCString(u"WWWW WWWW WWWW WWWW WWWW WWWW WWWW WWWW"), 0), 0);
    // The check further down needs rows taller than the least height; otherwise summing and
    // counting would give the same limit.
    ASSERT_GT(table->RowHeight(0), table->GetRowHeight());
    ASSERT_EQ(table->VScrollToPixelLocation(100000, 0), 0);
    ASSERT_EQ(table->RemoveRow(9, 0), 0);
    // Rows summed, not counted at the least row height.
    EXPECT_EQ(table->AbsYOffset(), table->RowHeightSum(-1) - 80);
    // The grip takes the view's share of the content, in whole pixels: 240 pixels of rows would
    // give 100 * 80 / 240 = 33.
    EXPECT_EQ(table->CalcGripHeight(100), 100 * 80 / table->RowHeightSum(-1));
}

TEST_F(CMLTableWidgetTest, EnsureRowVisibleAndFractionsScrollOverTheRowsHeights)
{
    Rows(10); // 24 pixels each: 240 in a view of 80
    const struct
    {
        long row;
        long offset;
    } cases[] = {{5, 144 - 80}, {0, 0}, {9, 240 - 80}, {2, 48}, {3, 48}};
    for (const auto& c : cases)
    {
        ASSERT_EQ(table->EnsureRowVisible(c.row, 0), 0);
        EXPECT_EQ(table->AbsYOffset(), c.offset) << "row " << c.row;
    }
    // The fraction is of the scrollable range, 240 - 80 = 160, not of the content: 0.5 gives 80,
    // and 2.0 is held at 160.
    ASSERT_EQ(table->VScroll(0.5f, 0), 0);
    EXPECT_EQ(table->AbsYOffset(), 80);
    ASSERT_EQ(table->VScroll(2.0f, 0), 0);
    EXPECT_EQ(table->AbsYOffset(), 160);
}

TEST_F(CMLTableWidgetTest, ANewRowHeightKeepsTheTopRowAtTheTop)
{
    Rows(10);
    ASSERT_EQ(table->VScrollToPixelLocation(3 * 24, 0), 0);
    ASSERT_EQ(table->SetRowHeight(20, 0), 0);
    EXPECT_EQ(table->RowTotalHeight(4), 28);
    // Row 3 began at 3 * 24 = 72 and now begins at 84; keeping the offset at 72 would show the end
    // of row 2.
    EXPECT_EQ(table->AbsYOffset(), 3 * 28);
    // The position counts from the top of the view, not of the content, so 0 finds the row
    // scrolled there.
    EXPECT_EQ(table->RowAtYPos(0), 3);
}

TEST_F(CMLTableWidgetTest, ForcingARowsHeightMovesTheRowsBelowAndTellsTheOwner)
{
    Rows(3);
    // Drops what adding the rows may have logged, so that exactly one message can be expected from
    // the forced height.
    log.m_aSeen.clear();
    ASSERT_EQ(table->ForceRowTotalHeight(0, 60, 0), 0);
    EXPECT_EQ(table->RowTotalHeight(0), 60);
    // The forced height includes the buffers, which leaves 60 - 8 = 52 for the text.
    EXPECT_EQ(table->RowHeight(0), 52);
    EXPECT_EQ(table->RowTop(1), 60);
    EXPECT_EQ(log.Count(0xF0100001u), 1);
    constexpr uint32_t kBack = 0xFF123456u;
    ASSERT_EQ(table->SetRowBackColour(1, CPixel(kBack), 0), 0);
    EXPECT_EQ(table->RowBackColour(1).Value(), kBack);
    // The row's band is drawn in its colour, its last line as the divider.
    CImage drawn(120, 80, 0);
    ASSERT_EQ(table->RenderArea(gCRect(0, 0, 120, 80), &drawn, 255), 0);
    EXPECT_EQ(PixelOf(drawn, 100, 61), kBack);
    EXPECT_EQ(PixelOf(drawn, 100, 58), 0xFFFFFFFFu);
    EXPECT_NE(PixelOf(drawn, 100, 59), 0xFFFFFFFFu);
}

TEST_F(CMLTableWidgetTest, TheRowUnderThePointerIsHighlightedByDefault)
{
    Rows(2);
    EXPECT_EQ(table->AutoRollover(), 1);
    ASSERT_EQ(backdrop->SetWidgetRolloverEnabled(1), 0);
    ASSERT_EQ(table->SetRolloverColour(CPixel(0xFF00FF00u), 0), 0);
    ASSERT_EQ(table->SetUsingDividers(0, 0), 0);
    // The window is at (100, 50), the table at (10, 10) in it: row 1 of 24.
    app.m_ptCursor = gCPoint(100 + 10 + 5, 50 + 10 + 30);
    // Makes the table the widget under the pointer; the row itself is only worked out by the
    // Heartbeat after it, which is needed again whenever the pointer moves.
    ASSERT_EQ(backdrop->PassRolloverTest(), 0);
    ASSERT_EQ(backdrop->WidgetRollover(), table);
    ASSERT_EQ(table->Heartbeat(), 0);
    EXPECT_EQ(table->RolloverRow(), 1);
    CImage image(120, 80, 0);
    ASSERT_EQ(table->RenderArea(gCRect(0, 0, 120, 80), &image, 255), 0);
    EXPECT_EQ(PixelOf(image, 60, 30), 0xFF00FF00u);
    EXPECT_EQ(PixelOf(image, 60, 10), 0xFFFFFFFFu);
    // Below the rows the pointer is over no row of the table.
    app.m_ptCursor = gCPoint(100 + 10 + 5, 50 + 10 + 70);
    ASSERT_EQ(table->Heartbeat(), 0);
    // Two rows end at 48 and the pointer is at 70, so the answer is the row count. No row has that
    // index, hence no highlight is drawn.
    EXPECT_EQ(table->RolloverRow(), 2);
    ASSERT_EQ(table->RenderArea(gCRect(0, 0, 120, 80), &image, 255), 0);
    EXPECT_EQ(PixelOf(image, 60, 30), table->RowBackColour(1).Value());
    ASSERT_EQ(table->SetAutoRollover(0, 0), 0);
    // Switching the feature off resets the row at once, without a Heartbeat, and to kNoRow rather
    // than the row count.
    EXPECT_EQ(table->RolloverRow(), CTableWidget::kNoRow);
}

TEST_F(CMLTableWidgetTest, EveryRowKeepsACellIdPerColumn)
{
    Rows(2);
    // The columns come after the rows, so rows that already exist must gain a cell for each.
    ASSERT_EQ(table->AddColumn(30, 1, 0), 0);
    ASSERT_EQ(table->AddColumn(30, 1, 0), 0);
    for (long column = 0; column < table->GetColumnCount(); ++column)
        ASSERT_EQ(table->SetColumnID(1, column, uint32_t(100 + column)), 0);
    for (long column = 0; column < table->GetColumnCount(); ++column)
    {
        EXPECT_EQ(table->GetColumnID(1, column), uint32_t(100 + column));
        // Row 0 was given no ids and must still answer 0: an id belongs to one cell, not to the
        // whole column.
        EXPECT_EQ(table->GetColumnID(0, column), 0u);
    }
}
