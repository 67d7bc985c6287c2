/*
 * Exercises a layer's defaults, locks, hiding, copying and sizing, and above all the way groups
 * composite. Two small subclasses supply content: one holds a cell map that hiding can spill, the
 * other a flat colour whose composited result is easy to predict. Compositing tests fill a CStack
 * and run Walk from index 0 upwards, so a group's end marker comes first, then its members, then
 * its header, which the marker finds through m_nGroupParentIndex. One row pointer and one opacity
 * factor travel through the walk by reference; markers may change them and headers put them back.
 * Expected pixels come from CLayerBlend or from a walk over a separate stack.
 */
#include <atomic>
#include <barrier>
#include <cstdint>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "CFakeBackbone.h"
#include "CLayerBase.h"
#include "PaintGamma.h"
#include "CLayerBlend.h"
#include "CLayerGroupProperties.h"
#include "CPaintCell.h"
#include "CPaintCellMap.h"
#include "CRecordingModule.h"
#include "CUndoRecorderStub.h"
#include "DocumentTestSupport.h"
#include "FailingMemory.h"
#include "SDocResize.h"

// Named, so that its helpers never meet another file's in a unity build.
namespace layerbasetest
{
// A layer holding cells, as the paint layer does: its size is its map's and
// hiding moves the map to its spill file.
class CMapLayer : public CLayerBase
{
public:
    // The paint type makes this layer differ from a group for Copy, which compares types before it
    // takes anything.
    CMapLayer() { m_nLayerType = kLayerPaint; }
    long Width() const override { return m_Map.Width(); }
    long Height() const override { return m_Map.Height(); }
    long SetSize(long width, long height) override { return m_Map.SetSize(int32_t(width), int32_t(height)); }
    // SetLayerVisible and SetLayerGroupProperties reach the map through this override and Load,
    // and a failure here comes back as their result.
    long Unload() override { return m_Map.Unload(); }
    long Load() override { return m_Map.Load(); }
    // Loaded is read from the map itself, not from the visible flag, so a hide whose spill failed
    // still reports 1.
    long IsLoaded() const override { return m_Map.IsSpilled() ? 0 : 1; }

    CPaintCellMap m_Map;
};

// A layer of one colour for the compositing walks: the walk puts it over the
// row with its opacity and the factor in force, as a paint layer would.
class CSolidLayer : public CLayerBase
{
public:
    // Typed as paint, so a marker that names this layer as its parent has no valid header.
    explicit CSolidLayer(CPixel colour) : m_pxColour(colour) { m_nLayerType = kLayerPaint; }
    CPixel m_pxColour;
};

// Builds a group header or an end marker, depending on type. The height is fixed at 4; the width
// matters more, because it is the length of the row the group composites into. For a marker,
// parent is the stack index of its header, and -1 means none.
std::unique_ptr<CLayerBase> Group(long type, long width, long mode = 0, float opacity = 1.0f, long parent = -1)
{
    auto layer = std::make_unique<CLayerBase>();
    layer->SetLayerType(type);
    EXPECT_EQ(layer->SetSize(width, 4), 0);
    layer->SetLayerBlendMode(mode);
    layer->SetLayerOpacity(opacity);
    layer->m_nGroupParentIndex = int32_t(parent);
    return layer;
}

// The base fixture supplies a backbone with which hidden maps can spill; the test of a failing
// hide puts a bare one in its place.
class LayerBaseTest : public DocumentTest::CSpillingBackboneTest
{
};

// A stack of layers owned by the test, in the form the walk takes.
struct CStack
{
    // Owns the layers, while m_aLayers holds plain pointers to them, so both must live as long as
    // a walk uses the stack.
    std::vector<std::unique_ptr<CLayerBase>> m_apOwned;
    gCArray<CLayerBase*> m_aLayers;

    CLayerBase* Add(std::unique_ptr<CLayerBase> layer)
    {
        // The plain pointer is taken before the move below empties the unique_ptr.
        CLayerBase* raw = layer.get();
        EXPECT_EQ(m_aLayers.Add(raw), 0);
        m_apOwned.push_back(std::move(layer));
        return raw;
    }
    // A null entry still takes up an index, so parent indices count it.
    void AddEmpty() { EXPECT_EQ(m_aLayers.Add(nullptr), 0); }
};

// One bottom-up walk over a row: groups through the layer base, solid
// layers over dest with their opacity times the factor. Every step's factor
// and row are recorded.
struct CWalkStep
{
    // Stays 0 for a solid layer; for a group layer it is what CompositeColourNonPaintLayer
    // returned.
    long m_nResult;
    // The row in force after the step, so a marker's step already shows the row it turned to.
    CPixel* m_pDest;
    // The factor after the step, which is the one the next layer up will meet.
    float m_rFactor;
};

// Runs layers from index 0 up over the span from x0 to just before x1 of row y. The index n picks
// the render entry that group layers keep their state in, which lets two walks share one stack.
// Because dest and factor are references, the caller can check afterwards that both came back to
// their starting values.
std::vector<CWalkStep> Walk(CStack& stack, long n, long x0, long x1, long y, CPixel*& dest, float& factor)
{
    std::vector<CWalkStep> steps;
    for (long i = 0; i < stack.m_aLayers.GetSize(); ++i)
    {
        CLayerBase* layer = stack.m_aLayers[i];
        long result = 0;
        // An empty entry records no step, so step numbers match layer indices just in stacks
        // without empty entries.
        if (!layer)
            continue;
        // Solid layers are handled here and never reach the group call below.
        if (auto* solid = dynamic_cast<CSolidLayer*>(layer))
        {
            const float a = solid->LayerOpacity() * factor;
            // Rounds to nearest by adding a half and truncating: alpha 192 at a = 0.5 gives 96.5,
            // stored as 96.
            const uint32_t alpha = uint32_t(solid->m_pxColour.A() * a + 0.5f);
            const CPixel top((alpha << 24) | (solid->m_pxColour.Value() & 0xFFFFFF));
            // The row starts at the span, not at the document's left edge: dest[0] is the pixel at
            // x0.
            for (long k = 0; k < x1 - x0; ++k)
                dest[k] = CPixel::GammaAlphaBlend(dest[k], top, PaintGammaTable());
        }
        else
        {
            // The layer gets its own index i, and may redirect dest and change factor for the
            // layers that follow.
            result = layer->CompositeColourNonPaintLayer(n, stack.m_aLayers, i, x0, x1, y, dest, factor);
        }
        steps.push_back({result, dest, factor});
    }
    return steps;
}

TEST_F(LayerBaseTest, ANewLayerHasItsDefaultsAndTheNextIdentity)
{
    CLayerBase first;
    CLayerBase second;
    // Identities come from one shared counter, so the two differ by exactly 1 as long as no other
    // layer is made between these declarations.
    EXPECT_EQ(second.m_nLayerUID, first.m_nLayerUID + 1);
    EXPECT_EQ(CLayerBase::m_nNextLayerUID, second.m_nLayerUID + 1);

    EXPECT_EQ(first.LayerType(), -1);
    EXPECT_EQ(first.LayerOpacity(), 1.0f);
    EXPECT_EQ(first.LayerVisible(), 1);
    EXPECT_EQ(first.LayerBlendMode(), 0);
    EXPECT_EQ(first.LayerBumpBlending(), 0);
    EXPECT_TRUE(first.LayerName().IsEmpty());
    EXPECT_EQ(first.GroupParentIndex(), -1);
    EXPECT_EQ(first.GroupLayerOpacity(), 1.0f);
    EXPECT_EQ(first.GroupLayerVisibility(), 1);
    EXPECT_EQ(first.m_fGroupShown, 1);
    EXPECT_EQ(first.LayerOrigin(), gCRPoint(0, 0));
    EXPECT_EQ(first.Size(), gCPoint(0, 0));
    EXPECT_EQ(first.IsEmptyLayer(), 1);
    EXPECT_EQ(first.IsLoaded(), 1);
    EXPECT_EQ(first.LayerLockAny(), 0);
    EXPECT_EQ(first.m_aRenderLayerInfo.GetSize(), 0);
    EXPECT_EQ(first.HitTransformObject(gCRPoint(0, 0)), 2);
    EXPECT_EQ(first.ProcessData(0xFF001006, nullptr, 0, 1), 0);
}

TEST_F(LayerBaseTest, OnlyPaintTextAndStickerLayersHaveAPaintMap)
{
    const struct
    {
        // The list includes the unset type -1 and the unknown -7, which must both answer 0 like
        // the types without a map.
        long type;
        long hasMap;
    } cases[] = {{-1, 0}, {0, 1}, {1, 0}, {2, 0}, {3, 0}, {4, 1}, {5, 1}, {6, 0}, {-7, 0}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "type " << c.type);
        CLayerBase layer;
        layer.SetLayerType(c.type);
        EXPECT_EQ(layer.LayerHasPaintMap(), c.hasMap);
    }
}

TEST_F(LayerBaseTest, LockAnyCountsEveryLockButAlphaToLayerBelow)
{
    const struct
    {
        const char* name;
        void (CLayerBase::*set)(long);
        // A second lock set on top of the first, to show that the alpha lock does not mask one
        // that counts.
        void (CLayerBase::*also)(long);
        long any;
    } cases[] = {
        {"no lock", nullptr, nullptr, 0},
        {"alpha to layer below alone", &CLayerBase::SetLayerLockAlphaToLayerBelow, nullptr, 0},
        {"preserve transparency", &CLayerBase::SetLayerPreserveTransparency, nullptr, 1},
        {"preserve pixels", &CLayerBase::SetPreservePixels, nullptr, 1},
        {"preserve position", &CLayerBase::SetPreservePosition, nullptr, 1},
        {"lock all", &CLayerBase::SetLayerLockAll, nullptr, 1},
        {"alpha to layer below with preserve pixels", &CLayerBase::SetLayerLockAlphaToLayerBelow,
         &CLayerBase::SetPreservePixels, 1},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        CLayerBase layer;
        if (c.set)
            (layer.*c.set)(1);
        if (c.also)
            (layer.*c.also)(1);
        EXPECT_EQ(layer.LayerLockAny(), c.any);
    }
    // The alpha lock is left out of LayerLockAny but must still be stored, which the table above
    // cannot show.
    CLayerBase layer;
    layer.SetLayerLockAlphaToLayerBelow(1);
    EXPECT_EQ(layer.LayerLockAlphaToLayerBelow(), 1);
}

TEST_F(LayerBaseTest, HidingAPaintLayerUnloadsItsCellsAndShowingLoadsThem)
{
    CMapLayer layer;
    ASSERT_EQ(layer.SetSize(256, 256), 0);
    // One marked cell in a tile is enough to tell a real reload from a map that comes back blank.
    CPaintCellMap::CPaintCellTile* tile = layer.m_Map.GetTile(4, 0);
    ASSERT_NE(tile, nullptr);
    void* pixels = nullptr;
    ASSERT_EQ(tile->Lock(pixels), 0);
    (void)tile->Unlock(); // a plain image's hold ends at once
    static_cast<CPaintCell*>(pixels)[7].m_pxColour = CPixel(0xFF123456);

    ASSERT_EQ(layer.SetLayerVisible(0), 0);
    EXPECT_EQ(layer.LayerVisible(), 0);
    EXPECT_EQ(layer.IsLoaded(), 0);
    EXPECT_TRUE(layer.m_Map.IsSpilled());

    ASSERT_EQ(layer.SetLayerVisible(1), 0);
    EXPECT_EQ(layer.LayerVisible(), 1);
    EXPECT_EQ(layer.IsLoaded(), 1);
    // The tile is fetched again, because the earlier pointer dates from before the map was spilled
    // and reloaded.
    tile = layer.m_Map.GetTile(4, 1);
    ASSERT_NE(tile, nullptr);
    ASSERT_EQ(tile->Lock(pixels), 0);
    (void)tile->Unlock();
    EXPECT_EQ(static_cast<CPaintCell*>(pixels)[7].m_pxColour.Value(), 0xFF123456u);
}

TEST_F(LayerBaseTest, GroupVisibilityUnloadsAndLoadsTheSameWay)
{
    CMapLayer layer;
    ASSERT_EQ(layer.SetSize(128, 128), 0);
    ASSERT_NE(layer.m_Map.GetTile(0, 0), nullptr);
    // The values are index 7, type 2, depth 3, parent 5, opacity 0.25 and the two flags. Both
    // flags change together here, so this test does not tell which of them unloads the cells.
    CLayerGroupProperties hidden{7, 2, 3, 5, 0.25f, 0, 0};
    ASSERT_EQ(layer.SetLayerGroupProperties(hidden), 0);
    EXPECT_EQ(layer.IsLoaded(), 0);
    EXPECT_EQ(layer.LayerType(), 0) << "the record's type is not taken";

    // Filled with values unlike the layer's where it can be, so a field that is not written shows
    // up; 99 must survive, since the layer does not know its index.
    CLayerGroupProperties read{99, 0, 0, 0, 0.0f, 0, 0};
    layer.GetLayerGroupProperties(read);
    EXPECT_EQ(read.m_nLayerIndex, 99) << "the caller's index is left alone";
    EXPECT_EQ(read.m_nLayerType, 0);
    EXPECT_EQ(read.m_nGroupDepth, 3);
    EXPECT_EQ(read.m_nGroupParentIndex, 5);
    EXPECT_EQ(read.m_rGroupOpacity, 0.25f);
    EXPECT_EQ(read.m_fGroupShown, 0);
    EXPECT_EQ(read.m_fGroupVisible, 0);

    CLayerGroupProperties shown{7, 2, 3, 5, 0.25f, 1, 1};
    ASSERT_EQ(layer.SetLayerGroupProperties(shown), 0);
    EXPECT_EQ(layer.IsLoaded(), 1);
    EXPECT_EQ(layer.GroupLayerVisibility(), 1);
}

TEST_F(LayerBaseTest, AHideThatCannotSpillIsReportedAndTheFlagStillChanges)
{
    CFakeBackbone bare; // no undo manager to name the spill file
    // Puts the bare backbone in force for the rest of this test.
    CScopedBackboneModule scope(&bare);
    CMapLayer layer;
    ASSERT_EQ(layer.SetSize(128, 128), 0);
    ASSERT_NE(layer.m_Map.GetTile(0, 0), nullptr);
    // Three results belong together: the error is returned, the flag changes all the same, and the
    // cells stay in memory because they could not be written out.
    EXPECT_NE(layer.SetLayerVisible(0), 0);
    EXPECT_EQ(layer.LayerVisible(), 0);
    EXPECT_EQ(layer.IsLoaded(), 1);
}

TEST_F(LayerBaseTest, AGroupHiddenAndShownOnlyChangesItsFlag)
{
    auto group = Group(CLayerBase::kLayerGroupOpen, 16);
    EXPECT_EQ(group->SetLayerVisible(0), 0);
    EXPECT_EQ(group->LayerVisible(), 0);
    // A group has no cells to spill, so it counts as loaded even while hidden.
    EXPECT_EQ(group->IsLoaded(), 1);
    EXPECT_EQ(group->SetLayerVisible(1), 0);
    EXPECT_EQ(group->LayerVisible(), 1);
}

TEST_F(LayerBaseTest, CopyTakesPropertiesOnlyBetweenLayersOfOneType)
{
    // The source differs from a new layer in each property checked below, so a value that was
    // copied and one that was left alone cannot look the same.
    auto source = Group(CLayerBase::kLayerGroupClosed, 40, 5, 0.3f, 2);
    source->SetLayerName(u"source");
    ASSERT_EQ(source->SetLayerVisible(0), 0);
    source->SetLayerBumpBlending(2);
    source->SetLayerPreserveTransparency(1);
    source->SetPreservePixels(1);
    source->SetPreservePosition(1);
    source->SetLayerLockAll(1);
    source->SetLayerLockAlphaToLayerBelow(1);
    source->m_ptOrigin = gCRPoint(3, 4);
    source->m_nGroupDepth = 2;

    const struct
    {
        const char* name;
        long type;
        bool nullSource;
        long result;
    } cases[] = {
        {"group into group", CLayerBase::kLayerGroupClosed, false, 0},
        {"group into paint layer", CLayerBase::kLayerPaint, false, 6},
        {"group into open group", CLayerBase::kLayerGroupOpen, false, 6},
        {"no source", CLayerBase::kLayerGroupClosed, true, 6},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        auto target = Group(c.type, 8);
        target->SetLayerName(u"target");
        const int32_t uid = target->m_nLayerUID;
        EXPECT_EQ(target->Copy(c.nullSource ? nullptr : source.get()), c.result);
        // Name, origin, parent, depth and identity belong to the target's own place in its stack,
        // and stay as they were even when the copy succeeds.
        EXPECT_TRUE(target->LayerName() == u"target");
        EXPECT_EQ(target->LayerOrigin(), gCRPoint(0, 0));
        EXPECT_EQ(target->GroupParentIndex(), -1);
        EXPECT_EQ(target->m_nGroupDepth, 0);
        EXPECT_EQ(target->m_nLayerUID, uid);
        if (c.result == 0)
        {
            EXPECT_EQ(target->Size(), gCPoint(40, 4));
            EXPECT_EQ(target->LayerOpacity(), 0.3f);
            EXPECT_EQ(target->LayerVisible(), 0);
            EXPECT_EQ(target->LayerBlendMode(), 5);
            EXPECT_EQ(target->LayerBumpBlending(), 2);
            EXPECT_EQ(target->LayerPreserveTransparency(), 1);
            EXPECT_EQ(target->PreservePixels(), 1);
            EXPECT_EQ(target->PreservePosition(), 1);
            EXPECT_EQ(target->LayerLockAll(), 1);
            EXPECT_EQ(target->LayerLockAlphaToLayerBelow(), 1);
        }
        else
        {
            // A refused copy must leave nothing half done: the target keeps its width of 8 and its
            // default properties.
            EXPECT_EQ(target->Size(), gCPoint(8, 4));
            EXPECT_EQ(target->LayerOpacity(), 1.0f);
            EXPECT_EQ(target->LayerVisible(), 1);
            EXPECT_EQ(target->LayerBlendMode(), 0);
            EXPECT_EQ(target->LayerLockAny(), 0);
        }
    }

    // Between a paint layer and a group, in the other direction too.
    CMapLayer paint;
    ASSERT_EQ(paint.SetSize(16, 16), 0);
    paint.SetLayerOpacity(0.5f);
    auto group = Group(CLayerBase::kLayerGroupOpen, 8);
    EXPECT_EQ(paint.Copy(group.get()), 6);
    EXPECT_EQ(paint.LayerOpacity(), 0.5f);
    EXPECT_EQ(group->Copy(&paint), 6);
    EXPECT_EQ(group->Size(), gCPoint(8, 4));
}

TEST_F(LayerBaseTest, SizeFollowsResizeAndQuarterTurnsAndRefusesNegativeSides)
{
    CLayerBase layer;
    ASSERT_EQ(layer.SetSize(30, 20), 0);
    // A quarter turn swaps the sides, 30 by 20 becoming 20 by 30.
    EXPECT_EQ(layer.RotateDocument90(1), 0);
    EXPECT_EQ(layer.Size(), gCPoint(20, 30));
    SDocResize resize;
    resize.m_nWidth = 50;
    resize.m_nHeight = 60;
    EXPECT_EQ(layer.Resize(&resize), 0);
    EXPECT_EQ(layer.Size(), gCPoint(50, 60));
    EXPECT_EQ(layer.Resize(nullptr), 6);
    // One negative side refuses the whole call, so the valid 5 is not taken either and the size
    // stays 50 by 60.
    EXPECT_EQ(layer.SetSize(-1, 5), 6);
    EXPECT_EQ(layer.Size(), gCPoint(50, 60));
    EXPECT_EQ(layer.SetThumbnailSize(32, 32), 0);
    EXPECT_EQ(layer.SetXFormOverlay(0), 0);
}

TEST_F(LayerBaseTest, EnsuringEntryThreeMakesFourClearedRowsOfTheLayerWidth)
{
    auto layer = Group(CLayerBase::kLayerGroupOpen, 37);
    // The argument is the highest index needed, not a count: 3 yields entries 0 to 3, and entry 4
    // does not exist.
    ASSERT_EQ(layer->EnsureRenderDestSize(3), 0);
    ASSERT_EQ(layer->m_aRenderLayerInfo.GetSize(), 4);
    for (long n = 0; n < 4; ++n)
    {
        SCOPED_TRACE(testing::Message() << "entry " << n);
        const CLayerBase::CRenderLayerInfo* entry = layer->m_aRenderLayerInfo.At(n);
        ASSERT_NE(entry, nullptr);
        ASSERT_EQ(entry->m_LocalDest.m_nCount, 37u);
        for (long i = 0; i < 37; ++i)
            EXPECT_EQ(entry->m_LocalDest.m_pData[i].Value(), 0u) << "pixel " << i;
        EXPECT_EQ(entry->m_pParentDest, nullptr);
        EXPECT_EQ(entry->m_rParentPassThruOpac, 1.0f);
    }
    EXPECT_EQ(layer->m_aRenderLayerInfo.At(4), nullptr);

    // A row handed out after the layer grew holds the new width.
    ASSERT_EQ(layer->SetSize(90, 4), 0);
    CPixel* row = layer->GetRenderPipeLocalDest(2);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(layer->m_aRenderLayerInfo.At(2)->m_LocalDest.m_nCount, 90u);
    EXPECT_EQ(layer->m_aRenderLayerInfo.At(2)->m_LocalDest.m_pData, row);
    EXPECT_EQ(layer->EnsureRenderDestSize(-1), 6);
}

TEST_F(LayerBaseTest, EntriesThatCannotBeMadeAreReportedAndNeverHandedOut)
{
    auto layer = Group(CLayerBase::kLayerGroupOpen, 16);
    CPixel row[16] = {};
    {
        // Limits the failing allocations to this block; the calls after it show that the layer
        // recovers.
        CFailingMemory failing;
        EXPECT_EQ(layer->EnsureRenderDestSize(2), 5);
        EXPECT_EQ(layer->GetRenderPipeLocalDest(0), nullptr);
        EXPECT_EQ(layer->SetRenderPipeParentDest(row, 0), 5);
        EXPECT_EQ(layer->SetRenderPipeParentPassThruOpac(0.5f, 0), 5);
        EXPECT_EQ(layer->GetRenderPipeParentDest(0), nullptr);
    }
    // No partly built entry may remain, or a later walk could take it for a usable one.
    EXPECT_EQ(layer->m_aRenderLayerInfo.GetSize(), 0);
    EXPECT_EQ(layer->EnsureRenderDestSize(2), 0);
    EXPECT_EQ(layer->m_aRenderLayerInfo.GetSize(), 3);
}

TEST_F(LayerBaseTest, AMarkerWithoutAValidHeaderCompositesNothing)
{
    const struct
    {
        const char* name;
        long parent;
    } cases[] = {
        {"parent past the stack", 5},
        {"parent at the count", 4},
        {"no parent", -1},
        {"parent a paint layer", 1},
        {"parent another marker", 0},
        {"parent an empty entry", 3},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        CStack stack;
        stack.Add(Group(CLayerBase::kLayerGroupEnd, 8));
        stack.Add(std::make_unique<CSolidLayer>(CPixel(0xFF0000FF)));
        // The marker under test sits at index 2 of a stack of four, below an empty entry at 3.
        // Parent 4 is therefore the first index past the end, and 0, 1 and 3 are in range but hold
        // no group header.
        CLayerBase* marker = stack.Add(Group(CLayerBase::kLayerGroupEnd, 8, 0, 1.0f, c.parent));
        stack.AddEmpty();

        CPixel row[8];
        for (long i = 0; i < 8; ++i)
            row[i] = CPixel(0xFF102030 + uint32_t(i));
        CPixel* dest = row;
        // Neither 0 nor 1, so a factor that was reset or multiplied would be noticed.
        float factor = 0.75f;
        EXPECT_EQ(marker->CompositeColourNonPaintLayer(0, stack.m_aLayers, 2, 0, 8, 0, dest, factor), 0);
        EXPECT_EQ(dest, row);
        EXPECT_EQ(factor, 0.75f);
        for (long i = 0; i < 8; ++i)
            EXPECT_EQ(row[i].Value(), 0xFF102030 + uint32_t(i)) << "pixel " << i;
    }
}

TEST_F(LayerBaseTest, NestedPassThroughGroupsMultiplyTheFactorAndRestoreItStepByStep)
{
    CStack stack;
    // Indices 0 and 1 are the markers of headers 4 and 3, so the outer group encloses the inner
    // one and the solid layer sits in both.
    stack.Add(Group(CLayerBase::kLayerGroupEnd, 8, 0, 1.0f, 4));
    stack.Add(Group(CLayerBase::kLayerGroupEnd, 8, 0, 1.0f, 3));
    stack.Add(std::make_unique<CSolidLayer>(CPixel(0xFF00FF00)));
    stack.Add(Group(CLayerBase::kLayerGroupOpen, 8, CLayerBase::kBlendPassThrough, 0.5f, 4));
    stack.Add(Group(CLayerBase::kLayerGroupClosed, 8, CLayerBase::kBlendPassThrough, 0.25f));

    // The row starts transparent, so the solid layer lands with its own weighted alpha and nothing
    // below alters it.
    CPixel row[8] = {};
    CPixel* dest = row;
    float factor = 0.8f;
    const std::vector<CWalkStep> steps = Walk(stack, 0, 0, 8, 0, dest, factor);
    ASSERT_EQ(steps.size(), 5u);
    // From 0.8 the outer marker gives 0.2 and the inner one 0.1; the inner header then returns to
    // 0.2 and the outer to 0.8. The products are formed in this order because the comparison below
    // is exact, and another order could round differently.
    const float outer = 0.25f * 0.8f;
    const float inner = 0.5f * outer;
    const float expected[] = {outer, inner, inner, outer, 0.8f};
    for (size_t i = 0; i < steps.size(); ++i)
    {
        SCOPED_TRACE(testing::Message() << "after layer " << i);
        EXPECT_EQ(steps[i].m_nResult, 0);
        EXPECT_EQ(steps[i].m_rFactor, expected[i]);
        EXPECT_EQ(steps[i].m_pDest, row) << "pass-through groups keep the row";
    }
    // The member went on at the product of both groups' opacities.
    EXPECT_EQ(row[0].A(), uint32_t(255 * inner + 0.5f));
}

// A closed group's row over the row below it, by the header's opacity and
// mode, against the blend procedure applied pixel by pixel.
TEST_F(LayerBaseTest, AGroupRowGoesOntoTheRowBelowByItsOpacityAndMode)
{
    const struct
    {
        const char* name;
        long mode;
        float opacity;
        float factor;
        bool visible;
        bool changes;
    } cases[] = {
        {"normal, opaque", 0, 1.0f, 1.0f, true, true},
        {"multiply, half", 7, 0.5f, 1.0f, true, true},
        {"normal under a half factor", 0, 1.0f, 0.5f, true, true},
        {"dissolve", CLayerBase::kBlendDissolve, 0.6f, 1.0f, true, true},
        {"below 1/512", 0, 1.0f / 1024, 1.0f, true, false},
        {"weight rounding to 0 through the factor", 0, 0.5f, 1.0f / 300, true, false},
        {"hidden header", 0, 1.0f, 1.0f, false, false},
    };
    // The span covers 7 of the 12 pixels and starts at 3, so an offset wrongly counted from the
    // document's edge would show; a row other than 0 makes y count in the dissolve seed.
    constexpr long kWidth = 12, x0 = 3, x1 = 10, y = 5;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        CStack stack;
        stack.Add(std::make_unique<CSolidLayer>(CPixel(0xFF808080)));
        stack.Add(Group(CLayerBase::kLayerGroupEnd, kWidth, 0, 1.0f, 4));
        stack.Add(std::make_unique<CSolidLayer>(CPixel(0xC0E02010)));
        stack.Add(std::make_unique<CSolidLayer>(CPixel(0x602060F0)));
        CLayerBase* header = stack.Add(Group(CLayerBase::kLayerGroupClosed, kWidth, c.mode, c.opacity));
        // Hiding the header does not stop the marker from turning to the group's row, so the
        // header must still lead the walk back.
        ASSERT_EQ(header->SetLayerVisible(c.visible), 0);

        CPixel below[x1 - x0] = {};
        CPixel* dest = below;
        float factor = c.factor;
        const std::vector<CWalkStep> steps = Walk(stack, 0, x0, x1, y, dest, factor);
        ASSERT_EQ(steps.size(), 5u);
        // The group's row keeps its contents after the walk, so the members' result can be read
        // here as input for the reference.
        CPixel* local = header->GetRenderPipeLocalDest(0);
        EXPECT_EQ(steps[1].m_pDest, local) << "the marker turns to the group's row";
        EXPECT_EQ(steps[3].m_pDest, local);
        EXPECT_EQ(steps[4].m_nResult, 0);
        EXPECT_EQ(dest, below) << "the walk is back on the row below the group";
        EXPECT_EQ(factor, c.factor);

        // What the row below held before the header, and the reference.
        CPixel grey[x1 - x0] = {};
        CPixel* greyDest = grey;
        float greyFactor = c.factor;
        CStack bottom;
        // Uses the same starting factor, since the grey layer lies outside the group and is
        // weighted by it in the main walk too.
        bottom.Add(std::make_unique<CSolidLayer>(CPixel(0xFF808080)));
        (void)Walk(bottom, 1, x0, x1, y, greyDest, greyFactor); // every step of a solid layer is 0

        // The header's weight in 256ths, rounded to nearest. Opacity 0.5 gives 128, while 1/1024
        // gives 0.25 + 0.5, which truncates to 0; 0.5 under a factor of 1/300 comes to about 0.93
        // and also ends at 0.
        const long a = long(c.opacity * 256.0f * c.factor + 0.5f);
        CLayerBlend blend;
        // The alpha-aware composite is needed because the row below can be translucent: under a
        // factor of 0.5 the grey has alpha 128.
        blend.SetBlendProc(c.mode, CLayerBlend::kFinalGammaAlphaBlend);
        bool changed = false;
        for (long i = 0; i < x1 - x0; ++i)
        {
            CPixel want = grey[i];
            // Shifting first leaves room for a weight up to 256, and the product's top byte is the
            // weighted alpha: 0xC0 at weight 128 becomes 0x60. Below 0x1000000 that byte is 0 and
            // the pixel stays as it was.
            const uint32_t t = (local[i].Value() >> 8) * uint32_t(a);
            if (c.visible && t >= 0x1000000u)
            {
                // Dissolve draws from this seed, so it must match the header's own: width times
                // row (12 × 5 = 60), the header's index 4 times a constant, and the pixel's offset
                // within the span rather than its x.
                CLayerBlend::m_nRndSeed = uint32_t(kWidth * y) + 4u * 0x9E3779B9u + uint32_t(i);
                want = blend.Blend(want, CPixel((t & 0xFF000000u) | (local[i].Value() & 0xFFFFFF)),
                                   PaintGammaTable());
            }
            EXPECT_EQ(below[i].Value(), want.Value()) << "pixel " << i;
            changed |= below[i].Value() != grey[i].Value();
        }
        // Guards against an empty pass, where neither the layer nor the reference did anything.
        EXPECT_EQ(changed, c.changes);
    }
}

TEST_F(LayerBaseTest, ASpanLongerThanTheGroupIsRefusedAndTheWalkStillComesBack)
{
    CStack stack;
    // The group's row has 6 pixels and the walk below asks for 10, so the marker must refuse
    // before it turns dest to a row that is too short.
    stack.Add(Group(CLayerBase::kLayerGroupEnd, 6, 0, 1.0f, 1));
    CLayerBase* header = stack.Add(Group(CLayerBase::kLayerGroupOpen, 6));
    CPixel row[10];
    for (CPixel& p : row)
        p = CPixel(0xFF445566);
    CPixel* dest = row;
    float factor = 1.0f;
    const std::vector<CWalkStep> steps = Walk(stack, 0, 0, 10, 0, dest, factor);
    EXPECT_EQ(steps[0].m_nResult, 6);
    EXPECT_EQ(steps[0].m_pDest, row);
    EXPECT_EQ(steps[1].m_pDest, row);
    for (const CPixel& p : row)
        EXPECT_EQ(p.Value(), 0xFF445566u);
    EXPECT_EQ(header->GetRenderPipeParentDest(0), nullptr) << "no earlier row is left for a later walk";
}

// The same stack of nested groups for every walker: a closed group in
// normal mode inside a pass-through group inside another one.
void NestedGroups(CStack& stack)
{
    // The markers at 0, 1 and 2 name headers 6, 5 and 4, so the groups close in the reverse order
    // of their opening, with the solid layer at 3 inside all of them.
    stack.Add(Group(CLayerBase::kLayerGroupEnd, 16, 0, 1.0f, 6));
    stack.Add(Group(CLayerBase::kLayerGroupEnd, 16, 0, 1.0f, 5));
    stack.Add(Group(CLayerBase::kLayerGroupEnd, 16, 0, 1.0f, 4));
    stack.Add(std::make_unique<CSolidLayer>(CPixel(0xFF3366CC)));
    stack.Add(Group(CLayerBase::kLayerGroupOpen, 16, 0, 0.9f));
    stack.Add(Group(CLayerBase::kLayerGroupOpen, 16, CLayerBase::kBlendPassThrough, 0.5f));
    stack.Add(Group(CLayerBase::kLayerGroupClosed, 16, CLayerBase::kBlendPassThrough, 0.75f));
}

// Two threads walk the same stack at once, each with its own index and
// starting factor; each must see only its own factors and rows, as a walk on
// a stack of its own gives them. The second thread's index is high, so its
// first steps add entries while the first thread uses its own.
TEST_F(LayerBaseTest, ConcurrentWalksKeepTheirOwnFactorsAndRows)
{
    constexpr float kFirst[2] = {1.0f, 0.6f};
    // Entries are made up to the index asked for, so index 9 calls for ten of them in each group
    // header.
    constexpr long kIndex[2] = {0, 9};
    std::vector<CWalkStep> want[2];
    CPixel wantRow[2][16] = {};
    for (int k = 0; k < 2; ++k)
    {
        CStack alone;
        NestedGroups(alone);
        CPixel* dest = wantRow[k];
        float factor = kFirst[k];
        // Both references use index 0 on a stack of their own, so the later match also shows that
        // the index does not affect the result.
        want[k] = Walk(alone, 0, 0, 16, 0, dest, factor);
        ASSERT_EQ(want[k].size(), 7u);
        EXPECT_NE(wantRow[k][0].Value(), 0u);
    }
    // If both walks had the same factor at the solid layer, one reading the other's value would go
    // unnoticed.
    EXPECT_NE(want[0][3].m_rFactor, want[1][3].m_rFactor);

    CStack stack;
    NestedGroups(stack);
    constexpr int kRounds = 20000;
    // The threads only count mismatches; the assertion is made once, after both have joined.
    std::atomic<long> faults{0};
    // Releases both threads together, so that the growth of the entries overlaps with their use by
    // the other walk.
    std::barrier start(2);
    auto walker = [&](int k) {
        start.arrive_and_wait();
        for (int round = 0; round < kRounds; ++round)
        {
            // A fresh transparent row each round, since compositing over the previous result would
            // no longer match wantRow.
            CPixel row[16] = {};
            CPixel* dest = row;
            float factor = kFirst[k];
            const std::vector<CWalkStep> steps = Walk(stack, kIndex[k], 0, 16, 0, dest, factor);
            for (size_t i = 0; i < steps.size(); ++i)
                if (steps[i].m_nResult != 0 || steps[i].m_rFactor != want[k][i].m_rFactor)
                    ++faults;
            // Checks the pixels as well as the factors, because two walks sharing a group's row
            // could corrupt it while each factor stayed right.
            if (dest != row || std::memcmp(row, wantRow[k], sizeof(row)) != 0)
                ++faults;
        }
    };
    std::thread a(walker, 0);
    std::thread b(walker, 1);
    // Both joins come before the checks below and before the locals that the lambda captures by
    // reference go away.
    a.join();
    b.join();
    EXPECT_EQ(faults.load(), 0);
    // Ten entries, 0 to 9, show that the repeated rounds reused what was there instead of adding
    // more.
    EXPECT_EQ(stack.m_aLayers[6]->m_aRenderLayerInfo.GetSize(), 10);
    EXPECT_EQ(stack.m_aLayers[4]->m_aRenderLayerInfo.GetSize(), 10);
}
} // namespace layerbasetest
