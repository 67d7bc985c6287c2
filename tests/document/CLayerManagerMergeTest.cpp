// Merging, moving, copying and flattening layers of the stack.
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "CFakeBackbone.h"
#include "CFakeCanvas.h"
#include "CFakeStickerLayer.h"
#include "CLayer.h"
#include "CLayerBase.h"
#include "CLayerFactory.h"
#include "CLayerManager.h"
#include "CPaintCell.h"
#include "CPaintCellNav.h"
#include "CRecordingModule.h"
#include "CUndoRecorderStub.h"
#include "FailingMemory.h"
#include "MessageIds.h"
#include "SLayerProp.h"

// Named, so that its helpers never meet another file's in a unity build.
namespace layermanagermergetest
{
// Side of the document and of every layer Build makes, so cells in these tests have coordinates
// from 0 to 7.
constexpr int32_t kSide = 8;

// Keeps, besides the stub's list of calls, the record each stack recorder
// was given and how many layers the stack held when it was asked, so that a
// test sees what undo would bring back and that it was asked first.
class CPropRecorder : public CUndoRecorderStub
{
public:
    // The record is held by value, as it stood when the recorder was asked. MergeLayer and
    // CopyLayer write back into the caller's record, so a pointer to it couldn't show what undo
    // was given.
    struct CCall
    {
        std::string m_sName;
        SLayerProp m_Prop;
        long m_nLayersThen = 0;
    };

    long ProtectMovedLayer(const SLayerProp& prop, CLayerBase*, gCProgress*) override
    {
        return Keep("ProtectMovedLayer", prop);
    }
    long ProtectMergedLayer(const SLayerProp& prop, CLayerBase*, CLayerBase*, gCProgress*) override
    {
        return Keep("ProtectMergedLayer", prop);
    }
    long ProtectCopiedLayer(const SLayerProp& prop, CLayerBase*, gCProgress*) override
    {
        return Keep("ProtectCopiedLayer", prop);
    }
    // This recorder is given no SLayerProp, so an empty one is kept and tests look at the name and
    // the layer count alone.
    long ProtectMergedDocument(const gCArray<CLayerBase*>&, gCProgress*) override
    {
        return Keep("ProtectMergedDocument", SLayerProp());
    }
    long ProtectMergedGroup(const SLayerProp& prop, const gCArray<CLayerBase*>&,
                            gCProgress*) override
    {
        return Keep("ProtectMergedGroup", prop);
    }

    std::vector<CCall> m_aCalls;
    // Not owned. Until it is set, calls are kept with a layer count of -1.
    const CLayerManager* m_pManager = nullptr;

private:
    // Reads the size of the stack at the moment of the call. That tells whether the record came
    // first: merging two of four layers must note 4 here, though 3 are left at the end. It returns
    // 0, so the manager goes on with its work.
    long Keep(const char* name, const SLayerProp& prop)
    {
        m_aCalls.push_back({name, prop, m_pManager ? m_pManager->m_aLayers.GetSize() : -1});
        return 0;
    }
};

// The alpha comes from the caller, who has to pass 0xFF in the top byte; nothing here adds it.
CPaintCell Opaque(uint32_t colour)
{
    CPaintCell cell;
    cell.m_pxColour = CPixel(colour);
    return cell;
}

// Works on any layer whose class derives from CLayer, and the sticker tests count on their fake
// layers doing so. Anything else fails the ASSERT, which ends this helper but not the test.
void PaintCell(CLayerBase* layer, int32_t x, int32_t y, const CPaintCell& cell)
{
    auto* paint = dynamic_cast<CLayer*>(layer);
    ASSERT_NE(paint, nullptr);
    CPaintCellNav nav(&paint->PaintCellMap(), nullptr);
    nav.SetRandomCell(x, y, &cell);
}

// Unlike PaintCell this doesn't fail on a layer of another class: such a layer, or a place without
// a cell, reads as a default cell, and the colour check of the caller then reports the mismatch.
CPaintCell CellOf(CLayerBase* layer, int32_t x, int32_t y)
{
    auto* paint = dynamic_cast<CLayer*>(layer);
    if (!paint)
        return CPaintCell();
    CPaintCellNav nav(&paint->PaintCellMap(), nullptr);
    const CPaintCell* cell = nav.GetRandomCell(x, y);
    return cell ? *cell : CPaintCell();
}

// Test names are ASCII.
std::string Text(const gCString& text)
{
    std::string out;
    for (long i = 0; i < text.GetLength(); ++i)
        out += char(text[i]);
    return out;
}

// A missing layer gets a text of its own, so it can't be mistaken for a layer whose name is empty,
// as the flattened one is.
std::string Name(const CLayerBase* layer)
{
    return layer ? Text(layer->LayerName()) : std::string("<none>");
}

// Joins a real manager to fakes and starts with an empty stack. A test first calls Build, then
// paints cells or changes looks, runs one operation and compares the names, the cells and the
// recorded calls.
class LayerManagerMergeTest : public testing::Test
{
protected:
    LayerManagerMergeTest()
    {
        m_Canvas.m_nWidth = kSide;
        m_Canvas.m_nHeight = kSide;
        m_Canvas.m_pLayerManager = &m_Manager;
        m_Backbone.m_pCanvas = &m_Canvas;
        m_Backbone.m_pUndo = &m_Undo;
        // Lets the recorder count the layers of this very stack when it is asked.
        m_Undo.m_pManager = &m_Manager;
        m_Manager.m_pCanvas = &m_Canvas;
    }

    // Builds the stack bottom first from one letter per entry: P a paint
    // layer, S a sticker layer, H an open group header, C a closed one, M an
    // end marker. Every
    // entry is named by its letter and index ("P0", "M1", …).
    void Build(const std::string& kinds)
    {
        // Adds to the array directly instead of through the manager's own calls, so building a
        // stack leaves nothing in the undo record. Bottom first, a group reads marker, members,
        // header: "PMPHP" gives the group M1, P2, H3 between two plain layers.
        for (size_t i = 0; i < kinds.size(); ++i)
        {
            long type = CLayerBase::kLayerPaint;
            switch (kinds[i])
            {
            case 'H':
                type = CLayerBase::kLayerGroupOpen;
                break;
            case 'C':
                type = CLayerBase::kLayerGroupClosed;
                break;
            case 'M':
                type = CLayerBase::kLayerGroupEnd;
                break;
            case 'S':
                type = CLayerBase::kLayerSticker;
                break;
            default:
                break;
            }
            CLayerBase* layer = CLayerFactory::MakeLayer(type);
            ASSERT_NE(layer, nullptr);
            ASSERT_EQ(layer->SetSize(kSide, kSide), 0);
            layer->SetLayerType(type);
            if (type == CLayerBase::kLayerGroupOpen || type == CLayerBase::kLayerGroupClosed)
                layer->SetLayerBlendMode(CLayerBase::kBlendPassThrough);
            layer->SetLayerName(gCString((std::string(1, kinds[i]) + std::to_string(i)).c_str()));
            // The array holds bare pointers. A test that builds a second stack has to delete these
            // layers before it empties the array.
            ASSERT_EQ(m_Manager.m_aLayers.Add(layer), 0);
        }
        // Links markers and members to their headers. It has to follow the last Add, as a header
        // lies above its members and is added after them.
        m_Manager.RebuildLayerGroupInfo();
    }

    // The names of the stack, bottom first, joined by spaces.
    std::string Names() const
    {
        std::string names;
        for (long i = 0; i < m_Manager.m_aLayers.GetSize(); ++i)
            names += (i ? " " : "") + Name(m_Manager.m_aLayers[i]);
        return names;
    }

    // Counts the announcements that the canvas needs drawing again. Tests use it to tell
    // operations that announce their own change from those that leave it to the caller.
    long Refreshes() const { return m_Backbone.CountOf(msgCanvasRefresh); }

    CFakeCanvas m_Canvas;
    CFakeBackbone m_Backbone;
    CRecordingModule m_UI;
    CScopedBackboneModule m_BackboneScope{&m_Backbone};
    CScopedUIModule m_UIScope{&m_UI};
    CScopedFakeStickerMaker m_StickerMaker;
    CPropRecorder m_Undo;
    // Declared last and so destroyed first, while the canvas, the modules and the recorder it
    // works with still exist.
    CLayerManager m_Manager;
};

// --- MergeLayer ---

TEST_F(LayerManagerMergeTest, MergeClampsAndOrdersTheIndicesAndRecordsWhatItDoes)
{
    Build("PPPP");
    PaintCell(m_Manager.m_aLayers[2], 0, 0, Opaque(0xFFFF0000u));
    PaintCell(m_Manager.m_aLayers[3], 1, 0, Opaque(0xFF0000FFu));
    // Asks for layer 2 to be merged with layer 5 of a stack of four. The 5 is held to the top
    // index 3, and the pair is put in order as upper 3 and lower 2.
    SLayerProp prop;
    prop.m_nLayer = 2;
    prop.m_nValue = 5;

    ASSERT_EQ(m_Manager.MergeLayer(&prop, 1), 0);

    // The lower layer of the pair survives in its place with its name, and P3 is gone.
    EXPECT_EQ(Names(), "P0 P1 P2");
    EXPECT_EQ(m_Manager.m_nActiveLayer, 2);
    CLayerBase* merged = m_Manager.m_aLayers[2];
    EXPECT_EQ(CellOf(merged, 0, 0).m_pxColour.Value(), 0xFFFF0000u);
    EXPECT_EQ(CellOf(merged, 1, 0).m_pxColour.Value(), 0xFF0000FFu);
    // The record is also an output: the caller finds the indices really used, the same ones that
    // undo was given.
    EXPECT_EQ(prop.m_nLayer, 3);
    EXPECT_EQ(prop.m_nValue, 2);
    ASSERT_EQ(m_Undo.m_aCalls.size(), 1u);
    const auto& call = m_Undo.m_aCalls[0];
    EXPECT_EQ(call.m_sName, "ProtectMergedLayer");
    EXPECT_EQ(call.m_Prop.m_nLayer, 3);
    EXPECT_EQ(call.m_Prop.m_nUID, 0u);
    EXPECT_EQ(call.m_Prop.m_nValue, 2);
    EXPECT_EQ(call.m_nLayersThen, 4) << "recorded before the stack changed";
    EXPECT_EQ(Refreshes(), 1);
}

// The sticker lies above the paint in one case and below it in the other. Either way one plain
// paint layer has to remain, showing the cells of both.
TEST_F(LayerManagerMergeTest, AStickerLayerMergesAsThePaintItShows)
{
    struct Case
    {
        const char* stack;
    };
    const Case cases[] = {{"PS"}, {"SP"}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.stack);
        // The layers are deleted first, because nothing could reach them once RemoveAll has
        // dropped their pointers.
        for (long i = 0; i < m_Manager.m_aLayers.GetSize(); ++i)
            delete m_Manager.m_aLayers[i];
        m_Manager.m_aLayers.RemoveAll();
        Build(c.stack);
        PaintCell(m_Manager.m_aLayers[0], 0, 0, Opaque(0xFFFF0000u));
        PaintCell(m_Manager.m_aLayers[1], 1, 0, Opaque(0xFF0000FFu));
        SLayerProp prop;
        prop.m_nLayer = 1;
        prop.m_nValue = 0;

        ASSERT_EQ(m_Manager.MergeLayer(&prop, 1), 0);

        ASSERT_EQ(m_Manager.m_aLayers.GetSize(), 1);
        CLayerBase* merged = m_Manager.m_aLayers[0];
        EXPECT_EQ(merged->LayerType(), CLayerBase::kLayerPaint);
        // The type alone could be a changed label on the old object; the cast shows that the
        // object left is no sticker layer.
        EXPECT_EQ(dynamic_cast<CFakeStickerLayer*>(merged), nullptr);
        EXPECT_EQ(CellOf(merged, 0, 0).m_pxColour.Value(), 0xFFFF0000u);
        EXPECT_EQ(CellOf(merged, 1, 0).m_pxColour.Value(), 0xFF0000FFu);
    }
}

TEST_F(LayerManagerMergeTest, MergeLayerRefusalsChangeNothingAndRecordNothing)
{
    struct Case
    {
        const char* name;
        const char* stack;
        int32_t upper, lower;
        bool lockLower;
    };
    // In "PMPH" the marker is at 1, the member at 2 and the header at 3. The second and third
    // cases therefore try to merge across the edges of a group, whose marker and header hold no
    // paint of their own.
    const Case cases[] = {
        {"equal indices", "PP", 1, 1, false},
        {"down onto an end marker", "PMPH", 2, 1, false},
        {"a header onto a paint layer", "PMPH", 3, 2, false},
        {"onto a locked layer", "PP", 1, 0, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        for (long i = 0; i < m_Manager.m_aLayers.GetSize(); ++i)
            delete m_Manager.m_aLayers[i];
        m_Manager.m_aLayers.RemoveAll();
        m_Undo.m_aCalls.clear();
        Build(c.stack);
        const std::string before = Names();
        m_Manager.m_aLayers[c.lower]->SetPreservePixels(c.lockLower ? 1 : 0);
        // Set in every case, though just the locked one is expected to return it. A 77 elsewhere
        // would show that the lock question was asked without need.
        m_UI.m_aAnswers[msgLayerLocked] = 77;
        SLayerProp prop;
        prop.m_nLayer = c.upper;
        prop.m_nValue = c.lower;

        const long result = m_Manager.MergeLayer(&prop, 1);

        // A refusal gives 0, the same as a merge that worked, so the code alone proves nothing.
        // The names and the empty undo record show that nothing happened.
        EXPECT_EQ(result, c.lockLower ? 77 : 0);
        EXPECT_EQ(Names(), before);
        EXPECT_TRUE(m_Undo.m_aCalls.empty());
    }
}

// --- MoveLayer ---

TEST_F(LayerManagerMergeTest, MovingAGroupCarriesItsWholeRun)
{
    struct Case
    {
        int32_t to;
        const char* expected;
    };
    // The group: header H7, member P6, marker M5.
    const Case cases[] = {
        {9, "P0 P1 P2 P3 P4 P8 P9 M5 P6 H7"},  {2, "M5 P6 H7 P0 P1 P2 P3 P4 P8 P9"},
        {-4, "M5 P6 H7 P0 P1 P2 P3 P4 P8 P9"}, {6, "P0 P1 P2 P3 M5 P6 H7 P4 P8 P9"},
        {8, "P0 P1 P2 P3 P4 P8 M5 P6 H7 P9"},  {40, "P0 P1 P2 P3 P4 P8 P9 M5 P6 H7"},
    };
    // The target is the index the header ends at, and the rest of the run lies right below it: for
    // 6 the marker goes to 4, the member to 5 and the header to 6. A run of three needs two places
    // under its header, so -4 is held to 2, and 40 is held to the top, 9.
    for (const Case& c : cases)
    {
        SCOPED_TRACE("to " + std::to_string(c.to));
        for (long i = 0; i < m_Manager.m_aLayers.GetSize(); ++i)
            delete m_Manager.m_aLayers[i];
        m_Manager.m_aLayers.RemoveAll();
        Build("PPPPPMPHPP");
        SLayerProp prop;
        prop.m_nLayer = 7;
        prop.m_nValue = c.to;

        m_Manager.MoveLayer(&prop, 1);

        EXPECT_EQ(Names(), c.expected);
        // The marker still closes its header after the walk.
        long header = -1;
        // The header has a new index after the move, so it is looked up by name before the
        // marker's link is compared with it.
        for (long i = 0; i < m_Manager.m_aLayers.GetSize(); ++i)
            if (Name(m_Manager.m_aLayers[i]) == "H7")
                header = i;
        for (long i = 0; i < m_Manager.m_aLayers.GetSize(); ++i)
        {
            if (Name(m_Manager.m_aLayers[i]) == "M5")
            {
                EXPECT_EQ(m_Manager.m_aLayers[i]->GroupParentIndex(), header);
            }
        }
    }
}

// Target 12 is held to the top index 3. The active index is a position and doesn't follow the
// layer: it stays 1, which was P1 before the move and is P2 after it.
TEST_F(LayerManagerMergeTest, MovingALayerPastTheTopPutsItOnTopAndKeepsTheActiveIndex)
{
    Build("PPPP");
    m_Manager.m_nActiveLayer = 1;
    SLayerProp prop;
    prop.m_nLayer = 1;
    prop.m_nValue = 12;

    m_Manager.MoveLayer(&prop, 1);

    EXPECT_EQ(Names(), "P0 P2 P3 P1");
    EXPECT_EQ(m_Manager.m_nActiveLayer, 1);
    ASSERT_EQ(m_Undo.m_aCalls.size(), 1u);
    EXPECT_EQ(m_Undo.m_aCalls[0].m_sName, "ProtectMovedLayer");
    EXPECT_EQ(m_Undo.m_aCalls[0].m_Prop.m_nLayer, 1);
    // Moving leaves the announcement to its caller.
    EXPECT_EQ(Refreshes(), 0);
}

// The second argument turns recording off. The move itself is the same: P0 goes from 0 to 2, and
// the two layers above it slide down.
TEST_F(LayerManagerMergeTest, MovingWithoutRecordingWritesNoRecord)
{
    Build("PPP");
    SLayerProp prop;
    prop.m_nLayer = 0;
    prop.m_nValue = 2;
    m_Manager.MoveLayer(&prop, 0);
    EXPECT_EQ(Names(), "P1 P2 P0");
    EXPECT_TRUE(m_Undo.m_aCalls.empty());
}

// --- CopyLayer ---

TEST_F(LayerManagerMergeTest, DuplicatingTheActiveLayerPutsANamedCopyAboveItAndActivatesIt)
{
    Build("PPP");
    m_Manager.m_aLayers[1]->SetLayerName(gCString(u"Sky"));
    m_Manager.m_aLayers[1]->SetLayerOpacity(0.75f);
    PaintCell(m_Manager.m_aLayers[1], 3, 4, Opaque(0xFF00FF00u));
    m_Manager.m_nActiveLayer = 1;
    // The name the copy rules give a copy of "Sky" while the stack is as it
    // is now.
    const std::string expectedName = Text(m_Manager.CreateUniqueLayerName(gCString(u"Sky"), 1));
    // Source 1 and target 2 put the copy right above its original; the old layer 2 moves up to 3.
    SLayerProp prop;
    prop.m_nLayer = 1;
    prop.m_nValue = 2;

    m_Manager.CopyLayer(&prop, 1);

    ASSERT_EQ(m_Manager.m_aLayers.GetSize(), 4);
    CLayerBase* copy = m_Manager.m_aLayers[2];
    // The original must stay in place as an object of its own, with its name untouched.
    EXPECT_NE(copy, m_Manager.m_aLayers[1]);
    EXPECT_EQ(Name(copy), expectedName);
    EXPECT_NE(Name(copy), "Sky");
    EXPECT_EQ(Name(m_Manager.m_aLayers[1]), "Sky");
    EXPECT_EQ(copy->LayerType(), CLayerBase::kLayerPaint);
    EXPECT_FLOAT_EQ(copy->LayerOpacity(), 0.75f);
    EXPECT_EQ(CellOf(copy, 3, 4).m_pxColour.Value(), 0xFF00FF00u);
    EXPECT_EQ(m_Manager.m_nActiveLayer, 2);
    ASSERT_EQ(m_Undo.m_aCalls.size(), 1u);
    EXPECT_EQ(m_Undo.m_aCalls[0].m_sName, "ProtectCopiedLayer");
    // Three layers at the time of the record: undo was asked before the copy went into the stack.
    EXPECT_EQ(m_Undo.m_aCalls[0].m_nLayersThen, 3);
    EXPECT_EQ(Refreshes(), 1);
}

TEST_F(LayerManagerMergeTest, CopyingAGroupCopiesItsRunAboveOrBelow)
{
    struct Case
    {
        int64_t to;
        int64_t storedTo;
        const char* expected;
    };
    // The group: marker M5, member P6, header H7. Copies of members and
    // markers keep their names apart by the number the name rules add, so
    // the test reads positions by kind.
    const Case cases[] = {
        {8, 10, "PPPPPMPHMPHP"},
        {1, 3, "PMPHPPPPMPHP"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE("to " + std::to_string(c.to));
        for (long i = 0; i < m_Manager.m_aLayers.GetSize(); ++i)
            delete m_Manager.m_aLayers[i];
        m_Manager.m_aLayers.RemoveAll();
        m_Undo.m_aCalls.clear();
        Build("PPPPPMPHP");
        // Layer 4 is no part of the group. The active index is expected to stay 4 even when the
        // copy goes in below it.
        m_Manager.m_nActiveLayer = 4;
        SLayerProp prop;
        prop.m_nLayer = 7;
        prop.m_nValue = c.to;

        m_Manager.CopyLayer(&prop, 1);

        // The layer type is used as an index into "PHCM", so the letters must stand in the order
        // of the type values: paint, open group, closed group, end marker. Sticker layers have no
        // letter here and must not appear in these stacks.
        std::string kinds;
        for (long i = 0; i < m_Manager.m_aLayers.GetSize(); ++i)
            kinds += "PHCM"[m_Manager.m_aLayers[i]->LayerType()];
        EXPECT_EQ(kinds, c.expected);
        EXPECT_EQ(prop.m_nValue, c.storedTo);
        const long header = long(c.storedTo);
        EXPECT_NE(Name(m_Manager.m_aLayers[header]), "H7")
            << "the copied header lies at the stored index";
        // The run has three entries, so the copied marker lies two below the copied header. It
        // must name the copy as its parent and not the original H7.
        EXPECT_EQ(m_Manager.m_aLayers[header - 2]->GroupParentIndex(), header)
            << "its marker closes it";
        EXPECT_EQ(m_Manager.m_nActiveLayer, 4);
        ASSERT_EQ(m_Undo.m_aCalls.size(), 1u);
        EXPECT_EQ(m_Undo.m_aCalls[0].m_Prop.m_nValue, c.storedTo);
    }
}

// --- FlattenDocument ---

TEST_F(LayerManagerMergeTest, FlatteningOneLayerDoesNothing)
{
    Build("P");
    // Kept to show that the very same object stays, rather than a new layer of equal content.
    CLayerBase* only = m_Manager.m_aLayers[0];
    m_Manager.FlattenDocument(1);
    ASSERT_EQ(m_Manager.m_aLayers.GetSize(), 1);
    EXPECT_EQ(m_Manager.m_aLayers[0], only);
    EXPECT_EQ(Name(only), "P0");
    EXPECT_TRUE(m_Undo.m_aCalls.empty());
    EXPECT_EQ(Refreshes(), 0);
}

TEST_F(LayerManagerMergeTest, FlatteningLeavesOneUnnamedActivePaintLayerWithEverything)
{
    Build("PMPHP");
    // One cell each below the group, inside it and above it, at different places, so that a part
    // left out of the result would show as a missing cell.
    PaintCell(m_Manager.m_aLayers[0], 0, 0, Opaque(0xFFFF0000u));
    PaintCell(m_Manager.m_aLayers[2], 1, 1, Opaque(0xFF00FF00u));
    PaintCell(m_Manager.m_aLayers[4], 2, 2, Opaque(0xFF0000FFu));
    // Any index but 0, so that the check below shows the active index was moved to the one layer
    // left.
    m_Manager.m_nActiveLayer = 2;

    m_Manager.FlattenDocument(1);

    ASSERT_EQ(m_Manager.m_aLayers.GetSize(), 1);
    CLayerBase* flat = m_Manager.m_aLayers[0];
    EXPECT_EQ(flat->LayerType(), CLayerBase::kLayerPaint);
    EXPECT_EQ(Name(flat), "");
    EXPECT_EQ(flat->LayerVisible(), 1);
    EXPECT_FLOAT_EQ(flat->LayerOpacity(), 1.0f);
    EXPECT_EQ(m_Manager.m_nActiveLayer, 0);
    EXPECT_EQ(CellOf(flat, 0, 0).m_pxColour.Value(), 0xFFFF0000u);
    EXPECT_EQ(CellOf(flat, 1, 1).m_pxColour.Value(), 0xFF00FF00u);
    EXPECT_EQ(CellOf(flat, 2, 2).m_pxColour.Value(), 0xFF0000FFu);
    ASSERT_EQ(m_Undo.m_aCalls.size(), 1u);
    EXPECT_EQ(m_Undo.m_aCalls[0].m_sName, "ProtectMergedDocument");
    // All five entries, marker and header included, were still in the stack when undo was asked.
    EXPECT_EQ(m_Undo.m_aCalls[0].m_nLayersThen, 5);
    EXPECT_EQ(Refreshes(), 1);
}

// --- MergeGroup ---

TEST_F(LayerManagerMergeTest, MergingAnEmptyGroupLeavesAnEmptyPaintLayerAtTheMarker)
{
    // The group is just marker M1 and header H2. With no member to take the paint, a new layer has
    // to stand at index 1, and P3 drops from 3 to 2.
    Build("PMHP");
    ASSERT_EQ(m_Manager.MergeGroup(2, 1), 0);
    ASSERT_EQ(m_Manager.m_aLayers.GetSize(), 3);
    EXPECT_EQ(Name(m_Manager.m_aLayers[0]), "P0");
    EXPECT_EQ(Name(m_Manager.m_aLayers[2]), "P3");
    CLayerBase* made = m_Manager.m_aLayers[1];
    EXPECT_EQ(made->LayerType(), CLayerBase::kLayerPaint);
    EXPECT_EQ(made->IsEmptyLayer(), 1);
    EXPECT_EQ(m_Manager.m_nActiveLayer, 1);
    ASSERT_EQ(m_Undo.m_aCalls.size(), 1u);
    EXPECT_EQ(m_Undo.m_aCalls[0].m_sName, "ProtectMergedGroup");
    // The record names the group by its two ends: the header's index in m_nLayer and the marker's
    // in m_nValue.
    EXPECT_EQ(m_Undo.m_aCalls[0].m_Prop.m_nLayer, 2);
    EXPECT_EQ(m_Undo.m_aCalls[0].m_Prop.m_nValue, 1);
}

// The members have to be merged as if the group were shown at full strength, and the header's look
// then goes to the result. Cells that had already taken the one-half opacity would be dimmed a
// second time by the layer's own 0.5.
TEST_F(LayerManagerMergeTest, AHiddenHalfOpaqueGroupMergesInFullAndKeepsItsLook)
{
    Build("PMPPHP");
    CLayerBase* header = m_Manager.m_aLayers[4];
    header->SetLayerOpacity(0.5f);
    header->SetLayerBumpBlending(2);
    ASSERT_EQ(header->SetLayerVisible(0), 0);
    PaintCell(m_Manager.m_aLayers[2], 0, 0, Opaque(0xFFFF0000u));
    PaintCell(m_Manager.m_aLayers[3], 1, 0, Opaque(0xFF0000FFu));
    // The header's look was changed after Build, so the group information has to be worked out
    // again for the members to know of it.
    m_Manager.RebuildLayerGroupInfo();
    // Held by pointer because its index changes: it is 2 now and 1 after the merge, once the
    // marker below it is gone.
    CLayerBase* target = m_Manager.m_aLayers[2];

    ASSERT_EQ(m_Manager.MergeGroup(4, 1), 0);

    EXPECT_EQ(Names(), "P0 " + Name(target) + " P5");
    ASSERT_EQ(m_Manager.m_aLayers[1], target) << "the lowest paint member receives the group";
    EXPECT_EQ(m_Manager.m_nActiveLayer, 1);
    EXPECT_EQ(target->LayerVisible(), 0);
    EXPECT_FLOAT_EQ(target->LayerOpacity(), 0.5f);
    EXPECT_EQ(target->LayerBumpBlending(), 2);
    ASSERT_EQ(target->Load(), 0);
    // The full alpha of 0xFF shows that neither the hiding nor the one-half opacity went into the
    // cells.
    EXPECT_EQ(CellOf(target, 0, 0).m_pxColour.Value(), 0xFFFF0000u);
    EXPECT_EQ(CellOf(target, 1, 0).m_pxColour.Value(), 0xFF0000FFu);
}

TEST_F(LayerManagerMergeTest, AGroupWithoutPaintLayersBecomesANewPaintLayerInPlaceOfItsLowestLayer)
{
    // S2 and S3 are the whole content of the group. Neither can receive the merged paint as a
    // paint layer, so a new one is made and ends at index 1 between P0 and P5.
    Build("PMSSHP");
    CLayerBase* header = m_Manager.m_aLayers[4];
    header->SetLayerOpacity(0.5f);
    PaintCell(m_Manager.m_aLayers[2], 0, 0, Opaque(0xFFFF0000u));
    PaintCell(m_Manager.m_aLayers[3], 1, 0, Opaque(0xFF0000FFu));

    ASSERT_EQ(m_Manager.MergeGroup(4, 1), 0);

    ASSERT_EQ(m_Manager.m_aLayers.GetSize(), 3);
    EXPECT_EQ(Name(m_Manager.m_aLayers[0]), "P0");
    EXPECT_EQ(Name(m_Manager.m_aLayers[2]), "P5");
    CLayerBase* merged = m_Manager.m_aLayers[1];
    EXPECT_EQ(merged->LayerType(), CLayerBase::kLayerPaint);
    EXPECT_EQ(dynamic_cast<CFakeStickerLayer*>(merged), nullptr);
    EXPECT_EQ(m_Manager.m_nActiveLayer, 1);
    // The new layer takes the header's opacity as a merged member would, while its cells keep
    // their full alpha.
    EXPECT_FLOAT_EQ(merged->LayerOpacity(), 0.5f);
    EXPECT_EQ(merged->LayerVisible(), 1);
    EXPECT_EQ(CellOf(merged, 0, 0).m_pxColour.Value(), 0xFFFF0000u);
    EXPECT_EQ(CellOf(merged, 1, 0).m_pxColour.Value(), 0xFF0000FFu);
}

// A group merge needs the header at full strength for a while. When it fails midway, the header
// must get its own look back, whether it was hidden or shown, and the members' group information
// must agree with it again.
TEST_F(LayerManagerMergeTest, AFailedGroupMergeGivesTheHeaderItsOwnLookBack)
{
    struct Case
    {
        const char* name;
        long visible;
        float opacity;
    };
    const Case cases[] = {
        {"hidden at one half", 0, 0.5f},
        {"shown at one quarter", 1, 0.25f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        for (long i = 0; i < m_Manager.m_aLayers.GetSize(); ++i)
            delete m_Manager.m_aLayers[i];
        m_Manager.m_aLayers.RemoveAll();
        Build("PMPHP");
        CLayerBase* header = m_Manager.m_aLayers[3];
        header->SetLayerOpacity(c.opacity);
        ASSERT_EQ(header->SetLayerVisible(c.visible), 0);
        PaintCell(m_Manager.m_aLayers[2], 0, 0, Opaque(0xFFFF0000u));
        m_Manager.RebuildLayerGroupInfo();
        const std::string before = Names();

        {
            // Memory fails inside this block alone, so building the stack before it and the checks
            // after it run as usual.
            CFailingMemory noMemory;
            // The failed merge returns 0 as well, so the test has to judge by the state that is
            // left.
            EXPECT_EQ(m_Manager.MergeGroup(3, 1), 0);
        }

        EXPECT_EQ(Names(), before);
        EXPECT_EQ(header->LayerVisible(), c.visible);
        EXPECT_FLOAT_EQ(header->LayerOpacity(), c.opacity);
        EXPECT_EQ(m_Manager.m_aLayers[2]->GroupLayerVisibility(), c.visible)
            << "the walk saw the look restored";
        // The member is loaded before its cell is read; the paint must have come through the
        // failed merge unchanged.
        ASSERT_EQ(m_Manager.m_aLayers[2]->Load(), 0);
        EXPECT_EQ(CellOf(m_Manager.m_aLayers[2], 0, 0).m_pxColour.Value(), 0xFFFF0000u);
    }
}

TEST_F(LayerManagerMergeTest, GroupMergeRefusalsChangeNothing)
{
    struct Case
    {
        const char* name;
        const char* stack;
        long header;
    };
    // Index 2 of "PMPHP" is the member P2. In "HP" the header lies at 0, so there is no place
    // below it for members or a marker.
    const Case cases[] = {
        {"one layer", "P", 0},
        {"not a header", "PMPHP", 2},
        {"a header at the bottom", "HP", 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        for (long i = 0; i < m_Manager.m_aLayers.GetSize(); ++i)
            delete m_Manager.m_aLayers[i];
        m_Manager.m_aLayers.RemoveAll();
        m_Undo.m_aCalls.clear();
        Build(c.stack);
        const std::string before = Names();
        // A refusal returns 0 too; the unchanged names and the empty record are what prove it.
        EXPECT_EQ(m_Manager.MergeGroup(c.header, 1), 0);
        EXPECT_EQ(Names(), before);
        EXPECT_TRUE(m_Undo.m_aCalls.empty());
    }
}
} // namespace layermanagermergetest
