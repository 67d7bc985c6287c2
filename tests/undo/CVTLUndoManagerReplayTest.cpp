/*
 * Replays undo records into a document and checks that a step swaps: the state saved in the record
 * goes back into the layer, paper, selection or sticker list, and the state it replaces is kept
 * for the opposite step. Open makes the document and an empty log, a test makes a recorded change,
 * then DoUndoRedo(1) undoes it and DoUndoRedo(0) redoes it. The fixture's canvas and layer manager
 * live through the whole test, so tests with several cases delete the old layers and empty the
 * list before they build the next document.
 */
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "AppDouble.h"
#include "CCanvasInfo.h"
#include "CColouredPaperInfo.h"
#include "CFakeBackbone.h"
#include "CFakeCanvas.h"
#include "CFakeSelectionUtils.h"
#include "CFakeStickerLayer.h"
#include "CFakeTextLayer.h"
#include "CImNav16.h"
#include "CImNav8.h"
#include "CImage16.h"
#include "CImage8.h"
#include "CLayer.h"
#include "CLayerManager.h"
#include "CLayerNavs.h"
#include "CPaintCell.h"
#include "CPaintCellMap.h"
#include "CPaintCellNav.h"
#include "CRecordingModule.h"
#include "CTempFolder.h"
#include "CVTLBackdropFace.h"
#include "CVTLUndoManager.h"
#include "MessageIds.h"
#include "UndoTestSupport.h"
#include "gCFileIO.h"
#include "gCFolderRef.h"
#include "gCProgress.h"

namespace
{
using UndoTest::Paint;
using UndoTest::Pattern;
using UndoTest::Show;

// Every cell of the area shows the seed's pattern (-1: empty cells).
void ExpectCells(CPaintCellMap& map, const gCRect& area, int32_t seed)
{
    // A place without a tile gives no cell and counts as empty, so seed -1 accepts both a missing
    // tile and a tile of zero cells; a test that cares which it is asks the map for the tile.
    CPaintCellNav nav(&map, nullptr);
    for (int32_t y = area.top; y < area.bottom; ++y)
        for (int32_t x = area.left; x < area.right; ++x)
        {
            const CPaintCell* cell = nav.GetRandomCell(x, y);
            const CPaintCell have = cell ? *cell : CPaintCell{};
            const CPaintCell want = seed < 0 ? CPaintCell{} : Pattern(x, y, seed);
            ASSERT_EQ(Show(have), Show(want)) << "cell " << x << "," << y;
        }
}

// A hub target counting the progress displays that open.
class CProgressRecorder : public gCCmdTarget
{
public:
    long Message(uint32_t id, void*, uint64_t) override
    {
        if (id == gCProgress::kOpen)
            ++m_nOpened;
        return 0;
    }
    long m_nOpened = 0;
};

class ReplayTest : public ::testing::Test
{
protected:
    ReplayTest()
    {
        gCFolderRef folder;
        EXPECT_EQ(folder.SetReference(CTempFolder::Text(m_Folder.Native("scratch"))), 0);
        m_Backbone.m_ScratchDirectory = folder;
        m_Backbone.m_pUndo = m_pUndo.get();
        m_Backbone.m_pCanvas = &m_Canvas;
        m_Canvas.m_pLayerManager = &m_Manager;
        m_Canvas.m_pBackdrop = &m_Backdrop;
        EXPECT_EQ(m_App.AddMessageTarget(&m_Progress), 0);
    }

    // A document of that size whose layer 0 is a paint layer painted with
    // seed 0 (or left bare).
    CLayer& Open(int32_t width, int32_t height, bool painted = true)
    {
        m_Canvas.m_nWidth = width;
        m_Canvas.m_nHeight = height;
        // The list takes plain pointers and RemoveAll does not delete them, which is why tests
        // delete the layers themselves before they open again. This layer has index 0 only if the
        // list was empty.
        auto* layer = new CLayer;
        EXPECT_EQ(layer->SetSize(width, height), 0);
        EXPECT_EQ(m_Manager.m_aLayers.Add(layer), 0);
        m_Canvas.m_nLayerCount = m_Manager.m_aLayers.GetSize();
        if (painted)
            Paint(layer->PaintCellMap(), gCRect(0, 0, width, height), 0);
        EXPECT_EQ(m_pUndo->Initialise(width, height, &m_Canvas), 0);
        return *layer;
    }

    // A stroke over the area: protected, then painted with the seed.
    void Stroke(CLayer& layer, const gCRect& area, int32_t seed)
    {
        CPaintCellNav nav(&layer.PaintCellMap(), nullptr);
        CLayerNavs navs;
        navs.m_pLayerCells = &nav;
        // The layer's index goes into the record as its value, and replay finds the layer by it.
        // Painting has to wait until the old cells are saved.
        m_pUndo->StartProtect(0, m_Manager.LayerIndex(&layer), 0);
        ASSERT_EQ(m_pUndo->ProtectArea(area, &navs), 0);
        Paint(layer.PaintCellMap(), area, seed);
        ASSERT_EQ(m_pUndo->EndProtect(), 0);
    }

    // The cells of the record's first item as they lie in the undo file
    // (the record starting at `start`).
    CPaintCell FirstItemCell(int64_t start, int32_t x, int32_t y)
    {
        // Reads past the header and the item's column and row: for start 0 and cell 5,3 that is 20
        // + 8 + 53 × 8 = byte 452. The first item must be block 0,0 for x and y to be document
        // places, so both stay below 16. The call moves the undo file's position, so the next
        // replay has to seek for itself.
        CPaintCell cell;
        const int64_t at = start + CVTLUndoManager::kHeaderBytes + 8 + (y * 16 + x) * 8;
        EXPECT_EQ(m_pUndo->m_UndoFile.SetFilePos(at), 0);
        EXPECT_EQ(m_pUndo->m_UndoFile.ReadBlock(&cell, 8), 0);
        return cell;
    }

    long Notices() const { return m_UI.CountOf(msgUndoStateChanged); }

    CTempFolder m_Folder;
    CAppDouble m_App;
    CProgressRecorder m_Progress;
    CRecordingModule m_UI;
    CFakeBackbone m_Backbone;
    CScopedBackboneModule m_BackboneScope{&m_Backbone};
    CScopedUIModule m_UIScope{&m_UI};
    CFakeCanvas m_Canvas;
    CVTLBackdropFace m_Backdrop;
    CLayerManager m_Manager;
    // Declared last and so destroyed first, while the layers, the canvas and the modules it works
    // with still exist.
    std::unique_ptr<CVTLUndoManager> m_pUndo = std::make_unique<CVTLUndoManager>();
};

// Undo and redo use one record in place: a step exchanges the blocks in the file with those of the
// layer, so the record holds the side that is not on show. The stroke reaches columns and rows 0
// to 2, nine blocks, and whole blocks are swapped; cells of column 2 from x 40 on were not painted
// and must look the same on both sides. The second round shows that the exchange loses nothing.
TEST_F(ReplayTest, UndoAndRedoOfAStrokeSwapItsCellsBackAndForth)
{
    CLayer& layer = Open(64, 48);
    const gCRect area(5, 3, 40, 37);
    Stroke(layer, area, 9);
    const int64_t start = 0;
    for (int round = 0; round < 2; ++round)
    {
        SCOPED_TRACE("round " + std::to_string(round));
        EXPECT_EQ(m_pUndo->DoUndoRedo(1), 0);
        ExpectCells(layer.PaintCellMap(), gCRect(0, 0, 64, 48), 0);
        // The record now holds the stroke's cells, ready for redo.
        EXPECT_EQ(Show(FirstItemCell(start, 5, 3)), Show(Pattern(5, 3, 9)));
        EXPECT_EQ(m_pUndo->m_nFilePos, start);

        EXPECT_EQ(m_pUndo->DoUndoRedo(0), 0);
        ExpectCells(layer.PaintCellMap(), area, 9);
        ExpectCells(layer.PaintCellMap(), gCRect(40, 0, 64, 48), 0);
        EXPECT_EQ(Show(FirstItemCell(start, 5, 3)), Show(Pattern(5, 3, 0)));
        EXPECT_EQ(m_pUndo->CanRedo(), 0);
    }
    // The changed blocks were re-rendered with the record's layer active,
    // and the layer's thumbnail was told of it.
    ASSERT_FALSE(m_Canvas.m_aRendered.empty());
    // The right edge is 49, one past m_nMaxX, while the bottom is 48, the height of the document.
    EXPECT_EQ(m_Canvas.m_aRendered.back(), gCRect(0, 0, 49, 48));
    // Blocks 0 to 2 changed; their exclusive right bound widens the columns.
    EXPECT_EQ(m_Canvas.m_nMinX, 0);
    EXPECT_EQ(m_Canvas.m_nMaxX, 48);
    EXPECT_EQ(m_Backbone.CountOf(msgUndoAreaRestored), 4);
    EXPECT_EQ(m_Canvas.m_nRedraws, 4);
}

// A tile left with nothing but empty cells after an undo is dropped, and redo has to create it
// again. The stroke from 140 to 170 lies in the second tile of the second row: 300 cells need
// three tiles of 128 across, so its index is 3 + 1 = 4. Tile 0 keeps its own paint and must stay.
TEST_F(ReplayTest, UndoOverABareAreaLeavesNoTilesAndRedoMakesThemAgain)
{
    CLayer& layer = Open(300, 300, false);
    Paint(layer.PaintCellMap(), gCRect(0, 0, 10, 10), 0); // tile 0 holds paint of its own
    const gCRect area(140, 140, 170, 160);
    Stroke(layer, area, 4);
    CPaintCellMap& map = layer.PaintCellMap();
    const long bareTile = map.TilesPerRow() * 1 + 1;
    ASSERT_NE(map.GetTile(bareTile, 1), nullptr);

    EXPECT_EQ(m_pUndo->DoUndoRedo(1), 0);
    EXPECT_EQ(map.GetTile(bareTile, 1), nullptr);
    EXPECT_NE(map.GetTile(0, 1), nullptr);
    ExpectCells(map, area, -1);

    EXPECT_EQ(m_pUndo->DoUndoRedo(0), 0);
    EXPECT_NE(map.GetTile(bareTile, 1), nullptr);
    ExpectCells(map, area, 4);
}

// Both sizes take 38 × 38 blocks, so the number of blocks cannot tell them apart. The bounds cut
// off at the document do: 360000 cells show no progress, 360600 do.
TEST_F(ReplayTest, OnlyALargeChangedAreaShowsProgress)
{
    const struct
    {
        const char* name;
        int32_t width, height;
        long displays;
    } cases[] = {
        {"600 x 600", 600, 600, 0},
        {"601 x 600", 601, 600, 1},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        m_Manager.m_aLayers.RemoveAll(); // owned by the manager: deleted below
        CLayer& layer = Open(c.width, c.height, false);
        Stroke(layer, gCRect(0, 0, c.width, c.height), 1);
        const long before = m_Progress.m_nOpened;
        EXPECT_EQ(m_pUndo->DoUndoRedo(1), 0);
        EXPECT_EQ(m_Progress.m_nOpened - before, c.displays);
        delete &layer;
        m_Manager.m_aLayers.RemoveAll();
    }
}

// A record of type 3, 9 or 10 directly before the stroke is undone in the same call, which leaves
// nothing to undo. A record of type 2 is a step of its own and stays, so CanUndo is still 1.
TEST_F(ReplayTest, UndoingAStrokeTakesTheMarkerBeforeItInTheSameStep)
{
    const struct
    {
        const char* name;
        int32_t type;
        bool newFile;
        bool chained;
    } cases[] = {
        {"layer added automatically", 3, false, true},
        {"layer type fixed", 9, false, true},
        {"mark before a clear", 10, false, true},
        {"layer added automatically, earlier file", 3, true, true},
        {"mark before a clear, earlier file", 10, true, true},
        {"an ordinary record stays", 2, false, false},
        {"an ordinary record in an earlier file stays", 2, true, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        for (long k = 0; k < m_Manager.m_aLayers.GetSize(); ++k)
            delete m_Manager.m_aLayers[k];
        m_Manager.m_aLayers.RemoveAll();
        CLayer& layer = Open(32, 32);
        ASSERT_NE(m_pUndo->StartCustomBlockProtect(c.type, 0, 0), nullptr);
        ASSERT_EQ(m_pUndo->EndCustomBlockProtect(), 0);
        if (c.newFile)
        {
            // Leaves the marker in file 0 and puts the stroke in file 1, so the chain has to step
            // back across the file boundary; m_nFileIndex must then be 0.
            ASSERT_EQ(m_pUndo->SetFile(1), 0);
        }
        Stroke(layer, gCRect(0, 0, 20, 20), 3);

        EXPECT_EQ(m_pUndo->DoUndoRedo(1), 0);
        ExpectCells(layer.PaintCellMap(), gCRect(0, 0, 32, 32), 0);
        EXPECT_EQ(m_pUndo->CanUndo(), c.chained ? 0 : 1);
        if (c.chained)
        {
            EXPECT_EQ(m_pUndo->m_nFileIndex, 0);
        }
    }
}

// A stroke can be replayed only into a paint layer of the size it was saved from. Otherwise the
// step still returns 0 and moves past the record, so that it does not block the log, but it
// changes no cell and sends no notice or redraw.
TEST_F(ReplayTest, AStrokeWhoseLayerChangedIsPassedOver)
{
    const struct
    {
        const char* name;
        bool resize;
    } cases[] = {
        {"layer of another size", true},
        {"no longer a paint layer", false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        for (long k = 0; k < m_Manager.m_aLayers.GetSize(); ++k)
            delete m_Manager.m_aLayers[k];
        m_Manager.m_aLayers.RemoveAll();
        CLayer& layer = Open(48, 48);
        Stroke(layer, gCRect(0, 0, 20, 20), 5);
        if (c.resize)
        {
            ASSERT_EQ(layer.SetSize(32, 48), 0);
            Paint(layer.PaintCellMap(), gCRect(0, 0, 32, 48), 5);
        }
        else
        {
            layer.SetLayerType(CLayerBase::kLayerText);
        }
        const long notices = Notices();
        const long redraws = m_Canvas.m_nRedraws;
        EXPECT_EQ(m_pUndo->DoUndoRedo(1), 0);
        // Nothing swapped, no closing steps, and the record is behind.
        ExpectCells(layer.PaintCellMap(), gCRect(0, 0, 20, 20), 5);
        EXPECT_EQ(Notices(), notices);
        EXPECT_EQ(m_Canvas.m_nRedraws, redraws);
        EXPECT_EQ(m_pUndo->CanUndo(), 0);
    }
}

// The record exchanges the instance's parameters as well as its place. Undo takes the top
// instance, marked 99, back to place 0 with mark 10 and keeps the 99; redo puts it on top with 99
// again. If the place alone were restored, the undo would give 99, 11, 12.
TEST_F(ReplayTest, StackingRecordMovesTheInstanceBackAndForthWithItsParameters)
{
    auto* stickers = new CFakeStickerLayer;
    ASSERT_EQ(stickers->SetSize(32, 32), 0);
    ASSERT_EQ(m_Manager.m_aLayers.Add(stickers), 0);
    m_Canvas.m_nWidth = m_Canvas.m_nHeight = 32;
    ASSERT_EQ(m_pUndo->Initialise(32, 32, &m_Canvas), 0);
    for (uint8_t k = 0; k < 3; ++k)
    {
        CStickerInstanceVariationParam instance;
        // Made-up addresses that lead nowhere: replay may carry them along but must not follow
        // them.
        instance.m_pSheet = reinterpret_cast<CStickerSheet*>(uintptr_t(0x1111000000000000ull + k));
        instance.m_nSticker = 10 + k;
        stickers->m_aInstances.push_back(instance);
    }
    // Instance 0 goes to the top and changes on the way.
    ASSERT_EQ(m_pUndo->ProtectStickerZOrderChanged(0, 0, 2, &stickers->m_aInstances[0]), 0);
    // The manager records the move but does not make it, so the test moves the instance itself
    // afterwards.
    CStickerInstanceVariationParam moved = stickers->m_aInstances[0];
    moved.m_nSticker = 99;
    stickers->m_aInstances.erase(stickers->m_aInstances.begin());
    stickers->m_aInstances.push_back(moved);

    const auto order = [&] {
        std::vector<int> marks;
        for (const CStickerInstanceVariationParam& i : stickers->m_aInstances)
            marks.push_back(i.m_nSticker);
        return marks;
    };
    EXPECT_EQ(m_pUndo->DoUndoRedo(1), 0);
    EXPECT_EQ(order(), (std::vector<int>{10, 11, 12}));
    EXPECT_EQ(reinterpret_cast<uintptr_t>(stickers->m_aInstances[0].m_pSheet), uintptr_t(0x1111000000000000ull));
    EXPECT_EQ(m_pUndo->DoUndoRedo(0), 0);
    EXPECT_EQ(order(), (std::vector<int>{11, 12, 99}));
    EXPECT_EQ(m_pUndo->DoUndoRedo(1), 0);
    EXPECT_EQ(order(), (std::vector<int>{10, 11, 12}));
    EXPECT_EQ(stickers->m_nRendered, 3);
}

// A stack of those types, bottom first, at 32 × 32, and a record of the
// instances marked 10, 11, 12 deleted from the layer at `index`, each as
// the bottom one in turn.
std::vector<CLayerBase*> StickerRecordOnStack(CLayerManager& manager, CFakeCanvas& canvas, CVTLUndoManager& undo,
                                              const std::vector<long>& types, long index)
{
    // No instance is put into a layer here: the record alone says what to bring back. Each one is
    // recorded as taken from place 0, so undo has to insert them in reverse, 12, then 11, then 10,
    // at place 0, to get 10, 11, 12. Layers are added without records and before Initialise, so
    // the sticker record is the only one in the log.
    canvas.m_nWidth = canvas.m_nHeight = 32;
    manager.m_pCanvas = &canvas;
    std::vector<CLayerBase*> stack;
    for (long type : types)
    {
        EXPECT_EQ(manager.AddLayerNoUndo(manager.m_aLayers.GetSize(), type), 0) << "type " << type;
        stack.push_back(manager.m_aLayers[manager.m_aLayers.GetSize() - 1]);
    }
    EXPECT_EQ(undo.Initialise(32, 32, &canvas), 0);
    undo.StartProtect(28, index, 0);
    for (uint8_t k = 0; k < 3; ++k)
    {
        CStickerInstanceVariationParam instance;
        instance.m_nSticker = 10 + k;
        EXPECT_EQ(undo.ProtectStickerDeleted(index, 0, &instance), 0);
    }
    EXPECT_EQ(undo.EndProtect(), 0);
    return stack;
}

std::vector<CLayerBase*> StackOf(const CLayerManager& manager)
{
    std::vector<CLayerBase*> stack;
    for (long k = 0; k < manager.m_aLayers.GetSize(); ++k)
        stack.push_back(manager.m_aLayers[k]);
    return stack;
}

// A sticker record needs a sticker layer whose type is fixed. If the layer at its index is
// something else by now, undo puts a new sticker layer there and brings the three instances back
// into it. The neighbours, the active index and the number of steps in the log stay as they were.
TEST_F(ReplayTest, AStickerRecordWhoseLayerChangedReplaysIntoANewStickerLayerInItsPlace)
{
    CScopedFakeStickerMaker stickerMaker;
    const struct
    {
        const char* name;
        long type;       // what the record's layer became
        bool unfixed;    // its type still open to a tool
        long active;
    } cases[] = {
        {"a paint layer, another layer active", CLayerBase::kLayerPaint, false, 2},
        {"a sticker layer whose type is not fixed, itself active", CLayerBase::kLayerSticker, true, 1},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        for (long k = 0; k < m_Manager.m_aLayers.GetSize(); ++k)
            delete m_Manager.m_aLayers[k];
        m_Manager.m_aLayers.RemoveAll();
        m_pUndo = std::make_unique<CVTLUndoManager>();
        // The backbone keeps a plain pointer, so it has to follow when the manager is replaced.
        m_Backbone.m_pUndo = m_pUndo.get();
        const std::vector<CLayerBase*> before =
            StickerRecordOnStack(m_Manager, m_Canvas, *m_pUndo, {CLayerBase::kLayerPaint, c.type,
                                                                 CLayerBase::kLayerPaint}, 1);
        CLayerBase* old = before[1];
        old->SetLayerTypeUnfixed(c.unfixed ? 1 : 0);
        if (auto* stale = dynamic_cast<CFakeStickerLayer*>(old))
            stale->m_aInstances.resize(1); // the new layer must not take these over
        m_Manager.SetActiveLayer(c.active);
        const long refreshes = m_UI.CountOf(msgCanvasRefresh);

        ASSERT_EQ(m_pUndo->DoUndoRedo(1), 0);
        ASSERT_EQ(m_Manager.m_aLayers.GetSize(), 3);
        // The same objects must still be there, so pointers are compared. The middle entry is left
        // out, since its layer has been replaced.
        EXPECT_EQ(m_Manager.m_aLayers[0], before[0]);
        EXPECT_EQ(m_Manager.m_aLayers[2], before[2]);
        auto* stickers = dynamic_cast<CFakeStickerLayer*>(m_Manager.m_aLayers[1]);
        ASSERT_NE(stickers, nullptr);
        EXPECT_EQ(stickers->LayerType(), CLayerBase::kLayerSticker);
        EXPECT_EQ(stickers->Width(), 32);
        std::vector<int> marks;
        for (const CStickerInstanceVariationParam& i : stickers->m_aInstances)
            marks.push_back(i.m_nSticker);
        EXPECT_EQ(marks, (std::vector<int>{10, 11, 12}));
        EXPECT_EQ(m_Manager.m_nActiveLayer, c.active);
        // The replacement is part of the replay, not a step of its own.
        EXPECT_EQ(m_pUndo->CanUndo(), 0);
        EXPECT_EQ(m_pUndo->CanRedo(), 1);
        const auto refreshed = m_UI.RequestsOf(msgCanvasRefresh);
        // One refresh tells of the replacement; the redo below finds a fitting layer, replaces
        // nothing and sends none.
        ASSERT_EQ(long(refreshed.size()), refreshes + 1);
        EXPECT_EQ(refreshed.back().m_nValue, 1);

        // Redo meets a sticker layer now and deletes the instances from it.
        ASSERT_EQ(m_pUndo->DoUndoRedo(0), 0);
        EXPECT_EQ(m_Manager.m_aLayers[1], stickers);
        EXPECT_TRUE(stickers->m_aInstances.empty());
        EXPECT_EQ(m_UI.CountOf(msgCanvasRefresh), refreshes + 1);
    }
}

// With no new layer to be had, or with a group's header or end marker at the index, undo returns
// 6, leaves the stack and the active index alone and sends no refresh. The record counts as passed
// all the same: CanUndo is 0 afterwards.
TEST_F(ReplayTest, AStickerLayerThatCannotTakeTheLayersPlaceLeavesTheStackAsItWas)
{
    constexpr long P = CLayerBase::kLayerPaint, M = CLayerBase::kLayerGroupEnd, G = CLayerBase::kLayerGroupOpen;
    const struct
    {
        const char* name;
        bool maker;
        long index; // the record's layer in the stack P, M, P, G
    } cases[] = {
        {"no sticker layer can be made", false, 2},
        {"a group header", true, 3},
        {"a group end marker", true, 1},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::optional<CScopedFakeStickerMaker> stickerMaker;
        if (c.maker)
            stickerMaker.emplace();
        for (long k = 0; k < m_Manager.m_aLayers.GetSize(); ++k)
            delete m_Manager.m_aLayers[k];
        m_Manager.m_aLayers.RemoveAll();
        m_pUndo = std::make_unique<CVTLUndoManager>();
        m_Backbone.m_pUndo = m_pUndo.get();
        const std::vector<CLayerBase*> before = StickerRecordOnStack(m_Manager, m_Canvas, *m_pUndo, {P, M, P, G},
                                                                     c.index);
        m_Manager.SetActiveLayer(2);
        const long refreshes = m_UI.CountOf(msgCanvasRefresh);

        EXPECT_EQ(m_pUndo->DoUndoRedo(1), 6);
        EXPECT_EQ(StackOf(m_Manager), before);
        EXPECT_EQ(m_Manager.m_aLayers[c.index]->LayerType(), (std::vector<long>{P, M, P, G})[size_t(c.index)]);
        EXPECT_EQ(m_Manager.m_nActiveLayer, 2);
        EXPECT_EQ(m_UI.CountOf(msgCanvasRefresh), refreshes);
        EXPECT_EQ(m_pUndo->CanUndo(), 0);
    }
}

// The paper's state lies in a file of its own beside the log, and the record depends on it.
// Without that file both steps return 0 and leave the paper as it is. The values are fractions
// that a float holds exactly, so they can be compared for equality.
TEST_F(ReplayTest, ColouredPaperComesBackFromItsSideFileUnlessItIsGone)
{
    const struct
    {
        const char* name;
        bool deleted;
    } cases[] = {
        {"side file present", false},
        {"side file deleted", true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        for (long k = 0; k < m_Manager.m_aLayers.GetSize(); ++k)
            delete m_Manager.m_aLayers[k];
        m_Manager.m_aLayers.RemoveAll();
        (void)Open(16, 16);
        m_Manager.m_cpColouredPaper.m_rScale = 0.25f;
        m_Manager.m_cpColouredPaper.m_rOpacity = 0.5f;
        ASSERT_EQ(m_pUndo->ProtectColouredPaperChange(&m_Manager.m_cpColouredPaper, 0), 0);
        ASSERT_EQ(m_pUndo->m_aSideFileNames.GetSize(), 1);
        m_Manager.m_cpColouredPaper.m_rScale = 0.75f;
        m_Manager.m_cpColouredPaper.m_rOpacity = 0.875f;
        if (c.deleted)
        {
            ASSERT_EQ(gCFileIO::FileDelete(m_pUndo->m_aSideFileNames[0]), 0);
        }

        EXPECT_EQ(m_pUndo->DoUndoRedo(1), 0);
        EXPECT_EQ(m_Manager.m_cpColouredPaper.m_rScale, c.deleted ? 0.75f : 0.25f);
        EXPECT_EQ(m_Manager.m_cpColouredPaper.m_rOpacity, c.deleted ? 0.875f : 0.5f);
        EXPECT_EQ(m_pUndo->DoUndoRedo(0), 0);
        EXPECT_EQ(m_Manager.m_cpColouredPaper.m_rScale, 0.75f);
        EXPECT_EQ(m_Manager.m_cpColouredPaper.m_rOpacity, 0.875f);
    }
}

// The painting's paper as a canvas preset gives it: its values and grain
// change in one message, and one step takes them all back (a grain the
// painting lacked before goes again) and forth.
TEST_F(ReplayTest, APaintingsPaperChangeUndoesAndRedoesWhole)
{
    // Builds a 4 × 4 grain counting up from the value: grain(10) runs from 10 to 25, so its first
    // pixel tells which grain is in place.
    const auto grain = [](uint8_t value)
    {
        auto image = std::make_unique<CImage8>(4, 4);
        CImNav8 nav(image.get());
        for (int32_t y = 0; y < 4; ++y)
            for (int32_t x = 0; x < 4; ++x)
                nav.Row(y)[x] = uint8_t(value + x + 4 * y);
        return image;
    };
    const auto firstGrainPixel = [&]() -> int
    { return m_Manager.m_imPaperTexture ? CImNav8(m_Manager.m_imPaperTexture.get()).Row(0)[0] : -1; };
    for (const bool grainBefore : {true, false})
    {
        SCOPED_TRACE(grainBefore ? "a grain before" : "no grain before");
        for (long k = 0; k < m_Manager.m_aLayers.GetSize(); ++k)
            delete m_Manager.m_aLayers[k];
        m_Manager.m_aLayers.RemoveAll();
        (void)Open(16, 16);
        m_Manager.m_pxPaperColour = CPixel(0xFFF0E0D0u);
        m_Manager.m_rPaperShine = 0.25f;
        m_Manager.m_csCanvasPresetName = gCString(u"Cream");
        m_Manager.m_imPaperTexture = grainBefore ? grain(10) : nullptr;
        m_Manager.m_cpColouredPaper.ReleaseImage();

        CCanvasInfo info;
        info.m_pxPaperColour = CPixel(0xFF304050u);
        info.m_rPaperShine = 0.75f;
        info.m_csPresetName = gCString(u"Slate");
        std::unique_ptr<CImage8> slate = grain(100);
        // The info borrows the image; slate stays its owner until the pass ends.
        info.m_imPaperTexture = slate.get();
        // The message makes the change and its undo record together, which is why the test starts
        // no record itself.
        ASSERT_EQ(m_Manager.ProcessData(msgCanvasInfo, &info, -1, 1), 0);
        ASSERT_EQ(firstGrainPixel(), 100);

        for (int round = 0; round < 2; ++round)
        {
            SCOPED_TRACE(round);
            ASSERT_EQ(m_pUndo->DoUndoRedo(1), 0);
            EXPECT_EQ(m_Manager.m_pxPaperColour.Value(), 0xFFF0E0D0u);
            EXPECT_EQ(m_Manager.m_rPaperShine, 0.25f);
            EXPECT_EQ(std::u16string(m_Manager.m_csCanvasPresetName.c_str()), u"Cream");
            EXPECT_EQ(firstGrainPixel(), grainBefore ? 10 : -1);
            ASSERT_EQ(m_pUndo->DoUndoRedo(0), 0);
            EXPECT_EQ(m_Manager.m_pxPaperColour.Value(), 0xFF304050u);
            EXPECT_EQ(m_Manager.m_rPaperShine, 0.75f);
            EXPECT_EQ(std::u16string(m_Manager.m_csCanvasPresetName.c_str()), u"Slate");
            EXPECT_EQ(firstGrainPixel(), 100);
        }
    }
}

// A selection record saves the high byte of each mask value, so undo has to merge: 0x12 from the
// record and 0x56 from the mask give 0x1256. The area of 20 × 20 reaches four blocks, and 35,35 in
// block 2,2 lies outside them. The flag is restored too, 1 for undo and 0 for redo, and with it
// the backdrop gets the mask's area or an empty selection.
TEST_F(ReplayTest, SelectionRecordRestoresTheMaskAndTheFlagOfEachSide)
{
    CFakeSelectionUtils utilities;
    (void)Open(40, 40);
    CImage16 mask(40, 40);
    m_Canvas.m_pSelectionMask = &mask;
    const auto fill = [&](uint16_t value) {
        CImNav16 nav(&mask, nullptr);
        for (int32_t y = 0; y < 40; ++y)
            for (int32_t x = 0; x < 40; ++x)
                nav.Row(y)[x] = value;
    };
    const auto at = [&](int32_t x, int32_t y) {
        CImNav16 nav(&mask, nullptr);
        return nav.Row(y)[x];
    };
    fill(0x1234);
    m_Canvas.m_fHasSelectionMask = 1;
    m_pUndo->StartProtect(25, 0, 0);
    ASSERT_EQ(m_pUndo->ProtectArea(gCRect(0, 0, 20, 20), nullptr), 0);
    fill(0xFF56);
    m_Canvas.m_fHasSelectionMask = 0; // the selection was dropped
    ASSERT_EQ(m_pUndo->EndProtect(), 0);

    EXPECT_EQ(m_pUndo->DoUndoRedo(1), 0);
    EXPECT_EQ(at(3, 3), 0x1256); // the high byte back, the low byte as it is
    EXPECT_EQ(at(35, 35), 0xFF56); // a block the record did not save
    EXPECT_EQ(m_Canvas.m_fHasSelectionMask, 1);
    EXPECT_EQ(m_Backdrop.m_rcSelection, gCRect(0, 0, 40, 40));
    ASSERT_EQ(utilities.m_aCalls.size(), 1u);
    EXPECT_EQ(utilities.m_aCalls[0].m_pBackdrop, &m_Backdrop);

    // Cleared by hand so that the 1 seen after redo comes from redo itself.
    m_Backdrop.m_fSelectionEdgeMapChanged = 0;
    EXPECT_EQ(m_pUndo->DoUndoRedo(0), 0);
    EXPECT_EQ(at(3, 3), 0xFF56);
    EXPECT_EQ(m_Canvas.m_fHasSelectionMask, 0);
    EXPECT_TRUE(m_Backdrop.m_rcSelection.IsEmpty());
    EXPECT_EQ(m_Backdrop.m_fSelectionEdgeMapChanged, 1);
    EXPECT_EQ(m_Canvas.m_nInvalidations, 1);
    // The mask is a local and dies before the canvas, so the canvas must let go of it.
    m_Canvas.m_pSelectionMask = nullptr;
}
} // namespace

// While the active layer is a text in editing, both undo calls go to the text and the log keeps
// its place, so the stroke stays visible. Once editing ends, the same call undoes the stroke on
// layer 0, although layer 1 is active.
TEST_F(ReplayTest, WhileATextIsEditedUndoTogglesItsTextAndLeavesTheLogAlone)
{
    CLayer& layer = Open(64, 48);
    const gCRect area(5, 3, 40, 37);
    Stroke(layer, area, 9);
    auto* text = new CFakeTextLayer;
    ASSERT_EQ(m_Manager.m_aLayers.Add(text), 0);
    m_Canvas.m_nLayerCount = m_Manager.m_aLayers.GetSize();
    m_Manager.m_nActiveLayer = 1;
    m_Canvas.m_nActiveLayer = 1;
    text->m_fEditable = 1;
    EXPECT_EQ(m_pUndo->DoUndoRedo(1), 0);
    EXPECT_EQ(m_pUndo->DoUndoRedo(1), 0);
    EXPECT_EQ(text->m_nUndos, 2);
    EXPECT_NE(m_pUndo->CanUndo(), 0);
    ExpectCells(layer.PaintCellMap(), area, 9);
    // At rest the log's step is undone.
    text->m_fEditable = 0;
    EXPECT_EQ(m_pUndo->DoUndoRedo(1), 0);
    EXPECT_EQ(text->m_nUndos, 2);
    ExpectCells(layer.PaintCellMap(), area, 0);
}
