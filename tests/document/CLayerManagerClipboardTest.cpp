/*
 * Drives CLayerManager's copy, cut and paste against fakes: an in-memory clipboard, a canvas, a
 * renderer, an undo recorder and an interface module. A test builds a stack, paints cells, may set
 * a selection mask, calls the manager, then reads back cells, clipboard flavours and recorded
 * requests. The layer's picture takes a detour: the manager asks the backbone for a lit image, and
 * the clipboard keeps the pixels it is handed as a PDF page. The fixture installs its clipboard as
 * the process-wide service and puts the previous one back at the end. Stack, clipboard and
 * recorded counts carry over within a test, so later expectations build on earlier steps.
 */
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "CFakeBackbone.h"
#include "CFakeCanvas.h"
#include "CFakeStickerLayer.h"
#include "CFakeTextLayer.h"
#include "CFakeRenderer.h"
#include "CFakeUIManager.h"
#include "CHeadlessClipboardService.h"
#include "CImage16.h"
#include "CPasteboard.h"
#include "CLayer.h"
#include "CLayerBase.h"
#include "CLayerManager.h"
#include "CPaintCell.h"
#include "CPaintCellNav.h"
#include "CRawImageCodec.h"
#include "CRecordingModule.h"
#include "CRecordingUndoRecorder.h"
#include "LayerClipboardTestSupport.h"
#include "MessageIds.h"
#include "SLayerExport.h"
#include "CImage.h"

// Named, so that its helpers never meet another file's in a unity build.
namespace layermanagerclipboardtest
{
constexpr long P = CLayerBase::kLayerPaint;

// A canvas that lights a layer as the canvas does: into an image of its
// own, m_nWidth × m_nHeight, handed over in the record; the pixel at (x, y)
// is m_fnPixel(x, y). The requests' layer indexes are kept.
class CLightingBackbone : public CFakeBackbone
{
public:
    // A canned answer in m_aAnswers wins over the lighting, which is how a test makes the export
    // fail without another fake. Other ids go to the base class too.
    long ProcessData(uint32_t id, const void* data, int64_t value, long flag) override
    {
        if (id != msgExportLayerImage || m_aAnswers.count(id))
            return CFakeBackbone::ProcessData(id, data, value, flag);
        // The request travels as a pointer inside the 64-bit value, so a zero value means there is
        // no record to fill.
        auto* request = reinterpret_cast<SLayerExport*>(value);
        if (!request)
            return 0;
        // Noted before the image is made, so a request shows up here even when the allocation
        // below fails.
        m_aLayers.push_back(request->m_nLayer);
        auto image = std::make_unique<CImage>();
        void* base = nullptr;
        // SetSize and Lock answer non-zero on failure. On this early return the unique_ptr still
        // owns the image and frees it.
        if (image->SetSize(m_nWidth, m_nHeight) || image->Lock(base) || !base)
            return 5;
        // The row length is asked for while the image is locked and used as the stride, because
        // rows may be longer than four bytes times the width.
        const int32_t rowBytes = image->GetLockedRowBytes();
        for (int32_t y = 0; y < m_nHeight; ++y)
            for (int32_t x = 0; x < m_nWidth; ++x)
                reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(base) + int64_t(rowBytes) * y)[x] = m_fnPixel(x, y);
        (void)image->Unlock();
        // Ownership passes to whoever sent the request. Without release() the image would be
        // deleted on return and the record would hold a dangling pointer.
        request->m_pImage = image.release();
        return 0;
    }
    // A plain function pointer: a test may assign a lambda, but one without captures. The default
    // is opaque black everywhere.
    uint32_t (*m_fnPixel)(int32_t, int32_t) = [](int32_t, int32_t) { return 0xFF000000u; };
    int32_t m_nWidth = 16;
    int32_t m_nHeight = 16;
    std::vector<int32_t> m_aLayers;
};

// A clipboard that writes "PDF" pages by keeping the pixels it was given.
class CPDFClipboard : public CHeadlessClipboardService
{
public:
    // Copies the rows without their padding, so a test finds pixel (x, y) at y * m_nWidth + x
    // whatever the source stride was.
    long WritePDFPage(const CImageCodecService::SPixels& pixels, std::vector<uint8_t>& pdf) override
    {
        m_nWidth = pixels.nWidth;
        m_nHeight = pixels.nHeight;
        // Keeps the latest page only; a second copy would otherwise append to the first and shift
        // nothing but the size.
        m_aPixels.clear();
        for (int32_t y = 0; y < pixels.nHeight; ++y)
            for (int32_t x = 0; x < pixels.nWidth; ++x)
                m_aPixels.push_back(reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(pixels.pPixels) +
                                                                      int64_t(pixels.nRowBytes) * y)[x]);
        // Four bytes stand in for the page, enough for the flavour to have content; the tests look
        // at m_aPixels instead.
        pdf.assign({'%', 'P', 'D', 'F'});
        return 0;
    }
    int32_t m_nWidth = 0;
    int32_t m_nHeight = 0;
    std::vector<uint32_t> m_aPixels;
};

// A 16 × 16 document on a canvas, with a recording undo manager and a
// clipboard in memory.
class LayerClipboardTest : public testing::Test
{
protected:
    // Runs after the members are built, so the UI and backbone scopes are already in place. The
    // service returned by Install is kept because the destructor has to put it back.
    LayerClipboardTest()
    {
        m_Canvas.m_nWidth = 16;
        m_Canvas.m_nHeight = 16;
        m_Backbone.m_pCanvas = &m_Canvas;
        m_Backbone.m_pUndo = &m_Undo;
        m_Backbone.m_pRenderer = &m_Renderer;
        m_Manager.m_pCanvas = &m_Canvas;
        m_pPrevious = CClipboardService::Install(&m_Clipboard);
    }
    // The destructor body runs before the members go, so the service stops pointing at m_Clipboard
    // while that object still exists.
    ~LayerClipboardTest() override { CClipboardService::Install(m_pPrevious); }

    // Adds paint layers, each on top of the last, then forgets the requests this caused so that a
    // test counts from zero. It returns void because ASSERT_EQ leaves a function by a plain
    // return.
    void Build(long layers)
    {
        for (long i = 0; i < layers; ++i)
            ASSERT_EQ(m_Manager.AddLayerNoUndo(m_Manager.m_aLayers.GetSize(), P), 0);
        m_Manager.RebuildLayerGroupInfo();
        m_Backbone.m_aRequests.clear();
        m_UI.m_aRequests.clear();
    }
    // Null when the layer at the index is not a CLayer.
    CLayer* PaintAt(long index) { return dynamic_cast<CLayer*>(m_Manager.Layer(index)); }
    void Put(long index, int32_t x, int32_t y, uint32_t colour)
    {
        layerclipboardtest::PutColour(m_Manager, index, x, y, colour);
    }
    uint32_t ColourAt(long index, int32_t x, int32_t y) { return layerclipboardtest::ColourAt(m_Manager, index, x, y); }
    // A selection of the document's size: the rectangle at `selected`, the
    // rest unselected.
    void Select(const gCRect& r, uint16_t selected = 0)
    {
        // Lower mask values select more: 0 is fully selected and 0xFFFF is not selected at all.
        // The mask is the fixture's own, so a test can lock it afterwards and write single values.
        layerclipboardtest::Select(m_Mask, m_Canvas, 16, r, selected);
    }
    bool Offers(const std::string& type) const { return layerclipboardtest::Offers(m_Clipboard, type); }

    CFakeUIManager m_UI;
    CFakeRenderer m_Renderer;
    CScopedUIModule m_UIScope{&m_UI};
    CFakeCanvas m_Canvas;
    CRecordingUndoRecorder m_Undo;
    CLightingBackbone m_Backbone;
    CScopedBackboneModule m_BackboneScope{&m_Backbone};
    CPDFClipboard m_Clipboard;
    // While this exists, sticker layers the manager adds are CFakeStickerLayer objects, which the
    // sticker test casts to.
    CScopedFakeStickerMaker m_Stickers;
    CClipboardService* m_pPrevious = nullptr;
    CImage16 m_Mask;
    // Declared last and so destroyed first, while the canvas, backbone, undo recorder and modules
    // it works with are still there.
    CLayerManager m_Manager;
};

TEST_F(LayerClipboardTest, CopyingAnEmptyLayerSendsTheNoticeAndLeavesTheClipboard)
{
    Build(1);
    // Foreign content that must survive: a copy that finds nothing may not empty the clipboard
    // first.
    m_Clipboard.Offer("text/plain", "kept");
    // Having nothing to copy is not an error. The answer is 0 and the notice is the one sign of
    // it.
    EXPECT_EQ(m_Manager.CopyLayerToClipboard(0), 0);
    EXPECT_EQ(m_UI.CountOf(msgNothingToCopy), 1);
    // Offer seeds the clipboard without counting as a put, so zero here means the copy wrote
    // nothing.
    EXPECT_EQ(m_Clipboard.PutCount(), 0);
    ASSERT_EQ(m_Clipboard.Flavours().size(), 1u);
    EXPECT_EQ(m_Clipboard.Flavours()[0].sType, "text/plain");

    // Paint outside the selection is nothing to copy either.
    Put(0, 1, 1, 0xFF112233u);
    // The painted cell at (1, 1) lies outside the rectangle from 8 to 12. The notice count below
    // is 2 because the first one is still recorded.
    Select(gCRect(8, 8, 12, 12));
    EXPECT_EQ(m_Manager.CopyLayerToClipboard(0), 0);
    EXPECT_EQ(m_UI.CountOf(msgNothingToCopy), 2);
    EXPECT_EQ(m_Clipboard.PutCount(), 0);
}

TEST_F(LayerClipboardTest, ACopiedSelectionPastesBackAsANewLayerOfThoseCellsOnly)
{
    Build(2);
    PaintAt(0)->SetLayerName(gCString(u"Ink"));
    Put(0, 2, 2, 0xFF112233u);
    Put(0, 10, 10, 0xFF445566u);
    // Covers (2, 2) and leaves out (10, 10), so the paste can tell whether the selection was
    // applied.
    Select(gCRect(0, 0, 5, 5));
    ASSERT_EQ(m_Manager.CopyLayerToClipboard(0), 0);
    ASSERT_TRUE(Offers(CLayerManager::kLayerClipboardType));

    // With the selection gone before the paste, a missing cell at (10, 10) can only be the copy's
    // doing.
    m_Canvas.m_fHasSelectionMask = 0;
    // The lower of two layers is active, which tells the two placements apart: directly above it
    // is index 1, on top of the stack would be 2.
    m_Manager.m_nActiveLayer = 0;
    ASSERT_EQ(m_Manager.ImportFromClipboardToNewLayer(), 0);
    ASSERT_EQ(m_Manager.m_aLayers.GetSize(), 3);
    EXPECT_EQ(m_Manager.m_nActiveLayer, 1) << "placed directly above the active layer";
    EXPECT_EQ(ColourAt(1, 2, 2), 0xFF112233u);
    EXPECT_EQ(ColourAt(1, 10, 10), 0u) << "a cell outside the selection came along";
    EXPECT_EQ(m_Backbone.CountOf(msgMoveToolMode), 1);

    // A second paste is another layer with a name of its own.
    ASSERT_EQ(m_Manager.ImportFromClipboardToNewLayer(), 0);
    ASSERT_EQ(m_Manager.m_aLayers.GetSize(), 4);
    // The first paste became active at index 1, so the second landed at 2. These two are the
    // pasted layers, and the original upper layer is now at 3.
    EXPECT_NE(m_Manager.Layer(1)->LayerName(), m_Manager.Layer(2)->LayerName());
}

TEST_F(LayerClipboardTest, APastedLayerStartsWhereItWasCopiedFromUnlessThatIsTooFarAway)
{
    Build(1);
    Put(0, 2, 2, 0xFF112233u);
    Select(gCRect(0, 0, 4, 4));
    ASSERT_EQ(m_Manager.CopyLayerToClipboard(0), 0);
    m_Canvas.m_fHasSelectionMask = 0;

    ASSERT_EQ(m_Manager.ImportFromClipboardToNewLayer(), 0);
    const gCRPoint origin = m_Manager.Layer(1)->LayerOrigin();
    // Guards the comparisons that follow: with an origin of zero they would also hold if no offset
    // had been set.
    ASSERT_TRUE(origin.x != 0.0f || origin.y != 0.0f);
    EXPECT_EQ(m_Renderer.m_Dynamic.m_rOffsetX, origin.x);
    EXPECT_EQ(m_Renderer.m_Dynamic.m_rOffsetY, origin.y);
    ASSERT_EQ(m_UI.m_aCommands.size(), 1u);
    // Compared as unsigned, since the id lies above the positive range of a signed 32-bit number.
    EXPECT_EQ(uint32_t(m_UI.m_aCommands[0].m_nId), 0xB2DFA16Au);
    EXPECT_EQ(m_UI.m_aCommands[0].m_nValue, 1);

    // Into a document too small for that place: the placement starts in place.
    m_Canvas.m_nWidth = 4;
    // The document shrinks but the clipboard is left as it was, so the second paste reads the same
    // layer with the same origin.
    m_Canvas.m_nHeight = 4;
    ASSERT_EQ(m_Manager.ImportFromClipboardToNewLayer(), 0);
    // The first paste left at least one offset non-zero, so two zeros show that the placement was
    // set anew.
    EXPECT_EQ(m_Renderer.m_Dynamic.m_rOffsetX, 0.0f);
    EXPECT_EQ(m_Renderer.m_Dynamic.m_rOffsetY, 0.0f);
}

TEST_F(LayerClipboardTest, TheCopiedPictureIsTheCanvassImageAndThePDFPageIsPremultiplied)
{
    CRawImageCodec codec;
    codec.m_fEncodesRaw = true;
    // The canvas lights a 10 × 10 selection into an image of that size.
    m_Backbone.m_nWidth = 10;
    m_Backbone.m_nHeight = 10;
    // A checkerboard: odd sums are opaque, even sums empty. (1, 1) has an even sum, so its
    // half-transparent colour has to be chosen before the checker rule.
    m_Backbone.m_fnPixel = [](int32_t x, int32_t y) -> uint32_t {
        if (x == 1 && y == 1)
            return 0x80C8FF10u; // alpha 128, red 200, green 255, blue 16
        return (x + y) % 2 ? 0xFF102030u : 0u;
    };
    Build(2);
    Put(1, 3, 3, 0xFF112233u);
    Select(gCRect(2, 2, 12, 12));
    ASSERT_EQ(m_Manager.CopyLayerToClipboard(1), 0);
    // One lighting request, for the layer that was copied, serves both the PNG and the PDF
    // flavour.
    EXPECT_EQ(m_Backbone.m_aLayers, std::vector<int32_t>{1});
    ASSERT_EQ(m_Clipboard.m_nWidth, 10);
    ASSERT_EQ(m_Clipboard.m_nHeight, 10);
    // Index 11 in the packed copy. Colour channels are scaled by alpha and rounded, while the
    // alpha byte itself stays 0x80.
    EXPECT_EQ(m_Clipboard.m_aPixels[1 * 10 + 1], 0x80648008u) << "200 x 128 / 255 = 100, 255 -> 128, 16 -> 8";
    EXPECT_EQ(m_Clipboard.m_aPixels[0 * 10 + 1], 0xFF102030u) << "opaque pixels are unchanged";
    EXPECT_EQ(m_Clipboard.m_aPixels[0], 0u);
    EXPECT_TRUE(Offers(CPasteboard::kPNGType));
    EXPECT_TRUE(Offers(CPasteboard::kPDFType));
    EXPECT_TRUE(Offers(CLayerManager::kLayerClipboardType));

    // A canvas that cannot light the layer leaves the picture out only.
    m_Clipboard.Clear();
    // From here the lighting override steps aside and the request fails with 5, leaving no image
    // in the record.
    m_Backbone.m_aAnswers[msgExportLayerImage] = 5;
    ASSERT_EQ(m_Manager.CopyLayerToClipboard(1), 0);
    EXPECT_FALSE(Offers(CPasteboard::kPNGType));
    EXPECT_FALSE(Offers(CPasteboard::kPDFType));
    EXPECT_TRUE(Offers(CLayerManager::kLayerClipboardType));
}

TEST_F(LayerClipboardTest, AClipboardWithoutAPDFWriterLeavesThatFlavourOut)
{
    // The base service, without the WritePDFPage override that CPDFClipboard adds.
    CHeadlessClipboardService plain;
    CClipboardService::Install(&plain);
    Build(1);
    Put(0, 3, 3, 0xFF112233u);
    ASSERT_EQ(m_Manager.CopyLayerToClipboard(0), 0);
    // Scanned by hand because the fixture's Offers looks at m_Clipboard, which is not the
    // installed service here.
    bool pdf = false, own = false;
    for (const auto& f : plain.Flavours())
    {
        pdf = pdf || f.sType == CPasteboard::kPDFType;
        own = own || f.sType == CLayerManager::kLayerClipboardType;
    }
    EXPECT_FALSE(pdf);
    EXPECT_TRUE(own);
    // The local service dies at the end of this test, so the fixture's clipboard takes its place
    // before that.
    CClipboardService::Install(&m_Clipboard);
}

TEST_F(LayerClipboardTest, UnusablePrivateDataFallsBackToThePicture)
{
    struct Case
    {
        const char* name;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"too short", std::vector<uint8_t>(16, 0)},
        {"damaged", std::vector<uint8_t>{0xFF, 0x00, 0x30, 0x00, 0x7F, 0xFF, 0xFF, 0xFF, 0x7F, 0xFF, 0xFF,
                                         0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 1, 2, 3, 4, 5, 6, 7, 8}},
        {"random", std::vector<uint8_t>(300, 0xA5)},
    };
    Build(1);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        m_Clipboard.Clear();
        m_Clipboard.Offer(CLayerManager::kLayerClipboardType, c.bytes);
        // Empties the record of notices, so the count of 1 below belongs to this case alone.
        m_UI.m_aRequests.clear();
        // No picture either: the nothing-to-paste notice, and no layer left.
        EXPECT_EQ(m_Manager.ImportFromClipboardToNewLayer(), 0);
        EXPECT_EQ(m_Manager.m_aLayers.GetSize(), 1);
        EXPECT_EQ(m_UI.CountOf(msgNothingToCopy), 1);
    }
}

TEST_F(LayerClipboardTest, CanPasteFromClipboardKnowsThePasteableTypes)
{
    struct Case
    {
        const char* type;
        long expected;
    } cases[] = {
        {"image/jpeg", 1}, {"image/png", 1}, {"application/pdf", 1}, {"image/tiff", 1},
        {CLayerManager::kLayerClipboardType, 1}, {"text/plain", 0}, {"application/octet-stream", 0},
    };
    Build(1);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.type);
        m_Clipboard.Clear();
        // The content is no valid picture of any type; the answer rests on the type name alone.
        m_Clipboard.Offer(c.type, "x");
        EXPECT_EQ(m_Manager.CanPasteFromClipboard(), c.expected);
    }
    m_Clipboard.Clear();
    EXPECT_EQ(m_Manager.CanPasteFromClipboard(), 0);
    m_Clipboard.SetReachable(false);
    // An unreachable clipboard answers 2, distinct from 0 for one that can be read but holds
    // nothing usable. Copy and paste report the same 2.
    EXPECT_EQ(m_Manager.CanPasteFromClipboard(), 2);
}

TEST_F(LayerClipboardTest, CutIsRefusedUnderEveryLockThatKeepsPaint)
{
    struct Case
    {
        const char* name;
        // A pointer to the setter lets the loop put a lock on and take it off again, so that one
        // lock is tested at a time.
        void (CLayerBase::*set)(long);
    } cases[] = {
        {"lock all", &CLayerBase::SetLayerLockAll},
        {"preserve position", &CLayerBase::SetPreservePosition},
        {"preserve pixels", &CLayerBase::SetPreservePixels},
    };
    Build(1);
    Put(0, 3, 3, 0xFF112233u);
    // The whole document is selected, so the painted cell would be erased if the lock did not stop
    // the cut.
    Select(gCRect(0, 0, 16, 16));
    // An arbitrary number that the interface gives to the lock notice. Seeing it come out of
    // CutLayer shows that the interface's answer is passed on.
    m_UI.m_aAnswers[msgLayerLocked] = 77;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        (m_Manager.Layer(0)->*c.set)(1);
        EXPECT_EQ(m_Manager.CutLayer(0), 77);
        EXPECT_EQ(ColourAt(0, 3, 3), 0xFF112233u);
        (m_Manager.Layer(0)->*c.set)(0);
    }
}

TEST_F(LayerClipboardTest, CutWithoutASelectionClearsThroughTheClearCommand)
{
    Build(2);
    Put(1, 3, 3, 0xFF112233u);
    // No selection has been set, so the manager sends the clear command with the layer's index.
    // The fake backbone merely records it, which is why the paint is still there afterwards.
    EXPECT_EQ(m_Manager.CutLayer(1), 0);
    ASSERT_EQ(m_Backbone.CountOf(msgClearLayerCommand), 1);
    EXPECT_EQ(m_Backbone.RequestsOf(msgClearLayerCommand)[0].m_nValue, 1);
    EXPECT_EQ(ColourAt(1, 3, 3), 0xFF112233u) << "the command clears, not the cut itself";
}

TEST_F(LayerClipboardTest, CutErasesSelectedCellsAndFadesPartlySelectedOnes)
{
    Build(1);
    Put(0, 1, 1, 0xFF112233u);   // fully selected
    Put(0, 6, 6, 0xFF112233u);   // half selected
    Put(0, 12, 12, 0xFF112233u); // outside
    Select(gCRect(0, 0, 4, 4));
    // Half selection over a second rectangle.
    void* base = nullptr;
    // Done after Select, which fills the mask; the other way round the single value would be
    // overwritten.
    ASSERT_EQ(m_Mask.Lock(base), 0);
    auto* row = reinterpret_cast<uint16_t*>(static_cast<uint8_t*>(base) + int64_t(m_Mask.GetLockedRowBytes()) * 6);
    // About half of the 16-bit range, so the cell at (6, 6) should lose part of its alpha.
    row[6] = 0x8000;
    (void)m_Mask.Unlock();

    ASSERT_EQ(m_Manager.CutLayer(0), 0);
    EXPECT_EQ(ColourAt(0, 1, 1) >> 24, 0u);
    const uint32_t faded = ColourAt(0, 6, 6) >> 24;
    // Bounds rather than an exact value: the test asks for a partial fade and leaves the rounding
    // open.
    EXPECT_GT(faded, 0u);
    EXPECT_LT(faded, 255u);
    EXPECT_EQ(ColourAt(0, 12, 12), 0xFF112233u);
    // Two cells changed, yet the layer is announced once for the whole cut.
    EXPECT_EQ(m_Backbone.CountOf(msgLayerChanged), 1);
}
} // namespace layermanagerclipboardtest

namespace layermanagerclipboardtest
{
TEST_F(LayerClipboardTest, CuttingStickersDeletesExactlyThoseOnCellsSelectedOverHalf)
{
    ASSERT_EQ(m_Manager.AddLayerNoUndo(0, P), 0);
    ASSERT_EQ(m_Manager.AddLayerNoUndo(1, CLayerBase::kLayerSticker), 0);
    auto* stickers = dynamic_cast<CFakeStickerLayer*>(m_Manager.m_aLayers[1]);
    ASSERT_NE(stickers, nullptr);
    // Positions, and the mask value under each: 0 and 0x7FFF cut, 0x8000
    // and unselected kept; 4.5 rounds to 5.
    const float xs[] = {1.0f, 4.5f, 7.0f, 10.0f};
    stickers->m_aInstances.resize(4);
    for (size_t i = 0; i < 4; ++i)
        stickers->m_aInstances[i].m_ptOrigin = gCRPoint(xs[i], 2.0f);
    // Starts with nothing selected; the values written into row 2 below then make up the whole
    // selection, matching the stickers' y of 2.
    Select(gCRect(0, 0, 16, 16), 0xFFFF);
    void* base = nullptr;
    ASSERT_EQ(m_Mask.Lock(base), 0);
    auto* row = reinterpret_cast<uint16_t*>(static_cast<uint8_t*>(base) + int64_t(m_Mask.GetLockedRowBytes()) * 2);
    row[1] = 0;
    row[5] = 0x7FFF;
    row[4] = 0x8000; // under 4.5 unless it rounds the wrong way
    // The value that fades paint keeps a sticker, since a sticker is either deleted or left whole.
    // The sticker at 10 sits on 0xFFFF and stays as well.
    row[7] = 0x8000;
    (void)m_Mask.Unlock();

    ASSERT_EQ(m_Manager.CutLayer(1), 0);
    // Traced: 1.0 reads 0 and goes, 4.5 reads column 5 with 0x7FFF and goes, 7.0 and 10.0 stay in
    // their old order.
    ASSERT_EQ(stickers->m_aInstances.size(), 2u);
    EXPECT_EQ(stickers->m_aInstances[0].m_ptOrigin.x, 7.0f);
    EXPECT_EQ(stickers->m_aInstances[1].m_ptOrigin.x, 10.0f);
    EXPECT_EQ(stickers->m_nRendered, 1);
}
} // namespace layermanagerclipboardtest

namespace layermanagerclipboardtest
{
TEST_F(LayerClipboardTest, AnUnreachableClipboardIsReportedByCopyAndPaste)
{
    Build(1);
    // Gives the copy something to write, so an empty layer cannot be the reason for its answer.
    Put(0, 3, 3, 0xFF112233u);
    m_Clipboard.SetReachable(false);
    EXPECT_EQ(m_Manager.CopyLayerToClipboard(0), 2);
    EXPECT_EQ(m_Manager.ImportFromClipboardToNewLayer(), 2);
    EXPECT_EQ(m_Manager.m_aLayers.GetSize(), 1);
}
} // namespace layermanagerclipboardtest

namespace layermanagerclipboardtest
{
TEST_F(LayerClipboardTest, CutProtectsEachChangedCellAndKeepsPaintWhoseUndoFails)
{
    Build(1);
    Put(0, 1, 1, 0xFF112233u);
    Put(0, 2, 1, 0xFF112233u);
    Select(gCRect(0, 0, 4, 4));
    ASSERT_EQ(m_Manager.CutLayer(0), 0);
    // Two rectangles for the two painted cells; the empty cells of the 4 × 4 selection are not
    // protected.
    EXPECT_EQ(m_Undo.m_aProtected.size(), 2u);

    // The first cut erased this cell, so it is painted again for the second.
    Put(0, 1, 1, 0xFF112233u);
    m_Undo.m_sFailOn = "ProtectArea";
    // The cut still answers 0 when the undo record fails, but it leaves the cell alone, because
    // erased paint could not be brought back.
    ASSERT_EQ(m_Manager.CutLayer(0), 0);
    EXPECT_EQ(ColourAt(0, 1, 1), 0xFF112233u);
}
} // namespace layermanagerclipboardtest

namespace layermanagerclipboardtest
{
TEST_F(LayerClipboardTest, APasteIsShownLiveOverTheWholeViewAndAFailedRenderKeepsTheLayer)
{
    Build(1);
    Put(0, 2, 2, 0xFF112233u);
    ASSERT_EQ(m_Manager.CopyLayerToClipboard(0), 0);
    CImage composite;
    ASSERT_EQ(composite.SetSize(16, 16), 0);
    m_Canvas.m_pComposite = &composite;
    // 16 × 1.53125 = 24.5, which rounds away from zero.
    m_Canvas.m_rViewScale = 1.53125f;

    ASSERT_EQ(m_Manager.ImportFromClipboardToNewLayer(), 0);
    ASSERT_EQ(m_Renderer.m_aDynamicCalls.size(), 1u);
    // The render works in document pixels, 16 × 16, while the invalidated area below is in view
    // pixels after scaling, 25 × 25.
    EXPECT_EQ(m_Renderer.m_aDynamicCalls[0].m_rcRect, gCRect(0, 0, 16, 16));
    EXPECT_EQ(m_Renderer.m_aDynamicCalls[0].m_nLayer, 1);
    EXPECT_EQ(m_Renderer.m_aDynamicCalls[0].m_fLocal, 1) << "the live render marks the layer as newly added";
    ASSERT_EQ(m_Canvas.m_aInvalidatedAreas.size(), 1u);
    EXPECT_EQ(m_Canvas.m_aInvalidatedAreas[0], gCRect(0, 0, 25, 25));
    EXPECT_EQ(m_UI.m_aCommands.size(), 1u);

    // A live render that fails is reported; the new layer stays, active,
    // and no placement starts.
    m_Renderer.m_nDynamicResult = 7;
    EXPECT_EQ(m_Manager.ImportFromClipboardToNewLayer(), 7);
    EXPECT_EQ(m_Manager.m_aLayers.GetSize(), 3);
    // The stack grew from one layer to three and the active index from 0 to 2, although the second
    // paste failed to render.
    EXPECT_EQ(m_Manager.m_nActiveLayer, 2);
    // Still the command and the move tool request of the first paste; the failed one added
    // neither.
    EXPECT_EQ(m_UI.m_aCommands.size(), 1u);
    EXPECT_EQ(m_Backbone.CountOf(msgMoveToolMode), 1);
}

TEST_F(LayerClipboardTest, CuttingATextLayerWithASelectionChangesNothing)
{
    // Has to exist before the text layer is added, since it supplies the fake that the manager
    // creates.
    CScopedFakeTextMaker texts;
    ASSERT_EQ(m_Manager.AddLayerNoUndo(0, CLayerBase::kLayerText), 0);
    Put(0, 3, 3, 0xFF112233u);
    Select(gCRect(0, 0, 16, 16));
    EXPECT_EQ(m_Manager.CutLayer(0), 0);
    EXPECT_EQ(ColourAt(0, 3, 3), 0xFF112233u);
    EXPECT_TRUE(m_Undo.m_aRecords.empty());
}
} // namespace layermanagerclipboardtest

namespace layermanagerclipboardtest
{
TEST_F(LayerClipboardTest, APastedLayerTakesItsSizeFromTheBlockWithinTheReadersBounds)
{
    Build(1);
    Put(0, 2, 2, 0xFF112233u);
    ASSERT_EQ(m_Manager.CopyLayerToClipboard(0), 0);
    // A copy of the bytes, because the block is altered below and offered again after the
    // clipboard is cleared.
    std::vector<uint8_t> block;
    for (const auto& f : m_Clipboard.Flavours())
        if (f.sType == CLayerManager::kLayerClipboardType)
            block = f.aBytes;
    ASSERT_GT(block.size(), 16u);

    // Into a smaller document the layer keeps the size it was copied with.
    m_Canvas.m_nWidth = 4;
    m_Canvas.m_nHeight = 4;
    ASSERT_EQ(m_Manager.ImportFromClipboardToNewLayer(), 0);
    ASSERT_EQ(m_Manager.m_aLayers.GetSize(), 2);
    EXPECT_EQ(PaintAt(1)->Width(), 16);
    EXPECT_EQ(PaintAt(1)->Height(), 16);

    // The same block claiming a side past what the readers take is refused
    // whole: no layer, and with no picture either, the nothing-to-paste
    // notice.
    const int32_t header[] = {16, 16, 0};
    auto at = std::search(block.begin(), block.end(), reinterpret_cast<const uint8_t*>(header),
                          reinterpret_cast<const uint8_t*>(header) + sizeof header);
    ASSERT_NE(at, block.end()) << "the colour rows' header";
    const int32_t huge = 32768;
    // Overwrites the first 16 of the header, the width, and leaves the rest of the block intact,
    // so the size alone can cause the refusal.
    std::memcpy(&*at, &huge, 4);
    m_Clipboard.Clear();
    m_Clipboard.Offer(CLayerManager::kLayerClipboardType, block);
    m_UI.m_aRequests.clear();
    EXPECT_EQ(m_Manager.ImportFromClipboardToNewLayer(), 0);
    // The two layers from before: nothing was added for the refused block.
    EXPECT_EQ(m_Manager.m_aLayers.GetSize(), 2);
    EXPECT_EQ(m_UI.CountOf(msgNothingToCopy), 1);
}
} // namespace layermanagerclipboardtest
