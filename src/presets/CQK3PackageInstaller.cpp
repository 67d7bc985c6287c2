/*
 * Shows what a package holds in a modal panel: a header row for each listed group, with a row for
 * each listed file below it, all with tick boxes. SetupContents finds the list widgets and makes
 * the scroll bar, and PrepareForShow then reads the package, stacks the text blocks and builds the
 * rows. Each row carries its group and file index and its tick in its widget's user data, which
 * toggling, collapsing and the status line work from. The rows' indices refer to the current
 * package, so rows and package have to be replaced together. DoInstall installs nothing.
 */
#include "CQK3PackageInstaller.h"

#include <algorithm>
#include <memory>

#include "CCoWidget.h"
#include "CImWidget.h"
#include "CImage.h"
#include "CMaskWidget.h"
#include "CQK2Button.h"
#include "CQK3PackageFile.h"
#include "CQK3PackageFileGroup.h"
#include "CQK3PackageFileGroupData.h"
#include "CQK3PushButton.h"
#include "CQK3ScrollBar.h"
#include "CQK3ScrollBarConstruction.h"
#include "CQK3UIManagerFace.h"
#include "CStretcher.h"
#include "CTxWidget.h"
#include "MessageIds.h"
#include "PresetSupport.h"
#include "gCFRef.h"

namespace
{
// Null for a missing holder, an unknown id or a widget that is no text; the two setters below
// accept that null, so lookups can be passed on unchecked.
CTxWidget* PackageInstallerText(CWidget* holder, int32_t id)
{
    return holder ? dynamic_cast<CTxWidget*>(holder->FindByID(uint32_t(id))) : nullptr;
}

// Shows the image of the list at the index on an image or mask widget.
void PackageInstallerPicture(CWidget* widget, long index)
{
    // A null widget fails both casts and nothing happens, so callers hand over the result of
    // FindByID as it is.
    if (auto* mask = dynamic_cast<CMaskWidget*>(widget))
        (void)mask->SetImage(index, 0, 0);
    else if (auto* image = dynamic_cast<CImWidget*>(widget))
        (void)image->SetImage(index, 0, 0);
}

// Sets a one-line text, the widget sized around it (a text widget without
// a size shows nothing).
long PackageInstallerSetLine(CTxWidget* text, const gCString& value, long redraw)
{
    if (!text)
        return 0;
    (void)text->SetAutoSizeImage(1);
    // Auto-sizing is on only while the text is set, so later size changes of the widget are not
    // governed by it.
    const long r = text->SetText(value, 1, redraw);
    (void)text->SetAutoSizeImage(0);
    return r;
}

// Sets the text and makes it as high as it needs at its width.
void PackageInstallerFitText(CTxWidget* text, const gCString& value)
{
    if (!text)
        return;
    // The width is read before auto-sizing and put back afterwards, so that only the height
    // follows the text. It is kept at 1 or more.
    const long width = text->Width();
    (void)text->SetAutoSizeImage(1);
    (void)text->SetText(value, 1, 0);
    (void)text->SetAutoSizeImage(0);
    (void)text->SetSize(std::max(1L, width), text->Height(), 0);
}
} // namespace

CQK3PackageInstaller::CQK3PackageInstaller()
{
    m_nContentsResource = kPanelID;
    m_fModal = 1;
    m_fResizable = 1;
}

CQK3PackageInstaller::~CQK3PackageInstaller()
{
    // The rows go first, with the buttons that were set up with this installer as their target.
    // The scroll bar is deleted by hand because SetupContents released it from its unique_ptr.
    DeleteListChildren();
    delete m_pPackage;
    m_pPackage = nullptr;
    delete m_pScrollBar;
    m_pScrollBar = nullptr;
    m_aRows.RemoveAll();
}

// --- Rows ---

bool CQK3PackageInstaller::IsHeader(const CWidget* row)
{
    // The kind is 1 for a group header and 0 for a file row; a null row is no header.
    return row && row->GetUserData(valueKind) == 1;
}

long CQK3PackageInstaller::RowGroup(const CWidget* row)
{
    return row ? long(int32_t(row->GetUserData(valueGroup))) : -1;
}

// User data is unsigned, so a header's file index of -1 is stored as 0xFFFFFFFF. The step through
// int32_t turns it back into -1, where a plain widening to a 64-bit long could give 4294967295.
long CQK3PackageInstaller::RowFile(const CWidget* row)
{
    return row ? long(int32_t(row->GetUserData(valueFile))) : -1;
}

long CQK3PackageInstaller::RowInstall(const CWidget* row)
{
    return row ? long(row->GetUserData(valueInstall)) : 0;
}

// Slot 0 holds a header's row button and slot 1 the tick button of a header or file row, hence the
// two slots tried for each child.
void CQK3PackageInstaller::DeleteListChildren()
{
    // The buttons let go of their widgets while those are still there.
    for (long k = 0; m_pListContent && k < m_pListContent->ChildCount(); ++k)
        if (CWidget* child = m_pListContent->Child(k))
            for (uint32_t object = 0; object < 2; ++object)
                (void)child->DestroyUserObjectAt(object); // an empty slot is nothing to delete
    if (m_pListContent)
        (void)m_pListContent->RemoveChildren(0);
    // m_aRows points at the widgets just removed, so it has to be emptied with them.
    m_aRows.RemoveAll();
}

// Stores the tick and shows the matching picture. Going through here keeps the two in step; the
// status line is left to the caller.
void CQK3PackageInstaller::SetRowInstall(CWidget* row, long state)
{
    (void)row->SetUserData(valueInstall, state ? 1u : 0u);
    PackageInstallerPicture(row->FindByID(uint32_t(kTickImageID)), state ? 1 : 0);
}

// Visibility is not tested, so the files of a collapsed group count as well.
long CQK3PackageInstaller::FileRowCount() const
{
    long count = 0;
    for (long k = 0; k < m_aRows.GetSize(); ++k)
        if (m_aRows[k] && !IsHeader(m_aRows[k]))
            ++count;
    return count;
}

// Header ticks are not counted, so the number can be set against FileRowCount in the status text.
long CQK3PackageInstaller::TickedFileCount() const
{
    long count = 0;
    for (long k = 0; k < m_aRows.GetSize(); ++k)
        if (m_aRows[k] && !IsHeader(m_aRows[k]) && RowInstall(m_aRows[k]))
            ++count;
    return count;
}

// --- Set-up and showing ---

long CQK3PackageInstaller::SetupContents(int64_t)
{
    CWidget* root = m_pContents ? m_pContents : m_pRoot;
    if (auto* install = dynamic_cast<CQK3PushButton*>(GetControl(kOKID)))
    {
        (void)install->SetText(presets::TableText(kInstallText), 0);
        // Packages are not installed by this version: the button says so
        // rather than pretend.
        (void)install->SetActive(0, 1, 0);
        install->SetTipString(presets::TableText(kInstallTipText));
    }
    if (auto* close = dynamic_cast<CQK3PushButton*>(GetControl(kCancelID)))
        (void)close->SetText(presets::TableText(kCloseText), 0);
    // Each widget is looked up inside the one before, and a missing one leaves null for the rest.
    // Without a list content and a scroll bar host the panel cannot work, hence the 24 below.
    CWidget* container = root ? root->FindByID(uint32_t(kListContainerID)) : nullptr;
    m_pListView = container ? container->FindByID(uint32_t(kListViewID)) : nullptr;
    m_pListContent = m_pListView ? m_pListView->FindByID(uint32_t(kListContentID)) : nullptr;
    CWidget* host = container ? container->FindByID(uint32_t(kScrollBarID)) : nullptr;
    if (!m_pListContent || !host)
        return 24;
    CQK3ScrollBarConstruction construction;
    construction.m_pView = m_pListView;
    construction.m_pContent = m_pListContent;
    // The unique_ptr deletes the bar if SetupRoot fails; only a bar that is set up becomes
    // m_pScrollBar. `construction` is a local, so its address is good only until this function
    // returns.
    auto made = std::make_unique<CQK3ScrollBar>();
    if (made->SetupRoot(host, this, presets::At(&construction), kScrollBarID))
        return 24;
    m_pScrollBar = made.release();
    (void)m_pListContent->SetHeight(0, 0);
    // `root` needs no test here: the list content was found through it.
    if (CWidget* menu = root->FindByID(uint32_t(kMenuButtonID)))
        if (auto* button = static_cast<CQK3PushButton*>(
                AddControl(new CQK3PushButton, menu, 0, kMenuButtonID)))
            (void)button->SetText(presets::TableText(kMenuArrowText), 0);
    CQK3UIManagerFace* ui = UIManager();
    (void)UpdatePanelStyle(CPixel(ui ? ui->PanelColour() : 0xFFD3FF4Cu), 0);
    return 0;
}

long CQK3PackageInstaller::PrepareForShow(long, long, int64_t value)
{
    CWidget* root = m_pContents ? m_pContents : m_pRoot;
    if (!root || !root->FindByID(uint32_t(kListContainerID)))
        return 24;
    // State left from an earlier showing is cleared before the new package is read.
    m_nUIState = stateChoosing;
    m_fBlocked = 0;
    // The rows hold indices into the old package, so they go before it does.
    DeleteListChildren();
    delete m_pPackage;
    m_pPackage = new CQK3PackageFile;
    // Without this target, CQK3PackageFile::ProcessData ignores the answer to its install
    // question.
    m_pPackage->m_pInstallerTarget = this;
    // `value` carries the address of the package's file reference; a null one is treated like a
    // failed read.
    const auto* reference = reinterpret_cast<const gCFRef*>(intptr_t(value));
    const long read = reference ? m_pPackage->ReadPackageFile(*reference) : 6;
    // A package that cannot be read still gives 0 here. The null m_pPackage is the sign by which
    // DoPostShowOperations hides the panel again.
    if (read)
    {
        delete m_pPackage;
        m_pPackage = nullptr;
        if (CWidget* hidden = root->FindByID(uint32_t(kUnreadableHiddenID)))
            (void)hidden->SetVisibility(0, 0);
        UpdateInstallButton();
        presets::Report(24, kNotReadText);
        return 0;
    }
    // A package of a newer version is kept, so its name, author and comment are still shown, but
    // m_fBlocked keeps its groups out of the list.
    if (m_pPackage->Version() > CQK3PackageFile::kNewVersion)
    {
        m_fBlocked = 1;
        presets::Report(6, kTooNewText);
    }
    // The blocks come first: StackBlocks finds the status widget that UpdateListContents then
    // writes the counts to.
    StackBlocks();
    (void)UpdateListContents(0);
    UpdateInstallButton();
    (void)ResetAnimations();
    (void)SetUIData(msgPlaySound, this, 2);
    return 0;
}

void CQK3PackageInstaller::UpdateInstallButton()
{
    // Nothing is installed by this version, whatever the package: the
    // button stays inactive while there is something to choose.
    if (CQK2Control* install = GetControl(kOKID))
        (void)install->SetActive(m_nUIState == stateDone ? 1 : 0, 1, 0);
}

// Lays the blocks out from top to bottom. `y` is the lower edge of the last block shown, and a
// hidden one leaves it alone: a preview at 10 with height 100 puts the title at 110, and a title
// 40 high puts the next block at 150.
void CQK3PackageInstaller::StackBlocks()
{
    CWidget* root = m_pContents ? m_pContents : m_pRoot;
    if (!root || !m_pPackage)
        return;
    long y = 0;
    if (auto* preview = dynamic_cast<CImWidget*>(root->FindByID(uint32_t(kPreviewID))))
    {
        CImage* source = m_pPackage->Preview();
        bool shown = source && source->HasPixels() && preview->Width() > 0 && preview->Height() > 0;
        if (shown)
        {
            // The widget's image is reused when it already has the widget's size, and replaced
            // otherwise.
            CImage* target = preview->Image();
            if (!target || target->GetWidth() != preview->Width() ||
                target->GetHeight() != preview->Height())
            {
                // The new image passes to the widget only when SetImage gives 0. In the other
                // cases it is deleted here, and `target` is then whatever image the widget has.
                auto* made = new CImage(preview->Width(), preview->Height());
                if (!made->HasPixels() || preview->SetImage(made, 0, 0))
                    delete made;
                target = preview->Image();
            }
            // A preview that cannot be scaled is hidden and takes no room, as if the package had
            // none.
            shown = target && target->HasPixels() && CStretcher::StretchBlit(target, source, 1) == 0;
        }
        (void)preview->SetVisibility(shown ? 1 : 0, 0);
        if (shown)
        {
            (void)preview->InvalidateTotal(0);
            y = long(preview->Positioner()->m_rY) + preview->Height();
        }
    }
    if (CWidget* block = root->FindByID(uint32_t(kTitleBlockID)))
    {
        block->Positioner()->m_rY = float(y);
        (void)block->RecalcSizePosition(0);
        (void)PackageInstallerSetLine(PackageInstallerText(block, kNameID),
                                      m_pPackage->m_csName.IsEmpty()
                                          ? presets::TableText(kNoNameText)
                                          : m_pPackage->m_csName,
                                      0);
        (void)PackageInstallerSetLine(PackageInstallerText(block, kAuthorID),
                                      presets::Field(kAuthorText, 0) +
                                          (m_pPackage->m_csAuthor.IsEmpty()
                                               ? presets::Field(kAuthorText, 1)
                                               : m_pPackage->m_csAuthor),
                                      0);
        // The edge is read back from the positioner after RecalcSizePosition, so the next block
        // follows the place this one really got.
        y = long(block->Positioner()->m_rY) + block->Height();
    }
    if (CWidget* block = root->FindByID(uint32_t(kCommentBlockID)))
    {
        CTxWidget* comment = PackageInstallerText(block, kCommentID);
        // Without a comment the block is hidden and `y` stays, so the status block moves up into
        // its place.
        if (!m_pPackage->m_csComment.IsEmpty() && comment)
        {
            (void)block->SetVisibility(1, 0);
            // The text is fitted first because the block's height is made from it: a text at 8
            // that needs 50 gives 58 plus kLineMargin.
            PackageInstallerFitText(comment, m_pPackage->m_csComment);
            (void)block->SetHeight(long(comment->Positioner()->m_rY) + comment->Height() +
                                       kLineMargin,
                                   0);
            block->Positioner()->m_rY = float(y);
            (void)block->RecalcSizePosition(0);
            y = long(block->Positioner()->m_rY) + block->Height();
        }
        else
            (void)block->SetVisibility(0, 0);
    }
    if (CWidget* block = root->FindByID(uint32_t(kStatusBlockID)))
    {
        // Kept in a member because UpdateProgressItem writes to it whenever ticks change.
        m_pStatusText = block->FindByID(uint32_t(kStatusID));
        if (m_pStatusText)
        {
            (void)block->SetVisibility(1, 0);
            block->Positioner()->m_rY = float(y);
            (void)block->RecalcSizePosition(0);
            y = long(block->Positioner()->m_rY) + block->Height();
        }
        else
            (void)block->SetVisibility(0, 0);
    }
    if (CWidget* container = root->FindByID(uint32_t(kListContainerID)))
    {
        container->Positioner()->m_rY = float(y);
        (void)container->RecalcSizePosition(0);
    }
    // The list container has just been moved, so the bar has to work out its range again.
    if (m_pScrollBar)
        (void)m_pScrollBar->UpdateForSizeChange(0);
}

long CQK3PackageInstaller::DoPostShowOperations()
{
    // PrepareForShow gives 0 even when no package could be read, so such a panel is taken down
    // here.
    if (!m_pPackage)
        return Hide(0, 1, 0);
    return 0;
}

long CQK3PackageInstaller::ResetAnimations()
{
    CQK2Control::ResetAnimationsOf(m_aControls);
    return 0;
}

long CQK3PackageInstaller::ContentsResized()
{
    // The bar is null until SetupContents has made it; a resize before that has nothing to update.
    if (m_pScrollBar)
        (void)m_pScrollBar->UpdateForSizeChange(1);
    return 0;
}

long CQK3PackageInstaller::UpdateLocalPanelStyle(CPixel colour)
{
    if (m_pScrollBar)
        (void)m_pScrollBar->UpdateCustomColourItems(colour, 0);
    return 0;
}

// --- The install list ---

long CQK3PackageInstaller::UpdateListContents(long redraw)
{
    if (!m_pPackage || !m_pListView || !m_pListContent)
        return 0;
    // The list is built anew each time, so ticks and collapsed groups are lost: every row starts
    // ticked and every group open.
    DeleteListChildren();
    // A blocked package shows an empty list of height 0 with the scroll position back at the top,
    // and the status line counts no files.
    if (m_fBlocked)
    {
        (void)m_pListContent->SetYPos(0, 0);
        (void)m_pListContent->SetHeight(0, 0);
        if (m_pScrollBar)
            (void)m_pScrollBar->UpdateForSizeChange(0);
        (void)UpdateProgressItem(0);
        return 0;
    }
    for (long g = 0; g < m_pPackage->GroupCount(); ++g)
    {
        const CQK3PackageFileGroup* group = m_pPackage->Group(g);
        // A group without files gets no header, yet `g` still counts it. If group 1 of three is
        // empty, the headers carry 0 and 2, which stay valid indices for m_pPackage->Group.
        if (!group || group->FileCount() < 1)
            continue;
        CWidget* header = CCoWidget::CreateFromRes(kHeaderRowID, nullptr, nullptr);
        if (!header)
            continue;
        (void)header->SetUserData(valueKind, 1);
        (void)header->SetUserData(valueGroup, uint32_t(g));
        (void)header->SetUserData(valueFile, uint32_t(-1));
        (void)header->SetUserData(valueCollapsed, 0);
        SetRowInstall(header, 1);
        // Picture 1 is the open state, matching the valueCollapsed of 0 stored above;
        // SetGroupVisibility keeps the same pairing.
        PackageInstallerPicture(header->FindByID(uint32_t(kDisclosureID)), 1);
        (void)PackageInstallerSetLine(PackageInstallerText(header, kTitleID),
                                      CQK3PackageFileGroup::FormattedGroupName(
                                          group->m_nType, group->m_nToolCommand, group->m_csName),
                                      0);
        // Until it is inserted the header belongs to this function, so a refused one is deleted
        // here. Once inserted it must not be deleted directly: later failures only leave the
        // loop's turn.
        if (m_pListContent->InsertChildAt(header, m_pListContent->ChildCount(), 0))
        {
            delete header;
            continue;
        }
        (void)m_aRows.Add(header);
        auto* rowButton = new CQK2Button;
        // If a header button cannot be set up, the header stays in the list but the group's file
        // rows are not added.
        if (rowButton->SetupRoot(header, this, 0, kHeaderRowID))
        {
            delete rowButton;
            continue;
        }
        (void)header->SetUserObject(0, rowButton);
        CWidget* tick = header->FindByID(uint32_t(kHeaderTickID));
        auto* tickButton = tick ? new CQK2Button : nullptr;
        // One test covers a missing tick widget and a failed set-up; deleting a null button does
        // nothing.
        if (!tickButton || tickButton->SetupRoot(tick, this, 0, kHeaderTickID))
        {
            delete tickButton;
            continue;
        }
        (void)header->SetUserObject(1, tickButton);
        for (long f = 0; f < group->FileCount(); ++f)
        {
            const CQK3PackageFileGroupData* data = group->File(f);
            // A file without a valid reference has no name to show and gets no row. `f` still
            // counts it, so the stored index stays right for group->File.
            if (!data || !data->File().IsValid())
                continue;
            CWidget* row = CCoWidget::CreateFromRes(kFileRowID, nullptr, nullptr);
            CWidget* fileTick = row ? row->FindByID(uint32_t(kFileTickID)) : nullptr;
            auto* button = fileTick ? new CQK2Button : nullptr;
            // Row, tick widget and button are each made only if the one before exists, so this
            // branch cleans up after any of the three failing. The row is not in the list yet and
            // is deleted here too.
            if (!button || button->SetupRoot(fileTick, this, 0, kFileTickID))
            {
                delete button;
                delete row;
                continue;
            }
            (void)row->SetUserObject(1, button);
            (void)row->SetUserData(valueKind, 0);
            (void)row->SetUserData(valueGroup, uint32_t(g));
            (void)row->SetUserData(valueFile, uint32_t(f));
            SetRowInstall(row, 1);
            (void)PackageInstallerSetLine(PackageInstallerText(row, kFileNameID),
                                          data->File().FileName(), 0);
            // The button is attached to the row by now, but DeleteListChildren would not reach a
            // row outside the list. So it is destroyed by hand, and before the row whose tick
            // widget it uses.
            if (m_pListContent->InsertChildAt(row, m_pListContent->ChildCount(), 0))
            {
                (void)row->DestroyUserObjectAt(1);
                delete row;
                continue;
            }
            (void)m_aRows.Add(row);
        }
    }
    (void)UpdateProgressItem(0);
    // The rows have been inserted without positions; this call places them and sets the height of
    // the list.
    return PositionListContents(0, redraw);
}

long CQK3PackageInstaller::PositionListContents(long fromRow, long redraw)
{
    if (!m_pListView || !m_pListContent)
        return 0;
    const long count = m_aRows.GetSize();
    // With 5 rows, a fromRow of 9 becomes 4 and a negative one 0. With no rows the inner minimum
    // is -1 and the outer maximum makes it 0, so the loops below do nothing and the height becomes
    // 0.
    const long start = std::max(0L, std::min(fromRow, count - 1));
    // Starting at the last of two or more rows returns at once, without placing, resizing or
    // redrawing. A single row goes on, as it still has to be placed.
    if (start == count - 1 && count >= 2)
        return 0;
    long y = 0;
    // The nearest visible row above gives the starting point: one at 40 with height 20 gives 61,
    // with the gap of 1. Hidden rows are skipped because their positions are out of date.
    for (long k = start - 1; k >= 0; --k)
        if (m_aRows[k] && m_aRows[k]->Visible())
        {
            y = long(m_aRows[k]->Positioner()->m_rY) + m_aRows[k]->Height() + 1;
            break;
        }
    // Three visible rows of height 20 land at 0, 21 and 42, and the content becomes 63 high, the
    // last gap included. Hidden rows take no room and keep their old position.
    for (long k = start; k < count; ++k)
    {
        CWidget* row = m_aRows[k];
        if (!row || !row->Visible())
            continue;
        (void)row->SetPosition(0, y, 0);
        y += row->Height() + 1;
    }
    (void)m_pListContent->SetHeight(y, 0);
    if (m_pScrollBar)
        (void)m_pScrollBar->UpdateForSizeChange(0);
    if (redraw && m_pRoot)
        (void)m_pRoot->InvalidateTotal(1);
    return 0;
}

// Opens or collapses one group, or all of them when groupIndex is -1. Headers stay visible, and
// only their mark and stored state change. Ticks are not touched, so files in a collapsed group
// still count as chosen.
long CQK3PackageInstaller::SetGroupVisibility(long groupIndex, long visible, long redraw)
{
    long lastHeader = -1;
    for (long k = 0; k < m_aRows.GetSize(); ++k)
    {
        CWidget* row = m_aRows[k];
        if (!row || (groupIndex != -1 && RowGroup(row) != groupIndex))
            continue;
        if (IsHeader(row))
        {
            (void)row->SetUserData(valueCollapsed, visible ? 0u : 1u);
            PackageInstallerPicture(row->FindByID(uint32_t(kDisclosureID)), visible ? 1 : 0);
            lastHeader = k;
        }
        else
            (void)row->SetVisibility(visible ? 1 : 0, 0);
    }
    // When all groups change, the list goes back to its top, since the old scroll position may lie
    // beyond the shortened content.
    if (groupIndex == -1)
    {
        if (m_pListContent)
            (void)m_pListContent->SetYPos(0, 0);
        return PositionListContents(0, redraw);
    }
    // Rows above the group's header do not move, so placing starts at the header; an index that
    // matched no header falls back to row 0.
    return PositionListContents(std::max(0L, lastHeader), redraw);
}

long CQK3PackageInstaller::ToggleItemState(long groupIndex, long fileIndex, long redraw)
{
    if (!m_pPackage || groupIndex < 0 || groupIndex >= m_pPackage->GroupCount())
        return 6;
    // -1 means not decided yet: the first matching row sets the new state and the rest follow it.
    // With fileIndex -1 that row is the header, so a ticked header unticks its whole group, files
    // already unticked included.
    long newState = -1;
    for (long k = 0; k < m_aRows.GetSize(); ++k)
    {
        CWidget* row = m_aRows[k];
        if (!row || RowGroup(row) != groupIndex)
            continue;
        // A header's file index is -1, so it never matches a single file's index; it is ticked
        // separately below.
        if (fileIndex != -1 && RowFile(row) != fileIndex)
            continue;
        if (newState == -1)
            newState = RowInstall(row) ? 0 : 1;
        SetRowInstall(row, newState);
    }
    // A file chosen to be installed needs its group; unticking files leaves
    // the header as it is.
    if (fileIndex != -1 && newState == 1)
        for (long k = 0; k < m_aRows.GetSize(); ++k)
            if (IsHeader(m_aRows[k]) && RowGroup(m_aRows[k]) == groupIndex)
                SetRowInstall(m_aRows[k], 1);
    (void)UpdateProgressItem(0);
    if (redraw && m_pRoot)
        (void)m_pRoot->InvalidateTotal(1);
    return 0;
}

long CQK3PackageInstaller::UpdateProgressItem(long redraw)
{
    // The cast gives null both before StackBlocks has found the widget and when the widget is no
    // text; either way there is nothing to write.
    auto* status = dynamic_cast<CTxWidget*>(m_pStatusText);
    if (!status)
        return 0;
    return PackageInstallerSetLine(status, StatusText(), redraw);
}

gCString CQK3PackageInstaller::StatusText() const
{
    gCString text;
    switch (m_nUIState)
    {
    case stateChoosing:
    {
        // With 3 of 7 files ticked the text is field 0, "3", field 1, "7" and field 3. Field 2 is
        // used only for a total of exactly 1, so a total of 0 takes field 3 as well.
        const long files = FileRowCount();
        text = presets::Field(kStatusText, 0);
        text += TickedFileCount();
        text += presets::Field(kStatusText, 1);
        text += files;
        text += presets::Field(kStatusText, files == 1 ? 2 : 3);
        break;
    }
    case stateInstalling:
        text = presets::Field(kProgressText, 0);
        text += long(m_nProgressCount);
        text += m_csProgressText;
        break;
    case stateDone:
        text = presets::Field(kDoneText, 0);
        break;
    // An unknown state gives an empty text, which clears the status line.
    default:
        break;
    }
    return text;
}

// Only stores the state. The status line and the button keep showing the old one until
// UpdateProgressItem and UpdateInstallButton are called.
long CQK3PackageInstaller::SetUIState(long state, long)
{
    m_nUIState = int32_t(state);
    return 0;
}

// Gives 0 without touching the package, the ticks or the state, so a result of 0 does not mean
// that files were written.
long CQK3PackageInstaller::DoInstall()
{
    return 0;
}
