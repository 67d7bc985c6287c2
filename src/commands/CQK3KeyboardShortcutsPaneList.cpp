/*
 * Fills and lays out the pane's scrolling list, in which heading rows are followed by the command
 * rows of their group. UpdateListContents rebuilds it from the command records and copies the
 * manager's shortcuts into m_aEditShortcuts. UpdateShortcut then gives a command row one block per
 * shortcut, and PositionListContents stacks the visible rows and sets the container's height.
 * Rows, blocks and commands find each other through numbers kept in the widgets' user data slots,
 * so those must be set before the lookups here can work. m_aRows holds the display order, on which
 * both grouping and positions depend.
 */
#include <algorithm>

#include "CAppBase.h"
#include "CCoWidget.h"
#include "CQK2Button.h"
#include "CQK3KeyboardShortcutsPane.h"
#include "CQK3ScrollBar.h"
#include "CQK3ShortcutManager.h"
#include "CQK3UIManager.h"
#include "CTxWidget.h"
#include "CImWidget.h"
#include "CWidget.h"
#include "cidQK3Commands.h"
#include "gCAppUtils.h"
#include "gCStringTable.h"

namespace shortcutslist
{
// Without an application or a string table the table's error text comes back, so the caller has
// something to show.
gCString Field(uint32_t id, long field)
{
    const gCStringTable* strings = CAppBase::m_pApp ? CAppBase::m_pApp->GetStringTable() : nullptr;
    return strings ? strings->GetString(id, field) : gCStringTable::ErrorText();
}

// Error texts begin with "%%". The length is tested first, so an empty or one-character text is
// not indexed past its end.
bool Missing(const gCString& text)
{
    return text.GetLength() >= 2 && text[0] == u'%' && text[1] == u'%';
}

// Commands the pane never offers: markers, commands that only other panes
// or the program itself run, and groups whose commands take no key.
struct SRange
{
    // Both ends belong to the range; a single command has the same id twice.
    uint32_t m_nFirst, m_nLast;
};
constexpr SRange kNeverListed[] = {
    {0xB2DFA040, 0xB2DFA040}, {0xB2DFA077, 0xB2DFA077}, {0xB2DFA080, 0xB2DFA081}, {0xB2DFA095, 0xB2DFA097},
    {0xB2DFA0CD, 0xB2DFA0CD}, {0xB2DFA0D1, 0xB2DFA0D2}, {0xB2DFA0D5, 0xB2DFA0D6}, {0xB2DFA0DB, 0xB2DFA0E1},
    {0xB2DFA106, 0xB2DFA106}, {0xB2DFA108, 0xB2DFA108}, {0xB2DFA10C, 0xB2DFA10C}, {0xB2DFA115, 0xB2DFA116},
    {0xB2DFA11F, 0xB2DFA120}, {0xB2DFA127, 0xB2DFA127}, {0xB2DFA139, 0xB2DFA143}, {0xB2DFA15D, 0xB2DFA163},
};

// A control made on a widget and kept by the holder as its user object;
// null (nothing kept) when it cannot be bound.
CQK2Button* AttachButton(CWidget* widget, CWidget* holder, gCCmdTarget* target, long id, uint32_t slot)
{
    if (!widget || !holder)
        return nullptr;
    auto* button = new CQK2Button;
    // Keeping it answers 1.
    if (button->SetupRoot(widget, target, 0, id) || !holder->SetUserObject(slot, button))
    {
        // Reached when binding fails and also when the holder refuses the button. In both cases
        // nobody else keeps it, so it is deleted here.
        delete button;
        return nullptr;
    }
    return button;
}

bool IsHeading(const CWidget* row)
{
    return row && row->GetResourceID() == CQK3KeyboardShortcutsPane::kHeadingRowID;
}
} // namespace shortcutslist

// Answers 1 for a command that may be listed and 0 for one inside a kNeverListed range. For
// example, 0xB2DFA096 lies between 0xB2DFA095 and 0xB2DFA097 and gives 0.
long CQK3KeyboardShortcutsPane::DisplayCommand(long id)
{
    for (const auto& range : shortcutslist::kNeverListed)
        if (uint32_t(id) >= range.m_nFirst && uint32_t(id) <= range.m_nLast)
            return 0;
    return 1;
}

void CQK3KeyboardShortcutsPane::DeleteRows()
{
    DeleteRetiredBlocks();
    // The array is emptied before the container lets its children go, so m_aRows holds no pointer
    // to a row that is gone.
    m_aRows.RemoveAll();
    if (m_pListContainer)
        (void)m_pListContainer->RemoveChildren(0);
}

// Frees the blocks that UpdateShortcut took out of their columns but could not delete at once.
void CQK3KeyboardShortcutsPane::DeleteRetiredBlocks()
{
    for (long k = 0; k < m_aRetiredBlocks.GetSize(); ++k)
        delete m_aRetiredBlocks[k];
    m_aRetiredBlocks.RemoveAll();
}

// Answers 22 without a container. An entry that fails is skipped and the rest are still listed, so
// the result does not tell whether the list is complete; the message box does.
long CQK3KeyboardShortcutsPane::UpdateListContents(long redraw)
{
    using namespace shortcutslist;
    if (!m_pListContainer)
        return 22;
    ClearShortcutArray(0, 0);
    DeleteRows();
    CQK3UIManagerFace* ui = UIManager();
    CQK3ShortcutManager* manager = ShortcutManager();
    // Index in m_aRows for the next command row. A heading moves it to just behind itself, and
    // each command added moves it on by one, which keeps a group's commands in id order.
    long insertAt = 0;
    // Id of the last heading met. Commands are assigned to it purely by following it in id order;
    // before the first heading it is 0.
    uint32_t heading = 0;
    long widest = 0;
    bool failed = false;
    for (uint32_t id = kFirstListed; id <= kLastListed; ++id)
    {
        // Ids without a command have nothing to list.
        const SQK3CommandRecord* command = CQK3UIManager::FindRecord(id);
        if (!DisplayCommand(long(id)) || !command)
            continue;
        const gCString name = ui ? ui->GetLocalisedStringForCommandID(long(id)) : gCString();
        if (name.IsEmpty() || Missing(name))
        {
            failed = true;
            continue;
        }
        // A record name starting with '>' marks a heading, not a command.
        if (command->m_pName[0] == u'>')
        {
            heading = id;
            CWidget* row = CCoWidget::CreateFromRes(kHeadingRowID, nullptr, nullptr);
            if (!row)
            {
                failed = true;
                continue;
            }
            if (auto* text = dynamic_cast<CTxWidget*>(row->FindByID(kHeadingTextID)))
            {
                (void)text->SetText(name, 1, 0);
                widest = std::max<long>(widest, text->Width());
            }
            row->SetName(name);
            // The heading row is both the button's widget and its holder, so the whole row takes
            // the press. Until AddChild succeeds the row belongs to this function, and a failure
            // must delete it.
            if (!AttachButton(row, row, this, kHeadingRowID, kButtonSlot))
            {
                failed = true;
                delete row;
                continue;
            }
            (void)row->SetUserData(kGroupSlot, id);
            (void)row->SetUserData(kCommandSlot, id);
            (void)row->SetUserData(kCollapsedSlot, 0);
            if (m_pListContainer->AddChild(row, 0))
            {
                delete row;
                failed = true;
                continue;
            }
            // Groups go in the order of their headings' names; a group's
            // commands follow its heading, so only headings are compared.
            long at = m_aRows.GetSize();
            // The new heading goes before the first heading with a greater name, which is also the
            // end of the preceding group. With rows File, New, Open, a heading "Edit" gets index 0
            // and its commands start at 1; "View" gets index 3. Equal names keep their id order.
            for (long k = 0; k < m_aRows.GetSize(); ++k)
                if (IsHeading(m_aRows[k]) && gCString::CompareStringsNoCase(m_aRows[k]->GetName(), name) > 0)
                {
                    at = k;
                    break;
                }
            if (m_aRows.InsertAt(at, row))
            {
                (void)m_pListContainer->RemoveChild(row, 0);
                failed = true;
                continue;
            }
            insertAt = at + 1;
            continue;
        }

        gCArray<CShortcutKeyData*> found;
        if (!manager || manager->GetAllShortcutsForCommandID(id, &found))
        {
            failed = true;
            continue;
        }
        for (long k = 0; k < found.GetSize(); ++k)
        {
            // The found records stay the manager's; the pane keeps copies of its own. They are
            // added before UpdateShortcut fills the row.
            auto* copy = new CShortcutKeyData(*found[k]);
            if (m_aEditShortcuts.Add(copy))
            {
                delete copy;
                failed = true;
            }
        }
        CWidget* row = CCoWidget::CreateFromRes(kCommandRowID, nullptr, nullptr);
        if (!row)
        {
            failed = true;
            continue;
        }
        if (auto* text = dynamic_cast<CTxWidget*>(row->FindByID(kCommandTextID)))
        {
            (void)text->SetText(name, 1, 0);
            widest = std::max<long>(widest, text->Width());
        }
        if (m_pListContainer->AddChild(row, 0))
        {
            delete row;
            continue;
        }
        // The index is capped at the array's size, so the insertion cannot point past the end.
        if (m_aRows.InsertAt(std::min<long>(insertAt, m_aRows.GetSize()), row))
        {
            (void)m_pListContainer->RemoveChild(row, 0);
            failed = true;
            continue;
        }
        (void)row->SetUserData(kGroupSlot, heading);
        (void)row->SetUserData(kCommandSlot, id);
        ++insertAt;
        // The row is passed along to spare a search, and repositioning is off because the whole
        // list is laid out once at the end.
        if (!AttachButton(row->FindByID(kAddButtonID), row, this, kAddButtonID, kButtonSlot))
            failed = true;
        else if (UpdateShortcut(long(id), 0, row))
            failed = true;
    }
    const long bar = m_pScrollBar && m_pScrollBar->Root() ? m_pScrollBar->Root()->Width() : 0;
    (void)SetWidth(widest + kRowExtraWidth + bar, 0);
    // One message covers however many entries failed.
    if (failed)
        (void)gMessageBox(Field(kListFailedText, 0), gCString(u"Message"));
    return PositionListContents(0, redraw);
}

// Heading rows carry their own id in kCommandSlot too, so a heading's id finds its heading row.
// Null when no row matches.
CWidget* CQK3KeyboardShortcutsPane::GetWidgetForCommandID(long id) const
{
    if (!m_pListContainer)
        return nullptr;
    for (long k = 0; k < m_aRows.GetSize(); ++k)
        if (m_aRows[k]->GetUserData(kCommandSlot) == uint32_t(id))
            return m_aRows[k];
    return nullptr;
}

long CQK3KeyboardShortcutsPane::GetIndexForBlock(CWidget* row) const
{
    for (long k = 0; k < m_aRows.GetSize(); ++k)
        if (m_aRows[k] == row)
            return k;
    return -1;
}

// Climbs from block to column to row for the command id, then uses the block's own number to pick
// the record. This relies on UpdateShortcut numbering the blocks in record order. Null for a block
// that is no longer in a column.
CShortcutKeyData* CQK3KeyboardShortcutsPane::RecordForBlock(CWidget* block) const
{
    CWidget* column = block ? block->Parent() : nullptr;
    CWidget* row = column ? column->Parent() : nullptr;
    if (!row || column->GetChildIndex(block) < 0)
        return nullptr;
    gCArray<CShortcutKeyData*> records;
    if (GetAllShortcutsForCommandID(long(row->GetUserData(kCommandSlot)), &records))
        return nullptr;
    // In a block kGroupSlot holds the record's index, whereas in a row it holds the heading's id.
    const long index = long(block->GetUserData(kGroupSlot));
    return index >= 0 && index < records.GetSize() ? records[index] : nullptr;
}

// Brings a row's blocks in line with the command's records. A null row is looked up by id. Answers
// 22 when there is no row or column, and 24 when the records cannot be read.
long CQK3KeyboardShortcutsPane::UpdateShortcut(long id, long reposition, CWidget* row)
{
    using namespace shortcutslist;
    if (!row)
        row = GetWidgetForCommandID(id);
    CWidget* column = row ? row->FindByID(kColumnID) : nullptr;
    if (!column)
        return 22;
    gCArray<CShortcutKeyData*> records;
    if (GetAllShortcutsForCommandID(id, &records))
        return 24;
    const long count = records.GetSize();
    // Blocks are added, removed and restacked only when their number changes; otherwise new texts
    // are enough.
    if (column->ChildCount() != count)
    {
        // A block may be the one whose press runs now: it is taken out
        // and deleted later, never under its own press.
        while (column->ChildCount() > count)
        {
            // Blocks leave from the front and the rest are renumbered below: with three blocks and
            // one record, the third block becomes number 0. A failure ends the loop, which would
            // otherwise not terminate.
            CWidget* block = column->Child(0);
            if (column->RemoveChildNoDelete(0L, 0) || m_aRetiredBlocks.Add(block))
                break;
        }
        while (column->ChildCount() < count)
        {
            CWidget* block = CWidget::CreateFromRes(kBlockID, nullptr, nullptr);
            if (!block)
                break;
            // Added at the end, so that block k is record k.
            if (column->InsertChildAt(block, column->ChildCount(), 0))
            {
                delete block;
                break;
            }
            (void)AttachButton(block->FindByID(kBlockButtonID), block, this, kBlockButtonID, kButtonSlot);
        }
        long y = 0;
        for (long k = 0; k < column->ChildCount(); ++k)
        {
            CWidget* block = column->Child(k);
            (void)block->SetYPos(y, 0);
            (void)block->SetUserData(kGroupSlot, uint32_t(k));
            // The next block starts where this one ends: if block 0 has its bottom at 20, block 1
            // is placed at 20.
            y = block->ClientRect().bottom;
        }
        (void)row->SetHeight(std::max<long>(y, kMinRowHeight), 0);
        // A new row height shifts only the rows below, so the layout starts at this row. A row not
        // in m_aRows gives -1, which lays out the whole list.
        if (reposition)
            (void)PositionListContents(GetIndexForBlock(row), 0);
    }
    // Both limits are needed, because the loops above may stop early and leave fewer or more
    // blocks than records.
    for (long k = 0; k < count && k < column->ChildCount(); ++k)
        if (auto* text = dynamic_cast<CTxWidget*>(column->Child(k)->FindByID(kBlockTextID)))
            (void)text->SetText(CQK3ShortcutManager::GetFormattedStringForShortcut(records[k]), 1, 0);
    if (reposition && m_pRoot)
        (void)m_pRoot->PassRedraw();
    return 0;
}

// Rows are updated without repositioning, then laid out in a single pass; -1 makes that pass start
// at the top.
long CQK3KeyboardShortcutsPane::UpdateAllShortcuts(long reposition)
{
    for (long k = 0; k < m_aRows.GetSize(); ++k)
        if (!shortcutslist::IsHeading(m_aRows[k]))
            (void)UpdateShortcut(long(m_aRows[k]->GetUserData(kCommandSlot)), 0, m_aRows[k]);
    if (reposition)
        (void)PositionListContents(-1, 1);
    return 0;
}

// Stacks the visible rows from index "from" downwards, trusting the positions of those above it.
long CQK3KeyboardShortcutsPane::PositionListContents(long from, long redraw)
{
    if (!m_pListContainer)
        return 0;
    const long last = m_aRows.GetSize() - 1;
    // Keeps the start within the list: with five rows, 7 becomes 4 and -1 becomes 0. In an empty
    // list last is -1, the placing loop does not run and the height becomes 0.
    const long start = std::max<long>(std::min(from, last), 0);
    long y = 0;
    // Hidden rows have stale positions, so the start is taken from the nearest visible row above.
    // If its bottom is 40, the next row goes to 41; with none visible, y stays 0.
    if (std::min(from, last) > 0)
        for (long k = start - 1; k >= 0; --k)
            if (m_aRows[k]->Visible())
            {
                y = m_aRows[k]->ClientRect().bottom + 1;
                break;
            }
    for (long k = start; k <= last; ++k)
    {
        CWidget* row = m_aRows[k];
        if (!row->Visible())
            continue;
        (void)row->SetYPos(y, 0);
        y = row->ClientRect().bottom + 1;
    }
    (void)m_pListContainer->SetHeight(y, 0);
    // Comes after SetHeight, since the bar has to react to the new content height.
    if (m_pScrollBar)
        (void)m_pScrollBar->ContentSizeChanged(0);
    if (redraw)
        (void)m_pListContainer->InvalidateTotal(1);
    if (m_fShown)
        LogRows();
    return 0;
}

// Opens or collapses one group, or every group when headingID is -1. The heading itself stays
// visible, so that the group can be opened again.
long CQK3KeyboardShortcutsPane::SetGroupVisibility(long headingID, long visible, long redraw)
{
    if (!m_pListContainer)
        return 0;
    long headingRow = 0;
    for (long k = 0; k < m_aRows.GetSize(); ++k)
    {
        CWidget* row = m_aRows[k];
        // A heading carries its own id in kGroupSlot, so this test lets through the heading
        // together with its commands.
        if (headingID != -1 && row->GetUserData(kGroupSlot) != uint32_t(headingID))
            continue;
        if (shortcutslist::IsHeading(row))
        {
            (void)row->SetUserData(kCollapsedSlot, visible ? 0 : 1);
            if (auto* arrow = dynamic_cast<CImWidget*>(row->FindByID(kHeadingArrowID)))
                (void)arrow->SetImage(visible ? 1L : 0L, 0, 0);
            if (headingID != -1)
                headingRow = k;
        }
        else
            (void)row->SetVisibility(visible, 0);
    }
    // With all groups changed the old scroll offset may lie beyond the content, so the list
    // returns to its top.
    if (headingID == -1)
        (void)m_pListContainer->SetYPos(0, 0);
    return PositionListContents(headingRow, redraw);
}
