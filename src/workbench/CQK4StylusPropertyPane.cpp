/*
 * Lets the user edit which settings of the current tool follow each stylus input, working on
 * copies until the pane closes. An amount of 1 means the setting follows the input, -1 that it
 * follows it inverted, 0 that it is offered but not shown, and kNoEffect that it is not offered.
 * PrepareForShow copies the tool's lists and builds blocks and rows from them; clicks and toggles
 * then change the copy first and the widgets after it. Rows carry the input type in user data slot
 * 0 and the setting ID in slot 1, which is how the event handlers find the entry to change.
 * CloseModalPane writes the copies to the tool on OK.
 */
#include "CQK4StylusPropertyPane.h"

#include <algorithm>

#include "CAppBase.h"
#include "CCoWidget.h"
#include "CQK2Button.h"
#include "CQK3MenuInfo.h"
#include "CQK3MenuManagerFace.h"
#include "CQK3ScrollBar.h"
#include "CQK3ScrollBarConstruction.h"
#include "CQK3UIManagerFace.h"
#include "CQK4ToggleControl.h"
#include "CTextList.h"
#include "CTxWidget.h"
#include "CXFormWidget.h"
#include "MessageIds.h"
#include "gCStringTable.h"
#include "StylusListSupport.h"

namespace styluspropertypane
{
// Packs a pointer into the integer value that messages and set-up calls carry. The receiver works
// on the caller's own object, so that object must outlive the call.
int64_t At(const void* p)
{
    return int64_t(reinterpret_cast<intptr_t>(p));
}

// Gives an empty string when there is no application object or no string table yet.
gCString TableText(uint32_t id)
{
    CAppBase* app = CAppBase::m_pApp;
    gCStringTable* table = app ? app->GetStringTable() : nullptr;
    return table ? table->GetString(id, 0) : gCString();
}

// Keeps the index inside the label table, so a type outside the range gets the name of the nearest
// valid input.
long ClampInput(long inputType)
{
    return std::clamp(inputType, 0L, long(CToolBase::kInputTypeCount - 1));
}

// The check to make before indexing m_aEffects with a type that comes from a caller, a widget or a
// menu.
bool IsInput(long inputType)
{
    return inputType >= 0 && inputType < CToolBase::kInputTypeCount;
}

// The row to the end of its container.
void ToEnd(CWidget* rows, CWidget* row)
{
    if (rows->GetChildIndex(row) == rows->ChildCount() - 1)
        return;
    // Between the two calls the row has no parent, so a failed insert must delete it here or it
    // would leak. Callers must not use the row afterwards.
    if (rows->RemoveChildNoDelete(row, 0) == 0 && rows->InsertChildAt(row, rows->ChildCount(), 0))
        delete row;
}
} // namespace styluspropertypane

using namespace styluspropertypane;

CQK4StylusPropertyPane::CQK4StylusPropertyPane()
{
    m_nContentsResource = kPanelID;
    m_fModal = 1;
}

CQK4StylusPropertyPane::~CQK4StylusPropertyPane()
{
    // The scroll bar is an object of the pane itself, created in SetupContents, and not one of the
    // widgets in the contents.
    delete m_pScrollBar;
    m_pScrollBar = nullptr;
}

// --- Texts ---

gCString CQK4StylusPropertyPane::InputEffectName(long inputType) const
{
    return styluspropertypane::TableText(CToolBase::kInputLabelIDs[ClampInput(inputType)]);
}

gCString CQK4StylusPropertyPane::SettingName(uint32_t settingID)
{
    return styluspropertypane::TableText(settingID);
}

// --- The working lists ---

void CQK4StylusPropertyPane::ClearWorkingLists()
{
    for (auto& list : m_aEffects)
        list.RemoveAll();
}

// Gives kNoEffect both for an input out of range and for a setting missing from the list; an
// amount of 0 still means the setting is offered.
float CQK4StylusPropertyPane::InputEffect(long inputType, uint32_t settingID) const
{
    if (!IsInput(inputType))
        return CToolBase::kNoEffect;
    const auto& list = m_aEffects[inputType];
    for (long k = 0; k < list.GetSize(); ++k)
        if (list[k].m_nSettingID == settingID)
            return list[k].m_rAmount;
    return CToolBase::kNoEffect;
}

// Overwrites amounts in place and never adds or removes an entry, because UpdateBlockLayout takes
// the length of the list as the number of offered settings.
void CQK4StylusPropertyPane::SetInputEffect(long inputType, uint32_t settingID, float amount)
{
    if (!IsInput(inputType))
        return;
    auto& list = m_aEffects[inputType];
    CToolBase::CStylusInputEffect* entries = list.GetData();
    for (long k = 0; k < list.GetSize(); ++k)
        if (entries[k].m_nSettingID == settingID)
            entries[k].m_rAmount = amount;
}

// The backbone writes the tool through the address passed in; if it writes nothing, the result
// stays null. The pane keeps no tool pointer between calls.
CToolBase* CQK4StylusPropertyPane::CurrentTool(gCCmdTarget* asker)
{
    CToolBase* tool = nullptr;
    (void)asker->GetBackboneData(msgCurrentTool, asker, At(&tool));
    return tool;
}

// --- Set-up and showing ---

long CQK4StylusPropertyPane::SetupContents(int64_t)
{
    CWidget* root = m_pContents ? m_pContents : m_pRoot;
    if (!root)
        return 24;
    if (auto* shade = dynamic_cast<CCoWidget*>(root->FindByID(uint32_t(kShadeID))))
        (void)GenerateShadedArea(nullptr, nullptr, 1, shade);
    if (auto* shade = dynamic_cast<CCoWidget*>(root->FindByID(uint32_t(kShadeFlippedID))))
        (void)GenerateShadedArea(nullptr, nullptr, 0, shade);
    // The frame is the window onto the list and the list is what scrolls inside it. Both are
    // required, and a list is only looked for inside a frame, so a non-null m_pList implies a
    // non-null m_pListFrame.
    m_pListFrame = root->FindByID(uint32_t(kListFrameID));
    m_pList = m_pListFrame ? m_pListFrame->FindByID(uint32_t(kListID)) : nullptr;
    if (!m_pListFrame || !m_pList)
        return 24;
    CWidget* host = root->FindByID(uint32_t(kScrollBarID));
    // A layout without a scroll bar host is accepted. m_pScrollBar then stays null, which is why
    // its users test it first.
    if (!host)
        return 0;
    CQK3ScrollBarConstruction construction;
    construction.m_pView = m_pListFrame;
    construction.m_pContent = m_pList;
    m_pScrollBar = new CQK3ScrollBar;
    if (m_pScrollBar->SetupRoot(host, this, At(&construction), kScrollBarID))
    {
        // Reset after the delete, or the destructor would delete the same scroll bar again.
        delete m_pScrollBar;
        m_pScrollBar = nullptr;
        return 24;
    }
    return 0;
}

long CQK4StylusPropertyPane::PrepareForShow(long, long, int64_t)
{
    // Cleared before the tool is asked for, so that without a tool no block is built from the
    // lists of an earlier showing.
    ClearWorkingLists();
    CToolBase* tool = CurrentTool(this);
    long result = 6;
    if (tool)
    {
        for (long t = 0; t < CToolBase::kInputTypeCount; ++t)
            for (long k = 0; k < tool->m_aInputEffects[t].GetSize(); ++k)
                (void)m_aEffects[t].Add(tool->m_aInputEffects[t][k]);
        result = 0;
    }
    if (!m_pList)
        return result;
    // Stale pointers must go before the rebuild: BlockFor would find the blocks of the last
    // showing and GetPropertyBlock would return them instead of building new ones.
    m_aBlocks.RemoveAll();
    (void)m_pList->RemoveChildren(0);
    (void)m_pList->SetYPos(0, 0);
    // Blocks are built without positioning, and one pass places them all afterwards. Inputs with
    // no offered settings get no block.
    for (long t = 0; t < CToolBase::kInputTypeCount; ++t)
        (void)GetPropertyBlock(t, 0);
    (void)PositionListContents(nullptr, 0);
    // The contents grow with the list up to a height that fits any screen;
    // the frame keeps its margins around the list.
    if (CWidget* contents = m_pContents)
    {
        // With contents 300 high and a frame of 240 the margins are 60. A list of 200 then asks
        // for 260, while a list of 600 asks for 660 and is held at 500, leaving the rest to
        // scrolling. The height never goes below 40.
        const long margins = long(contents->Height()) - long(m_pListFrame->Height());
        const long wanted = std::min(long(m_pList->Height()) + std::max(margins, 0L), kMaxContentHeight);
        (void)contents->SetHeight(std::max(wanted, 40L), 0);
        (void)SizeAroundContents(0);
    }
    // Has to follow the resizing above, since the scroll range depends on the final heights of
    // frame and list.
    if (m_pScrollBar)
        (void)m_pScrollBar->UpdateForSizeChange(0);
    if (m_pXForm)
    {
        // Centred over the application window.
        CWidget::CPositioner place;
        place.m_fXCentre = 1;
        place.m_fYCentre = 1;
        (void)m_pXForm->SetRelativePosition(place, CXFormWidget::eMainWindowRoot, 0);
    }
    return result;
}

long CQK4StylusPropertyPane::ContentsResized()
{
    return m_pScrollBar ? m_pScrollBar->UpdateForSizeChange(1) : 0;
}

long CQK4StylusPropertyPane::UpdateLocalPanelStyle(CPixel colour)
{
    return m_pScrollBar ? m_pScrollBar->UpdateCustomColourItems(colour, 0) : 0;
}

// --- Blocks and rows ---

CWidget* CQK4StylusPropertyPane::BlockFor(long inputType) const
{
    // Slot 0 of a block holds its input type, written by GetPropertyBlock when the block is made.
    for (long k = 0; k < m_aBlocks.GetSize(); ++k)
        if (long(m_aBlocks[k]->GetUserData(0)) == inputType)
            return m_aBlocks[k];
    return nullptr;
}

void CQK4StylusPropertyPane::FitLabel(CTxWidget* label, long limit, bool placeTop)
{
    if (!label)
        return;
    // Shrinks one point at a time until the text fits, six steps at most, and stops once the size
    // is 9 or less. A 12 point label goes to 11, 10 and 9 and stays there even if it is still too
    // wide.
    for (int step = 0; step < 6 && long(label->Width()) > limit && label->FontPointHeight() > 9.0f; ++step)
        (void)label->SetFontPointHeight(label->FontPointHeight() - 1.0f, 1, 0);
    if (!placeTop)
        return;
    // The size is rounded to the nearest point, then smaller text is set lower: 13 gives a top of
    // 8, 12 gives 9, 11 gives 10, and 10 or less gives 11. From 14 up the label keeps its
    // position.
    const long size = long(label->FontPointHeight() + 0.5f);
    const long top = size <= 10 ? 11 : size == 11 ? 10 : size == 12 ? 9 : size == 13 ? 8 : -1;
    if (top >= 0 && label->FontPointHeight() > 0.0f)
        (void)label->SetPosition(label->ClientRect().left, top, 0);
}

// Returns the block that exists or builds one with its rows. Null means an invalid input, no list,
// no offered settings or a failed creation.
CWidget* CQK4StylusPropertyPane::GetPropertyBlock(long inputType, long position)
{
    if (CWidget* block = BlockFor(inputType))
        return block;
    if (!IsInput(inputType) || !m_pList || m_aEffects[inputType].GetSize() == 0)
        return nullptr;
    CWidget* block = CCoWidget::CreateFromRes(kBlockID, nullptr, nullptr);
    if (!block)
        return nullptr;
    if (m_pList->AddChild(block, 0) || m_aBlocks.Add(block))
    {
        // Either step may have failed. A parent shows that the list already took the block, so it
        // must leave through the list; without one it still belongs to this method.
        if (block->Parent())
            (void)m_pList->RemoveChild(block, 0);
        else
            delete block;
        return nullptr;
    }
    (void)block->SetUserData(0, uint32_t(inputType));
    if (auto* label = dynamic_cast<CTxWidget*>(block->FindByID(uint32_t(kBlockLabelID))))
    {
        gCString text = InputEffectName(inputType);
        text += gCString(u":");
        (void)label->SetText(text, 1, 0);
        // The test and the limit differ. In a block 200 wide, a label up to 180 is left alone, one
        // of 185 keeps its size but gets its top from the table, and one over 194 is shrunk.
        if (long(label->Width()) > long(block->Width()) - 20)
            FitLabel(label, long(block->Width()) - 6, true);
    }
    const auto& list = m_aEffects[inputType];
    // Settings at 0 get no row and remain available in the add menu. Rows are made with layout
    // off, so the block is laid out once, after the last of them.
    for (long k = 0; k < list.GetSize(); ++k)
        if (list[k].m_rAmount != 0.0f)
            (void)GetEffectBlock(list[k].m_nSettingID, inputType, 1, 0, 0, block);
    (void)UpdateBlockLayout(inputType, position, block);
    return block;
}

// Finds the row of a setting or, when create is set, builds it in its sorted place. Without a
// block passed in, it uses the existing block of the input and does not make one.
CWidget* CQK4StylusPropertyPane::GetEffectBlock(uint32_t settingID, long inputType, long create, long layout,
                                                long redraw, CWidget* block)
{
    if (!block)
        block = BlockFor(inputType);
    CWidget* rows = block ? block->FindByID(uint32_t(kRowContainerID)) : nullptr;
    if (!rows)
        return nullptr;
    for (long k = 0; k < rows->ChildCount(); ++k)
    {
        CWidget* row = rows->Child(k);
        // The add row is ruled out by its resource ID first, because its slot 1 holds no setting
        // ID.
        if (uint32_t(row->GetResourceID()) != uint32_t(kAddRowID) && row->GetUserData(1) == settingID)
            return row;
    }
    // Only kNoEffect prevents a row; an amount of 0 does not. Callers therefore skip zeros or set
    // the amount before calling.
    const float amount = InputEffect(inputType, settingID);
    if (!create || amount == CToolBase::kNoEffect)
        return nullptr;
    CWidget* row = CWidget::CreateFromRes(kRowID, nullptr, nullptr);
    if (!row)
        return nullptr;
    gCString name = SettingName(settingID);
    name += gCString(u":");
    // The name is stored on the row because the search below compares it with the names of the
    // rows already there.
    row->SetName(name);
    // Directly above the first row whose name sorts after this one.
    long at = rows->ChildCount();
    // The comparison ignores case. With "Angle:" and "Size:" present, "Opacity:" stops at "Size:"
    // and goes in at index 1; a name equal to an existing one goes after it.
    for (long k = 0; k < rows->ChildCount(); ++k)
    {
        CWidget* other = rows->Child(k);
        if (uint32_t(other->GetResourceID()) == uint32_t(kAddRowID))
            continue;
        if (gCString::CompareStringsNoCase(other->GetName(), name) > 0)
        {
            at = k;
            break;
        }
    }
    if (rows->InsertChildAt(row, at, 0))
    {
        delete row;
        return nullptr;
    }
    // A name that sorts last was inserted behind the add row, so the add row is moved back to the
    // end. The loop must stop there, as the move changes the children it walks over.
    for (long k = 0; k < rows->ChildCount(); ++k)
        if (uint32_t(rows->Child(k)->GetResourceID()) == uint32_t(kAddRowID))
        {
            ToEnd(rows, rows->Child(k));
            break;
        }
    // Replaces the template's ID with the setting's. From here on, the add row is the one
    // recognised by resource ID, and the other rows by slot 1.
    row->SetResourceID(int32_t(settingID));
    (void)row->SetUserData(0, uint32_t(inputType));
    (void)row->SetUserData(1, settingID);
    if (auto* label = dynamic_cast<CTxWidget*>(row->FindByID(uint32_t(kRowLabelID))))
        (void)label->SetText(name, 1, 0);
    if (CWidget* host = row->FindByID(uint32_t(kInvertHostID)))
    {
        // If set-up fails, the row simply stays without an invert toggle. Otherwise the toggle
        // starts switched on only for an amount of -1 and is attached to the row in object slot 0.
        auto* toggle = new CQK4ToggleControl;
        if (toggle->SetupRoot(host, this, 0, kInvertToggleID))
            delete toggle;
        else
        {
            (void)toggle->SetIndicatorState(amount == -1.0f ? 1 : 0, 0);
            (void)row->SetUserObject(0, toggle);
        }
    }
    if (CWidget* host = row->FindByID(uint32_t(kRemoveButtonID)))
    {
        auto* button = new CQK2Button;
        if (button->SetupRoot(host, this, 0, kRemoveButtonID))
            delete button;
        else
            (void)row->SetUserObject(1, button);
    }
    if (layout)
        (void)UpdateBlockLayout(inputType, 1, block);
    else if (redraw)
        (void)block->InvalidateTotal(1);
    return row;
}

// Adds or drops the add row, stacks the rows, and fits the container and block to them. Gives 6
// without a row container or with an invalid input.
long CQK4StylusPropertyPane::UpdateBlockLayout(long inputType, long position, CWidget* block)
{
    CWidget* rows = block ? block->FindByID(uint32_t(kRowContainerID)) : nullptr;
    if (!rows || !IsInput(inputType))
        return 6;
    CWidget* add = nullptr;
    for (long k = 0; k < rows->ChildCount(); ++k)
        if (uint32_t(rows->Child(k)->GetResourceID()) == uint32_t(kAddRowID))
            add = rows->Child(k);
    // Offered counts entries of any amount, while shown leaves out the add row. With 4 offered and
    // 2 shown the add row is present; once 4 are shown it goes.
    const long offered = m_aEffects[inputType].GetSize();
    const long shown = rows->ChildCount() - (add ? 1 : 0);
    if (add && (offered == 0 || shown >= offered))
    {
        (void)rows->RemoveChild(add, 0);
        add = nullptr;
    }
    else if (!add && shown < offered)
    {
        add = CWidget::CreateFromRes(kAddRowID, nullptr, nullptr);
        if (add && rows->InsertChildAt(add, rows->ChildCount(), 0))
        {
            delete add;
            add = nullptr;
        }
        if (add)
        {
            (void)add->SetUserData(0, uint32_t(inputType));
            // The add row needs its input type in slot 0 because HandleLocalButtonClick reads it
            // there to fill the menu.
            if (CWidget* host = add->FindByID(uint32_t(kAddButtonID)))
            {
                auto* button = new CQK2Button;
                if (button->SetupRoot(host, this, 0, kAddButtonID))
                    delete button;
                else
                    (void)add->SetUserObject(1, button);
            }
        }
    }
    if (add)
        ToEnd(rows, add);
    // Rows are stacked with a gap of 1. Three rows of 20 get tops 0, 21 and 42 and leave y at 63,
    // so the container is 62 high without the last gap, and the block ends 4 below it. With no
    // rows the height is held at 0 instead of -1.
    long y = 0;
    for (long k = 0; k < rows->ChildCount(); ++k)
    {
        CWidget* child = rows->Child(k);
        (void)child->SetPosition(child->ClientRect().left, y, 0);
        y += long(child->Height()) + 1;
    }
    (void)rows->SetHeight(std::max(y - 1, 0L), 0);
    (void)block->SetHeight(long(rows->ClientRect().top) + std::max(y - 1, 0L) + 4, 0);
    // Comes last because where the following blocks go depends on the new height of this one.
    if (position)
        (void)PositionListContents(block, 1);
    return 0;
}

long CQK4StylusPropertyPane::PositionListContents(CWidget* from, long redraw)
{
    return styluslist::PositionBlocks(m_aBlocks, m_pList, m_pListFrame, m_pScrollBar, from, redraw);
}

long CQK4StylusPropertyPane::EnsureItemVisible(CWidget* item, long redraw)
{
    return styluslist::EnsureVisible(item, m_pList, m_pListFrame, m_pScrollBar, redraw);
}

// Removes only the widget; the caller sets the amount to 0 beforehand. A row that is already gone
// counts as success, and the block stays even when its last setting row goes.
long CQK4StylusPropertyPane::RemoveEffectBlock(long inputType, uint32_t settingID, long redraw)
{
    CWidget* block = BlockFor(inputType);
    CWidget* row = GetEffectBlock(settingID, inputType, 0, 0, 0, block);
    if (!row)
        return 0;
    if (CWidget* rows = row->Parent())
        (void)rows->RemoveChild(row, 0);
    (void)UpdateBlockLayout(inputType, 1, block);
    if (redraw && m_pListFrame)
        (void)m_pListFrame->InvalidateTotal(1);
    return 0;
}

// --- What the user does ---

long CQK4StylusPropertyPane::ProcessContentData(uint32_t code, const void* data, int64_t value, long)
{
    if (code != msgControlValueChanged)
        return 0;
    auto* control = static_cast<const CQK2Control*>(data);
    // Changes of other controls, or of toggles that report to another target, are left unhandled.
    if (!control || control->Target() != static_cast<gCCmdTarget*>(this) || control->ID() != kInvertToggleID)
        return 0;
    // The toggle's host must be a direct child of the row, since the row's data slots are read
    // from the host's parent.
    CWidget* host = control->Root();
    CWidget* row = host ? host->Parent() : nullptr;
    // The value is the address of a float holding the new state: 1 stores -1 for inverted,
    // anything else stores 1.
    const auto* on = reinterpret_cast<const float*>(intptr_t(value));
    if (!row || !on)
        return 0;
    SetInputEffect(long(row->GetUserData(0)), row->GetUserData(1), *on == 1.0f ? -1.0f : 1.0f);
    return 2;
}

// Returns 2 for the two buttons it handles and 0 for others. As with the toggle, the button's host
// must sit directly in its row.
long CQK4StylusPropertyPane::HandleLocalButtonClick(CQK2Control* control, int64_t)
{
    CWidget* host = control ? control->Root() : nullptr;
    CWidget* row = host ? host->Parent() : nullptr;
    if (!row)
        return 0;
    if (control->ID() == kRemoveButtonID)
    {
        const long inputType = long(row->GetUserData(0));
        const uint32_t settingID = row->GetUserData(1);
        // The entry stays in the list at 0, which puts the setting back in the add menu. Removing
        // the row then makes the layout bring back the add row if it was gone.
        SetInputEffect(inputType, settingID, 0.0f);
        // The row and its button go here: nothing of them is touched after.
        (void)RemoveEffectBlock(inputType, settingID, 1);
        return 2;
    }
    if (control->ID() == kAddButtonID)
    {
        ShowAddMenu(long(row->GetUserData(0)), host);
        return 2;
    }
    return 0;
}

void CQK4StylusPropertyPane::ShowAddMenu(long inputType, CWidget* anchor)
{
    CAppBase* app = CAppBase::m_pApp;
    CQK3UIManagerFace* ui = UIManager();
    CQK3MenuManagerFace* menus = ui ? ui->m_pMenuManager : nullptr;
    if (!app || !menus || !IsInput(inputType))
        return;
    CTextList* list = CTextList::CreateSharedFromRes(kAddMenuID, app->GetResourceFile(), app->GetResourceIndex(),
                                                     app->GetStringTable());
    if (!list)
        return;
    (void)list->Clear();
    // The shared list was emptied first, as it may hold the items of another input. Setting IDs
    // serve as item IDs, so the selection names the setting directly.
    const auto& effects = m_aEffects[inputType];
    for (long k = 0; k < effects.GetSize(); ++k)
        if (effects[k].m_rAmount == 0.0f)
            (void)list->Add(SettingName(effects[k].m_nSettingID), int32_t(effects[k].m_nSettingID));
    CQK3MenuInfo info;
    info.m_nTextListID = kAddMenuID;
    info.m_pTextList = list;
    info.m_nMenuID = kAddMenuID;
    info.m_pAnchor = anchor;
    info.m_nPlacement = anchor ? 6 : 0;
    // A selection reports only menu and item, so the input type travels with the menu and
    // HandlePopupSelection fetches it by the same key.
    info.m_aCustomData.push_back({kMenuKey, int64_t(inputType)});
    (void)menus->DoPopupMenu(&info, this);
}

long CQK4StylusPropertyPane::HandlePopupSelection(long menu, long item)
{
    if (menu != kAddMenuID)
        return 0;
    CQK3UIManagerFace* ui = UIManager();
    CQK3MenuManagerFace* menus = ui ? ui->m_pMenuManager : nullptr;
    const CQK3MenuCustomData* data = menus ? menus->GetCustomData(kMenuKey) : nullptr;
    if (!data)
        return 2;
    const long inputType = long(data->m_nValue);
    // The ID was stored as a signed 32-bit item. An ID with its top bit set, such as 0xB2D05F20,
    // arrives as a negative number, and this cast restores the same bits.
    const auto settingID = uint32_t(item);
    if (InputEffect(inputType, settingID) == CToolBase::kNoEffect)
        return 2;
    // Must come before the row is built, because the row sets its invert toggle from the stored
    // amount; 1 starts it as not inverted.
    SetInputEffect(inputType, settingID, 1.0f);
    CWidget* block = GetPropertyBlock(inputType, 1);
    if (CWidget* row = GetEffectBlock(settingID, inputType, 1, 1, 1, block))
        (void)EnsureItemVisible(row, 1);
    return 2;
}

// On OK every entry is written, zeros included, so a setting whose row was removed is switched off
// in the tool too. With no current tool nothing is written, and the pane still closes.
long CQK4StylusPropertyPane::CloseModalPane(long button)
{
    if (button == kOKID)
    {
        // Asked again: the tool may have changed while the pane showed.
        if (CToolBase* tool = CurrentTool(this))
            for (long t = 0; t < CToolBase::kInputTypeCount; ++t)
                for (long k = 0; k < m_aEffects[t].GetSize(); ++k)
                    (void)tool->SetInputEffect(t, m_aEffects[t][k].m_nSettingID, m_aEffects[t][k].m_rAmount);
    }
    ClearWorkingLists();
    return Hide(0, 1, 0);
}
