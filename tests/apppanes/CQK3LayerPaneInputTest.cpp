/*
 * The tests feed presses, clicks and menu choices to the layer pane's handlers and check what
 * comes out: commands and layer values recorded by toolUI, popups recorded by menus, and the state
 * of the layers themselves. A drag runs to its end inside one handler call, so cursor, button and
 * scripted positions have to be set before it. A menu choice needs a popup shown first, because
 * the choice is applied to the layer index stored in that popup's custom data. Recorders are
 * cleared after the setup where a test counts what one action sent.
 */
#include <gtest/gtest.h>

#include "CBackdrop.h"
#include "CQK3MenuInfo.h"
#include "CQK3PaneFace.h"
#include "CQK3UIManager.h"
#include "CTextList.h"
#include "LayerPaneTestSupport.h"

// What the layer pane does with presses, clicks and menu choices: the
// opacity drag, the eye, groups opened from their end row, the menus it
// opens and the group menu's new layer.
namespace
{
using namespace layerpanetest;

class LayerInputTest : public CLayerPaneFixture
{
protected:
    // Asks the layers directly, not the pane: flag 0 reads, the record names the layer and the
    // answer comes back in the same record. The check is an EXPECT because ASSERT cannot be used
    // in a function that returns a value.
    float Opacity(long index)
    {
        SLayerProp record;
        record.m_nLayer = int32_t(index);
        EXPECT_EQ(m_pLayers->ProcessData(msgLayerOpacity, nullptr, At(&record), 0), 0);
        return record.RealValue();
    }
    // Flag 1 writes. The value goes straight into the layer, so no command is recorded in toolUI
    // by the pane's own handlers.
    void SetOpacity(long index, float value)
    {
        SLayerProp record;
        record.m_nLayer = int32_t(index);
        record.SetRealValue(value);
        ASSERT_EQ(m_pLayers->ProcessData(msgLayerOpacity, nullptr, At(&record), 1), 0);
    }
    // A press on the control with the pointer moving through the heights
    // and the button let go after the last.
    long Drag(CQK3LayerPane* pane, CQK2Control* control, std::initializer_list<int32_t> heights)
    {
        // The press is at height 300, so the heights given by the tests are read against that: 270
        // is 30 up. Cursor, button and script are complete before the handler is called, because
        // it follows the pointer until the button is up. Its result tells the two outcomes apart:
        // 2 when the press was used up, 0 when a click may follow.
        app.m_ptCursor = gCPoint(40, 300);
        app.m_fLButtonDown = 1;
        app.m_aScript.clear();
        for (int32_t y : heights)
            app.m_aScript.push_back(gCPoint(40, y));
        return pane->HandleLocalButtonDown(control, 0);
    }
    long Count(uint32_t id) const
    {
        long n = 0;
        for (const auto& r : toolUI.m_aRequests)
            n += r.m_nId == id;
        return n;
    }
    // The ids stay in the order they were sent, so a test can check the sequence as well as the
    // set.
    std::vector<long> Commands() const
    {
        std::vector<long> ids;
        for (const auto& c : toolUI.m_aCommands)
            ids.push_back(c.m_nId);
        return ids;
    }
};

TEST_F(LayerInputTest, DraggingTheOpacityControlChangesTheOpacityByAHundredthAPixel)
{
    Build(800, 600, {P, P});
    SetOpacity(1, 0.5f);
    CQK3LayerPane* pane = Open();
    ASSERT_NE(pane, nullptr);
    CQK2Button* control = pane->GetControlForLayer(CQK3LayerPane::kOpacityHolderID, 1);
    ASSERT_NE(control, nullptr);

    struct SCase
    {
        std::initializer_list<int32_t> m_aHeights;
        float m_rStart, m_rEnd;
    };
    const SCase cases[] = {
        // 30 up: the first 5 start the drag, the other 25 count.
        {{297, 295, 285, 270}, 0.5f, 0.75f},
        // Past the top it stops at 100 %, and coming back counts at once.
        {{294, 200, 210}, 0.5f, 0.9f},
        // Past the bottom it stops at 0 %.
        {{306, 500, 495}, 0.5f, 0.05f},
    };
    // Counting begins at the position that starts the drag. In the second case 294 starts it, 200
    // would add 0.94 and is held at 1.0, and 210 is 10 lower, giving 0.9. If the surplus were
    // kept, 210 would still be 0.84 above the start and the result would stay at 1.0. The third
    // case mirrors this: held at 0 at height 500, then 5 up gives 0.05.
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.m_rEnd);
        SetOpacity(1, c.m_rStart);
        // Cleared for each case, so the count below covers one drag only.
        toolUI.m_aLayerProps.clear();
        EXPECT_EQ(Drag(pane, control, c.m_aHeights), 2);
        EXPECT_NEAR(Opacity(1), c.m_rEnd, 1e-4);
        // The layer changes while the pointer moves, but toolUI gets a single entry for the whole
        // drag, carrying the final value.
        ASSERT_EQ(toolUI.m_aLayerProps.size(), 1u);
        EXPECT_EQ(toolUI.m_aLayerProps[0].m_nId, CQK3LayerPane::kCmdSetSpecificLayerOpacity);
        EXPECT_EQ(toolUI.m_aLayerProps[0].m_nLayer, 1u);
        EXPECT_NEAR(toolUI.m_aLayerProps[0].m_rValue, c.m_rEnd, 1e-4);
        // The drag must leave nothing behind: no modal widget on top and no lock on the control.
        EXPECT_EQ(CBackdrop::TopModal(), nullptr);
        EXPECT_EQ(control->m_nLockState, 0);
    }
}

TEST_F(LayerInputTest, ARebuildAskedForDuringTheDragWaitsForItsEnd)
{
    Build(800, 600, {P});
    SetOpacity(0, 0.5f);
    CQK3LayerPane* pane = Open();
    ASSERT_NE(pane, nullptr);
    CQK2Button* control = pane->GetControlForLayer(CQK3LayerPane::kOpacityHolderID, 0);
    CWidget* row = pane->GetBaseWidgetForLayerIndex(0);
    ASSERT_TRUE(control && row);
    int beats = 0;
    // The hook runs from inside the drag loop, which is the one place where a rebuild can be asked
    // for in mid-drag. It acts on the second beat only, so the change is announced once and the
    // later beats just count.
    app.m_fnBeat = [&]
    {
        if (++beats != 2)
            return;
        // The stack changes and announces a rebuild while the loop holds
        // the row's control.
        Name(0, u"Renamed");
        EXPECT_EQ(pane->ProcessData(msgLayersRasterised, nullptr, 0, 1), 0);
        // The same pointers mean that the row was not replaced. Replacing it here would leave the
        // loop working on a control that no longer exists.
        EXPECT_EQ(pane->GetControlForLayer(CQK3LayerPane::kOpacityHolderID, 0), control);
        EXPECT_EQ(pane->GetBaseWidgetForLayerIndex(0), row);
        // Still the height without a name; the renamed row is 94 high once it has been rebuilt.
        EXPECT_EQ(Height(row), 80);
    };
    EXPECT_EQ(Drag(pane, control, {294, 290, 280}), 2);
    // The hook refers to locals of this test, so it is taken out as soon as the drag is over.
    app.m_fnBeat = nullptr;
    EXPECT_GE(beats, 2);
    // The drag starts at 294 and ends at 280: 14 pixels up add 0.14 to 0.5, in spite of the
    // rebuild asked for on the way.
    EXPECT_NEAR(Opacity(0), 0.64f, 1e-4);
    // Rebuilt once the loop had ended: the new row shows the name.
    EXPECT_EQ(Height(pane->GetBaseWidgetForLayerIndex(0)), 94);
    // The request has been used up, so it cannot cause a second rebuild later. The control and row
    // pointers from before the drag are not used again after this point, since the rebuild may
    // have freed them.
    EXPECT_EQ(pane->m_fRebuildPending, 0);
}

TEST_F(LayerInputTest, ReleasingTheOpacityControlUnmovedOpensThePrompt)
{
    Build(800, 600, {P});
    SetOpacity(0, 0.5f);
    CQK3LayerPane* pane = Open();
    ASSERT_NE(pane, nullptr);
    CQK2Button* control = pane->GetControlForLayer(CQK3LayerPane::kOpacityHolderID, 0);
    ASSERT_NE(control, nullptr);
    // A wobble within the slop is no drag.
    EXPECT_EQ(Drag(pane, control, {302, 297}), 0);
    EXPECT_FLOAT_EQ(Opacity(0), 0.5f);
    // Even without a drag one entry is recorded, with the value unchanged.
    ASSERT_EQ(toolUI.m_aLayerProps.size(), 1u);
    EXPECT_FLOAT_EQ(toolUI.m_aLayerProps[0].m_rValue, 0.5f);
    // The click sends the same command id as the drag, but it arrives in m_aCommands and not in
    // m_aLayerProps.
    EXPECT_EQ(pane->HandleLocalButtonClick(control, 0), 0);
    ASSERT_EQ(toolUI.m_aCommands.size(), 1u);
    EXPECT_EQ(toolUI.m_aCommands[0].m_nId, long(CQK3LayerPane::kCmdSetSpecificLayerOpacity));
    EXPECT_EQ(toolUI.m_aCommands[0].m_nValue, 0);
}

TEST_F(LayerInputTest, ALockedLayerRefusesTheOpacityDrag)
{
    Build(800, 600, {P});
    SetOpacity(0, 0.5f);
    CQK3LayerPane* pane = Open();
    ASSERT_NE(pane, nullptr);
    CQK2Button* control = pane->GetControlForLayer(CQK3LayerPane::kOpacityHolderID, 0);
    ASSERT_NE(control, nullptr);
    // Either lock alone is enough to refuse the drag. The answers are cleared on each pass, so the
    // second lock is tested without the first.
    for (uint32_t lock : {msgLayerLockAll, msgLayerPaintLock})
    {
        SCOPED_TRACE(lock);
        m_Stack.m_aValues.clear();
        m_Stack.Answer(lock, 1.0f);
        // The requests add up over both passes, so the check is for one more than before.
        const long before = Count(msgLayerLocked);
        // Without the lock these heights would raise the opacity by 0.4, from 290 to 250. The
        // handler still returns 2: the press is used up although nothing moved.
        EXPECT_EQ(Drag(pane, control, {290, 250}), 2);
        EXPECT_FLOAT_EQ(Opacity(0), 0.5f);
        EXPECT_EQ(Count(msgLayerLocked), before + 1);
        EXPECT_EQ(CBackdrop::TopModal(), nullptr);
    }
}

TEST_F(LayerInputTest, AltClickingTheEyeShowsTheLayerAlone)
{
    Build(800, 600, {P, P});
    CQK3LayerPane* pane = Open();
    ASSERT_NE(pane, nullptr);
    CQK2Button* eye = pane->GetControlForLayer(CQK3LayerPane::kVisibilityHolderID, 1);
    ASSERT_NE(eye, nullptr);
    std::vector<std::pair<int32_t, float>> sent;
    // The command's value is the address of a record, so the fields are copied while the command
    // is being handled. The id is tested before the record is read, because other commands pass
    // plain numbers in the same place.
    toolUI.m_fnOnCommand = [&](const CFakeUIManager::CCommand& c)
    {
        const auto* record = reinterpret_cast<const SLayerProp*>(intptr_t(c.m_nValue));
        if (c.m_nId == long(CQK3LayerPane::kCmdToggleSpecificLayerVisible) && record)
            sent.push_back({record->m_nLayer, record->RealValue()});
    };
    struct SCase
    {
        float m_rVisibility;
        bool m_fAlt;
        float m_rSent;
    };
    // With the key down, a visible layer sends -1 and a hidden one sends 1. Without it the click
    // is a plain toggle: full visibility goes to 0, and anything less, such as 0.5, goes to 1.
    const SCase cases[] = {{1.0f, true, -1.0f}, {0.0f, true, 1.0f}, {1.0f, false, 0.0f}, {0.5f, false, 1.0f}};
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.m_rVisibility << (c.m_fAlt ? " alt" : ""));
        m_Stack.Answer(msgLayerVisibility, c.m_rVisibility);
        // The key has to be released between cases, or the plain clicks would count as alt clicks
        // too.
        app.m_aKeysDown.clear();
        if (c.m_fAlt)
            app.m_aKeysDown.insert(CAppBase::kKeyOption);
        sent.clear();
        EXPECT_EQ(pane->HandleLocalButtonClick(eye, 0), 0);
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_EQ(sent[0].first, 1);
        EXPECT_EQ(sent[0].second, c.m_rSent);
    }
}

TEST_F(LayerInputTest, AGroupsEndRowOpensAndClosesItAndOffersItsMenu)
{
    Build(800, 600, {M, P, H});
    CQK3LayerPane* pane = Open();
    ASSERT_NE(pane, nullptr);
    CWidget* end = pane->GetBaseWidgetForLayerIndex(0);
    ASSERT_NE(end, nullptr);
    // The end row keeps its control as user object 2, so it is fetched from there and not by layer
    // index.
    auto* control = dynamic_cast<CQK2Control*>(end->GetUserObject(2));
    ASSERT_NE(control, nullptr);
    EXPECT_EQ(pane->HandleLocalButtonClick(control, 0), 0);
    // The click is on row 0, but the type that changes is that of layer 2, the group's header. The
    // second click undoes the first.
    EXPECT_EQ(m_pLayers->Layer(2)->LayerType(), CLayerBase::kLayerGroupClosed);
    EXPECT_EQ(pane->HandleLocalButtonClick(control, 0), 0);
    EXPECT_EQ(m_pLayers->Layer(2)->LayerType(), CLayerBase::kLayerGroupOpen);

    EXPECT_EQ(pane->HandleLocalButtonRightClick(control, 0), 2);
    ASSERT_EQ(menus.m_aPopups.size(), 1u);
    const CQK3MenuInfo& info = menus.m_aPopups[0].m_Info;
    EXPECT_EQ(info.m_nTextListID, CQK3LayerPane::kGroupMenuID);
    ASSERT_NE(info.m_pTextList, nullptr);
    // The entry the pane adds, then the separator, after the sixth item.
    ASSERT_GT(info.m_pTextList->GetCount(), 7);
    // Counting from 0, position 6 is the seventh entry and the separator takes position 7, which
    // is why more than 7 entries are required first.
    EXPECT_EQ(uint32_t(info.m_pTextList->m_aIDs[6]), CQK3LayerPane::kItemGroupSettings);
    // Kept as a number, because the second right click records another popup and the list is then
    // looked up anew.
    const long count = info.m_pTextList->GetCount();
    ASSERT_EQ(info.m_aCustomData.size(), 1u);
    EXPECT_EQ(info.m_aCustomData[0].m_nKey, CQK3LayerPane::kLayerMenuKey);
    // The menu carries the header's index, 2, and not 0, the index of the row that was clicked.
    EXPECT_EQ(info.m_aCustomData[0].m_nValue, 2);
    // An open, visible group: both ticked.
    EXPECT_EQ(info.m_aTicked, (std::vector<uint32_t>{CQK3LayerPane::kItemGroupVisible, CQK3LayerPane::kItemGroupOpen}));
    // The shared list takes the entries once.
    EXPECT_EQ(pane->HandleLocalButtonRightClick(control, 0), 2);
    EXPECT_EQ(menus.m_aPopups.back().m_Info.m_pTextList->GetCount(), count);
}

TEST_F(LayerInputTest, ARightPressOnAThumbnailLetGoElsewhereShowsNoMenu)
{
    Build(800, 600, {P});
    CQK3LayerPane* pane = Open();
    ASSERT_NE(pane, nullptr);
    CWidget* thumb = pane->GetBaseWidgetForLayerIndex(0)->FindByID(CQK3LayerPane::kThumbnailID);
    ASSERT_NE(thumb, nullptr);
    // The right button starts out down, and the only scripted position is far from the thumbnail,
    // so the handler sees the pointer leave before the release.
    app.m_fRButtonDown = 1;
    app.m_aScript = {gCPoint(900, 650)};
    CWidget* handled = nullptr;
    gCPoint at(5, 5);
    EXPECT_EQ(CQK3LayerPane::ThumbRClick(pane, thumb, handled, at), 0);
    EXPECT_TRUE(menus.m_aPopups.empty());
    // The tracking has to end properly on this path too, with no modal widget left on top.
    EXPECT_EQ(CBackdrop::TopModal(), nullptr);
}

TEST_F(LayerInputTest, ARightClickOnAThumbnailShowsTheLayerMenuForItsLayer)
{
    Build(800, 600, {P, P});
    CQK3LayerPane* pane = Open();
    ASSERT_NE(pane, nullptr);
    CWidget* thumb = pane->GetBaseWidgetForLayerIndex(0)->FindByID(CQK3LayerPane::kThumbnailID);
    ASSERT_NE(thumb, nullptr);
    auto* backdrop = dynamic_cast<CBackdrop*>(thumb->Backdrop());
    ASSERT_NE(backdrop, nullptr);
    // The button is up again over the thumbnail.
    gCPoint over(thumb->ClientRect().left + 4, thumb->ClientRect().top + 4);
    thumb->Parent()->LocalToDesktop(over);
    app.m_ptCursor = over;
    (void)backdrop->SetWidgetRolloverEnabled(1);
    ASSERT_EQ(backdrop->PassRolloverTest(), 0);
    ASSERT_EQ(backdrop->WidgetRollover(), thumb);
    app.m_fRButtonDown = 0;
    CWidget* handled = nullptr;
    gCPoint at(5, 5);
    EXPECT_EQ(CQK3LayerPane::ThumbRClick(pane, thumb, handled, at), 0);
    // The handler reports the widget that took the click through this reference, which was null
    // going in.
    EXPECT_EQ(handled, thumb);
    ASSERT_EQ(menus.m_aPopups.size(), 1u);
    const CQK3MenuInfo& info = menus.m_aPopups[0].m_Info;
    EXPECT_EQ(info.m_nTextListID, CQK3LayerPane::kLayerMenuID);
    ASSERT_EQ(info.m_aCustomData.size(), 1u);
    EXPECT_EQ(info.m_aCustomData[0].m_nKey, CQK3LayerPane::kLayerMenuKey);
    EXPECT_EQ(info.m_aCustomData[0].m_nValue, 0) << "the menu is for the thumbnail's layer, not the active one";
    EXPECT_EQ(CBackdrop::TopModal(), nullptr);
}

TEST_F(LayerInputTest, EditTextMakesTheTextLayerActiveAndStartsEditingWithTheTextTool)
{
    Build(800, 600, {P, T});
    CQK3LayerPane* pane = Open();
    ASSERT_NE(pane, nullptr);
    struct SCase
    {
        long m_nActive;
        long m_nActiveSets;
    };
    // With layer 0 active, the text layer at index 1 has to be made active, which takes one set.
    // When it is active already, no set may be sent.
    for (const SCase& c : {SCase{0, 1}, SCase{1, 0}})
    {
        SCOPED_TRACE(c.m_nActive);
        long active = c.m_nActive;
        ASSERT_EQ(m_pLayers->ProcessData(msgSetActiveLayer, nullptr, At(&active), 1), 0);
        CQK3MenuInfo shown;
        // Stands in for a real right click: the pane takes the layer for the choice from the popup
        // shown last.
        shown.m_aCustomData.push_back({CQK3LayerPane::kLayerMenuKey, 1});
        ASSERT_EQ(menus.DoPopupMenu(&shown, pane), 0);
        // Cleared after the setup, which sends a set of its own that must not be counted.
        backbone.m_aRequests.clear();
        EXPECT_EQ(pane->HandleLocalPopupSelection(CQK3LayerPane::kTextMenuID, long(CQK3LayerPane::kItemEditText)), 2);
        long now = -1;
        ASSERT_EQ(m_pLayers->ProcessData(msgSetActiveLayer, nullptr, At(&now), 0), 0);
        EXPECT_EQ(now, 1);
        // Requests with flag 0 are reads and are left out, so asking for the active layer does not
        // count as changing it.
        const auto sets = [&](uint32_t id)
        {
            std::vector<int64_t> values;
            for (const auto& r : backbone.RequestsOf(id))
                if (r.m_nFlag)
                    values.push_back(r.m_nValue);
            return values;
        };
        EXPECT_EQ(long(sets(msgSetActiveLayer).size()), c.m_nActiveSets);
        // The whole list is compared: the tool is chosen once, and it is the one that belongs to
        // the text tool command.
        EXPECT_EQ(sets(msgSelectTool),
                  (std::vector<int64_t>{CQK3UIManager::GetToolIDFromToolCommand(CQK3LayerPane::kCmdTextTool)}));
        EXPECT_EQ(sets(msgTextLayerEditing).size(), 1u);
    }
}

// The copy of a group goes above it: the destination is past the group's
// whole span, end marker and header included, also for an empty group
// whose end marker lies right below its header.
TEST_F(LayerInputTest, DuplicatingAGroupPutsTheCopyAboveItsWholeSpan)
{
    struct SCase
    {
        std::vector<long> m_aStack;
        long m_nGroup;
        int32_t m_nDestination;
    };
    // The destination is the header's index plus the number of entries from end marker to header.
    // In the first row the group covers 1 to 3, so 3 + 3 = 6. The second covers four entries, 3 +
    // 4 = 7. The empty groups cover two: 2 + 2 = 4 and 1 + 2 = 3. Layers below or above the group
    // do not enter into the sum.
    const SCase cases[] = {
        {{P, M, P, H}, 3, 6},
        {{M, P, P, H, P}, 3, 7},
        {{P, M, H}, 2, 4},
        {{M, H, P}, 1, 3},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.m_nGroup);
        // Each case needs a stack and a pane of its own, so the previous ones are cleared away
        // before the next Build.
        Reset();
        Build(800, 600, c.m_aStack);
        CQK3LayerPane* pane = Open();
        ASSERT_NE(pane, nullptr);
        std::vector<std::pair<int32_t, int64_t>> sent;
        toolUI.m_fnOnCommand = [&](const CFakeUIManager::CCommand& command)
        {
            const auto* record = reinterpret_cast<const SLayerProp*>(intptr_t(command.m_nValue));
            // The record holds both ends of the copy: the layer number is the source and the value
            // is the destination.
            if (command.m_nId == long(CQK3LayerPane::kCmdDuplicateLayerWithLayerOp) && record)
                sent.push_back({record->m_nLayer, record->m_nValue});
        };
        CQK3MenuInfo shown;
        shown.m_aCustomData.push_back({CQK3LayerPane::kLayerMenuKey, c.m_nGroup});
        ASSERT_EQ(menus.DoPopupMenu(&shown, pane), 0);
        EXPECT_EQ(pane->HandleLocalPopupSelection(CQK3LayerPane::kGroupMenuID,
                                                  long(CQK3LayerPane::kItemGroupDuplicate)), 2);
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_EQ(sent[0].first, c.m_nGroup);
        EXPECT_EQ(sent[0].second, c.m_nDestination);
        // The callback refers to the vector of this pass, so it is removed before that vector goes
        // out of scope.
        toolUI.m_fnOnCommand = nullptr;
    }
}

TEST_F(LayerInputTest, TheOneStickerMenuIsOnlyForALayerOfOneSticker)
{
    Build(800, 600, {S});
    CQK3LayerPane* pane = Open();
    ASSERT_NE(pane, nullptr);
    // For a sticker layer the control in the lock holder is the kind icon, and a plain click on it
    // opens a menu.
    CQK2Button* kind = pane->GetControlForLayer(CQK3LayerPane::kLockHolderID, 0);
    auto* layer = dynamic_cast<CFakeStickerLayer*>(m_pLayers->Layer(0));
    ASSERT_TRUE(kind && layer);
    struct SCase
    {
        size_t m_nStickers;
        int32_t m_nMenu;
    };
    // No sticker at all is treated like several: only a count of exactly one gets the special
    // menu.
    for (const SCase& c : {SCase{1, CQK3LayerPane::kOneStickerMenuID}, SCase{2, CQK3LayerPane::kStickerMenuID},
                           SCase{0, CQK3LayerPane::kStickerMenuID}})
    {
        SCOPED_TRACE(c.m_nStickers);
        // The count changes behind the open pane, with no rebuild, so the choice of menu has to
        // look at the layer at the time of the click.
        layer->m_aInstances.resize(c.m_nStickers);
        EXPECT_EQ(pane->HandleLocalButtonClick(kind, 0), 0);
        ASSERT_FALSE(menus.m_aPopups.empty());
        EXPECT_EQ(menus.m_aPopups.back().m_Info.m_nTextListID, c.m_nMenu);
        ASSERT_EQ(menus.m_aPopups.back().m_Info.m_aCustomData.size(), 1u);
        EXPECT_EQ(menus.m_aPopups.back().m_Info.m_aCustomData[0].m_nValue, 0);
    }
}

TEST_F(LayerInputTest, DeleteUnderTheListDeletesTheActiveLayer)
{
    Build(800, 600, {P, P, P});
    long active = 1;
    ASSERT_EQ(m_pLayers->ProcessData(msgSetActiveLayer, nullptr, At(&active), 1), 0);
    CQK3LayerPane* pane = Open();
    ASSERT_NE(pane, nullptr);
    // The last row clicked was another's.
    EXPECT_EQ(pane->HandleLocalButtonClick(pane->GetControlForLayer(CQK3LayerPane::kOpacityHolderID, 2), 0), 0);
    CQK2Control* remove = pane->GetControl(CQK3LayerPane::kDeleteButtonID);
    ASSERT_NE(remove, nullptr);
    // The click on the row above sent a command of its own, which would otherwise be counted with
    // the delete.
    toolUI.m_aCommands.clear();
    EXPECT_EQ(pane->HandleLocalButtonClick(remove, 0), 0);
    ASSERT_EQ(toolUI.m_aCommands.size(), 1u);
    EXPECT_EQ(toolUI.m_aCommands[0].m_nId, long(CQK3LayerPane::kCmdDeleteSpecificLayer));
    // The value is the active layer, 1, and not 2, the row clicked last.
    EXPECT_EQ(toolUI.m_aCommands[0].m_nValue, 1);
}

TEST_F(LayerInputTest, AFailedNewLayerInAGroupSaysSoAndMovesNothing)
{
    Build(800, 600, {M, P, H});
    CQK3LayerPane* pane = Open();
    ASSERT_NE(pane, nullptr);
    CQK3MenuInfo shown;
    shown.m_aCustomData.push_back({CQK3LayerPane::kLayerMenuKey, 2});
    ASSERT_EQ(menus.DoPopupMenu(&shown, pane), 0);

    // A result other than 0 makes the command fail, and the same number has to turn up in the
    // error report.
    toolUI.m_nCommandResult = 24;
    EXPECT_EQ(pane->HandleLocalPopupSelection(CQK3LayerPane::kGroupMenuID, long(CQK3LayerPane::kItemGroupNewLayer)), 0);
    // The sequence stops after the failed first command. Going on would move and select some layer
    // that was there before.
    EXPECT_EQ(Commands(), (std::vector<long>{long(CQK3LayerPane::kCmdAddNewLayer)}));
    ASSERT_EQ(app.m_aErrors, (std::vector<long>{24}));
    EXPECT_EQ(app.m_aErrorTexts[0], m_Strings.GetString(CQK3LayerPane::kNewLayerFailedText, 0));
    // Redrawing must be allowed again on the failure path as well, or the pane would stop updating
    // after the error. The same check follows the successful run.
    EXPECT_FALSE(pane->m_pRoot->Backdrop()->RedrawPrevented());

    // When the layer is made it goes into the group, and the group is
    // selected.
    toolUI.m_nCommandResult = 0;
    toolUI.m_aCommands.clear();
    // No new popup is shown for this run: the layer from the earlier one still applies. The order
    // matters, since the new layer has to exist before it can be moved.
    EXPECT_EQ(pane->HandleLocalPopupSelection(CQK3LayerPane::kGroupMenuID, long(CQK3LayerPane::kItemGroupNewLayer)), 2);
    EXPECT_EQ(Commands(), (std::vector<long>{long(CQK3LayerPane::kCmdAddNewLayer),
                                             long(CQK3LayerPane::kCmdMoveSpecificLayer),
                                             long(CQK3LayerPane::kCmdSelectSpecificLayer)}));
    EXPECT_FALSE(pane->m_pRoot->Backdrop()->RedrawPrevented());
}

// The layer paper pane as the layer menu meets it: it keeps the value it
// was shown with.
class CShownLayerPaperPane : public CQK3PaneFace
{
public:
    int32_t PanelID() const override { return CQK3LayerPane::kLayerPaperPanel; }
    long SetupRoot(gCCmdTarget*, CWidget*, int64_t) override { return 0; }
    void SetDockOwner(gCCmdTarget*) override {}
    // The value is the only argument kept, since it tells which layer the pane was opened for.
    long Show(long, long, int64_t value, gCCmdTarget*) override
    {
        m_aShown.push_back(value);
        return 0;
    }
    long Hide(long, long, int64_t) override { return 0; }
    long Visible() const override { return 0; }
    long TemporaryHide(long) override { return 0; }
    long TemporaryShow(long) override { return 0; }
    // Static, because the pane is created through the registered maker and the test holds no
    // pointer to it. The list therefore outlives each instance and has to be cleared before use.
    static inline std::vector<int64_t> m_aShown;
};

TEST_F(LayerInputTest, LayerPaperMakesTheRowsLayerActiveAndShowsTheLayerPaperPaneForIt)
{
    Build(800, 600, {P, P, P});
    CQK3LayerPane* pane = Open();
    ASSERT_NE(pane, nullptr);
    // The maker is registered for the whole program, so the earlier one is kept and put back at
    // the end; other tests would otherwise get this substitute pane.
    const CQK3UIManagerFace::PaneMaker previous = CQK3UIManagerFace::PanelMaker(CQK3LayerPane::kLayerPaperPanel);
    CQK3UIManagerFace::RegisterPanelMaker(CQK3LayerPane::kLayerPaperPanel,
                                          []() -> CQK3PaneFace* { return new CShownLayerPaperPane; });
    CShownLayerPaperPane::m_aShown.clear();
    // Layer 0 is made active first, so that finding 2 active afterwards proves the menu choice
    // changed it.
    long active = 0;
    ASSERT_EQ(m_pLayers->ProcessData(msgSetActiveLayer, nullptr, At(&active), 1), 0);
    CQK3MenuInfo shown;
    shown.m_aCustomData.push_back({CQK3LayerPane::kLayerMenuKey, 2});
    ASSERT_EQ(menus.DoPopupMenu(&shown, pane), 0);
    EXPECT_EQ(pane->HandleLocalPopupSelection(CQK3LayerPane::kLayerMenuID, long(CQK3LayerPane::kItemLayerPaper)), 2);
    long now = -1;
    ASSERT_EQ(m_pLayers->ProcessData(msgSetActiveLayer, nullptr, At(&now), 0), 0);
    EXPECT_EQ(now, 2);
    // The pane takes the active layer: index -1.
    EXPECT_EQ(CShownLayerPaperPane::m_aShown, std::vector<int64_t>{-1});
    // The same item id in another menu is not this one.
    EXPECT_EQ(pane->HandleLocalPopupSelection(CQK3LayerPane::kListMenuID, long(CQK3LayerPane::kItemLayerPaper)), 0);
    // Still one entry: the choice from the list menu was turned down with 0 and opened nothing.
    EXPECT_EQ(CShownLayerPaperPane::m_aShown.size(), 1u);
    CQK3UIManagerFace::RegisterPanelMaker(CQK3LayerPane::kLayerPaperPanel, previous);
}
} // namespace
