// The installer's log lines, their saving, the end of an installation and
// what reaches the pane from its controls and the package.
#include <algorithm>

#include "CQK2Control.h"
#include "CQK3MenuInfo.h"
#include "CQK3MenuManagerFace.h"
#include "CQK3PackageFile.h"
#include "CQK3PackageFileGroup.h"
#include "CQK3PackageFileGroupData.h"
#include "CQK3PackageInstaller.h"
#include "CQK3PushButton.h"
#include "CQK3ScrollBar.h"
#include "CTextList.h"
#include "CTxWidget.h"
#include "MessageIds.h"
#include "PresetSupport.h"
#include "gCFRef.h"
#include "gCFile.h"

// Builds the line detached, fills and measures it, and only then adds it to the list, so each
// early failure can simply delete it. The record is cast by kind: a group record for logGroup, a
// file record for logFile and logFileMessage, and ignored for the two closing kinds.
long CQK3PackageInstaller::AddInstallListItem(long kind, const void* record, long redraw)
{
    if (!m_pListContent)
        return 24;
    CWidget* line = CWidget::CreateFromRes(kLogLineID, nullptr, nullptr);
    if (!line)
        return 24;
    auto* text = dynamic_cast<CTxWidget*>(line->FindByID(uint32_t(kLogTextID)));
    if (!text)
    {
        delete line;
        return 22;
    }
    gCString value;
    long indent = 0;
    switch (kind)
    {
    case logGroup:
        if (const auto* group = static_cast<const CQK3PackageFileGroup*>(record))
            value = presets::Field(kGroupLogText, 0) +
                    CQK3PackageFileGroup::FormattedGroupName(group->m_nType, group->m_nToolCommand,
                                                             group->m_csName);
        break;
    case logFile:
        if (const auto* file = static_cast<const CQK3PackageFileGroupData*>(record))
        {
            value = presets::Field(kFileLogText, 0) + file->FullName();
            indent = kFileIndent;
        }
        break;
    case logFileMessage:
        if (const auto* file = static_cast<const CQK3PackageFileGroupData*>(record))
        {
            value = presets::Field(kFileLogText, 0) + file->FullName() +
                    presets::Field(kFileLogText, 1) + file->Message();
            indent = kMessageIndent;
        }
        break;
    case logDone:
        value = presets::Field(kDoneText, 0);
        break;
    case logDoneWithProblems:
        value = presets::Field(kDoneText, 0) + presets::Field(kDoneText, 1);
        break;
    default:
        break;
    }
    // Drops the line without an error when there is nothing to say: kind 7, or logFile with a null
    // record, ends here with 0. A real group or file record keeps its line even if its text came
    // out empty.
    if (value.IsEmpty() && (kind < logGroup || kind > logFileMessage || !record))
    {
        delete line;
        return 0;
    }
    // The text moves right and narrows by the same amount, so its right edge stays put: x 5 and
    // width 200 become 15 and 190 for an indent of 10. This must precede the measuring below,
    // because the height depends on the width.
    if (indent)
    {
        (void)text->SetPosition(long(text->Positioner()->m_rX) + indent,
                                long(text->Positioner()->m_rY), 0);
        (void)text->SetWidth(std::max(1L, text->Width() - indent), 0);
        (void)text->SetOpacity(kIndentedOpacity, 0);
    }
    // Auto-sizing is on only while the text is set, to obtain its height; the width from before is
    // then put back.
    const long width = text->Width();
    (void)text->SetAutoSizeImage(1);
    (void)text->SetText(value, 1, 0);
    (void)text->SetAutoSizeImage(0);
    (void)text->SetSize(width, text->Height(), 0);
    (void)line->SetHeight(long(text->Positioner()->m_rY) + text->Height() + kLineMargin, 0);
    if (long r = m_pListContent->InsertChildAt(line, m_pListContent->ChildCount(), 0))
    {
        delete line;
        return r;
    }
    (void)line->SetPosition(0, m_pListContent->Height(), 0);
    (void)m_pListContent->SetHeight(long(line->Positioner()->m_rY) + line->Height(), 0);
    // The newest line shows at the bottom of the view.
    const long top = m_pListView ? m_pListView->Height() - m_pListContent->Height() : 0;
    (void)m_pListContent->SetYPos(top < 0 ? top : 0, 0);
    // The scroll bar follows last, once the content's height and offset are settled. With a view
    // of 200 and content of 260 the offset is -60; shorter content stays at 0.
    if (m_pScrollBar)
        (void)m_pScrollBar->UpdateForSizeChange(0);
    if (redraw && m_pRoot)
        (void)m_pRoot->InvalidateTotal(1);
    return 0;
}

long CQK3PackageInstaller::InstallCompleted(long result)
{
    // Result 5 hides the pane at once, leaving the state as it was and adding no closing line.
    if (result == 5)
        return Hide(0, 1, 0);
    // This state is what enables the save entry in the menu and turns the kOKID button from
    // installing to closing in CloseModalPane.
    m_nUIState = stateDone;
    (void)UpdateProgressItem(0);
    if (auto* close = dynamic_cast<CQK3PushButton*>(GetControl(kOKID)))
    {
        (void)close->SetText(presets::TableText(kCloseText), 0);
        (void)close->SetActive(1, 1, 0);
        // The tip about installing no longer fits a button that now closes the pane.
        close->SetTipString(gCString());
    }
    if (auto* done = dynamic_cast<CQK3PushButton*>(GetControl(kCancelID)))
    {
        (void)done->SetText(presets::TableText(kDoneButtonText), 0);
        (void)done->SetActive(1, 1, 0);
    }
    // The results 3 and 4 double as log kinds, so they pass straight through; other results leave
    // the log without a closing line.
    if (result == logDone || result == logDoneWithProblems)
        (void)AddInstallListItem(result, nullptr, 1); // a line that cannot be made is no loss
    return 0;
}

gCArray<gCString> CQK3PackageInstaller::LogLines() const
{
    // Children without a log text are skipped, and a missing list gives an empty array.
    gCArray<gCString> lines;
    // Lines are appended as they come: the first child is the earliest.
    for (long k = 0; m_pListContent && k < m_pListContent->ChildCount(); ++k)
        if (CWidget* child = m_pListContent->Child(k))
            if (auto* text = dynamic_cast<CTxWidget*>(child->FindByID(uint32_t(kLogTextID))))
                (void)lines.Add(text->String());
    return lines;
}

long CQK3PackageInstaller::WriteInstallLog(gCFRef& reference)
{
    // Written aside and put in place whole: an older, longer log leaves
    // nothing of itself behind, and a failed write leaves it as it was.
    gCFile file;
    if (long r = file.OpenToReplace(&reference, 2))
        return r;
    const gCArray<gCString> lines = LogLines();
    long result = 0;
    // Stops at the first line that fails, keeping its code for the caller.
    for (long k = 0; !result && k < lines.GetSize(); ++k)
        result = file.WriteString(lines[k], 1);
    if (result)
    {
        (void)file.Discard(); // the old log stays
        return result;
    }
    // The result of closing is passed on, so a failure at this last step reaches the user too.
    return file.Close();
}

long CQK3PackageInstaller::SaveInstallLog()
{
    // Repeats the condition that disables the menu entry, so a call from elsewhere cannot save an
    // unfinished log either.
    if (m_nUIState != stateDone)
        return 0;
    CQK3FileLocationManager* locations = UIManager() ? presets::FileLocations() : nullptr;
    if (!locations)
        return 0;
    gCFRef target;
    // The package's name goes along with the request, or an empty string when no package is
    // loaded.
    const long asked = locations->GetFileReferenceForID(
        long(CQK3FileLocationManager::kTextFiles), 0, &target,
        m_pPackage ? m_pPackage->m_csName : gCString(), 0);
    // A 2 ends quietly; other nonzero results are reported. The method itself still returns 0,
    // since the user has been told.
    if (asked == 2)
        return 0;
    if (asked)
    {
        presets::Report(asked, kDialogText);
        return 0;
    }
    if (long r = WriteInstallLog(target))
        presets::Report(r, kNotOpenedText);
    return 0;
}

// --- Controls and messages ---

long CQK3PackageInstaller::HandleLocalButtonClick(CQK2Control* control, int64_t)
{
    if (!control)
        return 0;
    // Climbs from the control's root widget to the nearest header or file row, whose user values
    // say which group and file are meant. A control outside such a row is ignored.
    CWidget* row = control->Root();
    while (row && row->GetResourceID() != kHeaderRowID && row->GetResourceID() != kFileRowID)
        row = row->Parent();
    if (!row)
        return 0;
    switch (control->ID())
    {
    case kHeaderRowID:
        // The stored collapsed flag serves as the wanted visibility, which makes the click a
        // toggle: collapsed 1 asks for visible 1, and 0 asks for hidden.
        return SetGroupVisibility(RowGroup(row), long(row->GetUserData(valueCollapsed)), 1);
    case kHeaderTickID:
    case kFileTickID:
        return ToggleItemState(RowGroup(row), RowFile(row), 1);
    default:
        return 0;
    }
}

long CQK3PackageInstaller::HandleLocalButtonDown(CQK2Control* control, int64_t)
{
    if (!control || control->ID() != kMenuButtonID)
        return 0;
    CQK3MenuManagerFace* menus = MenuManager();
    if (!menus)
        return 0;
    CQK3MenuInfo info;
    info.m_nTextListID = kMenuListID;
    info.m_pTextList = CTextList::CreateSharedFromRes(kMenuListID, nullptr, nullptr, nullptr);
    // HandlePopupSelection compares against this same ID to recognise a choice from this menu.
    info.m_nMenuID = kMenuListID;
    info.m_pAnchor = control->Root();
    // Only a finished installation has a log to save.
    if (m_nUIState != stateDone)
        info.m_aDisabled.push_back(kSaveLogItem);
    (void)menus->DoPopupMenu(&info, this);
    return 2;
}

long CQK3PackageInstaller::HandlePopupSelection(long menuID, long itemID)
{
    // The item ID arrives signed; where long has 32 bits, 0xB2D0603B would be negative, so it is
    // compared as unsigned.
    if (menuID != kMenuListID || uint32_t(itemID) != kSaveLogItem)
        return 0;
    (void)SaveInstallLog(); // told there
    return 2;
}

long CQK3PackageInstaller::CloseModalPane(long buttonID)
{
    // Before an installation the install button installs nothing in this
    // version; once one has finished it closes the pane.
    if (buttonID == kOKID && m_nUIState != stateDone)
        return DoInstall();
    return Hide(0, 1, 0);
}

long CQK3PackageInstaller::ProcessContentData(uint32_t code, const void* data, int64_t value, long)
{
    switch (code)
    {
    case msgDeleteAllPanels:
        // The frame lets go of its contents next: the rows' buttons and the
        // scroll bar go first.
        DeleteListChildren();
        delete m_pScrollBar;
        m_pScrollBar = nullptr;
        // These are only forgotten, not deleted. With the list content null, a late log message
        // gets 24 from AddInstallListItem instead of touching a widget that is gone.
        m_pListView = m_pListContent = nullptr;
        m_pStatusText = nullptr;
        return 0;
    // For these messages the value carries the log kind and data the record; for the completion
    // message the value is the result.
    case msgInstallGroup:
    case msgInstallFile:
        (void)AddInstallListItem(long(value), data, 1);
        return 0;
    case msgInstallCompleted:
        (void)InstallCompleted(long(value));
        return 0;
    default:
        return 0;
    }
}
