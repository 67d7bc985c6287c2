/*
 * Drives a CLayerManager against fakes and checks how its stack changes when layers are added,
 * activated, deleted, cleared, counted and replaced. A stack is written as a list of type codes,
 * bottom first, and a group lies between an end marker below its members and a header above them.
 * What the manager sends out lands in a recording undo manager, backbone and UI module, and the
 * tests compare those notes with the resulting stack. Parents, depth and inherited opacity come
 * from RebuildLayerGroupInfo, which therefore has to run before they are read. Many tests walk a
 * table of cases, either on a fresh local manager or on the fixture's own, whose leftovers they
 * must clear themselves.
 */
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "CFakeBackbone.h"
#include "CFakeCanvas.h"
#include "CFakeStickerLayer.h"
#include "CImage8.h"
#include "CLayer.h"
#include "CLayerBase.h"
#include "CLayerFactory.h"
#include "CLayerGroupCountInfo.h"
#include "CLayerGroupProperties.h"
#include "CLayerManager.h"
#include "CPaintCell.h"
#include "CPaintCellNav.h"
#include "CRecordingModule.h"
#include "CRecordingUndoRecorder.h"
#include "MessageIds.h"

// Named, so that its helpers never meet another file's in a unity build.
namespace layermanagerstacktest
{
using CRecord = CRecordingUndoRecorder::CRecord;

// One-letter names let a stack read as a picture: {P, M, P, H} is a paint layer with a group of
// one paint layer above it. H heads an open group, C a closed one, and M ends either of them at
// the bottom.
constexpr long P = CLayerBase::kLayerPaint;
constexpr long H = CLayerBase::kLayerGroupOpen;
constexpr long C = CLayerBase::kLayerGroupClosed;
constexpr long M = CLayerBase::kLayerGroupEnd;
constexpr long S = CLayerBase::kLayerSticker;

std::string Types(const std::vector<long>& types)
{
    std::string text;
    for (long t : types)
        text += std::to_string(t) + " ";
    return text;
}

// A document of 64 × 64 on a canvas, with a backbone that hands out a
// recording undo manager, and a sticker layer double registered.
class LayerStackTest : public testing::Test
{
protected:
    // The manager gets the canvas directly and also through the backbone, so both routes lead to
    // the same 64 × 64 document. The undo recorder is reached through the backbone alone.
    LayerStackTest()
    {
        m_Canvas.m_nWidth = 64;
        m_Canvas.m_nHeight = 64;
        m_Backbone.m_pCanvas = &m_Canvas;
        m_Backbone.m_pUndo = &m_Undo;
        m_Manager.m_pCanvas = &m_Canvas;
    }

    // The stack, bottom first, with no undo; the group walk once at the end.
    void Build(const std::vector<long>& types)
    {
        // Each type goes in at the current size, which is on top, so the list's first entry ends
        // up lowest. Nothing is removed beforehand: a second Build on the same manager stacks on
        // what is there unless the test empties it.
        for (long type : types)
            ASSERT_EQ(m_Manager.AddLayerNoUndo(m_Manager.m_aLayers.GetSize(), type), 0) << Types(types);
        m_Manager.RebuildLayerGroupInfo();
        // Only requests caused by the test's own calls should be counted later. The undo records
        // are left alone here, so a test that builds repeatedly clears those itself.
        m_Backbone.m_aRequests.clear();
        m_UI.m_aRequests.clear();
    }
    std::vector<long> StackTypes() const
    {
        std::vector<long> types;
        for (long i = 0; i < m_Manager.m_aLayers.GetSize(); ++i)
            types.push_back(m_Manager.m_aLayers[i]->LayerType());
        return types;
    }
    // Returns the layer pointers themselves, so comparing two results proves that the same objects
    // stand in the same order, which comparing types would not.
    std::vector<CLayerBase*> Stack() const
    {
        std::vector<CLayerBase*> stack;
        for (long i = 0; i < m_Manager.m_aLayers.GetSize(); ++i)
            stack.push_back(m_Manager.m_aLayers[i]);
        return stack;
    }
    // Null where the entry is not a CLayer, as for a group entry, so callers that expect paint
    // should check it.
    CLayer* PaintAt(long index) { return dynamic_cast<CLayer*>(m_Manager.Layer(index)); }
    void Paint(long index)
    {
        // One coloured cell is enough to make IsEmptyLayer answer 0, which the clearing tests
        // depend on.
        CLayer* layer = PaintAt(index);
        ASSERT_NE(layer, nullptr);
        CPaintCellNav nav(&layer->PaintCellMap(), nullptr);
        CPaintCell cell;
        cell.m_pxColour = CPixel(0xFF336699u);
        nav.SetRandomCell(3, 4, &cell);
    }

    // The order of these members matters. Each scope holds the address of the fake declared before
    // it, and the manager comes last so that it is destroyed first, while the fakes and scopes it
    // may call are still alive.
    CRecordingModule m_UI;
    CScopedUIModule m_UIScope{&m_UI};
    CFakeCanvas m_Canvas;
    CRecordingUndoRecorder m_Undo;
    CFakeBackbone m_Backbone;
    CScopedBackboneModule m_BackboneScope{&m_Backbone};
    CScopedFakeStickerMaker m_Stickers;
    CLayerManager m_Manager;
};

// --- Adding ---

TEST_F(LayerStackTest, AddNewLayerBringsTheIndexIntoTheStack)
{
    // The stack holds two layers, so the valid places are 0 to 2: -3 is raised to 0, 7 is lowered
    // to 2, which is on top, and 1 stays as it is.
    struct Case
    {
        const char* name;
        long index;
        long expected;
    } cases[] = {
        {"below the bottom", -3, 0},
        {"far past the top", 2 + 5, 2},
        {"between", 1, 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        CLayerManager manager;
        manager.m_pCanvas = &m_Canvas;
        ASSERT_EQ(manager.AddLayerNoUndo(0, P), 0);
        ASSERT_EQ(manager.AddLayerNoUndo(1, P), 0);
        // The old pointers are kept so that the entry at the expected place can be told from both
        // layers that were there before.
        const std::vector<CLayerBase*> before{manager.m_aLayers[0], manager.m_aLayers[1]};
        ASSERT_EQ(manager.AddNewLayer(1, 1, P, c.index, 0), 0);
        ASSERT_EQ(manager.m_aLayers.GetSize(), 3);
        CLayerBase* added = manager.m_aLayers[c.expected];
        EXPECT_NE(added, before[0]);
        EXPECT_NE(added, before[1]);
        // The new layer becomes the active one, at the corrected index and not at the one asked
        // for.
        EXPECT_EQ(manager.m_nActiveLayer, c.expected);
        EXPECT_EQ(added->Width(), 64);
        EXPECT_EQ(added->Height(), 64);
    }
}

// A type of -1 yields a paint layer whose type is still open, yet the undo record keeps the -1
// that was asked for. The automatic flag changes the name of the record and nothing else that is
// checked here.
TEST_F(LayerStackTest, AnUntypedLayerIsAnUnfixedPaintLayerRecordedWithItsRequestedType)
{
    struct Case
    {
        const char* name;
        long type;
        long automatic;
        CRecord record;
        long unfixed;
    } cases[] = {
        {"untyped", -1, 0, {"LayerAdded", 1, -1}, 1},
        {"untyped, automatic", -1, 1, {"LayerAutoAdded", 1, -1}, 1},
        {"paint", P, 0, {"LayerAdded", 1, P}, 0},
        {"group", H, 0, {"LayerAdded", 1, H}, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        m_Manager.m_aLayers.RemoveAll();
        m_Undo.m_aRecords.clear();
        // One layer must already be there, because an addition to an empty stack leaves no record
        // to compare.
        Build({P});
        ASSERT_EQ(m_Manager.AddNewLayer(0, 1, c.type, 1, c.automatic), 0);
        CLayerBase* added = m_Manager.m_aLayers[1];
        EXPECT_EQ(added->LayerType(), c.type == -1 ? P : c.type);
        EXPECT_EQ(added->IsLayerTypeUnfixed(), c.unfixed);
        ASSERT_EQ(m_Undo.m_aRecords.size(), 1u) << m_Undo.Describe();
        EXPECT_EQ(m_Undo.m_aRecords[0], c.record) << m_Undo.Describe();
        // The array holds bare pointers, so the layers are deleted here and the stale entries
        // dropped by RemoveAll at the start of the next case.
        for (CLayerBase* layer : Stack())
            delete layer;
    }
    // Drops the stale pointers of the last case, so that the manager is not destroyed while still
    // listing deleted layers.
    m_Manager.m_aLayers.RemoveAll();
}

// AddLayerNoUndo takes the type as given, so -1 fails here with 5, although AddNewLayer turns the
// same -1 into a paint layer.
TEST_F(LayerStackTest, ATypeThatCannotBeMadeIsOutOfMemoryAndLeavesTheStack)
{
    Build({P, P});
    const std::vector<CLayerBase*> before = Stack();
    struct Case
    {
        const char* name;
        long type;
    } cases[] = {{"past the last type", 6}, {"untyped", -1}, {"no maker registered", CLayerBase::kLayerText}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(m_Manager.AddLayerNoUndo(1, c.type), 5);
        EXPECT_EQ(Stack(), before);
    }
    // The recording route fails in the same way, and no record may be left behind for a layer that
    // was never made.
    EXPECT_EQ(m_Manager.AddNewLayer(1, 1, CLayerBase::kLayerText, 1, 0), 5);
    EXPECT_EQ(Stack(), before);
    EXPECT_TRUE(m_Undo.m_aRecords.empty()) << m_Undo.Describe();
}

TEST_F(LayerStackTest, TheFirstLayerOfAStackIsNeverRecorded)
{
    // Both calls pass the same type and flags. The first finds the stack empty and is not
    // recorded; the second finds one layer and is, which leaves a single record.
    ASSERT_EQ(m_Manager.AddNewLayer(1, 1, -1, 0, 0), 0);
    EXPECT_TRUE(m_Undo.m_aRecords.empty()) << m_Undo.Describe();
    ASSERT_EQ(m_Manager.AddNewLayer(1, 1, -1, 1, 0), 0);
    EXPECT_EQ(m_Undo.m_aRecords.size(), 1u) << m_Undo.Describe();
}

TEST_F(LayerStackTest, ANewLayerTakesThePaperOfTheNearestLayerWithAGrainElseTheDocuments)
{
    // Fills an 8 × 8 image with one value, so that reading a single texel later tells which image
    // it came from. EXPECT is used since ASSERT cannot stand in a function that returns a value.
    auto grain = [](uint8_t value) {
        auto image = std::make_unique<CImage8>();
        EXPECT_EQ(image->Create(8, 8), 0);
        void* pixels = nullptr;
        EXPECT_EQ(image->Lock(pixels), 0);
        std::memset(pixels, value, image->SurfaceBytes());
        (void)image->Unlock(); // a plain image's hold ends at once
        return image;
    };
    auto firstTexel = [](CImage8* image) {
        void* pixels = nullptr;
        EXPECT_EQ(image->Lock(pixels), 0);
        const uint8_t texel = *static_cast<uint8_t*>(pixels);
        (void)image->Unlock(); // a plain image's hold ends at once
        return texel;
    };
    struct Case
    {
        const char* name;
        bool belowHasGrain;
        uint8_t expectedGrain;
        float expectedDepth;
    } cases[] = {
        {"below without grain: the document's", false, 40, 0.75f},
        {"below with grain: that layer's", true, 90, 0.25f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        CLayerManager manager;
        manager.m_pCanvas = &m_Canvas;
        // The document's paper is 40 at depth 0.75 and the lower layer's is 90 at 0.25, so a grain
        // taken from one source with the depth of the other would show up.
        manager.m_imPaperTexture = grain(40);
        manager.m_rPaperTextureDepth = 0.75f;
        ASSERT_EQ(manager.AddNewLayer(1, 0, P, 0, 0), 0);
        auto* below = dynamic_cast<CLayer*>(manager.m_aLayers[0]);
        // The lower layer was itself made by AddNewLayer and so starts with the document's grain.
        // The case without grain has to take it away explicitly.
        if (c.belowHasGrain)
        {
            // This image dies at the end of the block, so finding 90 later also shows that the
            // layer does not depend on the caller's image.
            auto own = grain(90);
            ASSERT_EQ(below->SetPaperTexture(own.get()), 0);
            below->SetPaperTextureDepth(0.25f);
        }
        else
            ASSERT_EQ(below->SetPaperTexture(nullptr), 0);
        // A group between them has no cells and is passed over.
        ASSERT_EQ(manager.AddLayerNoUndo(1, M), 0);
        // Index 2 is the top of the stack. The search goes down past the marker at 1 to the layer
        // at 0, and falls back on the document's paper when that layer has none.
        ASSERT_EQ(manager.AddNewLayer(1, 0, P, 2, 0), 0);
        auto* added = dynamic_cast<CLayer*>(manager.m_aLayers[2]);
        ASSERT_NE(added->PaperTexture(), nullptr);
        EXPECT_EQ(firstTexel(added->PaperTexture()), c.expectedGrain);
        EXPECT_FLOAT_EQ(added->PaperTextureDepth(), c.expectedDepth);
        EXPECT_NE(added->PaperTexture(), manager.m_imPaperTexture.get()) << "a private copy";
    }
}

TEST_F(LayerStackTest, AFailedAdditionRecordTakesTheLayerOutAgain)
{
    // The addition is asked for at index 0, below the active layer at 1. Undoing it has to restore
    // the order of the stack and the active index too, since the insertion moves the active layer
    // up by one.
    Build({P, P});
    m_Manager.m_nActiveLayer = 1;
    const std::vector<CLayerBase*> before = Stack();
    m_Undo.m_sFailOn = "LayerAdded";
    EXPECT_EQ(m_Manager.AddNewLayer(1, 1, P, 0, 0), 16);
    EXPECT_EQ(Stack(), before);
    EXPECT_EQ(m_Manager.m_nActiveLayer, 1);
}

TEST_F(LayerStackTest, LookupByIdentityFindsTheLayerOrNothing)
{
    Build({P, M, H});
    for (long i = 0; i < 3; ++i)
    {
        SCOPED_TRACE(i);
        const uint32_t id = uint32_t(m_Manager.m_aLayers[i]->m_nLayerUID);
        EXPECT_EQ(m_Manager.LayerByUID(id), m_Manager.m_aLayers[i]);
        EXPECT_EQ(m_Manager.LayerIndexByUID(id), i);
    }
    // The counter's present value has not yet been given to a layer, so it serves as an identity
    // that is sure to be absent. The two lookups report that as null and as -1.
    const uint32_t unused = uint32_t(CLayerBase::m_nNextLayerUID);
    EXPECT_EQ(m_Manager.LayerByUID(unused), nullptr);
    EXPECT_EQ(m_Manager.LayerIndexByUID(unused), -1);
}

TEST_F(LayerStackTest, SetActiveLayerBringsTheIndexIntoTheStack)
{
    // This has to come before Build, as it needs the empty stack, where no index is valid and the
    // active one stays at -1.
    m_Manager.SetActiveLayer(3);
    EXPECT_EQ(m_Manager.m_nActiveLayer, -1) << "empty stack";
    Build({P, P, P});
    struct Case
    {
        long index, expected;
    } cases[] = {{-5, 0}, {1, 1}, {99, 2}};
    // With three layers the range is 0 to 2, so -5 becomes 0 and 99 becomes 2.
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.index);
        m_Manager.SetActiveLayer(c.index);
        EXPECT_EQ(m_Manager.m_nActiveLayer, c.expected);
    }
    EXPECT_TRUE(m_Backbone.m_aRequests.empty()) << "nobody is told";
}

// --- The group walk ---

TEST_F(LayerStackTest, NestedGroupsMultiplyOpacityAndHideAndSpillTheirMembers)
{
    // Bottom first: outer marker, inner marker, the paint layer, inner
    // header at 0.5, outer header hidden.
    Build({M, M, P, H, H});
    // The layer needs cells, because the test follows them as hiding sends them to disk and
    // showing brings them back.
    Paint(2);
    m_Manager.m_aLayers[2]->SetLayerOpacity(0.5f);
    m_Manager.m_aLayers[3]->SetLayerOpacity(0.5f);
    ASSERT_EQ(m_Manager.m_aLayers[4]->SetLayerVisible(0), 0);
    m_Manager.RebuildLayerGroupInfo();

    CLayerBase* paint = m_Manager.m_aLayers[2];
    // The layer's own 0.5 times the inner header's 0.5 gives 0.25; the outer header keeps its
    // default opacity. The hiding, in contrast, comes from the outer header, two levels up.
    EXPECT_FLOAT_EQ(paint->GroupLayerOpacity(), 0.25f);
    EXPECT_EQ(paint->GroupLayerVisibility(), 0);
    EXPECT_EQ(paint->IsLoaded(), 0) << "its cells went to disk";
    EXPECT_EQ(paint->m_nGroupDepth, 2);
    // The parent is the index of the enclosing header. A marker counts as inside its own group,
    // while a header belongs to the group around it, so the inner pair at 1 and 3 has parents 3
    // and 4.
    EXPECT_EQ(paint->GroupParentIndex(), 3);
    EXPECT_EQ(m_Manager.m_aLayers[1]->GroupParentIndex(), 3) << "inner marker";
    EXPECT_EQ(m_Manager.m_aLayers[0]->GroupParentIndex(), 4) << "outer marker";
    EXPECT_EQ(m_Manager.m_aLayers[3]->GroupParentIndex(), 4) << "inner header";
    EXPECT_EQ(m_Manager.m_aLayers[4]->GroupParentIndex(), -1) << "outer header";
    EXPECT_EQ(m_Manager.m_aLayers[4]->m_nGroupDepth, 0);

    ASSERT_EQ(m_Manager.m_aLayers[4]->SetLayerVisible(1), 0);
    // A header's own flag reaches its members through the walk, so changing it must be followed by
    // a rebuild.
    m_Manager.RebuildLayerGroupInfo();
    EXPECT_EQ(paint->GroupLayerVisibility(), 1);
    EXPECT_EQ(paint->IsLoaded(), 1) << "shown again, its cells come back";
}

TEST_F(LayerStackTest, MembersAndMarkerOfAClosedGroupAreNotShown)
{
    // Bottom first: paint, outer marker, closed group (marker, member,
    // header), outer header, paint.
    Build({P, M, M, P, C, H, P});
    // Only the closed group's marker at 2 and its member at 3 are hidden. Its header at 4 stays
    // shown, as does the outer marker at 1, whose group is open.
    struct Case
    {
        long index;
        long shown;
    } cases[] = {{0, 1}, {1, 1}, {2, 0}, {3, 0}, {4, 1}, {5, 1}, {6, 1}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.index);
        CLayerGroupProperties properties;
        m_Manager.m_aLayers[c.index]->GetLayerGroupProperties(properties);
        EXPECT_EQ(properties.m_fGroupShown, c.shown);
    }
}

TEST_F(LayerStackTest, TheWalkDropsEmptyEntriesAndAnnouncesEach)
{
    Build({P, P, P});
    CLayerBase* top = m_Manager.m_aLayers[2];
    CLayerBase* bottom = m_Manager.m_aLayers[0];
    delete m_Manager.m_aLayers[1];
    // The slot must be set to null after the delete, since the walk recognises an empty entry by
    // its null pointer and would otherwise follow a stale one.
    ASSERT_EQ(m_Manager.m_aLayers.SetAt(1, nullptr), 0);
    m_Manager.RebuildLayerGroupInfo();
    EXPECT_EQ(Stack(), (std::vector<CLayerBase*>{bottom, top}));
    const auto announced = m_UI.RequestsOf(msgDeleteLayer);
    ASSERT_EQ(announced.size(), 1u);
    // The announcement carries the index of the dropped entry and the manager it belonged to, so a
    // listener can tell which stack changed.
    EXPECT_EQ(announced[0].m_nValue, 1);
    EXPECT_EQ(announced[0].m_pData, &m_Manager);
}

TEST_F(LayerStackTest, TheWalkMovesTheActiveLayerOffAGroupEntry)
{
    Build({P, M, P, H});
    m_Manager.m_nActiveLayer = 3;
    // This must be set up before the walk, since the payload is read only after the request has
    // returned. The walk asks the backbone to change the active layer, and that request is what
    // the test checks.
    m_Backbone.KeepPayload<long>(msgSetActiveLayer);
    m_Manager.RebuildLayerGroupInfo();
    const auto asked = m_Backbone.RequestsOf(msgSetActiveLayer);
    ASSERT_EQ(asked.size(), 1u);
    // The nearest paint layer below the header.
    ASSERT_NE(asked[0].Payload<long>(), nullptr);
    EXPECT_EQ(*asked[0].Payload<long>(), 2);
}

// --- A stack read from damaged data ---

TEST_F(LayerStackTest, UnpairedMarkersAndHeadersOpenAndCloseNothing)
{
    // Parents and depths are listed by stack index. A header pairs with the nearest free marker
    // below it: in {P, M, M, P, H} the header at 4 takes the marker at 2, and the one at 1 stays
    // at top level with parent -1 and depth 0.
    struct Case
    {
        const char* name;
        std::vector<long> types;
        std::vector<long> parents;
        std::vector<long> depths;
    } cases[] = {
        {"a marker with no header", {P, M, P}, {-1, -1, -1}, {0, 0, 0}},
        {"a marker on top", {P, P, M}, {-1, -1, -1}, {0, 0, 0}},
        {"an extra marker below a group", {P, M, M, P, H}, {-1, -1, 4, 4, -1}, {0, 0, 1, 1, 0}},
        {"a header with no marker", {P, P, H}, {-1, -1, -1}, {0, 0, 0}},
        {"a header with no marker above a group", {M, P, H, H}, {2, 2, -1, -1}, {1, 1, 0, 0}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        CLayerManager manager;
        manager.m_pCanvas = &m_Canvas;
        for (long type : c.types)
            ASSERT_EQ(manager.AddLayerNoUndo(manager.m_aLayers.GetSize(), type), 0);
        manager.RebuildLayerGroupInfo();
        for (size_t i = 0; i < c.types.size(); ++i)
        {
            SCOPED_TRACE(i);
            EXPECT_EQ(manager.m_aLayers[long(i)]->GroupParentIndex(), c.parents[i]);
            EXPECT_EQ(manager.m_aLayers[long(i)]->m_nGroupDepth, c.depths[i]);
        }
    }
}

TEST_F(LayerStackTest, DeletingADamagedGroupTakesOnlyItsOwnExtent)
{
    // Deletion pairs entries as the walk does. From {P, M, M, P, H}, deleting header 4 removes 4,
    // 3 and 2 and stops there. In {P, M, P, H, H, P} the header at 3 has already claimed the
    // marker at 1, so header 4 goes alone.
    struct Case
    {
        const char* name;
        std::vector<long> types;
        long header;
        std::vector<long> left;
    } cases[] = {
        {"a header with no marker goes alone", {P, P, H, P}, 2, {P, P, P}},
        {"an extra marker below stays", {P, M, M, P, H}, 4, {P, M}},
        {"a header with no marker above a group", {P, M, P, H, H, P}, 4, {P, M, P, H, P}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        CLayerManager manager;
        manager.m_pCanvas = &m_Canvas;
        for (long type : c.types)
            ASSERT_EQ(manager.AddLayerNoUndo(manager.m_aLayers.GetSize(), type), 0);
        manager.DeleteGroupNoUndo(c.header);
        std::vector<long> left;
        for (long i = 0; i < manager.m_aLayers.GetSize(); ++i)
            left.push_back(manager.m_aLayers[i]->LayerType());
        EXPECT_EQ(left, c.left);
    }
}

// --- Deleting ---

TEST_F(LayerStackTest, TheDeletionRules)
{
    // A single layer may go if another layer that is not a group entry remains, and a sticker
    // layer is enough for that. A group may go only if a paint layer remains outside it, so in {S,
    // M, P, H} the sticker layer does not help. A marker cannot go without its header, and a
    // locked layer cannot go at all.
    struct Case
    {
        const char* name;
        std::vector<long> types;
        long index;
        long expected;
        bool locked = false;
    } cases[] = {
        {"the only paint layer beside an empty group", {P, M, H}, 0, 0},
        {"an empty group beside a paint layer", {P, M, H}, 2, 1},
        {"a group holding the only paint layer", {M, P, H}, 2, 0},
        {"a group with a sticker layer outside only", {S, M, P, H}, 3, 0},
        {"a sticker layer beside a paint layer", {S, P}, 0, 1},
        {"a paint layer beside a sticker layer", {S, P}, 1, 1},
        {"an end marker", {P, M, P, H}, 1, 0},
        {"a locked paint layer", {P, P}, 1, 0, true},
        {"the only layer", {P}, 0, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        CLayerManager manager;
        manager.m_pCanvas = &m_Canvas;
        for (long type : c.types)
            ASSERT_EQ(manager.AddLayerNoUndo(manager.m_aLayers.GetSize(), type), 0);
        if (c.locked)
            manager.m_aLayers[c.index]->SetLayerLockAll(1);
        EXPECT_EQ(manager.LayerCanBeDeleted(c.index), c.expected);
        if (c.expected == 0)
        {
            // The recorder is shared by all the local managers through the backbone, so it is
            // emptied before checking that a refusal with 6 leaves no record.
            m_Undo.m_aRecords.clear();
            EXPECT_EQ(manager.DeleteLayer(c.index), 6);
            EXPECT_EQ(long(manager.m_aLayers.GetSize()), long(c.types.size()));
            EXPECT_TRUE(m_Undo.m_aRecords.empty()) << m_Undo.Describe();
        }
    }
}

TEST_F(LayerStackTest, DeletingALayerKeepsTheActiveLayerOrTakesTheOneBelow)
{
    struct Case
    {
        const char* name;
        long active;
        long deleted;
        long expectedActive;
        // An index alone could hide a mistake, as the layers shift down. Deleting 0 while 2 is
        // active must give index 1, still holding the layer that was at 2.
        long sameLayerAs; // index before the deletion of the expected active layer
    } cases[] = {
        {"the active top layer", 3, 3, 2, 2},
        {"a layer above the active one", 1, 3, 1, 1},
        {"a layer below the active one", 2, 0, 1, 2},
        {"the active bottom layer", 0, 0, 0, 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The previous case's layers are deleted before their pointers are dropped. On the first
        // pass the stack is empty and this does nothing.
        for (CLayerBase* layer : Stack())
            delete layer;
        m_Manager.m_aLayers.RemoveAll();
        Build({P, P, P, P});
        m_Undo.m_aRecords.clear();
        const std::vector<CLayerBase*> before = Stack();
        m_Manager.m_nActiveLayer = int32_t(c.active);
        ASSERT_EQ(m_Manager.DeleteLayer(c.deleted), 0);
        EXPECT_EQ(m_Manager.m_aLayers.GetSize(), 3);
        EXPECT_EQ(m_Manager.m_nActiveLayer, c.expectedActive);
        EXPECT_EQ(m_Manager.m_aLayers[c.expectedActive], before[size_t(c.sameLayerAs)]);
        EXPECT_EQ(m_Undo.m_aRecords, (std::vector<CRecord>{{"ProtectLayer", c.deleted, P}})) << m_Undo.Describe();
        const auto rerender = m_Backbone.RequestsOf(msgCanvasRefresh);
        ASSERT_FALSE(rerender.empty());
        // There may be more than one refresh, so the last one is checked. It carries 1 when the
        // stack itself has changed, where clearing only cells sends 0.
        EXPECT_EQ(rerender.back().m_nValue, 1);
        EXPECT_EQ(m_UI.CountOf(msgEndPendingEdits), 1);
    }
}

TEST_F(LayerStackTest, DeletingAGroupTakesEverythingDownToItsMarker)
{
    // Bottom first: paint 0, outer marker, paint, inner marker, paint, inner
    // header, paint, outer header, paint on top.
    Build({P, M, P, M, P, H, P, H, P});
    const std::vector<CLayerBase*> before = Stack();
    m_Manager.m_nActiveLayer = 6;
    // Going down from header 7, the inner header at 5 is matched by the marker at 3, so the group
    // ends at the marker at 1. Entries 1 to 7 go, under a single undo record, and 0 and 8 remain.
    ASSERT_EQ(m_Manager.DeleteLayer(7), 0);
    EXPECT_EQ(Stack(), (std::vector<CLayerBase*>{before[0], before[8]}));
    EXPECT_EQ(m_Manager.m_nActiveLayer, 0) << "the nearest layer with cells below";
    EXPECT_EQ(m_Undo.m_aRecords, (std::vector<CRecord>{{"ProtectDeletedGroup", 7, 1}})) << m_Undo.Describe();
}

TEST_F(LayerStackTest, DeletingAGroupWithNoCellsBelowActivatesTheNearestAbove)
{
    // Bottom first: a group holding a paint layer, an empty group, paint.
    Build({M, P, H, M, H, P});
    m_Manager.m_nActiveLayer = 1;
    // Entries 0 to 2 go and nothing is left below. The empty group now at 0 and 1 has no cells, so
    // the paint layer above it, now at 2, becomes active.
    m_Manager.DeleteGroupNoUndo(2);
    EXPECT_EQ(StackTypes(), (std::vector<long>{M, H, P}));
    EXPECT_EQ(m_Manager.m_nActiveLayer, 2);
}

TEST_F(LayerStackTest, AFailedDeletionRecordDeletesNothing)
{
    Build({P, M, P, H, P});
    const std::vector<CLayerBase*> before = Stack();
    // Paint layers at 0 and 4 mean that either deletion is allowed, so the 16 comes from the
    // failed record and not from the rules. Both cases can share one stack because neither may
    // change it.
    struct Case
    {
        const char* name;
        const char* failing;
        long index;
    } cases[] = {{"a layer", "ProtectLayer", 4}, {"a group", "ProtectDeletedGroup", 3}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        m_Undo.m_sFailOn = c.failing;
        EXPECT_EQ(m_Manager.DeleteLayer(c.index), 16);
        EXPECT_EQ(Stack(), before);
    }
}

// --- Clearing ---

TEST_F(LayerStackTest, ClearingAnEmptyPaintLayerRecordsNothing)
{
    // Clearing nothing succeeds with 0 but must return early: no record, no end to pending edits
    // and no refresh.
    Build({P, P});
    EXPECT_EQ(m_Manager.ClearLayer(1), 0);
    EXPECT_TRUE(m_Undo.m_aRecords.empty()) << m_Undo.Describe();
    EXPECT_EQ(m_UI.CountOf(msgEndPendingEdits), 0);
    EXPECT_EQ(m_Backbone.CountOf(msgCanvasRefresh), 0);
}

TEST_F(LayerStackTest, ClearingAGroupIsABadParameterAndALockedLayerIsRefused)
{
    Build({P, M, P, H});
    EXPECT_EQ(m_Manager.ClearLayer(3), 6);
    Paint(2);
    m_Manager.m_aLayers[2]->SetPreservePixels(1);
    // ClearLayer hands back the UI module's answer to the lock message, so an unusual value shows
    // that it is passed through unchanged.
    m_UI.m_aAnswers[msgLayerLocked] = 77;
    EXPECT_EQ(m_Manager.ClearLayer(2), 77);
    EXPECT_EQ(PaintAt(2)->IsEmptyLayer(), 0);
    EXPECT_TRUE(m_Undo.m_aRecords.empty()) << m_Undo.Describe();
}

TEST_F(LayerStackTest, ClearingAPaintLayerProtectsItWholeThenEmptiesIt)
{
    Build({P, P});
    Paint(1);
    // The active layer is deliberately a different one, which shows that ClearLayer works on the
    // index it is given and does not move the active layer.
    m_Manager.m_nActiveLayer = 0;
    ASSERT_EQ(m_Manager.ClearLayer(1), 0);
    EXPECT_EQ(m_Undo.m_aRecords, (std::vector<CRecord>{{"ProtectLayerNextOpIndeterminate", 1, P},
                                                       {"StartProtect", 0, 1},
                                                       {"ProtectArea", 0, 0},
                                                       {"EndProtect", 0, 0}}))
        << m_Undo.Describe();
    EXPECT_EQ(PaintAt(1)->IsEmptyLayer(), 1);
    // An emptied paint layer also gets its open type back, like a layer that was added untyped.
    EXPECT_EQ(PaintAt(1)->IsLayerTypeUnfixed(), 1);
    EXPECT_EQ(m_Manager.m_nActiveLayer, 0);
    ASSERT_EQ(m_Backbone.CountOf(msgCanvasRefresh), 1);
    EXPECT_EQ(m_Backbone.RequestsOf(msgCanvasRefresh)[0].m_nValue, 0) << "only cells were cleared";
}

// The recorder fails at a different step each time, up to the closing EndProtect. The paint must
// survive them all, so the cells may be emptied only after the whole protection has succeeded.
TEST_F(LayerStackTest, APaintLayerWhoseUndoCannotBeSavedKeepsItsPaint)
{
    for (const char* failing : {"ProtectLayerNextOpIndeterminate", "ProtectArea", "EndProtect"})
    {
        SCOPED_TRACE(failing);
        for (CLayerBase* layer : Stack())
            delete layer;
        m_Manager.m_aLayers.RemoveAll();
        Build({P, P});
        Paint(1);
        m_Undo.m_sFailOn = failing;
        EXPECT_EQ(m_Manager.ClearLayer(1), 16);
        EXPECT_EQ(PaintAt(1)->IsEmptyLayer(), 0);
    }
}

TEST_F(LayerStackTest, ClearingAStickerLayerRecordsEveryInstanceAndLeavesAnEmptyPaintLayer)
{
    Build({P, S, P});
    auto* stickers = dynamic_cast<CFakeStickerLayer*>(m_Manager.m_aLayers[1]);
    ASSERT_NE(stickers, nullptr);
    // Three instances must produce three ProtectStickerDeleted records, all inside one
    // StartProtect and EndProtect pair.
    stickers->m_aInstances.resize(3);
    m_Manager.m_nActiveLayer = 2;
    ASSERT_EQ(m_Manager.ClearLayer(1), 0);
    EXPECT_EQ(m_Undo.m_aRecords, (std::vector<CRecord>{{"ProtectLayerNextOpIndeterminate", 1, S},
                                                       {"StartProtect", 28, 1},
                                                       {"ProtectStickerDeleted", 1, 0},
                                                       {"ProtectStickerDeleted", 1, 0},
                                                       {"ProtectStickerDeleted", 1, 0},
                                                       {"EndProtect", 0, 0}}))
        << m_Undo.Describe();
    // The sticker layer has been replaced by a new paint layer, so the checks read entry 1 from
    // the stack again and do not use the earlier pointer.
    EXPECT_EQ(StackTypes(), (std::vector<long>{P, P, P}));
    EXPECT_EQ(m_Manager.m_aLayers[1]->IsEmptyLayer(), 1);
    EXPECT_EQ(m_Manager.m_aLayers[1]->IsLayerTypeUnfixed(), 1);
    EXPECT_EQ(m_Manager.m_nActiveLayer, 2);
    ASSERT_GE(m_Backbone.CountOf(msgCanvasRefresh), 1);
    EXPECT_EQ(m_Backbone.RequestsOf(msgCanvasRefresh).back().m_nValue, 1) << "the layer was replaced";
}

// --- Counting ---

TEST_F(LayerStackTest, CountingTheLayersOfAGroup)
{
    // Bottom first: paint, outer marker, inner marker, two paint layers,
    // inner header, paint, outer header, paint.
    Build({P, M, M, P, P, H, P, H, P});
    // The group's own header and marker are not counted: for header 7 everything means entries 2
    // to 6, which is 5. Direct entries are the inner header at 5 and the paint layer at 6, since
    // the inner marker belongs to the inner group. Index -1 stands for the whole stack, where the
    // direct paint layers are 0 and 8.
    struct Case
    {
        const char* name;
        long group;
        long paintOnly;
        long directOnly;
        long expected;
    } cases[] = {
        {"paint only", 7, 1, 0, 3},
        {"paint only, direct only", 7, 1, 1, 1},
        {"everything in the group", 7, 0, 0, 5},
        {"direct entries", 7, 0, 1, 2},
        {"the inner group", 5, 1, 0, 2},
        {"the whole stack", -1, 0, 0, 9},
        {"the whole stack, paint at top level", -1, 1, 1, 2},
        {"not a header", 3, 0, 0, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        CLayerGroupCountInfo info;
        info.m_nGroupIndex = int32_t(c.group);
        info.m_fPaintOnly = int32_t(c.paintOnly);
        info.m_fDirectOnly = int32_t(c.directOnly);
        // A starting value that no case expects shows that the call sets the count itself, even to
        // 0 when the index is not a header.
        info.m_nCount = 99;
        m_Manager.GetLayerCountInGroup(&info);
        EXPECT_EQ(info.m_nCount, c.expected);
    }
}

// --- Replacing ---

TEST_F(LayerStackTest, ReplacingALayerKeepsTheCountAndPutsAFreshLayerInItsPlace)
{
    Build({P, P, P, P});
    // The old layer is given cells so that the final check for emptiness shows that they were not
    // carried over.
    Paint(2);
    CLayerBase* old = m_Manager.m_aLayers[2];
    ASSERT_EQ(m_Manager.ReplaceLayerWithType(2, S), 0);
    EXPECT_EQ(m_Manager.m_aLayers.GetSize(), 4);
    EXPECT_EQ(StackTypes(), (std::vector<long>{P, P, S, P}));
    EXPECT_NE(m_Manager.m_aLayers[2], old);
    EXPECT_EQ(m_Manager.m_aLayers[2]->IsEmptyLayer(), 1);
}

TEST_F(LayerStackTest, ReplacingRefusesWhatItCannotAndLeavesGroupsAndSameTypes)
{
    // This must run before Build, since an empty stack answers 2, while a bad index in a filled
    // stack answers 6.
    EXPECT_EQ(m_Manager.ReplaceLayerWithType(0, S), 2) << "empty stack";
    Build({P, M, P, H});
    const std::vector<CLayerBase*> before = Stack();
    // Group entries and a layer that already has the type answer 0 and stay untouched. The type
    // without a maker answers 5 with the old layer still in place, so a replacement has to exist
    // before the old layer is given up.
    struct Case
    {
        const char* name;
        long index, type, expected;
    } cases[] = {
        {"below the stack", -1, S, 6},     {"past the top", 4, S, 6},     {"the same type", 2, P, 0},
        {"a group header", 3, S, 0},       {"an end marker", 1, S, 0},    {"a type without a maker", 2, 4, 5},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(m_Manager.ReplaceLayerWithType(c.index, c.type), c.expected);
        EXPECT_EQ(Stack(), before);
    }
}
} // namespace layermanagerstacktest
