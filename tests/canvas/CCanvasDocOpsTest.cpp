/*
 * Drives a canvas through its whole-document operations, resizing, quarter turns and importing an
 * image, and checks the state it leaves and the messages it sends. Fakes stand in for the
 * backbone, the UI manager, the undo manager, the symmetry and reference managers and the layer
 * importer, and most checks read what these recorded. A test usually opens a window where redraw
 * matters, creates a project, runs one operation and then compares sizes, images and requests. The
 * last argument of a resize or turn says whether undo records it. The import tests use a fixture
 * of their own, with the renderer that shows the imported layer live.
 */
#include <memory>
#include <string>
#include <vector>

#include "CFakeLayerImporter.h"
#include "CFakePaintSymmetryManager.h"
#include "CFakeReferenceManager.h"
#include "CFakeUIManager.h"
#include "CImage.h"
#include "CLayer.h"
#include "CanvasTestSupport.h"
#include "RendererTestSupport.h"
#include "SDocResize.h"
#include "gCProgress.h"

// Named, so that its helpers never meet another file's in a unity build.
namespace canvasdocopstest
{
// A paint layer that refuses to be resized or turned.
class CRefusingLayer : public CLayer
{
public:
    // An answer the canvas has to hand back unchanged, which is how the refusal test knows that
    // the failure came from the layer.
    long Resize(const SDocResize*) override { return 16; }
    long RotateDocument90(long) override { return 16; }
};

// The offset is where the old top left corner lands in the new document, in pixels; it counts for
// an unstretched resize, while a stretched one leaves the symmetry centre's fractions alone.
SDocResize Resize(int32_t width, int32_t height, int32_t stretch, gCPoint offset)
{
    SDocResize r;
    r.m_nWidth = width;
    r.m_nHeight = height;
    r.m_fStretch = stretch;
    r.m_ptOffset = offset;
    return r;
}

class CCanvasDocOpsTest : public CCanvasTest
{
protected:
    // Runs once the fakes below are constructed, so the modules point at finished objects before a
    // test body starts.
    CCanvasDocOpsTest()
    {
        backbone.m_pSymmetry = &symmetry;
        ui.m_pReferences = &references;
    }

    // The ids of the requests sent to a module, in order.
    template <class TModule> static std::vector<uint32_t> Ids(const TModule& module)
    {
        std::vector<uint32_t> ids;
        for (const auto& r : module.m_aRequests)
            ids.push_back(r.m_nId);
        return ids;
    }

    // Swaps in the refusing layer at the canvas's own size, so that refusal is the only thing that
    // sets it apart. Needs a project with a layer at index 0.
    void ReplaceLayerZeroByRefusingOne()
    {
        CLayerManager& layers = canvas.m_LayerManager;
        auto* refusing = new CRefusingLayer;
        refusing->SetLayerType(CLayerBase::kLayerPaint);
        ASSERT_EQ(refusing->SetSize(canvas.m_nWidth, canvas.m_nHeight), 0);
        // The slot holds a dangling pointer until SetAt fills it, so nothing may walk the stack
        // between these two lines.
        delete layers.m_aLayers[0];
        ASSERT_EQ(layers.m_aLayers.SetAt(0, refusing), 0);
    }

    CFakePaintSymmetryManager symmetry;
    CFakeReferenceManager references;
};

// --- Resizing ---

TEST_F(CCanvasDocOpsTest, UnstretchedResizeKeepsTheSymmetryCentreOverTheSamePaint)
{
    struct Case
    {
        gCRPoint before, after;
    };
    // (100 + 500) / 1200 and (50 + 250) / 600; the far corner; a centre
    // pushed off the top left is held at 0.
    for (Case c : {Case{{0.5f, 0.5f}, {0.5f, 0.5f}}, Case{{1.0f, 1.0f}, {1100.0f / 1200.0f, 550.0f / 600.0f}},
                   Case{{0.0f, 0.0f}, {100.0f / 1200.0f, 50.0f / 600.0f}}})
    {
        // Created anew for each case, because the resize before left the canvas at 1200 by 600.
        // The new fraction is (old fraction * old size + offset) / new size: for the far corner
        // (1.0 * 1000 + 100) / 1200.
        Project(1000, 500);
        symmetry.m_ptCentre = c.before;
        SDocResize resize = Resize(1200, 600, 0, gCPoint(100, 50));
        ASSERT_EQ(canvas.ResizeDocument(&resize, 0), 0);
        EXPECT_FLOAT_EQ(symmetry.m_ptCentre.x, c.after.x);
        EXPECT_FLOAT_EQ(symmetry.m_ptCentre.y, c.after.y);
        // The centre moves as part of the resize and is not recorded as a change of its own.
        EXPECT_EQ(symmetry.m_nCentreRecorded, 0);
    }
    Project(1000, 500);
    symmetry.m_ptCentre = gCRPoint(0.0f, 0.0f);
    // Carries the centre to (0 * 1000 - 300) / 1200 = -0.25 across and -80 / 600 down, both
    // outside the document, so both are held at 0.
    SDocResize shifted = Resize(1200, 600, 0, gCPoint(-300, -80));
    ASSERT_EQ(canvas.ResizeDocument(&shifted, 0), 0);
    EXPECT_EQ(symmetry.m_ptCentre.x, 0.0f);
    EXPECT_EQ(symmetry.m_ptCentre.y, 0.0f);

    // Stretched, the centre keeps its fractions untouched.
    const int changes = symmetry.m_nCentreChanges;
    // The offset is given on purpose although stretching leaves the centre alone. Counting the
    // changes also catches a set that writes the same value again.
    SDocResize stretched = Resize(600, 300, 1, gCPoint(100, 50));
    ASSERT_EQ(canvas.ResizeDocument(&stretched, 0), 0);
    EXPECT_EQ(symmetry.m_nCentreChanges, changes);
}

TEST_F(CCanvasDocOpsTest, AResizeGivesCanvasAndLayersTheNewSizeAndTellsEveryone)
{
    Window();
    Project(200, 100);
    SDocResize resize = Resize(300, 150, 1, gCPoint(0, 0));
    ASSERT_EQ(canvas.ResizeDocument(&resize, 1), 0);

    EXPECT_EQ(canvas.m_nWidth, 300);
    EXPECT_EQ(canvas.m_nHeight, 150);
    EXPECT_EQ(canvas.m_pComposite->GetWidth(), 300);
    EXPECT_EQ(canvas.m_LayerManager.m_aLayers[0]->Width(), 300);
    EXPECT_EQ(canvas.m_LayerManager.m_aLayers[0]->Height(), 150);
    EXPECT_EQ(undo.Describe(), "ProtectResizedDocument(1, 300) ");
    const std::vector<uint32_t> sent = Ids(backbone);
    const std::vector<uint32_t> expected{msgViewChange, msgViewChange, msgCanvasRefresh};
    std::vector<uint32_t> seen;
    // Other requests are left out, so the check fixes the order of these two ids and not the whole
    // traffic.
    for (uint32_t id : sent)
        if (id == msgViewChange || id == msgCanvasRefresh)
            seen.push_back(id);
    EXPECT_EQ(seen, expected);
    // The two view changes are told apart by their value: the first carries 0, the last 1, and the
    // refresh follows both.
    EXPECT_EQ(backbone.RequestsOf(msgViewChange).front().m_nValue, 0);
    EXPECT_EQ(backbone.RequestsOf(msgViewChange).back().m_nValue, 1);
    ASSERT_EQ(ui.CountOf(msgDocumentResized), 1);
    // The UI manager gets the address of the caller's own record, which therefore has to stay
    // alive throughout the call.
    EXPECT_EQ(ui.RequestsOf(msgDocumentResized)[0].m_nValue, Addr(&resize));
    EXPECT_EQ(references.m_aResized, std::vector<CCanvas*>{&canvas});
    EXPECT_EQ(backbone.m_XFormOverlay.m_fVisible, 0);
    // The redraw has to be released again by the end, or the window would stay frozen.
    EXPECT_FALSE(m_pBackdrop->RedrawPrevented());

    // Replayed by the undo manager, nothing more is recorded.
    SDocResize back = Resize(200, 100, 1, gCPoint(0, 0));
    ASSERT_EQ(canvas.ResizeDocument(&back, 0), 0);
    // The one record is that of the first resize. A replay that recorded itself would add to the
    // history it is being replayed from.
    EXPECT_EQ(undo.m_aRecords.size(), 1u);
    EXPECT_EQ(canvas.m_nWidth, 200);
}

// What the undo replay asks of the canvas as a document's canvas: the main
// window's redraw held and let go in pairs, and the reference panels told.
TEST_F(CCanvasDocOpsTest, AsTheHistorysCanvasItHoldsTheWindowsRedrawAndTellsThePanels)
{
    Window();
    Project(200, 100);
    // Called through the base class, the way the undo replay reaches the canvas.
    CCanvasFace& face = canvas;
    face.SetAppRedrawPrevented(1);
    // Holds are counted, so nested operations can each take and release their own; with two taken,
    // the first release must not let the window redraw.
    face.SetAppRedrawPrevented(1);
    face.SetAppRedrawPrevented(0);
    EXPECT_TRUE(m_pBackdrop->RedrawPrevented()) << "one hold is still on";
    face.SetAppRedrawPrevented(0);
    EXPECT_FALSE(m_pBackdrop->RedrawPrevented());
    face.TellReferencesResized();
    EXPECT_EQ(references.m_aResized, std::vector<CCanvas*>{&canvas});
}

TEST_F(CCanvasDocOpsTest, WithoutLayersAResizeOrTurnDoesNothing)
{
    Project(300, 200);
    canvas.m_LayerManager.DeleteLayerNoUndo(0);
    ASSERT_EQ(canvas.LayerCount(), 0);
    // Creating the project and deleting its layer may have sent requests of their own; from here
    // on the list shows just what the resize and the turn send.
    backbone.m_aRequests.clear();
    SDocResize resize = Resize(50, 50, 1, gCPoint(0, 0));
    // An empty stack is not an error: the call answers 0 and leaves size, requests and undo
    // untouched.
    EXPECT_EQ(canvas.ResizeDocument(&resize, 1), 0);
    EXPECT_EQ(canvas.RotateDocument90(1, 1), 0);
    EXPECT_EQ(canvas.m_nWidth, 300);
    EXPECT_EQ(canvas.m_nHeight, 200);
    EXPECT_TRUE(backbone.m_aRequests.empty());
    EXPECT_TRUE(undo.m_aRecords.empty());
    // Still 6 with no layers, so the missing record is noticed before the empty stack is.
    EXPECT_EQ(canvas.ResizeDocument(nullptr, 1), 6);
}

TEST_F(CCanvasDocOpsTest, LayersThatRefuseLeaveTheCanvasWithItsOldSizeAndImages)
{
    Window();
    Project(300, 200);
    ReplaceLayerZeroByRefusingOne();
    // Kept as addresses, because a canvas that rebuilt its images at the old size would pass a
    // check of the sizes alone.
    CImage* composite = canvas.m_pComposite.get();
    CImage16* mask = canvas.m_pSelectionMask.get();
    const gCRect view = canvas.m_rcView;

    SDocResize resize = Resize(120, 90, 1, gCPoint(0, 0));
    EXPECT_EQ(canvas.ResizeDocument(&resize, 1), 16);
    EXPECT_EQ(canvas.RotateDocument90(1, 1), 16);

    EXPECT_EQ(canvas.m_nWidth, 300);
    EXPECT_EQ(canvas.m_nHeight, 200);
    EXPECT_EQ(canvas.m_pComposite.get(), composite);
    EXPECT_EQ(canvas.m_pSelectionMask.get(), mask);
    // The table has one entry per row of the document, so its count has to go on matching the old
    // height of 200.
    EXPECT_EQ(canvas.m_aRowMinX.m_nCount, 200u);
    EXPECT_EQ(canvas.m_rcView, view);
    EXPECT_FALSE(m_pBackdrop->RedrawPrevented());
    // A render of the old size still fits its images and tables.
    gCRect rect(0, 190, 300, 200);
    canvas.AddDirtyRect(rect);
    // The rectangle's bottom of 200 is exclusive and the dirty bottom inclusive, so the last row
    // is 199. Had the height become 90, these rows would lie outside the tables.
    EXPECT_EQ(canvas.m_nDirtyBottom, 199);
}

// A hub target noting the title and steps of every progress that opens.
class CProgressNoter : public gCCmdTarget
{
public:
    long Message(uint32_t id, void* data, uint64_t) override
    {
        // The data is read as a progress only for this id; other messages on the hub may carry
        // something else.
        if (id == gCProgress::kOpen)
            if (auto* progress = static_cast<gCProgress*>(data))
                m_aOpened.push_back({std::string(progress->GetTitle().Ascii()), progress->GetSteps()});
        return 0;
    }
    std::vector<std::pair<std::string, long>> m_aOpened;
};

TEST_F(CCanvasDocOpsTest, AResizeAndATurnEachShowOneUntitledProgressOfAHundredSteps)
{
    Project(300, 200);
    CProgressNoter noter;
    ASSERT_EQ(app.AddMessageTarget(&noter), 0);
    SDocResize resize = Resize(100, 50, 1, gCPoint(0, 0));
    ASSERT_EQ(canvas.ResizeDocument(&resize, 0), 0);
    ASSERT_EQ(canvas.RotateDocument90(1, 0), 0);
    // Two equal entries, one for the resize and one for the turn; a progress opened by a step
    // inside either would make the list longer.
    const std::vector<std::pair<std::string, long>> expected(2, {"", 100});
    EXPECT_EQ(noter.m_aOpened, expected);
    // The noter is a local variable, so it leaves the hub before it goes out of scope.
    app.RemoveMessageTarget(&noter);
}

// --- Quarter turns ---

TEST_F(CCanvasDocOpsTest, TurningFitsTheTurnedDocumentIntoTheWidgetAtMostUnscaled)
{
    Window(gCRect(0, 0, 400, 300));
    Project(300, 200);
    // Both flips are set beforehand so that the checks below can tell that the turn clears them.
    canvas.m_fFlipHorizontal = 1;
    canvas.m_fFlipVertical = 1;
    ASSERT_EQ(canvas.RotateDocument90(0, 1), 0);

    EXPECT_EQ(canvas.m_nWidth, 200);
    EXPECT_EQ(canvas.m_nHeight, 300);
    EXPECT_EQ(canvas.m_LayerManager.m_aLayers[0]->Width(), 200);
    // min(400 / 200, 300 / 300, 1).
    EXPECT_EQ(canvas.m_rScale, 1.0f);
    EXPECT_EQ(canvas.m_rRotation, 0.0f);
    EXPECT_EQ(canvas.m_fFlipHorizontal, 0);
    EXPECT_EQ(canvas.m_fFlipVertical, 0);
    // Centred in the window: 640 / 2 - 100, 480 / 2 - 150.
    EXPECT_EQ(canvas.m_rcView.left, 220);
    EXPECT_EQ(canvas.m_rcView.top, 90);
    EXPECT_EQ(undo.Describe(), "ProtectRotatedDocument(0, 0) ");
    ASSERT_EQ(ui.CountOf(msgDocumentTurned), 1);
    // The message carries the opposite of the argument: a turn called with 0 is announced as 1,
    // and one called with 1 as 0.
    EXPECT_EQ(ui.RequestsOf(msgDocumentTurned)[0].m_nValue, 1); // anticlockwise
    EXPECT_EQ(backbone.CountOf(msgViewAboutToChange) > 0, true);
    EXPECT_EQ(references.m_aResized.size(), 1u);
    EXPECT_FALSE(m_pBackdrop->RedrawPrevented());

    // A larger document is fitted at the zoom the widget allows.
    Project(300, 200);
    ASSERT_EQ(canvas.RotateDocument90(1, 0), 0);
    EXPECT_EQ(canvas.m_nWidth, 200);
    // The temporary record lives until the end of the full expression, which covers the call. The
    // canvas is now 600 by 400, so the next turn makes it 400 by 600.
    ASSERT_EQ(canvas.ResizeDocument(std::make_unique<SDocResize>(Resize(600, 400, 1, gCPoint())).get(), 0), 0);
    ASSERT_EQ(canvas.RotateDocument90(1, 0), 0);
    EXPECT_FLOAT_EQ(canvas.m_rScale, 0.5f); // min(400 / 400, 300 / 600, 1)
    EXPECT_EQ(ui.RequestsOf(msgDocumentTurned).back().m_nValue, 0);
    // Just the first turn was called with recording on; the later calls pass 0 and add nothing.
    EXPECT_EQ(undo.m_aRecords.size(), 1u);
}

// --- Importing an image ---

class CImportTest : public CRendererTest
{
protected:
    // Makes the importer succeed by default; the tests of a failure set another result.
    CImportTest() { importer.m_nResult = 0; }

    CFakeUIManager ui;
    CScopedUIModule scopedUI{&ui};
    CFakeLayerImporter importer;
};

TEST_F(CImportTest, AnImportIsShownLiveHalfAPixelOffWhereParitiesDifferAndTransformed)
{
    struct Case
    {
        int32_t docWidth, docHeight, imageWidth, imageHeight;
        float x, y;
    };
    // An odd and an even size cannot share a centre on whole pixels: 101 / 2 = 50.5 against 100 /
    // 2 = 50 leaves half a pixel. Each axis is judged by itself, and 7 by 9 shows that an image
    // larger than the document follows the same rule.
    for (Case c : {Case{101, 50, 100, 50, 0.5f, 0.0f}, Case{100, 51, 100, 50, 0.0f, 0.5f},
                   Case{100, 50, 100, 50, 0.0f, 0.0f}, Case{7, 9, 100, 50, 0.5f, 0.5f}})
    {
        Project(c.docWidth, c.docHeight);
        ui.m_aCommands.clear();
        CImage image(c.imageWidth, c.imageHeight);
        ASSERT_EQ(canvas.ImportImageToLayer(&image), 0);
        EXPECT_EQ(renderer.m_rDynOffsetX, c.x);
        EXPECT_EQ(renderer.m_rDynOffsetY, c.y);
        EXPECT_EQ(canvas.LayerCount(), 2);
        EXPECT_EQ(renderer.m_nDynLayer, 1); // the new layer is the live one
        EXPECT_EQ(renderer.m_fDynLayerLocal, 1);
        // The new layer sits above the old one, yet the active index stays at 0; the live layer is
        // tracked separately by the renderer.
        EXPECT_EQ(canvas.m_LayerManager.m_nActiveLayer, 0);
        ASSERT_EQ(ui.m_aCommands.size(), 1u);
        EXPECT_EQ(ui.m_aCommands[0].m_nId, CCanvas::kTransformLayerCommand);
        EXPECT_EQ(ui.m_aCommands[0].m_nValue, 0);
        EXPECT_EQ(ui.m_aCommands[0].m_pTarget, &canvas);
        EXPECT_EQ(ui.m_aCommands[0].m_nFlag, 1);
    }
}

TEST_F(CImportTest, AnImportLeavingNothingVisibleAddsNoLayerAndRunsNoCommand)
{
    Project(100, 50);
    importer.m_nResult = 2;
    CImage image(100, 50);
    // Passed on, so that the sender can tell the user.
    EXPECT_EQ(canvas.ImportImageToLayer(&image), 2);
    EXPECT_EQ(canvas.LayerCount(), 1);
    EXPECT_TRUE(ui.m_aCommands.empty());
    // No layer has become the live one, so the renderer is not left pointing at an index that was
    // never added.
    EXPECT_EQ(renderer.m_nDynLayer, -2);

    importer.m_nResult = 5;
    EXPECT_EQ(canvas.ImportImageToLayer(&image), 5);
    EXPECT_TRUE(ui.m_aCommands.empty());
    // Gives 6 and not the importer's 5, so a missing image is turned down before the importer's
    // answer counts.
    EXPECT_EQ(canvas.ImportImageToLayer(nullptr), 6);
}

TEST_F(CImportTest, TheImportRequestMarksThePaintingChanged)
{
    Project(100, 50);
    // The stack has one layer, so 7 is brought down to 0 before the import goes in above it, which
    // the last check confirms.
    canvas.m_LayerManager.m_nActiveLayer = 7; // held to the stack first
    CImage image(10, 10);
    EXPECT_EQ(canvas.ProcessData(msgImportImage, nullptr, Addr(&image), 1), 0);
    // Sent once for the whole request, although a layer is added and a command is run along the
    // way.
    EXPECT_EQ(backbone.CountOf(msgDocumentModified), 1);
    ASSERT_EQ(importer.m_aImages.size(), 1u);
    EXPECT_EQ(importer.m_aImages[0], &image);
    EXPECT_EQ(canvas.LayerCount(), 2);
    EXPECT_EQ(canvas.m_LayerManager.m_nActiveLayer, 0);
}
} // namespace canvasdocopstest
