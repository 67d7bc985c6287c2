/*
 * Lets the user pick a sticker sheet from a popup menu and reports the pick as a registry index.
 * LocalSetup hooks LocalButtonClick to the root widget; a press there fills the menu and opens it
 * with the control as its receiver. The choice comes back through ProcessLocalData to
 * HandlePopupSelection, which shows the name and sends the notification. A value set from outside
 * arrives as msgControlValue and only changes the name shown.
 */
#include "CQK3StickerSheetListControl.h"

#include "CAppBase.h"
#include "ChoiceListSupport.h"
#include "CQK3MenuInfo.h"
#include "CQK3MenuManagerFace.h"
#include "CQK3ResourceCollection.h"
#include "CQK3UIManagerFace.h"
#include "CQK3StickerPane.h"
#include "CStickerManager.h"
#include "CStickerSheet.h"
#include "CTextList.h"
#include "CTxWidget.h"
#include "MessageIds.h"
#include "gCErrors.h"
#include "gCStringTable.h"

// Named, so that its helpers never meet another file's in a unity build.
namespace sheetlist
{
// Gives an empty string while there is no application or string table, so callers need no test of
// their own.
gCString AppText(uint32_t id)
{
    const gCStringTable* strings = CAppBase::m_pApp ? CAppBase::m_pApp->GetStringTable() : nullptr;
    return strings ? strings->GetString(id, 0) : gCString();
}
} // namespace sheetlist
using namespace sheetlist;

CQK3StickerSheetListControl::~CQK3StickerSheetListControl() = default;

long CQK3StickerSheetListControl::LocalSetup(int64_t creator)
{
    (void)CQK3PushButton::LocalSetup(creator); // a button without its skin still works
    if (m_pRoot)
        (void)m_pRoot->SetButtonDownL(&LocalButtonClick, this);
    auto* label = m_pRoot ? dynamic_cast<CTxWidget*>(m_pRoot->FindByID(uint32_t(kLabelID))) : nullptr;
    if (!label)
        return 24;
    gCString text = AppText(kLabelText);
    // The length is tested first, because an empty text has no last character to look at. An empty
    // text becomes a lone colon.
    if (text.GetLength() == 0 || text[text.GetLength() - 1] != u':')
        text += gCString(u":");
    (void)label->SetText(text, 1, 0);
    CWidget::CPositioner* place = label->Positioner();
    // The relative placings are cleared before the fixed x is set. The value text is then put 4
    // past the label's right edge, so the label needs its text and position first.
    place->m_fXPercent = place->m_fXFromRight = place->m_fXFarEdge = place->m_fXCentre = 0;
    (void)label->SetXPos(5, 0);
    if (CWidget* value = m_pRoot->FindByID(uint32_t(kValueTextID)))
        (void)value->SetXPos(long(label->ClientRect().right) + 4, 0);
    return 0;
}

long CQK3StickerSheetListControl::ProcessLocalData(uint32_t id, const void* data, int64_t value, long flag)
{
    switch (id)
    {
    // Here the data pointer is not an address: it holds the menu id itself, and the value holds
    // the item id.
    case msgPopupMenuChoice:
        (void)HandlePopupSelection(long(int32_t(reinterpret_cast<intptr_t>(data))), long(value));
        return 2;
    case msgControlValue:
        if (!flag)
            return 0;
        // The value is the address of a float. Rounding goes away from zero because the cast cuts
        // towards it: -1.0 becomes -1.5 and then -1, where adding 0.5 would have given 0 and lost
        // the spray's own sheet.
        if (const auto* real = reinterpret_cast<const float*>(intptr_t(value)))
            (void)UpdateValue(long(*real >= 0.0f ? *real + 0.5f : *real - 0.5f), 0, nullptr);
        return 0;
    default:
        return 0;
    }
}

// A text that is not empty wins over the index. An index without a registered sheet leaves the old
// name standing. Nothing is notified from here, so a value set from outside is not reported back.
long CQK3StickerSheetListControl::UpdateValue(long index, long redraw, const gCString* text)
{
    auto* shown = m_pRoot ? dynamic_cast<CTxWidget*>(m_pRoot->FindByID(uint32_t(kValueTextID))) : nullptr;
    CStickerManager* manager = CQK3StickerPane::Manager();
    if (!shown || !manager)
        return 0;
    if (text && text->GetLength() > 0)
        (void)shown->SetText(*text, 1, 0);
    else if (index == -1)
    {
        CStickerSheet* sheet = nullptr;
        (void)GetBackboneDataStatic(msgImageSheet, this, int64_t(reinterpret_cast<intptr_t>(&sheet)));
        (void)shown->SetText(sheet ? sheet->DisplayName() : gCString(), 1, 0);
    }
    else if (CStickerSheet* sheet = manager->StickerSheet(index))
        (void)shown->SetText(sheet->DisplayName(), 1, 0);
    if (redraw && m_pRoot)
        (void)m_pRoot->PassRedraw();
    return 0;
}

long CQK3StickerSheetListControl::HandlePopupSelection(long menuID, long itemID)
{
    CStickerManager* manager = CQK3StickerPane::Manager();
    CQK3ResourceCollection* collection = manager ? manager->Collection() : nullptr;
    if (!collection)
        return 0;
    // Both ids come with 100 added: menu 103 and item 100 mean category 3, item 0.
    gCFRef* file = collection->ItemByUID(menuID - 100, itemID - 100);
    CStickerSheet* sheet = file ? manager->StickerSheetByFile(file) : nullptr;
    const long index = sheet ? manager->GetStickerSheetIndex(sheet) : -1;
    // One test covers a missing file, a file without a sheet and a sheet that is not registered.
    // Nothing has been changed or notified by then.
    if (index == -1)
    {
        ReportError(6, AppText(kNotASheetText));
        return 0;
    }
    const gCString name = sheet->DisplayName();
    (void)UpdateValue(0, 1, &name);
    // The receiver gets the address of this local, which is valid only during the call.
    const float real = float(index);
    (void)Notify(msgControlValueChanged, &real);
    return 0;
}

long CQK3StickerSheetListControl::LocalButtonClick(void* context, CWidget* widget, CWidget*& handled, gCPoint& point)
{
    auto* self = static_cast<CQK3StickerSheetListControl*>(context);
    handled = widget;
    if (CQK3UIManagerFace* ui = CQK3UIManagerFace::Current())
        (void)ui->EndToolTip(0, 0);
    // An answer of 2 means the target has dealt with the press, so no menu opens.
    if (self->Notify(msgControlPressed, &point) == 2)
        return 0;
    if (!choicelist::HoldUntilRelease(widget, false))
        return 0;
    CStickerManager* manager = CQK3StickerPane::Manager();
    if (!manager)
        return 0;
    // The list is shared between uses, so it is cleared before it is filled again and is not
    // deleted here.
    CTextList* list = CTextList::CreateSharedFromRes(kMenuListID, nullptr, nullptr, nullptr);
    if (!list)
        return 0;
    (void)list->Clear();
    if (CQK3ResourceCollection* collection = manager->Collection())
        (void)collection->GenerateCollectionMenu(list); // an empty menu shows nothing
    CQK3UIManagerFace* ui = CQK3UIManagerFace::Current();
    CQK3MenuManagerFace* menus = ui ? ui->m_pMenuManager : nullptr;
    if (!menus)
        return 0;
    CQK3MenuInfo info;
    info.m_nTextListID = kMenuListID;
    info.m_pTextList = list;
    info.m_nMenuID = -1;
    // Passing the control as receiver is what brings the choice back to ProcessLocalData.
    return menus->DoPopupMenu(&info, self);
}
