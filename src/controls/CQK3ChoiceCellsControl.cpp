/*
 * Turns button clicks, popup menu choices and set values into one chosen index for controls that
 * show a text list as buttons. ProcessLocalData receives all three: a click or a menu choice goes
 * through the subclass's UpdateValue and is then reported with Notify, while a set value only
 * updates. The list ids that TakeLists stores are the ones the later lookups and the right-press
 * menu go by.
 */
#include "CQK3ChoiceCellsControl.h"

#include "CQK2Button.h"
#include "CTextList.h"
#include "CWidget.h"
#include "ChoiceListSupport.h"
#include "MessageIds.h"

CQK3ChoiceCellsControl::~CQK3ChoiceCellsControl()
{
    m_aButtons.clear();
}

CTextList* CQK3ChoiceCellsControl::OwnList() const
{
    return choicelist::SharedList(m_nTextListID);
}

gCImageList* CQK3ChoiceCellsControl::OwnImages() const
{
    return m_fImageCells ? choicelist::LoadCellLists(m_nTextListID, m_nImageListID).m_pImages : nullptr;
}

CTextList* CQK3ChoiceCellsControl::TakeLists(int32_t textListID, int32_t imageListID, gCImageList*& images)
{
    m_nTextListID = textListID;
    m_nImageListID = imageListID;
    const choicelist::SCellLists lists = choicelist::LoadCellLists(m_nTextListID, m_nImageListID);
    images = lists.m_pImages;
    // Without a text list m_fImageCells keeps its former value.
    if (lists.m_pList)
        m_fImageCells = images ? 1 : 0;
    return lists.m_pList;
}

bool CQK3ChoiceCellsControl::ListsToShow(CTextList*& list, gCImageList*& images) const
{
    // Lists the caller passes in are used as they are; only null ones are fetched by the stored
    // ids.
    if (!list && !(list = OwnList()))
        return false;
    if (!images && m_fImageCells && !(images = OwnImages()))
        return false;
    if (!m_fImageCells)
        images = nullptr;
    return true;
}

CQK2Button* CQK3ChoiceCellsControl::GetControlByIndex(long index) const
{
    // The index is read from the widget's user data, not from the position in m_aButtons, and a
    // button without a root is passed over.
    for (const auto& button : m_aButtons)
        if (button->Root() && long(int32_t(button->Root()->GetUserData(1))) == index)
            return button.get();
    return nullptr;
}

void CQK3ChoiceCellsControl::HandlePopupSelection(long menuID, long itemID)
{
    CTextList* list = OwnList();
    if (!list || int32_t(menuID) != m_nTextListID)
        return;
    const long index = choicelist::FirstIndexOf(list, int32_t(itemID));
    if (index < 0)
        return;
    UpdateValue(index, 0);
    float value = float(index);
    (void)Notify(msgControlValueChanged, &value);
}

long CQK3ChoiceCellsControl::ProcessLocalData(uint32_t code, const void* data, int64_t value, long)
{
    switch (code)
    {
    case msgControlClicked:
        for (const auto& button : m_aButtons)
        {
            // The sender comes as an untyped pointer, so the address compared has to be that of
            // the button's CQK2Control base, which can differ from the button's own.
            if (static_cast<const void*>(static_cast<const CQK2Control*>(button.get())) != data)
                continue;
            const long index = long(int32_t(button->Root()->GetUserData(1)));
            UpdateValue(index, 1);
            float chosen = float(index);
            (void)Notify(msgControlValueChanged, &chosen);
            break;
        }
        return 0;
    case msgPopupMenuChoice:
        HandlePopupSelection(long(int32_t(reinterpret_cast<intptr_t>(data))), long(int32_t(value)));
        // ProcessData passes this 2 on to the sender as 0.
        return 2;
    case msgControlValue:
        // Always a setting: these controls never write their value back.
        if (const auto* real = reinterpret_cast<const float*>(intptr_t(value)))
            UpdateValue(choicelist::Rounded(*real), 0);
        return 0;
    default:
        return 0;
    }
}

long CQK3ChoiceCellsControl::ListMenuPress(void* context, CWidget* widget, CWidget*& handled, gCPoint&)
{
    auto* self = static_cast<CQK3ChoiceCellsControl*>(context);
    handled = widget;
    if (!choicelist::HoldUntilRelease(widget, true) || !self->m_nTextListID)
        return 0;
    CTextList* list = self->OwnList();
    if (!list)
        return 0;
    // m_nCurrent starts at -1 and may not fit the list, so it is checked against the count before
    // ID is asked for it.
    const bool tick = self->m_nCurrent >= 0 && self->m_nCurrent < list->GetCount();
    return choicelist::OpenListMenu(list, self->m_nTextListID, tick, tick ? list->ID(self->m_nCurrent) : -1, self);
}
