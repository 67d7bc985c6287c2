// Placing stickers and the sticker menus, on a real layer stack with undo.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>

#include "CColourHi.h"
#include "CFakeBackbone.h"
#include "CFakeCanvas.h"
#include "CFakeMenuManager.h"
#include "CFakeRenderer.h"
#include "CFakeScriptManager.h"
#include "CFakeUIManager.h"
#include "CHeadlessClockService.h"
#include "CLayerManager.h"
#include "CQK3ShadowEditSetup.h"
#include "CQK3StringPromptSetup.h"
#include "CResourcePool.h"
#include "CShadowSettings.h"
#include "CStickerDropInfo.h"
#include "CStickerInstanceProp.h"
#include "CStickerLayer.h"
#include "CStickerManager.h"
#include "CStickerSheet.h"
#include "CQK3PromptPane.h"
#include "CStringPrompt.h"
#include "CTextList.h"
#include "CVTLBackdropFace.h"
#include "CVTLUndoManager.h"
#include "MessageIds.h"
#include "StickerTestSupport.h"
#include "gCMaths.h"

using namespace stickertest;

namespace
{
// The place checks below are fractions of this canvas. A random drop must land at 0.7 to 0.95 of
// the width (560 to 760) and 0.2 to 0.45 of the height (120 to 270), so another size needs other
// bounds.
constexpr int32_t kWidth = 800, kHeight = 600;
using M = CStickerManager;

// Packs an address into the 64-bit value a message carries. Callers pass locals, so the address
// holds only while that Send runs.
int64_t At(const void* p)
{
    return int64_t(reinterpret_cast<intptr_t>(p));
}

// Joins the real sticker, layer and undo managers through a fake UI, canvas, renderer and
// backbone. Tests send messages to the sticker manager, then read the layers, popups and commands
// that result.
class StickerPlacementTest : public CStickerTestBase
{
protected:
    void SetUp() override
    {
        CStickerTestBase::SetUp();
        InitSinCosLut();
        gCImageIO::InstallEncoders();
        // Install returns the clock it replaces. TearDown puts that one back, since m_Clock dies
        // with the fixture.
        m_pPreviousClock = CClockService::Install(&m_Clock);
        m_Clock.SetCalendarSeconds(1800000000);
        m_UI.m_pMenuManager = &m_Menus;
        m_Backbone.m_pRenderer = &m_Renderer;
        m_Backbone.m_pCanvas = &m_Canvas;
        m_Backbone.m_pUndo = m_pUndo.get();
        m_Backbone.m_pStickerManager = &m_Manager;
        m_Backbone.m_pForward = &m_Layers;
        m_Canvas.m_pLayerManager = &m_Layers;
        m_Canvas.m_pBackdrop = &m_Backdrop;
        m_Canvas.m_nWidth = kWidth;
        m_Canvas.m_nHeight = kHeight;
        m_Layers.m_pCanvas = &m_Canvas;
        RegisterStickerLayerMaker();
        // Each test starts with one paint layer at index 0, so the first drop has to make a
        // sticker layer, which gets index 1.
        ASSERT_EQ(m_Layers.AddLayerNoUndo(0, CLayerBase::kLayerPaint), 0);
        ASSERT_EQ(m_pUndo->Initialise(kWidth, kHeight, &m_Canvas), 0);
        const std::pair<uint32_t, const char16_t*> texts[] = {
            {M::kSeparatorText, u"-"}, {M::kItemDelete, u"Delete"},  {M::kItemTransform, u"Transform"},
            {M::kItemColour, u"Colour"}, {M::kItemShadow, u"Shadow"}, {M::kItemOpacity, u"Opacity"},
            {M::kItemToTop, u"Top"},     {M::kItemToBottom, u"Bottom"}, {M::kItemUp, u"Up"},
            {M::kItemDown, u"Down"},     {M::kOpacityTitleText, u"Sticker Opacity"},
        };
        for (const auto& [id, text] : texts)
            ASSERT_EQ(m_Strings.AddEntry(id, gCString(text), gCString()), 0);
        // The list goes into the pool empty, so the entries that the menu test reads are added by
        // the manager.
        auto* list = new CTextList(0);
        list->SetResourceID(int32_t(M::kPlacedMenuID));
        ASSERT_EQ(m_App.GetPool(eResourcePoolLists)->Add(list), 0);
        // Sheets: a small one of three stickers and one 500 pixels wide.
        const std::string leaves = ShippedFolder("Leaves");
        // The longest sides are 20, 16 and 24. The sheet's largest, 24, is the size the placement
        // test expects even for the 16 by 16 sticker.
        WriteFile(leaves + "/a.stk", SheetBytes(1, {{20, 12}, {16, 16}, {10, 24}}));
        WriteFile(leaves + "/b.stk", SheetBytes(2, {{500, 40}}));
        // The files must be on disk before the scan. The tests count on a.stk being sheet 0 and
        // b.stk sheet 1.
        ASSERT_EQ(m_Manager.ScanForStickerSheets(), 0);
        ASSERT_EQ(m_Manager.StickerSheetCount(), 2);
    }
    void TearDown() override
    {
        // The undo manager goes first, while the canvas and layers it was set up with still exist;
        // the other members are destroyed after TearDown returns.
        m_pUndo.reset();
        CClockService::Install(m_pPreviousClock);
        CStickerTestBase::TearDown();
    }

    static std::vector<uint8_t> SheetBytes(uint8_t first, std::vector<std::pair<int32_t, int32_t>> sizes)
    {
        CStickerSheet sheet;
        // A sheet saved without an ID is given a new one, so a fixed ID keeps the file's bytes the
        // same in each run. The first byte alone tells the two sheets apart.
        std::memset(sheet.m_aID, 0x33, 16);
        sheet.m_aID[0] = first;
        int32_t w = 0, h = 0;
        for (size_t k = 0; k < sizes.size(); ++k)
        {
            EXPECT_EQ(sheet.SetImage(long(k), 0, Colour(sizes[k].first, sizes[k].second, 0xFF2060A0u)), 0);
            w += sizes[k].first;
            h = std::max(h, sizes[k].second);
        }
        sheet.m_ptSize = gCPoint(w, h);
        gCMemFile file;
        EXPECT_EQ(sheet.SaveData(file, 1), 0);
        return Bytes(file);
    }

    // m_aSheetID stays as constructed, so the sheet is found by index alone. A test that wants the
    // ID checked fills it in afterwards.
    CStickerDropInfo Drop(int32_t sheet, uint32_t sticker, float x, float y, int32_t shadow = 1)
    {
        CStickerDropInfo info;
        info.m_nSheetIndex = sheet;
        info.m_nSticker = sticker;
        info.m_ptPosition = gCRPoint(x, y);
        info.m_fShadow = shadow;
        return info;
    }
    long Send(uint32_t id, const void* data, int64_t value, long flag = 1)
    {
        return m_Manager.ProcessData(id, data, value, flag);
    }
    // Null while the paint layer is active. Prop and Stickers use the result unchecked, so they
    // need an earlier drop.
    CStickerLayer* Active()
    {
        return dynamic_cast<CStickerLayer*>(m_Layers.ActiveLayer());
    }
    long ActiveIndex() { return m_Layers.LayerIndex(m_Layers.ActiveLayer()); }
    // Three stickers dropped on one layer, 0 at the bottom.
    void DropThree()
    {
        for (uint32_t k = 0; k < 3; ++k)
        {
            // Sticker k becomes instance k. As numbers and stacking positions agree at the start,
            // Stickers() later shows directly how the order changed.
            CStickerDropInfo info = Drop(0, k, 100.0f + 30.0f * float(k), 100.0f);
            ASSERT_EQ(Send(M::msgDropSticker, this, At(&info)), 0);
        }
        ASSERT_EQ(Active()->StickerInstanceCount(), 3);
    }
    // The two indexes go in first, as they tell StickerProperties which sticker to read. Each call
    // reads the layer anew, so it sees the latest edit.
    CStickerInstanceProp Prop(long instance)
    {
        CStickerInstanceProp prop;
        prop.m_nLayerIndex = int32_t(ActiveIndex());
        prop.m_nInstanceIndex = int32_t(instance);
        EXPECT_EQ(Active()->StickerProperties(prop, 0), 0);
        return prop;
    }
    // The pointer argument holds the menu's ID as a number and is not an address. The sticker is
    // not named here: the manager takes it from the data kept with the popup, so RightClick has to
    // come first.
    long Choose(uint32_t item) { return Send(msgPopupMenuChoice, reinterpret_cast<const void*>(intptr_t(M::kPlacedMenuID)), int64_t(item)); }
    void RightClick(long instance)
    {
        CStickerInstanceProp prop;
        prop.m_nLayerIndex = int32_t(ActiveIndex());
        prop.m_nInstanceIndex = int32_t(instance);
        ASSERT_EQ(Send(msgStickerRightClick, this, At(&prop)), 0);
    }
    std::vector<int32_t> Stickers()
    {
        std::vector<int32_t> out;
        for (long i = 0; i < Active()->StickerInstanceCount(); ++i)
            out.push_back(Active()->StickerVariation(i)->m_nSticker);
        return out;
    }

    CHeadlessClockService m_Clock;
    CClockService* m_pPreviousClock = nullptr;
    CFakeUIManager m_UI;
    // Built after m_UI and, as members die in reverse order, gone before it. m_InstallBackbone
    // follows m_Backbone for the same reason.
    CScopedUIModule m_InstallUI{&m_UI};
    CFakeMenuManager m_Menus;
    CFakeBackbone m_Backbone;
    CScopedBackboneModule m_InstallBackbone{&m_Backbone};
    CFakeRenderer m_Renderer;
    CFakeCanvas m_Canvas;
    CVTLBackdropFace m_Backdrop;
    CLayerManager m_Layers;
    CStickerManager m_Manager;
    std::unique_ptr<CVTLUndoManager> m_pUndo = std::make_unique<CVTLUndoManager>();
};
} // namespace

// Each case must fail with 6 before anything is made, leaving just the paint layer and an empty
// pool. With two sheets registered, 2 is the first index past them; with three stickers on sheet
// 0, 3 is the first past those.
TEST_F(StickerPlacementTest, DropsOutsideTheSheetsOrStickersAreRefusedAndPlaceNothing)
{
    uint8_t unknown[16];
    std::memset(unknown, 0x77, 16);
    const struct
    {
        const char* what;
        int32_t index;
        const uint8_t* id;
        uint32_t sticker;
    } cases[] = {
        {"index = registry count", 2, nullptr, 0},
        {"negative index", -1, nullptr, 0},
        {"unknown id", 0, unknown, 0},
        {"sticker past the sheet", 0, nullptr, 3},
        {"huge sticker index", 0, nullptr, 0xFFFFFFFFu},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        CStickerDropInfo info = Drop(c.index, c.sticker, 10, 10);
        // An ID that is set has to match as well: index 0 is valid, yet the drop is refused
        // because no sheet has this ID.
        if (c.id)
            std::memcpy(info.m_aSheetID, c.id, 16);
        EXPECT_EQ(Send(M::msgDropSticker, this, At(&info)), 6);
        EXPECT_EQ(m_Layers.m_aLayers.GetSize(), 1);
        EXPECT_EQ(m_Manager.PoolCount(), 0);
    }
}

TEST_F(StickerPlacementTest, ADropOnAPaintLayerAddsAStickerLayerAboveAndPlacesAtThePoint)
{
    CStickerDropInfo info = Drop(0, 1, 123.0f, 77.0f, 0);
    info.m_rScale = 2.0f;
    info.m_rAngle = 0.25f;
    ASSERT_EQ(Send(M::msgDropSticker, this, At(&info)), 0);
    ASSERT_EQ(m_Layers.m_aLayers.GetSize(), 2);
    EXPECT_EQ(ActiveIndex(), 1);
    ASSERT_NE(Active(), nullptr);
    EXPECT_EQ(m_Layers.Layer(0)->LayerType(), CLayerBase::kLayerPaint);
    ASSERT_EQ(Active()->StickerInstanceCount(), 1);
    const CStickerInstanceVariationParam& v = *Active()->StickerVariation(0);
    EXPECT_EQ(v.m_nSticker, 1);
    EXPECT_EQ(v.m_ptOrigin.x, 123.0f);
    EXPECT_EQ(v.m_ptOrigin.y, 77.0f);
    EXPECT_EQ(v.m_rScale, 2.0f);
    EXPECT_EQ(v.m_rAngle, 0.25f);
    // Sticker 1 is 16 by 16, but its size is 24, the longest side found on its sheet. The scale of
    // 2 is stored apart and does not change it.
    EXPECT_EQ(v.m_rSize, 24.0f);
    EXPECT_EQ(v.m_pxShadowColour.Value(), 0u);
    EXPECT_EQ(v.m_rShadowBlur, 0.0f);
    EXPECT_EQ(m_Manager.PoolCount(), 1);
    // The new sticker is selected, and the layer's watchers hear of it.
    EXPECT_GE(m_Backbone.CountOf(msgLayerChanged), 1);

    // A second drop lands on the same sticker layer, with the shadow.
    CStickerDropInfo second = Drop(0, 0, 50.0f, 60.0f, 1);
    ASSERT_EQ(Send(M::msgDropSticker, this, At(&second)), 0);
    EXPECT_EQ(m_Layers.m_aLayers.GetSize(), 2);
    ASSERT_EQ(Active()->StickerInstanceCount(), 2);
    const CStickerInstanceVariationParam& w = *Active()->StickerVariation(1);
    // The shadow a drop gives is black at alpha 0x80, about half, with a blur of 4 and an offset
    // of 2 both ways. The first drop asked for none and got a clear colour.
    EXPECT_EQ(w.m_pxShadowColour.Value(), 0x80000000u);
    EXPECT_EQ(w.m_rShadowBlur, 4.0f);
    EXPECT_EQ(w.m_ptShadowOffset, gCPoint(2, 2));
}

TEST_F(StickerPlacementTest, ARandomDropLandsInTheUpperRightAndRepeatsForTheSameSeed)
{
    // Recorded where it fell, not as the random request.
    CFakeScriptManager script;
    script.m_nState = CScriptManagerFace::kRecording;
    m_Backbone.m_pScript = &script;
    std::vector<gCRPoint> places;
    // All three drops go on one layer. The third must equal the first although two stickers
    // already lie there, so the place depends on the seconds and not on the count.
    for (int64_t seconds : {1800000000, 1800000777, 1800000000})
    {
        m_Clock.SetCalendarSeconds(seconds);
        CStickerDropInfo info = Drop(0, 0, CStickerDropInfo::kRandomPlace, CStickerDropInfo::kRandomPlace);
        ASSERT_EQ(Send(M::msgDropSticker, this, At(&info)), 0);
        const gCRPoint at = Active()->StickerVariation(Active()->StickerInstanceCount() - 1)->m_ptOrigin;
        EXPECT_GE(at.x, 560.0f);
        EXPECT_LE(at.x, 760.0f);
        EXPECT_GE(at.y, 120.0f);
        EXPECT_LE(at.y, 270.0f);
        places.push_back(at);
    }
    EXPECT_EQ(places[0], places[2]);
    EXPECT_FALSE(places[0] == places[1]);
    EXPECT_EQ(script.m_aStickerPlaces, places);
    // The script is a local and the backbone outlives it, so its address must not stay behind.
    m_Backbone.m_pScript = nullptr;
}

TEST_F(StickerPlacementTest, ALargeStickerIsPlacedAtSize300)
{
    CStickerDropInfo info = Drop(1, 0, 300, 300);
    ASSERT_EQ(Send(M::msgDropSticker, this, At(&info)), 0);
    // The sticker is 500 by 40; its longest side is cut to 300.
    EXPECT_EQ(Active()->StickerVariation(0)->m_rSize, 300.0f);
}

TEST_F(StickerPlacementTest, AnImageAlwaysGetsANewStickerLayerAndAOneStickerSheetInThePool)
{
    // This leaves a sticker layer active. Another drop would join it, but the image must get its
    // own layer, which makes three.
    CStickerDropInfo info = Drop(0, 0, 100, 100);
    ASSERT_EQ(Send(M::msgDropSticker, this, At(&info)), 0);
    ASSERT_EQ(m_Layers.m_aLayers.GetSize(), 2);
    std::unique_ptr<CImage> image(Colour(40, 30, 0xFFFF0000u));
    gCMemFile png;
    Fill(png, Png(image.get()));
    ASSERT_EQ(Send(M::msgImageAsSticker, this, At(&png)), 0);
    ASSERT_EQ(m_Layers.m_aLayers.GetSize(), 3);
    EXPECT_EQ(ActiveIndex(), 2);
    ASSERT_EQ(Active()->StickerInstanceCount(), 1);
    const CStickerInstanceVariationParam& v = *Active()->StickerVariation(0);
    // 40 is the longer side of the 40 by 30 image. The place must lie within 0.2 to 0.4 of the
    // canvas width and 0.4 to 0.6 of its height.
    EXPECT_EQ(v.m_rSize, 40.0f);
    EXPECT_GE(v.m_ptOrigin.x, 160.0f);
    EXPECT_LE(v.m_ptOrigin.x, 320.0f);
    EXPECT_GE(v.m_ptOrigin.y, 240.0f);
    EXPECT_LE(v.m_ptOrigin.y, 360.0f);
    EXPECT_EQ(v.m_pxShadowColour.Value(), 0x80000000u);
    // The pool now holds the leaf sheet and the one made from the image. The registry stays at 2,
    // as the made sheet does not join the scanned ones.
    EXPECT_EQ(m_Manager.PoolCount(), 2);
    EXPECT_EQ(m_Manager.StickerSheetCount(), 2);
    EXPECT_EQ(m_UI.CountOf(msgPlaySound), 1);

    gCMemFile junk;
    Fill(junk, std::vector<uint8_t>(64, 'x'));
    EXPECT_EQ(Send(M::msgImageAsSticker, this, At(&junk)), 16);
    EXPECT_EQ(m_Layers.m_aLayers.GetSize(), 3);
    EXPECT_EQ(m_Manager.LoadImageAsSticker(static_cast<CImage*>(nullptr)), 5);
}

TEST_F(StickerPlacementTest, ThePlacedStickerMenuOffersStackingOnlyWhereItCanMove)
{
    CStickerDropInfo info = Drop(0, 0, 100, 100);
    ASSERT_EQ(Send(M::msgDropSticker, this, At(&info)), 0);
    RightClick(0);
    ASSERT_EQ(m_Menus.m_aPopups.size(), 1u);
    // This refers into the popup list, so it is read before the next right click adds a popup and
    // may move the entries.
    const CQK3MenuInfo& one = m_Menus.m_aPopups.back().m_Info;
    EXPECT_EQ(one.m_nMenuID, M::kPlacedMenuID);
    EXPECT_EQ(m_Menus.m_aPopups.back().m_pTarget, &m_Manager);
    ASSERT_NE(one.m_pTextList, nullptr);
    std::vector<int32_t> ids;
    for (long k = 0; k < one.m_pTextList->GetCount(); ++k)
        ids.push_back(one.m_pTextList->ID(k));
    // A lone sticker has nothing to move past, so the menu ends at Delete with seven entries. With
    // three stickers it has 13, ending in kItemDown.
    EXPECT_EQ(ids, (std::vector<int32_t>{int32_t(M::kItemTransform), int32_t(M::kSeparatorText), int32_t(M::kItemColour),
                                         int32_t(M::kItemShadow), int32_t(M::kItemOpacity), int32_t(M::kSeparatorText),
                                         int32_t(M::kItemDelete)}));
    EXPECT_EQ(one.m_pTextList->GetTextByIndex(6), gCString(u"Delete"));

    for (uint32_t k = 1; k < 3; ++k)
    {
        CStickerDropInfo more = Drop(0, k, 120, 120);
        ASSERT_EQ(Send(M::msgDropSticker, this, At(&more)), 0);
    }
    const struct
    {
        long instance;
        std::vector<uint32_t> disabled;
    } cases[] = {
        {0, {M::kItemToBottom, M::kItemDown}},
        {1, {}},
        {2, {M::kItemToTop, M::kItemUp}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.instance);
        RightClick(c.instance);
        const CQK3MenuInfo& menu = m_Menus.m_aPopups.back().m_Info;
        EXPECT_EQ(menu.m_pTextList->GetCount(), 13);
        EXPECT_EQ(menu.m_pTextList->ID(12), int32_t(M::kItemDown));
        EXPECT_EQ(menu.m_aDisabled, c.disabled);
        ASSERT_NE(m_Menus.GetCustomData(M::kKeyInstance), nullptr);
        EXPECT_EQ(m_Menus.GetCustomData(M::kKeyInstance)->m_nValue, c.instance);
        EXPECT_EQ(m_Menus.GetCustomData(M::kKeyLayer)->m_nValue, 1);
    }
}

TEST_F(StickerPlacementTest, DeletingTheOnlyStickerDeletesItsLayerAndOneOfSeveralGoesAlone)
{
    CStickerDropInfo info = Drop(0, 0, 100, 100);
    ASSERT_EQ(Send(M::msgDropSticker, this, At(&info)), 0);
    RightClick(0);
    // Removing the only sticker is passed on as a command to delete layer 1. The fake UI just
    // records it, so the layer and its sticker are still there for the second drop.
    EXPECT_EQ(Choose(M::kItemDelete), 2);
    ASSERT_EQ(m_UI.m_aCommands.size(), 1u);
    EXPECT_EQ(m_UI.m_aCommands[0].m_nId, M::kCmdDeleteSpecificLayer);
    EXPECT_EQ(m_UI.m_aCommands[0].m_nValue, 1);

    CStickerDropInfo second = Drop(0, 2, 140, 100);
    ASSERT_EQ(Send(M::msgDropSticker, this, At(&second)), 0);
    RightClick(1);
    // With two stickers the manager removes instance 1 itself and sends no command, so the count
    // stays at 1.
    EXPECT_EQ(Choose(M::kItemDelete), 2);
    EXPECT_EQ(m_UI.m_aCommands.size(), 1u);
    EXPECT_EQ(Stickers(), (std::vector<int32_t>{0}));
    // A choice whose menu named no sticker does nothing.
    m_Menus.m_aPopups.clear();
    EXPECT_EQ(Choose(M::kItemDelete), 0);
    EXPECT_EQ(Stickers(), (std::vector<int32_t>{0}));
}

TEST_F(StickerPlacementTest, OpacityFromThePromptIsAHundredthHeldTo0To1)
{
    DropThree();
    RightClick(1);
    EXPECT_EQ(Choose(M::kItemOpacity), 2);
    ASSERT_EQ(m_UI.m_aCommands.size(), 1u);
    EXPECT_EQ(m_UI.m_aCommands[0].m_nId, M::kCmdShowStringPrompt);
    const auto* setup = reinterpret_cast<const CQK3StringPromptSetup*>(intptr_t(m_UI.m_aCommands[0].m_nValue));
    ASSERT_NE(setup, nullptr);
    EXPECT_EQ(m_Manager.RightClickedInstance(), 1);
    // The record lives only during the command; the prompt's copy answers.
    CStringPrompt prompt;
    // An answer counts only when its prompt carries this key and text ID; the prompt without them,
    // further down, is ignored.
    ASSERT_EQ(prompt.m_aCustomData.Add(CQK3StringPromptCustomData(int32_t(M::kKeyPrompt), M::kOpacityTitleText)), 0);
    const struct
    {
        const char16_t* typed;
        float opacity;
    } cases[] = {{u"50", 0.5f}, {u"250", 1.0f}, {u"-20", 0.0f}, {u"abc", 0.0f}, {u"7", 0.07f}};
    // The text is a percentage: 50 gives 0.5, 250 gives 2.5 and is held at 1, -20 is held at 0,
    // and text without a number counts as 0. One right click serves all five answers.
    for (const auto& c : cases)
    {
        SCOPED_TRACE(int(&c - cases));
        gCString typed(c.typed);
        // A void pointer loses its type, so the cast to the base pane comes first; the base part
        // of an object can lie at another address than the object.
        EXPECT_EQ(Send(msgPromptAccepted, static_cast<const CQK3PromptPane*>(&prompt), At(&typed)), 0);
        EXPECT_FLOAT_EQ(Prop(1).m_rOpacity, c.opacity);
    }
    EXPECT_FLOAT_EQ(Prop(0).m_rOpacity, 1.0f);
    // A prompt of someone else's changes nothing.
    CStringPrompt other;
    gCString typed(u"30");
    EXPECT_EQ(Send(msgPromptAccepted, static_cast<const CQK3PromptPane*>(&other), At(&typed)), 0);
    EXPECT_FLOAT_EQ(Prop(1).m_rOpacity, 0.07f);
}

TEST_F(StickerPlacementTest, ShadowAndColourAnswersApplyToTheRightClickedStickerOnly)
{
    DropThree();
    // Without a right-clicked sticker an answer changes nothing.
    CShadowSettings shadow;
    shadow.m_pxColour = CPixel(0xFF102030u);
    shadow.m_rOpacity = 0.5f;
    shadow.m_rRadius = 6.5f;
    shadow.m_nOffsetX = -3;
    shadow.m_nOffsetY = 5;
    EXPECT_EQ(Send(msgShadowEdited, this, At(&shadow)), 0);
    EXPECT_EQ(Prop(2).m_pxShadowColour, 0x80000000u);

    RightClick(2);
    EXPECT_EQ(Choose(M::kItemShadow), 2);
    ASSERT_EQ(m_UI.m_aCommands.size(), 1u);
    EXPECT_EQ(m_UI.m_aCommands[0].m_nId, M::kCmdShowShadowEditDialog);
    EXPECT_EQ(Send(msgShadowEdited, this, At(&shadow)), 0);
    CStickerInstanceProp p = Prop(2);
    // The opacity replaces the alpha of the picked colour: 0.5 of 255 rounds to 128, or 0x80, in
    // front of the unchanged 102030.
    EXPECT_EQ(p.m_pxShadowColour, 0x80102030u);
    EXPECT_EQ(p.m_rShadowBlur, 6.5f);
    EXPECT_EQ(p.m_nShadowOffsetX, -3);
    EXPECT_EQ(p.m_nShadowOffsetY, 5);
    shadow.m_rOpacity = 7.0f;
    // There is no new right click, so sticker 2 is still the target. The opacity of 7 is held at
    // 1, which gives alpha 0xFF.
    EXPECT_EQ(Send(msgShadowEdited, this, At(&shadow)), 0);
    EXPECT_EQ(Prop(2).m_pxShadowColour >> 24, 0xFFu);

    RightClick(0);
    EXPECT_EQ(Choose(M::kItemColour), 2);
    ASSERT_EQ(m_UI.m_aCommands.size(), 2u);
    EXPECT_EQ(m_UI.m_aCommands[1].m_nId, M::kCmdShowPreciseColourPicker);
    CColourHi::CColourPoint colour;
    colour.SetHLS(0.25f, 0.7f, 0.4f);
    EXPECT_EQ(Send(msgColourPicked, this, At(&colour)), 0);
    p = Prop(0);
    EXPECT_FLOAT_EQ(p.m_rHueShift, 0.25f);
    // Lightness and saturation are kept as distances from 0.5: 0.7 - 0.5 = 0.2 and 0.4 - 0.5 =
    // -0.1. The hue is kept as it is.
    EXPECT_NEAR(p.m_rLightnessShift, 0.2f, 1e-6);
    EXPECT_NEAR(p.m_rSaturationShift, -0.1f, 1e-6);
    EXPECT_EQ(Prop(2).m_rHueShift, 0.0f);
}

// The last case moves the top sticker up. The menu disables that item there, but a choice sent
// anyway returns 2 and leaves the order alone.
TEST_F(StickerPlacementTest, RestackingMovesWithinTheLayer)
{
    const struct
    {
        long instance;
        uint32_t item;
        std::vector<int32_t> order;
    } cases[] = {
        {0, M::kItemToTop, {1, 2, 0}},
        {2, M::kItemToBottom, {2, 0, 1}},
        {0, M::kItemUp, {1, 0, 2}},
        {2, M::kItemDown, {0, 2, 1}},
        {2, M::kItemUp, {0, 1, 2}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.order[0] * 100 + c.order[1] * 10 + c.order[2]);
        // Takes off the sticker layer of the case before. With the paint layer active again,
        // DropThree builds a new layer with instances 0 to 2.
        while (m_Layers.m_aLayers.GetSize() > 1)
            ASSERT_EQ(m_Layers.DeleteLayer(m_Layers.m_aLayers.GetSize() - 1), 0);
        m_Layers.SetActiveLayer(0);
        DropThree();
        RightClick(c.instance);
        EXPECT_EQ(Choose(c.item), 2);
        EXPECT_EQ(Stickers(), c.order);
    }
}

TEST_F(StickerPlacementTest, EveryEditUndoesAndRedoesExactly)
{
    DropThree();
    struct SStep
    {
        const char* what;
        std::function<void()> edit;
    };
    // The steps share one layer and each starts from what the last redo left, so their order
    // matters: the drop makes four stickers and the delete leaves three.
    const SStep steps[] = {
        {"drop", [&] {
             CStickerDropInfo info = Drop(0, 1, 200, 150);
             ASSERT_EQ(Send(M::msgDropSticker, this, At(&info)), 0);
         }},
        {"delete", [&] { RightClick(1); Choose(M::kItemDelete); }},
        {"restack", [&] { RightClick(0); Choose(M::kItemToTop); }},
        {"recolour", [&] {
             RightClick(1);
             Choose(M::kItemColour);
             CColourHi::CColourPoint colour;
             colour.SetHLS(0.5f, 0.3f, 0.9f);
             Send(msgColourPicked, this, At(&colour));
         }},
        {"shadow", [&] {
             RightClick(0);
             Choose(M::kItemShadow);
             CShadowSettings shadow;
             shadow.m_rRadius = 1.0f;
             shadow.m_nOffsetX = 6;
             Send(msgShadowEdited, this, At(&shadow));
         }},
        {"opacity", [&] {
             RightClick(2);
             Choose(M::kItemOpacity);
             CStringPrompt prompt;
             ASSERT_EQ(prompt.m_aCustomData.Add(CQK3StringPromptCustomData(int32_t(M::kKeyPrompt), M::kOpacityTitleText)), 0);
             gCString typed(u"40");
             Send(msgPromptAccepted, static_cast<const CQK3PromptPane*>(&prompt), At(&typed));
         }},
    };
    auto state = [&]
    {
        std::vector<std::vector<uint8_t>> out;
        for (long i = 0; i < Active()->StickerInstanceCount(); ++i)
        {
            CStickerInstanceVariationParam v = *Active()->StickerVariation(i);
            // The pointer is cleared in the copy, so the comparison covers the placement values
            // and not an address.
            v.m_pSheet = nullptr;
            const auto* bytes = reinterpret_cast<const uint8_t*>(&v);
            out.emplace_back(bytes, bytes + sizeof v);
        }
        return out;
    };
    for (const SStep& step : steps)
    {
        SCOPED_TRACE(step.what);
        const auto before = state();
        step.edit();
        const auto after = state();
        // Without a visible change, the undo checks would pass for an edit that did nothing.
        ASSERT_NE(after, before);
        for (int round = 0; round < 2; ++round)
        {
            // 1 undoes and 0 redoes. A single undo must bring back the whole earlier state, so
            // each edit has to be exactly one undo step. The second round shows that a redone step
            // can be undone again.
            ASSERT_EQ(m_pUndo->DoUndoRedo(1), 0);
            EXPECT_EQ(state(), before);
            ASSERT_EQ(m_pUndo->DoUndoRedo(0), 0);
            EXPECT_EQ(state(), after);
        }
    }
}
