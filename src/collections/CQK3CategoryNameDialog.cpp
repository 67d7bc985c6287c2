/*
 * Gives the save dialogs their keys, close handling, name checks and category popup, leaving the
 * actual check and save to the derived class. A key typed in the name field goes through
 * TextEditKey to RootKey; Return, Enter and the OK value all end in CheckDataBeforeApply, while
 * Escape and other closes go straight to Hide. ListCategories fills the shared text list in the
 * collection's order, and PopupCategory later uses the popup's value as an index into that same
 * collection, so both need the same collection in the same order.
 */
#include "CQK3CategoryNameDialog.h"

#include "CQK2Control.h"
#include "CQK3MenuInfo.h"
#include "CQK3MenuManagerFace.h"
#include "CQK3PopupListControl.h"
#include "CQK3ResourceCategory.h"
#include "CQK3ResourceCollection.h"
#include "CQK3TextEdit.h"
#include "CTextList.h"
#include "CTxEdWidget.h"
#include "CXFormWidget.h"

const gCString CQK3CategoryNameDialog::kNameBlanks(u"\t \n\r");
const gCString CQK3CategoryNameDialog::kNameEdgeCharacters(u"\\/:*?<>\"|");

CQK3CategoryNameDialog::CQK3CategoryNameDialog(int32_t contentsID, int32_t titleID)
{
    m_nContentsResource = contentsID;
    m_nTitleID = titleID;
    m_fModal = 1;
    m_fDestroyOnHide = 1;
    m_fTitleMenu = 0;
}

void CQK3CategoryNameDialog::CentreOnMainWindow()
{
    if (!m_pXForm)
        return;
    CWidget::CPositioner place;
    place.m_fXCentre = 1;
    place.m_fYCentre = 1;
    (void)m_pXForm->SetRelativePosition(place, CXFormWidget::eMainWindowRoot, 0);
}

long CQK3CategoryNameDialog::DoPostShowOperations()
{
    if (CTxEdWidget* editor = m_pNameField ? m_pNameField->TextEdit() : nullptr)
    {
        (void)editor->SetFocus(0);
        (void)editor->SelectText(1);
    }
    return 0;
}

long CQK3CategoryNameDialog::CloseModalPane(long value)
{
    if (value == kOKID)
        return CheckDataBeforeApply();
    return Hide(AnimationOn() ? 1 : 0, 1, value);
}

long CQK3CategoryNameDialog::TextEditKey(void* context, CWidget* widget, CWidget*& handled,
                                         uint32_t key)
{
    // Cleared first, so that the test below sees only what RootKey claims and not a value the
    // caller left behind.
    handled = nullptr;
    const long r = RootKey(context, widget, handled, key);
    if (handled)
        return r;
    return widget->KeyDown(handled, key);
}

long CQK3CategoryNameDialog::RootKey(void* context, CWidget* widget, CWidget*& handled,
                                     uint32_t key)
{
    // The cast is unchecked: the context registered with the key procedure has to be a pointer to
    // this very class.
    auto* dialog = static_cast<CQK3CategoryNameDialog*>(context);
    switch (key)
    {
    case kKeyEnter:
    case kKeyReturn:
        handled = widget;
        return dialog->CheckDataBeforeApply();
    case kKeyEscape:
        handled = widget;
        return dialog->Hide(dialog->AnimationOn() ? 1 : 0, 1, 0);
    default:
        return 0;
    }
}

bool CQK3CategoryNameDialog::LeavesFolder(const gCString& name)
{
    // Only the whole names count here; a name such as "a..b" stays in its folder and passes.
    if (name == u"." || name == u"..")
        return true;
    for (long k = 0; k < name.GetLength(); ++k)
    {
        const char16_t c = name[k];
        if (c == u'/' || c == u'\\' || c == u':' || c == u'\0')
            return true;
    }
    return false;
}

gCString CQK3CategoryNameDialog::TrimmedToName(const gCString& typed)
{
    gCString name = typed;
    // Starting at -1 forces a first pass, and the loop ends once a pass removes nothing. For " / ?
    // " the lengths go from 5 to 1 (a lone blank), then to 0, and a third pass confirms 0.
    for (long before = -1; before != name.GetLength();)
    {
        before = name.GetLength();
        name.Trim(kNameBlanks);
        name.Trim(kNameEdgeCharacters);
    }
    return name;
}

bool CQK3CategoryNameDialog::PopUpMenu(int32_t listID, CQK2Control* anchor)
{
    CQK3MenuManagerFace* menus = MenuManager();
    if (!menus || !anchor)
        return false;
    CQK3MenuInfo info;
    info.m_nTextListID = listID;
    info.m_pTextList = CTextList::CreateSharedFromRes(listID, nullptr, nullptr, nullptr);
    info.m_nMenuID = listID;
    // True tells only that the menu was asked for; what DoPopupMenu answers is dropped.
    info.m_pAnchor = anchor->Root();
    (void)menus->DoPopupMenu(&info, this);
    return true;
}

long CQK3CategoryNameDialog::ListCategories(CQK3ResourceCollection* collection, long categoryUID,
                                            long redraw)
{
    if (m_pCategoryList)
    {
        (void)m_pCategoryList->Clear();
        const long n = collection ? collection->CategoryCount() : 0;
        for (long k = 0; k < n; ++k)
            if (CQK3ResourceCategory* category = collection->CategoryByIndex(k))
                (void)m_pCategoryList->Add(category->CategoryName(), category->UID());
    }
    if (categoryUID != -1 && collection && m_pPopup)
    {
        // Selected after the list is filled; a UID the collection does not know gives a negative
        // index and leaves the selection alone.
        const long index = collection->CategoryIndexByUID(categoryUID);
        if (index >= 0)
            m_pPopup->UpdateValue(index, 0);
    }
    if (redraw && m_pContents)
        (void)m_pContents->PassRedraw();
    return 0;
}

CQK3ResourceCategory*
CQK3CategoryNameDialog::PopupCategory(CQK3ResourceCollection* collection) const
{
    if (!collection || !m_pPopup)
        return nullptr;
    return collection->CategoryByIndex(m_pPopup->Value());
}
