/*
 * Lets the user edit a private list of folders and writes it to the host through backbone
 * messages. PrepareForShow fills m_aFolders from the host, and UpdateFilterList rebuilds the
 * visible rows from that array after each load, addition or removal. The array is the truth and
 * the rows are only its picture, so a change goes to the array first and the rows follow.
 * ApplyChanges asks the host again and compares before it writes anything.
 */
#include "CQK3PrefFiltersEntry.h"

#include "CCoWidget.h"
#include "CQK2Button.h"
#include "CQK3Control.h"
#include "CQK3MenuInfo.h"
#include "CQK3MenuManagerFace.h"
#include "CQK3PushButton.h"
#include "CQK3ScrollBar.h"
#include "CQK3ScrollBarConstruction.h"
#include "CQK3UIManagerFace.h"
#include "CTxWidget.h"
#include "CWidget.h"
#include "gCErrors.h"
#include "gCFileIO.h"

namespace preffilters
{
// The file system tells letter cases apart: two references are one folder
// only when their canonical paths are equal.
bool SameFolder(const gCString& a, const gCString& b)
{
    // A folder inside another passes only one of the two tests: for /a and /a/b the second lies in
    // the first but not the reverse, so the result is false.
    gCFolderRef first(a);
    gCFolderRef second(b);
    return first.IsInside(&second) && second.IsInside(&first);
}

// Reads the path back from the row's text widget; an empty string when the row is null or has no
// such widget.
gCString RowText(CWidget* row)
{
    auto* text = row ? dynamic_cast<CTxWidget*>(row->FindByID(uint32_t(CQK3PrefFiltersEntry::kRowText))) : nullptr;
    return text ? text->String() : gCString();
}
} // namespace preffilters

CQK3PrefFiltersEntry::CQK3PrefFiltersEntry() : CQK3PreferenceEntry(kWidgetID) {}

CQK3PrefFiltersEntry::~CQK3PrefFiltersEntry()
{
    // The scroll bar reaches into the page's widgets, which the frame takes
    // with it after this; the rows' buttons go with their rows.
    m_pScrollBar.reset();
    DestroyFolders();
}

// Frees the folders and then empties the array, so no dead pointer stays behind when
// PrepareForShow fills it again.
void CQK3PrefFiltersEntry::DestroyFolders()
{
    for (long k = 0; k < m_aFolders.GetSize(); ++k)
        delete m_aFolders[k];
    m_aFolders.RemoveAll();
}

// An index out of range or a null entry gives an empty string instead of failing.
gCString CQK3PrefFiltersEntry::FolderAt(long index) const
{
    return index >= 0 && index < m_aFolders.GetSize() && m_aFolders[index] ? m_aFolders[index]->Reference()
                                                                              : gCString();
}

// --- Building ---

long CQK3PrefFiltersEntry::LocalSetup()
{
    CWidget* text = Find(kTextID);
    if (!m_pContents || !text)
        return 24;
    // The whole page is laid out downwards from the bottom of the text, whose height may vary.
    // With a bottom of 100 the two buttons go to 105 and the text under them to 116.
    const long b = long(text->ClientRect().bottom);
    if (CWidget* under = Find(kUnderTextID))
        (void)under->SetYPos(b + 16, 0);
    CWidget* add = Find(kAddButton);
    CWidget* options = Find(kOptionsButton);
    if (!add || !options)
        return 24;
    (void)add->SetYPos(b + 5, 0);
    (void)options->SetYPos(b + 5, 0);
    (void)AddControl(new CQK3PushButton, kAddButton, int64_t(kAddLabel));
    (void)AddControl(new CQK3PushButton, kOptionsButton, int64_t(kOptionsLabel));
    // Read only after the options button has been moved, because the list's place depends on the
    // button's new bottom edge.
    long y = long(options->ClientRect().bottom) + 10;
    if (CWidget* view = Find(kListView))
    {
        CWidget* list = view->FindByID(uint32_t(kListID));
        if (!list)
            return 24;
        m_pListView = view;
        m_pList = list;
        (void)view->SetYPos(y, 0);
        (void)CQK3Control::CreateCurvedCutoutOverlay(view, 0);
        // Without a list view, y stays just below the buttons and the contents end there.
        y = long(view->ClientRect().bottom) + 10;
        if (CWidget* bar = view->FindByID(uint32_t(kScrollBarID)))
        {
            CQK3ScrollBarConstruction construction;
            construction.m_pView = view;
            construction.m_pContent = list;
            auto scroll = std::make_unique<CQK3ScrollBar>();
            // A non-zero result means the setup failed; the unique_ptr then frees the scroll bar,
            // and m_pScrollBar stays empty.
            if (scroll->SetupRoot(bar, this, At(&construction), kScrollBarID))
                return 24;
            m_pScrollBar = std::move(scroll);
        }
    }
    (void)m_pContents->SetHeight(y, 0);
    return 0;
}

// --- Loading and handing on ---

long CQK3PrefFiltersEntry::PrepareForShow()
{
    // Showing the page starts again from the host's list, so edits that were not applied are
    // dropped.
    DestroyFolders();
    int32_t count = 0;
    (void)GetBackboneData(kMsgFolderCount, this, At(&count)); // no host: no folders
    for (int32_t k = 0; k < count; ++k)
    {
        SFolderRecord record;
        record.m_nIndex = k;
        if (GetBackboneData(kMsgFolderAt, this, At(&record)) != 0)
            continue; // a folder the host cannot tell is left out
        auto* folder = new gCFolderRef;
        // The reference is set before the folder is added. If either step fails the array has not
        // taken the pointer, so it is deleted here; after a successful Add the array owns it.
        if (folder->SetFolderReference(record.m_Folder.Reference()) != 0 || m_aFolders.Add(folder) != 0)
            delete folder;
    }
    return UpdateFilterList(0);
}

long CQK3PrefFiltersEntry::ApplyChanges()
{
    int32_t count = 0;
    (void)GetBackboneData(kMsgFolderCount, this, At(&count));
    // A different count already settles it. With equal counts the folders are compared place by
    // place, so order matters: A, B at the host against B, A on the page counts as a change.
    bool changed = count != int32_t(m_aFolders.GetSize());
    for (int32_t k = 0; !changed && k < count; ++k)
    {
        SFolderRecord record;
        record.m_nIndex = k;
        // The counts are equal whenever this loop runs, so k is a valid index into the page's
        // array as well.
        if (GetBackboneData(kMsgFolderAt, this, At(&record)) != 0 || !m_aFolders[k])
            continue;
        changed = !preffilters::SameFolder(record.m_Folder.Reference(), m_aFolders[k]->Reference());
    }
    if (!changed)
        return 0;
    (void)SetBackboneData(kMsgRemoveFolders, this, -1);
    // The host's list was emptied just before, so the folders are added again in page order and
    // the host's list follows that order.
    for (long k = 0; k < m_aFolders.GetSize(); ++k)
        if (m_aFolders[k])
            (void)SetBackboneData(kMsgAddFolder, this, At(m_aFolders[k]));
    AskRestart();
    return 0;
}

// --- The list ---

long CQK3PrefFiltersEntry::UpdateFilterList(long redraw)
{
    // The list widget is missing until LocalSetup has found it; there is then nothing to rebuild.
    if (!m_pList)
        return 0;
    (void)m_pList->RemoveChildren(0);
    for (long k = 0; k < m_aFolders.GetSize(); ++k)
    {
        if (!m_aFolders[k])
            continue;
        CWidget* row = CCoWidget::CreateFromRes(kRowResource, nullptr, nullptr);
        if (!row)
            continue;
        (void)row->SetUserData(0, uint32_t(k));
        (void)row->SetWidth(m_pList->Width(), 0);
        // A non-zero result means the list did not take the row, so it is still owned here and
        // must be deleted.
        if (m_pList->AddChild(row, 0))
        {
            delete row;
            continue;
        }
        // The row's height follows its text: a text bottom of 21 makes the row 28 high.
        if (auto* text = dynamic_cast<CTxWidget*>(row->FindByID(uint32_t(kRowText))))
        {
            (void)text->SetText(m_aFolders[k]->Reference(), 0, 0);
            (void)row->SetHeight(long(text->ClientRect().bottom) + 7, 0);
        }
        if (CWidget* host = row->FindByID(uint32_t(kRowRemove)))
        {
            // Once its setup succeeds, the button is handed to the row as user object 0; if the
            // setup fails it is deleted at once.
            auto* button = new CQK2Button;
            if (button->SetupRoot(host, this, 0, kRowRemove))
                delete button;
            else
                (void)row->SetUserObject(0, button);
        }
    }
    return PositionListContents(redraw);
}

long CQK3PrefFiltersEntry::PositionListContents(long redraw)
{
    if (!m_pList)
        return 0;
    long y = 0;
    // Every row went in front: the last child is the first folder.
    for (long k = m_pList->ChildCount() - 1; k >= 0; --k)
    {
        CWidget* row = m_pList->Child(k);
        (void)row->SetYPos(y, 0);
        // Leaves one unit between rows and none after the last. If the first of two rows ends at
        // 28 the second starts at 29, and if that one ends at 57 the list is 57 high.
        y = long(row->ClientRect().bottom) + (k > 0 ? 1 : 0);
    }
    (void)m_pList->SetHeight(y, 0);
    // Told only after the list has its new height, since the scroll bar works from the size of its
    // content.
    if (m_pScrollBar)
        (void)m_pScrollBar->ContentSizeChanged(0);
    if (redraw)
        Redraw();
    return 0;
}

long CQK3PrefFiltersEntry::IndexForFolderReference(const gCString& reference) const
{
    // Null entries are skipped, but they still count towards the index returned.
    for (long k = 0; k < m_aFolders.GetSize(); ++k)
        if (m_aFolders[k] && preffilters::SameFolder(m_aFolders[k]->Reference(), reference))
            return k;
    return -1;
}

// --- Clicks ---

long CQK3PrefFiltersEntry::HandleLocalButton(CQK2Control* control, int64_t)
{
    if (!control)
        return 0;
    // Returns 2 for the page's own buttons, whether or not their action succeeded, and 0 for other
    // ids.
    switch (control->ID())
    {
    case kAddButton:
        (void)AddChosenFolder();
        return 2;
    case kOptionsButton:
    {
        CQK3UIManagerFace* ui = UI();
        if (CQK3MenuManagerFace* menus = ui ? ui->m_pMenuManager : nullptr)
        {
            CQK3MenuInfo info;
            info.m_nTextListID = kOptionsMenu;
            info.m_nMenuID = kOptionsMenu;
            info.m_pAnchor = control->Root();
            (void)menus->DoPopupMenu(&info, this);
        }
        return 2;
    }
    // The remove buttons of all rows share this id, so the control itself has to tell which row
    // was clicked.
    case kRowRemove:
        (void)RemoveRow(control);
        return 2;
    default:
        return 0;
    }
}

long CQK3PrefFiltersEntry::AddChosenFolder()
{
    auto* folder = new gCFolderRef;
    const long r = gCFileIO::InitFolderRef(*folder);
    // Checked before the folder joins the array; afterwards the search would find the new entry
    // itself.
    if (r == 0 && IndexForFolderReference(folder->Reference()) >= 0)
    {
        delete folder;
        ReportError(18, TableText(kDuplicateText));
        return 18;
    }
    // Reached with a failed choice or a failed Add, and in both cases the folder is still owned
    // here. Result 2 is passed back without a message, and a failed Add returns 5, also without
    // one.
    if (r != 0 || m_aFolders.Add(folder) != 0)
    {
        delete folder;
        if (r != 0 && r != 2)
            ReportError(r, TableText(kDialogFailedText));
        return r ? r : 5;
    }
    return UpdateFilterList(1);
}

long CQK3PrefFiltersEntry::RemoveRow(CQK2Control* button)
{
    CWidget* root = button ? button->Root() : nullptr;
    CWidget* row = root ? root->Parent() : nullptr;
    // The path is taken from the row before anything is removed, as UpdateFilterList destroys the
    // row it is read from.
    const gCString path = preffilters::RowText(row);
    // Runs backwards because RemoveAt moves later entries down; going forwards would skip the
    // entry after a removed one. Each match goes, not just the first, and null entries are cleared
    // out on the way.
    for (long k = m_aFolders.GetSize() - 1; k >= 0; --k)
        if (!m_aFolders[k] || preffilters::SameFolder(m_aFolders[k]->Reference(), path))
        {
            delete m_aFolders[k];
            m_aFolders.RemoveAt(k, 1);
        }
    // The row and its button go here: nothing of them is touched after.
    return UpdateFilterList(1);
}

// Only the scroll bar needs the tint passed on, and it may be missing when the page has no widget
// for it.
long CQK3PrefFiltersEntry::UpdateLocalPanelStyle(CPixel tint)
{
    if (m_pScrollBar)
        (void)m_pScrollBar->UpdateCustomColourItems(tint, 0);
    return 0;
}
