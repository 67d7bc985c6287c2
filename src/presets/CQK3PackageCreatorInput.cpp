// The creator pane's set-up, showing and hiding, and what reaches it from
// the user: clicks, prompt replies, answers and drops.
#include <algorithm>
#include <memory>

#include "CAppBase.h"
#include "CImWidget.h"
#include "CImage.h"
#include "CQK2Button.h"
#include "CQK3DropManager.h"
#include "CQK3DropManagerEvent.h"
#include "CQK3MenuInfo.h"
#include "CQK3MenuManagerFace.h"
#include "CQK3PackageCreator.h"
#include "CQK3PromptPane.h"
#include "CQK3PushButton.h"
#include "CQK3ScrollBar.h"
#include "CQK3ScrollBarConstruction.h"
#include "CQK3StringPromptSetup.h"
#include "CQtWindow.h"
#include "CQK3UIManagerFace.h"
#include "CTxWidget.h"
#include "MessageIds.h"
#include "PresetSupport.h"
#include "gCFRef.h"
#include "gCFile.h"
#include "gCImageIO.h"

namespace
{
// Gives null both when there is no current UI manager and when what it returns for the key is not
// a CQK3DropManager, so callers need a single null test.
CQK3DropManager* PackageCreatorDrops()
{
    CQK3UIManagerFace* ui = CQK3UIManagerFace::Current();
    return ui ? dynamic_cast<CQK3DropManager*>(ui->Manager(CQK3DropManagerFace::kManagerKey))
              : nullptr;
}
} // namespace

// Opens a prompt whose reply comes back to this pane later, as msgPromptAccepted in
// ProcessContentData. What the reply must know travels with the prompt as custom data: the field
// under kFieldKey in every case, extra under kTypeKey when adding or renaming a group, and tool
// under kToolKey when adding one. Without a UI manager it returns 0 and nothing is asked.
long CQK3PackageCreator::Prompt(long command, const gCString& text, uint32_t label, int32_t field,
                                int64_t extra, int64_t tool)
{
    CQK3UIManagerFace* ui = UIManager();
    if (!ui)
        return 0;
    const gCPoint at = CAppBase::m_pApp ? CAppBase::m_pApp->CursorLoc() : gCPoint();
    CQK3StringPromptSetup setup(int32_t(label), at, text, CQK3StringPromptSetup::kAnyText,
                                gCString(), 0, 0);
    // Only the multi-line prompt gets this length limit; the other commands keep what the setup
    // was constructed with.
    if (command == kShowMLStringPrompt)
        setup.m_nMaximumLength = int32_t(kLongestComment);
    (void)setup.m_aCustomData.Add(CQK3StringPromptCustomData(kFieldKey, field));
    // extra has two meanings under the same key: the group type for kAddGroupID, and the address
    // of the header row for kRenameID. The reply handler picks the reading by the field value, so
    // the two sides must change together.
    if (field == kAddGroupID || field == kRenameID)
        (void)setup.m_aCustomData.Add(CQK3StringPromptCustomData(kTypeKey, extra));
    if (field == kAddGroupID)
        (void)setup.m_aCustomData.Add(CQK3StringPromptCustomData(kToolKey, tool));
    return ui->ExecuteCommand(command, presets::At(&setup), this, 1);
}

// Finds the list widgets, builds the scroll bar and buttons, then puts the pane in its empty
// state. A missing list container, view or content widget, or a scroll bar that fails its set-up,
// ends it with 24; a missing button or placeholder is merely passed over.
long CQK3PackageCreator::SetupContents(int64_t)
{
    CWidget* root = m_pContents ? m_pContents : m_pRoot;
    CWidget* container = root ? root->FindByID(uint32_t(kListContainerID)) : nullptr;
    m_pListView = container ? container->FindByID(uint32_t(kListViewID)) : nullptr;
    m_pListContent = m_pListView ? m_pListView->FindByID(uint32_t(kListContentID)) : nullptr;
    // Passing this test also proves that root and container are not null, because each lookup
    // depends on the one before; the code below uses both without testing them again.
    if (!m_pListContent)
        return 24;
    if (CWidget* host = container->FindByID(uint32_t(kScrollBarID)))
    {
        CQK3ScrollBarConstruction construction;
        construction.m_pView = m_pListView;
        construction.m_pContent = m_pListContent;
        // The smart pointer deletes the scroll bar if SetupRoot fails. It is released to
        // m_pScrollBar only after success, so that member never points at a half-built bar, and
        // from then on the pane must delete it, as it does on msgDeleteAllPanels.
        auto made = std::make_unique<CQK3ScrollBar>();
        if (made->SetupRoot(host, this, presets::At(&construction), kScrollBarID))
            return 24;
        m_pScrollBar = made.release();
    }
    if (auto* create = dynamic_cast<CQK3PushButton*>(GetControl(kOKID)))
    {
        (void)create->SetText(presets::TableText(kCreateText), 0);
        // Packages are not written by this version: the button says so
        // rather than pretend.
        (void)create->SetActive(0, 1, 0);
        create->SetTipString(presets::TableText(kCreateTipText));
    }
    if (auto* close = dynamic_cast<CQK3PushButton*>(GetControl(kCancelID)))
        (void)close->SetText(presets::TableText(kCloseText), 0);
    for (int32_t id : {kPreviewID, kNameID, kAuthorID, kCommentBlockID})
        if (CWidget* widget = root->FindByID(uint32_t(id)))
            (void)AddControl(new CQK2Button, widget, 0, id);
    if (CWidget* widget = root->FindByID(uint32_t(kAddGroupID)))
        if (auto* button = static_cast<CQK3PushButton*>(
                AddControl(new CQK3PushButton, widget, 0, kAddGroupID)))
            (void)button->SetText(presets::TableText(kAddGroupText), 0);
    if (CWidget* widget = root->FindByID(uint32_t(kPaneMenuButtonID)))
        if (auto* button = static_cast<CQK3PushButton*>(
                AddControl(new CQK3PushButton, widget, 0, kPaneMenuButtonID)))
            (void)button->SetText(presets::TableText(kMenuArrowText), 0);
    if (auto* placeholder = dynamic_cast<CTxWidget*>(root->FindByID(uint32_t(kCommentPlaceholderID))))
        (void)placeholder->SetText(presets::TableText(kCommentPlaceholder), 1, 0);
    (void)m_pListContent->SetHeight(0, 0);
    EmptyPreview();
    (void)SetName(gCString(), 1, 0);
    (void)SetAuthor(gCString(), 1, 0);
    (void)SetComment(gCString(), 1, 0);
    // Cleared after the setters above, so that filling in the empty values cannot leave a fresh
    // pane counted as modified. DisabledPaneMenuEntries reads this flag to decide whether the
    // template can be saved.
    m_fModified = 0;
    return 0;
}

// Stacks the title, comment and button blocks under the preview and puts the list container below
// them. For example, a visible preview at 10 with height 100 gives y = 110; a title block 40 high
// goes there, and the comment block starts at 150. Hidden or absent blocks are skipped and leave
// no gap.
long CQK3PackageCreator::SetContentBlockSizes(long redraw)
{
    CWidget* root = m_pContents;
    if (!root)
        return 0;
    CWidget* preview = root->FindByID(uint32_t(kPreviewID));
    long y = preview && preview->Visible()
                 ? long(preview->Positioner()->m_rY) + preview->Height()
                 : 0;
    for (int32_t id : {kTitleBlockID, kCommentBlockID, kButtonBlockID})
    {
        CWidget* block = root->FindByID(uint32_t(id));
        if (!block || !block->Visible())
            continue;
        if (id == kCommentBlockID)
        {
            // With comment text the block ends 7 below the text widget: a widget at 25 with height
            // 40 gives 25 + 40 + 7 = 72. With no text, or no such widget, the height is 30. The
            // size is set before y is advanced, since the next block's place depends on the new
            // height.
            CWidget* comment = block->FindByID(uint32_t(kCommentID));
            const long height = !m_csComment.IsEmpty() && comment
                                    ? long(comment->Positioner()->m_rY) + comment->Height() + 7
                                    : 30;
            (void)block->SetSize(block->Width(), int32_t(height), 0);
        }
        block->Positioner()->m_rY = float(y);
        (void)block->RecalcSizePosition(0);
        y += block->Height();
    }
    if (CWidget* container = root->FindByID(uint32_t(kListContainerID)))
    {
        container->Positioner()->m_rY = float(y);
        (void)container->RecalcSizePosition(0);
    }
    // Updated only after the container has its new place, because the blocks above it decide where
    // the list begins.
    if (m_pScrollBar)
        (void)m_pScrollBar->UpdateForSizeChange(0);
    if (redraw && m_pRoot)
        (void)m_pRoot->InvalidateTotal(1);
    return 0;
}

// Subscribes the pane for drops each time it is about to show; PrepareForHide undoes this, and the
// two must stay paired. The list rows are positioned last and that result is returned.
long CQK3PackageCreator::PrepareForShow(long, long, int64_t)
{
    if (CQK3DropManager* drops = PackageCreatorDrops())
        (void)drops->SubscribeDropTarget(this); // without it files come only by browsing
    // Files dropped on the pane's own window reach the drop manager only
    // when that window takes drops.
    if (auto* window = dynamic_cast<CQtWindow*>(PaneWindow()))
        window->AcceptFileDrops(1);
    (void)ResetAnimations();
    (void)SetUIData(msgPlaySound, this, 2);
    return PositionListContents(0, 0);
}

// Ends the subscription made in PrepareForShow. With no drop manager there is nothing to undo, and
// hiding still succeeds.
long CQK3PackageCreator::PrepareForHide(long, long, int64_t)
{
    if (CQK3DropManager* drops = PackageCreatorDrops())
        (void)drops->UnsubscribeDropTarget(this);
    return 0;
}

long CQK3PackageCreator::ResetAnimations()
{
    CQK2Control::ResetAnimationsOf(m_aControls);
    return 0;
}

long CQK3PackageCreator::ContentsResized()
{
    if (m_pScrollBar)
        (void)m_pScrollBar->UpdateForSizeChange(1);
    return 0;
}

// The create button's ID returns before the template question, so only the other ways of closing
// lead to AskToSaveTemplate, whose result becomes this method's result.
long CQK3PackageCreator::CloseModalPane(long buttonID)
{
    if (buttonID == kOKID)
        return 0; // nothing is written by this version
    return AskToSaveTemplate();
}

// Turns a click into an action by the control's ID, after finding the list row the control sits
// in. Name, author and comment clicks pass an empty text with 0 as second argument, whereas an
// accepted prompt passes its text with 1.
long CQK3PackageCreator::HandleLocalButtonClick(CQK2Control* control, int64_t)
{
    if (!control)
        return 0;
    // Climbs from the control's widget to the nearest header or file row. Controls outside the
    // list reach the top and leave row null, which is why the row cases below test it.
    CWidget* row = control->Root();
    while (row && row->GetResourceID() != kHeaderRowID && row->GetResourceID() != kFileRowID)
        row = row->Parent();
    switch (control->ID())
    {
    case kNameID:
        return SetName(gCString(), 0, 1);
    case kAuthorID:
        return SetAuthor(gCString(), 0, 1);
    case kCommentBlockID:
        return SetComment(gCString(), 0, 1);
    case kHeaderRowID:
        // The stored collapsed value is passed as the wanted visibility, which makes the click a
        // toggle: a collapsed group holds 1 and is shown, an open one holds 0 and is hidden.
        // Expand All and Collapse All use the same 1 and 0.
        return row ? SetGroupVisibility(GroupNumber(row),
                                        long(row->GetUserData(valueCollapsed)), 1)
                   : 0;
    case kRemoveID:
        if (!row)
            return 0;
        // The same remove ID serves both kinds of row: on a header it takes out the whole group,
        // on a file row just that file.
        return IsHeader(row) ? RemoveGroup(GroupNumber(row), 1) : RemoveFile(row, 1);
    case kRenameID:
        return row ? SetGroupName(row, gCString(), 0, 1) : 0;
    case kAddFileID:
        return row && IsHeader(row) ? DoFilePopupForGroup(row) : 0;
    case kPreviewID:
        return SetPreview(1, nullptr);
    case kAddGroupID:
    case kPaneMenuButtonID:
    {
        CQK3MenuManagerFace* menus = MenuManager();
        if (!menus)
            return 0;
        // The one ID names both the text list and the menu, and HandlePopupSelection later
        // switches on it to tell the group type menu from the pane menu.
        const int32_t menu = control->ID() == kAddGroupID ? kGroupTypeMenuID : kPaneMenuID;
        CQK3MenuInfo info;
        info.m_nTextListID = menu;
        info.m_nMenuID = menu;
        info.m_pAnchor = control->Root();
        info.m_nPlacement = 6;
        if (menu == kPaneMenuID)
            info.m_aDisabled = DisabledPaneMenuEntries();
        return menus->DoPopupMenu(&info, this);
    }
    default:
        return 0;
    }
}

// Receives messages whose data and value change meaning with the code. Accepted prompts return 2,
// even when the field is unknown or the text leads to no change; a prompt without text or field
// data returns 0.
long CQK3PackageCreator::ProcessContentData(uint32_t code, const void* data, int64_t value, long)
{
    switch (code)
    {
    case msgDeleteAllPanels:
        // The frame lets go of its contents next: the rows' buttons and the
        // scroll bar go first.
        DeleteRowButtons();
        m_aRows.RemoveAll();
        // Deleted and nulled together, since ContentsResized and SetContentBlockSizes test this
        // pointer and may still be called afterwards.
        delete m_pScrollBar;
        m_pScrollBar = nullptr;
        m_pListView = m_pListContent = nullptr;
        return 0;
    case msgYesNoAnswer:
        return HandleQuestionAnswer(data, value);
    case msgPromptAccepted:
    {
        // For this message data is the prompt pane and value holds the address of the entered
        // text. The text is only borrowed for the duration of the call.
        const auto* prompt = static_cast<const CQK3PromptPane*>(data);
        const auto* text = reinterpret_cast<const gCString*>(intptr_t(value));
        const CQK3StringPromptCustomData* field = prompt ? prompt->GetCustomData(kFieldKey) : nullptr;
        if (!text || !field)
            return 0;
        const CQK3StringPromptCustomData* extra = prompt->GetCustomData(kTypeKey);
        const CQK3StringPromptCustomData* tool = prompt->GetCustomData(kToolKey);
        switch (field->m_nValue)
        {
        case kNameID:
            (void)SetName(*text, 1, 1);
            break;
        case kAuthorID:
            (void)SetAuthor(*text, 1, 1);
            break;
        // The comment's prompt is matched by kCommentID, although the click that starts it comes
        // from kCommentBlockID.
        case kCommentID:
            (void)SetComment(*text, 1, 1);
            break;
        case kAddGroupID:
            // A new group needs its type, its tool entry and a name; an empty name adds nothing.
            // The tool entry is present even for groups without a tool, where it carries -1.
            if (extra && tool && !text->IsEmpty())
                (void)AddGroup(long(extra->m_nValue), *text, 1, long(tool->m_nValue));
            break;
        case kRenameID:
            if (extra)
            {
                // The row must still be one of the pane's.
                auto* header = reinterpret_cast<CWidget*>(intptr_t(extra->m_nValue));
                // The prompt kept only an address, and the row may have been deleted while it was
                // open. The address is compared with the current rows first, and IsHeader runs
                // only on a match, so a stale pointer is not followed.
                for (long k = 0; k < m_aRows.GetSize(); ++k)
                    if (m_aRows[k] == header && IsHeader(header))
                    {
                        (void)SetGroupName(header, *text, 1, 1);
                        break;
                    }
            }
            break;
        default:
            break;
        }
        return 2;
    }
    case msgDropFiles:
        if (auto* event = reinterpret_cast<CQK3DropManagerEvent*>(intptr_t(value)))
            (void)HandleFilesDropped(*event);
        return 0;
    default:
        return 0;
    }
}

// Returns 0 for a drop that is not this pane's and 1 once it has claimed it, even if the files
// then prove unusable. A drop on the preview loads an image; a drop on a list row adds files to
// that row's group.
long CQK3PackageCreator::HandleFilesDropped(CQK3DropManagerEvent& event)
{
    if (!event.m_pFiles || event.m_pFiles->GetSize() < 1 || !event.m_pWidget || !m_pRoot)
        return 0;
    CWidget* widget = event.m_pWidget;
    bool inside = false;
    // Walks up the parents to see whether the drop landed inside this pane. The search stops at
    // the first match with m_pRoot.
    for (CWidget* w = widget; w && !inside; w = w->Parent())
        inside = w == m_pRoot;
    if (!inside)
        return 0;
    // Set before any file is looked at, so the drop is marked as this pane's even when the image
    // cannot be read or no row is hit.
    event.m_pHandler = this;
    if (widget->GetResourceID() == kPreviewID)
    {
        // Only the first dropped file can become the preview. One that cannot be opened or is not
        // an image is ignored without a message, while an image that fails during reading is
        // reported.
        gCFRef* first = (*event.m_pFiles)[0];
        gCFile stream;
        if (!first || stream.Open(first, 1) != 0 || !gCImageIO::IsImage(stream))
            return 1;
        CImage image;
        if (long r = gCImageIO::ReadImage(stream, &image))
        {
            presets::Report(r, kImageNotReadText);
            return 1;
        }
        (void)SetPreview(1, &image); // its failures are reported there
        return 1;
    }
    // The row under the pointer, from the row itself or one of its parts.
    CWidget* row = widget;
    while (row && row->GetResourceID() != kHeaderRowID && row->GetResourceID() != kFileRowID)
        row = row->Parent();
    if (!row)
        return 1;
    // A file row leads to its header through the group number, so dropping on a header or on one
    // of its files adds to the same group.
    CWidget* header = GetGroup(GroupNumber(row));
    if (!header)
        return 1;
    gCArray<gCString> paths;
    // Null entries are skipped, and the whole list is handed over in one call rather than file by
    // file.
    for (long k = 0; k < event.m_pFiles->GetSize(); ++k)
        if (gCFRef* file = (*event.m_pFiles)[k])
            (void)paths.Add(file->FileReference());
    (void)DropFilesToGroup(header, paths);
    return 1;
}
