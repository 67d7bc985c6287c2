/*
 * Drives the canvas through its request entry point, ProcessData, with the painting shown in a
 * window. A test sends a message and then checks the return code together with what reached the
 * collaborators: the canvas's own fields, the requests recorded by the backbone, the render calls
 * and the window's invalid region. The last argument tells writing (1) from reading (0), and most
 * values travel as an address that the canvas reads from or writes through. Some settings are
 * static and outlive a test, so the tests that change them put them back.
 */
#include <string>
#include <vector>

#include "CCanvasInfo.h"
#include "CFakeSelectionUtils.h"
#include "CFakeTool.h"
#include "CImage.h"
#include "CLayer.h"
#include "CanvasTestSupport.h"
#include "SDocResize.h"

namespace
{
class CCanvasRequestsTest : public CCanvasTest
{
protected:
    void SetUp() override { PaintingInWindow(); }

    // Writes with the flag 1. The value's address travels in the integer argument, while `data`
    // carries a second operand, such as the layer for msgRenderArea.
    long Set(uint32_t id, const void* value, const void* data = nullptr)
    {
        return canvas.ProcessData(id, data, Addr(value), 1);
    }
    // Reads with the flag 0. The pointer is const only for the signature's sake: the canvas writes
    // its answer through it, so pass the address of a variable that may change.
    long Get(uint32_t id, const void* value) { return canvas.ProcessData(id, nullptr, Addr(value), 0); }
};

// --- Forwarding ---

TEST_F(CCanvasRequestsTest, RequestsTheCanvasLeavesGoOnToTheLayerManager)
{
    // The paper's settings are the layer manager's to answer.
    canvas.m_LayerManager.m_pxPaperColour = CPixel(0xFF102030u);
    CCanvasInfo info;
    EXPECT_EQ(canvas.ProcessData(msgCanvasInfo, &info, -1, 0), 0);
    EXPECT_EQ(info.m_pxPaperColour.Value(), 0xFF102030u);
    // ... and so is its refusal.
    EXPECT_EQ(canvas.ProcessData(msgCanvasInfo, nullptr, -1, 0), 6);
    // A request the canvas handles goes on as well, and the layer manager's
    // answer is the result.
    float scale = 0;
    EXPECT_EQ(Get(msgSetViewScale, &scale), 0);
    EXPECT_EQ(scale, 1.0f);
}

// --- Simple settings, set and read back ---

TEST_F(CCanvasRequestsTest, FlagsAndSettingsAreSetAndReadBack)
{
    long value = 1;
    ASSERT_EQ(Set(msgFlipHorizontal, &value), 0);
    EXPECT_EQ(canvas.m_fFlipHorizontal, 1);
    ASSERT_EQ(Set(msgFlipVertical, &value), 0);
    EXPECT_EQ(canvas.m_fFlipVertical, 1);
    // Cleared first, so that the 1 read back can only have come from the canvas.
    value = 0;
    ASSERT_EQ(Get(msgFlipVertical, &value), 0);
    EXPECT_EQ(value, 1);
    // Each mirroring was announced and moved the transform overlay.
    EXPECT_EQ(backbone.CountOf(msgViewAboutToChange), 2);
    EXPECT_GE(backbone.m_XFormOverlay.CountOf("InvalidateCurrentOverlayPosition"), 2);

    // The opposite order of the flags above: 0 is stored, and 5 is put in the variable so that a
    // read which wrote nothing would show.
    value = 0;
    ASSERT_EQ(Set(msgWheelZoomNeedsControl, &value), 0);
    EXPECT_EQ(CCanvas::m_fMouseWheelZoomWithControlKey, 0);
    value = 5;
    ASSERT_EQ(Get(msgWheelZoomNeedsControl, &value), 0);
    EXPECT_EQ(value, 0);
    // The flag is a static of CCanvas, shared by all canvases, so it goes back to 1 for the tests
    // that follow.
    CCanvas::m_fMouseWheelZoomWithControlKey = 1;

    // Rotation is counted in turns and whole turns are dropped: 1.75 is kept as 0.75.
    float turns = 1.75f;
    ASSERT_EQ(Set(msgSetViewRotation, &turns), 0);
    turns = 0;
    ASSERT_EQ(Get(msgSetViewRotation, &turns), 0);
    EXPECT_FLOAT_EQ(turns, 0.75f);

    // Here the value is itself a pointer, so the canvas receives the address of `found` and stores
    // its own address there.
    CCanvas* found = nullptr;
    EXPECT_EQ(Get(msgGetCanvas, &found), 0);
    EXPECT_EQ(found, &canvas);
}

TEST_F(CCanvasRequestsTest, HalfATurnFromThreeQuartersGivesAQuarter)
{
    // Half a turn is added and the result wrapped below one: 0.75 + 0.5 = 1.25 becomes 0.25, and
    // the second request leads back to 0.75.
    canvas.m_rRotation = 0.75f;
    ASSERT_EQ(Set(msgTurnViewHalf, nullptr), 0);
    EXPECT_FLOAT_EQ(canvas.m_rRotation, 0.25f);
    ASSERT_EQ(Set(msgTurnViewHalf, nullptr), 0);
    EXPECT_FLOAT_EQ(canvas.m_rRotation, 0.75f);
    // A turn sends msgViewChange twice, 0 before the change and 1 after it, so two turns leave
    // four requests. Listeners rely on the pair to hide and restore what they draw over the view.
    const auto brackets = backbone.RequestsOf(msgViewChange);
    ASSERT_EQ(brackets.size(), 4u);
    EXPECT_EQ(brackets[0].m_nValue, 0);
    EXPECT_EQ(brackets[1].m_nValue, 1);
}

TEST_F(CCanvasRequestsTest, PointsAreConvertedInPlace)
{
    // At scale 1 and without rotation only the painting's position in the window counts. It lies
    // at (100, 50), so (150, 100) becomes (50, 50), and the reverse request restores the point in
    // the same variable.
    gCRPoint p(150, 100);
    ASSERT_EQ(Set(msgTranslatePoint, &p), 0);
    EXPECT_FLOAT_EQ(p.x, 50.0f);
    EXPECT_FLOAT_EQ(p.y, 50.0f);
    ASSERT_EQ(Set(msgUnTranslatePoint, &p), 0);
    EXPECT_FLOAT_EQ(p.x, 150.0f);
    EXPECT_FLOAT_EQ(p.y, 100.0f);
}

// --- Tools ---

TEST_F(CCanvasRequestsTest, TheCanvasTakesTheBackbonesCurrentToolAndForgetsIt)
{
    // The tool is not part of the request: the canvas takes it from the backbone's m_pTool, which
    // therefore has to be set before msgSelectTool is sent.
    CFakeTool tool;
    backbone.m_pTool = &tool;
    ASSERT_EQ(canvas.ProcessData(msgSelectTool, &backbone, 0, 1), 0);
    EXPECT_EQ(canvas.m_pCurrentTool, &tool);
    ASSERT_EQ(canvas.ProcessData(msgForgetTool, nullptr, 0, 1), 0);
    EXPECT_EQ(canvas.m_pCurrentTool, nullptr);
    CFakeTool eraser;
    canvas.SetEraserPointer(&eraser);
    EXPECT_EQ(canvas.m_pEraserTool, &eraser);
}

// --- Rendering an area ---

TEST_F(CCanvasRequestsTest, AnAreaIsRenderedClippedAndItsLayerToldOfTheChange)
{
    CLayerBase* layer = canvas.m_LayerManager.Layer(0);
    // Sticks out of the 200 × 100 document at the left and the bottom. Rectangles exclude their
    // right and bottom edges while the dirty area includes its last row and column, so x -10..30
    // becomes 0..29 and y 90..120 becomes 90..99.
    gCRect area(-10, 90, 30, 120);
    ASSERT_EQ(Set(msgRenderArea, &area, layer), 0);
    ASSERT_EQ(renderer.m_aRenderCalls.size(), 1u);
    EXPECT_EQ(renderer.m_aRenderCalls[0].m_nWhole, 0);
    // The area within the document became the dirty area.
    EXPECT_EQ(canvas.m_nDirtyTop, 90);
    EXPECT_EQ(canvas.m_nDirtyBottom, 99);
    EXPECT_EQ(canvas.m_nDirtyLeft, 0);
    EXPECT_EQ(canvas.m_nDirtyRight, 29);
    // The row's own extent is kept besides the overall bounds; row 95 lies within the clipped area
    // and ends at column 29 too.
    EXPECT_EQ(canvas.m_aRowMaxX.m_pData[95], 29);
    const auto changed = backbone.RequestsOf(msgLayerChanged);
    ASSERT_EQ(changed.size(), 1u);
    // The value is the layer's index in the stack, 0 for the bottom layer.
    EXPECT_EQ(changed[0].m_nValue, 0);
}

TEST_F(CCanvasRequestsTest, AnAreaOutsideTheDocumentRendersNothingAndTellsNoChange)
{
    CLayerBase* layer = canvas.m_LayerManager.Layer(0);
    // Three ways to be empty after clipping: starting at the right edge, x = 200; ending at the
    // excluded corner (0, 0); and having no width, although it lies inside the document.
    for (gCRect area : {gCRect(200, 0, 260, 50), gCRect(-50, -50, 0, 0), gCRect(10, 10, 10, 40)})
    {
        ASSERT_EQ(Set(msgRenderArea, &area, layer), 0);
        EXPECT_TRUE(renderer.m_aRenderCalls.empty());
        EXPECT_EQ(backbone.CountOf(msgLayerChanged), 0);
        EXPECT_EQ(canvas.m_nDirtyTop, CCanvas::kEmptyMin);
    }
    // A layer outside the stack has no index to tell: a change of -1 would
    // announce the end of a stroke.
    CLayer stray;
    // The area itself is valid, so it is rendered; only the announcement is left out. The loop
    // above rendered nothing, which makes the one call counted below this request's.
    gCRect area(0, 0, 10, 10);
    ASSERT_EQ(Set(msgRenderArea, &area, &stray), 0);
    EXPECT_EQ(renderer.m_aRenderCalls.size(), 1u);
    EXPECT_EQ(backbone.CountOf(msgLayerChanged), 0);
}

TEST_F(CCanvasRequestsTest, ARefreshRendersTheWholeImageAndInvalidatesTheView)
{
    ASSERT_EQ(canvas.ProcessData(msgCanvasRefresh, nullptr, 0, 1), 0);
    ASSERT_EQ(renderer.m_aRenderCalls.size(), 1u);
    EXPECT_EQ(renderer.m_aRenderCalls[0].m_nWhole, 1);
    EXPECT_EQ(Invalid().GetBounds(), canvas.m_rcView);
    // Without a renderer nothing is done.
    backbone.m_pRenderer = nullptr;
    // Drops what the first refresh invalidated, so that the check below sees the second request
    // alone.
    m_pBackdrop->ResetInvalidationRegion();
    ASSERT_EQ(canvas.ProcessData(msgCanvasRefresh, nullptr, 0, 1), 0);
    EXPECT_TRUE(Invalid().IsEmpty());
}

TEST_F(CCanvasRequestsTest, TheCompositeIsStretchedIntoAnImageWithPixels)
{
    // An image with pixels and one without both answer 0: having nothing to stretch into is no
    // error.
    CImage target(50, 25);
    EXPECT_EQ(Set(msgStretchComposite, &target), 0);
    CImage empty;
    EXPECT_EQ(Set(msgStretchComposite, &empty), 0);
}

// --- The selection ---

TEST_F(CCanvasRequestsTest, SelectionCommandsGoToTheSelectionUtilitiesWithTheActiveLayer)
{
    // Never handed to the canvas: constructing it is enough for the commands to reach it, so it
    // has to live as long as requests are sent.
    CFakeSelectionUtils utils;
    for (uint32_t id : {msgSelectAll, msgDeselectAll, msgInvertSelection, msgAlphaToSelection})
        ASSERT_EQ(Set(id, nullptr), 0);
    EXPECT_EQ(utils.m_aCommands,
              (std::vector<std::string>{"SelectAll", "DeselectAll", "InvertSelection", "CopyAlphaToSelection"}));
    EXPECT_EQ(utils.m_pLayer, canvas.m_LayerManager.Layer(0));
    // The utilities' own result becomes the request's result, so their failures reach the sender.
    utils.m_nResult = 5;
    EXPECT_EQ(Set(msgInvertSelection, nullptr), 5);

    CPixel colour(0x80112233u);
    ASSERT_EQ(Set(msgSelectionOverlayColour, &colour), 0);
    colour = CPixel(0);
    ASSERT_EQ(Get(msgSelectionOverlayColour, &colour), 0);
    EXPECT_EQ(colour.Value(), 0x80112233u);
    float opacity = 0.25f;
    ASSERT_EQ(Set(msgSelectionOverlayOpacity, &opacity), 0);
    opacity = 0;
    ASSERT_EQ(Get(msgSelectionOverlayOpacity, &opacity), 0);
    EXPECT_EQ(opacity, 0.25f);
    // Colour and opacity are statics of CSelectionUtilsFace and not of this canvas, so they are
    // put back for later tests.
    CSelectionUtilsFace::m_pxOverlayColour = CPixel(0xFFFF0000u);
    CSelectionUtilsFace::m_rOverlayOpacity = 0.5f;

    // The flag can be read but not written by request: a write leaves both the 7 in the variable
    // and the canvas's flag as they were, and a read then replaces the 7 with 1.
    long has = 7;
    canvas.m_fHasSelectionMask = 1;
    ASSERT_EQ(Set(msgHasSelection, &has), 0);
    EXPECT_EQ(has, 7);
    EXPECT_EQ(canvas.m_fHasSelectionMask, 1);
    ASSERT_EQ(Get(msgHasSelection, &has), 0);
    EXPECT_EQ(has, 1);
}

TEST_F(CCanvasRequestsTest, CroppingToASelectionLessThanFivePixelsAcrossDoesNothing)
{
    CFakeSelectionUtils utils;
    CProjectInfo project(200, 100, nullptr);
    project.m_rResolution = 300.0f;
    project.m_nUnits = 2;
    backbone.m_pProjectInfo = &project;
    // 14 - 10 = 4 pixels wide, then 4 pixels high, then an extent without any size. The check
    // comes before the project is asked for, so neither request may be sent.
    for (gCRect extents : {gCRect(10, 10, 14, 50), gCRect(10, 10, 60, 14), gCRect(-1, -1, -1, -1)})
    {
        utils.m_rcExtents = extents;
        EXPECT_EQ(Set(msgCropToSelection, nullptr), 0);
        EXPECT_EQ(backbone.CountOf(msgGetProjectInfo), 0);
        EXPECT_EQ(backbone.CountOf(msgResizeDocument), 0);
    }
    // 15 - 10 = 5 pixels across is the smallest width that is cropped.
    utils.m_rcExtents = gCRect(10, 20, 15, 45);
    backbone.m_aAnswers[msgResizeDocument] = 0;
    EXPECT_EQ(Set(msgCropToSelection, nullptr), 0);
    EXPECT_EQ(backbone.CountOf(msgResizeDocument), 1);
    // The resize's failure is the request's.
    backbone.m_aAnswers[msgResizeDocument] = 24;
    EXPECT_EQ(Set(msgCropToSelection, nullptr), 24);
}

TEST_F(CCanvasRequestsTest, TheCropRequestAsksForTheSelectionsExtentsAtTheProjectsResolution)
{
    CFakeSelectionUtils utils;
    utils.m_rcExtents = gCRect(10, 20, 15, 45);
    CProjectInfo project(200, 100, nullptr);
    project.m_rResolution = 300.0f;
    project.m_nUnits = 2;
    backbone.m_pProjectInfo = &project;
    // A backbone that reads the record as it is handed over.
    class CResizeReader : public gCCmdTarget
    {
    public:
        // The value is the address of the resize record. It is copied during the call, because the
        // record need not outlive the request.
        long ProcessData(uint32_t id, const void*, int64_t value, long) override
        {
            if (id == msgResizeDocument)
                m_Resize = *reinterpret_cast<const SDocResize*>(value);
            return 0;
        }
        SDocResize m_Resize;
    } reader;
    backbone.m_pForward = &reader;
    EXPECT_EQ(Set(msgCropToSelection, nullptr), 0);
    // Width 15 - 10 and height 45 - 20. The offset is the negated top left corner, which brings
    // the selection's corner to the new document's origin; resolution and units are the project's,
    // and nothing is stretched.
    EXPECT_EQ(reader.m_Resize.m_nWidth, 5);
    EXPECT_EQ(reader.m_Resize.m_nHeight, 25);
    EXPECT_EQ(reader.m_Resize.m_rDPI, 300.0f);
    EXPECT_EQ(reader.m_Resize.m_nUnits, 2);
    EXPECT_EQ(reader.m_Resize.m_fStretch, 0);
    EXPECT_EQ(reader.m_Resize.m_ptOffset, gCPoint(-10, -20));
}

TEST_F(CCanvasRequestsTest, TheSelectionOutlineHidesWhileTheViewChanges)
{
    CFakeSelectionUtils utils;
    m_pBackdrop->m_rcSelection = gCRect(120, 60, 140, 80);
    // Without a selection the outline stays hidden and nothing is rebuilt.
    ASSERT_EQ(Set(msgViewChange, nullptr), 0);
    EXPECT_EQ(m_pBackdrop->m_fSelectionShown, 0);
    ASSERT_EQ(canvas.ProcessData(msgViewChange, nullptr, 1, 1), 0);
    EXPECT_EQ(m_pBackdrop->m_fSelectionShown, 0);
    EXPECT_TRUE(utils.m_aCalls.empty());
    EXPECT_TRUE(Invalid().IsEmpty());

    // With a selection, the value 0 invalidates the outline's rectangle so that it is erased, and
    // the value 1 has the utilities rebuild it once for this backdrop and shows it again.
    canvas.m_fHasSelectionMask = 1;
    ASSERT_EQ(canvas.ProcessData(msgViewChange, nullptr, 0, 1), 0);
    EXPECT_EQ(m_pBackdrop->m_fSelectionShown, 0);
    EXPECT_EQ(Invalid().GetBounds(), gCRect(120, 60, 140, 80));
    ASSERT_EQ(canvas.ProcessData(msgViewChange, nullptr, 1, 1), 0);
    EXPECT_EQ(m_pBackdrop->m_fSelectionShown, 1);
    ASSERT_EQ(utils.m_aCalls.size(), 1u);
    EXPECT_EQ(utils.m_aCalls[0].m_pBackdrop, static_cast<CVTLBackdropFace*>(m_pBackdrop));
}

// --- Hovering ---

TEST_F(CCanvasRequestsTest, ARefreshOfTheHoverWithAnyValueButOneReturnsAtOnce)
{
    // Below, above and far from the accepted value 1; none of them is an error.
    for (int64_t value : {0, 2, -1})
        EXPECT_EQ(canvas.ProcessData(msgRefreshHover, nullptr, value, 1), 0);
    EXPECT_EQ(canvas.ProcessData(msgRefreshHover, nullptr, 1, 1), 0);
}
} // namespace

namespace
{
TEST_F(CCanvasRequestsTest, TheColourAroundThePaintingIsTheWindowsBackdropColour)
{
    // The window's backdrop holds the colour, and the canvas keeps none of its own to fall out of
    // step: reading returns the backdrop's and writing changes it.
    m_pBackdrop->m_pxBackground = CPixel(0xFF535353u);
    CPixel colour(0u);
    ASSERT_EQ(Get(msgBackdropColour, &colour), 0);
    EXPECT_EQ(colour.Value(), 0xFF535353u);
    // A colour set is kept opaque, and read back so.
    colour = CPixel(0x20101214u);
    // The alpha given, 0x20, is replaced by 0xFF while the other channels stay: 0x20101214 is
    // stored as 0xFF101214.
    ASSERT_EQ(Set(msgBackdropColour, &colour), 0);
    EXPECT_EQ(m_pBackdrop->m_pxBackground.Value(), 0xFF101214u);
    CPixel read(0u);
    ASSERT_EQ(Get(msgBackdropColour, &read), 0);
    EXPECT_EQ(read.Value(), 0xFF101214u);
    // Without a colour nothing changes.
    EXPECT_EQ(canvas.ProcessData(msgBackdropColour, nullptr, 0, 1), 0);
    EXPECT_EQ(m_pBackdrop->m_pxBackground.Value(), 0xFF101214u);
}
} // namespace
