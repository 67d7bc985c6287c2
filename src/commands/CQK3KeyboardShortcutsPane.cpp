/*
 * Runs the frame of the shortcut editor: builds its controls, refills the list before each show,
 * routes clicks and question answers to the editing methods and settles the result on hiding.
 * Edits touch the working copy, so the shortcut manager gets them only when PrepareForHide sees
 * kOKID. m_fChanged links the two hiding steps: PrepareForHide clears it for any other value, and
 * HideAnimationComplete shows the change notice only if it is still set. SetupContents must come
 * first, since it finds the viewport and container the list is laid out in; msgDeleteAllPanels
 * drops both again.
 */
#include "CQK3KeyboardShortcutsPane.h"

#include <cstdio>
#include <string>

#include "CAppBase.h"
#include "CCoWidget.h"
#include "CQK2Control.h"
#include "CQK3MenuInfo.h"
#include "CQK3MenuManagerFace.h"
#include "CQK3PushButton.h"
#include "CQK3ScrollBar.h"
#include "CQK3ScrollBarConstruction.h"
#include "CQK3ShortcutManager.h"
#include "CQK3UIManagerFace.h"
#include "CQK3YesNoDialog.h"
#include "CQK3YesNoDialogSetup.h"
#include "CTestLog.h"
#include "CWidget.h"
#include "MessageIds.h"
#include "gCStringTable.h"

namespace shortcutspane
{
// Without an application or a string table this gives the table's error text, so callers need no
// null check.
gCString Field(uint32_t id, long field)
{
    const gCStringTable* strings = CAppBase::m_pApp ? CAppBase::m_pApp->GetStringTable() : nullptr;
    return strings ? strings->GetString(id, field) : gCStringTable::ErrorText();
}

// Commands and custom data carry one 64-bit value, so a record travels as its address. The address
// is good only while the record lives; for the local setups here that is until the calling method
// returns.
int64_t At(const void* record)
{
    return int64_t(reinterpret_cast<intptr_t>(record));
}
} // namespace shortcutspane

CQK3KeyboardShortcutsPane::CQK3KeyboardShortcutsPane()
{
    m_nContentsResource = kPanelID;
    m_nTitleID = int32_t(kPanelID);
    m_fModal = 1;
    m_fDestroyOnHide = 1;
    m_fTitleMenu = 0;
    m_fResizable = 1;
    m_nMinContentsHeight = int32_t(kMinHeight);
}

// The arrays hold plain pointers, so the working copy and the retired blocks must be deleted by
// hand. The zero arguments keep ClearShortcutArray from bringing rows up to date while the pane is
// being destroyed.
CQK3KeyboardShortcutsPane::~CQK3KeyboardShortcutsPane()
{
    ClearShortcutArray(0, 0);
    DeleteRetiredBlocks();
    m_pScrollBar.reset();
}

// Null without a UI manager, and also when the object registered under the key is of another type.
// Callers must test the result.
CQK3ShortcutManager* CQK3KeyboardShortcutsPane::ShortcutManager() const
{
    CQK3UIManagerFace* ui = UIManager();
    return ui ? dynamic_cast<CQK3ShortcutManager*>(ui->Manager(CQK3ShortcutManager::kManagerKey)) : nullptr;
}

// --- Building ---

long CQK3KeyboardShortcutsPane::SetupContents(int64_t)
{
    CWidget* contents = m_pContents;
    if (!contents)
        return 24;
    if (auto* shaded = dynamic_cast<CCoWidget*>(contents->FindByID(kShadedAreaID)))
        (void)GenerateShadedArea(nullptr, nullptr, 1, shaded);
    m_pListViewport = contents->FindByID(kViewID);
    m_pListContainer = m_pListViewport ? m_pListViewport->FindByID(kListID) : nullptr;
    // A pane without its list still opens, with an error reported and 0 returned. Both pointers
    // are cleared together, so a viewport without a container is never left for later code to use.
    if (!m_pListViewport || !m_pListContainer)
    {
        m_pListViewport = nullptr;
        m_pListContainer = nullptr;
        ReportError(24, shortcutspane::Field(kBrokenPaneText, 0));
        return 0;
    }
    if (CWidget* button = contents->FindByID(kMenuButtonID))
        (void)AddControl(new CQK3PushButton, button, int64_t(kMenuLabel), kMenuButtonID);
    if (CWidget* bar = contents->FindByID(kScrollBarID))
    {
        // The scroll bar needs the viewport and the container, so it is made after both are known.
        // If SetupRoot fails, the unique_ptr deletes the bar and m_pScrollBar stays null.
        CQK3ScrollBarConstruction construction;
        construction.m_pView = m_pListViewport;
        construction.m_pContent = m_pListContainer;
        auto scroll = std::make_unique<CQK3ScrollBar>();
        if (scroll->SetupRoot(bar, this, shortcutspane::At(&construction), kScrollBarID))
            return 24;
        m_pScrollBar = std::move(scroll);
    }
    CQK3UIManagerFace* ui = UIManager();
    (void)UpdatePanelStyle(CPixel(ui ? ui->PanelColour() : 0xFFD3FF4Cu), 0);
    return 0;
}

// --- Showing and hiding ---

long CQK3KeyboardShortcutsPane::PrepareForShow(long, long, int64_t)
{
    (void)UpdateListContents(1);
    // Cleared after the list is filled, because loading the manager's shortcuts is not an edit by
    // the user.
    m_fChanged = 0;
    if (m_pXForm)
    {
        CWidget::CPositioner place;
        place.m_fXCentre = 1;
        place.m_fYCentre = 1;
        (void)m_pXForm->SetRelativePosition(place, CXFormWidget::eMainWindowRoot, 0);
    }
    return 0;
}

long CQK3KeyboardShortcutsPane::DoPostShowOperations()
{
    LogRows();
    return 0;
}

// Writes one line for each place, as name, left, top, width and height in desktop coordinates. A
// row also gives its command slot in hex and its visibility, for example "shortcutrow B2DFA040 1
// 10 50 300 30".
void CQK3KeyboardShortcutsPane::LogRows() const
{
    if (!CTestLog::IsOn() || !m_pListViewport)
        return;
    auto place = [](const char* what, CWidget* widget) {
        gCRect r(0, 0, widget->Width(), widget->Height());
        widget->LocalToDesktop(r);
        char text[96];
        std::snprintf(text, sizeof text, "%s %d %d %d %d", what, int(r.left), int(r.top), int(r.Width()), int(r.Height()));
        return std::string(text);
    };
    std::string lines = place("shortcutview", m_pListViewport);
    // GetControl is not const, hence the cast; nothing is changed through it. A button that was
    // not built is left out of the log.
    for (long id : {long(kMenuButtonID), long(kOKID)})
        if (CQK2Control* control = const_cast<CQK3KeyboardShortcutsPane*>(this)->GetControl(id); control && control->Root())
            lines += "\n" + place(id == kOKID ? "shortcutok" : "shortcutmenu", control->Root());
    lines += "\nshortcutrows " + std::to_string(m_aRows.GetSize());
    for (long k = 0; k < m_aRows.GetSize(); ++k)
    {
        char id[16];
        std::snprintf(id, sizeof id, "%08X", unsigned(m_aRows[k]->GetUserData(kCommandSlot)));
        lines += "\n" + place(("shortcutrow " + std::string(id) + " " + std::to_string(m_aRows[k]->Visible())).c_str(), m_aRows[k]);
    }
    CTestLog::Line(lines.c_str());
}

// The id is handed to Hide as its value, because PrepareForHide tells OK from every other way out
// by that value.
long CQK3KeyboardShortcutsPane::CloseModalPane(long id)
{
    return Hide(0, 1, id);
}

long CQK3KeyboardShortcutsPane::PrepareForHide(long, long, int64_t value)
{
    if (value != kOKID)
    {
        m_fChanged = 0;
        return 0;
    }
    // The manager takes the working copy first and then writes its current shortcuts; in the other
    // order the file would get the old ones.
    if (CQK3ShortcutManager* manager = ShortcutManager())
    {
        (void)manager->ReplaceShortcuts(&m_aEditShortcuts); // only fails without an array
        (void)manager->WriteCurrentShortcuts();             // a failure is reported by the writer
    }
    return 0;
}

// The working copy can go here because PrepareForHide has already handed it on or given it up.
// m_fChanged is still set only after OK, so a cancelled edit ends without a notice.
long CQK3KeyboardShortcutsPane::HideAnimationComplete()
{
    ClearShortcutArray(0, 0);
    DeleteRows();
    if (!m_fChanged)
        return 0;
    m_fChanged = 0;
    CQK3UIManagerFace* ui = UIManager();
    if (!ui)
        return 0;
    // The pane is destroyed next: the notice answers nobody, so that its
    // answer can never reach the freed pane.
    CQK3YesNoDialogSetup setup;
    setup.m_nQuestionID = int32_t(kChangedNotice);
    setup.m_sMessage = shortcutspane::Field(kChangedMessage, 0);
    setup.m_nFirstLabel = int32_t(kOKLabel);
    setup.m_fSingleButton = 1;
    (void)ui->ExecuteCommand(kCmdShowYesNo, shortcutspane::At(&setup), nullptr, 1); // told by the UI manager
    return 0;
}

long CQK3KeyboardShortcutsPane::ProcessContentData(uint32_t message, const void* sender, int64_t value, long)
{
    switch (message)
    {
    case msgYesNoAnswer:
    {
        DeleteRetiredBlocks();
        // The sender is cast unchecked, so this message must come from a yes/no dialog. Only the
        // low 32 bits of the value name the button.
        const auto* dialog = static_cast<const CQK3YesNoDialog*>(sender);
        // Only the first button acts.
        if (!dialog || (value & 0xFFFFFFFF) != 1)
            return 0;
        if (uint32_t(dialog->m_nQuestionID) == kConflictQuestion)
            HandleConflictAnswer(*dialog);
        else if (uint32_t(dialog->m_nQuestionID) == kAssignQuestion)
            HandleAssignAnswer(*dialog);
        return 0;
    }
    case msgDeleteAllPanels:
        // The rows' buttons and the scroll bar reach into the contents,
        // which the frame deletes next.
        DeleteRows();
        m_pScrollBar.reset();
        m_pListContainer = nullptr;
        m_pListViewport = nullptr;
        return 0;
    default:
        return 0;
    }
}

// --- Clicks ---

long CQK3KeyboardShortcutsPane::HandleLocalButtonClick(CQK2Control* control, int64_t value)
{
    if (!control)
        return 0;
    // A click can take away the very block its button sits on, which is then retired instead of
    // deleted. The next click, answer or menu choice is the time to free it.
    DeleteRetiredBlocks();
    CWidget* root = control->Root();
    switch (control->ID())
    {
    // Toggles the group: a collapsed flag of 1 asks for visible 1, a flag of 0 for visible 0.
    case kHeadingRowID:
        if (root)
            (void)SetGroupVisibility(long(root->GetUserData(kGroupSlot)),
                                     root->GetUserData(kCollapsedSlot) ? 1 : 0, 1);
        return 0;
    case kMenuButtonID:
    {
        CQK3MenuManagerFace* menus = MenuManager();
        if (!menus)
            return 0;
        // The choice comes back to this pane through HandlePopupSelection, which knows the menu by
        // kMenuID.
        CQK3MenuInfo info;
        info.m_nTextListID = kMenuID;
        info.m_nMenuID = kMenuID;
        info.m_pAnchor = root;
        (void)menus->DoPopupMenu(&info, this); // a menu that cannot be built is reported there
        return 0;
    }
    case kAddButtonID:
    {
        // The button sits on the row's add widget; the row holds the id.
        CWidget* row = root ? root->Parent() : nullptr;
        if (row && row->GetResourceID() == kCommandRowID)
            (void)SetShortcutKey(long(row->GetUserData(kCommandSlot)), nullptr, nullptr);
        return 0;
    }
    case kBlockButtonID:
    {
        // The button sits on the block, the block in the column and the column in the row, so the
        // row is three parents up. For this button the value is the address of the point clicked.
        CWidget* block = root ? root->Parent() : nullptr;
        CWidget* column = block ? block->Parent() : nullptr;
        CWidget* row = column ? column->Parent() : nullptr;
        const auto* point = reinterpret_cast<const gCPoint*>(intptr_t(value));
        if (!row || !point)
            return 0;
        const long id = long(row->GetUserData(kCommandSlot));
        CShortcutKeyData* record = RecordForBlock(block);
        auto inside = [&](uint32_t area) {
            const CWidget* widget = root->FindByID(area);
            if (!widget)
                return false;
            // The edges count as inside: an area from 10 to 40 takes both x 10 and x 40.
            const gCRect& r = widget->ClientRect();
            return point->x >= r.left && point->x <= r.right && point->y >= r.top && point->y <= r.bottom;
        };
        // Editing is tested first, so it wins where the areas overlap. It also works without a
        // record, and then asks for a new shortcut; removing needs both a real command and a
        // record.
        if (inside(kEditAreaID))
            (void)SetShortcutKey(id, nullptr, record);
        else if (inside(kDeleteAreaID) && uint32_t(id) != CShortcutKeyData::kNoCommand && record)
            (void)RemoveShortcut(id, record, 1);
        return 0;
    }
    default:
        return 0;
    }
}

// --- Style and size ---

long CQK3KeyboardShortcutsPane::ContentsResized()
{
    // There is no scroll bar before SetupContents has made it or after msgDeleteAllPanels has
    // dropped it.
    if (m_pScrollBar)
        (void)m_pScrollBar->UpdateForSizeChange(0);
    return 0;
}

long CQK3KeyboardShortcutsPane::UpdateLocalPanelStyle(CPixel colour)
{
    if (m_pScrollBar)
        (void)m_pScrollBar->UpdateCustomColourItems(colour, 0);
    return 0;
}
