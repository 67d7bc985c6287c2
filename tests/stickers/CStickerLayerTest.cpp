/*
 * Tests a sticker layer by comparing its paint cells, bit for bit, with cells composited afresh
 * from the same sticker values. The fixture joins a canvas, a layer manager, a sticker manager and
 * a working undo manager to a fake backbone, and starts a test with a sheet of four stickers and
 * one empty 96 × 96 layer. Tests edit the layer by direct calls or by messages, then read it back
 * as a list of sticker numbers and as packed cells. Direct deletes, updates and moves are followed
 * by a render of the changed region; adds, eraser dabs and the messages used here need no such
 * call.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <random>

#include "AppDouble.h"
#include "CFakeBackbone.h"
#include "CFakeCanvas.h"
#include "CFakeRenderer.h"
#include "CImNav.h"
#include "CLayerManager.h"
#include "CPaintCellNav.h"
#include "CPoolForTest.h"
#include "CQK3ProjectIOFace.h"
#include "CRecordingModule.h"
#include "CRegion.h"
#include "CStickerInstanceProp.h"
#include "CStickerLayer.h"
#include "CStickerManager.h"
#include "CStickerSheet.h"
#include "CTempFolder.h"
#include "CVTLBackdropFace.h"
#include "CVTLUndoManager.h"
#include "MessageIds.h"
#include "StickerTestSupport.h"
#include "gCFolderRef.h"
#include "gCMaths.h"

using namespace stickertest;

namespace
{
// Layers, canvas and undo manager share this one side, so the maps of two layers have the same
// extent and their packed cells compare as plain vectors.
constexpr int32_t kSide = 96;

// Sheets of half-transparent stickers of different colours and sizes, so
// that stacking order shows in every overlap.
std::unique_ptr<CStickerSheet> Sheet(long count, uint8_t idByte)
{
    auto sheet = std::make_unique<CStickerSheet>();
    // Sheets made with different first bytes get different IDs, which keeps a replacement sheet
    // apart from the one it replaces.
    std::memset(sheet->m_aID, 0x44, 16);
    sheet->m_aID[0] = idByte;
    for (long k = 0; k < count; ++k)
    {
        // Sizes run 12 × 20, 17 × 18, 22 × 16, 27 × 14 for the first four stickers. The height
        // falls by 2 each time, so it would reach zero at k = 10.
        const int32_t w = 12 + int32_t(k) * 5, h = 20 - int32_t(k) * 2;
        // Alpha starts at 0x90 and grows by 0x18: sticker 3 gets 0x90 + 0x48 = 0xD8. It still fits
        // its byte at k = 4 (0xF0); at k = 5 the sum is 0x108 and the shift would drop the top
        // bit, leaving a nearly clear sticker.
        const uint32_t colour = ((0x90u + uint32_t(k) * 0x18u) << 24) |
                                ((uint32_t(k) * 0x3C1F77u + 0x204080u) & 0xFFFFFFu);
        EXPECT_EQ(sheet->SetImage(k, 0, Colour(w, h, colour)), 0);
        sheet->m_nLargestWidth = std::max(sheet->m_nLargestWidth, w);
        sheet->m_nLargestHeight = std::max(sheet->m_nLargestHeight, h);
    }
    // The sheet's size is a single row of slots as wide as the widest sticker, so four stickers
    // give 4 × 27 = 108 by 20.
    sheet->m_ptSize = gCPoint(sheet->m_nLargestWidth * int32_t(count), sheet->m_nLargestHeight);
    sheet->m_fLoaded = 1;
    return sheet;
}

// Reads the map row by row and packs each cell into one number, colour in the low 32 bits and
// second word in the high 32. A missing cell gives 0, so it compares equal to a cell whose two
// words are both zero.
std::vector<uint64_t> Cells(CPaintCellMap& map)
{
    std::vector<uint64_t> out;
    CPaintCellNav nav(&map, nullptr);
    for (int32_t y = 0; y < map.Height(); ++y)
        for (int32_t x = 0; x < map.Width(); ++x)
        {
            const CPaintCell* cell = nav.GetRandomCell(x, y);
            out.push_back(
                cell ? uint64_t(cell->m_pxColour.Value()) | uint64_t(cell->SecondWord()) << 32 : 0);
        }
    return out;
}

// Holds the objects a layer reaches through the backbone, and the helpers that add stickers and
// recomposite them. Index 0 in a layer's list is the lowest sticker; the highest index lies on
// top.
class StickerLayerTest : public CStickerTestBase
{
protected:
    void SetUp() override
    {
        CStickerTestBase::SetUp();
        // The sine and cosine table is prepared before a test can build a sticker at an angle.
        InitSinCosLut();
        gCFolderRef folder;
        ASSERT_EQ(folder.SetReference(CTempFolder::Text(m_Root + "/")), 0);
        // The backbone and canvas hold plain pointers to the fixture's members, so these members
        // must stay alive while a layer is being edited.
        m_Backbone.m_ScratchDirectory = folder;
        m_Backbone.m_pRenderer = &m_Renderer;
        m_Backbone.m_pCanvas = &m_Canvas;
        m_Backbone.m_pUndo = m_pUndo.get();
        m_Backbone.m_pStickerManager = &m_Manager;
        m_Canvas.m_pLayerManager = &m_Layers;
        m_Canvas.m_pBackdrop = &m_Backdrop;
        m_Canvas.m_nWidth = m_Canvas.m_nHeight = kSide;
        m_pSheet = Sheet(4, 1);
        m_pLayer = AddLayer();
        // This comes last because the undo manager is handed the canvas, whose size, layer manager
        // and first layer are in place by now.
        ASSERT_EQ(m_pUndo->Initialise(kSide, kSide, &m_Canvas), 0);
    }
    void TearDown() override
    {
        // The undo manager goes first, while the canvas and layers it was set up with still exist;
        // those are members and live on until the fixture itself is destroyed.
        m_pUndo.reset();
        CStickerTestBase::TearDown();
    }

    CStickerLayer* AddLayer()
    {
        auto* layer = new CStickerLayer;
        EXPECT_EQ(layer->SetSize(kSide, kSide), 0);
        EXPECT_EQ(m_Layers.m_aLayers.Add(layer), 0);
        // The canvas keeps its own layer count, so it has to be brought into step with the list
        // after each layer added.
        m_Canvas.m_nLayerCount = m_Layers.m_aLayers.GetSize();
        return layer;
    }

    // Angles are in turns, so 0.25 is a quarter turn. The size and the shadow blur are fixed,
    // which leaves sticker number, place and angle as what tells two stickers apart.
    CStickerInstanceVariationParam Values(long sticker, float x, float y, float angle = 0.0f)
    {
        CStickerInstanceVariationParam v;
        // The sheet is borrowed. Once a test has released m_pSheet this is null, and the test must
        // put the pooled sheet into the values itself.
        v.m_pSheet = m_pSheet.get();
        v.m_nSticker = int32_t(sticker);
        v.m_ptOrigin = gCRPoint(x, y);
        v.m_rSize = 30.0f;
        v.m_rAngle = angle;
        v.m_rShadowBlur = 2.0f;
        return v;
    }
    // With undo left at 0 the add is mere preparation and leaves no undo step. A failed ASSERT
    // here returns from this helper alone; the calling test runs on.
    void Add(CStickerLayer& layer, const CStickerInstanceVariationParam& v, long undo = 0)
    {
        gCRect bounds;
        ASSERT_EQ(layer.AddStickerInstance(v, bounds, undo), 0);
    }
    // The cells a fresh layer holding the same values composites.
    std::vector<uint64_t> Fresh(CStickerLayer& layer)
    {
        // The instances are built from the values alone and composited in one rebuild, without
        // going through the edit calls. A mistake in how an edit repaints its region therefore
        // shows as a difference from this map.
        CStickerLayer fresh;
        EXPECT_EQ(fresh.SetSize(kSide, kSide), 0);
        for (long i = 0; i < layer.StickerInstanceCount(); ++i)
        {
            CStickerInstance instance;
            // The limit is the whole layer, and it is set before the values are applied to the
            // instance.
            instance.m_rcLimit = gCRect(0, 0, kSide, kSide);
            EXPECT_EQ(instance.SetInstanceVariation(*layer.StickerVariation(i), 1, 1), 0);
            // The order of the source layer is kept, because it decides how half-transparent
            // overlaps mix.
            fresh.m_aInstances.push_back(std::move(instance));
        }
        EXPECT_EQ(fresh.RebuildLayer(nullptr), 0);
        return Cells(fresh.PaintCellMap());
    }
    // Gives the sticker numbers from bottom to top. Removed, replaced and restacked stickers all
    // show here, but a change of place or size does not.
    static std::vector<int32_t> Stickers(const CStickerLayer& layer)
    {
        std::vector<int32_t> out;
        for (long i = 0; i < layer.StickerInstanceCount(); ++i)
            out.push_back(layer.StickerVariation(i)->m_nSticker);
        return out;
    }

    // Members are built in this order and destroyed in reverse, so each installer comes after the
    // module it installs and is gone before that module is.
    CAppDouble m_App;
    CRecordingModule m_UI;
    CScopedUIModule m_InstallUI{&m_UI};
    CFakeBackbone m_Backbone;
    CScopedBackboneModule m_InstallBackbone{&m_Backbone};
    CFakeRenderer m_Renderer;
    CFakeCanvas m_Canvas;
    CVTLBackdropFace m_Backdrop;
    CLayerManager m_Layers;
    CStickerManager m_Manager;
    std::unique_ptr<CVTLUndoManager> m_pUndo = std::make_unique<CVTLUndoManager>();
    std::unique_ptr<CStickerSheet> m_pSheet;
    CStickerLayer* m_pLayer = nullptr;
};

// Tries an add, a delete, an update and an eraser dab under each of two locks, and expects one
// notice per call with list and cells unchanged.
TEST_F(StickerLayerTest, ALockedLayerRefusesEveryEditAndChangesNothing)
{
    Add(*m_pLayer, Values(0, 40, 40));
    const std::vector<uint64_t> before = Cells(m_pLayer->PaintCellMap());
    for (int lock = 0; lock < 2; ++lock)
    {
        // The first pass sets the full lock alone and the second the pixel lock alone, so each is
        // shown to be enough by itself.
        m_pLayer->SetLayerLockAll(lock == 0);
        m_pLayer->SetPreservePixels(lock == 1);
        // Notices from the first pass are still counted in the second, so the check compares with
        // the count at the start of the pass.
        const long notices = m_UI.CountOf(msgLayerLocked);
        gCRect bounds;
        CRegion region;
        (void)m_pLayer->AddStickerInstance(Values(1, 20, 20), bounds, 1);
        (void)m_pLayer->DeleteStickerInstance(0, bounds, 1);
        (void)m_pLayer->UpdateStickerInstance(Values(2, 50, 50), 0, region, 1);
        (void)m_pLayer->DoEraserDab(gCRPoint(40, 40), 5, 0, 1, bounds);
        EXPECT_EQ(m_UI.CountOf(msgLayerLocked), notices + 4);
        EXPECT_EQ(Stickers(*m_pLayer), std::vector<int32_t>{0});
        EXPECT_TRUE(Cells(m_pLayer->PaintCellMap()) == before);
    }
}

TEST_F(StickerLayerTest, AnInstanceThatCannotBeBuiltNeverJoinsTheList)
{
    Add(*m_pLayer, Values(0, 40, 40));
    const std::vector<uint64_t> before = Cells(m_pLayer->PaintCellMap());
    // A relief map that came after the reduced copies were made: drawn
    // small, it has no reduced copy to read.
    ASSERT_EQ(m_pSheet->Sticker(1)->PrepareHelperMaps(), 0);
    // The map has the size of sticker 1: 12 + 5 = 17 wide and 20 - 2 = 18 high.
    ASSERT_EQ(m_pSheet->SetImage(1, 1, Grey(17, 18, 40)), 0);
    CStickerInstanceVariationParam v = Values(1, 60, 60);
    v.m_rSize = 4.0f;
    gCRect bounds;
    EXPECT_EQ(m_pLayer->AddStickerInstance(v, bounds, 1), 25);
    EXPECT_EQ(Stickers(*m_pLayer), std::vector<int32_t>{0});
    EXPECT_TRUE(Cells(m_pLayer->PaintCellMap()) == before);
    // The failed add asked for undo, and the earlier one did not. Anything to undo here would be a
    // step left behind by the failure.
    EXPECT_EQ(m_pUndo->CanUndo(), 0);
}

// Makes 60 random inserts, deletes, updates and moves, and after each one compares the cells with
// a fresh composite. Checking at each step names the first edit that goes wrong, before later ones
// can cover it up.
TEST_F(StickerLayerTest, CellsAlwaysEqualAFreshCompositeOfTheInstances)
{
    // The fixed seed gives the same run of numbers each time, so a failing step can be repeated.
    std::mt19937 random(20261215);
    // Returns a number from 0 to n - 1. n must be at least 1, since the remainder by zero is
    // undefined.
    const auto pick = [&](long n) { return long(random() % uint32_t(n)); };
    for (int step = 0; step < 60; ++step)
    {
        const long count = m_pLayer->StickerInstanceCount();
        // Below two instances the step is an insert, so the first two steps fill the empty layer.
        // The other edits can then pick from a list that is not empty, and a move has two places
        // to choose from.
        const long op = count < 2 ? 0 : pick(4);
        CRegion region;
        if (op == 0)
        {
            gCRect bounds;
            // The position runs from 0 to count, one past the last index, so inserts at the
            // bottom, in the middle and on top can all occur. Angles are eighths of a turn. The
            // region stays empty because an insert repaints by itself.
            ASSERT_EQ(
                m_pLayer->InsertStickerInstance(
                    Values(pick(4), float(pick(kSide)), float(pick(kSide)), float(pick(8)) / 8.0f),
                    pick(count + 1), bounds, 0),
                0);
        }
        else if (op == 1)
        {
            gCRect bounds;
            // The deleted instance is gone after the call, so its bounds come back through the
            // argument and become the region to repaint.
            ASSERT_EQ(m_pLayer->DeleteStickerInstance(pick(count), bounds, 0), 0);
            ASSERT_EQ(region.AddRect(bounds), 0);
        }
        else if (op == 2)
            ASSERT_EQ(m_pLayer->UpdateStickerInstance(
                          Values(pick(4), float(pick(kSide)), float(pick(kSide))), pick(count),
                          region, 0),
                      0);
        else
        {
            const long from = pick(count), to = pick(count);
            // The bounds are taken before the move, since index `from` may belong to another
            // sticker afterwards. They are region enough: a change of order can alter only cells
            // that the moved sticker covers.
            ASSERT_EQ(region.AddRect(m_pLayer->m_aInstances[size_t(from)].m_rcBounds), 0);
            m_pLayer->MoveStickerInstance(from, to);
        }
        if (!region.IsEmpty())
        {
            ASSERT_EQ(m_pLayer->RenderChangedStickerRegion(region, nullptr), 0);
        }
        ASSERT_TRUE(Cells(m_pLayer->PaintCellMap()) == Fresh(*m_pLayer))
            << "step " << step << " op " << op;
    }
}

TEST_F(StickerLayerTest, DeletingTheLowerOfTwoOverlappingStickersKeepsTheUpperWhole)
{
    Add(*m_pLayer, Values(1, 40, 40));
    Add(*m_pLayer, Values(2, 45, 42));
    gCRect bounds;
    ASSERT_EQ(m_pLayer->DeleteStickerInstance(0, bounds, 0), 0);
    // Repainting is limited to the deleted sticker's bounds, yet the upper sticker crosses them.
    // Its part inside has to be drawn again from the list, or clearing the area would cut a hole
    // in it.
    ASSERT_EQ(m_pLayer->RenderChangedStickerRegion(CRegion(bounds), nullptr), 0);
    // This layer has never held the lower sticker, so comparing the two maps also finds traces of
    // it outside the repainted bounds.
    CStickerLayer alone;
    ASSERT_EQ(alone.SetSize(kSide, kSide), 0);
    Add(alone, Values(2, 45, 42));
    EXPECT_TRUE(Cells(m_pLayer->PaintCellMap()) == Cells(alone.PaintCellMap()));
}

TEST_F(StickerLayerTest, TheEraserTakesTheTopStickerAndMoreWithPressureOnTheActiveLayerOnly)
{
    // The three stickers lie one pixel apart under the dab. No pressure takes sticker 2 from the
    // top, 0.02 takes two stickers and full pressure takes all three. The last case makes another
    // layer active and gets result 6 with the list intact.
    const struct
    {
        float pressure;
        long active;
        long result;
        std::vector<int32_t> left;
    } cases[] = {
        {0.0f, 0, 0, {0, 1}}, {0.02f, 0, 0, {0}}, {1.0f, 0, 0, {}}, {1.0f, 1, 6, {0, 1, 2}}};
    for (const auto& c : cases)
    {
        // This empties the list without repainting. The stickers are then added at the same places
        // as before, so the areas they repaint cover what the previous case left; the comparison
        // with a fresh composite would show a leftover.
        m_pLayer->m_aInstances.clear();
        for (long k = 0; k < 3; ++k)
            Add(*m_pLayer, Values(k, 40 + float(k), 40));
        m_Canvas.m_nActiveLayer = c.active;
        gCRect changed;
        EXPECT_EQ(m_pLayer->DoEraserDab(gCRPoint(41, 40), 3, 0, c.pressure, changed), c.result);
        EXPECT_EQ(Stickers(*m_pLayer), c.left) << c.pressure;
        EXPECT_TRUE(Cells(m_pLayer->PaintCellMap()) == Fresh(*m_pLayer)) << c.pressure;
    }
}

TEST_F(StickerLayerTest, PropertiesReadAndApplyWithTheNewPositionClamped)
{
    for (long k = 0; k < 3; ++k)
        Add(*m_pLayer, Values(k, 30 + 10 * float(k), 40));
    CStickerInstanceProp prop;
    prop.m_nLayerIndex = 0;
    prop.m_nInstanceIndex = 0;
    // The two indices choose the sticker. With 0 as the last argument the call fills the record
    // from the layer; with 1 it applies the record.
    ASSERT_EQ(m_pLayer->StickerProperties(prop, 0), 0);
    EXPECT_EQ(prop.m_ptOrigin.x, 30.0f);
    EXPECT_EQ(prop.m_nNewPosition, 0);
    EXPECT_EQ(prop.m_pSheet, m_pSheet.get());
    // With three stickers the highest position is 2, so 99 is cut to 2. Sticker 0 moves from the
    // bottom to the top and the order 0, 1, 2 becomes 1, 2, 0.
    prop.m_nNewPosition = 99;
    prop.m_rOpacity = 0.5f;
    ASSERT_EQ(
        m_pLayer->ProcessData(0xFF0010F5, nullptr, int64_t(reinterpret_cast<intptr_t>(&prop)), 1),
        0);
    // The message writes back into the record. Both fields now name the sticker's new place, so
    // the same record can be used for a further edit.
    EXPECT_EQ(prop.m_nNewPosition, 2);
    EXPECT_EQ(prop.m_nInstanceIndex, 2);
    EXPECT_EQ(Stickers(*m_pLayer), (std::vector<int32_t>{1, 2, 0}));
    EXPECT_EQ(m_pLayer->StickerVariation(2)->m_rOpacity, 0.5f);
    EXPECT_TRUE(Cells(m_pLayer->PaintCellMap()) == Fresh(*m_pLayer));
}

// Swaps the sheet of four for one of two. Stickers 0 and 1 stay and take the new images, while 2
// and 3 have no image there and leave the list.
TEST_F(StickerLayerTest, AReplacementSheetKeepsTheStickersItHasAndRedrawsTheirPlace)
{
    for (long k = 0; k < 4; ++k)
        Add(*m_pLayer, Values(k, 20 + 15 * float(k), 40));
    auto smaller = Sheet(2, 9);
    // The replacement's stickers look different: the old pixels must go.
    smaller->Sticker(0)->Reset();
    ASSERT_EQ(smaller->SetImage(0, 0, Colour(8, 8, 0xFF00FF00u)), 0);
    // The old sheet goes in the pointer argument and its replacement in the integer one.
    ASSERT_EQ(m_pLayer->ProcessData(0xFF0010FC, m_pSheet.get(),
                                    int64_t(reinterpret_cast<intptr_t>(smaller.get())), 1),
              0);
    EXPECT_EQ(Stickers(*m_pLayer), (std::vector<int32_t>{0, 1}));
    EXPECT_EQ(m_pLayer->StickerVariation(0)->m_pSheet, smaller.get());
    EXPECT_TRUE(Cells(m_pLayer->PaintCellMap()) == Fresh(*m_pLayer));
}

// Runs four edits one after another, and undoes and redoes each one twice while comparing list and
// cells with copies taken before and after it.
TEST_F(StickerLayerTest, UndoAndRedoOfEveryEditRestoreTheCellsBitForBit)
{
    Add(*m_pLayer, Values(0, 40, 40), 1);
    Add(*m_pLayer, Values(1, 44, 44), 1);
    struct SStep
    {
        // The name goes into the trace, so a failure in the shared loop tells which edit it
        // belongs to.
        const char* what;
        std::function<void()> edit;
    };
    // Each round ends with a redo, so an edit starts from the result of the one before. From 0, 1
    // the list becomes 0, 1, 2 after the add, 1, 2 after the delete, 3, 2 after the change and 2,
    // 3 after the restack.
    const SStep steps[] = {
        {"add", [&] { Add(*m_pLayer, Values(2, 48, 40), 1); }},
        {"delete",
         [&]
         {
             CStickerInstanceProp prop;
             prop.m_nLayerIndex = 0;
             prop.m_nInstanceIndex = 0;
             ASSERT_EQ(m_pLayer->ProcessData(0xFF0010F6, nullptr,
                                             int64_t(reinterpret_cast<intptr_t>(&prop)), 1),
                       0);
         }},
        {"change",
         [&]
         {
             CRegion region;
             // The update only gathers the changed region; the cells follow with the render call,
             // which must come before the state after the edit is read.
             ASSERT_EQ(m_pLayer->UpdateStickerInstance(Values(3, 30, 50, 0.25f), 0, region, 1), 0);
             ASSERT_EQ(m_pLayer->RenderChangedStickerRegion(region, nullptr), 0);
         }},
        {"restack",
         [&]
         {
             CStickerInstanceProp prop;
             prop.m_nLayerIndex = 0;
             prop.m_nInstanceIndex = 0;
             ASSERT_EQ(m_pLayer->StickerProperties(prop, 0), 0);
             prop.m_nNewPosition = 1;
             ASSERT_EQ(m_pLayer->StickerProperties(prop, 1), 0);
         }},
    };
    for (const SStep& step : steps)
    {
        SCOPED_TRACE(step.what);
        const std::vector<uint64_t> before = Cells(m_pLayer->PaintCellMap());
        const std::vector<int32_t> listBefore = Stickers(*m_pLayer);
        step.edit();
        const std::vector<uint64_t> after = Cells(m_pLayer->PaintCellMap());
        const std::vector<int32_t> listAfter = Stickers(*m_pLayer);
        // An edit that left the cells alone would let the checks below pass without proving
        // anything. For the restack this means that its two stickers must overlap.
        ASSERT_FALSE(after == before);
        // The second round shows that undoing and redoing once leaves the step usable.
        for (int round = 0; round < 2; ++round)
        {
            ASSERT_EQ(m_pUndo->DoUndoRedo(1), 0);
            EXPECT_EQ(Stickers(*m_pLayer), listBefore);
            EXPECT_TRUE(Cells(m_pLayer->PaintCellMap()) == before);
            ASSERT_EQ(m_pUndo->DoUndoRedo(0), 0);
            EXPECT_EQ(Stickers(*m_pLayer), listAfter);
            EXPECT_TRUE(Cells(m_pLayer->PaintCellMap()) == after);
        }
    }
}

TEST_F(StickerLayerTest, LayersAreSavedAndReadBackWithTheirInstancesCellsAndSheets)
{
    // From here the raw pointer is the way to the sheet: m_pSheet is null, so the values made
    // below get their sheet set by hand.
    CStickerSheet* pooled = m_pSheet.release();
    ASSERT_EQ(m_Manager.AddStickerSheetToDocumentPool(pooled), 0);
    CStickerLayer* empty = AddLayer();
    // Paint of its own on the empty one.
    {
        CPaintCellNav nav(&empty->PaintCellMap(), nullptr);
        CPaintCell cell;
        cell.m_pxColour = 0xFF123456u;
        nav.SetRandomCell(7, 9, &cell);
    }
    for (long k = 0; k < 5; ++k)
    {
        // Five instances on four stickers: the fifth uses sticker 0 again, with another place and
        // angle, so instances must be told apart by their own values.
        CStickerInstanceVariationParam v =
            Values(k % 4, 15 + 15 * float(k), 30 + 5 * float(k), 0.1f * float(k));
        v.m_pSheet = pooled;
        Add(*m_pLayer, v);
    }
    gCMemFile pool, first, second;
    ASSERT_EQ(m_Manager.SaveData(pool), 0);
    ASSERT_EQ(m_pLayer->SaveLayerData(&first, 1, 0, nullptr, nullptr), 0);
    ASSERT_EQ(empty->SaveLayerData(&second, 1, 0, nullptr, nullptr), 0);
    // No instances, no instance item.
    const std::vector<uint8_t> emptyBytes = Bytes(second);
    const uint8_t tag[4] = {0x81, 0x3C, 0x00, 0xFF};
    // std::search returns the end when the four bytes occur nowhere in the saved layer.
    EXPECT_EQ(std::search(emptyBytes.begin(), emptyBytes.end(), tag, tag + 4), emptyBytes.end());

    // The load scale is a static member, shared beyond this test, so the old value is kept and put
    // back after the loop.
    const float savedScale = CQK3ProjectIOFace::m_rScriptLoadScale;
    for (float loadScale : {1.0f, 0.5f})
    {
        SCOPED_TRACE(loadScale);
        CQK3ProjectIOFace::m_rScriptLoadScale = loadScale;
        // A new manager starts each pass, so the instances read below must find the sheet that was
        // loaded from the file, not the one still held by m_Manager.
        CStickerManager manager;
        m_Backbone.m_pStickerManager = &manager;
        // The position skips 12 bytes and the length passed to LoadData leaves out the same 12, so
        // the two must change together.
        ASSERT_EQ(pool.SetFilePos(12), 0);
        // The pool is read before the layers, because the instances that are read must point to a
        // sheet of this manager.
        ASSERT_EQ(manager.LoadData(pool, pool.Length() - 12), 0);
        ASSERT_EQ(manager.PoolCount(), 1);
        CStickerLayer read, readEmpty;
        ASSERT_EQ(read.SetSize(kSide, kSide), 0);
        ASSERT_EQ(readEmpty.SetSize(kSide, kSide), 0);
        {
            CPaintCellNav nav(&readEmpty.PaintCellMap(), nullptr);
            CPaintCell cell;
            // This is the cell painted on the saved empty layer, set here by hand. Equal maps
            // after the load show that it was neither cleared nor joined by others.
            cell.m_pxColour = 0xFF123456u;
            nav.SetRandomCell(7, 9, &cell);
        }
        ASSERT_EQ(first.SetFilePos(0), 0);
        ASSERT_EQ(read.LoadLayerData(&first, first.Length(), nullptr), 0);
        ASSERT_EQ(second.SetFilePos(0), 0);
        ASSERT_EQ(readEmpty.LoadLayerData(&second, second.Length(), nullptr), 0);
        EXPECT_EQ(readEmpty.StickerInstanceCount(), 0);
        // Without instances the reader leaves the cells it has alone.
        EXPECT_TRUE(Cells(readEmpty.PaintCellMap()) == Cells(empty->PaintCellMap()));
        ASSERT_EQ(read.StickerInstanceCount(), 5);
        for (long i = 0; i < 5; ++i)
        {
            // Just two fields may differ from the original: the sheet pointer, and the size, which
            // the scale takes from 30 to 15 at 0.5. The byte compare covers the whole struct, so a
            // field added later is checked too.
            CStickerInstanceVariationParam want = *m_pLayer->StickerVariation(i);
            want.m_pSheet = manager.StickerSheetInDocument(0);
            want.m_rSize *= loadScale;
            EXPECT_EQ(std::memcmp(&want, read.StickerVariation(i), sizeof(want)), 0) << i;
        }
        // At full scale the cells must match the saved layer's. At half scale the stickers are
        // smaller, so the layer is compared with a fresh composite of what it read.
        if (loadScale == 1.0f)
            EXPECT_TRUE(Cells(read.PaintCellMap()) == Cells(m_pLayer->PaintCellMap()));
        else
            EXPECT_TRUE(Cells(read.PaintCellMap()) == Fresh(read));
        // Restored before this pass's manager goes out of scope, so the backbone is not left
        // pointing to it.
        m_Backbone.m_pStickerManager = &m_Manager;
    }
    CQK3ProjectIOFace::m_rScriptLoadScale = savedScale;
}

TEST_F(StickerLayerTest, BadInstanceItemsAreRefusedAndKeepWhatWasRead)
{
    CStickerSheet* pooled = m_pSheet.release();
    ASSERT_EQ(m_Manager.AddStickerSheetToDocumentPool(pooled), 0);
    CStickerInstance good;
    good.m_Variation = Values(1, 40, 40);
    good.m_Variation.m_pSheet = pooled;
    gCMemFile goodFile;
    ASSERT_EQ(good.SaveData(goodFile), 0);
    const std::vector<uint8_t> goodItems = Bytes(goodFile);
    // Builds a payload whose first item is good and whose second has the given tag and stated
    // length. The stated length may disagree with the bytes that follow, as in the cases one byte
    // too long and below zero.
    const auto block = [&](uint32_t secondTag, int64_t secondLength)
    {
        std::vector<uint8_t> payload;
        Item(payload, CStickerLayer::kTagInstance, goodItems);
        Item(payload, secondTag, goodItems, secondLength);
        return payload;
    };
    const struct
    {
        const char* what;
        std::vector<uint8_t> payload;
        long result;
        // A bad second item ends the reading with 16, but the good one before it stays, so one
        // instance is kept.
        long kept;
    } cases[] = {
        {"two good ones", block(CStickerLayer::kTagInstance, int64_t(goodItems.size())), 0, 2},
        {"a foreign item", block(0xFF003C99u, int64_t(goodItems.size())), 16, 1},
        {"an item too long", block(CStickerLayer::kTagInstance, int64_t(goodItems.size()) + 1), 16,
         1},
        {"a negative item", block(CStickerLayer::kTagInstance, -4), 16, 1},
    };
    for (const auto& c : cases)
    {
        CStickerLayer layer;
        ASSERT_EQ(layer.SetSize(kSide, kSide), 0);
        gCMemFile file;
        Fill(file, c.payload);
        int64_t length = int64_t(c.payload.size());
        EXPECT_EQ(
            layer.ParseLoadLayerDataBlock(&file, CStickerLayer::kTagInstances, length, nullptr),
            c.result)
            << c.what;
        EXPECT_EQ(layer.StickerInstanceCount(), c.kept) << c.what;
        // The cells must match the instances kept even when the block was refused partway.
        EXPECT_TRUE(Cells(layer.PaintCellMap()) == Fresh(layer)) << c.what;
    }
}

TEST_F(StickerLayerTest, AOneStickerLayerShowsThatStickerFittedAsItsThumbnail)
{
    ASSERT_EQ(m_pLayer->SetThumbnailSize(40, 40), 0);
    CStickerInstanceVariationParam v = Values(3, 50, 50);
    // Without a shadow the alpha at the middle of the thumbnail is the sticker's own, which the
    // check below relies on.
    v.m_pxShadowColour = 0;
    Add(*m_pLayer, v);
    ASSERT_EQ(m_pLayer->UpdateThumbnailImage(gCRect(0, 0, 40, 40), gCRPoint(kSide, kSide), nullptr,
                                             nullptr),
              0);
    const CStickerInstance& only = m_pLayer->m_aInstances[0];
    // Only the width and height of the bounds count here: the sticker's place on the layer has no
    // part in the thumbnail.
    const gCRect fitted = gCRect::FitInside(
        gCRect(0, 0, only.m_rcBounds.Width(), only.m_rcBounds.Height()), gCRect(0, 0, 40, 40));
    const std::vector<uint32_t> pixels = Pixels(&m_pLayer->Thumbnail());
    // The sticker fills the fitted part; outside it the thumbnail is clear.
    EXPECT_EQ(pixels[size_t((fitted.top + fitted.Height() / 2) * 40 + fitted.left +
                            fitted.Width() / 2)] >>
                  24,
              (0x90u + 3 * 0x18u));
    // The corner pixel lies outside the sticker only if the fit leaves a strip above it.
    if (fitted.top > 0)
    {
        EXPECT_EQ(pixels[0], 0u);
    }
    // Making the thumbnail has to leave the built image in its compressed form.
    EXPECT_TRUE(only.m_imBuilt->IsCompressed());
}

TEST_F(StickerLayerTest, CompositesAndRebuildsGiveTheSameCellsOnAnyNumberOfWorkers)
{
    // Filled by the first pass, which runs with the switch off; the later passes are compared with
    // it.
    std::vector<uint64_t> first;
    const struct
    {
        long processors, enabled;
    } settings[] = {{4, 0}, {1, 1}, {2, 1}, {3, 1}, {8, 1}};
    for (const auto& s : settings)
    {
        // Declared before the layer, so this pool setting is in force for the layer's whole life,
        // including the adds and the rebuild in Fresh.
        CPoolForTest pool(s.processors, s.enabled);
        CStickerLayer layer;
        ASSERT_EQ(layer.SetSize(kSide, kSide), 0);
        // The stickers overlap their neighbours at different angles, so work done in another order
        // would show in the mixed colours.
        for (long k = 0; k < 6; ++k)
            Add(layer, Values(k % 4, 20 + 11 * float(k), 30 + 7 * float(k), 0.07f * float(k)));
        const std::vector<uint64_t> cells = Cells(layer.PaintCellMap());
        EXPECT_TRUE(Fresh(layer) == cells);
        if (first.empty())
            first = cells;
        EXPECT_TRUE(cells == first) << s.processors << " processors, switch " << s.enabled;
    }
}
} // namespace
