/*
 * Checks how the paper scale turns into a fixed-point step, and how CStrokeCursors::Build gathers
 * what a stroke needs from the canvas and one layer. The second test changes the document, the
 * layer and the selection in turn and builds again after each change, since the navs are filled by
 * Build and emptied by Release.
 */
#include <gtest/gtest.h>

#include "CImage8.h"
#include "CLayer.h"
#include "CStrokeCursors.h"
#include "CanvasTestSupport.h"

namespace
{
class CStrokeCursorsTest : public CCanvasTest
{
protected:
    CStrokeCursorsTest() { Project(64, 48); }
    CLayer& Layer() { return *dynamic_cast<CLayer*>(canvas.m_LayerManager.ActiveLayer()); }
};
} // namespace

TEST_F(CStrokeCursorsTest, ThePaperStepFollowsTheScaleCurve)
{
    struct SRow
    {
        float scale;
        int32_t step;
    };
    // k = 2s² + 0.5 below the middle, 4s² from it; the step is 65536 / k.
    for (const SRow row : {SRow{0.0f, 131072}, SRow{0.25f, 104858}, SRow{0.5f, 65536}, SRow{1.0f, 16384}})
    {
        // For 0.25, k = 2 × 0.0625 + 0.5 = 0.625 and 65536 / 0.625 = 104857.6, rounded to 104858.
        // At 0.5 both formulas give k = 1, so the curve has no jump there.
        SCOPED_TRACE(row.scale);
        EXPECT_EQ(CStrokeCursors::PaperStep(row.scale), row.step);
    }
}

TEST_F(CStrokeCursorsTest, TheLayersOwnGrainComesFirstThenTheDocumentsThenFlatPaper)
{
    CStrokeCursors cursors;
    CLayerManager& document = canvas.m_LayerManager;
    document.m_imPaperTexture.reset();
    ASSERT_EQ(cursors.Build(canvas, Layer()), 0);
    // Fetched once and read after each later Build, so Build has to refill this same object.
    CLayerNavs* navs = cursors.Navs();
    EXPECT_EQ(navs->m_pLayer, &Layer());
    ASSERT_NE(navs->m_pLayerCells, nullptr);
    ASSERT_NE(navs->m_pPaper, nullptr);
    EXPECT_EQ(navs->m_pPaper->m_nWidth, 4); // the flat paper
    EXPECT_EQ(navs->m_nPaperDepth, 0);
    // Without a selection or a stencil, nothing masks the paint.
    EXPECT_EQ(navs->m_pScratchCells, nullptr);
    EXPECT_EQ(navs->m_pMask, nullptr);

    document.m_imPaperTexture = std::make_unique<CImage8>(16, 16);
    document.m_rPaperTextureDepth = 0.3f;
    document.m_ptPaperTextureOffset = gCRPoint(2.5f, -2.5f);
    ASSERT_EQ(cursors.Build(canvas, Layer()), 0);
    EXPECT_EQ(navs->m_pPaper->m_nWidth, 16);
    EXPECT_EQ(navs->m_nPaperDepth, 154); // 0.3 × 512 = 153.6
    // Halves round away from zero: 2.5 becomes 3 and -2.5 becomes -3.
    EXPECT_EQ(navs->m_nPaperOffsetX, 3);
    EXPECT_EQ(navs->m_nPaperOffsetY, -3);

    CImage8 own(8, 8);
    ASSERT_EQ(Layer().SetPaperTexture(&own), 0);
    Layer().SetPaperTextureDepth(1.0f);
    ASSERT_EQ(cursors.Build(canvas, Layer()), 0);
    EXPECT_EQ(navs->m_pPaper->m_nWidth, 8);
    EXPECT_EQ(navs->m_nPaperDepth, 512);

    // A selection brings the scratch cells and the mask together.
    canvas.m_fHasSelectionMask = 1;
    ASSERT_EQ(cursors.Build(canvas, Layer()), 0);
    EXPECT_NE(navs->m_pScratchCells, nullptr);
    EXPECT_NE(navs->m_pMask, nullptr);
    cursors.Release();
    EXPECT_EQ(navs->m_pLayer, nullptr);
}
