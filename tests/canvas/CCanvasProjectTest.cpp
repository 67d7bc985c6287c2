/*
 * Checks how a canvas gets, keeps and replaces its painting: creating a project, loading its
 * tracing image, taking the window's widget, resizing the images and rendering a changed area.
 * Some tests call the canvas methods directly to see their result codes; others send
 * msgCreateProject, which adds the error report and a second attempt at a smaller size. Memory
 * limits are scoped objects in inner braces, so they end before the results are checked. The
 * failure cases share one rule: an open painting stays as it was when its replacement cannot be
 * made.
 */
#include <fstream>
#include <string>
#include <utility>

#include "CFakeReferenceManager.h"
#include "CImage.h"
#include "CImage16.h"
#include "CTempFolder.h"
#include "CanvasTestSupport.h"
#include "FailingMemory.h"
#include "gCMemory.h"

namespace
{
// --- Creating the project ---

TEST_F(CCanvasTest, AProjectMakesItsImagesAndTablesAndCentresTheViewInTheCanvasArea)
{
    // An area away from the window's origin shows that centring subtracts the area's own left and
    // top, the view being relative to the area.
    Window(gCRect(20, 10, 620, 470));
    // Scale, rotation, mask flag and overlay start away from their resting values, so the checks
    // at the end prove that creating a project resets them.
    canvas.m_rScale = 3.0f;
    canvas.m_rRotation = 0.4f;
    canvas.SetHasSelectionMask(1);
    // Only the address is used, as a non-null attachment that the creation has to clear.
    int anything = 0;
    backbone.m_XFormOverlay.m_pAttached = &anything;
    CProjectInfo project(101, 51, nullptr);
    ASSERT_EQ(canvas.CreateProject(&project), 0);

    ASSERT_TRUE(canvas.m_pComposite);
    EXPECT_EQ(canvas.m_pComposite->GetWidth(), 101);
    EXPECT_EQ(canvas.m_pComposite->GetHeight(), 51);
    ASSERT_TRUE(canvas.m_pSelectionMask);
    EXPECT_EQ(canvas.m_pSelectionMask->GetWidth(), 101);
    EXPECT_EQ(canvas.m_pSelectionMask->GetHeight(), 51);
    for (const auto* half : {canvas.m_pSparkleSource.get(), canvas.m_pSparkleImage.get()})
    {
        ASSERT_TRUE(half);
        // Half the size rounded down, plus two: 101 / 2 + 2 = 52 across and 51 / 2 + 2 = 27 down.
        EXPECT_EQ(half->GetWidth(), 52);
        EXPECT_EQ(half->GetHeight(), 27);
    }
    EXPECT_EQ(canvas.DocumentWidth(), 101);
    EXPECT_EQ(canvas.DocumentHeight(), 51);
    EXPECT_EQ(canvas.LayerCount(), 1);
    // The row tables have one entry per painting row and start at the empty marks, as does the
    // dirty top, so a new project has no changed area pending.
    ASSERT_EQ(canvas.m_aRowMinX.m_nCount, 51u);
    ASSERT_EQ(canvas.m_aRowMaxX.m_nCount, 51u);
    for (int32_t y = 0; y < 51; ++y)
    {
        EXPECT_EQ(canvas.m_aRowMinX.m_pData[y], CCanvas::kEmptyMin);
        EXPECT_EQ(canvas.m_aRowMaxX.m_pData[y], CCanvas::kEmptyMax);
    }
    EXPECT_EQ(canvas.m_nDirtyTop, CCanvas::kEmptyMin);
    // Centred in the area: (20 + 620) / 2 - 20 - 101 / 2, (10 + 470) / 2 - 10 - 51 / 2.
    EXPECT_EQ(canvas.m_rcView, gCRect(250, 205, 351, 256));
    EXPECT_EQ(canvas.m_rScale, 1.0f);
    EXPECT_EQ(canvas.m_rRotation, 0.0f);
    EXPECT_EQ(canvas.HasSelectionMask(), 0);
    EXPECT_EQ(backbone.RequestsOf(msgSelectionMaskChanged).back().m_nValue, 0);
    EXPECT_EQ(backbone.m_XFormOverlay.m_pAttached, nullptr);
}

TEST_F(CCanvasTest, AProjectWithoutWidthAndHeightIsRefusedWithNothingMadeOrChanged)
{
    canvas.m_rScale = 2.0f;
    canvas.m_rRotation = 0.3f;
    // The last pair has a large positive height, yet its negative width is enough for code 6.
    for (auto size : {std::pair(0, 0), std::pair(-4, 0), std::pair(-1, -1), std::pair(-5, 9000)})
    {
        CProjectInfo project(size.first, size.second, nullptr);
        EXPECT_EQ(canvas.CreateProject(&project), 6);
        EXPECT_EQ(canvas.m_rScale, 2.0f);
        EXPECT_EQ(canvas.m_rRotation, 0.3f);
        EXPECT_FALSE(canvas.m_pComposite);
        EXPECT_FALSE(canvas.m_pSelectionMask);
        // Nothing was open beforehand, so a refused project leaves no layer and a document of zero
        // width.
        EXPECT_EQ(canvas.LayerCount(), 0);
        EXPECT_EQ(canvas.DocumentWidth(), 0);
    }
    EXPECT_EQ(canvas.CreateProject(nullptr), 6);
}

TEST_F(CCanvasTest, AProjectThatCannotBeMadeLeavesTheOpenPaintingAsItWas)
{
    // Each case meets a different barrier. The first is refused on the system's figure, with no
    // limit on a block. The second needs 300 × 200 × 4 = 240,000 bytes for its composite image
    // against blocks of at most 200,000. The third has memory to spare and fails on its width.
    const struct
    {
        const char* name;
        int32_t width, height;
        // What the system says it can give (-1: it does not say), and the
        // largest block it hands out.
        int64_t available;
        unsigned long largest;
        long result;
    } cases[] = {
        {"the system has too little memory", 3000, 2000, 90000000, ~0ul, 5},
        {"the system says nothing and the composite image is refused", 300, 200, -1, 200000, 24},
        {"a negative side", -4, 10, int64_t(1) << 40, ~0ul, 6},
    };
    for (const auto& c : cases)
    {
        Project(40, 30);
        canvas.m_rScale = 2.0f;
        // 80 by 60 is the 40 by 30 painting at scale 2, placed at (5, 6). A creation that reset
        // the view before failing would show here.
        canvas.m_rcView = gCRect(5, 6, 85, 66);
        // The addresses are remembered so that the checks look for the same objects, not merely
        // for images and layers of the same size.
        CImage* composite = canvas.m_pComposite.get();
        CLayerBase* layer = canvas.m_LayerManager.Layer(0);
        CProjectInfo project(c.width, c.height, nullptr);
        {
            // Both limits end with this block; the next case needs memory again to build its own
            // small painting.
            CAvailableMemory available(c.available);
            CFailingMemoryAbove limit(c.largest);
            EXPECT_EQ(canvas.CreateProject(&project), c.result) << c.name;
        }
        EXPECT_EQ(canvas.m_pComposite.get(), composite) << c.name;
        EXPECT_EQ(canvas.DocumentWidth(), 40) << c.name;
        EXPECT_EQ(canvas.DocumentHeight(), 30) << c.name;
        EXPECT_EQ(canvas.m_aRowMinX.m_nCount, 30u) << c.name;
        ASSERT_EQ(canvas.LayerCount(), 1) << c.name;
        EXPECT_EQ(canvas.m_LayerManager.Layer(0), layer) << c.name;
        EXPECT_EQ(canvas.m_rScale, 2.0f) << c.name;
        EXPECT_EQ(canvas.m_rcView, gCRect(5, 6, 85, 66)) << c.name;
    }
}

TEST_F(CCanvasTest, AProjectRequestThatFailsOverAnOpenPaintingIsReportedAndTheOpenOneKept)
{
    Window();
    Project(64, 48);
    CImage* composite = canvas.m_pComposite.get();
    CProjectInfo project(2000, 1500, nullptr);
    {
        // The composite image alone takes 2000 × 1500 × 4 = 12,000,000 bytes, far above what the
        // system is said to have.
        CAvailableMemory available(1000000);
        EXPECT_EQ(canvas.ProcessData(msgCreateProject, nullptr, Addr(&project), 1), 5);
    }
    ASSERT_EQ(app.m_aErrors.size(), 1u);
    EXPECT_EQ(app.m_aErrors[0].first, 5);
    // No smaller painting stands in for the one kept.
    EXPECT_EQ(backbone.CountOf(msgCreateProject), 0);
    // The caller's record keeps the size that was asked for; a second attempt would have rewritten
    // it to 800 by 600.
    EXPECT_EQ(project.m_nWidth, 2000);
    EXPECT_EQ(canvas.m_pComposite.get(), composite);
    EXPECT_EQ(canvas.DocumentWidth(), 64);
}

// --- The tracing image ---

class CCanvasTracingTest : public CCanvasTest
{
protected:
    long Create(CProjectInfo& project) { return canvas.CreateProject(&project); }
    CTempFolder folder;
};

TEST_F(CCanvasTracingTest, AProjectWithoutATracingImageClearsTheOldOne)
{
    // A value other than the default, so that the return to kDefaultFitMode can be seen.
    canvas.m_TracingManager.m_TracingDef.m_nFitMode = 4;
    CProjectInfo project(20, 20, nullptr);
    ASSERT_EQ(Create(project), 0);
    EXPECT_EQ(backbone.CountOf(msgClearTracingImage), 1);
    EXPECT_EQ(backbone.CountOf(msgLoadTracingImage), 0);
    EXPECT_EQ(canvas.m_TracingManager.m_TracingDef.m_nFitMode, CTracingManager::kDefaultFitMode);
    // The answer to the clear request becomes the result of the project, so a clear that fails is
    // not swallowed.
    backbone.m_aAnswers[msgClearTracingImage] = 17;
    EXPECT_EQ(Create(project), 17);
}

TEST_F(CCanvasTracingTest, AReadableTracingImageIsLoadedAndShown)
{
    // The temporary stream closes at the end of the statement, so the bytes are on disk before the
    // project tries to open the file.
    std::ofstream(folder.Native("trace.png")) << "bytes";
    CProjectInfo project(20, 20, nullptr);
    project.m_csTracingFile = folder.Path("trace.png");
    // The backbone takes the picture: what the tracing manager makes of
    // these bytes is its own tests' matter.
    backbone.m_aAnswers[msgLoadTracingImage] = 0;
    ASSERT_EQ(Create(project), 0);
    ASSERT_EQ(backbone.CountOf(msgLoadTracingImage), 1);
    const auto shown = backbone.RequestsOf(msgTracingVisibility);
    // The image is made visible by one request after a successful load.
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].m_nValue, 1);
    EXPECT_EQ(backbone.CountOf(msgClearTracingImage), 0);
    // A load that fails is the project's failure, and nothing is shown.
    backbone.m_aRequests.clear();
    backbone.m_aAnswers[msgLoadTracingImage] = 16;
    EXPECT_EQ(Create(project), 16);
    EXPECT_EQ(backbone.CountOf(msgTracingVisibility), 0);
}

TEST_F(CCanvasTracingTest, ATracingPathThatIsThereButWillNotOpenIsForgotten)
{
    // A folder exists but does not open as a file.
    CProjectInfo project(20, 20, nullptr);
    project.m_csTracingFile = CTempFolder::Text(folder.Root());
    ASSERT_EQ(Create(project), 0);
    // The path is emptied in the caller's own record. No clear request goes out either, unlike for
    // a project that came without a path.
    EXPECT_TRUE(project.m_csTracingFile.IsEmpty());
    EXPECT_EQ(backbone.CountOf(msgLoadTracingImage), 0);
    EXPECT_EQ(backbone.CountOf(msgClearTracingImage), 0);
    // A path to nothing is kept, and nothing is loaded or cleared.
    project.m_csTracingFile = folder.Path("missing.png");
    ASSERT_EQ(Create(project), 0);
    EXPECT_FALSE(project.m_csTracingFile.IsEmpty());
    EXPECT_EQ(backbone.CountOf(msgLoadTracingImage), 0);
    EXPECT_EQ(backbone.CountOf(msgClearTracingImage), 0);
}

TEST_F(CCanvasTracingTest, OnlyTheDocumentCanvasTakesATracingImage)
{
    // The type has to be set before the project is made, because it decides whether tracing
    // requests are sent. With the same empty path a document canvas would ask for a clear.
    canvas.SetType(CCanvas::kPreviewCanvas);
    CProjectInfo project(20, 20, nullptr);
    ASSERT_EQ(Create(project), 0);
    EXPECT_EQ(backbone.CountOf(msgClearTracingImage), 0);
}

// --- The project request ---

TEST_F(CCanvasTest, AProjectRequestSetsTheWidgetUpAndRendersThePainting)
{
    Window();
    CProjectInfo project(64, 48, nullptr);
    // The message carries the project's address as its integer value, so the record has to live
    // through the call and the canvas can write to it.
    ASSERT_EQ(canvas.ProcessData(msgCreateProject, nullptr, Addr(&project), 1), 0);
    EXPECT_EQ(canvas.m_pCanvasWidget, m_pArea);
    EXPECT_EQ(backbone.CountOf(msgViewAboutToChange), 1);
    // The first project renders as the widget is taken; the next one in its
    // refresh, the widget already known.
    for (size_t renders : {1u, 2u})
    {
        // The first pass checks the request made above. The second sends it again and expects
        // exactly one more render, so no request draws the painting twice.
        if (renders == 2)
        {
            ASSERT_EQ(canvas.ProcessData(msgCreateProject, nullptr, Addr(&project), 1), 0);
        }
        ASSERT_EQ(renderer.m_aRenderCalls.size(), renders);
        const auto& call = renderer.m_aRenderCalls.back();
        // Compared with the composite image held now, since a second project brings its own
        // images.
        EXPECT_EQ(call.m_pImage, canvas.m_pComposite.get());
        EXPECT_EQ(call.m_nWhole, 1);
        EXPECT_EQ(call.m_nSelector, -1);
    }
    EXPECT_FALSE(Invalid().IsEmpty());
    EXPECT_TRUE(app.m_aErrors.empty());
}

TEST_F(CCanvasTest, AProjectTooLargeForMemoryIsReportedAndAskedForOnceMoreAt800By600)
{
    Window();
    CProjectInfo project(2000, 1500, nullptr);
    {
        // 12 MB for the composite image is refused, 1.9 MB is not; the
        // system itself has room.
        CAvailableMemory available(int64_t(1) << 40);
        CFailingMemoryAbove limit(4000000);
        // The result is that of the second attempt, so the caller gets 0 although an error was
        // reported on the way.
        ASSERT_EQ(canvas.ProcessData(msgCreateProject, nullptr, Addr(&project), 1), 0);
    }
    ASSERT_EQ(app.m_aErrors.size(), 1u);
    EXPECT_EQ(app.m_aErrors[0].first, 24);
    EXPECT_EQ(app.m_aErrors[0].second, "The painting could not be created.");
    const auto asked = backbone.RequestsOf(msgCreateProject);
    ASSERT_EQ(asked.size(), 1u);
    // The same record is sent again with its size rewritten, which is how the caller can learn
    // that the painting became 800 by 600.
    EXPECT_EQ(asked[0].m_nValue, Addr(&project));
    EXPECT_EQ(project.m_nWidth, 800);
    EXPECT_EQ(project.m_nHeight, 600);
    EXPECT_EQ(canvas.DocumentWidth(), 800);
    ASSERT_TRUE(canvas.m_pComposite);
    EXPECT_EQ(canvas.m_pComposite->GetWidth(), 800);
}

TEST_F(CCanvasTest, AProjectNoLargerThan800By600ThatFailsIsReportedAndNotAskedForAgain)
{
    Window();
    CProjectInfo project(700, 500, nullptr);
    {
        CAvailableMemory available(int64_t(1) << 40);
        // 700 × 500 × 4 = 1,400,000 bytes exceed the limit. Both sides are already within 800 by
        // 600, so there is no smaller size to fall back on.
        CFailingMemoryAbove limit(1000000);
        EXPECT_EQ(canvas.ProcessData(msgCreateProject, nullptr, Addr(&project), 1), 24);
    }
    ASSERT_EQ(app.m_aErrors.size(), 1u);
    EXPECT_EQ(backbone.CountOf(msgCreateProject), 0);
    EXPECT_EQ(project.m_nWidth, 700);
    // Any other failure is reported and returned whatever the size.
    CProjectInfo negative(-5, 9000, nullptr);
    EXPECT_EQ(canvas.ProcessData(msgCreateProject, nullptr, Addr(&negative), 1), 6);
    EXPECT_EQ(app.m_aErrors.size(), 2u);
    EXPECT_EQ(backbone.CountOf(msgCreateProject), 0);
}

// --- The widget ---

TEST_F(CCanvasTest, TheWidgetIsTakenFromTheInterfaceOnceAndAfterwardsTheViewIsFitted)
{
    Project(1280, 480);
    // There is no window yet and so no area to take. The pointer stays null, which lets the later
    // call count as the first setup.
    EXPECT_EQ(canvas.SetupCanvasWidget(nullptr), 6);
    EXPECT_EQ(canvas.m_pCanvasWidget, nullptr);
    Window();
    (void)m_pArea->SetVisibility(0, 0);
    canvas.m_fViewDragging = 1;
    // The count is static and so not tied to one canvas; left at 3 it would outlast the drag it
    // belonged to.
    CCanvas::CCanvasDragging::m_nRefCount = 3;
    ASSERT_EQ(canvas.SetupCanvasWidget(nullptr), 0);
    EXPECT_EQ(canvas.m_pCanvasWidget, m_pArea);
    EXPECT_EQ(m_pArea->Visible(), 1);
    EXPECT_EQ(canvas.m_fViewDragging, 0);
    EXPECT_EQ(CCanvas::CCanvasDragging::m_nRefCount, 0);
    // Taking the widget renders the whole painting once, without a separate request.
    ASSERT_EQ(renderer.m_aRenderCalls.size(), 1u);
    EXPECT_EQ(renderer.m_aRenderCalls[0].m_nWhole, 1);
    // Set up again, the canvas keeps its widget and fits the view into it.
    canvas.m_fFlipVertical = 1;
    ASSERT_EQ(canvas.SetupCanvasWidget(nullptr), 0);
    EXPECT_EQ(canvas.m_pCanvasWidget, m_pArea);
    // The smaller of 640 / 1280 and 480 / 480 decides, so the width sets the scale to 0.5. Fitting
    // also drops the flip set just before.
    EXPECT_FLOAT_EQ(canvas.m_rScale, 0.5f);
    EXPECT_EQ(canvas.m_fFlipVertical, 0);
    EXPECT_EQ(canvas.m_rcView.Width(), 640);
}

// --- Resizing the images ---

TEST_F(CCanvasTest, NewImagesForANewSizeAreMadeBeforeTheOldOnesGo)
{
    Project(100, 80);
    canvas.m_rScale = 2.0f;
    canvas.m_rRotation = 0.3f;
    const CImage* composite = canvas.m_pComposite.get();
    {
        CFailingMemory failing;
        // With memory failing, code 24 comes back before anything is swapped: image, document
        // size, row tables and rotation are still the old ones.
        EXPECT_EQ(canvas.ResizeBase(300, 200), 24);
    }
    EXPECT_EQ(canvas.m_pComposite.get(), composite);
    EXPECT_EQ(canvas.DocumentWidth(), 100);
    EXPECT_EQ(canvas.DocumentHeight(), 80);
    EXPECT_EQ(canvas.m_aRowMinX.m_nCount, 80u);
    EXPECT_FLOAT_EQ(canvas.m_rRotation, 0.3f);

    canvas.SetHasSelectionMask(1);
    EXPECT_EQ(canvas.ResizeBase(0, 0), 6);
    ASSERT_EQ(canvas.ResizeBase(300, 200), 0);
    EXPECT_EQ(canvas.DocumentWidth(), 300);
    EXPECT_EQ(canvas.m_pComposite->GetHeight(), 200);
    EXPECT_EQ(canvas.m_pSelectionMask->GetWidth(), 300);
    // 300 / 2 + 2 = 152, the same rule as for a new project.
    EXPECT_EQ(canvas.m_pSparkleImage->GetWidth(), 152);
    EXPECT_EQ(canvas.m_aRowMaxX.m_nCount, 200u);
    // Resizing keeps the scale but clears the rotation and the mask flag, whereas a new project
    // puts the scale back to 1 as well.
    EXPECT_EQ(canvas.m_rScale, 2.0f);
    EXPECT_EQ(canvas.m_rRotation, 0.0f);
    EXPECT_EQ(canvas.HasSelectionMask(), 0);
}

TEST_F(CCanvasTest, ResizingForgetsTheSelectionOutline)
{
    Window();
    Project(100, 80);
    // An outline belongs to the mask of the old size. Resizing replaces that mask and turns it
    // off, so an outline kept would surround nothing.
    m_pBackdrop->m_rcSelection = gCRect(1, 2, 3, 4);
    m_pBackdrop->m_fSelectionEdgeMapChanged = 1;
    ASSERT_EQ(canvas.ResizeBase(50, 40), 0);
    EXPECT_TRUE(m_pBackdrop->m_rcSelection.IsEmpty());
    EXPECT_EQ(m_pBackdrop->m_fSelectionEdgeMapChanged, 0);
}

// --- Rendering the dirty area ---

TEST_F(CCanvasTest, RenderingGrowsTheCallersRectangleAndShowsItWhereTheViewPutsIt)
{
    Window();
    Project(200, 100);
    canvas.m_rScale = 2.0f;
    PlaceView(10, 20);
    CFakeReferenceManager references;
    ui.m_pReferences = &references;
    // Unlit, exactly the caller's rectangle changes (lit, see below).
    renderer.m_fLightingEnabled = 0;
    gCRect rect(10, 10, 20, 20);
    ASSERT_EQ(canvas.Render(rect, 0), 0);
    // The right and bottom edges grow by one in the caller's own variable, so a caller that reuses
    // its rectangle works with the larger one.
    EXPECT_EQ(rect, gCRect(10, 10, 21, 21));
    ASSERT_EQ(renderer.m_aRenderCalls.size(), 1u);
    EXPECT_EQ(renderer.m_aRenderCalls[0].m_nWhole, 0);
    EXPECT_EQ(renderer.m_aRenderCalls[0].m_nOpaquePaper, 0);
    EXPECT_EQ(renderer.m_aRenderCalls[0].m_nSelector, -1);
    ASSERT_EQ(Invalid().GetCount(), 1);
    // The grown rectangle goes through the view: 10 + 2 × 10 = 30 and 20 + 2 × 10 = 40 for the
    // near corner, 10 + 2 × 21 = 52 and 20 + 2 × 21 = 62 for the far one.
    EXPECT_EQ(Invalid().Rects()[0], gCRect(30, 40, 52, 62));
    ASSERT_EQ(references.m_aUpdates.size(), 1u);
    // The references get the area in painting pixels, without the view's scale or position.
    EXPECT_EQ(references.m_aUpdates[0].m_rcArea, rect);
    // Through the face the caller's rectangle is left as it is.
    const gCRect fixed(0, 0, 5, 5);
    // The face takes a const rectangle, so the growth cannot reach the caller.
    EXPECT_EQ(static_cast<CCanvasFace&>(canvas).Render(fixed, 0), 0);
    EXPECT_EQ(fixed, gCRect(0, 0, 5, 5));
    // A failed render is returned before anything is shown.
    renderer.m_nRenderResult = 5;
    // The region still holds the area of the first render and has to be emptied, or the check for
    // an empty one would fail whatever the canvas does.
    m_pBackdrop->ResetInvalidationRegion();
    EXPECT_EQ(canvas.Render(rect, 0), 5);
    EXPECT_TRUE(Invalid().IsEmpty());
}

// Lit, the glint of the area reaches five or six pixels past it, even
// columns and rows before it and odd ones after: the screen and the
// references are shown those pixels too, the caller's rectangle grows by
// one as unlit.
TEST_F(CCanvasTest, LitRenderingShowsThePixelsTheGlintOfTheAreaReaches)
{
    Window();
    Project(200, 100);
    canvas.m_rScale = 2.0f;
    PlaceView(10, 20);
    CFakeReferenceManager references;
    ui.m_pReferences = &references;
    struct SCase
    {
        gCRect m_rcArea, m_rcShown;
    };
    // A start at 10 goes back five to 5, while starts at 11 and 13 go back six to 5 and 7. The
    // ends 16, 18 and 20 gain six. The third area is cut to the painting of 200 by 100: 2 stops at
    // 0, and 197 and 98 stop at 200 and 100.
    for (const SCase& c : {SCase{gCRect(10, 10, 20, 20), gCRect(5, 5, 26, 26)},
                           SCase{gCRect(11, 13, 16, 18), gCRect(5, 7, 22, 24)},
                           SCase{gCRect(2, 90, 197, 98), gCRect(0, 85, 200, 100)}})
    {
        m_pBackdrop->ResetInvalidationRegion();
        references.m_aUpdates.clear();
        gCRect rect = c.m_rcArea;
        ASSERT_EQ(canvas.Render(rect, 0), 0);
        // The caller's rectangle ignores the glint: (2, 90, 197, 98) becomes (2, 90, 198, 99)
        // although the area shown is larger.
        EXPECT_EQ(rect, gCRect(c.m_rcArea.left, c.m_rcArea.top, c.m_rcArea.right + 1, c.m_rcArea.bottom + 1));
        ASSERT_EQ(Invalid().GetCount(), 1);
        // In the first case the shown area runs from 10 + 2 × 5 = 20 and 20 + 2 × 5 = 30 to 10 + 2
        // × 26 = 62 and 20 + 2 × 26 = 72.
        EXPECT_EQ(Invalid().Rects()[0], gCRect(10 + 2 * c.m_rcShown.left, 20 + 2 * c.m_rcShown.top,
                                               10 + 2 * c.m_rcShown.right, 20 + 2 * c.m_rcShown.bottom));
        ASSERT_EQ(references.m_aUpdates.size(), 1u);
        EXPECT_EQ(references.m_aUpdates[0].m_rcArea, c.m_rcShown);
    }
}
} // namespace
