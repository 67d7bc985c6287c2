// The replay of recorded layer transforms onto a real layer stack: which
// layers are transformed with what record, the undo record made before,
// and the painting undo gives back.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "LayerReplayTestSupport.h"

using namespace layerreplaytest;

namespace
{
bool SameRecord(const CDynamicTransformInfo& a, const CDynamicTransformInfo& b)
{
    return std::memcmp(&a, &b, sizeof(CDynamicTransformInfo)) == 0;
}

class LayerXFormReplayTest : public LayerReplayTest
{
protected:
    long Play(const std::string& fields) { return m_Manager.ProcessLayerXForm(Command("LayerXForm\t" + fields)); }
    long Refreshes() const
    {
        long n = 0;
        for (const auto& r : m_Backbone.RequestsOf(msgCanvasRefresh))
            n += r.m_nValue == 1;
        return n;
    }
};

TEST_F(LayerXFormReplayTest, OnlyAnIndexTransformsThatLayerWithTheDefaultRecordAfterProtectingIt)
{
    Build("PPP");
    ASSERT_EQ(m_pUndo->CanUndo(), 0);
    EXPECT_EQ(Play("Idx: 2"), 0);
    EXPECT_EQ(Transformed(), "P2");
    ASSERT_EQ(TransformsSeen().size(), 1u);
    EXPECT_TRUE(SameRecord(TransformsSeen()[0].m_Info, CDynamicTransformInfo()));
    EXPECT_EQ(TransformsSeen()[0].m_nFlag, 0);
    EXPECT_EQ(m_pUndo->CanUndo(), 1);
    EXPECT_EQ(Refreshes(), 1);
    // The active layer is the one it was.
    EXPECT_EQ(m_Layers.m_nActiveLayer, 0);
}

// Each field as the record receives it.
TEST_F(LayerXFormReplayTest, TheFieldsBecomeTheRecord)
{
    struct Case
    {
        const char* m_pFields;
        void (*m_fnExpect)(const CDynamicTransformInfo&);
    };
    const Case cases[] = {
        {"Scale: (0, 5000)",
         [](const CDynamicTransformInfo& i) {
             EXPECT_FLOAT_EQ(i.m_rScaleX, 0.001f);
             EXPECT_FLOAT_EQ(i.m_rScaleY, 1000.0f);
         }},
        {"Mode: 7 (Perspective)", [](const CDynamicTransformInfo& i) { EXPECT_EQ(i.m_nMode, 2); }},
        {"Mode: 1 (Bilinear)\tRot: 0.25", [](const CDynamicTransformInfo& i) {
             EXPECT_EQ(i.m_nMode, 1);
             EXPECT_FLOAT_EQ(i.m_rRotation, 0.25f);
         }},
        {"Src: (1, 2, 30, 40)\tQuad: { (1, 2), (3.5, 4), (5, 6), (7, 8 + 1) }",
         [](const CDynamicTransformInfo& i) {
             EXPECT_EQ(i.m_rcSource, gCRRect(1, 2, 30, 40));
             EXPECT_EQ(i.m_aCorners[0], gCRPoint(1, 2));
             EXPECT_EQ(i.m_aCorners[1], gCRPoint(3.5f, 4));
             EXPECT_EQ(i.m_aCorners[3], gCRPoint(7, 9));
         }},
        {"MirH: YES\tMirV: YES\tOff: (3, -2)", [](const CDynamicTransformInfo& i) {
             EXPECT_EQ(i.m_fMirrorH, 1);
             EXPECT_EQ(i.m_fMirrorV, 1);
             EXPECT_EQ(gCRPoint(i.m_rOffsetX, i.m_rOffsetY), gCRPoint(3, -2));
             EXPECT_EQ(i.m_fRasterise, 0);
         }},
    };
    Build("P");
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.m_pFields);
        TransformsSeen().clear();
        ASSERT_EQ(Play(std::string("Idx: 0\t") + c.m_pFields), 0);
        ASSERT_EQ(TransformsSeen().size(), 1u);
        c.m_fnExpect(TransformsSeen()[0].m_Info);
    }
}

// The offset is a painting point: it follows the script's transform; the
// quad and the source rectangle do not.
TEST_F(LayerXFormReplayTest, TheOffsetIsMappedIntoThePlaybackPainting)
{
    Build("P");
    m_Manager.m_Transform.m_rScaleX = 2.0f;
    m_Manager.m_Transform.m_rScaleY = 2.0f;
    gCRPoint expected(3, -2);
    m_Manager.m_Transform.Transform(expected);
    ASSERT_NE(expected, gCRPoint(3, -2));
    ASSERT_EQ(Play("Idx: 0\tOff: (3, -2)\tSrc: (1, 2, 3, 4)"), 0);
    ASSERT_EQ(TransformsSeen().size(), 1u);
    const CDynamicTransformInfo& info = TransformsSeen()[0].m_Info;
    EXPECT_EQ(gCRPoint(info.m_rOffsetX, info.m_rOffsetY), expected);
    EXPECT_EQ(info.m_rcSource, gCRRect(1, 2, 3, 4));
}

// Which layers each index transforms: the whole painting's paint layers
// (text and sticker layers only once rasterised), the top for an index past
// it, a group's span with its nested groups, nothing for an end marker.
TEST_F(LayerXFormReplayTest, TheIndexChoosesTheLayersTransformed)
{
    struct Case
    {
        const char* m_pStack;
        const char* m_pFields;
        const char* m_pTransformed;
        const char* m_pTypesAfter;
        long m_nRecords;
    };
    const Case cases[] = {
        {"PTSMPHP", "Idx: -1", "P0 P4 P6", "0453010", 1},
        // Layers made paint are new paint layers, which log nothing.
        {"PTSMPHP", "Idx: -1\tRas: YES", "P0 P4 P6", "0003010", 1},
        {"PPP", "Idx: 9", "P2", "000", 1},
        // P0, then the outer group: M1 .. H7 with the nested group M3 .. H5.
        {"PMPMTHSHP", "Idx: 7", "S6 T4 P2", "030341510", 1},
        {"PMPH", "Idx: 1", "", "0301", 0},
        {"PSP", "Idx: 1", "S1", "050", 1},
        {"PSP", "Idx: 1\tRas: YES", "", "000", 1},
        {"PTP", "Idx: 1", "T1", "040", 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.m_pStack) + " " + c.m_pFields);
        Restart();
        Build(c.m_pStack);
        EXPECT_EQ(Play(c.m_pFields), 0);
        EXPECT_EQ(Transformed(), c.m_pTransformed);
        std::string types;
        for (long i = 0; i < m_Layers.m_aLayers.GetSize(); ++i)
            types += char('0' + m_Layers.m_aLayers[i]->LayerType());
        EXPECT_EQ(types, c.m_pTypesAfter);
        EXPECT_EQ(m_pUndo->CanUndo(), c.m_nRecords);
        EXPECT_EQ(Refreshes(), 1);
    }
}

// Text and sticker layers are transformed only once "Ras:" has made them
// paint: their cells move with the offset then, and stay without it.
TEST_F(LayerXFormReplayTest, TextAndStickerLayersMoveOnlyWhenRasterised)
{
    struct Case
    {
        const char* m_pFields;
        long m_nIndex;
    };
    for (const Case c : {Case{"Idx: -1", 1}, Case{"Idx: -1", 2}, Case{"Idx: 1", 1}, Case{"Idx: 2", 2}})
    {
        SCOPED_TRACE(std::string(c.m_pFields) + " layer " + std::to_string(c.m_nIndex));
        Restart();
        Build("PTS");
        ASSERT_EQ(Play(std::string(c.m_pFields) + "\tRas: YES"), 0);
        const std::string rasterised = LayerState(c.m_nIndex);
        Restart();
        Build("PTS");
        ASSERT_EQ(Play(std::string(c.m_pFields) + "\tRas: YES\tOff: (3, 2)"), 0);
        EXPECT_NE(LayerState(c.m_nIndex), rasterised);
        EXPECT_EQ(m_Layers.Layer(c.m_nIndex)->LayerType(), CLayerBase::kLayerPaint);
    }
    // The whole painting without "Ras:" leaves them as they are.
    Restart();
    Build("PTS");
    const std::string text = LayerState(1), stickers = LayerState(2), paint = LayerState(0);
    ASSERT_EQ(Play("Idx: -1\tOff: (3, 2)"), 0);
    EXPECT_EQ(LayerState(1), text);
    EXPECT_EQ(LayerState(2), stickers);
    EXPECT_NE(LayerState(0), paint);
}

// A command that does not parse, or finds no canvas or no layer, changes
// nothing and renders nothing.
TEST_F(LayerXFormReplayTest, AFailedCommandChangesNothing)
{
    struct Case
    {
        const char* m_pFields;
        bool m_fCanvas;
        long m_nResult;
    };
    const Case cases[] = {
        {"Idx: 0\tQuad: { (1, 2), (3, 4), (5, 6), (7, 8)", true, 6},
        {"Idx: 0\tQuad: { (1, 2), (3, 4), (5, 6) }", true, 6},
        {"Idx: 0\tQuad: (1, 2), (3, 4), (5, 6), (7, 8) }", true, 6},
        {"Idx: 0\tScale: (2)", true, 6},
        {"Idx: 0\tOff: (3, 2)", false, 4},
    };
    Build("P");
    const std::string before = State();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.m_pFields);
        m_Backbone.m_fCanvasShown = c.m_fCanvas;
        EXPECT_EQ(Play(c.m_pFields), c.m_nResult);
        EXPECT_EQ(State(), before);
        EXPECT_EQ(Transformed(), "");
        EXPECT_EQ(m_pUndo->CanUndo(), 0);
        EXPECT_EQ(Refreshes(), 0);
    }
    // An empty painting: 4 for the whole, 6 for a layer.
    m_Backbone.m_fCanvasShown = true;
    delete m_Layers.m_aLayers[0];
    m_Layers.m_aLayers.RemoveAll();
    EXPECT_EQ(Play("Idx: -1"), 4);
    EXPECT_EQ(Play("Idx: 0"), 6);
}

// A locked layer refuses by itself; the command still re-renders and
// answers 0.
TEST_F(LayerXFormReplayTest, ALockedLayerRefusesAndTheCommandGoesOn)
{
    Build("PP");
    m_Layers.m_aLayers[1]->SetLayerLockAll(1);
    const std::string before = State();
    EXPECT_EQ(Play("Idx: 1\tOff: (3, 2)"), 0);
    EXPECT_EQ(State(), before);
    EXPECT_GE(m_UI.CountOf(msgLayerLocked), 1);
    EXPECT_EQ(Refreshes(), 1);
}

// The painting replayed and then undone is the painting before, cell for
// cell, for one layer, a group and the whole painting.
TEST_F(LayerXFormReplayTest, UndoAfterTheReplayRestoresTheCells)
{
    for (const char* fields : {"Idx: 1\tOff: (3, 2)", "Idx: 4\tOff: (-2, 5)\tRot: 0.25", "Idx: -1\tOff: (4, 1)\tMirH: YES",
                               "Idx: 1\tOff: (2, 2)\tRas: YES"})
    {
        SCOPED_TRACE(fields);
        Restart();
        Build("PPMPH");
        const std::string before = State();
        ASSERT_EQ(Play(fields), 0);
        ASSERT_NE(State(), before);
        ASSERT_EQ(m_pUndo->DoUndoRedo(1), 0);
        EXPECT_EQ(State(), before);
    }
}
} // namespace
