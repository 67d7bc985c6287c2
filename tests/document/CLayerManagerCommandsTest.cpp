/*
 * Sends command ids to CLayerManager::ProcessData and checks the answer, the layers and what the
 * fakes recorded. The same id writes with a last argument of 1 and reads with 0; its value is a
 * plain number or the address of a record, depending on the command. Build makes a stack from
 * bottom to top and forgets the requests this caused, and Paint gives a layer content where a
 * command depends on it. Renderer and script manager are absent unless a test attaches its own, so
 * their absence can be tested as well. Undo records, script lines and interface notices show the
 * side effects.
 */
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "CFakeBackbone.h"
#include "CFakeCanvas.h"
#include "CFakeRenderer.h"
#include "CFakeScriptManager.h"
#include "CFakeStickerLayer.h"
#include "CFakeTextLayer.h"
#include "CCanvasInfo.h"
#include "CImage.h"
#include "CImage8.h"
#include "CLayer.h"
#include "CLayerBase.h"
#include "CLayerBlend.h"
#include "CLayerManager.h"
#include "CPaintCell.h"
#include "CPreviewUpdate.h"
#include "CPaintCellNav.h"
#include "CRecordingModule.h"
#include "CRecordingUndoRecorder.h"
#include "MessageIds.h"
#include "SLayerProp.h"
#include "gCResourceObject.h"
#include "gCString.h"

// Named, so that its helpers never meet another file's in a unity build.
namespace layermanagercommandstest
{
constexpr long P = CLayerBase::kLayerPaint;
constexpr long H = CLayerBase::kLayerGroupOpen;
constexpr long M = CLayerBase::kLayerGroupEnd;

// A paint layer that keeps the preview requests it is handed.
class CPreviewLayer : public CLayer
{
public:
    // Stores a copy, so a test can inspect the update after the request has returned. The point is
    // ignored.
    long UpdateThumbnailImWidget(const CPreviewUpdate& update, const gCRPoint&) override
    {
        m_aUpdates.push_back(update);
        return 0;
    }
    std::vector<CPreviewUpdate> m_aUpdates;
};

// A document of 64 × 64 on a canvas, a backbone handing out a recording
// undo manager, and the interface recording what it hears.
class LayerCommandsTest : public testing::Test
{
protected:
    // Sets up canvas and undo manager only. Transform and recording tests attach a local renderer
    // or script manager to m_Backbone themselves.
    LayerCommandsTest()
    {
        m_Canvas.m_nWidth = 64;
        m_Canvas.m_nHeight = 64;
        m_Backbone.m_pCanvas = &m_Canvas;
        m_Backbone.m_pUndo = &m_Undo;
        m_Manager.m_pCanvas = &m_Canvas;
    }
    // Types are listed from the bottom up. Group information is rebuilt once the stack is
    // complete, since a group's marker and header are added as separate layers.
    void Build(const std::vector<long>& types)
    {
        for (long type : types)
            ASSERT_EQ(m_Manager.AddLayerNoUndo(m_Manager.m_aLayers.GetSize(), type), 0);
        m_Manager.RebuildLayerGroupInfo();
        m_Backbone.m_aRequests.clear();
        m_UI.m_aRequests.clear();
    }
    // One opaque cell is enough to make a layer count as painted, which the deletion, solo and
    // editing tests depend on.
    void Paint(long index)
    {
        auto* layer = dynamic_cast<CLayer*>(m_Manager.Layer(index));
        ASSERT_NE(layer, nullptr);
        CPaintCellNav nav(&layer->PaintCellMap(), nullptr);
        CPaintCell cell;
        cell.m_pxColour = CPixel(0xFF336699u);
        nav.SetRandomCell(3, 4, &cell);
    }
    // Set and Get differ in the last argument alone: 1 writes, 0 reads.
    long Set(uint32_t id, int64_t value) { return m_Manager.ProcessData(id, &m_UI, value, 1); }
    long Get(uint32_t id, int64_t value) { return m_Manager.ProcessData(id, &m_UI, value, 0); }
    long BackboneCount(uint32_t id) const
    {
        long n = 0;
        for (const auto& r : m_Backbone.m_aRequests)
            n += r.m_nId == id;
        return n;
    }
    // Widens an address to the 64-bit value a command carries.
    static int64_t Ptr(const void* p) { return int64_t(reinterpret_cast<intptr_t>(p)); }

    CRecordingModule m_UI;
    CScopedUIModule m_UIScope{&m_UI};
    CFakeCanvas m_Canvas;
    CRecordingUndoRecorder m_Undo;
    CFakeBackbone m_Backbone;
    CScopedBackboneModule m_BackboneScope{&m_Backbone};
    CScopedFakeStickerMaker m_Stickers;
    CScopedFakeTextMaker m_Texts;
    // Declared last, so it is destroyed before the fakes and the module scopes it uses.
    CLayerManager m_Manager;
};

TEST_F(LayerCommandsTest, DeletingTheOnlyLayerDoesNothing)
{
    Build({P});
    Paint(0);
    // The value is the index of the layer to delete. Refusing to delete the last one still answers
    // 0, so the unchanged stack and the missing notice are what tell.
    EXPECT_EQ(Set(0xFF001011, 0), 0);
    EXPECT_EQ(m_Manager.m_aLayers.GetSize(), 1);
    EXPECT_EQ(BackboneCount(msgDocumentModified), 0);

    // With a second painted layer the deletion goes through and is announced.
    ASSERT_EQ(m_Manager.AddLayerNoUndo(1, P), 0);
    Paint(1);
    EXPECT_EQ(Set(0xFF001011, 1), 0);
    EXPECT_EQ(m_Manager.m_aLayers.GetSize(), 1);
    EXPECT_EQ(BackboneCount(msgDocumentModified), 1);
}

TEST_F(LayerCommandsTest, BlendModeTravelsAsStringIdAndUnknownIdsMeanNormal)
{
    Build({P});
    // Taken from the translation table itself, so the test holds whatever ids and modes that row
    // contains.
    const auto& entry = CLayerBlend::m_anBlendModeTranslationTable[3];
    SLayerProp prop;
    prop.m_nValue = entry.m_nStringId;
    ASSERT_EQ(Set(0xFF00101B, Ptr(&prop)), 0);
    EXPECT_EQ(m_Manager.Layer(0)->LayerBlendMode(), entry.m_nMode);
    // Cleared so that the id checked next must have come from the read and not from the write
    // before it.
    prop.m_nValue = 0;
    ASSERT_EQ(Get(0xFF00101B, Ptr(&prop)), 0);
    EXPECT_EQ(prop.m_nValue, int64_t(entry.m_nStringId));
    // One record for the write; reading the mode back adds none.
    EXPECT_EQ(m_Undo.m_aRecords.size(), 1u);

    prop.m_nValue = 0x7FFFFFF1; // names no mode
    ASSERT_EQ(Set(0xFF00101B, Ptr(&prop)), 0);
    // An id that is not in the table is accepted and sets mode 0 instead of failing.
    EXPECT_EQ(m_Manager.Layer(0)->LayerBlendMode(), 0);
}

TEST_F(LayerCommandsTest, VisibilityReadsAsRealAndAnyNonZeroShows)
{
    Build({P, P});
    ASSERT_EQ(m_Manager.Layer(1)->SetLayerVisible(0), 0);
    SLayerProp prop;
    prop.m_nLayer = 1;
    // A value the command would not produce, so the 0.0 that follows proves the record was filled
    // in.
    prop.SetRealValue(7.0f);
    ASSERT_EQ(Get(0xFF00100F, Ptr(&prop)), 0);
    EXPECT_EQ(prop.RealValue(), 0.0f);
    // Half is neither of the two states. It counts as shown and reads back as exactly 1.0.
    prop.SetRealValue(0.5f);
    ASSERT_EQ(Set(0xFF00100F, Ptr(&prop)), 0);
    EXPECT_TRUE(m_Manager.Layer(1)->LayerVisible());
    ASSERT_EQ(Get(0xFF00100F, Ptr(&prop)), 0);
    EXPECT_EQ(prop.RealValue(), 1.0f);
}

TEST_F(LayerCommandsTest, SoloHidesOtherPaintedLayersThenShowsThemAgain)
{
    Build({P, P, P});
    for (long i = 0; i < 3; ++i)
        Paint(i);
    SLayerProp prop;
    prop.m_nLayer = 1;
    // A negative value asks for solo on the layer named in the record, here the middle one of
    // three.
    prop.SetRealValue(-1.0f);
    ASSERT_EQ(Set(0xFF00100F, Ptr(&prop)), 0);
    EXPECT_FALSE(m_Manager.Layer(0)->LayerVisible());
    EXPECT_TRUE(m_Manager.Layer(1)->LayerVisible());
    EXPECT_FALSE(m_Manager.Layer(2)->LayerVisible());
    // The same request a second time ends the solo: layers 0 and 2 come back.
    ASSERT_EQ(Set(0xFF00100F, Ptr(&prop)), 0);
    EXPECT_TRUE(m_Manager.Layer(0)->LayerVisible());
    EXPECT_TRUE(m_Manager.Layer(2)->LayerVisible());
}

TEST_F(LayerCommandsTest, FlagPropertiesRoundTripAsReals)
{
    struct Case
    {
        uint32_t id;
        long (CLayerBase::*read)() const;
    } cases[] = {
        {0xFF001028, &CLayerBase::LayerPreserveTransparency},
        {0xFF00102A, &CLayerBase::PreservePosition},
        {0xFF00102B, &CLayerBase::PreservePixels},
        {0xFF00102C, &CLayerBase::LayerLockAll},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.id);
        // A manager for each case, so that a lock set by one cannot make the next refuse its
        // change.
        CLayerManager manager;
        manager.m_pCanvas = &m_Canvas;
        ASSERT_EQ(manager.AddLayerNoUndo(0, P), 0);
        SLayerProp prop;
        // A negative number is just another non-zero value for these flags, unlike for visibility:
        // it is stored as 1.
        prop.SetRealValue(-3.0f);
        ASSERT_EQ(manager.ProcessData(c.id, nullptr, Ptr(&prop), 1), 0);
        EXPECT_EQ((manager.Layer(0)->*c.read)(), 1);
        prop.m_nValue = 0;
        ASSERT_EQ(manager.ProcessData(c.id, nullptr, Ptr(&prop), 0), 0);
        EXPECT_EQ(prop.RealValue(), 1.0f);
        prop.SetRealValue(0.0f);
        // Turning the flag off must work while it is on, so a locked layer still accepts the
        // command that unlocks it.
        ASSERT_EQ(manager.ProcessData(c.id, nullptr, Ptr(&prop), 1), 0);
        EXPECT_EQ((manager.Layer(0)->*c.read)(), 0);
    }
}

TEST_F(LayerCommandsTest, LockedLayerRefusesOpacityWithTheInterfacesAnswer)
{
    Build({P});
    m_Manager.Layer(0)->SetPreservePixels(1);
    // The number is arbitrary. It has to come back from the command unchanged, which shows that
    // the interface decides the answer.
    m_UI.m_aAnswers[msgLayerLocked] = 33;
    SLayerProp prop;
    prop.SetRealValue(0.25f);
    EXPECT_EQ(Set(0xFF00100E, Ptr(&prop)), 33);
    EXPECT_EQ(m_UI.CountOf(msgLayerLocked), 1);
    // Refused before anything happened: the opacity is still 1.0 rather than 0.25, and no undo
    // record was opened.
    EXPECT_EQ(m_Manager.Layer(0)->LayerOpacity(), 1.0f);
    EXPECT_TRUE(m_Undo.m_aRecords.empty());
}

TEST_F(LayerCommandsTest, NameTravelsThroughAFullWidthPointer)
{
    Build({P});
    gCString name("Sky");
    SLayerProp prop;
    prop.SetPointerValue(&name);
    ASSERT_EQ(Set(0xFF00101D, Ptr(&prop)), 0);
    EXPECT_EQ(m_Manager.Layer(0)->LayerName(), gCString("Sky"));
    gCString out;
    // The record carries just an address. For a read it points at the caller's string, which the
    // command fills.
    prop.SetPointerValue(&out);
    ASSERT_EQ(Get(0xFF00101D, Ptr(&prop)), 0);
    EXPECT_EQ(out, gCString("Sky"));
}

TEST_F(LayerCommandsTest, AddingAGroupPutsMarkerAndHeaderAboveTheActiveLayer)
{
    Build({P, P, P});
    m_Manager.SetActiveLayer(2);
    ASSERT_EQ(Set(0xFF001010, H), 0);
    ASSERT_EQ(m_Manager.m_aLayers.GetSize(), 5);
    // The group's end marker goes in first and the header above it, so layers placed between the
    // two would belong to the group. The new pair is empty and layer 2 stays active.
    EXPECT_EQ(m_Manager.Layer(3)->LayerType(), M);
    EXPECT_EQ(m_Manager.Layer(4)->LayerType(), H);
    EXPECT_EQ(m_Manager.m_nActiveLayer, 2);
    EXPECT_EQ(m_UI.CountOf(msgEndPendingEdits), 1);
}

TEST_F(LayerCommandsTest, AddingAPaintLayerActivatesItAndOtherTypesAddNothing)
{
    Build({P, P});
    m_Manager.SetActiveLayer(0);
    // Minus one asks for a paint layer whose type is still unfixed. It lands at index 1, directly
    // above the active layer 0.
    ASSERT_EQ(Set(0xFF001010, -1), 0);
    ASSERT_EQ(m_Manager.m_aLayers.GetSize(), 3);
    EXPECT_EQ(m_Manager.m_nActiveLayer, 1);
    EXPECT_EQ(m_Manager.Layer(1)->IsLayerTypeUnfixed(), 1);
    // A type the command does not add is ignored, with 0 as the answer and the stack left at
    // three.
    EXPECT_EQ(Set(0xFF001010, 9), 0);
    EXPECT_EQ(m_Manager.m_aLayers.GetSize(), 3);
}

TEST_F(LayerCommandsTest, ActiveIndexSetToItselfSendsNothing)
{
    Build({P, P, P});
    m_Manager.SetActiveLayer(1);
    // This command takes the address of a long, not the index itself, for writing and for reading.
    long index = 1;
    ASSERT_EQ(Set(0xFF001004, Ptr(&index)), 0);
    EXPECT_TRUE(m_UI.m_aRequests.empty());

    // Past the top of a stack of three, so it is held to the last index, 2, and the notice carries
    // that corrected index.
    index = 9;
    ASSERT_EQ(Set(0xFF001004, Ptr(&index)), 0);
    EXPECT_EQ(m_Manager.m_nActiveLayer, 2);
    ASSERT_EQ(m_UI.CountOf(msgActiveLayerChanged), 1);
    EXPECT_EQ(m_UI.RequestsOf(msgActiveLayerChanged)[0].m_nValue, 2);
    // An impossible index, which the read has to replace with the active one.
    index = -5;
    ASSERT_EQ(Get(0xFF001004, Ptr(&index)), 0);
    EXPECT_EQ(index, 2);
}

TEST_F(LayerCommandsTest, DocumentTransformIsReachedEvenWithAnEmptyStack)
{
    CFakeRenderer renderer;
    renderer.m_nDynamicLayer = 7;
    m_Backbone.m_pRenderer = &renderer;
    // Minus one means the document as a whole. That must not be turned away by an index check,
    // even though the stack is empty here.
    EXPECT_EQ(Set(0xFF001020, -1), 0);
    EXPECT_EQ(renderer.m_nDynamicResets, 1);
    // A layer index outside an empty stack does nothing.
    EXPECT_EQ(Set(0xFF001020, 0), 0);
    // Still the one reset from the document request; index 0 names no layer in an empty stack.
    EXPECT_EQ(renderer.m_nDynamicResets, 1);
}

TEST_F(LayerCommandsTest, EndingATransformWithoutRendererChangesNothing)
{
    Build({P, P});
    Paint(1);
    // 0 discards and 1 applies. With no renderer there is no transform to end, so both leave
    // layers, requests and undo alone.
    for (int64_t commit : {0, 1})
    {
        EXPECT_EQ(Set(0xFF001021, commit), 0);
        EXPECT_EQ(m_Manager.m_aLayers.GetSize(), 2);
        EXPECT_TRUE(m_Backbone.m_aRequests.empty());
        EXPECT_TRUE(m_Undo.m_aRecords.empty());
    }
}

TEST_F(LayerCommandsTest, DiscardingAPastedTransformRemovesTheAddedLayer)
{
    Build({P, P});
    Paint(1);
    CFakeRenderer renderer;
    renderer.m_nDynamicLayer = 1;
    // Marks layer 1 as added by the paste under way. That is why discarding removes the layer
    // instead of leaving it in its old place.
    renderer.m_fDynamicNewLayer = 1;
    m_Backbone.m_pRenderer = &renderer;
    ASSERT_EQ(Set(0xFF001021, 0), 0);
    EXPECT_EQ(m_Manager.m_aLayers.GetSize(), 1);
    EXPECT_EQ(renderer.m_nDynamicResets, 1);
}

TEST_F(LayerCommandsTest, StickerCommandsReachEveryStickerLayer)
{
    Build({CLayerBase::kLayerSticker, P, CLayerBase::kLayerSticker});
    ASSERT_EQ(Set(0xFF0010F5, 0), 0);
    EXPECT_EQ(dynamic_cast<CFakeStickerLayer*>(m_Manager.Layer(0))->m_nProcessed, 1);
    EXPECT_EQ(dynamic_cast<CFakeStickerLayer*>(m_Manager.Layer(2))->m_nProcessed, 1);

    // A layer that fails does not keep the others from hearing it; its
    // failure is the answer.
    dynamic_cast<CFakeStickerLayer*>(m_Manager.Layer(0))->m_nProcessResult = 16;
    EXPECT_EQ(Set(0xFF0010FC, 0), 16);
    // Counted over both commands: one from the first and one from the second, despite the failure
    // below it.
    EXPECT_EQ(dynamic_cast<CFakeStickerLayer*>(m_Manager.Layer(2))->m_nProcessed, 2);
}

TEST_F(LayerCommandsTest, APropertyChangeRendersOnlyThatLayersBlocks)
{
    Build({P, H});
    SLayerProp prop;
    prop.m_nLayer = 0;
    prop.SetRealValue(0.5f);
    ASSERT_EQ(Set(0xFF00100E, Ptr(&prop)), 0);
    // The canvas is asked to render this one layer, and no refresh of the whole canvas goes to the
    // backbone.
    ASSERT_EQ(m_Canvas.m_aLayerRenders.size(), 1u);
    EXPECT_EQ(m_Canvas.m_aLayerRenders[0], m_Manager.Layer(0));
    EXPECT_EQ(BackboneCount(msgCanvasRefresh), 0);

    m_Canvas.m_nLayerRenderResult = 7;
    // Zero hides the layer, which is a change and so leads to the render that fails with 7.
    prop.SetRealValue(0.0f);
    EXPECT_EQ(Set(0xFF00100F, Ptr(&prop)), 7) << "the render's failure is the answer";

    // A group has no blocks of its own: the whole canvas renders.
    prop.m_nLayer = 1;
    prop.SetRealValue(0.5f);
    ASSERT_EQ(Set(0xFF00100E, Ptr(&prop)), 0);
    // The two renders belong to the opacity and visibility changes of layer 0. The group added
    // none and caused the single canvas refresh instead.
    EXPECT_EQ(m_Canvas.m_aLayerRenders.size(), 2u);
    EXPECT_EQ(BackboneCount(msgCanvasRefresh), 1);
}

TEST_F(LayerCommandsTest, UnknownAndReservedIdsAnswerZero)
{
    Build({P});
    // Sent with a value of 0, so these ids have to be answered without treating the value as the
    // address of a record.
    for (uint32_t id : {0xFF001005u, 0xFF001007u, 0xFF00100Cu, 0xFF001029u, 0xFF001FFFu, 0xFF000001u})
    {
        SCOPED_TRACE(id);
        EXPECT_EQ(Set(id, 0), 0);
    }
    EXPECT_TRUE(m_Backbone.m_aRequests.empty());
    EXPECT_EQ(m_Manager.m_aLayers.GetSize(), 1);
}

TEST_F(LayerCommandsTest, LookupByUIDAndIndex)
{
    Build({P, P});
    SLayerProp prop;
    prop.m_nLayer = 1;
    ASSERT_EQ(Get(0xFF001037, Ptr(&prop)), 0);
    const uint32_t uid = prop.m_nUID;
    EXPECT_NE(uid, 0u);
    // The index is moved to the wrong layer on purpose. The next two lookups still find layer 1,
    // so they go by the UID.
    prop.m_nLayer = 0;
    ASSERT_EQ(Get(0xFF001035, Ptr(&prop)), 0);
    EXPECT_EQ(prop.PointerValue<CLayerBase>(), m_Manager.Layer(1));
    ASSERT_EQ(Get(0xFF001036, Ptr(&prop)), 0);
    EXPECT_EQ(prop.m_nValue, 1);
    prop.m_nLayer = 5;
    ASSERT_EQ(Get(0xFF001037, Ptr(&prop)), 0);
    // Outside the stack the UID is overwritten with 0, so the earlier one does not linger in the
    // record.
    EXPECT_EQ(prop.m_nUID, 0u);
}
TEST_F(LayerCommandsTest, AResourceHeldTwiceIsListedOnce)
{
    // The pool deletes what it lists: a second entry would delete it twice.
    auto* resource = new gCResourceObject();
    ASSERT_EQ(Set(0xFF001026, Ptr(resource)), 0);
    ASSERT_EQ(Set(0xFF001026, Ptr(resource)), 0);
    EXPECT_EQ(m_Manager.m_ResourcePool.GetSize(), 1);

    // Never handed to the pool, so it has to be reported as not held.
    gCResourceObject stranger;
    struct Case
    {
        const gCResourceObject* object;
        long expected;
    } cases[] = {{resource, 1}, {&stranger, 0}};
    for (const Case& c : cases)
    {
        // Starts at a value that is neither answer, which tells a real 0 from a request that wrote
        // nothing.
        long held = -1;
        ASSERT_EQ(m_Manager.ProcessData(msgResourceHeld, c.object, Ptr(&held), 0), 0);
        EXPECT_EQ(held, c.expected);
    }
}

TEST_F(LayerCommandsTest, ThumbnailSizeIsSharedAndKeepsTheUnfixedState)
{
    Build({P});
    m_Manager.Layer(0)->SetLayerTypeUnfixed(1);
    // The size is a static shared by every layer, so it is saved here and put back at the end;
    // later tests would otherwise see 24 × 16.
    const gCPoint saved = CLayerBase::m_szDefaultThumbnailSize;
    long size[2] = {24, 16};
    ASSERT_EQ(Set(0xFF001050, Ptr(size)), 0);
    long read[2] = {0, 0};
    ASSERT_EQ(Get(0xFF001050, Ptr(read)), 0);
    EXPECT_EQ(read[0], 24);
    EXPECT_EQ(read[1], 16);
    // Changing the thumbnail size must not fix the type of a layer that has not settled on one.
    EXPECT_EQ(m_Manager.Layer(0)->IsLayerTypeUnfixed(), 1);

    // Not a real image, just a non-null value that is never followed. Index 3 is outside the
    // stack, so the command has to replace it with null.
    CImage* thumbnail = reinterpret_cast<CImage*>(1);
    ASSERT_EQ(m_Manager.ProcessData(0xFF001052, &thumbnail, 3, 0), 0);
    EXPECT_EQ(thumbnail, nullptr);
    // The caller's pointer travels in the second argument and the layer index in the value. What
    // comes back is the layer's own thumbnail, not a copy.
    ASSERT_EQ(m_Manager.ProcessData(0xFF001052, &thumbnail, 0, 0), 0);
    EXPECT_EQ(thumbnail, &dynamic_cast<CLayer*>(m_Manager.Layer(0))->Thumbnail());
    CLayerBase::m_szDefaultThumbnailSize = saved;
}
TEST_F(LayerCommandsTest, TextEditingStateFollowsTheActiveTextLayerAndItsLocks)
{
    constexpr long T = CLayerBase::kLayerText;
    Build({P, T});
    auto* text = dynamic_cast<CFakeTextLayer*>(m_Manager.Layer(1));
    ASSERT_NE(text, nullptr);
    m_Manager.SetActiveLayer(1);
    long editable = 1;
    ASSERT_EQ(Set(0xFF001031, Ptr(&editable)), 0);
    EXPECT_EQ(text->m_fEditable, 1);
    // Set to the opposite of what the layer holds, so the 1 checked below must come from the read.
    editable = 0;
    ASSERT_EQ(Get(0xFF001031, Ptr(&editable)), 0);
    EXPECT_EQ(editable, 1);

    text->SetLayerLockAll(1);
    m_UI.m_aAnswers[msgLayerLocked] = 21;
    editable = 0;
    // The lock refuses even switching editing off: the interface's 21 comes back and the layer
    // stays editable.
    EXPECT_EQ(Set(0xFF001031, Ptr(&editable)), 21);
    EXPECT_EQ(text->m_fEditable, 1);

    // A paint layer active: no text to edit.
    m_Manager.SetActiveLayer(0);
    // Neither 0 nor 1, to show that the command writes 0 when no text layer is active.
    editable = 7;
    ASSERT_EQ(Get(0xFF001031, Ptr(&editable)), 0);
    EXPECT_EQ(editable, 0);
}

TEST_F(LayerCommandsTest, SwitchingAwayFromATextLayerRedrawsItsSelection)
{
    constexpr long T = CLayerBase::kLayerText;
    Build({P, T});
    auto* text = dynamic_cast<CFakeTextLayer*>(m_Manager.Layer(1));
    ASSERT_NE(text, nullptr);
    m_Manager.SetActiveLayer(1);
    // Activating the layer may already have counted, so the count starts again just before the
    // switch.
    text->m_nSelectionInvalidations = 0;
    long index = 0;
    ASSERT_EQ(Set(0xFF001004, Ptr(&index)), 0);
    EXPECT_EQ(text->m_nSelectionInvalidations, 1);
    EXPECT_EQ(m_UI.CountOf(msgEndPendingEdits), 1);
}
TEST_F(LayerCommandsTest, ANewActiveLayerTakesTheSelectionOfTheTextLayerActiveBeforeOffTheScreen)
{
    // Above the text layer and below it, made active or not.
    constexpr long T = CLayerBase::kLayerText;
    // With text at index 1 active, the new layer goes above it at 2 or below it at 0. Only when
    // the new layer becomes active does the text selection have to leave the screen.
    struct SCase
    {
        long activate, index;
        int redraws;
    } cases[] = {{1, 2, 1}, {1, 0, 1}, {0, 2, 0}};
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.activate) + " at " + std::to_string(c.index));
        // The fixture's manager is used for all cases, so the stack is emptied before Build adds
        // the two layers again.
        while (m_Manager.m_aLayers.GetSize() > 0)
            m_Manager.DeleteLayerNoUndo(0);
        Build({P, T});
        auto* text = dynamic_cast<CFakeTextLayer*>(m_Manager.Layer(1));
        ASSERT_NE(text, nullptr);
        m_Manager.SetActiveLayer(1);
        text->m_nSelectionInvalidations = 0;
        ASSERT_EQ(m_Manager.AddNewLayer(c.activate, 0, P, c.index, 0), 0);
        // Compared by pointer, since a layer inserted at 0 moves the text layer from index 1 to 2.
        EXPECT_EQ(m_Manager.ActiveLayer() == text, c.activate == 0);
        EXPECT_EQ(text->m_nSelectionInvalidations, c.redraws);
    }
}
TEST_F(LayerCommandsTest, PreviewOfTheActiveLayerShowsThroughTheSelection)
{
    auto* below = new CPreviewLayer();
    auto* above = new CPreviewLayer();
    // Put straight into the stack, because Build would create ordinary layers that do not keep
    // their updates.
    ASSERT_EQ(m_Manager.m_aLayers.Add(below), 0);
    ASSERT_EQ(m_Manager.m_aLayers.Add(above), 0);
    m_Manager.SetActiveLayer(1);
    // A made-up address that is compared and never followed. It is taken off the canvas again at
    // the end of the test.
    CImage16* mask = reinterpret_cast<CImage16*>(uintptr_t(0x10));
    m_Canvas.m_pSelectionMask = mask;
    m_Canvas.m_fHasSelectionMask = 1;

    struct Case
    {
        int32_t index;
        CPreviewLayer* reached;
        CImage16* expectedMask;
    } cases[] = {{-1, above, mask}, {0, below, nullptr}, {2, nullptr, nullptr}};
    // Index -1 stands for the active layer, the upper one, whose preview gets the selection mask.
    // The inactive layer 0 is previewed without a mask, and 2 lies outside the stack and reaches
    // neither.
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.index);
        below->m_aUpdates.clear();
        above->m_aUpdates.clear();
        CPreviewUpdate update;
        update.m_nLayerIndex = c.index;
        ASSERT_EQ(Set(0xFF001051, Ptr(&update)), 0);
        for (CPreviewLayer* layer : {below, above})
            EXPECT_EQ(layer->m_aUpdates.size(), layer == c.reached ? 1u : 0u);
        if (c.reached)
        {
            EXPECT_EQ(c.reached->m_aUpdates[0].m_pSelectionMask, c.expectedMask);
        }
    }
    m_Canvas.m_pSelectionMask = nullptr;
}
TEST_F(LayerCommandsTest, EditableAnswersByTypeContentAndLock)
{
    Build({P, P, P, CLayerBase::kLayerSticker});
    Paint(1);
    Paint(2);
    m_Manager.Layer(2)->SetLayerLockAll(1);
    struct Case
    {
        int32_t index;
        int64_t empty;
        int64_t editable;
    } cases[] = {
        {0, 1, 0},   // empty paint layer
        {1, 0, 1},   // painted
        {2, 0, 0},   // painted but locked
        {3, 1, 1},   // an empty sticker layer still takes stickers
        {4, -7, -7}, // outside the stack: untouched
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.index);
        SLayerProp prop;
        prop.m_nLayer = c.index;
        // No answer is ever -7, so a value left untouched for an index outside the stack can be
        // recognised.
        prop.m_nValue = -7;
        // The first command asks whether the layer is empty, the one below whether it can be
        // edited. A lock changes the second answer but not the first.
        ASSERT_EQ(Get(0xFF001032, Ptr(&prop)), 0);
        EXPECT_EQ(prop.m_nValue, c.empty);
        prop.m_nValue = -7;
        ASSERT_EQ(Get(0xFF001033, Ptr(&prop)), 0);
        EXPECT_EQ(prop.m_nValue, c.editable);
    }
}
TEST_F(LayerCommandsTest, TransformRefusesLockedPositions)
{
    struct Case
    {
        const char* name;
        void (CLayerBase::*lock)(long);
    } cases[] = {{"lock all", &CLayerBase::SetLayerLockAll}, {"position", &CLayerBase::SetPreservePosition}};
    m_UI.m_aAnswers[msgLayerLocked] = 44;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A new manager for each case, so that the locks are tried one at a time.
        CLayerManager manager;
        manager.m_pCanvas = &m_Canvas;
        ASSERT_EQ(manager.AddLayerNoUndo(0, P), 0);
        (manager.Layer(0)->*c.lock)(1);
        // The value is the layer index. Starting the transform is refused with the interface's
        // answer, and the two cases add up to the two notices counted below.
        EXPECT_EQ(manager.ProcessData(0xFF001020, nullptr, 0, 1), 44);
    }
    EXPECT_EQ(m_UI.CountOf(msgLayerLocked), 2);
}

TEST_F(LayerCommandsTest, OpeningParentsOpensEveryClosedGroupAbove)
{
    constexpr long C = CLayerBase::kLayerGroupClosed;
    // Two closed groups, one inside the other, around a paint layer.
    Build({P, M, M, P, C, C});
    // Layer 3 sits inside both groups. The inner one runs from marker 2 to header 4, the outer one
    // from marker 1 to header 5, and both headers have to open.
    ASSERT_EQ(Set(0xFF001025, 3), 0);
    EXPECT_EQ(m_Manager.Layer(4)->LayerType(), H);
    EXPECT_EQ(m_Manager.Layer(5)->LayerType(), H);

    SLayerProp prop;
    prop.m_nLayer = 5;
    // Zero closes a group and non-zero opens it.
    prop.m_nValue = 0;
    ASSERT_EQ(Set(0xFF001022, Ptr(&prop)), 0);
    EXPECT_EQ(m_Manager.Layer(5)->LayerType(), C);
    ASSERT_EQ(Get(0xFF001022, Ptr(&prop)), 0);
    // The read does not answer with the 0 that was written but with the layer type, here that of a
    // closed group.
    EXPECT_EQ(prop.m_nValue, C);
    // A paint layer is no group: it keeps its type.
    prop.m_nLayer = 0;
    prop.m_nValue = 1;
    ASSERT_EQ(Set(0xFF001022, Ptr(&prop)), 0);
    EXPECT_EQ(m_Manager.Layer(0)->LayerType(), P);
}
} // namespace layermanagercommandstest

namespace layermanagercommandstest
{
TEST_F(LayerCommandsTest, ARenameIsRecordedOnlyWhileRecording)
{
    Build({P, P});
    CFakeScriptManager script;
    m_Backbone.m_pScript = &script;
    gCString name("Sky");
    SLayerProp prop;
    prop.m_nLayer = 1;
    prop.SetPointerValue(&name);
    ASSERT_EQ(Set(0xFF00101D, Ptr(&prop)), 0);
    // The rename itself went through; without recording it just leaves no script line.
    EXPECT_TRUE(script.m_aLayerLines.empty());
    script.m_nState = CFakeScriptManager::kRecording;
    name = gCString("Sea");
    ASSERT_EQ(Set(0xFF00101D, Ptr(&prop)), 0);
    EXPECT_EQ(script.m_aLayerLines, std::vector<std::string>{"LayerName 1 Sea"});
    EXPECT_EQ(m_Manager.Layer(1)->LayerName(), gCString("Sea"));
}

TEST_F(LayerCommandsTest, ApplyingATransformRecordsUndoByWhatIsTransformed)
{
    struct Case
    {
        const char* name;
        long index;
        const char* record;
    } cases[] = {
        {"document", -1, "ProtectTransformedDocument"},
        {"group", 3, "ProtectTransformedGroup"},
        {"sticker layer", 4, "ProtectTransformedLayer"},
    };
    // The group's header is at 3 with its marker at 1 and a paint layer between them; the sticker
    // layer is on top at 4.
    Build({P, M, P, H, CLayerBase::kLayerSticker});
    CFakeRenderer renderer;
    m_Backbone.m_pRenderer = &renderer;
    CFakeScriptManager script;
    script.m_nState = CFakeScriptManager::kRecording;
    m_Backbone.m_pScript = &script;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Events and lines are cleared for each case, so exactly one of each is expected every
        // time.
        m_Undo.m_aEvents.clear();
        script.m_aLayerLines.clear();
        renderer.m_nDynamicLayer = c.index;
        ASSERT_EQ(Set(0xFF001021, 1), 0);
        ASSERT_EQ(m_Undo.m_aEvents.size(), 1u);
        EXPECT_EQ(m_Undo.m_aEvents[0].m_sName, c.record);
        // The line names the same index the renderer reported, including -1 for the whole
        // document.
        EXPECT_EQ(script.m_aLayerLines, std::vector<std::string>{"LayerXForm " + std::to_string(c.index)});
    }
}

TEST_F(LayerCommandsTest, ApplyingATransformToAPaintLayerSavesItsWholeArea)
{
    Build({P, P, P});
    Paint(1);
    // A different layer from the one transformed, to show that the active index is restored after
    // the undo record is made.
    m_Manager.SetActiveLayer(2);
    CFakeRenderer renderer;
    renderer.m_nDynamicLayer = 1;
    m_Backbone.m_pRenderer = &renderer;
    ASSERT_EQ(Set(0xFF001021, 1), 0);
    const std::vector<CRecordingUndoRecorder::CRecord> expected{
        {"StartProtect", 0, 1}, {"ProtectArea", 0, 0}, {"EndProtect", 0, 0}};
    EXPECT_EQ(m_Undo.m_aRecords, expected) << m_Undo.Describe();
    ASSERT_EQ(m_Undo.m_aProtected.size(), 1u);
    // The whole 64 × 64 document is saved although one cell is painted, since a transform can move
    // paint anywhere in it.
    EXPECT_EQ(m_Undo.m_aProtected[0], gCRect(0, 0, 64, 64));
    EXPECT_EQ(m_Manager.m_nActiveLayer, 2) << "the active layer is given back";

    // A text layer keeps no pixel record, and nothing under transform
    // records nothing and writes no line.
    CFakeScriptManager script;
    script.m_nState = CFakeScriptManager::kRecording;
    m_Backbone.m_pScript = &script;
    m_Undo.m_aRecords.clear();
    // Minus two means that nothing is under transform, as opposed to -1 for the document.
    renderer.m_nDynamicLayer = -2;
    ASSERT_EQ(Set(0xFF001021, 1), 0);
    EXPECT_TRUE(m_Undo.m_aRecords.empty());
    EXPECT_TRUE(script.m_aLayerLines.empty());
}

TEST_F(LayerCommandsTest, ApplyingAPastePlacementRecordsTheAdditionAndKeepsTheScriptPosition)
{
    Build({P, P});
    Paint(1);
    m_Manager.SetActiveLayer(0);
    CFakeRenderer renderer;
    renderer.m_nDynamicLayer = 1;
    renderer.m_fDynamicNewLayer = 1;
    m_Backbone.m_pRenderer = &renderer;
    CFakeScriptManager script;
    script.m_nState = CFakeScriptManager::kRecording;
    m_Backbone.m_pScript = &script;
    ASSERT_EQ(Set(0xFF001021, 1), 0);
    // A second line follows the transform for a layer that was just pasted; an ordinary transform
    // writes the first one alone.
    EXPECT_EQ(script.m_aLayerLines, (std::vector<std::string>{"LayerXForm 1", "KeepXFormEndPos"}));
    // Layer 0 was active before. Applying the placement makes the pasted layer the active one.
    EXPECT_EQ(m_Manager.m_nActiveLayer, 1);
    ASSERT_EQ(m_Undo.m_aEvents.size(), 1u);
    EXPECT_EQ(m_Undo.m_aEvents[0].m_sName, "LayerAddedComplex");
    EXPECT_TRUE(m_Undo.m_aRecords.empty()) << "no pixel record for a layer the history does not hold yet";
}

TEST_F(LayerCommandsTest, DiscardingAPastePlacementTakesBackItsLinesButNoEarlierUndo)
{
    Build({P, P});
    Paint(1);
    CFakeRenderer renderer;
    renderer.m_nDynamicLayer = 1;
    renderer.m_fDynamicNewLayer = 1;
    m_Backbone.m_pRenderer = &renderer;
    CFakeScriptManager script;
    script.m_nState = CFakeScriptManager::kRecording;
    m_Backbone.m_pScript = &script;
    ASSERT_EQ(Set(0xFF001021, 0), 0);
    EXPECT_EQ(m_Manager.m_aLayers.GetSize(), 1);
    // The lines written for the paste are taken back instead of a transform line being added.
    EXPECT_EQ(script.m_aLayerLines, std::vector<std::string>{"Discard"});
    EXPECT_TRUE(m_Undo.m_aRecords.empty());
    // The paste had not reached the history yet, so removing its layer must leave no undo event
    // behind.
    EXPECT_TRUE(m_Undo.m_aEvents.empty());
    EXPECT_EQ(m_Canvas.m_nRedraws, 1);

    // Discarding the transform of a layer that was there keeps the layer
    // and writes no line.
    script.m_aLayerLines.clear();
    renderer.m_nDynamicLayer = 0;
    ASSERT_EQ(Set(0xFF001021, 0), 0);
    EXPECT_EQ(m_Manager.m_aLayers.GetSize(), 1);
    EXPECT_TRUE(script.m_aLayerLines.empty());
}

TEST_F(LayerCommandsTest, PaperChangesAreRecordedBeforeTheyAreMadeAndProtected)
{
    Build({P, P});
    CFakeScriptManager script;
    script.m_nState = CFakeScriptManager::kRecording;
    m_Backbone.m_pScript = &script;
    CCanvasInfo info;
    // Index -1 addresses the document's own paper, while 0 and up address single layers.
    ASSERT_EQ(m_Manager.ProcessData(0xFF001006, &info, -1, 0), 0);
    // The record read back shares the document's grain: unchanged.
    ASSERT_EQ(m_Manager.ProcessData(0xFF001006, &info, -1, 1), 0);
    CImage8 grain;
    ASSERT_EQ(grain.SetSize(4, 4), 0);
    // A texture the document does not have yet, so this change, unlike the first, counts as a new
    // grain.
    info.m_imPaperTexture = &grain;
    ASSERT_EQ(m_Manager.ProcessData(0xFF001006, &info, 1, 1), 0);
    // Each line holds the layer index and then whether the grain changed: 0 for the record written
    // back as read, 1 for the new texture.
    EXPECT_EQ(script.m_aLayerLines, (std::vector<std::string>{"PaperChange -1 0", "PaperChange 1 1"}));
    // Checked with an assertion that ends the test, because back() on an empty vector is
    // undefined.
    ASSERT_FALSE(m_Undo.m_aRecords.empty());
    EXPECT_EQ(m_Undo.m_aRecords.back(), (CRecordingUndoRecorder::CRecord{"ProtectLayerData", 1, 0}));

    // A locked layer refuses while recording, before anything is written.
    m_UI.m_aAnswers[msgLayerLocked] = 44;
    m_Manager.Layer(0)->SetLayerLockAll(1);
    m_Undo.m_aRecords.clear();
    EXPECT_EQ(m_Manager.ProcessData(0xFF001006, &info, 0, 1), 44);
    // Still the two earlier lines, so the lock is checked before the script is written and before
    // undo is opened.
    EXPECT_EQ(script.m_aLayerLines.size(), 2u);
    EXPECT_TRUE(m_Undo.m_aRecords.empty());

    // Another canvas than the document's records nothing.
    m_Canvas.m_nType = 1;
    // Unlocked again, so that the canvas type is the sole reason why no line is written. The
    // command itself still answers 0.
    m_Manager.Layer(0)->SetLayerLockAll(0);
    ASSERT_EQ(m_Manager.ProcessData(0xFF001006, &info, 0, 1), 0);
    EXPECT_EQ(script.m_aLayerLines.size(), 2u);
}
} // namespace layermanagercommandstest
