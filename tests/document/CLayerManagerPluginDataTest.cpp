/*
 * Drives pixel exchanges through a layer manager and compares what comes back with results worked
 * out by hand. The fixture links manager, canvas, renderer and backbone. A test then places pixels
 * in the composite, the mask, the filter buffers or a layer's cells, wraps a marked buffer in a
 * request and passes it to ExchangeImageData, with 0 to read into the buffer and 1 to write from
 * it. Requests for layer 0 meet its source and target images only after Prepare has run. An answer
 * of 0 does not prove that pixels moved, so many checks look at the marks left in the buffer or at
 * byte snapshots of the images.
 */
#include <climits>
#include <cstdint>
#include <cstring>
#include <functional>
#include <vector>

#include <gtest/gtest.h>

#include "CFakeBackbone.h"
#include "CFakeCanvas.h"
#include "CFakeFilterHost.h"
#include "CFakeRenderer.h"
#include "CImage.h"
#include "CImage16.h"
#include "CLayer.h"
#include "CLayerManager.h"
#include "CPSFilterImageBuffer.h"
#include "CPaintCell.h"
#include "CPaintCellNav.h"
#include "CPluginFilterTargetImageData.h"
#include "CRecordingModule.h"
#include "DocumentTestSupport.h"

// A filter plug-in's pixel requests to the document, sent as the host sends
// them: the composite, the selection mask, the filtered layer's buffers and
// other layers' cells.
// Named, so that its helpers never meet another file's in a unity build.
namespace layermanagerplugindatatest
{
// Width and height differ, so exchanged axes show up. The 16-bit round trip also relies on the
// product 120: it needs at least 86 pixels to cover all byte values and at most 255 to keep its
// alphas within a byte.
constexpr int32_t kW = 12, kH = 10;
// Bytes the exchange has not touched.
constexpr unsigned char kMark = 0xEE;
// A layer index that names no layer. Reads with it are served from the composite image, and sets
// are refused with 6.
constexpr int64_t kComposite = -1;
constexpr int32_t kGrey8 = CPSFilterImageBuffer::kTypeGray8,
                  kGrey16 = CPSFilterImageBuffer::kTypeGray16;
constexpr int32_t kRGB8 = CPSFilterImageBuffer::kTypeRGB8,
                  kRGB16 = CPSFilterImageBuffer::kTypeRGB16;
// A sample the exchange must leave as it was.
constexpr int64_t kUntouched = -1;

// A buffer as the host makes it, every byte marked.
struct SBuffer
{
    // The tests reach into this directly, both to build requests and to falsify its fields.
    CPSFilterImageBuffer b;
    // The 16-bit types get two bytes per sample, the others one. Failures are recorded with EXPECT
    // because the ASSERT macros return from the function, which a constructor does not allow.
    SBuffer(int32_t w, int32_t h, int32_t planes, int32_t type)
    {
        EXPECT_EQ(b.SetSize(w, h, planes, type == kGrey16 || type == kRGB16 ? 2 : 1, type), 0);
        if (b.m_pData)
            std::memset(b.m_pData, kMark, b.m_nCount);
    }
    // Planes are interleaved: with 4 planes of 2 bytes, plane 2 of pixel 1 starts (1·4 + 2)·2 = 12
    // bytes into its row. A sample made of mark bytes reads as kUntouched, so a test must not
    // expect a real 238 in 8 bits or 61166 in 16 bits.
    int64_t At(int32_t x, int32_t y, int32_t plane) const
    {
        const unsigned char* p = b.m_pData + size_t(y) * b.m_nRowBytes +
                                 (size_t(x) * b.m_nPlanes + size_t(plane)) * b.m_nBytesPerSample;
        if (b.m_nBytesPerSample == 1)
            return *p == kMark ? kUntouched : *p;
        uint16_t v;
        // Copying the two bytes avoids reading a uint16_t through a byte pointer, which would
        // depend on alignment and aliasing.
        std::memcpy(&v, p, 2);
        return v == 0xEEEE ? kUntouched : v;
    }
    // Uses the same addressing as At. The value is cut to the sample size, so 256 stored in an
    // 8-bit buffer becomes 0.
    void Put(int32_t x, int32_t y, int32_t plane, uint32_t v)
    {
        unsigned char* p = b.m_pData + size_t(y) * b.m_nRowBytes +
                           (size_t(x) * b.m_nPlanes + size_t(plane)) * b.m_nBytesPerSample;
        if (b.m_nBytesPerSample == 1)
            *p = uint8_t(v);
        else
        {
            const uint16_t s = uint16_t(v);
            std::memcpy(p, &s, 2);
        }
    }
    // Goes over all planes of the buffer, not just those requested, so a plane the exchange
    // skipped appears as kUntouched in the comparison.
    std::vector<int64_t> Samples(int32_t x, int32_t y) const
    {
        std::vector<int64_t> s;
        for (int32_t k = 0; k < b.m_nPlanes; ++k)
            s.push_back(At(x, y, k));
        return s;
    }
    // Looks at the whole block, including bytes that belong to no sample. It reads m_pData without
    // a null check, so a test that clears the pointer must restore it first.
    bool AllMarked() const
    {
        for (unsigned long i = 0; i < b.m_nCount; ++i)
            if (b.m_pData[i] != kMark)
                return false;
        return true;
    }
};

// Pixel (x, y) of an image as its raw bytes, at the row length the lock gives.
unsigned char* PixelAt(CImageBase& image, int32_t x, int32_t y)
{
    void* p = nullptr;
    EXPECT_EQ(image.Lock(p), 0);
    image.Unlock();
    return static_cast<unsigned char*>(p) + size_t(y) * size_t(image.GetLockedRowBytes()) +
           size_t(x) * size_t(image.GetBytesPerPixel());
}
// Meant for images of four bytes per pixel. On the 24-bit target the copy would run on into the
// neighbouring pixel.
void Put32(CImageBase& image, int32_t x, int32_t y, uint32_t v)
{
    std::memcpy(PixelAt(image, x, y), &v, 4);
}
// The lowest byte in memory lands in the lowest bits on a little-endian machine: bytes 0A 14 1E 28
// read as 0x281E140A.
uint32_t Get32(CImageBase& image, int32_t x, int32_t y)
{
    uint32_t v;
    std::memcpy(&v, PixelAt(image, x, y), 4);
    return v;
}
// Both bytes of a mask value say how far the pixel lies outside the selection, so 0x0000 is fully
// selected.
void PutMask(CImage16& mask, int32_t x, int32_t y, uint16_t v)
{
    std::memcpy(PixelAt(mask, x, y), &v, 2);
}
// A copy of the surface from its first pixel on. Comparing two copies finds a stray write anywhere
// in it, not just in the rectangle a request named.
std::vector<unsigned char> Bytes(CImageBase& image)
{
    const unsigned char* p = PixelAt(image, 0, 0);
    return std::vector<unsigned char>(p, p + image.SurfaceBytes());
}

// Canvas order keeps red in bits 16 to 23, the filter buffers in the lowest
// byte.
uint32_t SwapRB(uint32_t v)
{
    // Alpha and green stay, red and blue change places: 0xC81E3C78 becomes 0xC8783C1E. Applying it
    // twice gives the first value back, so it serves for both directions.
    return (v & 0xFF00FF00u) | ((v >> 16) & 0xFFu) | ((v & 0xFFu) << 16);
}

// A 12 × 10 document of two empty paint layers, the second active, with a
// composite image and a selection mask on its canvas.
class LayerManagerPluginDataTest : public ::testing::Test
{
protected:
    // Sizes and pointers are set before the layers are added, so the adding code meets a complete
    // document. The pointers are plain addresses of fixture members.
    LayerManagerPluginDataTest()
    {
        m_Canvas.m_nWidth = kW;
        m_Canvas.m_nHeight = kH;
        m_Canvas.m_pLayerManager = &m_Manager;
        m_Manager.m_pCanvas = &m_Canvas;
        m_Backbone.m_pCanvas = &m_Canvas;
        m_Backbone.m_pRenderer = &m_Renderer;
        EXPECT_EQ(m_Composite.Create(kW, kH), 0);
        EXPECT_EQ(m_Mask.Create(kW, kH), 0);
        m_Canvas.m_pComposite = &m_Composite;
        m_Canvas.m_pSelectionMask = &m_Mask;
        for (int i = 0; i < 2; ++i)
            EXPECT_EQ(m_Manager.AddLayerNoUndo(i, CLayerBase::kLayerPaint), 0);
        // Layer 1 is active while the tests filter layer 0, so code that mistook the active layer
        // for the filtered one would give wrong answers here.
        m_Manager.SetActiveLayer(1);
    }
    // The cast gives null for an entry that is not a CLayer. The helpers below dereference the
    // result at once, so they may only be given paint layers.
    CLayer* PaintLayer(long i) { return dynamic_cast<CLayer*>(m_Manager.Layer(i)); }
    // The colour has alpha in the top byte, then red, green and blue. This changes the layer's
    // cells alone; the filter buffers take it up at the next Prepare.
    void SetCell(long i, int32_t x, int32_t y, uint32_t colour)
    {
        DocumentTest::Put(PaintLayer(i)->PaintCellMap(), x, y, DocumentTest::Cell(colour));
    }
    uint32_t CellColour(long i, int32_t x, int32_t y)
    {
        return DocumentTest::At(PaintLayer(i)->PaintCellMap(), x, y).m_pxColour.Value();
    }
    // The filter buffers of layer 0, as the prepare request leaves them.
    void Prepare(long want24 = 0)
    {
        // A failed ASSERT leaves only this helper and the calling test goes on. A nonzero want24
        // asks for a target of three bytes per pixel.
        ASSERT_EQ(m_Manager.PrepareLayerForFilter(0, 0, want24, 1), 0);
        ASSERT_NE(m_Manager.m_imFilterSource, nullptr);
        // This index sends requests for layer 0 to the two buffers rather than to the layer's
        // cells.
        m_Manager.m_nFilterLayer = 0;
    }
    // Source and Target dereference the manager's pointers, so Prepare must have succeeded before
    // either is called.
    CImageBase& Source() { return *m_Manager.m_imFilterSource; }
    CImageBase& Target() { return *m_Manager.m_imFilterTarget; }
    // The same pixel, given in cell order, in the image a kind reads.
    void PutPixel(int64_t layer, int32_t x, int32_t y, uint32_t cellOrder)
    {
        // With the swap done here, one loop can feed the same colour to the composite and to the
        // source and expect the same samples from both. The layer's cells are not touched.
        if (layer == kComposite)
            Put32(m_Composite, x, y, cellOrder);
        else
            Put32(Source(), x, y, SwapRB(cellOrder));
    }

    CLayerManager m_Manager;
    CFakeCanvas m_Canvas;
    CFakeRenderer m_Renderer;
    CFakeBackbone m_Backbone;
    // Members are built in the order they are declared and destroyed in reverse. The scope takes
    // the address of m_Backbone, so it must stay below it; the same holds for m_UIScope and m_UI.
    CScopedBackboneModule m_BackboneScope{&m_Backbone};
    CRecordingModule m_UI;
    CScopedUIModule m_UIScope{&m_UI};
    CImage m_Composite;
    CImage16 m_Mask;
    CFakeFilterHost m_Host{m_Manager};
};

// --- One to one ---

TEST_F(LayerManagerPluginDataTest, CompositeGetIsClippedToTheImageAndFillsOnlyTheFacingPart)
{
    // Gives each pixel its own colour without using 238, the mark value, in any channel. Pixel (3,
    // 2) has red 49, green 40, blue 5 and alpha 240, which is 0xF0312805.
    for (int32_t y = 0; y < kH; ++y)
        for (int32_t x = 0; x < kW; ++x)
            Put32(m_Composite, x, y,
                  0xF0000000u | uint32_t(x * 16 + 1) << 16 | uint32_t(y * 20) << 8 |
                      uint32_t(x + y));
    // The active area is in buffer coordinates, with right and bottom exclusive. In the third case
    // the buffer is 5 × 7: image columns 0 to 2 face buffer columns 2 to 4, and image rows 4 to 9
    // face buffer rows 0 to 5, which gives {2, 0, 5, 6}.
    struct Case
    {
        gCRect rect;
        gCRect active;
    } cases[] = {
        // Ten cells before the image on both axes: the buffer is filled from
        // its eleventh row and column on.
        {{-10, -10, kW, kH}, {10, 10, kW + 10, kH + 10}},
        // Past the right and bottom: the buffer's part is shortened.
        {{kW - 3, kH - 2, kW + 5, kH + 4}, {0, 0, 3, 2}},
        {{-2, 4, 3, kH + 1}, {2, 0, 5, kH - 4}},
    };
    for (const Case& c : cases)
    {
        // The buffer has exactly the size of the rectangle, which makes the read one to one with
        // no scaling.
        SBuffer buffer(c.rect.Width(), c.rect.Height(), 4, kRGB8);
        auto data = CFakeFilterHost::Request(kComposite, buffer.b, 0, 3, c.rect);
        ASSERT_EQ(m_Host.ExchangeImageData(data, 0), 0);
        EXPECT_EQ(buffer.b.m_ActiveArea, c.active);
        EXPECT_EQ(data.m_fFromLayer, 0);
        for (int32_t by = 0; by < buffer.b.m_nHeight; ++by)
            for (int32_t bx = 0; bx < buffer.b.m_nWidth; ++bx)
            {
                const bool inside = bx >= c.active.left && bx < c.active.right &&
                                    by >= c.active.top && by < c.active.bottom;
                std::vector<int64_t> expected(4, kUntouched);
                if (inside)
                {
                    const uint32_t v = Get32(m_Composite, c.rect.left + bx, c.rect.top + by);
                    // Planes run red, green, blue, alpha, while the composite keeps red in bits 16
                    // to 23 and blue in the lowest byte.
                    expected = {(v >> 16) & 0xFF, (v >> 8) & 0xFF, v & 0xFF, v >> 24};
                }
                ASSERT_EQ(buffer.Samples(bx, by), expected)
                    << "rect left " << c.rect.left << " at " << bx << "," << by;
            }
    }
}

TEST_F(LayerManagerPluginDataTest, FullyTransparentFilteredPixelReadsAsZeroInEveryChannel)
{
    Prepare();
    // Colour bytes left behind in a pixel without alpha are not handed out.
    Put32(Source(), 2, 1, 0x00AABBCCu);
    // Written in buffer order, with red lowest: red 0x11, green 0x22, blue 0x33, alpha 0x80.
    Put32(Source(), 3, 1, 0x80332211u);
    // Full scale is 255 in 8 bits and 32768 in 16 bits. Reads drop the fraction: 17·32768 / 255
    // gives 2184 and 128·32768 / 255 gives 16448.
    struct Case
    {
        int32_t type;
        std::vector<int64_t> left, right;
    } cases[] = {
        {kRGB8, {0, 0, 0, 0}, {0x11, 0x22, 0x33, 0x80}},
        {kRGB16,
         {0, 0, 0, 0},
         {0x11 * 32768 / 255, 0x22 * 32768 / 255, 0x33 * 32768 / 255, 0x80 * 32768 / 255}},
    };
    for (const Case& c : cases)
    {
        SBuffer buffer(2, 1, 4, c.type);
        auto data = CFakeFilterHost::Request(0, buffer.b, 0, 3, gCRect(2, 1, 4, 2));
        ASSERT_EQ(m_Host.ExchangeImageData(data, 0), 0);
        EXPECT_EQ(buffer.Samples(0, 0), c.left) << c.type;
        EXPECT_EQ(buffer.Samples(1, 0), c.right) << c.type;
        // The filtered layer is served from its buffers, not by the layer.
        EXPECT_EQ(data.m_fFromLayer, 0);
    }
}

TEST_F(LayerManagerPluginDataTest, GetsFollowTheModeAndChannelTable)
{
    Prepare();
    // Red 30, green 60, blue 120, alpha 200: grey 70.
    const uint32_t colour = 0xC81E3C78u;
    // The channels lo to hi are inclusive, with 0 to 3 for red, green, blue and alpha, and plane k
    // of a colour buffer takes channel lo + k. For grey, lo 0 asks for the average (30 + 60 + 120)
    // / 3 = 70, and a second plane receives alpha. In 16 bits, 70 becomes 8995 and 200 becomes
    // 25700.
    struct Case
    {
        const char* what;
        int32_t type, planes, lo, hi;
        std::vector<int64_t> samples;
    } cases[] = {
        {"grey with alpha", kGrey8, 2, 0, 0, {70, 200}},
        {"grey", kGrey8, 1, 0, 0, {70}},
        {"any other grey channel is alpha", kGrey8, 1, 2, 2, {200}},
        {"16-bit grey with alpha", kGrey16, 2, 0, 0, {8995, 25700}},
        {"16-bit alpha", kGrey16, 1, 3, 3, {25700}},
        {"four channels", kRGB8, 4, 0, 3, {30, 60, 120, 200}},
        {"green and blue", kRGB8, 2, 1, 2, {60, 120}},
        {"alpha alone", kRGB8, 1, 3, 3, {200}},
        {"spare planes stay", kRGB8, 3, 0, 1, {30, 60, kUntouched}},
        {"a channel past alpha takes its place but no value",
         kRGB8,
         3,
         2,
         4,
         {120, 200, kUntouched}},
        {"16-bit colour", kRGB16, 4, 0, 3, {3855, 7710, 15420, 25700}},
        {"16-bit red", kRGB16, 1, 0, 0, {3855}},
    };
    // Both sources must obey the same table. The composite is reached by its index, layer 0
    // through the source image that Prepare made.
    for (int64_t layer : {kComposite, int64_t(0)})
    {
        PutPixel(layer, 5, 6, colour);
        for (const Case& c : cases)
        {
            SBuffer buffer(1, 1, c.planes, c.type);
            auto data = CFakeFilterHost::Request(layer, buffer.b, c.lo, c.hi, gCRect(5, 6, 6, 7));
            ASSERT_EQ(m_Host.ExchangeImageData(data, 0), 0);
            EXPECT_EQ(buffer.Samples(0, 0), c.samples)
                << c.what << (layer == kComposite ? " (composite)" : "");
        }
    }
}

TEST_F(LayerManagerPluginDataTest, MaskGetsGiveTheSelectedAmount)
{
    // Low and high bytes both take away; a high byte of 255 is outside.
    const uint16_t masks[] = {0x0000, 0xFF00, 0x8040, 0x00FF, 0x0080};
    for (int32_t x = 0; x < 5; ++x)
        PutMask(m_Mask, x, 3, masks[x]);
    // Without this flag a mask request writes nothing, whatever the mask image holds.
    m_Canvas.m_fHasSelectionMask = 1;
    // The values fit a scale reduced by the high byte and then by the low one, with the fraction
    // dropped each time. For 0x8040, 255 − 128 = 127 and 127·191 / 255 = 95. In 16 bits, 127·32768
    // / 255 = 16319 and 16319·191 / 255 = 12223; rescaling the 8-bit 95 would give 12207 instead.
    struct Case
    {
        int32_t type;
        std::vector<int64_t> samples;
    } cases[] = {
        {kGrey8, {255, 0, 95, 0, 127}},
        {kGrey16, {32768, 0, 12223, 0, 16319}},
        {kRGB8, {255, 0, 95, 0, 127}},
        {kRGB16, {32768, 0, 12223, 0, 16319}},
    };
    for (const Case& c : cases)
    {
        SBuffer buffer(5, 1, 1, c.type);
        // The channels of a mask request do not matter.
        auto data = CFakeFilterHost::Request(0, buffer.b, 2, 2, gCRect(0, 3, 5, 4), 1);
        ASSERT_EQ(m_Host.ExchangeImageData(data, 0), 0);
        std::vector<int64_t> got;
        for (int32_t x = 0; x < 5; ++x)
            got.push_back(buffer.At(x, 0, 0));
        EXPECT_EQ(got, c.samples) << "type " << c.type;
    }
}

// Both requests are answered with 0, as a served one would be, so only the marks show that nothing
// was delivered.
TEST_F(LayerManagerPluginDataTest, MaskIsServedOnlyWithASelectionAndOnePlane)
{
    m_Canvas.m_fHasSelectionMask = 0;
    SBuffer one(2, 2, 1, kGrey8);
    auto data = CFakeFilterHost::Request(0, one.b, 0, 0, gCRect(0, 0, 2, 2), 1);
    EXPECT_EQ(m_Host.ExchangeImageData(data, 0), 0);
    EXPECT_TRUE(one.AllMarked());

    m_Canvas.m_fHasSelectionMask = 1;
    SBuffer two(2, 2, 2, kGrey8);
    data = CFakeFilterHost::Request(0, two.b, 0, 0, gCRect(0, 0, 2, 2), 1);
    EXPECT_EQ(m_Host.ExchangeImageData(data, 0), 0);
    EXPECT_TRUE(two.AllMarked());
}

TEST_F(LayerManagerPluginDataTest, SetThroughTheMaskRequestChangesNothing)
{
    Prepare();
    m_Canvas.m_fHasSelectionMask = 1;
    // A nonzero mask value, so that clearing the mask would be noticed as well as overwriting it.
    PutMask(m_Mask, 1, 1, 0x1234);
    const auto mask = Bytes(m_Mask), source = Bytes(Source()), target = Bytes(Target()),
               composite = Bytes(m_Composite);
    SBuffer buffer(2, 2, 1, kGrey8);
    // Replaces the marks with a plain sample value that would stand out in any image it reached.
    std::memset(buffer.b.m_pData, 0x55, buffer.b.m_nCount);
    auto data = CFakeFilterHost::Request(0, buffer.b, 0, 0, gCRect(0, 0, 2, 2), 1);
    EXPECT_EQ(m_Host.ExchangeImageData(data, 1), 0);
    EXPECT_EQ(Bytes(m_Mask), mask);
    EXPECT_EQ(Bytes(Source()), source);
    EXPECT_EQ(Bytes(Target()), target);
    EXPECT_EQ(Bytes(m_Composite), composite);
    EXPECT_EQ(CellColour(0, 0, 0), 0u);
    EXPECT_EQ(data.m_fFromLayer, 0);
}

// --- Sets into the filtered layer's target ---

TEST_F(LayerManagerPluginDataTest, SetsWriteTheTargetByModeAndChannel)
{
    // Every cell red 10, green 20, blue 30, alpha 40; the target holds them
    // as bytes 10 20 30 40 (24-bit: 10 20 30).
    for (int32_t y = 0; y < kH; ++y)
        for (int32_t x = 0; x < kW; ++x)
            SetCell(0, x, y, 0x280A141Eu);
    // The samples are the planes written to each of the four pixels; pixel32 and pixel24 are the
    // bytes then expected in memory. Grey in a single plane makes the pixel opaque, a channel past
    // alpha is dropped, and a 24-bit target has no place for alpha. Sixteen-bit samples are
    // rounded: 16384·255 / 32768 = 127.5 becomes 128.
    struct Case
    {
        const char* what;
        int32_t type, planes, lo, hi;
        std::vector<uint32_t> samples;
        std::vector<int64_t> pixel32, pixel24;
    } cases[] = {
        {"grey with alpha", kGrey8, 2, 0, 0, {70, 200}, {70, 70, 70, 200}, {70, 70, 70}},
        {"opaque grey", kGrey8, 1, 0, 0, {70}, {70, 70, 70, 255}, {70, 70, 70}},
        {"alpha alone", kGrey8, 1, 1, 1, {90}, {10, 20, 30, 90}, {10, 20, 30}},
        {"16-bit grey with alpha",
         kGrey16,
         2,
         0,
         0,
         {16384, 32768},
         {128, 128, 128, 255},
         {128, 128, 128}},
        {"16-bit alpha", kGrey16, 1, 3, 3, {0}, {10, 20, 30, 0}, {10, 20, 30}},
        {"four channels", kRGB8, 4, 0, 3, {1, 2, 3, 4}, {1, 2, 3, 4}, {1, 2, 3}},
        {"green and blue", kRGB8, 2, 1, 2, {77, 88}, {10, 77, 88, 40}, {10, 77, 88}},
        {"alpha and a channel past it", kRGB8, 2, 3, 4, {99, 55}, {10, 20, 30, 99}, {10, 20, 30}},
        {"16-bit blue", kRGB16, 1, 2, 2, {32768}, {10, 20, 255, 40}, {10, 20, 255}},
        {"16-bit green to alpha",
         kRGB16,
         3,
         1,
         3,
         {32768, 0, 16384},
         {10, 255, 0, 128},
         {10, 255, 0}},
    };
    // A 2 × 2 block away from the origin, with different left and top, so a lost offset or
    // exchanged axes would hit the wrong pixels.
    const gCRect rect(3, 1, 5, 3);
    for (long want24 : {0L, 1L})
        for (const Case& c : cases)
        {
            // Refills the target from the cells before each case. The case "green and blue"
            // expects red 10 and alpha 40 to survive, which would fail on what an earlier case had
            // left.
            Prepare(want24);
            const auto before = Bytes(Target());
            SBuffer buffer(2, 2, c.planes, c.type);
            for (int32_t y = 0; y < 2; ++y)
                for (int32_t x = 0; x < 2; ++x)
                    for (int32_t k = 0; k < c.planes; ++k)
                        buffer.Put(x, y, k, c.samples[size_t(k)]);
            auto data = CFakeFilterHost::Request(0, buffer.b, c.lo, c.hi, rect);
            ASSERT_EQ(m_Host.ExchangeImageData(data, 1), 0);
            ASSERT_EQ(Target().GetBitsPerPixel(), want24 ? 24 : 32);
            const auto after = Bytes(Target());
            const int32_t bpp = want24 ? 3 : 4;
            // Taken from the surface size, so that the check still holds if rows carry padding.
            const size_t rowBytes = after.size() / kH;
            const auto& expected = want24 ? c.pixel24 : c.pixel32;
            for (int32_t y = 0; y < kH; ++y)
                for (int32_t x = 0; x < kW; ++x)
                    for (int32_t k = 0; k < bpp; ++k)
                    {
                        const size_t at = size_t(y) * rowBytes + size_t(x * bpp + k);
                        const bool inside =
                            x >= rect.left && x < rect.right && y >= rect.top && y < rect.bottom;
                        ASSERT_EQ(int64_t(after[at]),
                                  inside ? expected[size_t(k)] : int64_t(before[at]))
                            << c.what << (want24 ? " (24-bit)" : "") << " at " << x << "," << y
                            << " byte " << k;
                    }
            // The source keeps what the layer held.
            EXPECT_EQ(Get32(Source(), 3, 1), 0x281E140Au);
        }
}

TEST_F(LayerManagerPluginDataTest, SixteenBitSamplesReadAndWrittenBackUnchangedKeepEveryByte)
{
    // Every byte value in red, green and blue, alphas 1 to 120: a filter
    // that hands back what it read must leave the layer as it was.
    for (int32_t i = 0; i < kW * kH; ++i)
    {
        // The three channels together run through 0 to 359, wrapped at 256, so each byte value
        // occurs at least once. Alpha starts at 1 because a pixel without alpha reads as zeros and
        // could not come back unchanged.
        const uint32_t r = uint32_t(i * 3) & 0xFF, g = uint32_t(i * 3 + 1) & 0xFF,
                       b = uint32_t(i * 3 + 2) & 0xFF;
        SetCell(0, i % kW, i / kW, uint32_t(1 + i) << 24 | r << 16 | g << 8 | b);
    }
    for (int32_t type : {kRGB16, kGrey16})
    {
        Prepare();
        // Grey needs its second plane here: written from one plane it would make every pixel
        // opaque and lose the alphas.
        const int32_t planes = type == kRGB16 ? 4 : 2;
        SBuffer buffer(kW, kH, planes, type);
        auto data =
            CFakeFilterHost::Request(0, buffer.b, 0, type == kRGB16 ? 3 : 0, gCRect(0, 0, kW, kH));
        ASSERT_EQ(m_Host.ExchangeImageData(data, 0), 0);
        // Writes back the very samples just read. Reading drops the fraction and writing must
        // round to make up for it: byte 1 reads as 128, and 128·255 / 32768 is 0.996, which
        // truncation would turn into 0.
        ASSERT_EQ(m_Host.ExchangeImageData(data, 1), 0);
        for (int32_t y = 0; y < kH; ++y)
            for (int32_t x = 0; x < kW; ++x)
            {
                const uint32_t v = Get32(Source(), x, y);
                // Grey with alpha writes the pixel's grey into all three.
                const uint32_t grey = ((v & 0xFF) + ((v >> 8) & 0xFF) + ((v >> 16) & 0xFF)) / 3;
                // The multiplication copies the grey into the three colour bytes. The pixel with
                // 255, 0 and 1 averages to 85, or 0x55, and becomes 0x555555 under its old alpha.
                const uint32_t expected = type == kRGB16 ? v : (v & 0xFF000000u) | grey * 0x010101u;
                ASSERT_EQ(Get32(Target(), x, y), expected) << type << " at " << x << "," << y;
            }
    }
}

// A 2 × 2 buffer for a 4 × 4 rectangle would be scaled on a read, but a set is not scaled. The
// filtered layer ignores it and still answers 0, while a layer served by its cells answers 6.
TEST_F(LayerManagerPluginDataTest, SetOfAnotherSizeDoesNothing)
{
    Prepare();
    const auto before = Bytes(Target());
    SBuffer buffer(2, 2, 4, kRGB8);
    std::memset(buffer.b.m_pData, 0x42, buffer.b.m_nCount);
    auto data = CFakeFilterHost::Request(0, buffer.b, 0, 3, gCRect(0, 0, 4, 4));
    EXPECT_EQ(m_Host.ExchangeImageData(data, 1), 0);
    EXPECT_EQ(Bytes(Target()), before);
}

// --- Routing ---

TEST_F(LayerManagerPluginDataTest, AnotherLayerIsServedByItsCells)
{
    Prepare();
    SetCell(1, 4, 2, 0xFF102030u);
    SBuffer buffer(1, 1, 4, kRGB8);
    auto data = CFakeFilterHost::Request(1, buffer.b, 0, 3, gCRect(4, 2, 5, 3));
    ASSERT_EQ(m_Host.ExchangeImageData(data, 0), 0);
    EXPECT_EQ(buffer.Samples(0, 0), (std::vector<int64_t>{0x10, 0x20, 0x30, 0xFF}));
    // The flag records that the layer itself answered, which tells this route from the filter
    // buffers and the composite.
    EXPECT_EQ(data.m_fFromLayer, 1);

    buffer.Put(0, 0, 0, 1);
    buffer.Put(0, 0, 1, 2);
    buffer.Put(0, 0, 2, 3);
    buffer.Put(0, 0, 3, 4);
    // Cleared so that the set has to raise the flag itself; otherwise the value left by the read
    // would pass the check.
    data.m_fFromLayer = 0;
    ASSERT_EQ(m_Host.ExchangeImageData(data, 1), 0);
    EXPECT_EQ(CellColour(1, 4, 2), 0x04010203u);
    EXPECT_EQ(data.m_fFromLayer, 1);

    // The layer's refusal (a set at another scale) is the answer, and the
    // record is not marked.
    SBuffer half(1, 1, 4, kRGB8);
    data = CFakeFilterHost::Request(1, half.b, 0, 3, gCRect(4, 2, 6, 4));
    EXPECT_EQ(m_Host.ExchangeImageData(data, 1), 6);
    EXPECT_EQ(data.m_fFromLayer, 0);
    EXPECT_EQ(CellColour(1, 4, 2), 0x04010203u);
}

TEST_F(LayerManagerPluginDataTest, TargetsThatCannotBeServed)
{
    // Gives layer 0 working buffers, so a bad index that ended up there would be served instead of
    // refused.
    Prepare();
    Put32(m_Composite, 0, 0, 0xFF445566u);
    const auto composite = Bytes(m_Composite);
    // The composite can only be read.
    for (int64_t layer : {int64_t(-1), int64_t(2), int64_t(INT64_MAX), int64_t(INT64_MIN)})
    {
        // With two layers, index 2 is past the end, and such indices are treated like the
        // composite. The extreme values catch an index cut to 32 bits: INT64_MIN would turn into 0
        // and reach the filtered layer.
        SBuffer buffer(1, 1, 4, kRGB8);
        auto data = CFakeFilterHost::Request(layer, buffer.b, 0, 3, gCRect(0, 0, 1, 1));
        EXPECT_EQ(m_Host.ExchangeImageData(data, 1), 6) << layer;
        EXPECT_EQ(Bytes(m_Composite), composite);
        EXPECT_EQ(m_Host.ExchangeImageData(data, 0), 0) << layer;
        EXPECT_EQ(buffer.Samples(0, 0), (std::vector<int64_t>{0x44, 0x55, 0x66, 0xFF}));
    }
    // Entries without cells: a group header and an empty slot.
    ASSERT_EQ(m_Manager.AddLayerNoUndo(2, CLayerBase::kLayerGroupOpen), 0);
    // Index 2 now names an entry, so it no longer falls back to the composite. An entry that
    // exists but has no cells is refused for reads too.
    ASSERT_EQ(m_Manager.m_aLayers.InsertAt(3, nullptr), 0);
    for (int64_t layer : {int64_t(2), int64_t(3)})
    {
        SBuffer buffer(1, 1, 4, kRGB8);
        auto data = CFakeFilterHost::Request(layer, buffer.b, 0, 3, gCRect(0, 0, 1, 1));
        EXPECT_EQ(m_Host.ExchangeImageData(data, 0), 6) << layer;
        EXPECT_TRUE(buffer.AllMarked());
        EXPECT_EQ(data.m_fFromLayer, 0);
    }
    // No record at all.
    EXPECT_EQ(m_Manager.ProcessData(msgFilterImageData, nullptr, 0, 0), 6);
}

TEST_F(LayerManagerPluginDataTest, FilteredLayerWithoutBuffersLeavesTheBufferAlone)
{
    SetCell(0, 0, 0, 0xFF010203u);
    // Names the filtered layer without making its buffers. The read must not fall back to the cell
    // set above, nor the set write to it; both do nothing and answer 0.
    m_Manager.m_nFilterLayer = 0;
    SBuffer buffer(1, 1, 4, kRGB8);
    auto data = CFakeFilterHost::Request(0, buffer.b, 0, 3, gCRect(0, 0, 1, 1));
    EXPECT_EQ(m_Host.ExchangeImageData(data, 0), 0);
    EXPECT_EQ(m_Host.ExchangeImageData(data, 1), 0);
    EXPECT_TRUE(buffer.AllMarked());
    EXPECT_EQ(CellColour(0, 0, 0), 0xFF010203u);
}

// --- Scaled reads ---

TEST_F(LayerManagerPluginDataTest, HalfSizeIsBoxAveraged)
{
    Prepare();
    // Four 2 × 2 boxes: mixed alphas; all clear (colour bytes ignored);
    // one colour throughout; one opaque pixel among clear ones.
    const uint32_t px[4][4] = {
        {0xFFC80000u, 0x00FFFFFFu, 0x00123456u, 0x00000000u},
        {0x55643200u, 0xAA000028u, 0x00000000u, 0x00ABCDEFu},
        {0xFF0A141Eu, 0xFF0A141Eu, 0x00000000u, 0x00000000u},
        {0xFF0A141Eu, 0xFF0A141Eu, 0xFF808080u, 0x00000000u},
    };
    for (int64_t layer : {kComposite, int64_t(0)})
    {
        for (int32_t y = 0; y < 4; ++y)
            for (int32_t x = 0; x < 4; ++x)
                PutPixel(layer, x, y, px[y][x]);
        SBuffer buffer(2, 2, 4, kRGB8);
        auto data = CFakeFilterHost::Request(layer, buffer.b, 0, 3, gCRect(0, 0, 4, 4));
        ASSERT_EQ(m_Host.ExchangeImageData(data, 0), 0);
        // Alpha sum 510: red (200·255 + 100·85) / 510, green 50·85 / 510,
        // blue 40·170 / 510, alpha 510 / 4.
        EXPECT_EQ(buffer.Samples(0, 0), (std::vector<int64_t>{116, 8, 13, 127})) << layer;
        // The alpha sum of this box is 0, so there is nothing to divide by and the result is zero
        // throughout.
        EXPECT_EQ(buffer.Samples(1, 0), (std::vector<int64_t>{0, 0, 0, 0})) << layer;
        EXPECT_EQ(buffer.Samples(0, 1), (std::vector<int64_t>{10, 20, 30, 255})) << layer;
        // Colours are weighted by alpha, so the clear pixels do not darken the grey: it stays 128,
        // while alpha is 255 / 4 = 63.
        EXPECT_EQ(buffer.Samples(1, 1), (std::vector<int64_t>{128, 128, 128, 63})) << layer;

        // Asked to interpolate at every scale, the same buffer samples at
        // cells 1 and 3 of each axis.
        SBuffer sampled(2, 2, 4, kRGB8);
        // The last argument asks for interpolation. The sample positions fit (i + 1)·4 / 2 − 1,
        // which gives 1 and 3. These are whole cells, so nothing is blended and the first sample
        // is simply cell (1, 1), 0xAA000028.
        data = CFakeFilterHost::Request(layer, sampled.b, 0, 3, gCRect(0, 0, 4, 4), 0, 1);
        ASSERT_EQ(m_Host.ExchangeImageData(data, 0), 0);
        EXPECT_EQ(sampled.Samples(0, 0), (std::vector<int64_t>{0, 0, 0x28, 0xAA})) << layer;
        EXPECT_EQ(sampled.Samples(0, 1), (std::vector<int64_t>{10, 20, 30, 255})) << layer;
    }
}

TEST_F(LayerManagerPluginDataTest, HalfSizeMaskIsBoxAveraged)
{
    m_Canvas.m_fHasSelectionMask = 1;
    // Outside amounts 0, 255, 128, 128: their average 127.
    PutMask(m_Mask, 0, 0, 0x0000);
    PutMask(m_Mask, 1, 0, 0xFF00);
    PutMask(m_Mask, 0, 1, 0x0080);
    PutMask(m_Mask, 1, 1, 0x8000);
    // The average 511 / 4 is 127, which leaves 255 − 127 = 128. In 16 bits the outside amount is
    // scaled first and then taken away: 127·32768 / 255 = 16319 and 32768 − 16319 = 16449. Scaling
    // the 128 directly would give 16448.
    for (const auto& [type, expected] :
         {std::pair{kGrey8, int64_t(128)}, std::pair{kGrey16, int64_t(16449)}})
    {
        SBuffer buffer(1, 1, 1, type);
        auto data = CFakeFilterHost::Request(0, buffer.b, 0, 0, gCRect(0, 0, 2, 2), 1);
        ASSERT_EQ(m_Host.ExchangeImageData(data, 0), 0);
        EXPECT_EQ(buffer.At(0, 0, 0), expected) << type;
    }
}

TEST_F(LayerManagerPluginDataTest, TwoThirdsSizeIsInterpolatedWithTheSmoothStep)
{
    Prepare();
    // Opaque reds; a 3 × 3 block read into 2 × 2 samples at cells 0.5 and 2.
    const uint32_t reds[3][3] = {{0, 100, 200}, {50, 150, 250}, {20, 40, 60}};
    // Positions again fit (i + 1)·3 / 2 − 1. The first sample averages 0, 100, 50 and 150 to 75,
    // the next takes 200 and 250 to 225, and the third 20 and 40 to 30. Position 2 is the last
    // cell, so it has no further neighbour to blend with.
    for (int64_t layer : {kComposite, int64_t(0)})
    {
        for (int32_t y = 0; y < 3; ++y)
            for (int32_t x = 0; x < 3; ++x)
                PutPixel(layer, x, y, 0xFF000000u | reds[y][x] << 16);
        SBuffer buffer(2, 2, 4, kRGB8);
        auto data = CFakeFilterHost::Request(layer, buffer.b, 0, 3, gCRect(0, 0, 3, 3));
        ASSERT_EQ(m_Host.ExchangeImageData(data, 0), 0);
        // Halfway between four cells; then halfway down column 2, halfway
        // along row 2, and cell (2, 2) itself.
        EXPECT_EQ(buffer.Samples(0, 0), (std::vector<int64_t>{75, 0, 0, 255})) << layer;
        EXPECT_EQ(buffer.Samples(1, 0), (std::vector<int64_t>{225, 0, 0, 255})) << layer;
        EXPECT_EQ(buffer.Samples(0, 1), (std::vector<int64_t>{30, 0, 0, 255})) << layer;
        EXPECT_EQ(buffer.Samples(1, 1), (std::vector<int64_t>{60, 0, 0, 255})) << layer;

        // Five cells into four: positions 0.25, 1.5, 2.75 and 4, the
        // quarters eased to 0.15625 and 0.84375 (a plain blend would give 64
        // and 191).
        const uint32_t row[5] = {0, 255, 0, 255, 0};
        // The easing is t²·(3 − 2t): for t = 0.25 that is 0.0625·2.5 = 0.15625. Green and alpha
        // are the same in all five cells, so blending must return them unchanged. Row 5 lies clear
        // of the 3 × 3 block.
        for (int32_t x = 0; x < 5; ++x)
            PutPixel(layer, x, 5, 0xFF006400u | row[x] << 16);
        SBuffer five(4, 1, 4, kRGB8);
        data = CFakeFilterHost::Request(layer, five.b, 0, 3, gCRect(0, 5, 5, 6));
        ASSERT_EQ(m_Host.ExchangeImageData(data, 0), 0);
        std::vector<int64_t> got;
        for (int32_t x = 0; x < 4; ++x)
            got.push_back(five.At(x, 0, 0));
        EXPECT_EQ(got, (std::vector<int64_t>{40, 127, 216, 0})) << layer;
        EXPECT_EQ(five.Samples(2, 0), (std::vector<int64_t>{216, 100, 0, 255})) << layer;
    }
}

TEST_F(LayerManagerPluginDataTest, TwoThirdsSizeMaskInterpolatesTheHighBytes)
{
    m_Canvas.m_fHasSelectionMask = 1;
    // The low byte of (0, 0) would count in an average; sampling reads the
    // high bytes alone.
    const uint16_t mask[3][3] = {{0x00FF, 0xFF00, 0}, {0xFF00, 0xFF00, 0}, {0, 0, 0x4000}};
    for (int32_t y = 0; y < 3; ++y)
        for (int32_t x = 0; x < 3; ++x)
            PutMask(m_Mask, x, y, mask[y][x]);
    // Outside at (0, 0): 0 → 255 across is 127, 255 → 255 is 255, then 191
    // down; at (1, 1) cell (2, 2) alone: 64.
    for (const auto& [type, first, last] : {std::tuple{kGrey8, int64_t(64), int64_t(191)},
                                            std::tuple{kRGB16, int64_t(8225), int64_t(24544)}})
    {
        // The outside amounts are 191 and 64, so 8 bits give 64 and 191. In 16 bits the scaled
        // amount is subtracted: 191 becomes 24543 and leaves 8225, while 64 becomes 8224 and
        // leaves 24544.
        SBuffer buffer(2, 2, 1, type);
        auto data = CFakeFilterHost::Request(0, buffer.b, 0, 0, gCRect(0, 0, 3, 3), 1);
        ASSERT_EQ(m_Host.ExchangeImageData(data, 0), 0);
        EXPECT_EQ(buffer.At(0, 0, 0), first) << type;
        EXPECT_EQ(buffer.At(1, 1, 0), last) << type;
    }
}

TEST_F(LayerManagerPluginDataTest, ScaledReadPastTheImageIsClipped)
{
    for (int32_t y = 0; y < kH; ++y)
        for (int32_t x = 0; x < kW; ++x)
            Put32(m_Composite, x, y, 0xFF000000u | uint32_t(x) << 16 | uint32_t(y));
    // Twice the size, starting two cells before the image: the first four
    // buffer columns face nothing; rows past the bottom are left.
    SBuffer buffer(8, 8, 4, kRGB8);
    // A 4 × 4 rectangle fills 8 × 8 samples. Image columns 0 and 1 face buffer columns 4 to 7, and
    // the three remaining rows, 7 to 9, face buffer rows 0 to 5.
    auto data = CFakeFilterHost::Request(kComposite, buffer.b, 0, 3, gCRect(-2, kH - 3, 2, kH + 1));
    ASSERT_EQ(m_Host.ExchangeImageData(data, 0), 0);
    EXPECT_EQ(buffer.b.m_ActiveArea, gCRect(4, 0, 8, 6));
    // Alpha is 255 throughout the composite and cannot be mistaken for the mark, so this plane
    // alone shows which samples were written.
    for (int32_t y = 0; y < 8; ++y)
        for (int32_t x = 0; x < 8; ++x)
            EXPECT_EQ(buffer.At(x, y, 3) == kUntouched, x < 4 || y >= 6) << x << "," << y;
}

// --- Buffers that do not hold what they claim ---

TEST_F(LayerManagerPluginDataTest, BuffersThatCannotTakeTheRequestAreLeftAlone)
{
    Prepare();
    for (int32_t y = 0; y < kH; ++y)
        for (int32_t x = 0; x < kW; ++x)
            Put32(Source(), x, y, 0xFF102030u);
    // Each spoil function falsifies the buffer or the record after a valid 2 × 2 request has been
    // built. In the case that rounds to nothing, 102 columns go into 2, so image columns 0 and 1
    // start at 100·2 / 102 = 1.96, which rounds to the buffer's right edge.
    struct Case
    {
        const char* what;
        std::function<void(CPSFilterImageBuffer&, CPluginFilterTargetImageData&)> spoil;
    } cases[] = {
        {"row bytes shorter than a row", [](auto& b, auto&) { b.m_nRowBytes = 4; }},
        {"block shorter than the rows it claims",
         [](auto& b, auto& d)
         {
             // The rectangle grows with the buffer, so their sizes still agree and only the block,
             // made for two rows, is too short for three.
             b.m_nHeight = 3;
             d.m_Rect.bottom = 3;
         }},
        {"no block", [](auto& b, auto&) { b.m_pData = nullptr; }},
        {"more channels than planes", [](auto& b, auto&) { b.m_nPlanes = 2; }},
        {"channels running backwards",
         [](auto&, auto& d)
         {
             d.m_nLoPlane = 3;
             d.m_nHiPlane = 1;
         }},
        {"channel range wider than 32 bits",
         [](auto&, auto& d)
         {
             // The number of channels is 2³² here. Counted in 32 bits it would wrap to 0 and seem
             // to fit the four planes.
             d.m_nLoPlane = INT32_MIN;
             d.m_nHiPlane = INT32_MAX;
         }},
        {"sample size of another type", [](auto& b, auto&) { b.m_nBytesPerSample = 2; }},
        {"unknown type", [](auto& b, auto&) { b.m_nType = 7; }},
        {"grey of three planes",
         [](auto& b, auto&)
         {
             // Grey takes one or two planes. The sample size stays right for the type, so the
             // plane count alone must stop the request.
             b.m_nType = kGrey8;
             b.m_nPlanes = 3;
         }},
        {"inverted rectangle", [](auto&, auto& d) { d.m_Rect = gCRect(2, 0, 0, 2); }},
        {"empty rectangle, scaled", [](auto&, auto& d) { d.m_Rect = gCRect(1, 1, 1, 1); }},
        {"rectangle off the image", [](auto&, auto& d) { d.m_Rect = gCRect(100, 100, 102, 102); }},
        {"active area rounds to nothing", [](auto&, auto& d) { d.m_Rect = gCRect(-100, 0, 2, 2); }},
        {"rectangle of the whole 32-bit plane",
         [](auto&, auto& d) { d.m_Rect = gCRect(INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX); }},
        {"empty buffer",
         [](auto& b, auto&)
         {
             // A size of zero would also be the divisor when the scale is worked out.
             b.m_nWidth = 0;
             b.m_nHeight = 0;
         }},
    };
    for (const Case& c : cases)
        for (long set : {0L, 1L})
        {
            // Makes new buffers for each case and direction, so a change in the target can only
            // come from the request that follows.
            Prepare();
            const auto target = Bytes(Target());
            SBuffer buffer(2, 2, 4, kRGB8);
            auto data = CFakeFilterHost::Request(0, buffer.b, 0, 3, gCRect(0, 0, 2, 2));
            // Kept because one case sets the pointer to null. It is put back before AllMarked
            // reads the block and before the buffer is destroyed.
            unsigned char* block = buffer.b.m_pData;
            c.spoil(buffer.b, data);
            EXPECT_EQ(m_Host.ExchangeImageData(data, set), 0) << c.what;
            buffer.b.m_pData = block;
            buffer.b.m_nWidth = buffer.b.m_nHeight = 2;
            EXPECT_TRUE(buffer.AllMarked()) << c.what;
            EXPECT_EQ(Bytes(Target()), target) << c.what << " set " << set;
        }
}

} // namespace layermanagerplugindatatest
