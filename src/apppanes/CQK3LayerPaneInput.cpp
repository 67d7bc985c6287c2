// The layer pane's presses, clicks and menus, and the opacity drag. The
// pane changes no layer itself: it runs commands or asks the layer stack,
// whose echo then brings the rows up to date.
#include <algorithm>

#include "CAppBase.h"
#include "CBackdrop.h"
#include "CommandIds.h"
#include "CStickerManagerFace.h"
#include "CLayerBase.h"
#include "CLayerGroupProperties.h"
#include "CQK2Button.h"
#include "CQK3LayerPane.h"
#include "CQK3MenuInfo.h"
#include "CQK3MenuManagerFace.h"
#include "CQK3UIManager.h"
#include "CQK3UIManagerFace.h"
#include "CRedrawHold.h"
#include "CStickerLayerFace.h"
#include "CTextList.h"
#include "MessageIds.h"
#include "SLayerProp.h"
#include "gCStringTable.h"

namespace
{
// Sends the record's own address with the message and reads the answer back from the same record.
// The result code is dropped, so a caller cannot tell a failed query from a real value.
float LayerReal(uint32_t id, long index)
{
    SLayerProp request;
    request.m_nLayer = int32_t(index);
    (void)gCCmdTarget::GetBackboneDataStatic(id, nullptr, int64_t(reinterpret_cast<intptr_t>(&request)));
    return request.RealValue();
}

// The widget's id, and its parent's.
uint32_t IdOf(const CWidget* widget)
{
    return widget ? widget->GetResourceID() : 0;
}
} // namespace

// Null both when there is no UI manager and when it has no menu manager, so callers test this one
// pointer before they use it.
CQK3MenuManagerFace* CQK3LayerPane::Menus() const
{
    CQK3UIManagerFace* ui = UIManager();
    return ui ? ui->m_pMenuManager : nullptr;
}

// Opens a menu with this pane as its target. A layer index of 0 or more travels as custom data
// under kLayerMenuKey, and HandleLocalPopupSelection reads it back from there to know which row
// the menu was for. A negative index, as the list menu passes, adds no custom data.
long CQK3LayerPane::Popup(int32_t menu, CTextList* list, long layer, const std::vector<uint32_t>& ticked)
{
    CQK3MenuManagerFace* menus = Menus();
    if (!menus)
        return 0;
    CQK3MenuInfo info;
    info.m_nTextListID = menu;
    info.m_pTextList = list;
    info.m_aTicked = ticked;
    if (layer >= 0)
        info.m_aCustomData.push_back({kLayerMenuKey, int64_t(layer)});
    return menus->DoPopupMenu(&info, this);
}

void CQK3LayerPane::RedrawWindow()
{
    if (CBackdrop* backdrop = MainBackdrop())
        (void)backdrop->InvalidateTotal(1);
}

// The value is either a plain number, such as a layer index, or the address of a record made with
// At. Records here live on the caller's stack, so such an address is good only while the call
// runs. Without a UI manager nothing runs and the result is 0.
long CQK3LayerPane::Command(uint32_t id, int64_t value, bool withTarget)
{
    CQK3UIManagerFace* ui = UIManager();
    return ui ? ui->ExecuteCommand(long(id), value, withTarget ? this : nullptr, 1) : 0;
}

// --- Presses ---

long CQK3LayerPane::HandleLocalButtonDown(CQK2Control* control, int64_t)
{
    CWidget* widget = control ? control->Root() : nullptr;
    if (!widget)
        return 0;
    // The toggles in a row share one resource id, so only the parent holder's id tells the opacity
    // toggle from the visibility, menu and lock ones.
    if (IdOf(widget) == uint32_t(kToggleID) && IdOf(widget->Parent()) == uint32_t(kOpacityHolderID))
        return OpacityDrag(control);
    if (IdOf(widget) == uint32_t(kGroupRowID))
        return GroupClick(control);
    return 0;
}

// Runs the whole drag inside the press, in a modal loop that lasts until the left button is up.
// The result is 2 for a refused press or a finished drag, and 0 when the pointer never left the
// slop; HandleLocalButtonClick has its own case for a plain click on this toggle.
long CQK3LayerPane::OpacityDrag(CQK2Control* control)
{
    CWidget* widget = control->Root();
    const long index = control->ID();
    // Either lock, on the whole layer or on its paint, refuses the drag before anything is
    // captured, so there is nothing to undo on this way out.
    if (LayerReal(msgLayerLockAll, index) != 0.0f || LayerReal(msgLayerPaintLock, index) != 0.0f)
    {
        (void)gCCmdTarget::SetUIDataStatic(msgLayerLocked, this, 0);
        return 2;
    }
    SLayerProp record;
    record.m_nLayer = int32_t(index);
    (void)Get(msgLayerOpacity, At(&record));
    float value = record.RealValue();

    CAppBase* app = CAppBase::m_pApp;
    CBackdrop* backdrop = widget->Backdrop();
    // A widget that is already the top modal one is in a drag of its own, so a second press on it
    // must not start another loop.
    if (!app || !backdrop || CBackdrop::TopModal() == widget)
        return 2;
    // A nonzero result means the modal state was not taken. From here on, the normal way out has
    // to pair LockState with UnlockState and DoModal with EndModal.
    if (backdrop->DoModal(widget))
        return 2;
    (void)control->LockState(1, 1, 0);
    // While the depth is above zero, ConstructThumbnails only notes that a rebuild is wanted. A
    // rebuild in the middle of the loop would destroy the very button and widget the loop is
    // using.
    ++m_nDragDepth;
    // Taken before the loop, because handling events can destroy the pane. The check is a local,
    // so it can still be asked once the members are gone.
    const CLifeToken::CCheck live = LiveCheck();
    long last = app->CursorLoc().y;
    bool started = false;
    while (app->LButtonStillDown())
    {
        // Waiting for the next event keeps the loop from spinning.
        (void)app->WaitForEvent();
        (void)app->AppHeartbeat();
        // This must come straight after the event calls and before any use of the pane, the
        // control or the backdrop. The early return touches no member, not even the drag depth.
        if (app != CAppBase::m_pApp || !live())
            return 2; // the pane, and the control with it, went meanwhile
        const long y = app->CursorLoc().y;
        if (!started)
        {
            // Small movements count as a click. When the slop is passed, the start point moves to
            // the current position, so the value does not jump: if 106 is the first y beyond the
            // slop, moving on to 104 counts as 2 pixels, not as the distance from the press.
            if (std::abs(y - last) <= kDragSlop)
                continue;
            started = true;
            last = y;
            continue;
        }
        if (y == last)
            continue;
        // Screen y grows downwards, so the factor is negated and moving up raises the opacity:
        // from y 100 to 90 adds ten times kOpacityPerPixel. Clamping at each step, with the last
        // position moved along, means that after pushing on past 1.0 the first pixel back down
        // lowers the value at once.
        value = std::clamp(value + float(y - last) * -kOpacityPerPixel, 0.0f, 1.0f);
        last = y;
        (void)UpdateLayerOpacityIndicator(index, value, 1, nullptr);
    }
    // During the drag only the row's indicator followed the pointer. The layer itself gets one
    // change, with the final value, and none if the drag never started.
    record.SetRealValue(value);
    if (started)
        (void)Set(msgLayerOpacity, At(&record));
    RedrawWindow();
    (void)control->UnlockState();
    (void)backdrop->EndModal();
    --m_nDragDepth;
    if (CQK3UIManagerFace* ui = UIManager())
        ui->ScriptLayerProp(kCmdSetSpecificLayerOpacity, uint32_t(index), value);
    // Makes up for a rebuild put off during the drag. The depth has to be lowered first, or
    // ConstructThumbnails would just set the flag again.
    if (m_nDragDepth == 0 && m_fRebuildPending)
    {
        // The flag is cleared before the call. The rebuild can delete the control and its widget,
        // so nothing after this point may use them; only the local flag is read.
        m_fRebuildPending = 0;
        (void)ConstructThumbnails(1, 0);
    }
    return started ? 2 : 0;
}

// Static callback: the context is the pane that SetupPaintLayerEntry registered with the
// thumbnail. It waits for the right button to come up and opens the layer menu only if the pointer
// is still over the same thumbnail, so dragging off it cancels.
long CQK3LayerPane::ThumbRClick(void* context, CWidget* widget, CWidget*& handled, gCPoint&)
{
    auto* pane = static_cast<CQK3LayerPane*>(context);
    handled = widget;
    CAppBase* app = CAppBase::m_pApp;
    CBackdrop* backdrop = widget ? widget->Backdrop() : nullptr;
    if (!pane || !app || !backdrop || backdrop->DoModal(widget))
        return 0;
    const CLifeToken::CCheck live = pane->LiveCheck();
    while (app->RButtonStillDown())
    {
        (void)app->WaitForEvent();
        (void)app->AppHeartbeat();
        // The pane may have been destroyed while events were handled, and the widget and backdrop
        // with it, so this leaves without ending the modal state.
        if (app != CAppBase::m_pApp || !live())
            return 0;
    }
    (void)backdrop->EndModal();
    // The modal capture has ended by now, so the menu does not open inside it. The layer index
    // comes from the user data stored on the thumbnail when its row was built.
    if (backdrop->WidgetRollover() == widget)
        (void)pane->Popup(kLayerMenuID, nullptr, long(widget->GetUserData(kDataIndex)), {});
    return 0;
}

// --- Clicks ---

long CQK3LayerPane::HandleLocalButtonClick(CQK2Control* control, int64_t)
{
    CWidget* widget = control ? control->Root() : nullptr;
    if (!widget)
        return 0;
    // The control's ID is the layer index given to MakeButton, while the widget's resource id says
    // which part of the row was clicked. Both are needed to pick an action.
    const long index = control->ID();
    const uint32_t id = IdOf(widget);
    const uint32_t holder = IdOf(widget->Parent());
    auto toggleGroup = [](long group)
    {
        SLayerProp state;
        state.m_nLayer = int32_t(group);
        if (Get(msgLayerGroupOpen, At(&state)))
            return;
        // What is read and what is sent use different values: the answer is compared with the
        // closed group type, but the request carries 1 for a group that was closed and 2 for any
        // other state.
        state.m_nValue = state.m_nValue == CLayerBase::kLayerGroupClosed ? 1 : 2;
        (void)Set(msgLayerGroupOpen, At(&state));
    };
    switch (id)
    {
    case kBlendButtonID:
        (void)Popup(kBlendMenuID, nullptr, index, {});
        return 0;
    case kGroupOptionsID:
        (void)ShowGroupMenu(index);
        return 0;
    case kGroupEndRowID:
    {
        // The end row carries the index of the end marker, not of the group. The group is found
        // through the marker's parent index, so a click on the bottom bar toggles the same group
        // as its header.
        CLayerGroupProperties properties;
        if (!FetchProperties(index, properties))
            toggleGroup(properties.m_nGroupParentIndex);
        return 0;
    }
    case kGroupRowID:
        toggleGroup(index);
        return 0;
    case kNameID:
        (void)Command(kCmdSetSpecificLayerName, index);
        return 0;
    case kAddLayerButtonID:
        (void)Command(kCmdAddNewLayer, 0);
        return 0;
    case kListMenuButtonID:
        (void)Popup(kListMenuID, nullptr, -1, {});
        return 0;
    case kAddGroupButtonID:
        (void)Command(kCmdAddLayerGroup, 0);
        return 0;
    case kDeleteButtonID:
    {
        // This button does not belong to a row, so its control ID is no layer index; the stack is
        // asked for the active layer. If that query fails, nothing is deleted.
        long active = 0;
        if (!Get(msgSetActiveLayer, At(&active)))
            (void)Command(kCmdDeleteSpecificLayer, active);
        return 0;
    }
    default:
        break;
    }
    if (id != uint32_t(kToggleID))
        return 0;
    switch (holder)
    {
    case kVisibilityHolderID:
    {
        SLayerProp record;
        record.m_nLayer = int32_t(index);
        (void)Get(msgLayerVisibility, At(&record));
        // A value of exactly 1.0 turns into 0.0 and any other into 1.0. Alt matters only when
        // hiding: a shown layer goes to 0.0, or to -1.0 with Alt, while a hidden one goes to 1.0
        // either way.
        float shown = record.RealValue() == 1.0f ? 0.0f : 1.0f;
        // Alt shows the layer alone instead of hiding it.
        if (shown == 0.0f && CAppBase::m_pApp && CAppBase::m_pApp->IsAltKeyDown())
            shown = -1.0f;
        record.SetRealValue(shown);
        (void)Command(kCmdToggleSpecificLayerVisible, At(&record));
        return 0;
    }
    case kLayerMenuHolderID:
        (void)Popup(kLayerMenuID, nullptr, index, {});
        return 0;
    case kOpacityHolderID:
        (void)Command(kCmdSetSpecificLayerOpacity, index);
        return 0;
    case kLockHolderID:
        // SetupPaintLayerEntry stored the layer type on this toggle for text and sticker layers
        // and 0 for the others, so paint layers reach the default case and get the lock menu.
        switch (long(widget->GetUserData(kDataType)))
        {
        case kSticker:
        {
            SLayerProp request;
            request.m_nLayer = int32_t(index);
            if (Get(msgLayerByUID, At(&request)))
                return 0;
            auto* layer = request.PointerValue<CLayerBase>();
            auto* stickers = dynamic_cast<CStickerLayerFace*>(layer);
            // Both the layer's type and the cast must agree before the sticker interface is used.
            // The cast gives null for a null layer, so doing it before this test does no harm.
            if (!layer || layer->LayerType() != CLayerBase::kLayerSticker || !stickers)
                return 0;
            const bool one = stickers->StickerInstanceCount() == 1;
            CTextList* list = CTextList::CreateSharedFromRes(one ? kOneStickerMenuID : kStickerMenuID, nullptr,
                                                             nullptr, nullptr);
            if (!list)
                return 0;
            // The list is shared between openings, so its length tells whether the extra entries
            // are in already: a list of 3 grows to 7, and the next opening leaves it alone.
            if (one && list->GetCount() <= 3)
            {
                // Each number serves both as the string id and as the item id. The last three come
                // back to HandleLocalPopupSelection, which passes them to the sticker manager.
                static constexpr uint32_t kExtra[] = {0xB2D05E19, 0xB2D06025, 0xB2D06026, 0xB2D06027};
                const gCStringTable* strings = CAppBase::m_pApp ? CAppBase::m_pApp->GetStringTable() : nullptr;
                for (uint32_t extra : kExtra)
                    (void)list->Add(strings ? strings->GetString(extra, 0) : gCString(), int32_t(extra));
            }
            (void)Popup(one ? kOneStickerMenuID : kStickerMenuID, list, index, {});
            return 0;
        }
        case kText:
            (void)Popup(kTextMenuID, CTextList::CreateSharedFromRes(kTextMenuID, nullptr, nullptr, nullptr), index,
                        {});
            return 0;
        default:
            (void)Popup(kLockMenuID, nullptr, index, {});
            return 0;
        }
    default:
        return 0;
    }
}

// Only group rows and their end rows react here; both open the group's menu. Thumbnails handle the
// right button in their own callback, ThumbRClick.
long CQK3LayerPane::HandleLocalButtonRightClick(CQK2Control* control, int64_t)
{
    CWidget* widget = control ? control->Root() : nullptr;
    if (!widget)
        return 0;
    const long index = control->ID();
    switch (IdOf(widget))
    {
    case kGroupEndRowID:
    {
        CLayerGroupProperties properties;
        if (FetchProperties(index, properties))
            return 0;
        return ShowGroupMenu(properties.m_nGroupParentIndex);
    }
    case kGroupRowID:
        return ShowGroupMenu(index);
    default:
        return 0;
    }
}

long CQK3LayerPane::ShowGroupMenu(long group)
{
    CTextList* list = CTextList::CreateSharedFromRes(kGroupMenuID, nullptr, nullptr, nullptr);
    if (!list)
        return 0;
    // The list is shared: the entries go in once.
    if (list->GetCount() <= 6 || uint32_t(list->m_aIDs[6]) != kItemGroupSettings)
    {
        CQK3UIManagerFace* ui = UIManager();
        auto name = [ui](uint32_t id) { return ui ? ui->GetLocalisedStringForCommandID(long(id)) : gCString(); };
        (void)list->Insert(6, name(kItemGroupSettings), int32_t(kItemGroupSettings));
        (void)list->Insert(7, name(cidSeparatorText), int32_t(cidSeparatorText));
    }
    // The ticks are worked out afresh for each opening and passed beside the list, since the list
    // is shared by all groups. A query that fails leaves its item unticked.
    std::vector<uint32_t> ticked;
    SLayerProp visibility;
    visibility.m_nLayer = int32_t(group);
    if (!Get(msgLayerVisibility, At(&visibility)) && visibility.RealValue() == 1.0f)
        ticked.push_back(kItemGroupVisible);
    CLayerGroupProperties properties;
    if (!FetchProperties(group, properties) && properties.m_nLayerType == kGroupOpen)
        ticked.push_back(kItemGroupOpen);
    (void)Popup(kGroupMenuID, list, group, ticked);
    return 2;
}

// --- Menu choices ---

long CQK3LayerPane::HandleLocalPopupSelection(long menu, long item)
{
    if (menu == kLayerMenuID && uint32_t(item) == kItemLayerPaper)
    {
        // The pane edits the active layer: the row's becomes that first.
        CQK3MenuManagerFace* menus = Menus();
        CQK3MenuCustomData* data = menus ? menus->GetCustomData(kLayerMenuKey) : nullptr;
        // Without custom data the value stays -1, the active layer is left as it is and the panel
        // still opens.
        long wanted = data ? long(data->m_nValue) : -1;
        if (wanted >= 0)
            (void)Set(msgSetActiveLayer, At(&wanted));
        if (CQK3UIManagerFace* ui = UIManager())
            (void)ui->ShowPanel(kLayerPaperPanel, -1, nullptr, 0, 1, nullptr); // a failure is told there
        return 2;
    }
    // The test relies on the group, text and sticker menu ids lying together in this range.
    // Whatever passes it and is neither the group nor the text menu is treated as a sticker menu
    // below.
    if (menu < kGroupMenuID || menu > kOneStickerMenuID)
        return 0;
    CQK3MenuManagerFace* menus = Menus();
    CQK3MenuCustomData* data = menus ? menus->GetCustomData(kLayerMenuKey) : nullptr;
    if (!data)
        return 0;
    const long g = long(data->m_nValue);
    const uint32_t choice = uint32_t(item);
    if (menu == kGroupMenuID)
        switch (choice)
        {
        case kItemGroupVisible:
            (void)Command(kCmdToggleLayerVisibility, 0);
            return 2;
        case kItemGroupOpen:
            (void)Command(kCmdToggleSpecificLayerGroupOpen, g);
            return 2;
        case kItemGroupName:
            (void)Command(kCmdSetLayerName, 0);
            return 2;
        case kItemGroupOpacity:
            (void)Command(kCmdSetLayerOpacity, 0);
            return 2;
        case kItemGroupNewLayer:
        {
            // Declared outside the inner block so that the redraw hold has ended before the error
            // message is shown.
            long failed = 0;
            {
                // The new layer shows once, in its group.
                CRedrawHold hold(m_pRoot ? m_pRoot->Backdrop() : nullptr);
                failed = Command(kCmdAddNewLayer, 0, false);
                if (!failed)
                {
                    // The add command hands back no index, so the new layer is looked up as the
                    // active one and then moved to the group's index.
                    long active = 0;
                    (void)Get(msgSetActiveLayer, At(&active));
                    SLayerProp move;
                    move.m_nLayer = int32_t(active);
                    move.m_nValue = g;
                    (void)Command(kCmdMoveSpecificLayer, At(&move));
                }
            }
            if (failed)
            {
                if (CAppBase::m_pApp)
                {
                    const gCStringTable* strings = CAppBase::m_pApp->GetStringTable();
                    (void)CAppBase::m_pApp->ShowErrorMessage(
                        24, strings ? strings->GetString(kNewLayerFailedText, 0) : gCString());
                }
                return 0;
            }
            (void)Command(kCmdSelectSpecificLayer, g);
            (void)ConstructThumbnails(0, 0);
            (void)EnsureLayerVisible(g, 0, 0);
            Redraw();
            RedrawWindow();
            return 2;
        }
        case kItemGroupDelete:
            (void)Command(kCmdDeleteSpecificLayer, g, false);
            return 2;
        case kItemGroupDuplicate:
        {
            // Every index below the group, the one right below it too: an
            // empty group's end marker lies there, and without it the copy
            // would land inside the group.
            long end = -1;
            for (long i = 0; i < g; ++i)
            {
                CLayerGroupProperties properties;
                if (const long r = FetchProperties(i, properties))
                    return r;
                // The parent index has to match as well, since the end marker of a group nested
                // inside this one also lies below it.
                if (properties.m_nLayerType == kGroupEnd && properties.m_nGroupParentIndex == g)
                {
                    end = i;
                    break;
                }
            }
            SLayerProp duplicate;
            duplicate.m_nLayer = int32_t(g);
            // The target is the group's index plus the number of entries it spans, both ends
            // included. With the group at 7 and its end at 3 that is 5 entries, so 14 - 3 + 1 =
            // 12, or 7 + 5. An empty group at 4 with its end at 3 gives 6. With no end marker
            // found, the group's own index is used.
            duplicate.m_nValue = end >= 0 ? 2 * g - end + 1 : g;
            (void)Command(kCmdDuplicateLayerWithLayerOp, At(&duplicate), false);
            return 2;
        }
        case kItemGroupMerge:
            (void)Command(kCmdMergeSpecificGroup, g, false);
            return 2;
        case kItemGroupTransform:
            (void)Command(kCmdTransformSpecificLayer, g);
            return 2;
        default:
            return 0;
        }
    if (menu == kTextMenuID)
    {
        if (choice == kItemEditText)
        {
            long active = 0;
            (void)Get(msgSetActiveLayer, At(&active));
            // The stack takes the new index by address, as it gives it.
            long wanted = g;
            // The order counts: the row's layer becomes active first, then the text tool is
            // chosen, and only then is editing switched on. A layer that is active already is not
            // set again.
            if (active != g)
                (void)Set(msgSetActiveLayer, At(&wanted));
            CQK3UIManagerFace* ui = UIManager();
            int32_t tool = 0;
            (void)Get(msgCurrentToolType, At(&tool));
            // The tool is changed only if the current one does not already map to the text tool
            // command, so a text tool in use is not selected afresh.
            if (ui && ui->GetToolCommandFromToolID(tool) != long(kCmdTextTool))
                (void)Set(msgSelectTool, CQK3UIManager::GetToolIDFromToolCommand(kCmdTextTool));
            long editing = 1; // the stack reads a long
            (void)Set(msgTextLayerEditing, At(&editing));
        }
        else if (choice == kItemTextRasterise)
            (void)Command(kCmdRasteriseSpecificLayer, g, false);
        return 2;
    }
    // The sticker layer menus.
    switch (choice)
    {
    case 0xB2D06025:
    case 0xB2D06026:
    case 0xB2D06027:
    {
        // The choice and the layer index go on to the sticker manager, which does the work. If it
        // cannot be had, the choice still counts as handled.
        CStickerManagerFace* stickers = nullptr;
        if (!Get(msgStickerManager, At(&stickers)) && stickers)
            (void)stickers->HandlePopupSelection(128750, long(choice), 0, g);
        return 2;
    }
    case kItemStickerRasterise:
        (void)Command(kCmdRasteriseSpecificLayer, g, false);
        return 2;
    case kItemStickerTransform:
        (void)Command(kCmdTransformSpecificLayer, g, false);
        return 2;
    default:
        return 2;
    }
}
