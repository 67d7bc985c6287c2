// The text layer's rendering into cells, its geometry and re-anchoring, and
// the import of a text layer read from a PSD file.
#include <cmath>

#include "TextLayerTestSupport.h"

// Tests that measure a move take Box() and EditorSize() before the edit and hand both to
// UpdateLayerChangedArea afterwards, which re-anchors the text against them.
class CTextLayerTest : public CTextLayerFixture
{
protected:
    // The text's box on the layer.
    gCRRect Box() { return layer->GetEditBounds(); }
};

// The painted block, columns 40 to 59 and rows 20 to 29, lies inside the rendered area, so paint
// the text did not draw must go too.
TEST_F(CTextLayerTest, AnEmptyTextClearsItsWholeAreaAndReportsItChanged)
{
    {
        CPaintCellNav nav(&layer->m_mapPaintCells, nullptr);
        CPaintCell paint;
        paint.m_pxColour = CPixel(0xFF102030u);
        for (int32_t y = 20; y < 30; ++y)
            for (int32_t x = 40; x < 60; ++x)
                nav.SetRandomCell(x, y, &paint);
    }
    ASSERT_EQ(layer->RenderLayer(gCRect(30, 10, 70, 40), 0, 0), 0);
    EXPECT_EQ(Painted(gCRect(0, 0, 200, 100)), 0);
    // The dirty bounds are inclusive: the area's exclusive bottom 40 and right 70 become 39 and
    // 69. They cover the whole area asked for, not just the block that held paint.
    EXPECT_EQ(canvas.m_nDirtyTop, 10);
    EXPECT_EQ(canvas.m_nDirtyBottom, 39);
    EXPECT_EQ(canvas.m_nDirtyLeft, 30);
    EXPECT_EQ(canvas.m_nDirtyRight, 69);
    // Row 25 held paint from 40 to 59, yet its extent is the full 30 to 69.
    EXPECT_EQ(canvas.m_aRowMinX.m_pData[25], 30);
    EXPECT_EQ(canvas.m_aRowMaxX.m_pData[25], 69);
}

TEST_F(CTextLayerTest,
       WholePixelPlacementLandsRowsOnWholeCellsAndAFractionalOriginOtherwiseBlendsTheEdges)
{
    Text("H");
    // Half a cell each way puts the glyph's edges in the middle of cells, so unrounded placement
    // must give partly covered cells.
    layer->m_Editor.m_ptTextOrigin = gCRPoint(0.5f, 0.5f);
    const struct
    {
        int32_t wholePixel;
        bool partial;
    } cases[] = {{1, false}, {0, true}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.wholePixel);
        // The second case renders over the first one's result, so its counts rely on the render
        // replacing the earlier cells.
        backbone.m_fWholePixelMoves = c.wholePixel;
        ASSERT_EQ(layer->RenderLayer(gCRect(0, 0, 200, 100), 0, 0), 0);
        long partial = 0, full = 0;
        for (int32_t y = 0; y < 100; ++y)
            for (int32_t x = 0; x < 200; ++x)
            {
                const uint32_t a = Cell(x, y).m_pxColour.A();
                partial += a != 0 && a != 255;
                full += a == 255;
            }
        // Without this a blank render would pass the whole-pixel case, where no partial cells are
        // expected.
        EXPECT_GT(full, 0);
        EXPECT_EQ(partial > 0, c.partial);
    }
}

TEST_F(CTextLayerTest, RenderedCellsCarryTheMetallicByteAsMetalAndShineButAreNeverWet)
{
    Text("H");
    // The setters below act on the selection, so selecting comes first.
    ASSERT_EQ(layer->m_Editor.SelectText(0), 0);
    ASSERT_EQ(layer->m_Editor.SetSelectedCustomData(0, 0x81, 0), 0);
    ASSERT_EQ(layer->m_Editor.SetSelectedCustomData(1, 0x81, 0), 0);
    ASSERT_EQ(layer->RenderLayer(gCRect(0, 0, 200, 100), 0, 0), 0);
    bool found = false;
    for (int32_t y = 0; y < 100 && !found; ++y)
        for (int32_t x = 0; x < 200 && !found; ++x)
        {
            const CPaintCell c = Cell(x, y);
            // The first fully opaque cell is the sample; cells at a blended edge are passed over.
            if (c.m_pxColour.A() != 255)
                continue;
            found = true;
            EXPECT_EQ(c.m_nMetal, 0x81);
            // Shine reads 0x80 where metal keeps 0x81, so one constant cannot serve for both
            // checks.
            EXPECT_EQ(c.m_nShine, 0x80);
            EXPECT_FALSE(c.IsWet());
            EXPECT_EQ(c.m_nHeight, 0);
        }
    EXPECT_TRUE(found);
}

TEST_F(CTextLayerTest, TypingGrowsTheBoxAwayFromItsAnchor)
{
    const struct
    {
        CRichText::EAlignment alignment;
        int side; // -1 left edge stays, 0 centre stays, 1 right edge stays
    } cases[] = {
        {CRichText::eAlignLeft, -1}, {CRichText::eAlignCentre, 0}, {CRichText::eAlignRight, 1}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(int(c.alignment));
        // The three cases share one layer. Without these resets the baseline and origin left by
        // one alignment would shift the next.
        layer->m_rLastBaseline = 0;
        layer->m_Editor.m_ptTextOrigin = gCRPoint(0, 0);
        Text("AB");
        ASSERT_EQ(layer->m_Editor.SetGlobalParagraphAlignment(c.alignment, 0), 0);
        // Settles the layer after the alignment change, so that the box taken next is an anchored
        // one.
        ASSERT_EQ(layer->UpdateLayerChangedArea(layer->EditorSize(), Box(), 0), 0);
        const gCRRect before = Box();
        const gCPoint size = layer->EditorSize();
        // Position 2 is the end of "AB", so the new text is appended.
        ASSERT_EQ(layer->m_Editor.SetCaretPos(2, 0), 0);
        ASSERT_EQ(layer->m_Editor.InsertText(u"CDEF", 1), 0);
        ASSERT_EQ(layer->UpdateLayerChangedArea(size, before, 0), 0);
        const gCRRect after = Box();
        // Four more characters of 8 cells: the width goes from 17 to 49, counting the caret's
        // column.
        EXPECT_NEAR(after.Width() - before.Width(), 32.0f, 1.0f);
        // An edge may be off by half a cell through rounding. The centre is compared as the sum of
        // two edges, so its tolerance doubles.
        if (c.side == -1)
            EXPECT_NEAR(after.left, before.left, 0.51f);
        else if (c.side == 1)
            EXPECT_NEAR(after.right, before.right, 0.51f);
        else
            EXPECT_NEAR(after.left + after.right, before.left + before.right, 1.01f);
        EXPECT_NEAR(after.top, before.top, 0.51f);
    }
}

// If the baseline moves from 12 to b below the top, the top must rise by b - 12 for the first line
// to stay put.
TEST_F(CTextLayerTest, ALargerFirstLineFontKeepsTheFirstBaseline)
{
    Text("AB");
    ASSERT_EQ(layer->UpdateLayerChangedArea(layer->EditorSize(), Box(), 0), 0);
    const float baselineY = Box().top + layer->m_Editor.FirstBaseline();
    const gCPoint size = layer->EditorSize();
    const gCRRect before = Box();
    ASSERT_EQ(layer->m_Editor.SelectText(0), 0);
    ASSERT_EQ(layer->m_Editor.SetSelectedFontSize(32.0f, 1), 0);
    ASSERT_EQ(layer->UpdateLayerChangedArea(size, before, 0), 0);
    // Shows that the new size took effect; otherwise the check after it would pass with nothing
    // changed.
    EXPECT_GT(layer->m_Editor.FirstBaseline(), 12.0f);
    EXPECT_NEAR(Box().top + layer->m_Editor.FirstBaseline(), baselineY, 0.51f);
}

// Rotation counts whole turns. At 0.25 the text's own x axis points up the canvas, so going 97 to
// its left means 97 down: (0, 97) instead of (-97, 0).
TEST_F(CTextLayerTest, SwitchingALeftAlignedTextToRightMovesItItsWidthLeftAlongItsOwnX)
{
    // 12 characters of 8 cells and the caret's column: 97 cells wide.
    const struct
    {
        float rotation;
        gCRPoint move;
    } cases[] = {{0.0f, gCRPoint(-97, 0)}, {0.25f, gCRPoint(0, 97)}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.rotation);
        Text("ABCDEFGHIJKL");
        ASSERT_EQ(layer->EditorSize().x, 97);
        // The former case has moved the origin by -97, which would add to this one.
        layer->m_Editor.m_ptTextOrigin = gCRPoint(0, 0);
        layer->m_Editor.m_rTextRotation = c.rotation;
        CRichText::EAlignment right = CRichText::eAlignRight;
        ASSERT_EQ(layer->m_Editor.UpdateGlobalParagraphAlignment(right, 0), 0);
        EXPECT_NEAR(layer->m_Editor.m_ptTextOrigin.x, c.move.x, 1e-3f);
        EXPECT_NEAR(layer->m_Editor.m_ptTextOrigin.y, c.move.y, 1e-3f);
    }
}

TEST_F(CTextLayerTest, ALayerReportingNoSizePlacesTheBoxAboutTheDocumentCentre)
{
    CTextLayer empty;
    // The qualified name calls the base widget's SetText directly, past an override in the layer's
    // editor.
    ASSERT_EQ(empty.m_Editor.CRichTextWidget::SetText(gCString("AB"), 1), 0);
    const gCRRect b = empty.GetEditBounds();
    EXPECT_FLOAT_EQ((b.left + b.right) * 0.5f, 100.5f); // whole halves of 17 × 16: -8 .. 9
    EXPECT_FLOAT_EQ((b.top + b.bottom) * 0.5f, 50.0f);
    // (8, 8) is the middle of the 17 × 16 text in whole halves. It lands on the document's centre
    // (100, 50) with (100, 50) more added on the way to UI coordinates.
    gCRPoint centre(8, 8);
    empty.TranslateFromWidgetToUI(centre);
    EXPECT_FLOAT_EQ(centre.x, 100.0f + 100.0f);
    EXPECT_FLOAT_EQ(centre.y, 50.0f + 50.0f);
}

TEST_F(CTextLayerTest, TheFirstEditAfterAPsdImportClearsTheImportedRasterEverywhere)
{
    gCPsdIO::CTextLayerData data;
    ASSERT_EQ(data.m_Text.Insert(u"AB", 0), 0);
    data.m_rX = 50;
    data.m_rY = 30;
    data.m_pBlockCopy = std::make_unique<gCMemFile>();
    ASSERT_EQ(layer->SetPSTextInfo(&data), 0);
    // The record marks the layer as still showing imported pixels; the first edit must drop it.
    ASSERT_TRUE(layer->m_pPSTextRecord);
    // The anchor (left edge, first baseline) lands on the PSD's point.
    const gCRRect box = layer->GetEditBounds();
    EXPECT_NEAR(box.left, 50.0f, 0.51f);
    // The first baseline lies 12 below the top, so the top belongs at 18.
    EXPECT_NEAR(box.top + 12.0f, 30.0f, 0.51f);
    {
        // The imported raster, far from the text.
        CPaintCellNav nav(&layer->m_mapPaintCells, nullptr);
        CPaintCell paint;
        paint.m_pxColour = CPixel(0xFF808080u);
        for (int32_t x = 150; x < 190; ++x)
            nav.SetRandomCell(x, 90, &paint);
    }
    // The key below has to reach an editable text, or no edit would take place.
    ASSERT_EQ(layer->m_Editor.SetEditable(1), 0);
    ASSERT_EQ(layer->ProcessData(msgTextKey, nullptr, 'X', 1), 2);
    EXPECT_FALSE(layer->m_pPSTextRecord);
    // The strip at row 90 is far outside the text's box, so clearing just the text's own area
    // would leave it behind.
    EXPECT_EQ(Painted(gCRect(140, 85, 200, 100)), 0);
    // The text itself must have been drawn in place of the raster.
    EXPECT_GT(Painted(gCRect(0, 0, 200, 100)), 0);
}

TEST_F(CTextLayerTest, APsdImportWithoutDataIsRefused)
{
    // A null pointer is answered with 6.
    EXPECT_EQ(layer->SetPSTextInfo(nullptr), 6);
}
