// The replay of tool presets and of sticker placements, transforms and
// deletions, onto a real layer stack with a real undo history.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "CImNav.h"
#include "CImage.h"
#include "CStickerInstanceVariationParam.h"
#include "CStickerLayer.h"
#include "CStickerSheet.h"
#include "CWidget.h"
#include "LayerReplayTestSupport.h"
#include "gCMaths.h"

using namespace layerreplaytest;

namespace
{
constexpr const char* kSheetDigits = "00112233445566778899aabbccddeeff";

class StickerReplayTest : public LayerReplayTest
{
protected:
    StickerReplayTest() { InitSinCosLut(); }

    // The tool types selected, in order.
    std::vector<int64_t> Selected() const
    {
        std::vector<int64_t> types;
        for (const auto& r : m_Backbone.RequestsOf(msgSelectTool))
            types.push_back(r.m_nValue);
        return types;
    }

    // A real sticker layer at the top of the stack with one placed sticker
    // 12 × 8 pixels at (8, 8); the canvas has a widget, as on screen.
    CStickerLayer* AddStickerLayer()
    {
        if (!m_pSheet)
        {
            m_pSheet = std::make_unique<CStickerSheet>();
            std::memset(m_pSheet->m_aID, 0x77, 16);
            auto* image = new CImage(12, 8);
            CImNav(image, nullptr).Fill(CPixel(0xFF402010u));
            EXPECT_EQ(m_pSheet->SetImage(0, 0, image), 0);
            m_pSheet->m_nLargestWidth = 12;
            m_pSheet->m_nLargestHeight = 8;
            m_pSheet->m_ptSize = gCPoint(12, 8);
            m_pSheet->m_fLoaded = 1;
        }
        m_Canvas.m_pCanvasWidget = &m_Widget;
        auto* layer = new CStickerLayer;
        EXPECT_EQ(layer->SetSize(kSide, kSide), 0);
        layer->SetLayerType(CLayerBase::kLayerSticker);
        EXPECT_EQ(m_Layers.m_aLayers.Add(layer), 0);
        m_Layers.RebuildLayerGroupInfo();
        CStickerInstanceVariationParam v;
        v.m_pSheet = m_pSheet.get();
        v.m_ptOrigin = gCRPoint(8, 8);
        v.m_rSize = 12.0f;
        v.m_pxShadowColour = CPixel(0u);
        gCRect bounds;
        EXPECT_EQ(layer->AddStickerInstance(v, bounds, 0), 0);
        return layer;
    }

    std::unique_ptr<CStickerSheet> m_pSheet;
    CWidget m_Widget;
};

TEST_F(StickerReplayTest, AToolPresetSelectsTheToolItNames)
{
    struct Case
    {
        const char* m_pFields;
        long m_nResult;
        std::vector<int64_t> m_aSelected;
    };
    const Case cases[] = {
        {"ToolID: 4902", 0, {4902}},
        // The first tool command, 0xB2DFA06E, is the first tool type.
        {"ToolID: 3001000046 (Oil Brush)", 0, {4900}},
        // A command that is no tool's, and an id that is negative.
        {"ToolID: 3001000001", 6, {}},
        {"ToolID: 3000000000", 6, {}},
        // A type no tool has goes to the backbone as it stands.
        {"ToolID: 5000", 0, {5000}},
        {"ToolID: (4900 + 3)", 0, {4903}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.m_pFields);
        m_Backbone.m_aRequests.clear();
        EXPECT_EQ(m_Manager.ProcessToolPreset(Command(std::string("ToolPreset\t") + c.m_pFields)), c.m_nResult);
        EXPECT_EQ(Selected(), c.m_aSelected);
    }
}

// "Tool Data:" opens the data block the settings come in; without its
// brace the command fails after the tool has changed.
TEST_F(StickerReplayTest, ToolDataOpensTheSettingsBlock)
{
    const size_t blocks = m_Manager.m_FileState.m_CallState.m_aBlocks.size();
    EXPECT_EQ(m_Manager.ProcessToolPreset(Command("ToolPreset\tToolID: 4901 (Pencil)\tTool Data: x {")), 6);
    EXPECT_EQ(Selected(), std::vector<int64_t>{4901});
    EXPECT_EQ(m_Manager.m_FileState.m_CallState.m_aBlocks.size(), blocks);

    EXPECT_EQ(m_Manager.ProcessToolPreset(Command("ToolPreset\tToolID: 4901 (Pencil)\tTool Data:   {")), 0);
    EXPECT_EQ(m_Manager.m_FileState.m_CallState.m_aBlocks.size(), blocks + 1);
    EXPECT_EQ(m_Manager.m_FileState.m_CallState.m_CurrentBlock.m_nBlockID, CScriptManager::kBlockBinaryData);
    EXPECT_EQ(Text(m_Manager.m_csBinaryCommand), "Tool Data");
}

TEST_F(StickerReplayTest, TheSheetIdIsThirtyTwoDigitsBetweenBlanksInBraces)
{
    const std::string digits = kSheetDigits;
    struct Case
    {
        std::string m_sID;
        long m_nResult;
    };
    const Case cases[] = {
        {"{ " + digits + " }", 0},
        {"{\t" + digits + "  }", 0},
        // Without the blank the last digit is the recorder's unit.
        {"{" + digits + "}", 6},
        {"{ " + digits.substr(1) + " }", 6},
        {"{ " + digits + "0 }", 6},
        {"{ " + digits.substr(0, 31) + ": }", 6},
        {"{ " + digits + " ", 6},
        {digits, 6},
    };
    Build("P");
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.m_sID);
        m_Backbone.m_aDrops.clear();
        const long count = m_Layers.m_aLayers.GetSize();
        EXPECT_EQ(m_Manager.ProcessStickerAdded(Command("StickerAdded\tSheet ID: " + c.m_sID + "\tIdx: 2")),
                  c.m_nResult);
        if (c.m_nResult)
        {
            // Refused before anything changes.
            EXPECT_EQ(m_Layers.m_aLayers.GetSize(), count);
            EXPECT_TRUE(m_Backbone.m_aDrops.empty());
            continue;
        }
        ASSERT_EQ(m_Backbone.m_aDrops.size(), 1u);
        const uint8_t expected[16] = {0x00, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77,
                                      0x88, 0x99, 0xAA, 0xBB, 0xCC, 0xDD, 0xEE, 0xFF};
        EXPECT_EQ(std::memcmp(m_Backbone.m_aDrops[0].m_aSheetID, expected, 16), 0);
        EXPECT_EQ(m_Backbone.m_aDrops[0].m_nSticker, 2u);
    }
    EXPECT_EQ(m_Manager.ProcessStickerAdded(Command("StickerAdded\tIdx: 2")), 6);
}

// A new sticker layer goes above the active one before every placement,
// even over a sticker layer; the placement gets the fields and defaults.
TEST_F(StickerReplayTest, AStickerIsPlacedOnANewLayerWithTheFieldsAndDefaults)
{
    Build("PS");
    m_Layers.m_nActiveLayer = 1;
    m_Manager.m_Transform.m_rScaleX = 2.0f;
    m_Manager.m_Transform.m_rScaleY = 2.0f;
    gCRPoint place(10, 4);
    m_Manager.m_Transform.Transform(place);
    EXPECT_EQ(m_Manager.ProcessStickerAdded(Command(std::string("StickerAdded\tSheet ID: { ") + kSheetDigits +
                                                    " }\tIdx: 1\tLoc: (10, 4)\tScale: (0.5, 7)\tRot: 0.125")),
              0);
    ASSERT_EQ(m_Layers.m_aLayers.GetSize(), 3);
    EXPECT_EQ(m_Layers.m_nActiveLayer, 2);
    EXPECT_EQ(m_Layers.m_aLayers[2]->LayerType(), CLayerBase::kLayerSticker);
    ASSERT_EQ(m_Backbone.m_aDrops.size(), 1u);
    const CStickerDropInfo& drop = m_Backbone.m_aDrops[0];
    EXPECT_EQ(drop.m_nSticker, 1u);
    EXPECT_EQ(drop.m_ptPosition, place);
    EXPECT_FLOAT_EQ(drop.m_rScale, 0.5f);
    EXPECT_FLOAT_EQ(drop.m_rAngle, 0.125f);
    EXPECT_EQ(drop.m_fShadow, 1);
    EXPECT_EQ(m_Backbone.CountOf(msgEndTransform), 1);
    EXPECT_EQ(m_UI.RequestsOf(msgPlaySound).size(), 1u);

    m_Backbone.m_aDrops.clear();
    EXPECT_EQ(m_Manager.ProcessStickerAdded(
                  Command(std::string("StickerAdded\tSheet ID: { ") + kSheetDigits + " }\tShadow: NO\tScale: (3000, 1)")),
              0);
    ASSERT_EQ(m_Backbone.m_aDrops.size(), 1u);
    EXPECT_EQ(m_Backbone.m_aDrops[0].m_fShadow, 0);
    EXPECT_FLOAT_EQ(m_Backbone.m_aDrops[0].m_rScale, 1000.0f);
    EXPECT_EQ(m_Backbone.m_aDrops[0].m_ptPosition, gCRPoint(0, 0));
}

// A placement that fails takes its new layer and the layer's undo record
// away again: the painting and its history are as they were.
TEST_F(StickerReplayTest, AFailedPlacementLeavesThePaintingAsItWas)
{
    Build("PP");
    m_Layers.m_nActiveLayer = 0;
    const std::string before = State();
    m_Backbone.m_aAnswers[CLayerReplayBackbone::kMsgDropSticker] = 6;
    EXPECT_EQ(
        m_Manager.ProcessStickerAdded(Command(std::string("StickerAdded\tSheet ID: { ") + kSheetDigits + " }")), 6);
    EXPECT_EQ(State(), before);
    EXPECT_EQ(m_Layers.m_nActiveLayer, 0);
    EXPECT_EQ(m_pUndo->CanUndo(), 0);
    EXPECT_EQ(m_Backbone.CountOf(msgEndTransform), 0);
}

TEST_F(StickerReplayTest, AStickerTransformNeedsTheActiveLayerToBeASticker)
{
    Build("P");
    EXPECT_EQ(m_Manager.ProcessStickerXForm(Command("StickerXForm\tIdx: 0\tOff: (5, 6)")), 6);
    m_Backbone.m_fCanvasShown = false;
    EXPECT_EQ(m_Manager.ProcessStickerXForm(Command("StickerXForm\tIdx: 0\tOff: (5, 6)")), 4);
    EXPECT_NE(m_Manager.ProcessStickerXForm(Command("StickerXForm\tIdx: (1")), 0);
}

TEST_F(StickerReplayTest, AStickerTransformMovesScalesAndMirrorsTheSticker)
{
    Build("P");
    CStickerLayer* layer = AddStickerLayer();
    m_Layers.m_nActiveLayer = 1;
    // Without an index the layer is given -1: no sticker changes.
    const CStickerInstanceVariationParam before = *layer->StickerVariation(0);
    EXPECT_EQ(m_Manager.ProcessStickerXForm(Command("StickerXForm\tOff: (5, 6)\tScale: (0.5, 0.5)")), 6);
    EXPECT_EQ(layer->StickerVariation(0)->m_ptOrigin, before.m_ptOrigin);
    EXPECT_EQ(m_pUndo->CanUndo(), 0);

    EXPECT_EQ(m_Manager.ProcessStickerXForm(
                  Command("StickerXForm\tIdx: 0\tScale: (0.5, 0.5)\tRot: 0\tOff: (5, 6)\tMirH: YES\tMirV: NO")),
              0);
    const CStickerInstanceVariationParam* v = layer->StickerVariation(0);
    EXPECT_EQ(v->m_ptOrigin, gCRPoint(5, 6));
    EXPECT_FLOAT_EQ(v->m_rScale, 0.5f);
    EXPECT_TRUE(v->m_fMirrorHoriz);
    EXPECT_FALSE(v->m_fMirrorVert);
    EXPECT_EQ(m_pUndo->CanUndo(), 1);
}

// A deletion names the layer and the sticker; another layer, or an index
// the layer has not, deletes nothing; the command is played either way.
TEST_F(StickerReplayTest, AStickerDeletionDeletesOnlyFromTheStickerLayerNamed)
{
    Build("P");
    CStickerLayer* layer = AddStickerLayer();
    struct Case
    {
        const char* m_pFields;
        long m_nLeft;
    };
    const Case cases[] = {
        {"LayerIdx: 0\tStickerIdx: 0", 1},
        {"LayerIdx: 1\tStickerIdx: 3", 1},
        {"StickerIdx: 0", 1},
        {"LayerIdx: 1\tStickerIdx: 0", 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.m_pFields);
        EXPECT_EQ(m_Manager.ProcessStickerDelete(Command(std::string("StickerDelete\t") + c.m_pFields)), 0);
        EXPECT_EQ(layer->StickerInstanceCount(), c.m_nLeft);
    }
    EXPECT_EQ(m_pUndo->CanUndo(), 1);
    EXPECT_NE(m_Manager.ProcessStickerDelete(Command("StickerDelete\tLayerIdx: (1")), 0);
}
} // namespace
