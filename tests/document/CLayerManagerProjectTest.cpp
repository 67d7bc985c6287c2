// A new project, a change of the document's size and a quarter turn, the
// temporary mask layer that follows the size, and the record of a layer's
// parameters.
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "../image/ImageResourceSupport.h"
#include "CCanvasInfo.h"
#include "CColouredPaperInfo.h"
#include "CFakeBackbone.h"
#include "CFakeCanvas.h"
#include "CImNav8.h"
#include "CImage.h"
#include "CImage8.h"
#include "CLayer.h"
#include "CLayerBase.h"
#include "CLayerManager.h"
#include "CPaintCell.h"
#include "CPaintCellNav.h"
#include "CProjectInfo.h"
#include "CRawImageCodec.h"
#include "CRecordingModule.h"
#include "CStagingCanvas.h"
#include "FailingMemory.h"
#include "MessageIds.h"
#include "CUndoRecorderStub.h"
#include "SDocResize.h"
#include "gCPoint.h"

// Named, so that its helpers never meet another file's in a unity build.
namespace layermanagerprojecttest
{
using imagetest::CGrfWriter;
using imagetest::CImageTestApp;
using imagetest::TempPath;

// An 8-bit picture whose every pixel differs from its neighbours.
std::unique_ptr<CImage8> Grain(int32_t width, int32_t height, uint8_t seed)
{
    // The caller owns the picture through the unique_ptr; the navigator only borrows it, so it
    // must not be used after the picture is gone.
    auto image = std::make_unique<CImage8>(width, height);
    CImNav8 nav(image.get());
    // Along a row the value rises by 1 and from row to row by 7, wrapping at 256. Grain(3, 2, 40)
    // holds 40, 41, 42 in its first row and 47, 48, 49 in its second, so a shifted or transposed
    // copy shows up in a comparison.
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x)
            nav.Row(y)[x] = uint8_t(seed + 7 * y + x);
    return image;
}

// The bytes of an 8-bit picture and its sides, to compare two pictures by.
std::vector<int32_t> Pixels(CImage8* image)
{
    // A null picture gives an empty vector, which differs from the vector of a real picture, as
    // that one holds at least the two sides. A missing picture thus fails a comparison instead of
    // crashing it.
    if (!image)
        return {};
    // The sides come first so that a 3 × 2 and a 2 × 3 picture with the same bytes in the same
    // order still compare unequal.
    std::vector<int32_t> out{image->GetWidth(), image->GetHeight()};
    CImNav8 nav(image);
    for (int32_t y = 0; y < image->GetHeight(); ++y)
        for (int32_t x = 0; x < image->GetWidth(); ++x)
            out.push_back(nav.Row(y)[x]);
    return out;
}

// The same picture in the tests' raw format, as the resource file keeps it.
imagetest::Bytes RawGrain(int32_t width, int32_t height, uint8_t seed)
{
    CGrfWriter raw;
    // The order of these fields is the header the codec under test reads: magic, width, height,
    // depth, then the rows from the top without padding between them.
    raw.Int32(int32_t(CRawImageCodec::kMagic));
    raw.Int32(width);
    raw.Int32(height);
    raw.Int32(8);
    // The formula has to stay the one in Grain, since the tests compare the picture decoded from
    // these bytes with Grain called with the same arguments. A change to one needs the same change
    // in the other.
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x)
            raw.m_aBytes.push_back(uint8_t(seed + 7 * y + x));
    return raw.m_aBytes;
}

// Reads the colour of one cell of a layer. A cell the navigator does not find reads as 0, the same
// as a cell whose colour is 0, so the tests paint with opaque colours such as 0xFF000001 to tell
// paint from nothing.
uint32_t ColourAt(CLayer& layer, int32_t x, int32_t y)
{
    CPaintCellNav nav(&layer.PaintCellMap(), nullptr);
    const CPaintCell* cell = nav.GetRandomCell(x, y);
    return cell ? cell->m_pxColour.Value() : 0u;
}

// Writes one cell straight into the layer's map, past the brushes and the undo records. Only the
// colour is set; the cell's other fields keep what the default constructor gives them.
void Paint(CLayer& layer, int32_t x, int32_t y, uint32_t colour)
{
    CPaintCellNav nav(&layer.PaintCellMap(), nullptr);
    CPaintCell cell;
    cell.m_pxColour = CPixel(colour);
    nav.SetRandomCell(x, y, &cell);
}

// A paint layer whose resize or turn fails with a code: before it changes
// anything, or (after) once its cells have turned, as a thumbnail that
// cannot be drawn afterwards does.
class CFailingLayer : public CLayer
{
public:
    // With m_fAfter unset the base class is never called, so the layer keeps its size and cells.
    // With it set the real resize runs first and the code is returned on top of a finished change.
    long Resize(const SDocResize* resize) override
    {
        if (!m_fAfter)
            return m_nFail;
        const long r = CLayer::Resize(resize);
        // A genuine error from the base class wins over the staged code, so a test that expects 5
        // does not hide a different failure.
        return r ? r : m_nFail;
    }
    // Follows the same two paths as Resize. With m_fAfter set each turn reports the code, a turn
    // back included, so a caller that undoes its work gets the error a second time from this
    // layer.
    long RotateDocument90(long direction) override
    {
        if (!m_fAfter)
            return m_nFail;
        const long r = CLayer::RotateDocument90(direction);
        return r ? r : m_nFail;
    }
    // Must not be 0, which callers read as success. The tests expect this very number back from
    // the manager, to show that the layer's code is passed on unchanged.
    long m_nFail = 5;
    bool m_fAfter = false;
};

// Sets up the surroundings a CLayerManager needs: an alert service that records what would be
// shown, an undo recorder reached through the backbone, a canvas and, for the tests that call
// InstallGrain, an application with a resource file. Tests that run a table of cases mostly make a
// manager of their own for each case and share just these surroundings.
class CLayerManagerProjectTest : public ::testing::Test
{
protected:
    CLayerManagerProjectTest()
    {
        // Runs after all the members below are constructed, so both addresses are those of live
        // objects.
        m_Backbone.m_pUndo = &m_Undo;
        m_Canvas.m_pLayerManager = &m_Manager;
    }
    // The result of the removal is ignored, because tests that do not call InstallGrain have no
    // file to delete.
    ~CLayerManagerProjectTest() override { std::remove(m_sGrf.c_str()); }

    // A resource file holding the grain (3 × 2, seed 40) under id 80,
    // opened as the application's.
    void InstallGrain()
    {
        // Has to run before CreateProject, which looks for the default grain in the application
        // opened here. The function returns void because the ASSERT macros leave it with a plain
        // return.
        CGrfWriter file;
        file.Image(80, "Paper Grain", RawGrain(3, 2, 40));
        m_sGrf = TempPath("project-grain.grf");
        ASSERT_TRUE(file.Save(m_sGrf));
        m_App = std::make_unique<CImageTestApp>();
        ASSERT_EQ(m_App->Open(m_sGrf, true), 0);
    }

    // Paint layers of that size, each painted at (1, 0) with its own colour.
    void AddLayers(long count, int32_t width, int32_t height)
    {
        // The manager takes each new layer over in AddLayer, so the tests delete none of them.
        for (long i = 0; i < count; ++i)
            AddLayer(new CLayer(), width, height);
    }
    CLayer* AddLayer(CLayer* layer, int32_t width, int32_t height)
    {
        // The checks here are EXPECT and not ASSERT because the function returns a value, which
        // ASSERT does not allow.
        layer->SetLayerType(CLayerBase::kLayerPaint);
        EXPECT_EQ(layer->SetSize(width, height), 0);
        // The colour is worked out before the layer is added, so it counts from 1: the first layer
        // gets 0xFF000001, the second 0xFF000002. Painting after Add would shift the numbers that
        // the tests expect. The cell at (1, 0) needs a width of at least 2.
        Paint(*layer, 1, 0, 0xFF000000u | uint32_t(m_Manager.m_aLayers.GetSize() + 1));
        EXPECT_EQ(m_Manager.m_aLayers.Add(layer), 0);
        return layer;
    }
    // Gives null for a layer that is not a CLayer, so a test that cannot be sure of the type
    // checks the result before using it.
    CLayer* LayerAt(long index) { return dynamic_cast<CLayer*>(m_Manager.Layer(index)); }

    // The order of these members matters. Each scoped installer follows the object whose address
    // it takes, and the manager comes last, so it is destroyed first, while the canvas, backbone,
    // undo recorder and application it may use are still there.
    CRawImageCodec m_Codec;
    CHeadlessAlertService m_Alerts;
    CScopedService<CAlertService> m_InstallAlerts{&m_Alerts};
    std::string m_sGrf;
    std::unique_ptr<CImageTestApp> m_App;
    CUndoRecorderStub m_Undo;
    CFakeBackbone m_Backbone;
    CScopedBackboneModule m_Scope{&m_Backbone};
    CFakeCanvas m_Canvas;
    CLayerManager m_Manager;
};

// The document is first given values that differ from the defaults (two layers, the upper one
// active, another paper colour and a photo as paper), so that each check below proves a reset and
// not a value that was there from the start.
TEST_F(CLayerManagerProjectTest, AProjectWithoutCanvasInfoGetsTheDefaultPaperAndOneUnfixedLayer)
{
    InstallGrain();
    AddLayers(2, 8, 8);
    m_Manager.m_nActiveLayer = 1;
    m_Manager.m_pxPaperColour = CPixel(0xFF102030u);
    // A coloured paper with an image of its own, which the default replaces.
    CColouredPaperInfo photo;
    photo.m_imImage = new CImage(4, 4);
    photo.m_rScale = 0.9f;
    photo.m_ptOffset = gCRPoint(3.0f, 4.0f);
    photo.m_rOpacity = 0.25f;
    ASSERT_EQ(m_Manager.ColourPaperBitmapInfo(&photo, 1, 1), 0);
    // The test gives up its image straight after the call, so the manager has to hold one of its
    // own from then on.
    photo.ReleaseImage();

    CProjectInfo project{40, 30, nullptr};
    ASSERT_EQ(m_Manager.CreateProject(&project), 0);

    EXPECT_EQ(m_Manager.m_pxPaperColour.Value(), 0xFFFFFFFAu);
    EXPECT_EQ(m_Manager.m_cpColouredPaper.m_imImage, nullptr);
    EXPECT_EQ(m_Manager.m_cpColouredPaper.m_rScale, 0.5f);
    EXPECT_EQ(m_Manager.m_cpColouredPaper.m_ptOffset, gCRPoint(0.0f, 0.0f));
    EXPECT_EQ(m_Manager.m_cpColouredPaper.m_rOpacity, 1.0f);
    EXPECT_EQ(m_Manager.m_imColouredPaperScaled, nullptr);
    // The texture settings are compared with the manager's own defaults instead of with numbers,
    // so a change of those defaults does not break this test.
    const CCanvasInfo& defaults = CLayerManager::m_ciDefaultCanvasInfo;
    EXPECT_EQ(defaults.m_pColouredPaper, &CLayerManager::m_cpDefaultColouredPaper);
    EXPECT_EQ(m_Manager.m_rPaperTextureDepth, defaults.m_rPaperTextureDepth);
    EXPECT_EQ(m_Manager.m_rPaperTextureScale, defaults.m_rPaperTextureScale);
    EXPECT_EQ(m_Manager.m_rPaperShine, defaults.m_rPaperShine);
    EXPECT_EQ(m_Manager.m_rPaperOpacity, 1.0f);
    // The resource was written by RawGrain with the same arguments, so equal pixels show that it
    // was read and decoded, sides included.
    auto expected = Grain(3, 2, 40);
    EXPECT_EQ(Pixels(m_Manager.m_imPaperTexture.get()), Pixels(expected.get()));

    // Two layers went in and one is left: the old stack is replaced, not added to. The active
    // index has to fall from 1 to 0 with it, or it would point past the end.
    ASSERT_EQ(m_Manager.m_aLayers.GetSize(), 1);
    EXPECT_EQ(m_Manager.m_nActiveLayer, 0);
    CLayer* layer = LayerAt(0);
    ASSERT_NE(layer, nullptr);
    EXPECT_EQ(layer->LayerType(), CLayerBase::kLayerPaint);
    EXPECT_EQ(layer->IsLayerTypeUnfixed(), 1);
    EXPECT_TRUE(layer->LayerName().IsEmpty());
    EXPECT_EQ(layer->Size(), gCPoint(40, 30));
    EXPECT_EQ(layer->IsEmptyLayer(), 1);
    EXPECT_EQ(layer->PaperTextureDepth(), m_Manager.m_rPaperTextureDepth);
    EXPECT_EQ(layer->PaperTextureScale(), m_Manager.m_rPaperTextureScale);
    ASSERT_NE(m_Manager.m_pTempMaskLayer, nullptr);
    // The mask layer is kept beside the stack and not in it. It has the document's size but does
    // not count as a layer.
    EXPECT_NE(m_Manager.m_pTempMaskLayer.get(), layer);
    EXPECT_EQ(m_Manager.m_pTempMaskLayer->Size(), gCPoint(40, 30));
    EXPECT_TRUE(m_Alerts.Shown().empty());
}

// Every project without a grain of its own takes a copy of the one default
// grain the application's image pool keeps: the resource is read and decoded
// once however many projects are made (the painting's and the tool picker's
// preview at every start).
TEST_F(CLayerManagerProjectTest, EveryProjectCopiesTheOneDefaultGrainThePoolKeeps)
{
    InstallGrain();
    auto expected = Grain(3, 2, 40);
    CResourcePool* pool = m_App->GetPool(eResourcePoolImages);
    ASSERT_NE(pool, nullptr);
    for (int project = 0; project < 3; ++project)
    {
        SCOPED_TRACE(project);
        CProjectInfo info{40, 30, nullptr};
        ASSERT_EQ(m_Manager.CreateProject(&info), 0);
        // The count stays at 1 through all three passes. A second entry would mean that the
        // resource had been decoded again.
        ASSERT_EQ(pool->GetSize(), 1);
        auto* pooled = dynamic_cast<CImage8*>(pool->GetResourceAtIndex(0));
        ASSERT_NE(pooled, nullptr);
        EXPECT_EQ(pooled->GetResourceID(), 80);
        ASSERT_NE(m_Manager.m_imPaperTexture, nullptr);
        // The pointers must differ while the pixels agree: the document holds a copy, so replacing
        // or freeing its grain leaves the pooled one intact for the next project.
        EXPECT_NE(m_Manager.m_imPaperTexture.get(), pooled);
        EXPECT_EQ(Pixels(m_Manager.m_imPaperTexture.get()), Pixels(expected.get()));
        EXPECT_EQ(Pixels(pooled), Pixels(expected.get()));
    }
    EXPECT_TRUE(m_Alerts.Shown().empty());
}

// Where new layers are named, a new painting's one layer is named too (the
// system's text, or the one the resources ship with), and the layers added
// after it take the layer name.
TEST_F(CLayerManagerProjectTest, AManagerThatNamesNewLayersNamesTheFirstOneToo)
{
    m_Manager.m_fNameNewLayers = 1;
    CProjectInfo project{8, 6, nullptr};
    ASSERT_EQ(m_Manager.CreateProject(&project), 0);
    ASSERT_EQ(m_Manager.m_aLayers.GetSize(), 1);
    EXPECT_EQ(m_Manager.m_aLayers[0]->LayerName(), gCString(u"Background"));
    // The new layer lands above the existing one, at index 1, and gets the general layer name even
    // though the first layer was named differently.
    ASSERT_EQ(m_Manager.AddNewLayer(0, 0, CLayerBase::kLayerPaint, 1, 0), 0);
    EXPECT_EQ(m_Manager.m_aLayers[1]->LayerName(), gCString(u"Layer"));
}

// InstallGrain is not called here, so resource 80 cannot be found. The project is still created
// with code 0, and the earlier grain stays, as the very same object and not as a copy.
TEST_F(CLayerManagerProjectTest, WithoutTheGrainResourceTheGrainStaysAsItWas)
{
    auto grain = Grain(5, 5, 9);
    ASSERT_EQ(m_Manager.SetPaperTexture(grain.get()), 0);
    CImage8* before = m_Manager.m_imPaperTexture.get();

    CProjectInfo project{6, 6, nullptr};
    ASSERT_EQ(m_Manager.CreateProject(&project), 0);
    EXPECT_EQ(m_Manager.m_imPaperTexture.get(), before);
    EXPECT_EQ(Pixels(m_Manager.m_imPaperTexture.get()), Pixels(grain.get()));
    EXPECT_EQ(m_Manager.m_aLayers.GetSize(), 1);
}

// The canvas info points into the document that is being replaced. Creating the project must copy
// from it before it empties the pool or overwrites the coloured paper, or it would read images
// already freed.
TEST_F(CLayerManagerProjectTest, AProjectsCanvasInfoIsCopiedEvenWhenThePoolHeldItsImages)
{
    InstallGrain();
    // Settings fetched from this very document, whose images the resource
    // pool owns: they are read before the pool lets them go.
    CImage8* pooledGrain = Grain(4, 3, 100).release();
    // From here on the pool owns the grain, which is why it was released from its unique_ptr.
    ASSERT_EQ(m_Manager.m_ResourcePool.Add(pooledGrain), 0);
    auto* pooledPhoto = new CImage(6, 6);
    ASSERT_EQ(m_Manager.m_ResourcePool.Add(pooledPhoto), 0);
    m_Manager.m_cpColouredPaper.m_imImage = pooledPhoto;
    m_Manager.m_cpColouredPaper.m_rScale = 0.75f;
    // Taken now because the pool deletes this picture during CreateProject; afterwards pooledGrain
    // must not be touched.
    const auto expectedGrain = Pixels(pooledGrain);

    CCanvasInfo info;
    info.m_pxPaperColour = CPixel(0x12345678u);
    // The opacity is given on a scale of 0 to 255 and kept as a fraction: 51 / 255 = 0.2, the
    // value checked below.
    info.m_nPaperOpacity = 51;
    info.m_rPaperTextureDepth = 0.8f;
    info.m_rPaperTextureScale = 0.3f;
    info.m_rPaperShine = 0.6f;
    info.m_rPaperReflect = 0.1f;
    info.m_csPresetName = gCString(u"Rough");
    info.m_imPaperTexture = pooledGrain;
    // The record handed in is the manager's own member, so source and destination of the copy are
    // the same object.
    info.m_pColouredPaper = &m_Manager.m_cpColouredPaper;
    CProjectInfo project{10, 12, &info};
    ASSERT_EQ(m_Manager.CreateProject(&project), 0);

    EXPECT_EQ(m_Manager.m_ResourcePool.GetSize(), 0);
    // The colour parts are kept and the alpha is made opaque: 0x12345678 becomes 0xFF345678.
    EXPECT_EQ(m_Manager.m_pxPaperColour.Value(), 0xFF345678u);
    EXPECT_FLOAT_EQ(m_Manager.m_rPaperOpacity, 0.2f);
    EXPECT_EQ(m_Manager.m_rPaperTextureDepth, 0.8f);
    EXPECT_EQ(m_Manager.m_rPaperTextureScale, 0.3f);
    EXPECT_EQ(m_Manager.m_rPaperShine, 0.6f);
    EXPECT_EQ(m_Manager.m_rPaperReflect, 0.1f);
    EXPECT_EQ(m_Manager.m_csCanvasPresetName, gCString(u"Rough"));
    // The canvas info's grain, not resource 80.
    EXPECT_EQ(Pixels(m_Manager.m_imPaperTexture.get()), expectedGrain);
    ASSERT_NE(m_Manager.m_cpColouredPaper.m_imImage, nullptr);
    EXPECT_EQ(m_Manager.m_cpColouredPaper.m_imImage->GetWidth(), 6);
    // The image has the size of the pooled photo but belongs to the document, so emptying the pool
    // did not take it away.
    EXPECT_FALSE(m_Manager.m_cpColouredPaper.m_imImage->IsPoolOwned());
    EXPECT_EQ(m_Manager.m_cpColouredPaper.m_rScale, 0.75f);
    CLayer* layer = LayerAt(0);
    ASSERT_NE(layer, nullptr);
    EXPECT_EQ(layer->PaperTextureDepth(), 0.8f);
    EXPECT_EQ(layer->PaperTextureScale(), 0.3f);

    // A canvas info without coloured paper is given the default one.
    CCanvasInfo bare;
    CProjectInfo second{2, 2, &bare};
    ASSERT_EQ(m_Manager.CreateProject(&second), 0);
    // CreateProject writes to the caller's record when the coloured paper is null, so a
    // CCanvasInfo passed in must be writable and may come back changed.
    EXPECT_EQ(bare.m_pColouredPaper, &CLayerManager::m_cpDefaultColouredPaper);
    EXPECT_EQ(m_Manager.m_cpColouredPaper.m_imImage, nullptr);
}

// A null project or a negative side is turned down with code 6 before anything is replaced. Both
// layers remain, and the upper one still has its colour, 0xFF000002, the second that AddLayer
// gives.
TEST_F(CLayerManagerProjectTest, ARefusedProjectLeavesTheDocument)
{
    AddLayers(2, 8, 8);
    struct Case
    {
        const char* name;
        bool project;
        int32_t width, height;
    };
    for (const Case& c : {Case{"no project", false, 4, 4}, Case{"negative width", true, -1, 4},
                          Case{"negative height", true, 4, -3}})
    {
        SCOPED_TRACE(c.name);
        CProjectInfo project{c.width, c.height, nullptr};
        EXPECT_EQ(m_Manager.CreateProject(c.project ? &project : nullptr), 6);
        EXPECT_EQ(m_Manager.m_aLayers.GetSize(), 2);
        EXPECT_EQ(ColourAt(*LayerAt(1), 1, 0), 0xFF000002u);
    }
}

// The need is compared with the memory on offer before the open document is touched. At 16 bytes a
// cell for one layer, 4000 × 3000 needs 192,000,000 bytes and is offered 104,857,600; 60 × 50
// needs 48,000 and is offered none. The code is 5, apart from the 6 of a bad argument.
TEST_F(CLayerManagerProjectTest, ADocumentTheMemoryLeftCannotHoldIsRefusedWithTheOpenOneWhole)
{
    AddLayers(2, 8, 8);
    m_Manager.m_nActiveLayer = 1;
    m_Manager.m_pxPaperColour = CPixel(0xFF102030u);
    CLayerBase* bottom = m_Manager.Layer(0);
    CLayerBase* top = m_Manager.Layer(1);
    const struct
    {
        const char* name;
        // What the system says it can give.
        int64_t available;
        int32_t width, height;
    } cases[] = {
        {"too little is left", int64_t(100) << 20, 4000, 3000},
        {"nothing is left", 0, 60, 50},
        // 32000 x 32000 cells at 16 bytes a cell is 16.4 GB.
        {"the largest painting on a machine with 16 GB to give", int64_t(16000000000), 32000, 32000},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        CProjectInfo project{c.width, c.height, nullptr};
        {
            // The stated amount is meant for this one call, so the object gets a block of its own
            // and is gone before the checks.
            CAvailableMemory available(c.available);
            EXPECT_EQ(m_Manager.CreateProject(&project), 5);
        }
        ASSERT_EQ(m_Manager.m_aLayers.GetSize(), 2);
        // The layers are compared by address: the old stack must be the same objects, not one
        // rebuilt after a failure.
        EXPECT_EQ(m_Manager.Layer(0), bottom);
        EXPECT_EQ(m_Manager.Layer(1), top);
        EXPECT_EQ(ColourAt(*LayerAt(1), 1, 0), 0xFF000002u);
        EXPECT_EQ(m_Manager.m_nActiveLayer, 1);
        EXPECT_EQ(m_Manager.m_pxPaperColour.Value(), 0xFF102030u);
        // No mask layer existed before the call, so finding one would show that the refused
        // project had begun its work.
        EXPECT_EQ(m_Manager.m_pTempMaskLayer, nullptr);
    }
    // Exactly as much as the document needs is enough.
    CAvailableMemory enough(int64_t(CLayerManager::DocumentBytes(4000, 3000, 1)));
    CProjectInfo project{4000, 3000, nullptr};
    ASSERT_EQ(m_Manager.CreateProject(&project), 0);
    ASSERT_EQ(m_Manager.m_aLayers.GetSize(), 1);
    EXPECT_EQ(LayerAt(0)->Size(), gCPoint(4000, 3000));
}

// Checks the size estimate by itself, without a document. It is cells × (8 + 8 × layers): 10 × 10
// with one layer is 100 × 16 = 1600. A side of 0 or less gives 0, and a negative layer count is
// taken as no layers, hence 800 for -4.
TEST(CLayerManagerRoom, ADocumentsBytesGrowWithItsLayersAndStopAtTheLargestInsteadOfOverflowing)
{
    constexpr uint64_t kMost = UINT64_MAX;
    const struct
    {
        int64_t width, height, layers;
        uint64_t bytes;
    } cases[] = {
        {0, 10, 1, 0},
        {-5, 10, 1, 0},
        {10, -1, 1, 0},
        // The canvas's 8 bytes a cell and 8 for each layer.
        {10, 10, 0, 800},
        {10, 10, 1, 1600},
        {10, 10, -4, 800},
        {32000, 32000, 1, 16384000000u},
        {32000, 32000, 3, 32768000000u},
        {int64_t(1) << 40, int64_t(1) << 30, 1, kMost},
        {INT64_MAX, INT64_MAX, 1, kMost},
        {10, 10, INT64_MAX, kMost},
        {int64_t(1) << 31, int64_t(1) << 31, (int64_t(1) << 28) - 1, kMost},
    };
    // The last rows overflow at different steps. In the final one the cells alone, 2^62, still
    // fit, but 2^28 × 8 = 2^31 bytes a cell make 2^93, which plain 64-bit arithmetic would wrap to
    // 0 and so let through as a tiny document.
    for (const auto& c : cases)
        EXPECT_EQ(CLayerManager::DocumentBytes(c.width, c.height, c.layers), c.bytes)
            << c.width << " x " << c.height << ", " << c.layers << " layers";
    // Sides of nothing are refused elsewhere, never for want of memory; a
    // system that does not say leaves it to the allocations.
    {
        // With nothing to give, a document of no cells needs 0 bytes and passes, while a single
        // cell needs 16 and is refused with 5.
        CAvailableMemory none(0);
        EXPECT_EQ(CLayerManager::RoomForDocument(0, 100, 1), 0);
        EXPECT_EQ(CLayerManager::RoomForDocument(1, 1, 1), 5);
    }
    // A negative amount stands for a system that does not say. Even a document of some 827 GB,
    // 32000 × 32000 with 100 layers, then passes this check.
    CAvailableMemory unknown(-1);
    EXPECT_EQ(CLayerManager::RoomForDocument(32000, 32000, 100), 0);
}

// Builds a second document in a staging canvas and hands it to the open one. TakeDocument
// exchanges the two stacks, so after the call the staged manager holds the layers that were open
// before.
TEST_F(CLayerManagerProjectTest, AStagedDocumentIsTakenWithItsLayersActiveLayerAndPaper)
{
    AddLayers(2, 8, 8);
    CLayerBase* open = m_Manager.Layer(1);
    auto grain = Grain(3, 3, 5);

    CStagingCanvas staged;
    EXPECT_EQ(staged.Type(), CStagingCanvas::kStagingCanvas);
    CProjectInfo project{8, 8, nullptr};
    // The message carries the project's address as an integer, so the record has to live until the
    // call returns.
    ASSERT_EQ(staged.ProcessData(msgCreateProject, nullptr, int64_t(reinterpret_cast<intptr_t>(&project)), 1), 0);
    EXPECT_EQ(staged.DocumentWidth(), 8);
    EXPECT_EQ(staged.DocumentHeight(), 8);
    CLayerManager& read = staged.m_LayerManager;
    ASSERT_EQ(read.AddNewLayer(1, 0, CLayerBase::kLayerPaint, 1, 0), 0);
    ASSERT_EQ(staged.LayerCount(), 2);
    // The added layer becomes the active one, and this index is what the open document must take
    // over along with the layers.
    EXPECT_EQ(staged.ActiveLayerIndex(), 1);
    auto* painted = dynamic_cast<CLayer*>(read.Layer(1));
    ASSERT_NE(painted, nullptr);
    EXPECT_EQ(painted->Size(), gCPoint(8, 8)) << "a new layer takes the staged document's size";
    Paint(*painted, 2, 3, 0xFF0000FFu);
    read.m_pxPaperColour = CPixel(0xFF405060u);
    ASSERT_EQ(read.SetPaperTexture(grain.get()), 0);
    CColouredPaperInfo photo;
    photo.m_imImage = new CImage(4, 4);
    photo.m_rOpacity = 0.5f;
    ASSERT_EQ(read.ColourPaperBitmapInfo(&photo, 1, 1), 0);
    photo.ReleaseImage();
    // Nothing but a new document is done on a staged canvas.
    EXPECT_EQ(staged.ProcessData(msgCanvasRefresh, nullptr, 1, 1), 0);

    // Without the paper, the layers alone.
    ASSERT_EQ(m_Manager.TakeDocument(read, false), 0);
    // The same address as before shows that the layers are moved and not copied. The paper colour
    // is still the open document's own, as the paper was not asked for.
    EXPECT_EQ(m_Manager.Layer(1), painted);
    EXPECT_EQ(m_Manager.m_nActiveLayer, 1);
    EXPECT_EQ(m_Manager.m_pxPaperColour.Value(), 0xFFFFFFFAu);
    EXPECT_EQ(read.Layer(1), open) << "the open document's layers go with the staged canvas";
    // A second exchange puts each stack back where it began. Without it the next call would fetch
    // the old layers instead of the painted one.
    ASSERT_EQ(m_Manager.TakeDocument(read, false), 0);

    // With the paper: its colour, grain and coloured paper, copied.
    ASSERT_EQ(m_Manager.TakeDocument(read, true), 0);
    EXPECT_EQ(m_Manager.Layer(1), painted);
    EXPECT_EQ(ColourAt(*LayerAt(1), 2, 3), 0xFF0000FFu);
    EXPECT_EQ(m_Manager.m_pxPaperColour.Value(), 0xFF405060u);
    EXPECT_EQ(Pixels(m_Manager.m_imPaperTexture.get()), Pixels(grain.get()));
    ASSERT_NE(m_Manager.m_cpColouredPaper.m_imImage, nullptr);
    // Unlike the layers, the paper's image is duplicated. Each manager keeps one of its own, so
    // either can be destroyed first.
    EXPECT_NE(m_Manager.m_cpColouredPaper.m_imImage, read.m_cpColouredPaper.m_imImage);
    EXPECT_EQ(m_Manager.m_cpColouredPaper.m_imImage->GetWidth(), 4);
    EXPECT_EQ(m_Manager.m_cpColouredPaper.m_rOpacity, 0.5f);
}

// Both offsets move by half of the old side less the new one, and a canvas change adds its own
// offset: 100 to 200 at offset 10 gives (100 - 200) / 2 + 10 = -40, and a crop to 60 at -5 gives
// 20 - 5 = 15. A stretch ignores the offset, as the row with (7, 7) shows.
TEST_F(CLayerManagerProjectTest, AResizeMovesAndScalesThePaper)
{
    struct Case
    {
        const char* name;
        gCPoint old;
        int32_t width, height;
        int32_t stretch;
        gCPoint offset;
        float scale;
        float dx, dy;
    };
    // The scale changes only with a stretch, and not in proportion to the sides: doubling takes
    // 0.5 to about 0.707, halving takes it to 0.
    const Case cases[] = {
        {"a stretch doubling both sides", {100, 100}, 200, 200, 1, {0, 0}, std::sqrt(0.5f), -50.0f, -50.0f},
        {"a stretch halving both sides", {100, 100}, 50, 50, 1, {0, 0}, 0.0f, 25.0f, 25.0f},
        {"a stretch keeping the size", {100, 100}, 100, 100, 1, {7, 7}, 0.5f, 0.0f, 0.0f},
        {"a canvas grown to the right at an offset", {100, 100}, 200, 100, 0, {10, 0}, 0.5f, -40.0f, 0.0f},
        {"a canvas cropped at a negative offset", {100, 100}, 60, 80, 0, {-5, -3}, 0.5f, 15.0f, 7.0f},
        // No ratio to grow by: the scale stays, as the layers' grains do.
        {"a stretch of a document without size", {0, 0}, 10, 10, 1, {0, 0}, 0.5f, -5.0f, -5.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A fresh manager for each case, so that no offset or scale carries over from the row
        // before.
        CLayerManager manager;
        for (int i = 0; i < 2; ++i)
        {
            auto* layer = new CLayer();
            layer->SetLayerType(CLayerBase::kLayerPaint);
            ASSERT_EQ(layer->SetSize(c.old.x, c.old.y), 0);
            ASSERT_EQ(manager.m_aLayers.Add(layer), 0);
        }
        manager.m_rPaperTextureScale = 0.5f;
        manager.m_ptPaperTextureOffset = gCRPoint(1.0f, 2.0f);
        CColouredPaperInfo paper;
        paper.m_rScale = 0.5f;
        paper.m_ptOffset = gCRPoint(3.0f, 4.0f);
        ASSERT_EQ(manager.ColourPaperBitmapInfo(&paper, 1, 1), 0);

        SDocResize resize;
        resize.m_nWidth = c.width;
        resize.m_nHeight = c.height;
        resize.m_fStretch = c.stretch;
        resize.m_ptOffset = c.offset;
        // The old size is passed in by the caller, and the shift and ratio of the paper are
        // reckoned from it.
        ASSERT_EQ(manager.ResizeDocument(&resize, c.old), 0);

        EXPECT_NEAR(manager.m_rPaperTextureScale, c.scale, 1e-5f);
        // The grain and the coloured paper start from the same scale and must end at the same one.
        // Their offsets start apart, at (1, 2) and (3, 4), so a mix-up of the two would show.
        EXPECT_NEAR(manager.m_cpColouredPaper.m_rScale, c.scale, 1e-5f);
        EXPECT_FLOAT_EQ(manager.m_ptPaperTextureOffset.x, 1.0f + c.dx);
        EXPECT_FLOAT_EQ(manager.m_ptPaperTextureOffset.y, 2.0f + c.dy);
        EXPECT_FLOAT_EQ(manager.m_cpColouredPaper.m_ptOffset.x, 3.0f + c.dx);
        EXPECT_FLOAT_EQ(manager.m_cpColouredPaper.m_ptOffset.y, 4.0f + c.dy);
        for (long i = 0; i < 2; ++i)
            EXPECT_EQ(manager.Layer(i)->Size(), gCPoint(c.width, c.height)) << "layer " << i;
        // No mask layer was made beforehand; the resize itself has to supply one of the new size.
        ASSERT_NE(manager.m_pTempMaskLayer, nullptr);
        EXPECT_EQ(manager.m_pTempMaskLayer->Size(), gCPoint(c.width, c.height));
    }
}

// The reduced copy belongs to one scale. Doubling the sides takes the scale from 0 to 0.5, where
// none is kept, so the old copy must go, while the full image stays the same object.
TEST_F(CLayerManagerProjectTest, TheReducedColouredPaperFollowsTheScaleOfAStretch)
{
    CColouredPaperInfo paper;
    paper.m_imImage = new CImage(40, 40);
    paper.m_rScale = 0.0f; // the smallest scale: drawn from a reduced copy
    ASSERT_EQ(m_Manager.ColourPaperBitmapInfo(&paper, 1, 1), 0);
    paper.ReleaseImage();
    ASSERT_NE(m_Manager.m_imColouredPaperScaled, nullptr);
    CImage* image = m_Manager.m_cpColouredPaper.m_imImage;

    SDocResize resize;
    resize.m_nWidth = 200;
    resize.m_nHeight = 200;
    resize.m_fStretch = 1;
    ASSERT_EQ(m_Manager.ResizeDocument(&resize, gCPoint(100, 100)), 0);
    EXPECT_EQ(m_Manager.m_cpColouredPaper.m_rScale, 0.5f);
    EXPECT_EQ(m_Manager.m_cpColouredPaper.m_imImage, image);
    EXPECT_EQ(m_Manager.m_imColouredPaperScaled, nullptr);
}

// At unchanged sides the layer object is reused and only emptied, so pointers to it stay valid. At
// other sides a caller has to fetch the pointer again.
TEST_F(CLayerManagerProjectTest, TheMaskLayerIsEmptiedAtItsOwnSizeAndMadeAnewAtAnother)
{
    ASSERT_EQ(m_Manager.ResizeTempMaskLayer(20, 10), 0);
    CLayer* mask = m_Manager.m_pTempMaskLayer.get();
    ASSERT_NE(mask, nullptr);
    Paint(*mask, 3, 3, 0xFF00FF00u);
    ASSERT_EQ(mask->IsEmptyLayer(), 0);

    ASSERT_EQ(m_Manager.ResizeTempMaskLayer(20, 10), 0);
    EXPECT_EQ(m_Manager.m_pTempMaskLayer.get(), mask);
    EXPECT_EQ(mask->IsEmptyLayer(), 1);
    EXPECT_EQ(ColourAt(*mask, 3, 3), 0u);

    // The sides are swapped, so the number of cells is the same as before. A check by area alone
    // would wrongly keep the old layer.
    ASSERT_EQ(m_Manager.ResizeTempMaskLayer(10, 20), 0);
    ASSERT_NE(m_Manager.m_pTempMaskLayer, nullptr);
    EXPECT_EQ(m_Manager.m_pTempMaskLayer->Size(), gCPoint(10, 20));
    EXPECT_EQ(m_Manager.m_pTempMaskLayer->IsEmptyLayer(), 1);

    // A negative side is a bad argument and gives 6, as it does for a new project.
    EXPECT_EQ(m_Manager.ResizeTempMaskLayer(-1, 20), 6);
}

// In a layer of width 4 and height 3, a clockwise turn sends (x, y) to (2 - y, x), so (1, 0) lands
// at (2, 1). Anticlockwise it goes to (y, 3 - x), which is (0, 2). A colour of its own for each
// layer shows that none was skipped or swapped.
TEST_F(CLayerManagerProjectTest, AQuarterTurnTurnsEveryLayerAndFitsTheMaskToTheCanvas)
{
    struct Case
    {
        const char* name;
        long direction;
        bool canvas;
        gCPoint landing; // where the cell at (1, 0) of a 4 × 3 layer lands
    };
    const Case cases[] = {
        {"clockwise, the canvas swapped already", 1, true, {2, 1}},
        {"anticlockwise without a canvas", 0, false, {0, 2}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        CLayerManager manager;
        // The canvas has its turned size, 3 × 4, before the layers turn, so the manager must not
        // swap its sides again when it fits the mask.
        m_Canvas.m_nWidth = 3;
        m_Canvas.m_nHeight = 4;
        manager.m_pCanvas = c.canvas ? &m_Canvas : nullptr;
        for (uint32_t i = 0; i < 3; ++i)
        {
            auto* layer = new CLayer();
            layer->SetLayerType(CLayerBase::kLayerPaint);
            ASSERT_EQ(layer->SetSize(4, 3), 0);
            Paint(*layer, 1, 0, 0xFF000010u + i);
            ASSERT_EQ(manager.m_aLayers.Add(layer), 0);
        }
        ASSERT_EQ(manager.ResizeTempMaskLayer(4, 3), 0);
        // Painted so that the check for an empty mask at the end means something: the turn drops
        // the mask's content instead of turning it.
        Paint(*manager.m_pTempMaskLayer, 0, 0, 0xFFFFFFFFu);

        ASSERT_EQ(manager.RotateDocument90(c.direction), 0);
        for (long i = 0; i < 3; ++i)
        {
            SCOPED_TRACE(i);
            auto* layer = dynamic_cast<CLayer*>(manager.Layer(i));
            EXPECT_EQ(layer->Size(), gCPoint(3, 4));
            EXPECT_EQ(ColourAt(*layer, c.landing.x, c.landing.y), 0xFF000010u + uint32_t(i));
        }
        ASSERT_NE(manager.m_pTempMaskLayer, nullptr);
        EXPECT_EQ(manager.m_pTempMaskLayer->Size(), gCPoint(3, 4));
        EXPECT_EQ(manager.m_pTempMaskLayer->IsEmptyLayer(), 1);
    }
}

// The middle layer of three fails, so one layer has turned already and one has not been reached.
// The manager must bring back the first, and the failing one too if its cells had turned, but must
// leave the third alone.
TEST_F(CLayerManagerProjectTest, ATurnThatFailsPartWayLeavesEveryLayerAsItWas)
{
    for (bool after : {false, true})
    {
        SCOPED_TRACE(after ? "the failing layer had turned" : "the failing layer had not turned");
        CLayerManager manager;
        std::vector<CLayer*> layers;
        for (uint32_t i = 0; i < 3; ++i)
        {
            CLayer* layer = i == 1 ? new CFailingLayer() : new CLayer();
            if (i == 1)
                static_cast<CFailingLayer*>(layer)->m_fAfter = after;
            layer->SetLayerType(CLayerBase::kLayerPaint);
            ASSERT_EQ(layer->SetSize(4, 3), 0);
            Paint(*layer, 1, 0, 0xFF000020u + i);
            Paint(*layer, 3, 2, 0xFF000030u + i);
            ASSERT_EQ(manager.m_aLayers.Add(layer), 0);
            layers.push_back(layer);
        }
        ASSERT_EQ(manager.ResizeTempMaskLayer(4, 3), 0);

        EXPECT_EQ(manager.RotateDocument90(1), 5);
        for (uint32_t i = 0; i < 3; ++i)
        {
            SCOPED_TRACE(i);
            EXPECT_EQ(layers[i]->Size(), gCPoint(4, 3));
            // The size alone would not reveal a layer turned twice the same way, as it is 4 × 3
            // again. The cells do: a half turn would move (1, 0) to (2, 2) and (3, 2) to (0, 0).
            EXPECT_EQ(ColourAt(*layers[i], 1, 0), 0xFF000020u + i);
            EXPECT_EQ(ColourAt(*layers[i], 3, 2), 0xFF000030u + i);
        }
        EXPECT_EQ(manager.m_pTempMaskLayer->Size(), gCPoint(4, 3));
    }
}

// A resize is not undone when a layer fails: paint cropped or resampled
// cannot be brought back without a copy of the whole document. The layers
// below the failing one stay resized; it, the layers above it, the paper
// and the mask layer stay as they were, and the canvas reports the code.
TEST_F(CLayerManagerProjectTest, AResizeThatFailsPartWayStopsAtTheFailingLayer)
{
    CLayer* bottom = AddLayer(new CLayer(), 8, 8);
    // m_fAfter stays false, so this layer refuses before it changes and is still 8 × 8 afterwards.
    auto* failing = new CFailingLayer();
    AddLayer(failing, 8, 8);
    CLayer* top = AddLayer(new CLayer(), 8, 8);
    ASSERT_EQ(m_Manager.ResizeTempMaskLayer(8, 8), 0);
    CLayer* mask = m_Manager.m_pTempMaskLayer.get();
    m_Manager.m_ptPaperTextureOffset = gCRPoint(1.0f, 1.0f);

    SDocResize resize;
    resize.m_nWidth = 16;
    resize.m_nHeight = 8;
    // The layers are resized from the bottom up, and the paper and the mask come after the last of
    // them, which is why an error in the middle leaves those two untouched.
    EXPECT_EQ(m_Manager.ResizeDocument(&resize, gCPoint(8, 8)), 5);
    EXPECT_EQ(bottom->Size(), gCPoint(16, 8));
    EXPECT_EQ(failing->Size(), gCPoint(8, 8));
    EXPECT_EQ(top->Size(), gCPoint(8, 8));
    EXPECT_EQ(ColourAt(*top, 1, 0), 0xFF000003u);
    EXPECT_EQ(m_Manager.m_ptPaperTextureOffset, gCRPoint(1.0f, 1.0f));
    EXPECT_EQ(m_Manager.m_pTempMaskLayer.get(), mask);

    // A record that no layer could take is refused before any layer moves.
    for (const gCPoint& side : {gCPoint(-1, 8), gCPoint(8, -1)})
    {
        SCOPED_TRACE(side.x);
        resize.m_nWidth = side.x;
        resize.m_nHeight = side.y;
        // The expected size is now 16 × 8, left by the failed resize above. The code is 6 and not
        // the failing layer's 5, so that layer was not what stopped it.
        EXPECT_EQ(m_Manager.ResizeDocument(&resize, gCPoint(16, 8)), 6);
        EXPECT_EQ(bottom->Size(), gCPoint(16, 8));
    }
    EXPECT_EQ(m_Manager.ResizeDocument(nullptr, gCPoint(16, 8)), 6);
    EXPECT_EQ(m_Manager.m_ptPaperTextureOffset, gCRPoint(1.0f, 1.0f));
}

// An index past the top is brought down to the top layer, so 7 in a stack of three records 2. The
// index -1 is passed on as it is and means every layer. An empty stack records nothing, yet still
// counts as success.
TEST_F(CLayerManagerProjectTest, ParametersAreRecordedForTheLayerAskedOrTheTopOne)
{
    struct Case
    {
        const char* name;
        long layers;
        long index;
        long recorded; // -2: nothing recorded
    };
    const Case cases[] = {
        {"an empty stack", 0, 0, -2},
        {"a layer in the stack", 3, 1, 1},
        {"the top layer", 3, 2, 2},
        {"past the top", 3, 7, 2},
        {"every layer", 3, -1, -1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        CLayerManager manager;
        for (long i = 0; i < c.layers; ++i)
            ASSERT_EQ(manager.m_aLayers.Add(new CLayer()), 0);
        // The recorder is shared by all the cases through the backbone, so events left by the
        // previous row must go before they are counted.
        m_Undo.m_aEvents.clear();
        EXPECT_EQ(manager.ProtectLayerParamData(c.index), 0);
        // The marker is -2 because -1 is a value that can really be recorded.
        if (c.recorded == -2)
        {
            EXPECT_TRUE(m_Undo.m_aEvents.empty());
            continue;
        }
        ASSERT_EQ(m_Undo.m_aEvents.size(), 1u);
        EXPECT_EQ(m_Undo.m_aEvents[0].m_sName, "ProtectLayerData");
        EXPECT_EQ(m_Undo.m_aEvents[0].m_nIndex, c.recorded);
    }

    // No undo manager: nothing to record to.
    m_Backbone.m_pUndo = nullptr;
    // With a layer in the stack, the missing undo manager is the only reason left for recording
    // nothing. The call has to cope with the null and still return 0.
    AddLayers(1, 2, 2);
    EXPECT_EQ(m_Manager.ProtectLayerParamData(0), 0);
}
} // namespace layermanagerprojecttest
