/*
 * Checks the canvas's own state and static helpers: its starting values, the dirty area, unit
 * conversion, undo forwarding, the selection flag and the drag guard. The dirty area consists of
 * overall bounds and a pair of columns per row, which have to be widened and emptied together.
 * Undo calls pass through the canvas to the backbone's undo manager, where a recorder notes them
 * with layers named by index. Tests that need rows or layers call Project first to give the
 * document its size.
 */
#include "CanvasTestSupport.h"
#include "CImage8.h"
#include "CStickerInstanceVariationParam.h"

namespace
{
TEST_F(CCanvasTest, StartsAsTheDocumentCanvasWithTheViewUnscaledAndItsManagersKnowIt)
{
    EXPECT_EQ(canvas.Type(), CCanvas::kDocumentCanvas);
    EXPECT_EQ(canvas.m_rScale, 1.0f);
    EXPECT_EQ(canvas.m_rRotation, 0.0f);
    EXPECT_EQ(canvas.m_pxShadowColour.Value(), 0x60000000u);
    EXPECT_EQ(canvas.m_rShadowSize, 4.0f);
    EXPECT_EQ(canvas.m_ptShadowOffset, gCPoint(2, 2));
    EXPECT_EQ(canvas.m_fShadowDirty, 1);
    EXPECT_EQ(canvas.m_fAcceptRightButton, 1);
    // An empty area is marked by the sentinels kEmptyMin for top and left and kEmptyMax for bottom
    // and right, so the first write replaces them without a special case.
    EXPECT_EQ(canvas.m_nDirtyTop, CCanvas::kEmptyMin);
    EXPECT_EQ(canvas.m_nDirtyRight, CCanvas::kEmptyMax);
    EXPECT_EQ(canvas.m_imFlatPaper.GetWidth(), 4);
    EXPECT_EQ(canvas.m_imFlatPaper.GetHeight(), 4);
    EXPECT_EQ(canvas.m_LayerManager.m_pCanvas, &canvas);
    EXPECT_EQ(canvas.m_TracingManager.Canvas(), &canvas);
    canvas.SetType(CCanvas::kScrapCanvas);
    EXPECT_EQ(canvas.Type(), CCanvas::kScrapCanvas);
}

// --- The dirty area ---

TEST_F(CCanvasTest, EmptyingAnEmptyDirtyAreaTouchesNoRow)
{
    Project(20, 10);
    // A row marked behind the area's back stays as it is: only the dirty
    // rows are cleaned.
    canvas.m_aRowMinX.m_pData[5] = 3;
    // The rows to clean are those between the dirty top and bottom. The area is empty, so the loop
    // has none to visit and the 3 in row 5 survives.
    canvas.ResetInvLut();
    EXPECT_EQ(canvas.m_aRowMinX.m_pData[5], 3);
    EXPECT_EQ(canvas.m_nDirtyTop, CCanvas::kEmptyMin);
    EXPECT_EQ(canvas.m_nDirtyBottom, CCanvas::kEmptyMax);
    EXPECT_EQ(canvas.m_nDirtyLeft, CCanvas::kEmptyMin);
    EXPECT_EQ(canvas.m_nDirtyRight, CCanvas::kEmptyMax);
}

TEST_F(CCanvasTest, TheDirtyAreaWidensWithinTheDocumentAndEmptiesTheRowsItHeld)
{
    Project(20, 10);
    // Both columns are inclusive and held within 0..19 for a width of 20: -5 becomes 0 here, and
    // 27 becomes 19 below.
    canvas.AddMinMaxX(-5, 10);
    EXPECT_EQ(canvas.m_nDirtyLeft, 0);
    EXPECT_EQ(canvas.m_nDirtyRight, 10);
    canvas.AddMinMaxX(3, 20 + 7);
    EXPECT_EQ(canvas.m_nDirtyLeft, 0);
    EXPECT_EQ(canvas.m_nDirtyRight, 19);
    // Narrower writes do not narrow it.
    canvas.AddMinMaxX(5, 6);
    EXPECT_EQ(canvas.m_nDirtyLeft, 0);
    EXPECT_EQ(canvas.m_nDirtyRight, 19);

    // The rectangle excludes its right and bottom edges, so it marks rows 2 to 4 and columns 4 to
    // 8.
    canvas.AddDirtyRect(gCRect(4, 2, 9, 5));
    // Row 3 is widened from 4..8 to the full 0..19. Row 99 does not exist in a document of 10 rows
    // and is ignored, so the bottom stays at 4.
    canvas.AddRowExtent(3, -2, 30);
    canvas.AddRowExtent(99, 0, 1);
    EXPECT_EQ(canvas.m_nDirtyTop, 2);
    EXPECT_EQ(canvas.m_nDirtyBottom, 4);
    EXPECT_EQ(canvas.m_aRowMinX.m_pData[2], 4);
    EXPECT_EQ(canvas.m_aRowMaxX.m_pData[2], 8);
    EXPECT_EQ(canvas.m_aRowMinX.m_pData[3], 0);
    EXPECT_EQ(canvas.m_aRowMaxX.m_pData[3], 19);
    // Row 5 is the rectangle's excluded bottom edge and stays empty.
    EXPECT_EQ(canvas.m_aRowMaxX.m_pData[5], CCanvas::kEmptyMax);

    canvas.ResetInvLut();
    for (int32_t y = 0; y < 10; ++y)
    {
        EXPECT_EQ(canvas.m_aRowMinX.m_pData[y], CCanvas::kEmptyMin) << y;
        EXPECT_EQ(canvas.m_aRowMaxX.m_pData[y], CCanvas::kEmptyMax) << y;
    }
}

// --- Units ---

TEST_F(CCanvasTest, UnitsConvertAtTheResolution)
{
    // Unit 0 is pixels, 1 inches, 2 millimetres and 3 centimetres; an unknown unit such as 4 gives
    // 0. For example 2.5 mm at 300 dpi is 2.5 / 25.4 × 300 = 29.5, rounded to 30 pixels.
    struct
    {
        float value;
        float resolution;
        long unit;
        long pixels;
    } toPixels[] = {
        {7.4f, 300, 0, 7}, {1.0f, 300, 1, 300}, {2.5f, 300, 2, 30}, {2.54f, 100, 3, 100}, {1.0f, 300, 4, 0},
        {-2.5f, 1, 0, -3},
        // 2 inches, 50.8 mm and 5.08 cm at 150 dpi are 300 pixels; halves go
        // away from zero.
        {2.0f, 150, 1, 300}, {50.8f, 150, 2, 300}, {5.08f, 150, 3, 300}, {0.5f, 3, 1, 2}, {-0.5f, 3, 1, -2},
    };
    for (const auto& c : toPixels)
        EXPECT_EQ(CCanvas::GetPixelsFromOtherUnit(c.value, c.resolution, c.unit), c.pixels) << c.unit;
    // The way back is not rounded: 300 pixels at 150 dpi are 2 inches or 50.8 mm. An unknown unit
    // gives 0, and so does a resolution of 0, which could not be divided by.
    struct
    {
        long pixels;
        float resolution;
        long unit;
        float value;
    } fromPixels[] = {
        {5, 300, 0, 5.0f}, {300, 300, 1, 1.0f}, {300, 300, 2, 25.4f}, {300, 300, 3, 2.54f}, {300, 300, -1, 0.0f},
        {300, 0, 1, 0.0f}, {300, 150, 1, 2.0f}, {300, 150, 2, 50.8f}, {300, 150, 3, 5.08f},
    };
    for (const auto& c : fromPixels)
        EXPECT_FLOAT_EQ(CCanvas::GetUnitValueFromPixels(c.pixels, c.resolution, c.unit), c.value) << c.unit;
}

// --- Undo forwarding ---

TEST_F(CCanvasTest, AStrokeRecordNamesALayerThatExists)
{
    Project(16, 16);
    // Two layers are added to the one the project starts with, so the valid indices are 0 to 2.
    for (long k = 0; k < 2; ++k)
        ASSERT_EQ(canvas.m_LayerManager.AddLayerNoUndo(1, CLayerBase::kLayerPaint), 0);
    ASSERT_EQ(canvas.LayerCount(), 3);
    // An active index out of range is brought to the nearest layer: -1 to 0, 3 and 57 to 2.
    struct
    {
        int32_t active;
        long recorded;
    } cases[] = {{-1, 0}, {3, 2}, {1, 1}, {57, 2}};
    for (const auto& c : cases)
    {
        undo.m_aRecords.clear();
        canvas.m_LayerManager.m_nActiveLayer = c.active;
        canvas.StartProtect(25);
        ASSERT_EQ(undo.m_aRecords.size(), 1u);
        EXPECT_EQ(undo.m_aRecords[0], (CRecordingUndoRecorder::CRecord{"StartProtect", 25, c.recorded}))
            << c.active;
        // The corrected index is also written back, so the record and the canvas agree on the
        // layer the stroke goes to.
        EXPECT_EQ(canvas.m_LayerManager.m_nActiveLayer, c.recorded);
    }
}

TEST_F(CCanvasTest, UndoProtectionReachesTheBackbonesUndoManagerWithLayersByIndex)
{
    Project(16, 16);
    ASSERT_EQ(canvas.m_LayerManager.AddLayerNoUndo(1, CLayerBase::kLayerPaint), 0);
    CLayerBase* upper = canvas.m_LayerManager.Layer(1);
    CStickerInstanceVariationParam sticker;
    // Without a layer the record names index 0.
    EXPECT_EQ(canvas.ProtectArea(nullptr, gCRect(0, 0, 4, 4)), 0);
    EXPECT_EQ(canvas.ProtectAreaSafe(nullptr, gCRect(0, 0, 4, 4)), 0);
    EXPECT_EQ(canvas.ProtectStickerAdded(upper, 7, &sticker), 0);
    EXPECT_EQ(canvas.ProtectStickerDeleted(upper, 8, &sticker), 0);
    EXPECT_EQ(canvas.ProtectStickerChanged(upper, 9, &sticker), 0);
    EXPECT_EQ(canvas.ProtectStickerZOrderChanged(upper, 2, 5, &sticker), 0);
    EXPECT_EQ(canvas.EndProtect(), 0);
    using R = CRecordingUndoRecorder::CRecord;
    // The numbers are the layer's index and then the sticker's id, with the last position, 5, in
    // place of the id for a change of order. StartProtect above records its own argument first and
    // the layer second.
    EXPECT_EQ(undo.m_aRecords, (std::vector<R>{{"ProtectArea", 0, 0},
                                                {"ProtectAreaSafe", 0, 0},
                                                {"ProtectStickerAdded", 1, 7},
                                                {"ProtectStickerDeleted", 1, 8},
                                                {"ProtectStickerChanged", 1, 9},
                                                {"ProtectStickerZOrderChanged", 1, 5},
                                                {"EndProtect", 0, 0}}))
        << undo.Describe();
    // A record that could not be written is the caller's to hear of.
    undo.m_sFailOn = "EndProtect";
    EXPECT_EQ(canvas.EndProtect(), 16);
    // Without an undo manager nothing is recorded, and nothing fails.
    backbone.m_pUndo = nullptr;
    canvas.StartProtect(0);
    EXPECT_EQ(canvas.EndProtect(), 0);
}

// --- The selection flag ---

TEST_F(CCanvasTest, TheSelectionFlagIsAnnouncedOnlyWhenItChanges)
{
    // The second call repeats the value and sends nothing, so three calls leave two announcements.
    canvas.SetHasSelectionMask(1);
    canvas.SetHasSelectionMask(1);
    canvas.SetHasSelectionMask(0);
    const auto sent = backbone.RequestsOf(msgSelectionMaskChanged);
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].m_nValue, 1);
    EXPECT_EQ(sent[1].m_nValue, 0);
    EXPECT_EQ(canvas.HasSelectionMask(), 0);
}

// --- Dragging the view from outside ---

TEST_F(CCanvasTest, TheViewCountsAsDraggedWhileAnyGuardLives)
{
    // The count is static and shared by all guards, so it is set to a known zero before the first
    // one.
    CCanvas::CCanvasDragging::m_nRefCount = 0;
    {
        // The guard is given no canvas, yet this canvas's flag follows it.
        CCanvas::CCanvasDragging outer;
        EXPECT_EQ(canvas.m_fViewDragging, 1);
        {
            CCanvas::CCanvasDragging inner;
            EXPECT_EQ(CCanvas::CCanvasDragging::m_nRefCount, 2);
        }
        // The inner guard's end takes the count from 2 to 1, which is not yet zero, so the flag
        // stays up until the outer guard goes.
        EXPECT_EQ(canvas.m_fViewDragging, 1);
    }
    EXPECT_EQ(canvas.m_fViewDragging, 0);
    EXPECT_EQ(CCanvas::CCanvasDragging::m_nRefCount, 0);
}
} // namespace
