#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "AppDouble.h"
#include "CCanvas.h"
#include "CFakeBackbone.h"
#include "CImNav.h"
#include "CImage.h"
#include "CImage16.h"
#include "CLayer.h"
#include "CPaintCellNav.h"
#include "CProjectInfo.h"
#include "CQK3Renderer.h"
#include "CRecordingModule.h"
#include "ImagePixels.h"

// A document canvas with the real renderer as the backbone's, its paper
// white and opaque without grain or coloured paper, and one paint layer.
class CRendererTest : public ::testing::Test
{
protected:
    CRendererTest()
    {
        backbone.m_pCanvas = &canvas;
        backbone.m_pRenderer = &renderer;
        backbone.m_pForward = &canvas;
        EXPECT_EQ(renderer.SetupRenderer(), 0);
        EXPECT_EQ(canvas.Initialise(), 0);
    }

    // A document of that size with its paper plain, and the renderer
    // without an environment unless a test gives one.
    void Project(int32_t width, int32_t height)
    {
        CProjectInfo project(width, height, nullptr);
        ASSERT_EQ(canvas.CreateProject(&project), 0);
        CLayerManager& layers = canvas.m_LayerManager;
        layers.m_imPaperTexture.reset();
        layers.m_pxPaperColour = CPixel(0xFFFFFFFFu);
        layers.m_rPaperOpacity = 1.0f;
        layers.m_rPaperShine = 0.0f;
        layers.m_rPaperReflect = 0.0f;
        ASSERT_EQ(renderer.AttachEnvironment(nullptr, 0), 0);
    }

    // Adds a paint layer (or a group entry of that type) at the index and
    // rebuilds the groups.
    CLayerBase* Add(long index, long type = CLayerBase::kLayerPaint)
    {
        CLayerManager& layers = canvas.m_LayerManager;
        EXPECT_EQ(layers.AddLayerNoUndo(index, type), 0);
        return layers.m_aLayers[index];
    }
    void Regroup() { canvas.m_LayerManager.RebuildLayerGroupInfo(); }

    CLayer& Paint(long index)
    {
        return *dynamic_cast<CLayer*>(canvas.m_LayerManager.m_aLayers[index]);
    }

    // Fills the rectangle of a layer with the cell.
    void Fill(long index, const gCRect& rect, const CPaintCell& cell)
    {
        CPaintCellNav nav(&Paint(index).PaintCellMap(), nullptr);
        for (int32_t y = rect.top; y < rect.bottom; ++y)
            for (int32_t x = rect.left; x < rect.right; ++x)
                nav.SetRandomCell(x, y, &cell);
    }

    // The composite, rendered whole with the selector.
    long RenderWhole(long selector = -2, long opaquePaper = 0, long through = 0)
    {
        return renderer.Render(canvas.m_pComposite.get(), &canvas, 1, opaquePaper, selector,
                               nullptr, through);
    }

    CPixel At(int32_t x, int32_t y) { return Pixel(*canvas.m_pComposite, x, y); }

    static CPixel Pixel(CImage& image, int32_t x, int32_t y)
    {
        CImNav nav(&image);
        return nav.Row(y)[x];
    }
    static void Clear(CImage& image, CPixel colour)
    {
        CImNav nav(&image);
        nav.Fill(colour);
    }

    static CPaintCell Cell(uint32_t colour, uint16_t height = 0, uint8_t shine = 0,
                           uint8_t metal = 0)
    {
        CPaintCell c;
        c.m_pxColour = CPixel(colour);
        c.m_nHeight = height;
        c.m_nShine = shine;
        c.m_nMetal = metal;
        return c;
    }

    CAppDouble app;
    CFakeBackbone backbone;
    CScopedBackboneModule scopedBackbone{&backbone};
    CQK3Renderer renderer;
    CCanvas canvas;
};
