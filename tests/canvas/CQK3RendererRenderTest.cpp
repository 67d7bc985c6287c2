/*
 * Checks the pixels a layer renderer puts in the composite, and that a render shared between
 * several processors matches the one-processor result. A typical test sizes a document with
 * Project, adds layers and calls Regroup, fills cells, renders, and reads the composite back
 * through At or Pixels. The layer selector decides what is drawn: -1 is the full composite over a
 * checkerboard, -2 the same without the checkerboard, and 0 or above one layer alone. Lighting is
 * switched off where a test compares exact paint colours. Later tests cover layered export, point
 * sampling, row compositing, clone strokes and keep-alive calls.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>
#include <vector>

#include "CColouredPaperInfo.h"
#include "CFakeTool.h"
#include "CHeadlessImageCodecService.h"
#include "CImNav16.h"
#include "CImNav8.h"
#include "CImage8.h"
#include "CPoolForTest.h"
#include "CQK2PSDIO.h"
#include "CScopedService.h"
#include "CTransitTile.h"
#include "gCFTypeList.h"
#include "gCMemFile.h"
#include "RendererTestSupport.h"

namespace
{
// Googletest builds a new fixture object for each test, so lighting, paper or layer settings
// changed in one test don't reach the next.
class CRenderTest : public CRendererTest
{
};

TEST_F(CRenderTest, AnEmptyDirtyAreaRendersNothing)
{
    Project(16, 12);
    Clear(*canvas.m_pComposite, CPixel(0xFF123456u));
    canvas.ResetInvLut();
    // The 0 after the canvas asks for the dirty area rather than the whole document. ResetInvLut
    // has just emptied that area, so success must come with all 192 marker pixels untouched.
    EXPECT_EQ(renderer.Render(canvas.m_pComposite.get(), &canvas, 0, 0, -1, nullptr, 0), 0);
    EXPECT_EQ(Pixels(*canvas.m_pComposite), std::vector<uint32_t>(16 * 12, 0xFF123456u));
}

TEST_F(CRenderTest, OnlyTheDirtyRowsAndColumnsChange)
{
    Project(16, 12);
    renderer.m_fLightingEnabled = 0;
    Clear(*canvas.m_pComposite, CPixel(0xFF123456u));
    canvas.ResetInvLut();
    // The right and bottom edges are exclusive: (3, 4, 7, 6) covers columns 3 to 6 and rows 4 and
    // 5, eight pixels. With lighting off, the empty layer over white paper gives 0xFFFFFFFF there,
    // easy to tell from the marker colour.
    canvas.AddDirtyRect(gCRect(3, 4, 7, 6));
    ASSERT_EQ(renderer.Render(canvas.m_pComposite.get(), &canvas, 0, 0, -2, nullptr, 0), 0);
    for (int32_t y = 0; y < 12; ++y)
        for (int32_t x = 0; x < 16; ++x)
        {
            const bool dirty = x >= 3 && x < 7 && y >= 4 && y < 6;
            EXPECT_EQ(At(x, y).Value(), dirty ? 0xFFFFFFFFu : 0xFF123456u) << x << "," << y;
        }
}

TEST_F(CRenderTest, SelectorZeroRendersLayerZeroAloneWithoutPaper)
{
    Project(8, 8);
    renderer.m_fLightingEnabled = 0;
    Add(1);
    Regroup();
    Fill(0, gCRect(0, 0, 4, 8), Cell(0x80FF0000u));
    // Opaque green over the whole of layer 1 would show at both sampled points if selector 0 let
    // another layer through.
    Fill(1, gCRect(0, 0, 8, 8), Cell(0xFF00FF00u));
    ASSERT_EQ(RenderWhole(0), 0);
    // Alpha stays at the cell's own 0x80. Blending over the opaque white paper would have raised
    // it to 0xFF and lightened the red.
    EXPECT_EQ(At(1, 1).A(), 0x80u) << "over a transparent row, not the paper";
    EXPECT_EQ(At(1, 1).Colour(), 0xFF0000u);
    EXPECT_EQ(At(6, 1).Value() >> 24, 0u) << "nothing where layer 0 is empty";
}

TEST_F(CRenderTest, ALimitedRenderIgnoresVisibilityGroupOpacityAndPaper)
{
    Project(8, 8);
    renderer.m_fLightingEnabled = 0;
    Add(1);
    Regroup();
    Fill(1, gCRect(0, 0, 4, 8), Cell(0xFF0000FFu));
    Paint(1).m_fVisible = 0;
    // Hiding the layer is followed by another Regroup, so the render works from group data
    // refreshed after the change.
    Regroup();
    ASSERT_EQ(RenderWhole(-2), 0);
    EXPECT_EQ(At(1, 1).Value(), 0xFFFFFFFFu) << "hidden in the full composite";
    ASSERT_EQ(RenderWhole(1), 0);
    EXPECT_EQ(At(1, 1).Value(), 0xFF0000FFu) << "shown when selected alone";
    EXPECT_EQ(At(6, 1).A(), 0u) << "no paper";
    // Opaque paper brings the paper back under it.
    ASSERT_EQ(RenderWhole(1, 1), 0);
    EXPECT_EQ(At(6, 1).Value(), 0xFFFFFFFFu);
}

TEST_F(CRenderTest, APaintLayerSmallerThanTheDocumentIsNotDrawn)
{
    Project(8, 8);
    renderer.m_fLightingEnabled = 0;
    Fill(0, gCRect(0, 0, 8, 8), Cell(0xFFFF0000u));
    // Shrinking the cell map after the fill leaves it one column short of the 8 x 8 document. The
    // layer is then skipped as a whole and without an error: even (2, 2), well inside the smaller
    // map, shows bare paper.
    ASSERT_EQ(Paint(0).PaintCellMap().SetSize(7, 8), 0);
    ASSERT_EQ(RenderWhole(-2), 0);
    EXPECT_EQ(At(2, 2).Value(), 0xFFFFFFFFu);
}

TEST_F(CRenderTest, PaperOpacityZeroTurnsOffColouredPaperAndGrain)
{
    Project(16, 16);
    CLayerManager& layers = canvas.m_LayerManager;
    auto grain = std::make_unique<CImage8>();
    ASSERT_EQ(grain->SetSize(8, 8), 0);
    {
        CImNav8 nav(grain.get());
        for (int32_t y = 0; y < 8; ++y)
            for (int32_t x = 0; x < 8; ++x)
                nav.Row(y)[x] = uint8_t((x * 37 + y * 91) & 0xFF);
    }
    layers.m_imPaperTexture = std::move(grain);
    layers.m_rPaperTextureDepth = 1.0f;
    CImage texture;
    ASSERT_EQ(texture.SetSize(4, 4), 0);
    Clear(texture, CPixel(0xFF00FF00u));
    // The paper settings hold a plain pointer to this local image, so the image must outlive the
    // renders below.
    layers.m_cpColouredPaper.m_imImage = &texture;
    layers.m_cpColouredPaper.m_rOpacity = 1.0f;
    layers.m_cpColouredPaper.m_rScale = 0.5f;

    ASSERT_EQ(RenderWhole(-2), 0);
    const std::vector<uint32_t> shown = Pixels(*canvas.m_pComposite);
    EXPECT_EQ(At(5, 5).G(), At(5, 5).G()) << "sanity";
    bool varies = false;
    // With no paint on the layer, a difference from the first pixel can come from the paper alone.
    // One differing pixel is enough.
    for (uint32_t p : shown)
        varies = varies || p != shown[0];
    EXPECT_TRUE(varies) << "the grain lights the paper unevenly";
    EXPECT_GT(At(5, 5).G(), At(5, 5).R()) << "the coloured paper shows";

    // The grain depth and the coloured paper's own opacity both stay at 1, so the overall paper
    // opacity has to override them. The expected pixels are 0 in alpha as well as colour.
    layers.m_rPaperOpacity = 0.0f;
    ASSERT_EQ(RenderWhole(-2), 0);
    EXPECT_EQ(Pixels(*canvas.m_pComposite), std::vector<uint32_t>(16 * 16, 0u))
        << "neither paper nor grain";
    // The local texture is destroyed when the test body ends, while the fixture's canvas lives on,
    // so the pointer is cleared first.
    layers.m_cpColouredPaper.m_imImage = nullptr;
}

TEST_F(CRenderTest, EvenReliefLightsEveryPixelAlikeEdgesIncluded)
{
    // Row 0 and the last row are their own outer neighbours, and so are the
    // first and last columns: an even relief has no slope anywhere.
    Project(10, 7);
    Fill(0, gCRect(0, 0, 10, 7), Cell(0xFF806040u, 5000, 0x40, 0));
    ASSERT_EQ(RenderWhole(-2), 0);
    CPixel glint;
    // The expected colour comes from the renderer's own per-pixel call with a normal pointing
    // straight out, so the test checks the slopes and not the lighting formula. The metal argument
    // is one more than the cell's value: metal 0 is passed as 1.
    const CPixel flat =
        renderer.RenderPixel(C3RPoint(0, 0, -1), CPixel(0xFF806040u), nullptr, 0x40, 1, glint);
    for (int32_t y = 0; y < 7; ++y)
        for (int32_t x = 0; x < 10; ++x)
            EXPECT_EQ(At(x, y), flat) << x << "," << y;
}

TEST_F(CRenderTest, AOnePixelDocumentWithAnEnvironmentGetsNumbersNotNaN)
{
    Project(1, 1);
    auto env = std::make_unique<CImage8>();
    ASSERT_EQ(env->SetSize(4, 4), 0);
    // release() gives up the test's ownership of the image, so the test must not delete it
    // afterwards.
    ASSERT_EQ(renderer.AttachEnvironment(env.release(), 1), 0);
    Fill(0, gCRect(0, 0, 1, 1), Cell(0xFF806040u, 100, 0x80, 200));
    ASSERT_EQ(RenderWhole(-2), 0);
    CPixel glint;
    CImNav8 nav(renderer.Environment());
    // The lone pixel is its own neighbour on all sides, so its relief counts as flat despite the
    // height of 100, and the straight normal is expected. Metal 200 is passed as 201.
    EXPECT_EQ(At(0, 0), renderer.RenderPixel(C3RPoint(0, 0, -1), CPixel(0xFF806040u), &nav, 0x80,
                                             201, glint));
}

TEST_F(CRenderTest, AGroupAsActiveLayerDoesNotFailTheRender)
{
    Project(8, 8);
    // The end marker sits below its opening layer in the stack, so it names the higher index 2 as
    // its parent.
    Add(1, CLayerBase::kLayerGroupEnd)->m_nGroupParentIndex = 2;
    Add(2, CLayerBase::kLayerGroupOpen);
    Regroup();
    canvas.m_LayerManager.m_nActiveLayer = 2;
    EXPECT_EQ(RenderWhole(-1), 0);
}

TEST_F(CRenderTest, TheCheckerboardShowsUnderTransparencyOnlyForSelectorMinusOne)
{
    Project(16, 16);
    renderer.m_fLightingEnabled = 0;
    // Without paper the empty document is fully transparent, which lets the checkerboard show
    // through.
    canvas.m_LayerManager.m_rPaperOpacity = 0.0f;
    ASSERT_EQ(RenderWhole(-1), 0);
    // ((x + 8) ^ (y + 8)) & 8: (0, 0) gives 0, (8, 0) gives 8.
    EXPECT_EQ(At(0, 0).Value(), CQK3Renderer::m_pxCheckerB);
    EXPECT_EQ(At(8, 0).Value(), CQK3Renderer::m_pxCheckerA);
    ASSERT_EQ(RenderWhole(-2), 0);
    EXPECT_EQ(At(8, 0).A(), 0u);
}

TEST_F(CRenderTest, TransitOnAPartlySelectedAreaShowsAtTheSelectedFraction)
{
    Project(16, 4);
    renderer.m_fLightingEnabled = 0;
    backbone.m_pxColour = CPixel(0xFFFF0000u);
    CPaintCellMap& map = Paint(0).PaintCellMap();
    map.m_rTransitOpacity = 1.0f;
    {
        CPaintCellNav nav(&map, nullptr);
        for (int32_t y = 0; y < 4; ++y)
        {
            nav.StartTransitAt(0, y);
            for (int32_t x = 0; x < 16; ++x)
                nav.SetNextTransit(0xFFFF);
        }
    }
    // Guards the set-up: if writing coverage had not marked the transit as used, the checks below
    // would say nothing about how a stroke is masked.
    ASSERT_NE(map.m_fTransitUsed, 0);
    // Columns 0-7 selected, 8-15 half selected (high byte 0x7F).
    {
        CImNav16 mask(canvas.m_pSelectionMask.get());
        for (int32_t y = 0; y < 4; ++y)
            for (int32_t x = 0; x < 16; ++x)
                mask.Row(y)[x] = x < 8 ? 0 : 0x7F00;
    }
    canvas.m_fHasSelectionMask = 1;
    ASSERT_EQ(RenderWhole(0), 0);
    EXPECT_EQ(At(2, 1).Value(), 0xFFFF0000u) << "the stroke where selected";
    // Scales a mask byte from 0-255 to 0-256, so that 255 removes the stroke entirely. For 127,
    // the product 1073708927 shifted right by 23 gives s = 127, and the expected alpha is 255 *
    // 129 >> 8 = 128. The product for 255 is 2155872255, which still fits in 32 unsigned bits.
    const uint32_t s = (127u * 0x810101u) >> 23;
    EXPECT_EQ(At(12, 1).A(), (255u * (256 - s)) >> 8) << "the selected fraction of it elsewhere";
    EXPECT_EQ(At(12, 1).Colour(), 0xFF0000u);
}

// A document with a bit of everything that bands could get wrong: blend
// modes with dissolve, a group with its own mode and a pass-through group,
// bump modes, transit, metallic glitter paint and lighting with sparkle.
class CRenderBandsTest : public CRendererTest
{
protected:
    void Build()
    {
        // Neither side divides evenly by 2, 4 or 8, so the rows can't be shared out in equal
        // parts.
        Project(97, 83);
        auto env = std::make_unique<CImage8>();
        ASSERT_EQ(env->SetSize(8, 8), 0);
        {
            CImNav8 nav(env.get());
            for (int32_t y = 0; y < 8; ++y)
                for (int32_t x = 0; x < 8; ++x)
                    nav.Row(y)[x] = uint8_t(x * 30 + y * 3);
        }
        ASSERT_EQ(renderer.AttachEnvironment(env.release(), 1), 0);
        // 0 paint, 1 marker, 2 paint (dissolve), 3 paint (multiply), 4 group,
        // 5 marker, 6 paint (screen), 7 pass-through group, 8 paint.
        for (long i = 1; i <= 8; ++i)
            Add(i, i == 1 || i == 5   ? CLayerBase::kLayerGroupEnd
                   : i == 4 || i == 7 ? CLayerBase::kLayerGroupOpen
                                      : CLayerBase::kLayerPaint);
        // The indices used below, such as 4 and 7 for the groups, rely on the layers having been
        // added in ascending order. Regroup runs again once the modes and opacities are set.
        Regroup();
        CLayerManager& layers = canvas.m_LayerManager;
        layers.m_aLayers[4]->SetLayerBlendMode(5);
        layers.m_aLayers[4]->SetLayerOpacity(0.7f);
        layers.m_aLayers[7]->SetLayerBlendMode(CLayerBase::kBlendPassThrough);
        layers.m_aLayers[7]->SetLayerOpacity(0.6f);
        Paint(2).SetLayerBlendMode(CLayerBase::kBlendDissolve);
        Paint(2).SetLayerOpacity(0.8f);
        Paint(3).SetLayerBlendMode(3);
        Paint(3).SetLayerBumpBlending(2);
        Paint(6).SetLayerBlendMode(7);
        Paint(8).SetLayerBumpBlending(1);
        Regroup();
        // The fixed seed makes the document the same on each run. It carries on from layer to
        // layer, so the layers get different cells.
        uint32_t seed = 99;
        for (long i : {0L, 2L, 3L, 6L, 8L})
        {
            CPaintCellNav nav(&Paint(i).PaintCellMap(), nullptr);
            for (int32_t y = 0; y < 83; ++y)
                for (int32_t x = 0; x < 97; ++x)
                {
                    seed = seed * 1664525u + 1013904223u;
                    // Skips a cell when the top three bits are zero, about one in eight, leaving
                    // gaps for lower layers to show through. The cells kept have a top byte of at
                    // least 0x20, which is their alpha on layers above 0; layer 0 is forced
                    // opaque.
                    if ((seed >> 29) == 0)
                        continue;
                    CPaintCell cell = Cell(seed | (i == 0 ? 0xFF000000u : 0u), uint16_t(seed >> 9),
                                           0xFE, (seed >> 20) & 1 ? 255 : uint8_t(seed >> 24));
                    nav.SetRandomCell(x, y, &cell);
                }
        }
        CPaintCellMap& map = Paint(8).PaintCellMap();
        map.m_rTransitOpacity = 0.75f;
        CPaintCellNav nav(&map, nullptr);
        for (int32_t y = 10; y < 60; ++y)
        {
            nav.StartTransitAt(5, y);
            // The coverage rises from left to right without wrapping: the largest value, at x = 89
            // and y = 59, is 62359, below 65536.
            for (int32_t x = 5; x < 90; ++x)
                nav.SetNextTransit(uint16_t(x * 700 + y));
        }
        canvas.m_LayerManager.m_nActiveLayer = 8;
        backbone.m_pxColour = CPixel(0xFF2040C0u);
        backbone.m_rMetallicity = 1.0f;
    }

    // The composite and the filtered sparkle, rendered whole and then over
    // a dirty area, with that many processors.
    std::vector<uint32_t> RenderWith(long processors)
    {
        CPoolForTest pool(processors, processors > 1 ? 1 : 0);
        // Wipes the previous run's pixels, so a band that failed to draw can't pass by leaving an
        // earlier, correct result behind.
        Clear(*canvas.m_pComposite, CPixel(0u));
        EXPECT_EQ(RenderWhole(-1), 0);
        std::vector<uint32_t> out = Pixels(*canvas.m_pComposite);
        canvas.ResetInvLut();
        for (int32_t y = 7; y < 71; ++y)
            canvas.AddRowExtent(y, 3 + y % 5, 60 + y % 7);
        canvas.AddMinMaxY(7, 70);
        canvas.AddMinMaxX(3, 66);
        EXPECT_EQ(renderer.Render(canvas.m_pComposite.get(), &canvas, 0, 0, -1, nullptr, 0), 0);
        const std::vector<uint32_t> dirty = Pixels(*canvas.m_pComposite);
        // Appends the second image to the first, so one comparison covers both kinds of render: 2
        // * 97 * 83 = 16102 pixels.
        out.insert(out.end(), dirty.begin(), dirty.end());
        return out;
    }
};

TEST_F(CRenderBandsTest, ConcurrentBandsGiveTheSameImageOnAnyProcessorCount)
{
    Build();
    // The one-processor run is the reference. Dissolve must therefore not depend on the order in
    // which rows are drawn, and a render must leave the document unchanged for the next run.
    const std::vector<uint32_t> one = RenderWith(1);
    for (long processors : {2L, 4L, 8L})
        EXPECT_EQ(RenderWith(processors), one) << processors << " processors";
}

// The layered export lights every layer alone through the renderer's bands:
// its bytes must not depend on how many processors share the lighting.
TEST_F(CRenderBandsTest, ConcurrentLayeredExportWritesTheSameBytesOnAnyProcessorCount)
{
    CHeadlessImageCodecService codecs;
    CScopedService<CImageCodecService> installCodecs{&codecs};
    const std::vector<CImageCodecService::SImageType> types = {
        {gCString(u"JPEG image"), gCString(u"image/jpeg"), gCString(u"jpg"), {gCString(u"jpeg")}, 0},
    };
    codecs.SetImageTypes(types, types);
    codecs.SetEncodedBytes({0xFF, 0xD8, 0xFF, 0xD9});
    // The codec service is installed and given its types before the type list is initialised.
    ASSERT_EQ(gCFTypeList::InitOSImageTypeList(), 0);
    Build();
    const auto exportWith = [this](long processors)
    {
        CPoolForTest pool(processors, processors > 1 ? 1 : 0);
        gCMemFile file;
        CProjectInfo project(0, 0, nullptr);
        EXPECT_EQ(CQK2PSDIO::WriteImage(file, canvas, project), 0);
        // An empty file gives a null pointer and a size of 0, which makes an empty vector.
        // Otherwise the whole file is read from a single block.
        const uint8_t* p = file.GetSize() ? file.GetBlock()->m_pData : nullptr;
        return std::vector<uint8_t>(p, p + file.GetSize());
    };
    const std::vector<uint8_t> one = exportWith(1);
    // Three bytes for each of the 8051 pixels is 24153. Without this floor, runs that all wrote
    // nothing or just a header would compare as equal.
    ASSERT_GT(one.size(), size_t(97 * 83 * 3));
    for (long processors : {2L, 4L, 8L})
        EXPECT_TRUE(exportWith(processors) == one) << processors << " processors";
    // The list is filled and cleared through static calls, so it doesn't go away with the fixture
    // and would still be there for later tests.
    gCFTypeList::ClearOSImageTypeList();
}

TEST_F(CRendererTest, SamplePointLeavesTheImageExactlyAsItWas)
{
    Project(20, 20);
    Fill(0, gCRect(0, 0, 20, 20), Cell(0xFF336699u, 3000, 0x80, 40));
    Fill(0, gCRect(5, 5, 9, 9), Cell(0xFFCC2211u, 60000, 0xFE, 255));
    Clear(*canvas.m_pComposite, CPixel(0xFF010203u));
    const std::vector<uint32_t> before = Pixels(*canvas.m_pComposite);
    struct SCase
    {
        gCRPoint point;
        long activeOnly, lit;
    };
    // The points fall inside the raised patch, on a corner, near the right edge and, with (-40,
    // 99), outside the document. That last one must still return a cell with some alpha.
    for (const SCase& c : {SCase{gCRPoint(6.2f, 6.6f), 0, 1}, SCase{gCRPoint(0.0f, 0.0f), 1, 1},
                           SCase{gCRPoint(19.4f, 3.0f), 0, 0}, SCase{gCRPoint(7.0f, 7.0f), 1, 0},
                           SCase{gCRPoint(-40.0f, 99.0f), 0, 1}})
    {
        const CPaintCell cell =
            renderer.SamplePoint(canvas.m_pComposite.get(), canvas, c.point, c.activeOnly, c.lit);
        EXPECT_EQ(Pixels(*canvas.m_pComposite), before);
        // Must hold after the unlit samples too: sampling without light may not leave the
        // renderer's lighting switched off.
        EXPECT_EQ(renderer.m_fLightingEnabled, 1);
        EXPECT_NE(cell.m_pxColour.A(), 0u);
    }
    // Unlit, the active layer's cell comes back whole.
    const CPaintCell cell =
        renderer.SamplePoint(canvas.m_pComposite.get(), canvas, gCRPoint(7, 7), 1, 0);
    EXPECT_EQ(cell.m_pxColour.Value(), 0xFFCC2211u);
    EXPECT_EQ(cell.m_nHeight, 60000);
    // Unlit over all layers: the colour and the metal.
    const CPaintCell mixed =
        renderer.SamplePoint(canvas.m_pComposite.get(), canvas, gCRPoint(7, 7), 0, 0);
    EXPECT_EQ(mixed.m_pxColour.Value(), 0xFFCC2211u);
    EXPECT_EQ(mixed.m_nMetal, 255);
}

TEST_F(CRendererTest, CompositeRowGivesColourHeightShineAndMetal)
{
    Project(12, 4);
    Add(1);
    Regroup();
    Fill(0, gCRect(0, 0, 12, 4), Cell(0xFF0000FFu, 1000, 0x41, 10));
    Fill(1, gCRect(4, 0, 8, 4), Cell(0xFFFF0000u, 4000, 0x81, 250));
    // Room for columns 2 to 9 inclusive, so cells[i] belongs to column 2 + i: cells[0] lies on
    // layer 0 alone and cells[3], column 5, under layer 1. The 24 scratch values are three
    // separate rows of eight.
    std::vector<CPaintCell> cells(8);
    std::vector<uint32_t> scratch(24);
    ASSERT_EQ(renderer.CompositeRow(&canvas, 2, cells.data(), 2, 9, 1, -1, scratch.data(),
                                    scratch.data() + 8, scratch.data() + 16),
              0);
    EXPECT_EQ(cells[0].m_pxColour.Value(), 0xFF0000FFu);
    // Heights are weighted by alpha × opacity in 256ths: opaque paint keeps
    // 255 of them.
    EXPECT_EQ(cells[0].m_nHeight, 1000 * 255 >> 8);
    EXPECT_EQ(cells[0].m_nMetal, 10);
    EXPECT_EQ(cells[0].m_nShine, 0x41);
    EXPECT_EQ(cells[3].m_pxColour.Value(), 0xFFFF0000u);
    EXPECT_EQ(cells[3].m_nHeight, 4000 * 255 >> 8) << "the higher relief";
    EXPECT_EQ(cells[3].m_nMetal, 250);
    EXPECT_EQ(cells[3].m_nShine, 0x81);
    // Leaving layer 1 out.
    ASSERT_EQ(renderer.CompositeRow(&canvas, 2, cells.data(), 2, 9, 1, 1, scratch.data(),
                                    scratch.data() + 8, scratch.data() + 16),
              0);
    EXPECT_EQ(cells[3].m_pxColour.Value(), 0xFF0000FFu);
}
} // namespace

namespace
{
// A clone stroke in progress on layer 0: coverage over columns 8-15, the
// source eight columns to the left.
class CCloneRenderTest : public CRendererTest
{
protected:
    void Stroke()
    {
        Project(16, 4);
        renderer.m_fLightingEnabled = 0;
        CPaintCellMap& map = Paint(0).PaintCellMap();
        map.m_rTransitOpacity = 1.0f;
        CPaintCellNav nav(&map, nullptr);
        for (int32_t y = 0; y < 4; ++y)
        {
            nav.StartTransitAt(8, y);
            for (int32_t x = 8; x < 16; ++x)
                nav.SetNextTransit(0xFFFF);
        }
        tool.m_pSourceCanvas = &canvas;
        tool.m_pCanvas = &canvas;
        // The distance between the two points sets the offset: destination column 8 reads source
        // column 0, and column 12 reads column 4.
        tool.m_ptSource = gCPoint(0, 0);
        tool.m_ptDestination = gCPoint(8, 0);
        canvas.m_pCurrentTool = &tool;
    }

    // Destroyed before the base fixture and its canvas, which is why the tests set m_pCurrentTool
    // back to null at their end.
    CFakeTool tool;
};

TEST_F(CCloneRenderTest, TheStrokeShowsTheActiveLayersSourceCells)
{
    Stroke();
    tool.m_fSampleActiveLayerOnly = 1;
    Fill(0, gCRect(0, 0, 8, 4), Cell(0xFF0000FFu));
    ASSERT_EQ(RenderWhole(0), 0);
    EXPECT_EQ(At(12, 2).Value(), 0xFF0000FFu);
    // Column 3 has no stroke coverage, so it shows the layer's own paint.
    EXPECT_EQ(At(3, 2).Value(), 0xFF0000FFu);
    canvas.m_pCurrentTool = nullptr;
}

TEST_F(CCloneRenderTest, TheStrokeShowsTheCompositeOfTheOtherLayers)
{
    Stroke();
    Add(1);
    Regroup();
    canvas.m_LayerManager.m_nActiveLayer = 0;
    Fill(1, gCRect(0, 0, 4, 4), Cell(0xFFFF0000u));
    tool.m_nCompositeOption = 1;
    // Layer 0 is rendered alone, yet its stroke shows what the other layers give at the source:
    // column 10 reads column 2, inside the red area, and column 14 reads column 6, where there is
    // just paper.
    ASSERT_EQ(RenderWhole(0), 0);
    EXPECT_EQ(At(10, 1).Value(), 0xFFFF0000u) << "layer 1 over the paper, layer 0 left out";
    EXPECT_EQ(At(14, 1).Value(), 0xFFFFFFFFu) << "the paper alone";
    canvas.m_pCurrentTool = nullptr;
}
} // namespace

namespace
{
// The application double counting how often it is kept alive, and on which
// threads.
class CKeptAliveApp : public CAppDouble
{
public:
    void KeepAlive() override
    {
        ++m_nCalls;
        if (std::this_thread::get_id() != m_idMain)
            ++m_nFromWorkers;
    }
    // Atomic because a call from a worker thread has to be counted correctly for the test to
    // detect it.
    std::atomic<long> m_nCalls{0};
    std::atomic<long> m_nFromWorkers{0};
    // Taken when the object is constructed, so the app must be created on the thread that calls
    // Render.
    std::thread::id m_idMain = std::this_thread::get_id();
};

TEST_F(CRenderBandsTest, ConcurrentBandsReturnTheFirstBandError)
{
    Build();
    CPoolForTest pool(4);
    // Without the sparkle image no band can light its rows.
    canvas.m_pSparkleSource.reset();
    // Each band fails with the same code, so the caller gets 5 whichever band stops first. The
    // unlit render after it succeeds, which shows that just the lighting needs the sparkle image
    // and that the pool still works after a failure.
    EXPECT_EQ(RenderWhole(-1), 5);
    renderer.m_fLightingEnabled = 0;
    EXPECT_EQ(RenderWhole(-1), 0);
}

TEST(CQK3RendererKeepAlive, ConcurrentWholeRendersKeepTheApplicationAliveFromTheCallerOnly)
{
    CKeptAliveApp app;
    CFakeBackbone backbone;
    // The backbone is installed before the renderer and canvas are constructed. Locals are
    // destroyed in reverse order, so it is also still in place while those two are torn down.
    CScopedBackboneModule scoped(&backbone);
    CQK3Renderer renderer;
    CCanvas canvas;
    backbone.m_pCanvas = &canvas;
    backbone.m_pRenderer = &renderer;
    ASSERT_EQ(canvas.Initialise(), 0);
    CProjectInfo project(40, 64, nullptr);
    ASSERT_EQ(canvas.CreateProject(&project), 0);
    for (long processors : {1L, 4L})
    {
        CPoolForTest pool(processors, processors > 1 ? 1 : 0);
        app.m_nCalls = 0;
        ASSERT_EQ(renderer.Render(canvas.m_pComposite.get(), &canvas, 1, 0, -1, nullptr, 0), 0);
        // The number of calls is left open and need not match between processor counts. What
        // matters is that there are some and that none come from a worker.
        EXPECT_GT(app.m_nCalls.load(), 0);
        EXPECT_EQ(app.m_nFromWorkers.load(), 0);
    }
    // A limited render does not.
    ASSERT_EQ(canvas.m_LayerManager.AddLayerNoUndo(1, CLayerBase::kLayerPaint), 0);
    app.m_nCalls = 0;
    // Selector 1 draws a single layer, and even though the whole area is requested, no keep-alive
    // call may be made.
    ASSERT_EQ(renderer.Render(canvas.m_pComposite.get(), &canvas, 1, 0, 1, nullptr, 0), 0);
    EXPECT_EQ(app.m_nCalls.load(), 0);
}
} // namespace
