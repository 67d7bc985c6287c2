/*
 * Checks how a filter's result gets from the plug-in host back into a paint layer, and what is
 * refused, recorded or announced on the way. The first tests call the per-cell write-back directly
 * with fixed numbers. The rest use a small document and a fake host, going through Prepare, a run
 * that fills the output image, and Finish, in that order. The image buffers live in the layer
 * manager between those calls, and the host's record points at them. Outcomes are read from the
 * cells as text and from the lists kept by the undo recorder, the backbone and the UI module.
 */
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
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
#include "CMemBlock.h"
#include "CPaintCell.h"
#include "CPaintCellNav.h"
#include "CRecordingModule.h"
#include "CRecordingUndoRecorder.h"
#include "MessageIds.h"

using LayerFilterPixels::SWriteBack;
using LayerFilterPixels::WriteBackCell;

// Named, so that its helpers never meet another file's in a unity build.
namespace layermanagerfiltercommandstest
{
// Colours are in cell order: alpha on top, then red, green and blue. With the defaults the cell is
// flat and dry, which is how a full replacement must leave it.
CPaintCell Cell(uint32_t colour, uint16_t height = 0, uint8_t shine = 0, uint8_t metal = 0)
{
    CPaintCell c;
    c.m_pxColour = CPixel(colour);
    c.m_nHeight = height;
    c.m_nShine = shine;
    c.m_nMetal = metal;
    return c;
}

// Comparing text makes a failed check print both cells field by field, and lets whole layers be
// compared as vectors of strings. A field missing here would go unchecked.
std::string Describe(const CPaintCell& c)
{
    // The longest text Cell's argument types allow is 24 characters: eight hex digits, " h65535",
    // " sFF" and " m255".
    char text[80];
    std::snprintf(text, sizeof text, "%08X h%u s%02X m%u", c.m_pxColour.m_nValue, c.m_nHeight, c.m_nShine,
                  c.m_nMetal);
    return text;
}

TEST(LayerFilterWriteBack, OneCellTable)
{
    // Alpha is neither 0 nor 255 and no relief value is zero, so a field changed or cleared by
    // mistake shows up in the comparison.
    const CPaintCell wet = Cell(0xC0000000u, 100, 0x81, 50);
    struct Case
    {
        const char* name;
        // The braces set, in order: auto mask, 24-bit result, preserved transparency and paper
        // colour. Empty braces mean plain replacement.
        SWriteBack how;
        CPaintCell before;
        // maskHigh is the high byte of the 16-bit mask and runs backwards: 0 is fully selected,
        // 255 not selected. At 128 the weight is 127 of 256, so red going from 00 to FF moves by
        // 255 × 127 / 256 = 126 to 7E, and green going from FF to 00 ends at 255 - 126 = 81 hex.
        uint32_t result, maskHigh;
        CPaintCell after;
    } cases[] = {
        {"replaced: flat and dry", {}, wet, 0x40123456u, 0, Cell(0x40123456u)},
        {"auto-masked, unselected: untouched, wet kept", {true, false, false, CPixel()}, wet, 0xFF123456u, 255, wet},
        {"auto-masked 24-bit, unselected", {true, true, false, CPixel()}, wet, 0xFF123456u, 255, wet},
        {"auto-masked, selected: the result, flat and dry", {true, false, false, CPixel()}, wet, 0xFF123456u, 0,
         Cell(0xFF123456u)},
        // Weight (127 × 0x810101) >> 23 = 127 of 256; the moved amounts
        // truncate toward zero both ways; the cell keeps its alpha; the
        // relief scales by 128 / 255 and the wet flag goes.
        {"auto-masked 24-bit, half selected", {true, true, false, CPixel()}, Cell(0xC000FF80u, 100, 0x81, 50),
         0xFFFF0080u, 128, Cell(0xC07E8180u, 50, 0x40, 25)},
        // A 24-bit result does not touch alpha even where fully selected.
        {"auto-masked 24-bit, selected", {true, true, false, CPixel()}, wet, 0xFF123456u, 0, Cell(0xC0123456u)},
        // Preserved transparency with alpha that grew: only the alpha goes
        // back.
        {"preserved, alpha grew", {false, false, true, CPixel(0xFFFFFFFAu)}, Cell(0x64000000u), 0xC8FF0000u, 0,
         Cell(0x64FF0000u)},
        // No coverage before, none after.
        {"preserved, empty cell", {false, false, true, CPixel(0xFFFFFFFAu)}, Cell(0), 0xFF00FF00u, 0,
         Cell(0x0000FF00u)},
    };
    for (const Case& c : cases)
    {
        // WriteBackCell changes the cell in place, so it works on a copy and the table's own value
        // stays as the input.
        CPaintCell cell = c.before;
        WriteBackCell(cell, CPixel(c.result), c.maskHigh, c.how);
        EXPECT_EQ(Describe(cell), Describe(c.after)) << c.name;
    }
}

TEST(LayerFilterWriteBack, PreservedTransparencyFillsLostCoverageWithPaper)
{
    // Red at 200 lowered to 100 by the filter: the cell stays at 200, half
    // of it the filter's red and half the paper (ff ff fa).
    SWriteBack how;
    how.m_fPreserveTransparency = true;
    how.m_pxPaper = CPixel(0xFFFFFFFAu);
    CPaintCell cell = Cell(0xC8FF0000u);
    WriteBackCell(cell, CPixel(0x64FF0000u), 0, how);
    EXPECT_EQ(cell.m_pxColour.A(), 200u);
    // Red can be checked exactly, because the filter's red and the paper both have FF there and
    // any mix of them is FF.
    EXPECT_EQ(cell.m_pxColour.R(), 255u);
    // Green is half of 0 plus half of the paper's FF, about 127; the tolerance of 2 leaves room
    // for rounding.
    EXPECT_NEAR(int((cell.m_pxColour.m_nValue >> 8) & 0xFF), 0xFF / 2, 2);
    EXPECT_NEAR(int(cell.m_pxColour.m_nValue & 0xFF), 0xFA / 2, 2);
}

// A paint layer whose cells cannot come back from disk.
class CUnloadableLayer : public CLayer
{
public:
    // Any non-zero value means failure. The last test expects this same 16 back from Finish, so
    // the two numbers must change together.
    long Load() override { return 16; }
};

// A 6 × 4 document with two paint layers, the upper one active, a canvas
// with a composite image and a selection mask, an undo recorder, and the
// plug-in host talking to the layer manager.
class FilterCommandsTest : public ::testing::Test
{
public:
    // The sides differ, so swapped axes would show. At 24 bits a row is 18 bytes padded to 20, so
    // a missed stride would show too.
    static constexpr int32_t kWidth = 6, kHeight = 4;

    FilterCommandsTest()
    {
        m_Canvas.m_nWidth = kWidth;
        m_Canvas.m_nHeight = kHeight;
        m_Canvas.m_pLayerManager = &m_Manager;
        m_Canvas.m_pComposite = &m_Composite;
        m_Canvas.m_pSelectionMask = &m_Mask;
        m_Manager.m_pCanvas = &m_Canvas;
        m_Backbone.m_pCanvas = &m_Canvas;
        m_Backbone.m_pRenderer = &m_Renderer;
        m_Backbone.m_pUndo = &m_Undo;
        // EXPECT is used because the ASSERT macros return from the function, which a constructor
        // does not allow.
        EXPECT_EQ(m_Composite.Create(kWidth, kHeight), 0);
        for (int i = 0; i < 2; ++i)
            EXPECT_EQ(m_Manager.AddLayerNoUndo(i, CLayerBase::kLayerPaint), 0);
        // Layer 1 is active while nearly every test filters layer 0, so code that took the active
        // layer in place of the requested one would fail.
        m_Manager.SetActiveLayer(1);
        m_Manager.RebuildLayerGroupInfo();
    }
    // Gives null if the layer is not a CLayer. The helpers and tests use the result unchecked, so
    // i must be the index of a paint layer.
    CLayer* PaintLayer(long i) { return dynamic_cast<CLayer*>(m_Manager.Layer(i)); }
    // Writes straight into the cell map and leaves no undo record; the failed-run and resize tests
    // rely on that when they expect an empty undo list.
    void SetCell(long i, int32_t x, int32_t y, const CPaintCell& cell)
    {
        CPaintCellNav nav(&PaintLayer(i)->PaintCellMap(), nullptr);
        nav.SetRandomCell(x, y, &cell);
    }
    // Row by row, so cell (x, y) is at y * kWidth + x. The size is the document's, not the
    // layer's, so this does not suit a layer that was resized.
    std::vector<std::string> Cells(long i)
    {
        std::vector<std::string> all;
        CPaintCellNav nav(&PaintLayer(i)->PaintCellMap(), nullptr);
        for (int32_t y = 0; y < kHeight; ++y)
            for (int32_t x = 0; x < kWidth; ++x)
            {
                // A null cell is described as a default one, so a place without storage compares
                // equal to an empty cell.
                const CPaintCell* c = nav.GetRandomCell(x, y);
                all.push_back(Describe(c ? *c : CPaintCell()));
            }
        return all;
    }
    // Some paint with relief and wet paint, so that preparing renders.
    void PaintWithRelief(long i)
    {
        SetCell(i, 0, 0, Cell(0xFF102030u, 300, 0x81, 40));
        SetCell(i, 3, 2, Cell(0x80405060u, 0, 0x20, 0));
        // Alpha 1 in the last cell: a round trip that weighted colour by alpha would lose this
        // white, so it tests that untouched really means untouched.
        SetCell(i, 5, 3, Cell(0x01FFFFFFu));
    }
    // The high byte decides: 0xFF00 leaves every cell unselected, 0 selects it fully.
    void FillMask(uint16_t value)
    {
        void* p = nullptr;
        // A failed ASSERT returns from this helper only; the calling test carries on with the mask
        // unfilled.
        ASSERT_EQ(m_Mask.Lock(p), 0);
        for (int32_t y = 0; y < kHeight; ++y)
            for (int32_t x = 0; x < kWidth; ++x)
                reinterpret_cast<uint16_t*>(static_cast<unsigned char*>(p) + size_t(y) * m_Mask.GetLockedRowBytes())[x] =
                    value;
        (void)m_Mask.Unlock();
    }
    bool BuffersKept() const
    {
        return m_Manager.m_imFilterSource && m_Manager.m_imFilterTarget && m_Manager.m_pFilterBuffer;
    }
    // Not the opposite of BuffersKept: if just some of the three were released, both would be
    // false.
    bool BuffersFreed() const
    {
        return !m_Manager.m_imFilterSource && !m_Manager.m_imFilterTarget && !m_Manager.m_pFilterBuffer;
    }
    // Keeps the two ids in the order they were sent and drops the rest, so the tests do not depend
    // on what else the backbone was asked.
    std::vector<uint32_t> BackboneNotices()
    {
        std::vector<uint32_t> ids;
        for (const auto& r : m_Backbone.m_aRequests)
            if (r.m_nId == msgDocumentModified || r.m_nId == msgCanvasRefresh)
                ids.push_back(r.m_nId);
        return ids;
    }
    std::vector<std::string> UndoNames()
    {
        std::vector<std::string> names;
        for (const auto& r : m_Undo.m_aRecords)
            names.push_back(r.m_sName);
        return names;
    }

    // Members are destroyed in reverse order, so the host goes before the manager it refers to,
    // and each scope ends before the module whose address it was given. Keep that order when
    // adding members.
    CLayerManager m_Manager;
    CFakeCanvas m_Canvas;
    CImage m_Composite;
    CImage16 m_Mask{kWidth, kHeight};
    CFakeRenderer m_Renderer;
    CRecordingUndoRecorder m_Undo;
    CFakeBackbone m_Backbone;
    CScopedBackboneModule m_BackboneScope{&m_Backbone};
    CRecordingModule m_UI;
    CScopedUIModule m_UIScope{&m_UI};
    CFakeFilterHost m_Host{m_Manager};
};

TEST_F(FilterCommandsTest, PrepareCompletesTheHostsRecord)
{
    // Resolution and colours have to be set before Prepare, which copies them into the host's
    // record.
    m_Backbone.StoreSetting(msgResolution, 300.0f);
    m_Backbone.StoreSetting(msgMainColourPixel, CPixel(0xFF123456u));
    m_Manager.m_pxPaperColour = CPixel(0xFFEEDDCCu);
    m_Canvas.m_fHasSelectionMask = 1;
    ASSERT_EQ(m_Host.Prepare(0, 0, 0), 0);
    const CPluginFilterTargetInfo& info = m_Host.m_Info;
    EXPECT_EQ(info.m_nWidth, kWidth);
    EXPECT_EQ(info.m_nHeight, kHeight);
    EXPECT_EQ(info.m_nBitsPerPixel, 32);
    EXPECT_EQ(info.m_nBitsPerChannel, 8);
    EXPECT_EQ(info.m_fSelection, 1);
    EXPECT_EQ(info.m_rResolution, 300.0f);
    EXPECT_EQ(info.m_pxForeground.m_nValue, 0xFF123456u);
    EXPECT_EQ(info.m_pxBackground.m_nValue, 0xFFEEDDCCu);
    // The record holds plain pointers to images the manager owns, so they are valid only until the
    // manager frees or replaces its buffers.
    EXPECT_EQ(info.m_pSourceImage, m_Manager.m_imFilterSource.get());
    EXPECT_EQ(info.m_pOutputImage, m_Manager.m_imFilterTarget.get());
    ASSERT_NE(info.m_pOutputImage, nullptr);
    EXPECT_EQ(m_Canvas.m_aPrelit, (std::vector<std::vector<long>>{{-2, 0, 1}}));
    EXPECT_EQ(m_Manager.m_nFilterLayer, 0);
    EXPECT_EQ(m_Manager.m_nActiveLayer, 1);

    // The opaque-only flag asks for a 24-bit target.
    m_Canvas.m_fHasSelectionMask = 0;
    // Preparing again without a Finish in between is allowed, and the new target and layer index
    // take the place of the earlier ones.
    ASSERT_EQ(m_Host.Prepare(1, 0, 1), 0);
    EXPECT_EQ(m_Host.m_Info.m_pOutputImage->GetBitsPerPixel(), 24);
    EXPECT_EQ(m_Host.m_Info.m_fSelection, 0);
    EXPECT_EQ(m_Manager.m_nFilterLayer, 1);
}

// A refusal also returns 0, so the return value cannot tell it from success; the missing buffers
// and the unfilled record do.
TEST_F(FilterCommandsTest, PrepareRefusals)
{
    struct Case
    {
        const char* name;
        long layer;
        // A plain function pointer takes lambdas without captures, hence the fixture parameter.
        // The fixture's members are public because protected ones could not be reached through
        // this base reference from a test's derived class.
        void (*setUp)(FilterCommandsTest&);
        uint32_t notice; // 0: none
    } cases[] = {
        {"beyond the stack", 2, [](FilterCommandsTest&) {}, 0},
        {"below the stack", -1, [](FilterCommandsTest&) {}, 0},
        {"hidden",
         0,
         [](FilterCommandsTest& t) {
             (void)t.PaintLayer(0)->SetLayerVisible(0);
             t.m_Manager.RebuildLayerGroupInfo();
         },
         msgLayerHidden},
        {"nothing selected", 0, [](FilterCommandsTest& t) { t.m_Canvas.m_fNothingSelected = 1; }, msgNothingSelected},
        {"preserve pixels", 0, [](FilterCommandsTest& t) { t.PaintLayer(0)->SetPreservePixels(1); }, msgLayerLocked},
        {"lock all", 0, [](FilterCommandsTest& t) { t.PaintLayer(0)->SetLayerLockAll(1); }, msgLayerLocked},
    };
    for (const Case& c : cases)
    {
        // The cases share one fixture, so visibility, locks, selection and recorders are reset
        // first. Otherwise the hidden layer of one case would still be hidden in the later ones
        // and give the wrong notice.
        CLayerManager& m = m_Manager;
        (void)PaintLayer(0)->SetLayerVisible(1);
        PaintLayer(0)->SetPreservePixels(0);
        PaintLayer(0)->SetLayerLockAll(0);
        m.RebuildLayerGroupInfo();
        m_Canvas.m_fNothingSelected = 0;
        m_UI.m_aRequests.clear();
        m_Canvas.m_aPrelit.clear();
        c.setUp(*this);
        EXPECT_EQ(m_Host.Prepare(c.layer, 0, 0), 0) << c.name;
        EXPECT_TRUE(BuffersFreed()) << c.name;
        EXPECT_EQ(m_Host.m_Info.m_nWidth, 0) << c.name;
        EXPECT_TRUE(m_Canvas.m_aPrelit.empty()) << c.name;
        EXPECT_EQ(m_UI.m_aRequests.size(), c.notice ? 1u : 0u) << c.name;
        // The size check above does not stop the test, so an empty list must be ruled out before
        // its first entry is read.
        if (c.notice && !m_UI.m_aRequests.empty())
        {
            EXPECT_EQ(m_UI.m_aRequests[0].m_nId, c.notice) << c.name;
        }
    }
}

TEST_F(FilterCommandsTest, TwentyFourBitRunWithoutAutoMaskMakesEveryCellOpaqueFlatAndDry)
{
    PaintWithRelief(0);
    // With preserved transparency the empty cells would stay without coverage, and the fully
    // opaque result expected below could not appear.
    PaintLayer(0)->SetLayerPreserveTransparency(0);
    ASSERT_EQ(m_Host.Prepare(0, 0, 1), 0);
    ASSERT_EQ(m_Host.m_Info.m_pOutputImage->GetBitsPerPixel(), 24);
    // Bytes red, green, blue.
    m_Host.Run([](int32_t x, int32_t y, uint32_t) { return uint32_t(x * 40) | uint32_t(y * 60) << 8 | 77u << 16; });
    // Arguments are the output handling code, the auto-mask flag and, optionally, whether the
    // filter failed.
    ASSERT_EQ(m_Host.Finish(0, 0), 0);

    // The host writes red in the low byte, cells keep it in bits 16 to 23. Cell (5, 3) gets red
    // 200, green 180 and blue 77, so it must read FFC8B44D.
    std::vector<std::string> expected;
    for (int32_t y = 0; y < kHeight; ++y)
        for (int32_t x = 0; x < kWidth; ++x)
            expected.push_back(Describe(Cell(0xFF000000u | uint32_t(x * 40) << 16 | uint32_t(y * 60) << 8 | 77u)));
    EXPECT_EQ(Cells(0), expected);
    EXPECT_TRUE(BuffersFreed());
    // Undo over the whole layer first, through a cursor on that layer.
    EXPECT_EQ(UndoNames(), (std::vector<std::string>{"StartProtect", "ProtectArea", "EndProtect"}));
    EXPECT_EQ(m_Undo.m_aRecords[0].m_nFirst, 0);
    EXPECT_EQ(m_Undo.m_aRecords[0].m_nSecond, 0);
    ASSERT_EQ(m_Undo.m_aProtected.size(), 1u);
    EXPECT_EQ(m_Undo.m_aProtected[0], gCRect(0, 0, kWidth, kHeight));
    EXPECT_EQ(m_Undo.m_aProtectedNavs[0].m_pLayer, PaintLayer(0));
    EXPECT_NE(m_Undo.m_aProtectedNavs[0].m_pLayerCells, nullptr);
    // Changed, then redrawn with the layer list.
    EXPECT_EQ(BackboneNotices(), (std::vector<uint32_t>{msgDocumentModified, msgCanvasRefresh}));
    EXPECT_EQ(m_Backbone.RequestsOf(msgCanvasRefresh).back().m_nValue, 1);
    // The other layer is not touched.
    EXPECT_EQ(Cells(1), std::vector<std::string>(kWidth * kHeight, Describe(CPaintCell())));
}

// Undo protection covers the layer whatever the mask says, so a run that changes no cell still
// leaves a full undo step.
TEST_F(FilterCommandsTest, AutoMaskOutsideTheSelectionLeavesCellsButRecordsUndo)
{
    PaintWithRelief(0);
    const std::vector<std::string> before = Cells(0);
    m_Canvas.m_fHasSelectionMask = 1;
    FillMask(0xFF00);
    for (long want24 : {0L, 1L})
    {
        // The undo names are compared as a whole list, so records of the 32-bit round must not
        // remain for the 24-bit one.
        m_Undo.m_aRecords.clear();
        ASSERT_EQ(m_Host.Prepare(0, 0, want24), 0);
        m_Host.Run([](int32_t, int32_t, uint32_t) { return 0xFF0000FFu; });
        ASSERT_EQ(m_Host.Finish(0, 1), 0) << want24;
        EXPECT_EQ(Cells(0), before) << want24;
        EXPECT_EQ(UndoNames(), (std::vector<std::string>{"StartProtect", "ProtectArea", "EndProtect"})) << want24;
    }
}

TEST_F(FilterCommandsTest, AutoMaskInsideTheSelectionTakesTheResult)
{
    SetCell(0, 1, 1, Cell(0xFF102030u, 300, 0x81, 40));
    m_Canvas.m_fHasSelectionMask = 1;
    FillMask(0xFF00);
    // Only cell (1, 1) is selected.
    void* p = nullptr;
    ASSERT_EQ(m_Mask.Lock(p), 0);
    // The row size is in bytes, so it is added before the cast; index [1] then counts 16-bit
    // values, giving x = 1 in row y = 1.
    reinterpret_cast<uint16_t*>(static_cast<unsigned char*>(p) + m_Mask.GetLockedRowBytes())[1] = 0;
    (void)m_Mask.Unlock();
    ASSERT_EQ(m_Host.Prepare(0, 0, 0), 0);
    m_Host.Run([](int32_t, int32_t, uint32_t) { return 0xFF332211u; });
    ASSERT_EQ(m_Host.Finish(0, 1), 0);
    std::vector<std::string> expected(kWidth * kHeight, Describe(CPaintCell()));
    // Entry 7 of 24. The plug-in's FF332211 becomes FF112233 in cell order, and the old height,
    // shine and metal are gone because the cell was fully selected.
    expected[1 * kWidth + 1] = Describe(Cell(0xFF112233u));
    EXPECT_EQ(Cells(0), expected);
}

TEST_F(FilterCommandsTest, PreservedTransparencyKeepsCoverageAndFillsWithPaper)
{
    m_Manager.m_pxPaperColour = CPixel(0xFFFFFFFAu);
    // Alpha C8 is 200. The run's (v >> 25) << 24 turns it into 100, so half the coverage has to be
    // made up with paper, as in the single-cell test above.
    SetCell(0, 2, 2, Cell(0xC8FF0000u));
    PaintLayer(0)->SetLayerPreserveTransparency(1);
    ASSERT_EQ(m_Host.Prepare(0, 0, 0), 0);
    // Every pixel's alpha halved (plug-in order keeps alpha on top).
    m_Host.Run([](int32_t, int32_t, uint32_t v) { return (v & 0x00FFFFFFu) | ((v >> 25) << 24); });
    ASSERT_EQ(m_Host.Finish(0, 0), 0);
    CPaintCellNav nav(&PaintLayer(0)->PaintCellMap(), nullptr);
    const CPaintCell* cell = nav.GetRandomCell(2, 2);
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(cell->m_pxColour.A(), 200u);
    EXPECT_EQ(cell->m_pxColour.R(), 255u);
    EXPECT_NEAR(int((cell->m_pxColour.m_nValue >> 8) & 0xFF), 0xFF / 2, 2);
    EXPECT_NEAR(int(cell->m_pxColour.m_nValue & 0xFF), 0xFA / 2, 2);
    // Cells that had no coverage gain none.
    EXPECT_EQ(nav.GetRandomCell(0, 0) ? nav.GetRandomCell(0, 0)->m_pxColour.A() : 0u, 0u);
}

// Finish returns 0 even when told that the filter failed; the kept buffers and the lack of undo
// records and a modified notice are what set it apart from a finished run.
TEST_F(FilterCommandsTest, AFailedRunWritesNothingAndKeepsTheBuffers)
{
    PaintWithRelief(0);
    const std::vector<std::string> before = Cells(0);
    ASSERT_EQ(m_Host.Prepare(0, 0, 0), 0);
    m_Host.Run([](int32_t, int32_t, uint32_t) { return 0xFF0000FFu; });
    // Cleared after Prepare and Run, so the notices checked below can come from Finish alone.
    m_Backbone.m_aRequests.clear();
    ASSERT_EQ(m_Host.Finish(0, 0, true), 0);
    EXPECT_EQ(Cells(0), before);
    EXPECT_TRUE(BuffersKept());
    EXPECT_TRUE(m_Undo.m_aRecords.empty());
    // Only the redraw, with value 0.
    ASSERT_EQ(BackboneNotices(), (std::vector<uint32_t>{msgCanvasRefresh}));
    EXPECT_EQ(m_Backbone.RequestsOf(msgCanvasRefresh)[0].m_nValue, 0);
}

TEST_F(FilterCommandsTest, AResultOfAnotherSizeIsRefusedNotReportedAsDone)
{
    ASSERT_EQ(m_Host.Prepare(0, 0, 0), 0);
    m_Host.Run([](int32_t, int32_t, uint32_t) { return 0xFF0000FFu; });
    // The layer changed size while the filter ran.
    ASSERT_EQ(PaintLayer(0)->SetSize(kWidth - 2, kHeight), 0);
    // Painted after the resize as a marker: any write-back would replace it with flat red.
    SetCell(0, 0, 0, Cell(0xFF102030u, 300, 0x81, 40));
    m_Backbone.m_aRequests.clear();
    EXPECT_EQ(m_Host.Finish(0, 0), 5);
    EXPECT_TRUE(BuffersKept());
    EXPECT_TRUE(m_Undo.m_aRecords.empty());
    EXPECT_TRUE(BackboneNotices().empty());
    // Cells() would walk six columns, two more than the layer now has, so single cells are read
    // here.
    CPaintCellNav nav(&PaintLayer(0)->PaintCellMap(), nullptr);
    const CPaintCell* kept = nav.GetRandomCell(0, 0);
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(Describe(*kept), Describe(Cell(0xFF102030u, 300, 0x81, 40)));
    EXPECT_TRUE(nav.GetRandomCell(1, 0)->IsEmpty());
}

TEST_F(FilterCommandsTest, PlanarResultsAreInterleavedWhateverTheComposite)
{
    // Neither a missing composite nor a small one stops the interleave, and
    // no plane is ever written back as pixels.
    CImage tiny;
    ASSERT_EQ(tiny.Create(1, 1), 0);
    // The cast gives both list entries the same type, which the braced list needs.
    for (CImage* composite : {static_cast<CImage*>(nullptr), &tiny})
        for (long want24 : {0L, 1L})
        {
            m_Canvas.m_pComposite = composite;
            ASSERT_EQ(m_Host.Prepare(0, 0, want24), 0);
            m_Host.RunPlanar([](int32_t x, int32_t y, uint32_t) {
                return 0x80000000u | uint32_t(x * 40 + 1) | uint32_t(y * 60 + 2) << 8 | 0x030000u;
            });
            // Makes sure the run really was planar; otherwise the interleaving would not be tested
            // at all.
            ASSERT_EQ(m_Host.m_Info.m_fPlanarOutput, 1);
            ASSERT_EQ(m_Host.Finish(0, 0), 0) << want24;
            // The added 1, 2 and 3 keep the colour planes different even at x = y = 0, so swapped
            // planes show. Cell (0, 0) must read 80010203, or FF010203 at 24 bits, where there is
            // no alpha plane and cells become opaque.
            std::vector<std::string> expected;
            for (int32_t y = 0; y < kHeight; ++y)
                for (int32_t x = 0; x < kWidth; ++x)
                    expected.push_back(Describe(Cell((want24 ? 0xFF000000u : 0x80000000u) | uint32_t(x * 40 + 1) << 16 |
                                                     uint32_t(y * 60 + 2) << 8 | 3u)));
            EXPECT_EQ(Cells(0), expected) << "24-bit " << want24 << " composite " << composite;
        }
}

TEST_F(FilterCommandsTest, OutputHandlingCompositesOverThePaper)
{
    m_Manager.m_pxPaperColour = CPixel(0xFF204060u);
    ASSERT_EQ(m_Host.Prepare(0, 0, 0), 0);
    m_Host.Run([](int32_t x, int32_t, uint32_t) { return x == 0 ? 0xFF0000FFu : 0u; });
    // Code 10 puts paper under clear pixels. The paper colour is already in cell order and goes in
    // unswapped, while the opaque red pixel is only converted from FF0000FF to FFFF0000.
    ASSERT_EQ(m_Host.Finish(10, 0), 0);
    const std::vector<std::string> cells = Cells(0);
    EXPECT_EQ(cells[0], Describe(Cell(0xFFFF0000u)));
    EXPECT_EQ(cells[1], Describe(Cell(0xFF204060u)));
}

// Cells and undo are written before the other layers are loaded, so an error from Finish does not
// mean that the layer is unchanged.
TEST_F(FilterCommandsTest, ALayerThatCannotLoadIsReportedAfterTheWrite)
{
    // A third layer, shown or hidden, whose cells cannot come back.
    for (long shown : {1L, 0L})
    {
        auto* stuck = new CUnloadableLayer();
        ASSERT_EQ(stuck->SetSize(kWidth, kHeight), 0);
        (void)stuck->SetLayerVisible(shown);
        // The layer goes straight into the list because AddLayerNoUndo takes a kind, not an
        // existing object. It lands at index 2, and the group info is rebuilt to include it.
        ASSERT_EQ(m_Manager.m_aLayers.Add(stuck), 0);
        m_Manager.RebuildLayerGroupInfo();
        m_Undo.m_aRecords.clear();
        m_Backbone.m_aRequests.clear();
        ASSERT_EQ(m_Host.Prepare(0, 0, 0), 0);
        m_Host.Run([](int32_t, int32_t, uint32_t) { return 0xFF0000FFu; });
        // A hidden layer's failure to load does not matter; a shown one's code is passed on.
        EXPECT_EQ(m_Host.Finish(0, 0), shown ? 16 : 0);
        EXPECT_EQ(Cells(0)[0], Describe(Cell(0xFFFF0000u))) << shown;
        EXPECT_EQ(UndoNames().size(), 3u) << shown;
        // The load error comes before both notices, so neither the modified nor the refresh
        // request is sent.
        EXPECT_EQ(BackboneNotices().size(), shown ? 0u : 2u) << shown;
        // Removed so that the next round again finds two layers and adds its own at index 2.
        m_Manager.DeleteLayerNoUndo(2);
    }
}

} // namespace layermanagerfiltercommandstest
