#include <cstdint>
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "CLayerManager.h"

using namespace LayerFilterPixels;

namespace
{
std::vector<uint32_t> Alphas(const std::vector<uint32_t>& px)
{
    std::vector<uint32_t> a;
    for (uint32_t v : px)
        a.push_back(v >> 24);
    return a;
}
} // namespace

TEST(LayerFilterPixels, DefringeRampsRowsBothWaysThenColumnsDown)
{
    // Opaque, three clear, opaque: the two row passes give 255 0 1 0 255;
    // colours stay.
    std::vector<uint32_t> row = {0x80010203u, 0x00AABBCCu, 0x00000000u, 0x00000000u, 0x01000000u};
    DefringeAlpha(row.data(), 5, 1);
    EXPECT_EQ(Alphas(row), (std::vector<uint32_t>{255, 0, 1, 0, 255}));
    EXPECT_EQ(row[0] & 0xFFFFFFu, 0x010203u);
    EXPECT_EQ(row[1] & 0xFFFFFFu, 0xAABBCCu);

    // A column: only a downward pass runs, so the ramp below a painted
    // pixel stays as the rows left it while above it the column pass can
    // only lower what the rows made.
    // 3 wide, 3 high, one painted pixel top-left.
    std::vector<uint32_t> im(9, 0);
    im[0] = 0xFF000000u;
    DefringeAlpha(im.data(), 3, 3);
    // Rows: row 0 -> 255 0 1; row 1 and 2 -> 0 1 2, then right-to-left
    // from 255 lowers nothing below the counter... column 0 top-down:
    // 255 resets, 0 stays, 0 stays.
    EXPECT_EQ(Alphas(im), (std::vector<uint32_t>{255, 0, 1, 0, 1, 2, 0, 1, 2}));

    // An opaque top row: the downward pass lowers the ramps the row passes
    // left below it, column by column.
    std::vector<uint32_t> top(9, 0);
    top[0] = top[1] = top[2] = 0xFF000000u;
    DefringeAlpha(top.data(), 3, 3);
    EXPECT_EQ(Alphas(top), (std::vector<uint32_t>{255, 255, 255, 0, 0, 0, 0, 1, 1}));
}

TEST(LayerFilterPixels, InputHandlingTable)
{
    const CPixel paper(0xFF102030u), current(0xFF405060u);
    struct Case
    {
        long code;
        uint32_t in, out;
    } cases[] = {
        {0, 0x00000000u, 0x00000000u},
        {1, 0x00123456u, 0x00123456u},
        // Zaps touch fully transparent pixels only.
        {6, 0x00123456u, 0xFF000000u},
        {6, 0x01123456u, 0x01123456u},
        {7, 0x00000000u, 0xFF7F7F7Fu},
        {8, 0x00FFFFFFu, 0xFFFFFFFFu},
        // Paper and current colour arrive in cell order: red and blue swap.
        {10, 0x00000000u, 0xFF302010u},
        {11, 0x00000000u, 0xFF605040u},
        // Mattes composite every pixel by its alpha and make it opaque.
        {2, 0x00FFFFFFu, 0xFF000000u},
        {4, 0x00000000u, 0xFFFFFFFFu},
        {2, 0xFF405060u, 0xFF405060u},
        {9, 0x00000000u, 0x00000000u},
    };
    for (const Case& c : cases)
    {
        std::vector<uint32_t> px = {c.in};
        ApplyInputHandling(px.data(), 1, 1, c.code, paper, current);
        EXPECT_EQ(px[0], c.out) << "code " << c.code << " in " << std::hex << c.in;
    }
    // Half-covered white over black lands near mid grey.
    std::vector<uint32_t> px = {0x80FFFFFFu};
    ApplyInputHandling(px.data(), 1, 1, 2, paper, current);
    EXPECT_EQ(px[0] >> 24, 0xFFu);
    EXPECT_NEAR(int(px[0] & 0xFF), 128, 2);
}

TEST(LayerFilterPixels, FullyTransparentLayerWithBlackZapIsAllOpaqueBlack)
{
    std::vector<uint32_t> px(4 * 3, 0);
    ApplyInputHandling(px.data(), 4, 3, 6, CPixel(0xFFFFFFFFu), CPixel(0xFF000000u));
    for (uint32_t v : px)
        EXPECT_EQ(v, 0xFF000000u);
}

TEST(LayerFilterPixels, PackAndWidenRoundTripAtPaddedStride)
{
    // Width 3 pads 24-bit rows to 12 bytes; width 4 needs no padding.
    for (int32_t w : {1, 3, 4, 5})
    {
        const int32_t h = 3;
        std::vector<uint32_t> px(size_t(w) * h);
        for (size_t i = 0; i < px.size(); ++i)
            px[i] = (0x11000000u * uint32_t(i % 7)) | (uint32_t(i * 0x010203u + 0x102030u) & 0xFFFFFFu);
        std::vector<uint32_t> block = px;
        auto* bytes = reinterpret_cast<unsigned char*>(block.data());
        Pack24(bytes, w, h);
        const int32_t stride = (w * 3 + 3) & ~3;
        for (int32_t y = 0; y < h; ++y)
            for (int32_t x = 0; x < w; ++x)
            {
                const uint32_t v = px[size_t(y) * w + x];
                const unsigned char* p = bytes + y * stride + x * 3;
                ASSERT_EQ(p[0], v & 0xFF) << w << " " << x << "," << y;
                ASSERT_EQ(p[1], (v >> 8) & 0xFF);
                ASSERT_EQ(p[2], (v >> 16) & 0xFF);
            }
        Widen24(bytes, w, h);
        for (size_t i = 0; i < px.size(); ++i)
            ASSERT_EQ(block[i], px[i] | 0xFF000000u) << "width " << w << " pixel " << i;
    }
}

TEST(LayerFilterPixels, InterleavesPlanesIntoPixels)
{
    // 3 × 2: four planes of 6 bytes, plane k holding 10k + index.
    const int32_t w = 3, h = 2;
    std::vector<unsigned char> block(size_t(w) * h * 4);
    for (int k = 0; k < 4; ++k)
        for (int i = 0; i < w * h; ++i)
            block[size_t(k) * w * h + i] = static_cast<unsigned char>(10 * k + i);
    ASSERT_EQ(InterleavePlanes(block.data(), w, h, 0), 0);
    for (int i = 0; i < w * h; ++i)
        for (int k = 0; k < 4; ++k)
            EXPECT_EQ(block[size_t(i) * 4 + k], 10 * k + i);

    // 24-bit: three planes, pixels at the padded stride (12 bytes a row).
    std::vector<unsigned char> b24(size_t(w) * h * 4, 0);
    for (int k = 0; k < 3; ++k)
        for (int i = 0; i < w * h; ++i)
            b24[size_t(k) * w * h + i] = static_cast<unsigned char>(10 * k + i);
    ASSERT_EQ(InterleavePlanes(b24.data(), w, h, 1), 0);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            for (int k = 0; k < 3; ++k)
                EXPECT_EQ(b24[size_t(y) * 12 + x * 3 + k], 10 * k + y * w + x);
}

TEST(LayerFilterPixels, OutputHandlingTable)
{
    const CPixel paper(0xFF102030u), current(0xFF405060u);
    struct Case
    {
        long code;
        uint32_t in, out;
        long is32;
    } cases[] = {
        {0, 0x00123456u, 0x00123456u, 0},
        {6, 0x00123456u, 0xFF000000u, 1},
        {7, 0x00000000u, 0xFF808080u, 1},
        {8, 0x00000000u, 0xFFFFFFFFu, 1},
        {9, 0x00123456u, 0xFF123456u, 1},
        {10, 0x00000000u, 0xFF102030u, 1},
        {11, 0x00000000u, 0xFF405060u, 1},
        {6, 0xFF123456u, 0xFF123456u, 1},
    };
    for (const Case& c : cases)
    {
        CPixel px(c.in);
        EXPECT_EQ(ApplyOutputHandling(&px, nullptr, 1, c.code, paper, current), c.is32) << c.code;
        EXPECT_EQ(px.m_nValue, c.out) << "code " << c.code;
    }
}

TEST(LayerFilterPixels, UnmatteUndoesTheInputMatte)
{
    // A half-covered cell matted over each matte value and un-matted with
    // the cell's alpha gives back (nearly) its colour, opaque; an opaque
    // cell is taken as it is.
    for (long code : {2L, 3L, 4L})
    {
        const uint32_t cell = 0x80C86432u;
        std::vector<uint32_t> px = {cell, 0xFF0A0B0Cu};
        ApplyInputHandling(px.data(), 2, 1, code, CPixel(0u), CPixel(0u));
        CPixel res[2] = {CPixel(px[0]), CPixel(px[1])};
        const unsigned char alpha[2] = {0x80, 0xFF};
        EXPECT_EQ(ApplyOutputHandling(res, alpha, 2, code, CPixel(0u), CPixel(0u)), 0);
        EXPECT_EQ(res[0].A(), 255u) << code;
        EXPECT_NEAR(int(res[0].R()), 0xC8, 2) << code;
        EXPECT_NEAR(int((res[0].m_nValue >> 8) & 0xFF), 0x64, 2) << code;
        EXPECT_NEAR(int(res[0].m_nValue & 0xFF), 0x32, 2) << code;
        EXPECT_EQ(res[1].m_nValue, 0xFF0A0B0Cu);
    }
}

#include "CFakeBackbone.h"
#include "CFakeCanvas.h"
#include "CFakeRenderer.h"
#include "CImageBase.h"
#include "CLayer.h"
#include "CMemBlock.h"
#include "CPaintCell.h"
#include "CPaintCellNav.h"
#include "CRecordingModule.h"
#include "DocumentTestSupport.h"
#include "MessageIds.h"

namespace
{
// A 6 × 4 document with one empty paint layer, another layer active.
class LayerManagerFiltersTest : public ::testing::Test
{
protected:
    LayerManagerFiltersTest()
    {
        m_Canvas.m_nWidth = 6;
        m_Canvas.m_nHeight = 4;
        m_Canvas.m_pLayerManager = &m_Manager;
        m_Manager.m_pCanvas = &m_Canvas;
        m_Backbone.m_pCanvas = &m_Canvas;
        m_Backbone.m_pRenderer = &m_Renderer;
        for (int i = 0; i < 2; ++i)
            EXPECT_EQ(m_Manager.AddLayerNoUndo(i, CLayerBase::kLayerPaint), 0);
        m_Manager.SetActiveLayer(1);
    }
    CLayer* PaintLayer(long i) { return dynamic_cast<CLayer*>(m_Manager.Layer(i)); }
    void SetCell(long i, int32_t x, int32_t y, uint32_t colour)
    {
        DocumentTest::Put(PaintLayer(i)->PaintCellMap(), x, y, DocumentTest::Cell(colour));
    }
    std::vector<uint32_t> Pixels(CImageBase* image)
    {
        void* p = nullptr;
        EXPECT_EQ(image->Lock(p), 0);
        std::vector<uint32_t> v(static_cast<uint32_t*>(p), static_cast<uint32_t*>(p) + 24);
        image->Unlock();
        return v;
    }

    CLayerManager m_Manager;
    CFakeCanvas m_Canvas;
    CFakeRenderer m_Renderer;
    CFakeBackbone m_Backbone;
    CScopedBackboneModule m_BackboneScope{&m_Backbone};
    CRecordingModule m_UI;
    CScopedUIModule m_UIScope{&m_UI};
};
} // namespace

TEST_F(LayerManagerFiltersTest, TransparentLayerGivesZeroBuffersAndBlackZapMakesTargetOpaqueBlack)
{
    ASSERT_EQ(m_Manager.PrepareLayerForFilter(0, 0, 0, 1), 0);
    ASSERT_NE(m_Manager.m_imFilterSource, nullptr);
    ASSERT_NE(m_Manager.m_imFilterTarget, nullptr);
    EXPECT_EQ(m_Manager.m_imFilterTarget->GetBitsPerPixel(), 32);
    EXPECT_EQ(Pixels(m_Manager.m_imFilterSource.get()), std::vector<uint32_t>(24, 0));
    EXPECT_EQ(Pixels(m_Manager.m_imFilterTarget.get()), std::vector<uint32_t>(24, 0));
    EXPECT_EQ(m_Manager.m_nActiveLayer, 1);

    ASSERT_EQ(m_Manager.PrepareLayerForFilter(0, 6, 0, 1), 0);
    EXPECT_EQ(Pixels(m_Manager.m_imFilterSource.get()), std::vector<uint32_t>(24, 0));
    EXPECT_EQ(Pixels(m_Manager.m_imFilterTarget.get()), std::vector<uint32_t>(24, 0xFF000000u));
}

TEST_F(LayerManagerFiltersTest, FlatPaintArrivesInPluginOrderAndPacksTo24Bits)
{
    SetCell(0, 2, 1, 0x80112233u);
    ASSERT_EQ(m_Manager.PrepareLayerForFilter(0, 0, 0, 1), 0);
    EXPECT_EQ(Pixels(m_Manager.m_imFilterSource.get())[1 * 6 + 2], 0x80332211u);
    EXPECT_EQ(Pixels(m_Manager.m_imFilterTarget.get())[1 * 6 + 2], 0x80332211u);

    // Without the copy flag the target starts empty.
    ASSERT_EQ(m_Manager.PrepareLayerForFilter(0, 0, 0, 0), 0);
    EXPECT_EQ(Pixels(m_Manager.m_imFilterTarget.get()), std::vector<uint32_t>(24, 0));

    ASSERT_EQ(m_Manager.PrepareLayerForFilter(0, 0, 1, 1), 0);
    CImageBase* t = m_Manager.m_imFilterTarget.get();
    EXPECT_EQ(t->GetBitsPerPixel(), 24);
    void* p = nullptr;
    ASSERT_EQ(t->Lock(p), 0);
    EXPECT_EQ(p, m_Manager.m_pFilterBuffer->m_pData);
    const auto* b = static_cast<unsigned char*>(p) + 1 * t->SW() + 2 * 3;
    // Bytes red, green, blue.
    EXPECT_EQ(b[0], 0x11);
    EXPECT_EQ(b[1], 0x22);
    EXPECT_EQ(b[2], 0x33);
    t->Unlock();
}

TEST_F(LayerManagerFiltersTest, LockedOrMissingLayersPrepareNothing)
{
    PaintLayer(0)->SetPreservePixels(1);
    EXPECT_EQ(m_Manager.PrepareLayerForFilter(0, 0, 0, 1), 0);
    EXPECT_EQ(m_Manager.m_imFilterTarget, nullptr);
    EXPECT_EQ(m_UI.RequestsOf(msgLayerLocked).size(), 1u);
    EXPECT_EQ(m_Manager.PrepareLayerForFilter(7, 0, 0, 1), 0);
    EXPECT_EQ(m_Manager.m_imFilterSource, nullptr);
}
