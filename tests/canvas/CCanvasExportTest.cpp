/*
 * Checks how a canvas renders its dirty area, lights a single layer, exports a layer as an image
 * and writes the whole composite to a file. The first fixture puts a recording renderer behind the
 * canvas, so its tests look at the arguments of each render call and, through a hook, at the state
 * of the canvas while the call runs. That matters because layer opacity, visibility and group
 * settings are changed only for the render and put back before the function returns. The second
 * fixture looks at real pixels and installs a codec service that notes what it is given to encode.
 * Nonzero results stand for failures and are expected to reach the caller unchanged.
 */
#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "CFakeUIManager.h"
#include "CHeadlessImageCodecService.h"
#include "CImNav16.h"
#include "CLayerGroupProperties.h"
#include "CScopedService.h"
#include "CTempFolder.h"
#include "CanvasTestSupport.h"
#include "RendererTestSupport.h"
#include "SLayerExport.h"
#include "gCFRef.h"
#include "gCFTypeList.h"
#include "gCFile.h"
#include "gCProgress.h"

// Named, so that its helpers never meet another file's in a unity build.
namespace canvasexporttest
{
// A renderer that runs the test's check at every render, before recording
// it.
class CWatchingRenderer : public CFakeRenderer
{
public:
    long Render(CImage* image, CCanvasFace* canvas, long whole, long opaquePaper, long selector,
                CPaintCell* sample, long through) override
    {
        if (m_OnRender)
            m_OnRender();
        return CFakeRenderer::Render(image, canvas, whole, opaquePaper, selector, sample, through);
    }
    // Left empty, it is skipped. The tests' lambdas capture locals by reference, so no render may
    // happen after those locals are gone.
    std::function<void()> m_OnRender;
};

// The default height of 0 makes a flat cell. A layer needs some height before lighting it makes a
// difference.
CPaintCell Cell(uint32_t colour, uint16_t height = 0)
{
    CPaintCell c;
    c.m_pxColour = CPixel(colour);
    c.m_nHeight = height;
    return c;
}

void Put(CLayer& layer, int32_t x, int32_t y, const CPaintCell& cell)
{
    CPaintCellNav nav(&layer.PaintCellMap(), nullptr);
    nav.SetRandomCell(x, y, &cell);
}

uint32_t PixelAt(CImage& image, int32_t x, int32_t y)
{
    CImNav nav(&image);
    return nav.Row(y)[x].Value();
}

class CCanvasExportTest : public CCanvasTest
{
protected:
    // The canvas reaches its renderer through the backbone, so swapping the pointer here, before a
    // test body starts, lets the recorder see the test's renders.
    CCanvasExportTest() { backbone.m_pRenderer = &watching; }

    // The cast result is used unchecked, so the index must name an existing paint layer.
    CLayer& Paint(long index) { return *dynamic_cast<CLayer*>(canvas.m_LayerManager.m_aLayers[index]); }
    // Inserting at the current count puts the new layer last. A failed ASSERT leaves only this
    // helper, and the test itself goes on.
    void AddLayer() { ASSERT_EQ(canvas.m_LayerManager.AddLayerNoUndo(canvas.LayerCount(), 0), 0); }
    void RemoveAllLayers()
    {
        // Deleting index 0 moves the others down, so the loop ends when the count reaches zero.
        while (canvas.LayerCount() > 0)
            canvas.m_LayerManager.DeleteLayerNoUndo(0);
    }

    CWatchingRenderer watching;
};

// A paint layer that notes every change its thumbnail is told of.
class CThumbnailNotingLayer : public CLayer
{
public:
    void AccrueThumbnailChange(const gCRect& change) override
    {
        m_aChanges.push_back(change);
        CLayer::AccrueThumbnailChange(change);
    }
    std::vector<gCRect> m_aChanges;
};

// --- Rendering the dirty area ---

TEST_F(CCanvasExportTest, RenderingHandsTheGrownRectangleToTheActiveLayersThumbnail)
{
    Project(40, 30);
    auto* layer = new CThumbnailNotingLayer;
    layer->SetLayerType(CLayerBase::kLayerPaint);
    ASSERT_EQ(layer->SetSize(40, 30), 0);
    // The array slot holds a plain pointer, so the old layer is deleted by hand before the noting
    // one takes its place.
    delete canvas.m_LayerManager.m_aLayers[0];
    ASSERT_EQ(canvas.m_LayerManager.m_aLayers.SetAt(0, layer), 0);
    gCRect rect(10, 10, 20, 20);
    ASSERT_EQ(canvas.Render(rect, 0), 0);
    // The rectangle grows by one pixel on the right and bottom only: 20 becomes 21 while the left
    // and top stay at 10.
    EXPECT_EQ(layer->m_aChanges, std::vector<gCRect>{gCRect(10, 10, 21, 21)});
    // Nothing is told when the render fails.
    watching.m_nRenderResult = 5;
    EXPECT_EQ(canvas.Render(rect, 0), 5);
    EXPECT_EQ(layer->m_aChanges.size(), 1u);
}

// --- Lighting one layer ---

TEST_F(CCanvasExportTest, NegativeSelectorsLightTheWholeCompositeWithoutTheOption)
{
    Project(40, 30);
    struct Case
    {
        long selector, paper, option;
    };
    for (Case c : {Case{-1, 0, 1}, Case{-2, 1, 1}, Case{-1, 1, 0}})
    {
        // The recorder keeps adding calls, so it is emptied to make index 0 belong to this case.
        watching.m_aRenderCalls.clear();
        EXPECT_EQ(canvas.PrelightLayer(c.selector, c.paper, c.option), 0);
        ASSERT_EQ(watching.m_aRenderCalls.size(), 1u);
        const CFakeRenderer::CRenderCall& call = watching.m_aRenderCalls[0];
        EXPECT_EQ(call.m_pImage, canvas.m_pComposite.get());
        EXPECT_EQ(call.m_nWhole, 1);
        EXPECT_EQ(call.m_nOpaquePaper, c.paper);
        // Negative selectors reach the renderer as they are, -1 and -2 alike, and the last
        // argument stays 0 even when the option is 1.
        EXPECT_EQ(call.m_nSelector, c.selector);
        EXPECT_EQ(call.m_nThrough, 0);
    }
    watching.m_nRenderResult = 5;
    EXPECT_EQ(canvas.PrelightLayer(-1, 0, 0), 5);
}

TEST_F(CCanvasExportTest, ASelectorNamingNoLayerIsRefusedWithoutRendering)
{
    Project(40, 30);
    // A new project has one layer, index 0, so 1 is already past the end. With the layers gone, 0
    // is refused as well.
    EXPECT_EQ(canvas.PrelightLayer(1, 0, 0), 6);
    RemoveAllLayers();
    EXPECT_EQ(canvas.PrelightLayer(0, 0, 0), 6);
    EXPECT_TRUE(watching.m_aRenderCalls.empty());
}

TEST_F(CCanvasExportTest, ALayerWithReliefIsLitOpaqueAndShownThenPutBack)
{
    Project(40, 30);
    // A single cell with height is enough to make the layer count as having relief, which sends it
    // to the renderer instead of the straight copy.
    Put(Paint(0), 3, 4, Cell(0xFF102030u, 700));
    Paint(0).SetLayerOpacity(0.25f);
    ASSERT_EQ(Paint(0).SetLayerVisible(0), 0);
    float opacity = -1.0f;
    long visible = -1;
    // The values have to be read during the render, since afterwards the layer is back at opacity
    // 0.25 and hidden. Starting opacity at -1 makes a hook that never ran fail the check.
    watching.m_OnRender = [&]
    {
        opacity = Paint(0).LayerOpacity();
        visible = Paint(0).LayerVisible();
    };
    EXPECT_EQ(canvas.PrelightLayer(0, 1, 1), 0);
    ASSERT_EQ(watching.m_aRenderCalls.size(), 1u);
    EXPECT_EQ(watching.m_aRenderCalls[0].m_nWhole, 1);
    EXPECT_EQ(watching.m_aRenderCalls[0].m_nOpaquePaper, 1);
    EXPECT_EQ(watching.m_aRenderCalls[0].m_nSelector, 0);
    EXPECT_EQ(watching.m_aRenderCalls[0].m_nThrough, 1);
    EXPECT_EQ(opacity, 1.0f);
    EXPECT_NE(visible, 0);
    EXPECT_EQ(Paint(0).LayerOpacity(), 0.25f);
    EXPECT_EQ(Paint(0).LayerVisible(), 0);
}

TEST_F(CCanvasExportTest, AFlatLayerIsCopiedStraightWithoutLighting)
{
    // Layer 0 lies on the paper, so it counts as flat only without paper.
    struct Case
    {
        long layer;
        float paperOpacity;
        bool lit;
    };
    for (Case c : {Case{1, 1.0f, false}, Case{0, 0.0f, false}, Case{0, 0.5f, true}, Case{0, 1.0f, true}})
    {
        SCOPED_TRACE(c.layer);
        SCOPED_TRACE(c.paperOpacity);
        // A fresh project for each case keeps the previous case's cells and layers from counting.
        Project(8, 4);
        AddLayer();
        watching.m_aRenderCalls.clear();
        canvas.m_LayerManager.m_rPaperOpacity = c.paperOpacity;
        Put(Paint(c.layer), 0, 0, Cell(0xFFFF0000u));
        Put(Paint(c.layer), 1, 0, Cell(0x00000000u));
        // The recording renderer leaves the pixels alone, so this fill tells the two paths apart.
        // A lit layer leaves it in place, while the copy replaces it even where the cell is fully
        // transparent and the result is 0.
        CImNav(canvas.m_pComposite.get()).Fill(CPixel(0x12345678u));
        EXPECT_EQ(canvas.PrelightLayer(c.layer, 0, 0), 0);
        EXPECT_EQ(watching.m_aRenderCalls.size(), c.lit ? 1u : 0u);
        EXPECT_EQ(PixelAt(*canvas.m_pComposite, 0, 0), c.lit ? 0x12345678u : 0xFFFF0000u);
        EXPECT_EQ(PixelAt(*canvas.m_pComposite, 1, 0), c.lit ? 0x12345678u : 0u);
    }
    // Without pixels to copy into, the copy cannot be made.
    Project(8, 4);
    canvas.m_LayerManager.m_rPaperOpacity = 0.0f;
    // An image created without a size has no pixels.
    canvas.m_pComposite = std::make_unique<CImage>();
    EXPECT_EQ(canvas.PrelightLayer(0, 0, 0), 5);
}

// --- Exporting one layer ---

TEST_F(CCanvasExportTest, ALayerExportRendersExactlyTheClippedAreaOfTheClampedLayerFullyShown)
{
    Project(100, 80);
    AddLayer();
    Paint(1).SetLayerOpacity(0.5f);
    ASSERT_EQ(Paint(1).SetLayerVisible(0), 0);
    CLayerGroupProperties group;
    // The group settings are read first and written back with two fields changed, so the rest keep
    // their values.
    Paint(1).GetLayerGroupProperties(group);
    group.m_rGroupOpacity = 0.2f;
    group.m_fGroupVisible = 0;
    ASSERT_EQ(Paint(1).SetLayerGroupProperties(group), 0);
    canvas.AddDirtyRect(gCRect(60, 60, 70, 70)); // gone before the export renders

    CImage target(100, 80);
    // The document has two layers, so index 7 is clamped to 1, which the recorded selector
    // confirms below. The last field asks for opaque paper.
    SLayerExport record{7, &target, 1};
    CLayerGroupProperties during;
    float opacity = 0;
    long visible = 0;
    std::vector<int32_t> bounds;
    watching.m_OnRender = [&]
    {
        Paint(1).GetLayerGroupProperties(during);
        opacity = Paint(1).LayerOpacity();
        visible = Paint(1).LayerVisible();
        // Besides the four outer bounds this samples the row spans: the left end of row 10, the
        // right end of row 19, and row 65, which lay in the earlier dirty rectangle.
        bounds = {canvas.m_nDirtyLeft, canvas.m_nDirtyTop, canvas.m_nDirtyRight, canvas.m_nDirtyBottom,
                  canvas.m_aRowMinX.m_pData[10], canvas.m_aRowMaxX.m_pData[19], canvas.m_aRowMaxX.m_pData[65]};
    };
    EXPECT_EQ(canvas.ExportLayer(&record, gCRect(-5, 10, 50, 20)), 0);

    ASSERT_EQ(watching.m_aRenderCalls.size(), 1u);
    const CFakeRenderer::CRenderCall& call = watching.m_aRenderCalls[0];
    EXPECT_EQ(call.m_pImage, &target);
    EXPECT_EQ(call.m_nWhole, 0);
    EXPECT_EQ(call.m_nOpaquePaper, 1);
    EXPECT_EQ(call.m_nSelector, 1);
    // The request (-5, 10, 50, 20) is clipped to a left edge of 0, and dirty bounds are inclusive,
    // so 50 and 20 become 49 and 19. Row 65 is empty again, which shows that the earlier dirty
    // area was dropped and not merged.
    EXPECT_EQ(bounds, (std::vector<int32_t>{0, 10, 49, 19, 0, 49, CCanvas::kEmptyMax}));
    EXPECT_EQ(opacity, 1.0f);
    EXPECT_NE(visible, 0);
    EXPECT_EQ(during.m_rGroupOpacity, 1.0f);
    EXPECT_EQ(during.m_fGroupVisible, 1);

    CLayerGroupProperties after;
    Paint(1).GetLayerGroupProperties(after);
    EXPECT_EQ(after.m_rGroupOpacity, 0.2f);
    EXPECT_EQ(after.m_fGroupVisible, 0);
    EXPECT_EQ(Paint(1).LayerOpacity(), 0.5f);
    EXPECT_EQ(Paint(1).LayerVisible(), 0);
}

TEST_F(CCanvasExportTest, ALayerExportOutsideTheDocumentOrWithoutLayersRendersNothing)
{
    Project(100, 80);
    CImage target(100, 80);
    SLayerExport record{0, &target, 0};
    // The document is 100 wide, so an area starting at column 100 misses it. That counts as
    // success with nothing to do, unlike the missing record and the missing layers below, which
    // return 6.
    EXPECT_EQ(canvas.ExportLayer(&record, gCRect(100, 0, 120, 20)), 0);
    EXPECT_EQ(canvas.ExportLayer(nullptr, gCRect(0, 0, 10, 10)), 6);
    RemoveAllLayers();
    EXPECT_EQ(canvas.ExportLayer(&record, gCRect(0, 0, 10, 10)), 6);
    EXPECT_TRUE(watching.m_aRenderCalls.empty());
}

// --- The export request ---

TEST_F(CCanvasExportTest, WithoutASelectionTheRequestHandsOverADocumentSizedImage)
{
    Project(30, 20);
    SLayerExport record{0, nullptr, 0};
    ASSERT_EQ(canvas.ProcessData(msgExportLayerImage, nullptr, Addr(&record), 1), 0);
    // The record hands over a new image that the caller has to delete, hence the unique_ptr. It
    // must not be the composite, which the canvas still owns.
    std::unique_ptr<CImage> image(record.m_pImage);
    ASSERT_TRUE(image);
    EXPECT_NE(image.get(), canvas.m_pComposite.get());
    EXPECT_EQ(image->GetWidth(), 30);
    EXPECT_EQ(image->GetHeight(), 20);
    ASSERT_EQ(watching.m_aRenderCalls.size(), 1u);
    // With no mask to apply, the layer is rendered straight into the new image and no second
    // render is needed.
    EXPECT_EQ(watching.m_aRenderCalls[0].m_pImage, image.get());
}

TEST_F(CCanvasExportTest, WithASelectionTheAlphaOfTheSelectedBoundsIsScaledByTheMask)
{
    Project(30, 20);
    CImNav(canvas.m_pComposite.get()).Fill(CPixel(0xFF336699u));
    {
        CImNav16 mask(canvas.m_pSelectionMask.get());
        // The mask is inverted: 0 is fully selected and high values are unselected. 0xFF00 is
        // below the maximum but still falls outside the selected bounds.
        for (int32_t y = 0; y < 20; ++y)
            std::fill_n(mask.Row(y), 30, uint16_t(0xFF00));
        // Selected: (4, 5) .. (9, 7) whole; (10, 5) half.
        for (int32_t y = 5; y < 8; ++y)
            std::fill_n(mask.Row(y) + 4, 6, uint16_t(0));
        mask.Row(5)[10] = 0x8000;
    }
    canvas.m_fHasSelectionMask = 1;
    SLayerExport record{0, nullptr, 0};
    ASSERT_EQ(canvas.ProcessData(msgExportLayerImage, nullptr, Addr(&record), 1), 0);
    std::unique_ptr<CImage> image(record.m_pImage);
    ASSERT_TRUE(image);
    // The bounds run over columns 4 to 10 and rows 5 to 7, giving 7 × 3. The half-selected pixel
    // widens them by one column.
    ASSERT_EQ(image->GetWidth(), 7);
    ASSERT_EQ(image->GetHeight(), 3);
    EXPECT_EQ(PixelAt(*image, 0, 0), 0xFF336699u);
    EXPECT_EQ(PixelAt(*image, 6, 0), 0x7F336699u); // 0xFF33 × 128 >> 24
    // Image pixel (6, 1) is document pixel (10, 6), inside the bounds but unselected: its alpha
    // drops to 0 while its colour is kept.
    EXPECT_EQ(PixelAt(*image, 6, 1), 0x00336699u);
    // The layer was lit into the composite, which was then rendered back
    // over the area for the screen.
    ASSERT_EQ(watching.m_aRenderCalls.size(), 2u);
    EXPECT_EQ(watching.m_aRenderCalls[0].m_pImage, canvas.m_pComposite.get());
    EXPECT_EQ(watching.m_aRenderCalls[0].m_nSelector, 0);
    EXPECT_EQ(watching.m_aRenderCalls[1].m_nSelector, -1);
    // The dirty area used for the two renders is empty again at the end.
    EXPECT_EQ(canvas.m_nDirtyTop, CCanvas::kEmptyMin);
}

TEST_F(CCanvasExportTest, ASelectionOfNothingExportsTheWholeDocument)
{
    Project(30, 20);
    {
        CImNav16 mask(canvas.m_pSelectionMask.get());
        // At 0xFFFF throughout, no pixel is selected and there are no bounds to cut out, so the
        // export falls back to the document's size.
        for (int32_t y = 0; y < 20; ++y)
            std::fill_n(mask.Row(y), 30, uint16_t(0xFFFF));
    }
    canvas.m_fHasSelectionMask = 1;
    SLayerExport record{0, nullptr, 0};
    ASSERT_EQ(canvas.ProcessData(msgExportLayerImage, nullptr, Addr(&record), 1), 0);
    std::unique_ptr<CImage> image(record.m_pImage);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->GetWidth(), 30);
    EXPECT_EQ(image->GetHeight(), 20);
}

TEST_F(CCanvasExportTest, AFailedExportIsReportedAndNeverHandsOverTheComposite)
{
    Project(30, 20);
    canvas.m_fHasSelectionMask = 1; // the mask selects everything
    watching.m_nRenderResult = 5;
    SLayerExport record{0, nullptr, 0};
    EXPECT_EQ(canvas.ProcessData(msgExportLayerImage, nullptr, Addr(&record), 1), 5);
    // With a mask the layer is lit in the composite first. Handing that pointer over on failure
    // would let the caller delete an image the canvas owns.
    EXPECT_EQ(record.m_pImage, nullptr);
}

// --- A layer's painted blocks ---

TEST_F(CCanvasExportTest, EachPaintedBlockInsideTheCompositeIsRenderedAlone)
{
    Window();
    Project(300, 200);
    // A layer larger than the document, painted in three tiles touching at
    // corners only: (0, 0), one cut by the document's corner, and one wholly
    // outside it.
    CLayer layer;
    ASSERT_EQ(layer.SetSize(400, 300), 0);
    for (gCPoint p : {gCPoint(5, 5), gCPoint(260, 130), gCPoint(390, 290)})
        Put(layer, p.x, p.y, Cell(0xFF000000u));
    std::vector<std::vector<int32_t>> dirty;
    watching.m_OnRender = [&]
    {
        dirty.push_back({canvas.m_nDirtyLeft, canvas.m_nDirtyTop, canvas.m_nDirtyRight, canvas.m_nDirtyBottom});
    };
    // Refreshes sent during setup are in the count already, so the checks compare against this
    // starting value.
    const long refreshes = ui.CountOf(msgCanvasRefresh);
    EXPECT_EQ(canvas.RenderOnlyActiveLayerBlocks(&layer), 0);
    // Tiles are 128 pixels wide. Cell (260, 130) lies in the tile from (256, 128), which the 300 ×
    // 200 document cuts at 299 and 199. Cell (390, 290) lies in the tile from (384, 256), beyond
    // both edges. One refresh follows the two renders, not one for each block.
    EXPECT_EQ(dirty, (std::vector<std::vector<int32_t>>{{0, 0, 127, 127}, {256, 128, 299, 199}}));
    EXPECT_EQ(ui.CountOf(msgCanvasRefresh), refreshes + 1);

    // Blocks that all lie outside render nothing; the panes still refresh.
    CLayer outside;
    ASSERT_EQ(outside.SetSize(400, 300), 0);
    Put(outside, 390, 290, Cell(0xFF000000u));
    dirty.clear();
    EXPECT_EQ(canvas.RenderOnlyActiveLayerBlocks(&outside), 0);
    EXPECT_TRUE(dirty.empty());
    EXPECT_EQ(ui.CountOf(msgCanvasRefresh), refreshes + 2);
    EXPECT_EQ(canvas.RenderOnlyActiveLayerBlocks(nullptr), 6);
}

// --- Exporting the composite image ---

// The platform's codecs as a headless service that writes PNG and JPEG and
// notes the alpha range of every picture it encodes.
class CAlphaNotingCodecs : public CHeadlessImageCodecService
{
public:
    long Encode(const SPixels& pixels, const char* mimeType, int32_t quality, const SResolution& resolution,
                CByteSink& sink) override
    {
        // The range starts inside out, so the first pixel sets both ends.
        uint32_t low = 255, high = 0;
        for (int32_t y = 0; y < pixels.nHeight; ++y)
        {
            // Rows are stepped by the byte width the caller gives, which may be larger than four
            // bytes for each pixel.
            const auto* row = reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(pixels.pPixels) +
                                                                size_t(y) * size_t(pixels.nRowBytes));
            for (int32_t x = 0; x < pixels.nWidth; ++x)
            {
                low = std::min(low, row[x] >> 24);
                high = std::max(high, row[x] >> 24);
            }
        }
        m_aAlpha.push_back({low, high});
        m_aFirstPixel.push_back(*static_cast<const uint32_t*>(pixels.pPixels));
        // The failure comes after the notes are taken, so a test can still see what a failed
        // export tried to write.
        if (m_fFail)
            return 16;
        return CHeadlessImageCodecService::Encode(pixels, mimeType, quality, resolution, sink);
    }
    bool m_fFail = false;
    std::vector<std::pair<uint32_t, uint32_t>> m_aAlpha;
    std::vector<uint32_t> m_aFirstPixel;
};

class CCompositeExportTest : public CRendererTest
{
protected:
    CCompositeExportTest()
    {
        const std::vector<CImageCodecService::SImageType> types = {
            {gCString(u"PNG image"), gCString(u"image/png"), gCString(u"png"), {}, 0},
            {gCString(u"JPEG image"), gCString(u"image/jpeg"), gCString(u"jpg"), {gCString(u"jpeg")}, 0},
        };
        // The service has to know its types before the type list is built from it. It is already
        // installed here, because members are constructed before this body runs.
        codecs.SetImageTypes(types, types);
        codecs.SetEncodedBytes({1, 2, 3, 4});
        EXPECT_EQ(gCFTypeList::InitOSImageTypeList(), 0);
        Project(16, 8);
        backbone.m_pProjectInfo = &project;
        project.m_rResolution = 299.6f;
    }
    // A destructor body runs before the members go, so the list is cleared while the codec service
    // is still installed.
    ~CCompositeExportTest() override { gCFTypeList::ClearOSImageTypeList(); }

    long Export(const char16_t* format)
    {
        // The type is looked up by its descriptive name, such as "PNG image", and 0 means that no
        // such type can be written.
        const int32_t type = gCFTypeList::GetImageWriteTypeIDByName(gCString(format));
        EXPECT_NE(type, 0);
        gCFRef ref(folder.Path("export"));
        gCFile file;
        EXPECT_EQ(file.Open(&ref, 2), 0);
        return canvas.CompositeForExport(file, type);
    }

    CAlphaNotingCodecs codecs;
    // Declared after the codecs, so it is destroyed before them and never refers to a service that
    // is gone.
    CScopedService<CImageCodecService> installed{&codecs};
    CTempFolder folder;
    CProjectInfo project{16, 8, nullptr};
};

TEST_F(CCompositeExportTest, WithoutTransparentPaperTheCompositeIsWrittenAsItStandsThenLitAgain)
{
    Clear(*canvas.m_pComposite, CPixel(0x12345678u));
    backbone.m_rExportQuality = 0.5f;
    EXPECT_EQ(Export(u"JPEG image"), 0);
    ASSERT_EQ(codecs.m_aFirstPixel.size(), 1u);
    // The fill reaching the encoder shows that nothing was rendered between the request and the
    // write.
    EXPECT_EQ(codecs.m_aFirstPixel[0], 0x12345678u);
    ASSERT_EQ(codecs.Encodes().size(), 1u);
    EXPECT_EQ(codecs.Encodes()[0].nQuality, 50);
    // The project's 299.6 is rounded to a whole 300, and the quality of 0.5 above becomes 50
    // percent.
    EXPECT_EQ(codecs.Encodes()[0].resolution.rHorizontal, 300.0);
    EXPECT_EQ(codecs.Encodes()[0].resolution.rVertical, 300.0);
    EXPECT_NE(At(0, 0).Value(), 0x12345678u); // lit again
}

TEST_F(CCompositeExportTest, AtHalfPaperOpacityJpegIsOpaqueAndPngKeepsItsTransparency)
{
    canvas.m_LayerManager.m_rPaperOpacity = 0.5f;
    EXPECT_EQ(Export(u"JPEG image"), 0);
    // The JPEG export needs opaque paper for its render, but the document's own setting must
    // survive it.
    EXPECT_EQ(canvas.m_LayerManager.m_rPaperOpacity, 0.5f);
    EXPECT_EQ(Export(u"PNG image"), 0);
    ASSERT_EQ(codecs.m_aAlpha.size(), 2u);
    EXPECT_EQ(codecs.m_aAlpha[0], std::make_pair(255u, 255u));
    // Even the highest alpha is below 255, so the half-transparent paper shows over the whole
    // picture, not just in places.
    EXPECT_LT(codecs.m_aAlpha[1].second, 255u);
    EXPECT_EQ(codecs.Encodes()[0].nQuality, 85);
}

TEST_F(CCompositeExportTest, AFailedWriteIsReportedAfterTheScreenIsLitAgain)
{
    // Written with its transparency, then lit over the checkerboard again.
    canvas.m_LayerManager.m_rPaperOpacity = 0.5f;
    codecs.m_fFail = true;
    EXPECT_EQ(Export(u"PNG image"), 16);
    ASSERT_EQ(codecs.m_aAlpha.size(), 1u);
    EXPECT_LT(codecs.m_aAlpha[0].second, 255u);
    // Full alpha means that the composite is back in its screen form. Without that step a failed
    // export would leave the transparent picture on display.
    EXPECT_EQ(At(0, 0).A(), 255u);
}

// A hub target noting the title and steps of every progress that opens.
class CProgressNoter : public gCCmdTarget
{
public:
    long Message(uint32_t id, void* data, uint64_t) override
    {
        if (id == gCProgress::kOpen)
            if (auto* progress = static_cast<gCProgress*>(data))
                m_aOpened.push_back({std::string(progress->GetTitle().Ascii()), progress->GetSteps()});
        return 0;
    }
    std::vector<std::pair<std::string, long>> m_aOpened;
};

TEST_F(CCompositeExportTest, TheExportShowsAProgressOfThreeStepsUnderItsTitle)
{
    CProgressNoter noter;
    // The target is a local object, so it must be registered before the exports and removed again
    // before the test ends.
    ASSERT_EQ(app.AddMessageTarget(&noter), 0);
    EXPECT_EQ(Export(u"PNG image"), 0);
    canvas.m_LayerManager.m_rPaperOpacity = 0.5f;
    EXPECT_EQ(Export(u"JPEG image"), 0);
    // Two equal entries: the step count is the same for the PNG over opaque paper and for the JPEG
    // at half paper opacity, which has to be made opaque first.
    const std::vector<std::pair<std::string, long>> expected(2, {"Exporting", 3});
    EXPECT_EQ(noter.m_aOpened, expected);
    app.RemoveMessageTarget(&noter);
}
} // namespace canvasexporttest
