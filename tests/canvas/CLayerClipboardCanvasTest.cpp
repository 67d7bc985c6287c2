// The layer clipboard with the real canvas lighting the layer: the picture
// flavours take the canvas's image, sized to the selection.
#include <cstdint>
#include <cstring>
#include <vector>

#include "CHeadlessClipboardService.h"
#include "CImage16.h"
#include "CLayer.h"
#include "CLayerManager.h"
#include "CPaintCell.h"
#include "CPaintCellNav.h"
#include "CPasteboard.h"
#include "CRawImageCodec.h"
#include "CScopedService.h"
#include "CanvasTestSupport.h"
#include "gCMemFile.h"

namespace
{
// Keeps the size of the PDF page it is asked for.
class CPDFSizeClipboard : public CHeadlessClipboardService
{
public:
    // Records the page size and hands back a few bytes with a result of 0, so the copy carries on
    // as if a page had been made.
    long WritePDFPage(const CImageCodecService::SPixels& pixels, std::vector<uint8_t>& pdf) override
    {
        m_nWidth = pixels.nWidth;
        m_nHeight = pixels.nHeight;
        pdf.assign({'%', 'P', 'D', 'F'});
        return 0;
    }
    // Zero until a page is asked for, so a copy that never writes one fails the size checks.
    int32_t m_nWidth = 0;
    int32_t m_nHeight = 0;
};
} // namespace

class CLayerClipboardCanvasTest : public CCanvasTest
{
protected:
    // Returns a copy of the first flavour with this type. A missing flavour and an empty one both
    // give an empty vector.
    std::vector<uint8_t> Flavour(const char* type) const
    {
        for (const auto& f : clipboard.Flavours())
            if (f.sType == type)
                return f.aBytes;
        return {};
    }

    // Declared before its installer: members are destroyed in reverse order, so the installer goes
    // first and never outlives the clipboard it points to.
    CPDFSizeClipboard clipboard;
    CScopedService<CClipboardService> m_InstallClipboard{&clipboard};
};

TEST_F(CLayerClipboardCanvasTest, ASelectionOfTenByTenGivesTheCanvassPicturesOfTenByTen)
{
    CRawImageCodec codec;
    codec.m_fEncodesRaw = true;
    Project(32, 24);
    auto* layer = dynamic_cast<CLayer*>(canvas.m_LayerManager.Layer(0));
    ASSERT_NE(layer, nullptr);
    {
        CPaintCellNav nav(&layer->PaintCellMap(), nullptr);
        CPaintCell cell;
        cell.m_pxColour = CPixel(0xFF336699u);
        // The painted cell lies inside the selection, and its colour differs from the one put in
        // the composite below, so the copied picture shows which of the two it was taken from.
        nav.SetRandomCell(5, 5, &cell);
    }
    ASSERT_NE(canvas.m_pSelectionMask, nullptr);
    void* base = nullptr;
    ASSERT_EQ(canvas.m_pSelectionMask->Lock(base), 0);
    // In this mask 0 means selected and 0xFFFF not selected. Columns 2 to 11 and rows 3 to 12 are
    // cleared, giving 10 by 10. Rows are stepped by the locked byte count, since a row may be
    // longer than its pixels.
    for (int32_t y = 0; y < 24; ++y)
        for (int32_t x = 0; x < 32; ++x)
            reinterpret_cast<uint16_t*>(static_cast<uint8_t*>(base) +
                                        int64_t(canvas.m_pSelectionMask->GetLockedRowBytes()) * y)[x] =
                x >= 2 && x < 12 && y >= 3 && y < 13 ? 0 : 0xFFFF;
    (void)canvas.m_pSelectionMask->Unlock();
    canvas.SetHasSelectionMask(1);
    // What the renderer lit last; the test's renderer draws nothing.
    ASSERT_NE(canvas.m_pComposite, nullptr);
    ASSERT_EQ(canvas.m_pComposite->Lock(base), 0);
    for (int32_t y = 0; y < 24; ++y)
        for (int32_t x = 0; x < 32; ++x)
            reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(base) +
                                        int64_t(canvas.m_pComposite->GetLockedRowBytes()) * y)[x] = 0xFF102030u;
    (void)canvas.m_pComposite->Unlock();

    ASSERT_EQ(canvas.m_LayerManager.CopyLayerToClipboard(0), 0);
    const std::vector<uint8_t> picture = Flavour(CPasteboard::kPNGType);
    // The raw codec's picture opens with four 32-bit words, with the width in the second and the
    // height in the third. The pixels start at byte 16, so 10 by 10 of them need 416 bytes in all.
    ASSERT_GE(picture.size(), 16u);
    int32_t header[4];
    std::memcpy(header, picture.data(), sizeof header);
    EXPECT_EQ(header[1], 10);
    EXPECT_EQ(header[2], 10);
    ASSERT_GE(picture.size(), 16u + 10 * 10 * 4);
    uint32_t first = 0;
    std::memcpy(&first, picture.data() + 16, 4);
    EXPECT_EQ(first, 0xFF102030u) << "the picture is what the canvas lit";
    EXPECT_EQ(clipboard.m_nWidth, 10);
    EXPECT_EQ(clipboard.m_nHeight, 10);
    EXPECT_FALSE(Flavour(CLayerManager::kLayerClipboardType).empty());
}

TEST_F(CLayerClipboardCanvasTest, APastedPictureLeavingNothingVisibleIsToldAsNothingToPaste)
{
    // A clear picture: the canvas adds no layer and says so, and the paste
    // turns that into the nothing-to-paste notice instead of a refresh.
    CRawImageCodec codec;
    Project(32, 24);
    gCMemFile raw;
    ASSERT_EQ(raw.WriteUint32(CRawImageCodec::kMagic), 0);
    // Width, height and depth follow the magic word and complete the 16-byte header. The pixels
    // are then 4 * 3 * 4 = 48 zero bytes, so every alpha is 0.
    for (int32_t v : {4, 3, 32})
        ASSERT_EQ(raw.WriteInt32(v), 0);
    const std::vector<uint8_t> clear(4 * 3 * 4, 0);
    ASSERT_EQ(raw.WriteBlock(clear.data(), int64_t(clear.size())), 0);
    const auto* bytes = static_cast<const uint8_t*>(raw.GetBlock()->m_pData);
    clipboard.Offer("image/png", std::vector<uint8_t>(bytes, bytes + raw.Length()));
    // Drops the messages sent while the project was set up, so the counts below belong to the
    // paste alone.
    ui.m_aRequests.clear();

    // A paste that leaves nothing visible still returns 0. Only the notice and the unchanged layer
    // count tell it from a successful one.
    EXPECT_EQ(canvas.m_LayerManager.ImportFromClipboardToNewLayer(), 0);
    EXPECT_EQ(canvas.LayerCount(), 1);
    EXPECT_EQ(ui.CountOf(msgNothingToCopy), 1);
    EXPECT_EQ(ui.CountOf(msgCanvasRefresh), 0);
}
