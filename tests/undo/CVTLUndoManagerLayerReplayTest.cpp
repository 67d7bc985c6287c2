/*
 * Checks that undo and redo bring a document's layers, size, symmetry and stencils back as they
 * were, driving a layer manager and a history against doubles for the canvas, renderer, backbone
 * and interface. A test builds a stack from a string of letters, lets the manager or a Protect
 * call record a change, makes the change, and then steps through the history, often comparing text
 * snapshots of the stack. Records that hold the old state have to be made before the change they
 * cover. The manager and the history meet through the backbone double, which points at the history
 * without owning it, so a new history must be set there as well. Paint patterns depend on a seed,
 * so a restored layer is known by its cells and not just by its name.
 */
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "AppDouble.h"
#include "CFakeBackbone.h"
#include "CFakeCanvas.h"
#include "CFakeFrisketWidget.h"
#include "CFakePaintSymmetryManager.h"
#include "CFakeRenderer.h"
#include "CDynamicTransformInfo.h"
#include "CFakeStickerLayer.h"
#include "CFakeTextLayer.h"
#include "CImage8.h"
#include "CProjectInfo.h"
#include "CLayer.h"
#include "CLayerBase.h"
#include "CLayerFactory.h"
#include "CLayerManager.h"
#include "CRecordingModule.h"
#include "CTempFolder.h"
#include "CVTLUndoManager.h"
#include "MessageIds.h"
#include "SDocResize.h"
#include "SLayerProp.h"
#include "UndoTestSupport.h"
#include "gCFolderRef.h"
#include "gCMemFile.h"

namespace
{
using UndoTest::Paint;
using UndoTest::Pattern;
using UndoTest::Show;

// Side of the square test document. The expectations below put 20 and 30 cells both at two blocks
// and 40 at three, so a test that must see the block map change uses a side of 40.
constexpr int32_t kSide = 20;

// The cast narrows each character to a char, which is enough for the letter and index names that
// Build gives; other text could come out changed.
std::string Text(const gCString& text)
{
    std::string out;
    for (long i = 0; i < text.GetLength(); ++i)
        out += char(text[i]);
    return out;
}

// The cell at (x, y) of a paint layer, shown as text ("-" without cells).
std::string CellOf(CLayerBase* layer, int32_t x, int32_t y)
{
    // A layer that is not a CLayer gives "-", so in a snapshot such a layer is compared by its
    // name and type alone.
    CLayer* paint = dynamic_cast<CLayer*>(layer);
    if (!paint)
        return "-";
    // Where the map has no cell at the position, a default-constructed cell is shown instead of
    // reading through a null pointer. A missing cell and a default one therefore compare as equal.
    CPaintCellNav nav(&paint->PaintCellMap(), nullptr);
    const CPaintCell* cell = nav.GetRandomCell(x, y);
    return Show(cell ? *cell : CPaintCell{});
}

// The history the backbone holds.
CVTLUndoManager* History()
{
    // Looked up on each call and not kept, because tests replace the history between cases and a
    // stored pointer would then refer to a destroyed one. The result is null if the backbone holds
    // a manager of another type.
    return dynamic_cast<CVTLUndoManager*>(CVTLBackboneFace::Current()->UndoManager());
}

// A paint layer that cannot read a stored block back.
class CUnreadableLayer : public CLayer
{
public:
    // Fails with 16 without reading anything from the stream, so an undo that is to go on must
    // find the next layer's block by itself and not rely on where this call left the stream.
    long LoadLayerData(gCStream*, int64_t, gCProgress*) override { return 16; }
};

// A move by (3, 2) cells.
CDynamicTransformInfo Move(bool rasterise)
{
    // With this move the sampled cell (3, 5) shows paint from another cell, which is how the
    // snapshots before and after a transform come to differ.
    CDynamicTransformInfo move;
    move.m_rOffsetX = 3.0f;
    move.m_rOffsetY = 2.0f;
    move.m_fRasterise = rasterise ? 1 : 0;
    return move;
}

// Applies the move live to the layer at the index (-1 the whole document)
// as the user's Enter does, recording its undo.
void ApplyMove(CLayerManager& manager, long index, bool rasterise)
{
    // The message carries neither the transform nor the layer, so both have to be set on the
    // renderer before it is sent. A failing ASSERT leaves this helper only: the failure is
    // recorded, but the calling test runs on.
    CQK3RendererFace* renderer = CVTLBackboneFace::Current()->CurrentRenderer();
    ASSERT_NE(renderer, nullptr);
    renderer->SetDynamicTransform(Move(rasterise));
    renderer->SetDynamicLayerIndex(index);
    ASSERT_EQ(manager.ProcessData(msgEndLiveTransform, nullptr, 1, 1), 0);
}

// Fixture with a 20 by 20 document whose layer manager, canvas, renderer and history are joined
// through the backbone double. The stack starts empty; a test fills it with Build.
class LayerReplayTest : public ::testing::Test
{
protected:
    // EXPECT is used because the ASSERT macros return from the function, which a constructor does
    // not allow. Initialise stands last, when the scratch folder, the canvas size and the layer
    // manager are in place. The history object already exists here, since its member initialiser
    // runs before this body.
    LayerReplayTest()
    {
        gCFolderRef folder;
        EXPECT_EQ(folder.SetReference(CTempFolder::Text(m_Folder.Native("scratch"))), 0);
        m_Backbone.m_ScratchDirectory = folder;
        m_Backbone.m_pUndo = m_pUndo.get();
        m_Backbone.m_pCanvas = &m_Canvas;
        m_Backbone.m_pRenderer = &m_Renderer;
        m_Canvas.m_nWidth = kSide;
        m_Canvas.m_nHeight = kSide;
        m_Canvas.m_pLayerManager = &m_Manager;
        m_Canvas.m_fMakesDocuments = 1;
        m_Manager.m_pCanvas = &m_Canvas;
        EXPECT_EQ(m_pUndo->Initialise(kSide, kSide, &m_Canvas), 0);
    }

    // The stack, bottom first, from one letter per entry: P a paint layer
    // painted with the index as seed, S a sticker layer, H an open group
    // header, M an end marker, T a text layer. Each is named by its letter and index.
    void Build(const std::string& kinds)
    {
        // Layers are appended to whatever the stack holds, while names and seeds count from the
        // start of the string. Over a stack of two, Build("P") adds layer 2, named P0 again and
        // painted with seed 1. A group is written from its end marker up to its header, so "PMPPH"
        // is a paint layer with a group of two above it.
        for (size_t i = 0; i < kinds.size(); ++i)
        {
            // A letter not tested for below gives a paint layer.
            long type = CLayerBase::kLayerPaint;
            if (kinds[i] == 'H')
                type = CLayerBase::kLayerGroupOpen;
            else if (kinds[i] == 'M')
                type = CLayerBase::kLayerGroupEnd;
            else if (kinds[i] == 'S')
                type = CLayerBase::kLayerSticker;
            else if (kinds[i] == 'T')
                type = CLayerBase::kLayerText;
            CLayerBase* layer = CLayerFactory::MakeLayer(type);
            ASSERT_NE(layer, nullptr);
            ASSERT_EQ(layer->SetSize(kSide, kSide), 0);
            layer->SetLayerType(type);
            if (type == CLayerBase::kLayerGroupOpen)
                layer->SetLayerBlendMode(CLayerBase::kBlendPassThrough);
            layer->SetLayerName(gCString((std::string(1, kinds[i]) + std::to_string(i)).c_str()));
            // The seed is the index plus one: the layer named P2 holds Pattern(x, y, 3).
            // Expectations on restored cells rely on this. The size has been set by now, so the
            // map covers the whole rectangle that is painted.
            if (type == CLayerBase::kLayerPaint)
                Paint(dynamic_cast<CLayer*>(layer)->PaintCellMap(), gCRect(0, 0, kSide, kSide), int32_t(i + 1));
            ASSERT_EQ(m_Manager.m_aLayers.Add(layer), 0);
        }
        // The layers went straight into the array and not through the manager's own adding, so the
        // group information is worked out once the whole stack is there.
        m_Manager.RebuildLayerGroupInfo();
    }

    // Bottom first with single spaces, as the expectations are written: Build("PMPPH") gives "P0
    // M1 P2 P3 H4". A name stays with its layer, so moving the upper of two layers down gives "P1
    // P0".
    std::string Names() const
    {
        std::string names;
        for (long i = 0; i < m_Manager.m_aLayers.GetSize(); ++i)
            names += (i ? " " : "") + Text(m_Manager.m_aLayers[i]->LayerName());
        return names;
    }

    // Name, type and a sample cell of every layer: what a replay must bring
    // back exactly.
    std::string State() const
    {
        // The active index is written last, after the word "active", so that a test can cut it off
        // and compare the stack alone. Size, opacity and visibility are not part of the text;
        // tests that depend on them check them separately.
        std::string state;
        for (long i = 0; i < m_Manager.m_aLayers.GetSize(); ++i)
        {
            CLayerBase* layer = m_Manager.m_aLayers[i];
            state += Text(layer->LayerName()) + ":" + std::to_string(layer->LayerType()) + ":" +
                     CellOf(layer, 3, 5) + " ";
        }
        return state + "active " + std::to_string(m_Manager.m_nActiveLayer);
    }

    // A fresh history over an empty stack.
    void Restart()
    {
        // The assignment destroys the old history, so the backbone has to be pointed at the new
        // one before anything looks the history up. The active index and the canvas size are not
        // reset here.
        m_pUndo = std::make_unique<CVTLUndoManager>();
        m_Backbone.m_pUndo = m_pUndo.get();
        ASSERT_EQ(m_pUndo->Initialise(kSide, kSide, &m_Canvas), 0);
        // The array holds plain pointers, so the layers are deleted before their slots are
        // dropped; RemoveAll alone would leak them.
        for (long i = m_Manager.m_aLayers.GetSize() - 1; i >= 0; --i)
            delete m_Manager.m_aLayers[i];
        m_Manager.m_aLayers.RemoveAll();
    }

    // The argument 1 steps back and 0 steps forward. The result is 0 on success, otherwise the
    // code of what failed, such as the 5 a test makes the canvas return or the 16 of a layer that
    // cannot load.
    long Undo() { return m_pUndo->DoUndoRedo(1); }
    long Redo() { return m_pUndo->DoUndoRedo(0); }

    // The order of these members matters, as they are destroyed from the last to the first. The
    // history goes first, while the manager, canvas, backbone and scratch folder it was given
    // still exist, and the scopes end before the doubles they installed. A member the history uses
    // must stay above it.
    CTempFolder m_Folder;
    CAppDouble m_App;
    CRecordingModule m_UI;
    CFakeBackbone m_Backbone;
    CScopedBackboneModule m_BackboneScope{&m_Backbone};
    CScopedUIModule m_UIScope{&m_UI};
    CScopedFakeStickerMaker m_StickerMaker;
    CScopedFakeTextMaker m_TextMaker;
    CFakeCanvas m_Canvas;
    CFakeRenderer m_Renderer;
    CLayerManager m_Manager;
    std::unique_ptr<CVTLUndoManager> m_pUndo = std::make_unique<CVTLUndoManager>();
};

// The active index is followed along with the stack: after the undo it must be 0, since layer 1 is
// gone, and the redo must make the new layer active again at 1.
TEST_F(LayerReplayTest, UndoingTheSecondLayersAdditionDeletesItAndRedoAddsItAgain)
{
    Build("P");
    // With 1 for the first two arguments the addition is recorded and can be undone. The group
    // case further down passes 0 for both to put in an end marker without a record.
    ASSERT_EQ(m_Manager.AddNewLayer(1, 1, CLayerBase::kLayerPaint, 1, 0), 0);
    ASSERT_EQ(m_Manager.m_aLayers.GetSize(), 2);
    ASSERT_EQ(Undo(), 0);
    EXPECT_EQ(Names(), "P0");
    EXPECT_EQ(m_Manager.m_nActiveLayer, 0);
    ASSERT_EQ(Redo(), 0);
    ASSERT_EQ(m_Manager.m_aLayers.GetSize(), 2);
    EXPECT_EQ(m_Manager.m_nActiveLayer, 1);
    EXPECT_GT(m_Backbone.CountOf(msgCanvasRefresh), 0);
}

// An undo may not empty the document. Three layers are cut to one, so undoing the addition of
// layer 2 finds nothing it may delete, leaves the stack alone and sets m_fLayerAddSkipped. The
// redo sees the flag, adds nothing and clears it; without the flag it would add a layer that the
// undo had never removed.
TEST_F(LayerReplayTest, UndoingAnAdditionWithOneLayerLeftDoesNothingAndTheNextRedoAddsNothing)
{
    Build("PP");
    ASSERT_EQ(m_Manager.AddNewLayer(1, 1, CLayerBase::kLayerPaint, 2, 0), 0);
    // The document lost layers behind the history's back.
    m_Manager.DeleteLayerNoUndo(2);
    m_Manager.DeleteLayerNoUndo(1);
    const std::string before = State();
    ASSERT_EQ(Undo(), 0);
    EXPECT_EQ(State(), before);
    EXPECT_EQ(m_pUndo->m_fLayerAddSkipped, 1);
    ASSERT_EQ(Redo(), 0);
    EXPECT_EQ(m_Manager.m_aLayers.GetSize(), 1);
    EXPECT_EQ(m_pUndo->m_fLayerAddSkipped, 0);
}

TEST_F(LayerReplayTest, UndoingAMergeBringsBackBothLayersTheUpperOneActive)
{
    Build("PPP");
    // m_nLayer names the upper layer and m_nValue the one it is merged with, here 2 and 1, which
    // leaves two layers.
    SLayerProp prop;
    prop.m_nLayer = 2;
    prop.m_nValue = 1;
    ASSERT_EQ(m_Manager.MergeLayer(&prop, 1), 0);
    ASSERT_EQ(m_Manager.m_aLayers.GetSize(), 2);
    // The active layer is moved away from the merge first, so that finding 2 active afterwards
    // must be the work of the undo.
    m_Manager.SetActiveLayer(0);
    ASSERT_EQ(Undo(), 0);
    EXPECT_EQ(Names(), "P0 P1 P2");
    EXPECT_EQ(CellOf(m_Manager.m_aLayers[1], 3, 5), Show(Pattern(3, 5, 2)));
    EXPECT_EQ(CellOf(m_Manager.m_aLayers[2], 3, 5), Show(Pattern(3, 5, 3)));
    EXPECT_EQ(m_Manager.m_nActiveLayer, 2);
}

TEST_F(LayerReplayTest, UndoingAFlattenOfFiveLayersRebuildsTheFiveInOrder)
{
    Build("PPPPP");
    const std::string before = State();
    m_Manager.FlattenDocument(1);
    ASSERT_EQ(m_Manager.m_aLayers.GetSize(), 1);
    ASSERT_EQ(Undo(), 0);
    EXPECT_EQ(Names(), "P0 P1 P2 P3 P4");
    // Names alone would not show contents given to the wrong layer, so the cells are compared too:
    // layer 0 must hold seed 1 and so on up to layer 4 with seed 5.
    for (long i = 0; i < 5; ++i)
        EXPECT_EQ(CellOf(m_Manager.m_aLayers[i], 3, 5), Show(Pattern(3, 5, int32_t(i + 1)))) << i;
    ASSERT_EQ(Redo(), 0);
    EXPECT_EQ(m_Manager.m_aLayers.GetSize(), 1);
    (void)before;
}

TEST_F(LayerReplayTest, UndoingAGroupMergeRebuildsTheGroupFromItsBottomUp)
{
    Build("PMPPH");
    // The group is given by the index of its header. Entries 1 to 4, from the end marker to the
    // header, become one layer, so two are left with P0.
    ASSERT_EQ(m_Manager.MergeGroup(4, 1), 0);
    ASSERT_EQ(m_Manager.m_aLayers.GetSize(), 2);
    ASSERT_EQ(Undo(), 0);
    EXPECT_EQ(Names(), "P0 M1 P2 P3 H4");
    EXPECT_EQ(m_Manager.m_aLayers[1]->LayerType(), CLayerBase::kLayerGroupEnd);
    EXPECT_EQ(m_Manager.m_aLayers[4]->LayerType(), CLayerBase::kLayerGroupOpen);
    EXPECT_EQ(CellOf(m_Manager.m_aLayers[2], 3, 5), Show(Pattern(3, 5, 3)));
    EXPECT_EQ(CellOf(m_Manager.m_aLayers[3], 3, 5), Show(Pattern(3, 5, 4)));
}

// The type record is no step of its own but goes with the change after it. A redo must therefore
// clear the unfixed flag and go straight on to the move; if it stopped at the marker, the names
// would still read "P0 P1" and another redo would be open.
TEST_F(LayerReplayTest, RedoOfATypeFixedRecordWhoseLayerHasTheTypeFixesItAndRedoesTheNextRecord)
{
    Build("PP");
    // Kept so that the test can tell whether the undo left this very object in the stack or put
    // another layer with the same name in its place.
    CLayerBase* layer = m_Manager.m_aLayers[1];
    layer->SetLayerTypeUnfixed(1);
    ASSERT_EQ(m_pUndo->ProtectLayerExUndefined(1, CLayerBase::kLayerPaint), 0);
    SLayerProp prop;
    prop.m_nLayer = 1;
    prop.m_nValue = 0;
    m_Manager.MoveLayer(&prop, 1);
    EXPECT_EQ(Names(), "P1 P0");

    // One undo takes the move and the marker before it.
    ASSERT_EQ(Undo(), 0);
    EXPECT_EQ(Names(), "P0 P1");
    EXPECT_FALSE(m_pUndo->CanUndo());
    EXPECT_EQ(m_Manager.m_aLayers[1], layer) << "a paint layer is kept, paint and all";
    EXPECT_NE(layer->IsLayerTypeUnfixed(), 0);

    ASSERT_EQ(Redo(), 0);
    EXPECT_EQ(layer->IsLayerTypeUnfixed(), 0);
    EXPECT_EQ(Names(), "P1 P0");
    EXPECT_FALSE(m_pUndo->CanRedo());
}

// A layer a tool made a sticker layer goes back to an unfixed paint layer
// with the change after it, and comes back a sticker layer on redo; the
// active layer stays where it was.
TEST_F(LayerReplayTest, UndoingATypeFixedAsStickersGivesBackAnUnfixedPaintLayer)
{
    Build("PP");
    // Layer 0 is made active because layer 1 is replaced three times below, once by the live
    // change and once in each direction of the replay, and none of these may move the active
    // index.
    m_Manager.SetActiveLayer(0);
    m_Manager.m_aLayers[1]->SetLayerTypeUnfixed(1);
    // The marker is recorded while layer 1 is still a paint layer, and the parameters only after
    // the replacement, so they belong to the sticker layer. The undo takes the two in the opposite
    // order, and the layer ends as an unfixed paint layer.
    ASSERT_EQ(m_pUndo->ProtectLayerExUndefined(1, CLayerBase::kLayerSticker), 0);
    ASSERT_EQ(m_Manager.ReplaceLayerWithType(1, CLayerBase::kLayerSticker), 0);
    ASSERT_EQ(m_Manager.ProtectLayerParamData(1), 0);
    m_Manager.m_aLayers[1]->SetLayerOpacity(0.5f);

    ASSERT_EQ(Undo(), 0);
    EXPECT_FALSE(m_pUndo->CanUndo());
    EXPECT_EQ(m_Manager.m_aLayers[1]->LayerType(), CLayerBase::kLayerPaint);
    EXPECT_NE(m_Manager.m_aLayers[1]->IsLayerTypeUnfixed(), 0);
    EXPECT_EQ(m_Manager.m_nActiveLayer, 0);
    EXPECT_GT(m_UI.CountOf(msgCanvasRefresh), 0) << "the layer list shows the new layer";

    ASSERT_EQ(Redo(), 0);
    EXPECT_FALSE(m_pUndo->CanRedo());
    EXPECT_EQ(m_Manager.m_aLayers[1]->LayerType(), CLayerBase::kLayerSticker);
    EXPECT_FLOAT_EQ(m_Manager.m_aLayers[1]->LayerOpacity(), 0.5f);
    EXPECT_EQ(m_Manager.m_nActiveLayer, 0);
}

// A record whose layer went behind the history's back deletes no other
// layer in its place (the stack's deletion would take the nearest one).
TEST_F(LayerReplayTest, AStepWhoseLayerIsGoneLeavesTheOthers)
{
    struct Case
    {
        const char* m_pName;
        const char* m_pStack;
        // Records the change and takes its layer away; true when the step
        // to test is a redo (the change is then undone first).
        bool (*m_pPrepare)(CLayerManager&, CVTLUndoManager&);
    };
    // In each case the recorded index ends up just past the top of the stack: with "PP" the
    // addition is recorded at 2, and taking that layer away leaves indices 0 and 1. The lambdas
    // capture nothing, as they have to convert to plain function pointers, and they use EXPECT
    // because ASSERT cannot return from a function with a result.
    const Case cases[] = {
        {"conversion undone", "PS",
         [](CLayerManager& m, CVTLUndoManager& h)
         {
             EXPECT_EQ(h.ProtectConvertLayerToPaint(1), 0);
             EXPECT_EQ(m.ConvertOtherToPaintLayer(1), 0);
             m.DeleteLayerNoUndo(1);
             return false;
         }},
        {"addition undone", "PP",
         [](CLayerManager& m, CVTLUndoManager&)
         {
             EXPECT_EQ(m.AddNewLayer(1, 1, CLayerBase::kLayerPaint, 2, 0), 0);
             m.DeleteLayerNoUndo(2);
             return false;
         }},
        {"copy undone", "PP",
         [](CLayerManager& m, CVTLUndoManager&)
         {
             SLayerProp p;
             p.m_nLayer = 0;
             p.m_nValue = 2;
             m.CopyLayer(&p, 1);
             EXPECT_EQ(m.m_aLayers.GetSize(), 3);
             m.DeleteLayerNoUndo(2);
             return false;
         }},
        {"deletion redone", "PPP",
         [](CLayerManager& m, CVTLUndoManager& h)
         {
             EXPECT_EQ(m.DeleteLayer(2), 0);
             EXPECT_EQ(h.DoUndoRedo(1), 0);
             m.DeleteLayerNoUndo(2);
             return true;
         }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.m_pName);
        Restart();
        Build(c.m_pStack);
        const bool redo = c.m_pPrepare(m_Manager, *m_pUndo);
        // Taken after the layer has gone, since the claim is that the tested step changes nothing
        // from here on. The step itself still has to report success.
        const std::string before = State();
        ASSERT_EQ(redo ? Redo() : Undo(), 0);
        EXPECT_EQ(State(), before);
    }
}

// The record holds the direction that was applied, and undo replays the opposite one. Nothing
// turns the canvas when the record is made, so its two logged turns are the undo with direction 1
// and the redo with direction 0.
TEST_F(LayerReplayTest, AQuarterTurnRecordedWithDirectionZeroUndoesWithOneAndRedoesWithZero)
{
    Build("P");
    ASSERT_EQ(m_pUndo->ProtectRotatedDocument(0), 0);
    ASSERT_EQ(Undo(), 0);
    ASSERT_EQ(Redo(), 0);
    ASSERT_EQ(m_Canvas.m_aTurns.size(), 2u);
    EXPECT_EQ(m_Canvas.m_aTurns[0], std::make_pair(1L, 0L));
    EXPECT_EQ(m_Canvas.m_aTurns[1], std::make_pair(0L, 0L));
}

TEST_F(LayerReplayTest, AParameterRecordSwapsOnlyWhenBothLengthsAgree)
{
    Build("PP");
    CLayerBase* layer = m_Manager.m_aLayers[1];
    layer->SetLayerOpacity(0.5f);
    ASSERT_EQ(m_Manager.ProtectLayerParamData(1), 0);
    // The record holds 0.5 while the layer now has 0.25. The undo loads 0.5 and leaves 0.25 in the
    // record, which is what the redo then finds.
    layer->SetLayerOpacity(0.25f);
    ASSERT_EQ(Undo(), 0);
    EXPECT_FLOAT_EQ(layer->LayerOpacity(), 0.5f);
    ASSERT_EQ(Redo(), 0);
    EXPECT_FLOAT_EQ(layer->LayerOpacity(), 0.25f) << "the record held what the undo replaced";

    // A record of every layer taken when the stack had one layer more:
    // the stored data of the layers still there loads, and the record,
    // whose length no longer matches, stays as it was.
    Build("P");
    // The index -1 records the parameters of the whole stack, three layers at this point, with
    // 0.25 for the layer watched. Build only appended a layer, so the pointer taken earlier is
    // still valid.
    ASSERT_EQ(m_pUndo->ProtectLayerData(-1, m_Manager.m_aLayers), 0);
    layer->SetLayerOpacity(0.125f);
    m_Manager.DeleteLayerNoUndo(2);
    ASSERT_EQ(Undo(), 0);
    EXPECT_FLOAT_EQ(layer->LayerOpacity(), 0.25f);
    // A value found nowhere in the history, so that 0.25 after the redo must have been loaded. Had
    // the undo swapped despite the different lengths, the record would now hold 0.125 and the redo
    // would bring that back.
    layer->SetLayerOpacity(0.75f);
    ASSERT_EQ(Redo(), 0);
    EXPECT_FLOAT_EQ(layer->LayerOpacity(), 0.25f) << "the record still holds the parameters it was made with";
}

TEST_F(LayerReplayTest, ABlockWithAWrongMarkerOrADamagedLengthIsRefused)
{
    Build("P");
    struct Case
    {
        uint32_t m_nMarker;
        int64_t m_nLength;
    };
    // A block starts with a marker and a 64-bit length. The cases are a wrong marker with a
    // fitting length, a negative length, and a length of 1000 with only four bytes behind it. Each
    // must be turned down before the layer is touched, which the unchanged snapshot confirms.
    for (const Case c : {Case{30, 4}, Case{31, -1}, Case{31, 1000}})
    {
        gCMemFile memory;
        ASSERT_EQ(memory.WriteUint32(c.m_nMarker), 0);
        ASSERT_EQ(memory.WriteInt64(c.m_nLength), 0);
        ASSERT_EQ(memory.WriteUint32(0), 0);
        // Writing left the position at the end, so the stream is set back for the restore to start
        // at the marker.
        ASSERT_EQ(memory.SetFilePos(0), 0);
        const std::string before = State();
        EXPECT_EQ(CVTLUndoManager::BlockRestoreLayer(m_Manager.m_aLayers[0], memory, nullptr), 16)
            << c.m_nMarker << "/" << c.m_nLength;
        EXPECT_EQ(State(), before);
    }
}

TEST_F(LayerReplayTest, TheTypeOfAStoredBlockIsPeekedWithoutMovingTheStream)
{
    struct Case
    {
        uint32_t m_nMarker;
        uint32_t m_nTag;
        long m_nType;
    };
    // Several tags can stand for one type: the first three all give 0. An unknown tag gives -1,
    // and so does a known tag behind the wrong marker, so the marker is checked as well as the
    // tag.
    for (const Case c : {Case{31, 0xFF003086, 0}, Case{31, 0xFF003302, 0}, Case{31, 0xFF003481, 0},
                         Case{31, 0xFF003301, 2}, Case{31, 0xFF003380, 4}, Case{31, 0xFF003C80, 5},
                         Case{31, 0x12345678, -1}, Case{30, 0xFF003086, -1}})
    {
        gCMemFile memory;
        // Four bytes of filler put the block at position 4. A peek that went back to the start of
        // the stream, and not to where it had begun, would be caught by the position check.
        ASSERT_EQ(memory.WriteUint32(0), 0);
        ASSERT_EQ(memory.WriteUint32(c.m_nMarker), 0);
        ASSERT_EQ(memory.WriteInt64(4), 0);
        ASSERT_EQ(memory.WriteUint32(c.m_nTag), 0);
        ASSERT_EQ(memory.SetFilePos(4), 0);
        EXPECT_EQ(CVTLUndoManager::GetRestoreLayerType(memory, 1), c.m_nType) << std::hex << c.m_nTag;
        EXPECT_EQ(memory.GetFilePos(), 4);
    }
}

TEST_F(LayerReplayTest, UndoingAResizeBringsBackTheSizeTheCellsTheSymmetryCentreAndThePaperExactly)
{
    Build("PP");
    CFakePaintSymmetryManager symmetry;
    // The symmetry double is a local object, while the backbone belongs to the fixture and
    // outlives it, so the pointer is cleared again at the end of the test.
    m_Backbone.m_pSymmetry = &symmetry;
    symmetry.m_ptCentre = gCRPoint(0.5f, 0.25f); // over cell (10, 5)
    // Fractions are used on purpose: they have to come back exactly, which they would not if the
    // undo rounded them or worked them out again from the resize offset.
    m_Manager.m_ptPaperTextureOffset = gCRPoint(1.3f, -2.7f);
    m_Manager.m_rPaperTextureScale = 0.625f;
    const std::string before = State();

    SDocResize resize;
    resize.m_nWidth = 30;
    resize.m_nHeight = 40;
    resize.m_ptOffset = gCPoint(4, 6);
    // Recorded before the canvas is resized, because the record has to take the layers at their
    // old size with the cells that the resize may cut off or shift.
    ASSERT_EQ(m_pUndo->ProtectResizedDocument(m_Manager.m_aLayers, resize, nullptr), 0);
    ASSERT_EQ(m_Canvas.ResizeDocument(&resize, 0), 0);
    // The canvas keeps the centre over cell (10, 5), now at (14, 11).
    symmetry.m_ptCentre = gCRPoint(14.0f / 30, 11.0f / 40);
    ASSERT_EQ(m_Manager.m_aLayers[0]->Width(), 30);

    ASSERT_EQ(Undo(), 0);
    EXPECT_EQ(m_Canvas.m_nWidth, kSide);
    EXPECT_EQ(m_Canvas.m_nHeight, kSide);
    EXPECT_EQ(m_Manager.m_aLayers[1]->Width(), kSide);
    EXPECT_EQ(State(), before);
    // The centre is a fraction of the document, so the undo has to take the offset (4, 6) off in
    // cells: (14 - 4) / 20 gives 0.5 and (11 - 6) / 20 gives 0.25. The comparison allows a small
    // error because 14 / 30 has no exact float value.
    EXPECT_NEAR(symmetry.m_ptCentre.x, 0.5f, 1e-5);
    EXPECT_NEAR(symmetry.m_ptCentre.y, 0.25f, 1e-5);
    EXPECT_EQ(m_Manager.m_ptPaperTextureOffset.x, 1.3f) << "not rounded to a whole cell";
    EXPECT_EQ(m_Manager.m_ptPaperTextureOffset.y, -2.7f);
    EXPECT_EQ(m_Manager.m_rPaperTextureScale, 0.625f);

    ASSERT_EQ(Redo(), 0);
    EXPECT_EQ(m_Canvas.m_nWidth, 30);
    EXPECT_EQ(m_Manager.m_aLayers[1]->Height(), 40);
    m_Backbone.m_pSymmetry = nullptr;
}

TEST_F(LayerReplayTest, AResizeUndoWhoseCanvasCannotTakeTheSizeLeavesTheLayers)
{
    Build("P");
    SDocResize resize;
    resize.m_nWidth = 30;
    resize.m_nHeight = 30;
    ASSERT_EQ(m_pUndo->ProtectResizedDocument(m_Manager.m_aLayers, resize, nullptr), 0);
    ASSERT_EQ(m_Canvas.ResizeDocument(&resize, 0), 0);
    CProjectInfo project(30, 30, nullptr);
    m_Backbone.m_pProjectInfo = &project;
    // Set only after the live resize has gone through, so that the canvas refuses the undo alone.
    // The history must hand this code on as its own result.
    m_Canvas.m_nResizeResult = 5;
    EXPECT_EQ(Undo(), 5);
    EXPECT_EQ(m_Manager.m_aLayers[0]->Width(), 30);
    // Whatever follows the document's size keeps the size the canvas kept:
    // buffers of the old size would leave strokes beyond them unprotected.
    ASSERT_NE(m_Manager.m_pTempMaskLayer, nullptr);
    EXPECT_EQ(m_Manager.m_pTempMaskLayer->Width(), 30);
    EXPECT_EQ(project.m_nWidth, 30);
    ASSERT_NE(m_pUndo->m_imBlockMap, nullptr);
    EXPECT_EQ(m_pUndo->m_imBlockMap->GetWidth(), 2) << "30 cells are two blocks";
    EXPECT_EQ(m_Canvas.m_nReferencesResized, 0) << "the canvas did not change";
    // The redraw is held once and released once, on the failing path too; otherwise the window
    // would stay frozen after a refused undo.
    EXPECT_EQ(m_Canvas.m_aRedrawPrevented, (std::vector<long>{1, 0}));
    m_Backbone.m_pProjectInfo = nullptr;
}

// Whatever follows the document's size follows it through undo and redo:
// the project info, the undo buffers, the interface (told with the project)
// and the reference panels, with the window's redraw held meanwhile.
TEST_F(LayerReplayTest, AResizeReplayTakesTheProjectTheBuffersAndThePanelsAlong)
{
    Build("PP");
    CFakePaintSymmetryManager symmetry;
    m_Backbone.m_pSymmetry = &symmetry;
    symmetry.m_ptCentre = gCRPoint(0.5f, 0.25f);
    CProjectInfo project(kSide, kSide, nullptr);
    m_Backbone.m_pProjectInfo = &project;
    SDocResize resize;
    resize.m_nWidth = 30;
    resize.m_nHeight = 40;
    resize.m_fStretch = 1;
    ASSERT_EQ(m_pUndo->ProtectResizedDocument(m_Manager.m_aLayers, resize, nullptr), 0);
    ASSERT_EQ(m_Canvas.ResizeDocument(&resize, 0), 0);
    // The canvas call does not bring the project and the undo buffers along here, so the test sets
    // them to 30 by 40 itself. The undo then starts from a document whose parts agree.
    project.m_nWidth = 30;
    project.m_nHeight = 40;
    ASSERT_EQ(m_pUndo->ResizeBuffers(30, 40), 0);
    // Reads the map through the history on each call, so it remains right if a resize replaces the
    // map object.
    const auto blocks = [this] {
        return std::make_pair(int(m_pUndo->m_imBlockMap->GetWidth()), int(m_pUndo->m_imBlockMap->GetHeight()));
    };
    // The message carries the address of the project as its value. Only the latest message is
    // looked at, and a missing message counts as false instead of reading the back of an empty
    // list.
    const auto toldWith = [this](const CProjectInfo& p) {
        const auto told = m_UI.RequestsOf(msgCreateProject);
        return !told.empty() && told.back().m_nValue == int64_t(reinterpret_cast<intptr_t>(&p));
    };

    ASSERT_EQ(Undo(), 0);
    EXPECT_EQ(project.m_nWidth, kSide);
    EXPECT_EQ(project.m_nHeight, kSide);
    EXPECT_EQ(blocks(), std::make_pair(2, 2));
    EXPECT_EQ(m_UI.CountOf(msgCreateProject), 1);
    EXPECT_TRUE(toldWith(project));
    EXPECT_EQ(m_Canvas.m_nReferencesResized, 1);
    EXPECT_EQ(m_Canvas.m_aRedrawPrevented, (std::vector<long>{1, 0}));
    // Stretched, the centre keeps its place relative to the document.
    EXPECT_EQ(symmetry.m_ptCentre.x, 0.5f);
    EXPECT_EQ(symmetry.m_ptCentre.y, 0.25f);

    ASSERT_EQ(Redo(), 0);
    EXPECT_EQ(project.m_nWidth, 30);
    EXPECT_EQ(project.m_nHeight, 40);
    // 30 by 40 cells take 2 by 3 blocks and 20 by 20 take 2 by 2, so it is the height that shows
    // the buffers following the replay.
    EXPECT_EQ(blocks(), std::make_pair(2, 3));
    EXPECT_EQ(m_UI.CountOf(msgCreateProject), 2);
    EXPECT_TRUE(toldWith(project));
    EXPECT_GT(m_UI.CountOf(msgDocumentGeometryChanged), 0);

    // A redo the canvas refuses leaves the project at the size the
    // document kept.
    ASSERT_EQ(Undo(), 0);
    // The undo just before has brought the document to 20 by 20, so a refused redo must leave the
    // project and the buffers at that size and not at the 30 by 40 it was heading for.
    m_Canvas.m_nResizeResult = 5;
    EXPECT_EQ(Redo(), 5);
    EXPECT_EQ(project.m_nWidth, kSide);
    EXPECT_EQ(project.m_nHeight, kSide);
    EXPECT_EQ(blocks(), std::make_pair(2, 2));
    m_Backbone.m_pProjectInfo = nullptr;
    m_Backbone.m_pSymmetry = nullptr;
}

// A quarter turn undone or redone swaps the document's sides: the project
// and the buffers follow, so strokes over the whole turned document are
// still protected.
TEST_F(LayerReplayTest, AReplayedQuarterTurnTakesTheProjectAndTheBuffersAlong)
{
    Build("P");
    // The sides differ so that a swap can be seen: 20 by 40 takes 2 by 3 blocks and 40 by 20 takes
    // 3 by 2. On the fixture's square document the checks would pass even if nothing followed the
    // turn.
    m_Canvas.m_nWidth = 20;
    m_Canvas.m_nHeight = 40;
    // Makes the canvas double swap its sides when the history replays a turn, so the size that the
    // project and the buffers must follow really changes.
    m_Canvas.m_fTurnSwapsSize = 1;
    CProjectInfo project(20, 40, nullptr);
    m_Backbone.m_pProjectInfo = &project;
    ASSERT_EQ(m_pUndo->ProtectRotatedDocument(1), 0);
    // The turn as the backbone makes it.
    std::swap(m_Canvas.m_nWidth, m_Canvas.m_nHeight);
    std::swap(project.m_nWidth, project.m_nHeight);
    ASSERT_EQ(m_pUndo->ResizeBuffers(40, 20), 0);

    ASSERT_EQ(Undo(), 0);
    EXPECT_EQ(std::make_pair(project.m_nWidth, project.m_nHeight), std::make_pair(20, 40));
    EXPECT_EQ(m_pUndo->m_imBlockMap->GetWidth(), 2);
    EXPECT_EQ(m_pUndo->m_imBlockMap->GetHeight(), 3);
    EXPECT_EQ(m_UI.CountOf(msgCreateProject), 1);
    ASSERT_EQ(Redo(), 0);
    EXPECT_EQ(std::make_pair(project.m_nWidth, project.m_nHeight), std::make_pair(40, 20));
    EXPECT_EQ(m_pUndo->m_imBlockMap->GetWidth(), 3);
    EXPECT_EQ(m_pUndo->m_imBlockMap->GetHeight(), 2);
    m_Backbone.m_pProjectInfo = nullptr;
}

TEST_F(LayerReplayTest, AnAdjustmentUndoesFromTheStoredLayerAndRedoesThroughItsMessage)
{
    Build("PP");
    const std::string before = State();
    const int32_t amount = 0x1234;
    // The record takes the layer as it is now, together with the message that makes the adjustment
    // and the four bytes of its setting. It must be made before the layer is painted over in the
    // next line, which stands in for the adjustment's result.
    ASSERT_EQ(m_pUndo->ProtectAdjustedLayer(1, m_Manager.m_aLayers[1], 0xFF00ABCDu, &amount, 4), 0);
    Paint(dynamic_cast<CLayer*>(m_Manager.m_aLayers[1])->PaintCellMap(), gCRect(0, 0, kSide, kSide), 50);
    ASSERT_EQ(Undo(), 0);
    EXPECT_EQ(State(), before);
    // Going back uses the stored layer, so the adjustment's message must not be sent. Only the
    // redo sends it, once, because the record keeps no copy of the adjusted result for that
    // direction.
    EXPECT_EQ(m_Backbone.CountOf(0xFF00ABCDu), 0);
    ASSERT_EQ(Redo(), 0);
    const auto sent = m_Backbone.RequestsOf(0xFF00ABCDu);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].m_nValue, 4) << "the stored data's length";
}

// A layer that cannot read its block is reported; the layers after it (and
// for a resize the paper) still come back.
TEST_F(LayerReplayTest, AnUndoGoesOnPastALayerThatCannotReadItsBlock)
{
    for (const bool resizing : {true, false})
    {
        SCOPED_TRACE(resizing ? "resize" : "document transform");
        Restart();
        Build("PP");
        m_Manager.m_ptPaperTextureOffset = gCRPoint(1.5f, 2.5f);
        const std::string upper = CellOf(m_Manager.m_aLayers[1], 3, 5);
        int32_t side = kSide;
        if (resizing)
        {
            SDocResize resize;
            resize.m_nWidth = side = 30;
            resize.m_nHeight = 30;
            resize.m_ptOffset = gCPoint(5, 5);
            ASSERT_EQ(m_pUndo->ProtectResizedDocument(m_Manager.m_aLayers, resize, nullptr), 0);
            ASSERT_EQ(m_Canvas.ResizeDocument(&resize, 0), 0);
        }
        else
            ApplyMove(m_Manager, -1, false);
        // Makes sure the upper layer really changed; otherwise finding its old cell after the undo
        // would prove nothing.
        ASSERT_NE(CellOf(m_Manager.m_aLayers[1], 3, 5), upper);
        // Put in after the change was recorded, so the stored block is sound and the failure comes
        // from the layer that should read it. Its side matches the live document, 30 after the
        // resize and 20 after the move.
        auto* unreadable = new CUnreadableLayer;
        unreadable->SetLayerType(CLayerBase::kLayerPaint);
        ASSERT_EQ(unreadable->SetSize(side, side), 0);
        // The array slot holds a plain pointer, so the layer it refers to is deleted before the
        // slot is overwritten.
        delete m_Manager.m_aLayers[0];
        ASSERT_EQ(m_Manager.m_aLayers.SetAt(0, unreadable), 0);

        // The failure of layer 0 is still the result of the whole step, although the checks below
        // show that the undo went on to layer 1.
        EXPECT_EQ(Undo(), 16);
        EXPECT_EQ(m_Manager.m_aLayers[1]->Width(), kSide);
        EXPECT_EQ(CellOf(m_Manager.m_aLayers[1], 3, 5), upper);
        EXPECT_EQ(m_Manager.m_ptPaperTextureOffset.x, 1.5f);
        EXPECT_EQ(m_Manager.m_ptPaperTextureOffset.y, 2.5f);
    }
}

TEST_F(LayerReplayTest, SymmetrySettingsSwapWithTheRecordBothWays)
{
    Build("P");
    CFakePaintSymmetryManager symmetry;
    m_Backbone.m_pSymmetry = &symmetry;
    symmetry.m_nSegments = 4;
    // The record takes 4 segments. The undo puts 4 into the manager and keeps the 7 it replaced,
    // so the same record serves the redo.
    ASSERT_EQ(m_pUndo->ProtectSymmetryChange(), 0);
    symmetry.m_nSegments = 7;
    ASSERT_EQ(Undo(), 0);
    EXPECT_EQ(symmetry.m_nSegments, 4);
    ASSERT_EQ(Redo(), 0);
    EXPECT_EQ(symmetry.m_nSegments, 7);
    m_Backbone.m_pSymmetry = nullptr;
}

// Undo of a transform gives each recorded layer its block back; a layer
// that was made paint for the transform gets its old kind back first.
TEST_F(LayerReplayTest, UndoingATransformRestoresTheLayersAsTheyWere)
{
    struct Case
    {
        const char* m_pName;
        int m_nKind; // 0 one layer, 1 one layer made paint, 2 the document
    };
    for (const Case c : {Case{"layer", 0}, Case{"rasterised", 1}, Case{"document", 2}})
    {
        SCOPED_TRACE(c.m_pName);
        // Each case gets a new history and an empty stack, in the same order as in Restart: the
        // backbone must refer to the new history before the layers are built.
        m_pUndo = std::make_unique<CVTLUndoManager>();
        m_Backbone.m_pUndo = m_pUndo.get();
        ASSERT_EQ(m_pUndo->Initialise(kSide, kSide, &m_Canvas), 0);
        for (long i = m_Manager.m_aLayers.GetSize() - 1; i >= 0; --i)
            delete m_Manager.m_aLayers[i];
        m_Manager.m_aLayers.RemoveAll();
        Build(c.m_nKind == 1 ? "PS" : "PP");
        const std::string before = State();
        CDynamicTransformInfo transform;
        transform.m_fRasterise = c.m_nKind == 1;
        // Recording stores the layers as they are, before anything changes them. The transform
        // itself is never carried out; replacing and painting over the layers stands in for its
        // result, as only the way back is tested.
        const long recorded = c.m_nKind == 2
                                  ? m_pUndo->ProtectTransformedDocument(m_Manager.m_aLayers, transform, nullptr)
                                  : m_pUndo->ProtectTransformedLayer(1, transform, nullptr);
        ASSERT_EQ(recorded, 0);
        if (c.m_nKind == 1)
        {
            // The live layer is now of another type than the stored block, so the undo has to make
            // a sticker layer again before it can load the block into it.
            ASSERT_EQ(m_Manager.ReplaceLayerWithType(1, CLayerBase::kLayerPaint), 0);
        }
        // The recorded layers are painted over.
        for (long i = c.m_nKind == 2 ? 0 : 1; i < 2; ++i)
        {
            if (CLayer* paint = dynamic_cast<CLayer*>(m_Manager.m_aLayers[i]))
                Paint(paint->PaintCellMap(), gCRect(0, 0, kSide, kSide), 40);
        }
        ASSERT_EQ(Undo(), 0);
        EXPECT_EQ(State(), before);
    }
}

TEST_F(LayerReplayTest, StencilPlacementsSwapWithTheRecordAndComeBackShown)
{
    Build("P");
    CFakeFrisketManager friskets;
    // For this test the stencil manager takes the place of the fixture's recording module as the
    // interface, so the history finds the stencils there.
    CScopedUIModule scope(&friskets);
    CFakeFrisketWidget first(7, 1.0f), second(9, 2.0f);
    friskets.m_aFriskets = {&first, &second};
    // A null stencil records them all, and the 0 marks a change of placement; the test of deleted
    // stencils passes 1 for a deletion.
    ASSERT_EQ(m_pUndo->ProtectFrisketTransform(nullptr, 0), 0);
    first.m_rPlacement = 5.0f;
    second.m_rPlacement = 6.0f;
    // Set on one stencil only, so the undo must show a stencil hidden for the moment and must also
    // leave both marked as remembered.
    second.m_fRemembered = 1;
    ASSERT_EQ(Undo(), 0);
    EXPECT_EQ(m_Canvas.m_aRedrawPrevented, (std::vector<long>{1, 0})) << "every stencil swapped in one redraw";
    EXPECT_EQ(first.m_rPlacement, 1.0f);
    EXPECT_EQ(second.m_rPlacement, 2.0f);
    EXPECT_EQ(second.m_fVisible, 1) << "a stencil hidden for a while is shown again";
    EXPECT_EQ(first.m_fRemembered, 1);
    EXPECT_EQ(first.m_nRebuilt, 1);
    ASSERT_EQ(Redo(), 0);
    EXPECT_EQ(first.m_rPlacement, 5.0f);
    EXPECT_EQ(second.m_rPlacement, 6.0f);

    // A stencil that is gone is passed over; the others still swap.
    friskets.m_aFriskets = {&second};
    // Stencils are matched by their id and not by their place in the list. The one with id 9 is
    // now at the front and still gets its own 2.0, not the 1.0 that belongs to id 7.
    ASSERT_EQ(Undo(), 0);
    EXPECT_EQ(second.m_rPlacement, 2.0f);
    EXPECT_EQ(first.m_rPlacement, 5.0f);
}

TEST_F(LayerReplayTest, DeletedAndLoadedStencilsComeBackWithTheirIdsAndGoAgain)
{
    Build("P");
    CFakeFrisketManager friskets;
    CScopedUIModule scope(&friskets);
    CFakeFrisketWidget first(7, 1.5f), second(9, 2.5f);
    friskets.m_aFriskets = {&first, &second};

    // Every stencil deleted: undo makes both again, in order and with their
    // ids, into a document that has none.
    ASSERT_EQ(m_pUndo->ProtectFrisketTransform(nullptr, 1), 0);
    // The record had to be made while both stencils were in the list, since their ids and
    // placements are read from them. Emptying the list stands in for the deletion.
    friskets.m_aFriskets.clear();
    ASSERT_EQ(Undo(), 0);
    EXPECT_EQ(m_Canvas.m_aRedrawPrevented, (std::vector<long>{1, 0})) << "every stencil made in one redraw";
    // Undo cannot bring the old objects back, so it asks the manager for new ones. The checks
    // therefore go to what the manager made and not to the two local stencils.
    ASSERT_EQ(friskets.m_aMade.size(), 2u);
    EXPECT_EQ(friskets.m_aMade[0]->UniqueID(), 7u);
    EXPECT_EQ(friskets.m_aMade[0]->m_rPlacement, 1.5f);
    EXPECT_EQ(friskets.m_aMade[1]->UniqueID(), 9u);
    EXPECT_EQ(friskets.m_aMade[1]->m_rPlacement, 2.5f);
    ASSERT_EQ(Redo(), 0);
    EXPECT_EQ(friskets.m_aMade[0]->m_nDeleted, 1);
    EXPECT_EQ(friskets.m_aMade[1]->m_nDeleted, 1);
    EXPECT_GT(friskets.CountOf(msgFrisketsChanged), 0);

    // One stencil loaded: undo deletes it, redo loads it again at the end.
    friskets.m_aFriskets = {&first};
    // Recorded after the stencil is in the list, unlike a deletion, which is recorded before it.
    // The made stencils of the first part are still kept, so the one this redo makes is the third,
    // at index 2.
    ASSERT_EQ(m_pUndo->ProtectFrisketLoaded(&first), 0);
    ASSERT_EQ(Undo(), 0);
    EXPECT_EQ(first.m_nDeleted, 1);
    ASSERT_EQ(Redo(), 0);
    ASSERT_EQ(friskets.m_aMade.size(), 3u);
    EXPECT_EQ(friskets.m_aMade[2]->UniqueID(), 7u);
    EXPECT_EQ(friskets.m_aFriskets.back(), friskets.m_aMade[2].get());
}

// Every layer and document event the stack records: undone, redone and
// undone again, the document ends as after the first undo.
TEST_F(LayerReplayTest, EveryEventUndoneRedoneAndUndoneAgainEndsAsAfterTheFirstUndo)
{
    // The change is a function without a result, so ASSERT can be used inside it. m_fSameActive is
    // false where the two undos may end on different active layers, and then only the stack is
    // compared.
    struct Case
    {
        const char* m_pName;
        void (*m_pChange)(CLayerManager&);
        bool m_fSameActive = true;
    };
    // The indices used here belong to the stack "PMPHSPT": 0 paint, 1 end marker, 2 paint inside
    // the group, 3 header, 4 sticker, 5 paint and active, 6 text. A layer added at 7 goes on top.
    // Changing that string means going through every case.
    const Case cases[] = {
        {"add", [](CLayerManager& m) { ASSERT_EQ(m.AddNewLayer(1, 1, CLayerBase::kLayerPaint, 3, 0), 0); }},
        {"add group",
         [](CLayerManager& m)
         {
             // The end marker goes in first, unrecorded; the header's record
             // stands for both.
             ASSERT_EQ(m.AddNewLayer(0, 0, CLayerBase::kLayerGroupEnd, 6, 0), 0);
             ASSERT_EQ(m.AddNewLayer(1, 1, CLayerBase::kLayerGroupOpen, 7, 0), 0);
         }},
        {"delete", [](CLayerManager& m) { ASSERT_EQ(m.DeleteLayer(5), 0); }},
        {"move",
         [](CLayerManager& m)
         {
             SLayerProp p;
             p.m_nLayer = 0;
             p.m_nValue = 5;
             m.MoveLayer(&p, 1);
         }},
        {"merge",
         [](CLayerManager& m)
         {
             SLayerProp p;
             p.m_nLayer = 5;
             p.m_nValue = 4;
             ASSERT_EQ(m.MergeLayer(&p, 1), 0);
         }},
        {"copy",
         [](CLayerManager& m)
         {
             SLayerProp p;
             p.m_nLayer = 0;
             p.m_nValue = 6;
             m.CopyLayer(&p, 1);
         }},
        {"flatten", [](CLayerManager& m) { m.FlattenDocument(1); }},
        {"merge group", [](CLayerManager& m) { ASSERT_EQ(m.MergeGroup(3, 1), 0); }},
        // Undo activates the paint layer nearest the active one, which the
        // deletion and its redo leave at different places.
        {"delete group", [](CLayerManager& m) { ASSERT_EQ(m.DeleteLayer(3), 0); }, false},
        {"delete text", [](CLayerManager& m) { ASSERT_EQ(m.DeleteLayer(6), 0); }},
        {"hide",
         [](CLayerManager& m)
         {
             ASSERT_EQ(m.m_pCanvas->LayerManager(), &m);
             CVTLUndoManager* undo = dynamic_cast<CVTLUndoManager*>(CVTLBackboneFace::Current()->UndoManager());
             // The history is told before the layer is hidden, so that the record can hold the
             // visibility the layer had until then.
             ASSERT_EQ(undo->ProtectHideLayer(5, m.m_aLayers), 0);
             ASSERT_EQ(m.m_aLayers[5]->SetLayerVisible(0), 0);
         }},
        {"parameters",
         [](CLayerManager& m)
         {
             ASSERT_EQ(m.ProtectLayerParamData(2), 0);
             m.m_aLayers[2]->SetLayerOpacity(0.125f);
         }},
        {"transform layer",
         [](CLayerManager& m)
         {
             CVTLUndoManager* undo = dynamic_cast<CVTLUndoManager*>(CVTLBackboneFace::Current()->UndoManager());
             ASSERT_EQ(undo->ProtectTransformedLayer(5, Move(false), nullptr), 0);
             ApplyMove(m, 5, false);
         }},
        {"transform sticker", [](CLayerManager& m) { ApplyMove(m, 4, false); }},
        {"transform group", [](CLayerManager& m) { ApplyMove(m, 3, false); }},
        {"transform document", [](CLayerManager& m) { ApplyMove(m, -1, false); }},
        {"transform document rasterised", [](CLayerManager& m) { ApplyMove(m, -1, true); }},
        {"add with content",
         [](CLayerManager& m)
         {
             // Pasted: the new layer is the active one.
             ASSERT_EQ(m.AddLayerNoUndo(7, CLayerBase::kLayerPaint), 0);
             m.SetActiveLayer(7);
             Paint(dynamic_cast<CLayer*>(m.Layer(7))->PaintCellMap(), gCRect(0, 0, kSide, kSide), 30);
             // Recorded only after the painting, so the record is made from the layer with its
             // content and not from an empty one.
             ASSERT_EQ(History()->LayerAddedComplex(m.Layer(7), 7), 0);
         }},
        // The marker records go with the change after them.
        {"added by itself, then changed",
         [](CLayerManager& m)
         {
             ASSERT_EQ(m.AddLayerNoUndo(7, CLayerBase::kLayerPaint), 0);
             m.SetActiveLayer(7);
             ASSERT_EQ(History()->LayerAutoAdded(7, CLayerBase::kLayerPaint), 0);
             ASSERT_EQ(m.ProtectLayerParamData(7), 0);
             m.m_aLayers[7]->SetLayerOpacity(0.25f);
         }},
        {"type fixed, then changed",
         [](CLayerManager& m)
         {
             ASSERT_EQ(History()->ProtectLayerExUndefined(5, CLayerBase::kLayerPaint), 0);
             ASSERT_EQ(m.ProtectLayerParamData(5), 0);
             m.m_aLayers[5]->SetLayerOpacity(0.25f);
         }},
        {"marked before a clear, then changed",
         [](CLayerManager& m)
         {
             ASSERT_EQ(History()->ProtectLayerNextOpIndeterminate(5, CLayerBase::kLayerPaint), 0);
             ASSERT_EQ(m.ProtectLayerParamData(5), 0);
             m.m_aLayers[5]->SetLayerOpacity(0.25f);
         }},
        {"resize",
         [](CLayerManager& m)
         {
             SDocResize resize;
             resize.m_nWidth = 30;
             resize.m_nHeight = 24;
             resize.m_ptOffset = gCPoint(4, 2);
             ASSERT_EQ(History()->ProtectResizedDocument(m.m_aLayers, resize, nullptr), 0);
             ASSERT_EQ(m.m_pCanvas->ResizeDocument(&resize, 0), 0);
         }},
        {"adjustment",
         [](CLayerManager& m)
         {
             const int32_t amount = 7;
             ASSERT_EQ(History()->ProtectAdjustedLayer(5, m.Layer(5), 0xFF00ABCDu, &amount, 4), 0);
             Paint(dynamic_cast<CLayer*>(m.Layer(5))->PaintCellMap(), gCRect(0, 0, kSide, kSide), 50);
         }},
        {"sticker converted",
         [](CLayerManager& m)
         {
             ASSERT_EQ(History()->ProtectConvertLayerToPaint(4), 0);
             ASSERT_EQ(m.ConvertOtherToPaintLayer(4), 0);
         }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.m_pName);
        m_pUndo = std::make_unique<CVTLUndoManager>();
        m_Backbone.m_pUndo = m_pUndo.get();
        ASSERT_EQ(m_pUndo->Initialise(kSide, kSide, &m_Canvas), 0);
        for (long i = m_Manager.m_aLayers.GetSize() - 1; i >= 0; --i)
            delete m_Manager.m_aLayers[i];
        m_Manager.m_aLayers.RemoveAll();
        // A paint layer, a group holding one paint layer, a sticker layer, a
        // paint layer and a text layer on top.
        Build("PMPHSPT");
        // Set for each case because rebuilding the stack does not reset the index, and the
        // previous case may have left it elsewhere.
        m_Manager.SetActiveLayer(5);
        const std::string original = State();
        c.m_pChange(m_Manager);
        ASSERT_TRUE(m_pUndo->CanUndo());
        ASSERT_EQ(Undo(), 0);
        const std::string undone = State();
        EXPECT_EQ(Names(), "P0 M1 P2 H3 S4 P5 T6");
        ASSERT_EQ(Redo(), 0);
        const std::string redone = State();
        ASSERT_EQ(Undo(), 0);
        const std::string again = State();
        // Cuts the snapshot just before its last "active", which leaves the names, types and
        // sample cells without the active index.
        const auto stack = [](const std::string& state) { return state.substr(0, state.rfind("active")); };
        EXPECT_EQ(c.m_fSameActive ? again : stack(again), c.m_fSameActive ? undone : stack(undone))
            << original << "\n" << redone;
        // The first undo already gave every layer back as it was.
        EXPECT_EQ(stack(undone), stack(original));
    }
}

// A transform redone resamples the same layers as the live transform did,
// converting sticker layers again where it did; undo after it brings the
// stored layers back once more. (The sticker double keeps no cells of its
// own in its blocks, so only paint layers are painted here.)
TEST_F(LayerReplayTest, ATransformRedoneEndsAsWhenItWasApplied)
{
    // m_nIndex is the layer moved, a group's header for the whole group and -1 for the document.
    // In "PMPSH" the rasterised move of header 4 also has to turn the sticker layer at 3 into
    // paint, and to do so again on redo.
    struct Case
    {
        const char* m_pName;
        const char* m_pStack;
        long m_nIndex;
        bool m_fRasterise;
        long m_nLocked; // a layer that keeps its position, -1 none
    };
    const Case cases[] = {
        {"paint layer", "PP", 1, false, -1},
        {"group", "PMPPH", 4, false, -1},
        {"group rasterised", "PMPSH", 4, true, -1},
        {"document", "PSP", -1, false, -1},
        {"document rasterised", "PSP", -1, true, -1},
        {"document with a locked layer", "PP", -1, false, 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.m_pName);
        Restart();
        Build(c.m_pStack);
        if (c.m_nLocked >= 0)
            m_Manager.m_aLayers[c.m_nLocked]->SetPreservePosition(1);
        const std::string before = State();
        // (A paint layer alone is recorded by the command as its pixels.)
        ApplyMove(m_Manager, c.m_nIndex, c.m_fRasterise);
        const std::string applied = State();
        // If the move left no trace in the snapshot, the comparisons below would hold even for a
        // replay that did nothing.
        ASSERT_NE(applied, before);
        ASSERT_TRUE(m_pUndo->CanUndo());

        ASSERT_EQ(Undo(), 0);
        EXPECT_EQ(State(), before);
        // A single undo must take back the whole transform, even when it moved several layers, so
        // nothing may be left to undo here.
        EXPECT_FALSE(m_pUndo->CanUndo());
        ASSERT_EQ(Redo(), 0);
        // The snapshot includes the layer types, so this also shows that a rasterised sticker
        // layer is converted again and not just moved.
        EXPECT_EQ(State(), applied);
        ASSERT_EQ(Undo(), 0);
        EXPECT_EQ(State(), before);
        if (c.m_nLocked >= 0)
        {
            // Nothing in the test clears the recorder, so a count of zero covers the live
            // transform as well as its replays.
            EXPECT_EQ(m_UI.CountOf(msgLayerLocked), 0) << "the lock is not announced again";
        }
    }
}

} // namespace

TEST_F(LayerReplayTest, TheEyeWorksAfterAVisibilityChangeWasUndone)
{
    Build("PP");
    // The message carries the address of the record as its value. The record is local to the
    // lambda, so it has to be used up before ProcessData returns.
    const auto eye = [&](long index, float shown)
    {
        SLayerProp record;
        record.m_nLayer = int32_t(index);
        record.SetRealValue(shown);
        (void)m_Manager.ProcessData(msgLayerVisibility, nullptr, int64_t(reinterpret_cast<intptr_t>(&record)), 1);
    };
    eye(1, 0.0f);
    ASSERT_EQ(m_Manager.m_aLayers[1]->LayerVisible(), 0);
    ASSERT_EQ(Undo(), 0);
    ASSERT_EQ(m_Manager.m_aLayers[1]->LayerVisible(), 1) << "the undo shows it again";
    // The same request as the first one. It would have no effect if the undo had shown the layer
    // while something still took it for hidden, so the layer must really be hidden a second time.
    eye(1, 0.0f);
    EXPECT_EQ(m_Manager.m_aLayers[1]->LayerVisible(), 0) << "the eye hides it";
    eye(1, 1.0f);
    EXPECT_EQ(m_Manager.m_aLayers[1]->LayerVisible(), 1) << "and shows it";
}
