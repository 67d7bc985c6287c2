/*
 * Keeps the contents of a resource package while the user puts it together: rows of groups and
 * files, three texts and a preview. A row widget carries its own data: its name is the group's
 * name or the file's path, and its user values hold the group number and type. AddFile tests a
 * file with FileValidForGroup, may send it to a group of another tool, inserts its row behind the
 * group's other files, then lays out and scrolls the list. A change of rows needs
 * PositionListContents before positions are read. Texts and preview live in members, while the
 * widgets show a copy or a placeholder.
 */
#include "CQK3PackageCreator.h"

#include <memory>

#include "CImWidget.h"
#include "CCoWidget.h"
#include "CImNav.h"
#include "CImage.h"
#include "CQK2Button.h"
#include "CGradientManager.h"
#include "CQK3CanvasPreset.h"
#include "CQK3PackageFileGroup.h"
#include "CQK3PushButton.h"
#include "CQK3ScrollBar.h"
#include "CQK3ScrollBarConstruction.h"
#include "CQK3SizePreset.h"
#include "CQK3SwatchManager.h"
#include "CQK3ToolPreset.h"
#include "CQK3UIManagerFace.h"
#include "CScriptManagerFace.h"
#include "CStickerGun.h"
#include "CStickerSheet.h"
#include "CStretcher.h"
#include "CTxWidget.h"
#include "CVTLBackboneFace.h"
#include "MessageIds.h"
#include "PresetSupport.h"
#include "gCFRef.h"
#include "gCFile.h"
#include "gCImageIO.h"

namespace
{
// The menu entries of the group types, in type order; tool presets come
// from the tool menu (any other id).
constexpr long kPackageCreatorTypeEntries[CQK3PackageFileGroup::kTypeCount] = {
    long(0xB2D06058), 109021, -1, 109020, 109036, long(0xB2D06059),
    124300, 124500, long(0xB2D0605A), long(0xB2D0605B), long(0xB2D06090), long(0xB2D06091)};

// Gives null for a missing holder, a missing child or a child that is no text widget, so callers
// need a single test.
CTxWidget* PackageCreatorText(CWidget* holder, int32_t id)
{
    return holder ? dynamic_cast<CTxWidget*>(holder->FindByID(uint32_t(id))) : nullptr;
}

// The widget's edges in its parent's coordinates, whichever edge it is
// placed from.
gCRect PackageCreatorFrame(CWidget* widget)
{
    // Starts from the widget's own box at the origin and lets LocalToParent move it: a widget 80
    // wide standing at x 30 gives left 30 and right 110.
    gCRect frame(0, 0, int32_t(widget->Width()), int32_t(widget->Height()));
    widget->LocalToParent(frame);
    return frame;
}
} // namespace

CQK3PackageCreator::CQK3PackageCreator()
{
    m_nContentsResource = kPanelID;
    m_fModal = 1;
    m_fResizable = 1;
}

CQK3PackageCreator::~CQK3PackageCreator()
{
    // The buttons have to go while m_aRows still lists the rows, because DeleteRowButtons finds
    // them through that array.
    DeleteRowButtons();
    delete m_pScrollBar;
    m_pScrollBar = nullptr;
    delete m_pTemplateFile;
    m_pTemplateFile = nullptr;
    delete m_pPreviewImage;
    m_pPreviewImage = nullptr;
    m_aRows.RemoveAll();
    m_aMissingFiles.RemoveAll();
}

// --- Rows ---

bool CQK3PackageCreator::IsHeader(const CWidget* row)
{
    return row && row->GetResourceID() == kHeaderRowID;
}

long CQK3PackageCreator::RowTool(const CWidget* row)
{
    // Commands lie above 2^31; the small negative values mean no tool.
    const uint32_t stored = row ? row->GetUserData(valueTool) : 0xFFFFFFFFu;
    // Only the top 65536 values get their sign back: 0xFFFFFFFF becomes -1, while a command such
    // as 0xB2DFA07A lies below the bound and is converted as it is. FileValidForGroup converts a
    // preset's command the same way, so the two can be compared.
    return stored >= 0xFFFF0000u ? long(int32_t(stored)) : long(stored);
}

// A null row gives -1, the number that FileInGroup and SetGroupVisibility take to mean every
// group. Real groups are numbered upwards from 0.
long CQK3PackageCreator::GroupNumber(const CWidget* row)
{
    return row ? long(int32_t(row->GetUserData(valueGroup))) : -1;
}

// A header row holds its own button in slot 0 and those for remove, add file and rename in slots 1
// to 3; a file row fills slot 0 alone. The rows themselves stay.
void CQK3PackageCreator::DeleteRowButtons()
{
    for (long k = 0; k < m_aRows.GetSize(); ++k)
        if (CWidget* row = m_aRows[k])
            for (uint32_t object = 0; object < 4; ++object)
                (void)row->DestroyUserObjectAt(object); // an empty slot is nothing to delete
}

// The index must be valid. The row leaves the array first, so a null entry is dropped as well, and
// pointers to the row must not be used afterwards.
void CQK3PackageCreator::RemoveRow(long index)
{
    CWidget* row = m_aRows[index];
    m_aRows.RemoveAt(index, 1);
    if (!row)
        return;
    // The buttons were set up on the row and its children, so they are destroyed while those
    // widgets still exist.
    for (uint32_t object = 0; object < 4; ++object)
        (void)row->DestroyUserObjectAt(object);
    // The row is deleted here when there is no list content or RemoveChild answers with a failure;
    // after a 0 it is not touched again.
    if (!m_pListContent || m_pListContent->RemoveChild(row, 0))
        delete row;
}

void CQK3PackageCreator::RemoveAllRows()
{
    // Taking the last row each time means no remaining row has to move up in the array.
    while (m_aRows.GetSize() > 0)
        RemoveRow(m_aRows.GetSize() - 1);
}

CWidget* CQK3PackageCreator::GetGroup(long groupNumber) const
{
    for (long k = 0; k < m_aRows.GetSize(); ++k)
        if (IsHeader(m_aRows[k]) && GroupNumber(m_aRows[k]) == groupNumber)
            return m_aRows[k];
    return nullptr;
}

// Type, tool and name together identify a group, so one name may head several groups, such as a
// tool preset group and the sticker sheet group made to go with it.
CWidget* CQK3PackageCreator::GetGroup(long type, const gCString& name, long toolCommand) const
{
    for (long k = 0; k < m_aRows.GetSize(); ++k)
    {
        CWidget* row = m_aRows[k];
        if (IsHeader(row) && long(int32_t(row->GetUserData(valueType))) == type &&
            RowTool(row) == toolCommand &&
            gCString::CompareStringsNoCase(row->GetName(), name) == 0)
            return row;
    }
    return nullptr;
}

// Compares the whole path, which AddFile stores as the row's name; the label shows the file's name
// alone. Files in collapsed groups count too.
long CQK3PackageCreator::FileInGroup(long groupNumber, const gCString& path) const
{
    for (long k = 0; k < m_aRows.GetSize(); ++k)
    {
        CWidget* row = m_aRows[k];
        if (row && !IsHeader(row) && (groupNumber == -1 || GroupNumber(row) == groupNumber) &&
            gCString::CompareStringsNoCase(row->GetName(), path) == 0)
            return 1;
    }
    return 0;
}

// The position in the table is the type, so entry 109021 gives 1. An id that is not in the table
// counts as a tool from the tool menu and gives the tool preset type.
long CQK3PackageCreator::GetPackageGroupTypeFromMenuID(long entryID)
{
    for (long type = 0; type < CQK3PackageFileGroup::kTypeCount; ++type)
        if (kPackageCreatorTypeEntries[type] == entryID && type != CQK3PackageFileGroup::kToolPresets)
            return type;
    return CQK3PackageFileGroup::kToolPresets;
}

// The limit is in the coordinates of the title's parent, as the measured right edge is. The size
// is tested before each step, so a title starting at 16 points ends at 9 at the smallest, after
// seven steps.
void CQK3PackageCreator::FitTitle(CWidget* header, long limit)
{
    CTxWidget* title = PackageCreatorText(header, kTitleID);
    if (!title)
        return;
    for (long k = 0; k < kTitleShrinks; ++k)
    {
        const float points = title->FontPointHeight();
        if (PackageCreatorFrame(title).right <= limit || points < 10.0f)
            break;
        (void)title->SetFontPointHeight(points - 1.0f, 1, 0);
    }
    // A smaller title sits lower, so that it stays centred on the row.
    long y = -1;
    // The size is rounded to a whole point to choose the height: 12 points gives y 7. At 16 points
    // no case applies and y stays -1, which leaves the title where it stands.
    switch (long(title->FontPointHeight() + 0.5f))
    {
    case 9:
    case 10:
        y = 8;
        break;
    case 11:
    case 12:
        y = 7;
        break;
    case 13:
    case 14:
        y = 6;
        break;
    case 15:
        y = 5;
        break;
    default:
        break;
    }
    if (y >= 0)
        (void)title->SetPosition(long(title->Positioner()->m_rX), y, 0);
}

// Finds or makes a group, so callers need not look first. An empty name opens the prompt and gives
// null at once; the type and tool travel with the prompt because no row exists yet to hold them.
CWidget* CQK3PackageCreator::AddGroup(long type, const gCString& name, long redraw,
                                      long toolCommand)
{
    if (name.IsEmpty())
    {
        (void)Prompt(kShowStringPrompt, presets::TableText(kNoNameText), kGroupNameLabel,
                     kAddGroupID, type, toolCommand);
        return nullptr;
    }
    // The name becomes a folder of the installer and a field of the
    // template's "|" text: one that could not come back is refused.
    if (!CQK3PackageFileGroup::IsSafeGroupName(name) || name.Find(gCString(u"|")) >= 0)
    {
        presets::Report(6, kBadGroupNameText);
        return nullptr;
    }
    // An existing group is returned untouched: it is not scrolled to, and the modified mark is not
    // set.
    if (CWidget* existing = GetGroup(type, name, toolCommand))
        return existing;
    CWidget* row = m_pListContent ? CCoWidget::CreateFromRes(kHeaderRowID, nullptr, nullptr) : nullptr;
    CTxWidget* title = PackageCreatorText(row, kTitleID);
    // Without list content there is no row, hence no title and no button, and the test below stops
    // at the null button before it uses the content. Until the button is stored as a user object,
    // both it and the row are this method's to delete.
    auto* button = row && title ? new CQK2Button : nullptr;
    if (!button || button->SetupRoot(row, this, 0, kHeaderRowID) ||
        m_pListContent->InsertChildAt(row, m_pListContent->ChildCount(), 0))
    {
        delete button;
        delete row;
        presets::Report(24, kNotMadeText);
        return nullptr;
    }
    (void)row->SetUserObject(0, button);
    // The group number set next comes from a counter that RemoveGroup and ClearContents leave
    // alone, so a later group does not take over the number of a removed one.
    row->SetName(name);
    (void)row->SetUserData(valueGroup, uint32_t(m_nNextGroupID++));
    (void)row->SetUserData(valueType, uint32_t(type));
    (void)row->SetUserData(valueTool, uint32_t(toolCommand));
    (void)row->SetUserData(valueCollapsed, 0);
    (void)title->SetText(CQK3PackageFileGroup::FormattedGroupName(type, toolCommand, name), 1, 0);
    // The order fixes the user object slots: remove goes to 1, add file to 2 and rename to 3. A
    // child that is missing or whose button fails is passed over, and the group is still made.
    const int32_t childIDs[3] = {kRemoveID, kAddFileID, kRenameID};
    for (long k = 0; k < 3; ++k)
        if (CWidget* child = row->FindByID(uint32_t(childIDs[k])))
        {
            auto* childButton = new CQK2Button;
            if (childButton->SetupRoot(child, this, 0, childIDs[k]))
                delete childButton;
            else
                (void)row->SetUserObject(uint32_t(k + 1), childButton);
        }
    (void)m_aRows.Add(row);
    m_fModified = 1;
    FitTitle(row, row->Width() - 100);
    // A row already in view would bring no redraw of its own.
    (void)PositionListContents(0, redraw);
    (void)EnsureItemVisible(row, redraw);
    return row;
}

long CQK3PackageCreator::SetGroupName(CWidget* header, const gCString& name, long set, long redraw)
{
    if (!header)
        return 6;
    // The prompt opens only when both set is 0 and the name is empty; a name that is given is
    // taken even without set. With set, an empty name turns into the default one.
    if (!set && name.IsEmpty())
        return Prompt(kShowStringPrompt, header->GetName(), kGroupNameLabel, kRenameID,
                      presets::At(header));
    const gCString newName = name.IsEmpty() ? presets::TableText(kNoNameText) : name;
    if (!CQK3PackageFileGroup::IsSafeGroupName(newName) || newName.Find(gCString(u"|")) >= 0)
    {
        presets::Report(6, kBadGroupNameText);
        return 6;
    }
    const long type = long(int32_t(header->GetUserData(valueType)));
    const long tool = RowTool(header);
    // The search ignores letter case and also finds this header itself, so renaming "Leaves" to
    // "leaves" is refused with 24.
    if (GetGroup(type, newName, tool))
    {
        presets::Report(24, kDuplicateGroupText);
        return 24;
    }
    // Only the header holds the group's name. File rows refer to the group by number and need no
    // change.
    header->SetName(newName);
    m_fModified = 1;
    // FitTitle can only shrink a title and leaves its height alone at full size, so size and
    // position are put back first; otherwise a short name after a long one would stay small and
    // low.
    if (CTxWidget* title = PackageCreatorText(header, kTitleID))
    {
        (void)title->SetFontPointHeight(kTitlePoints, 0, 0);
        (void)title->SetPosition(long(title->Positioner()->m_rX), 5, 0);
        (void)title->SetText(CQK3PackageFileGroup::FormattedGroupName(type, tool, newName), 1, 0);
        if (CWidget* rename = header->FindByID(uint32_t(kRenameID)))
            FitTitle(header, PackageCreatorFrame(rename).left - 10);
    }
    if (redraw && m_pRoot)
        (void)m_pRoot->InvalidateTotal(1);
    return 0;
}

// The header and its files carry the same number, so one pass takes them all, along with any null
// entries. The contents count as modified only if a real row went.
long CQK3PackageCreator::RemoveGroup(long groupNumber, long redraw)
{
    // Runs backwards because RemoveRow shifts the later rows down, which would make a forward loop
    // skip the row after each removed one.
    for (long k = m_aRows.GetSize() - 1; k >= 0; --k)
        if (!m_aRows[k] || GroupNumber(m_aRows[k]) == groupNumber)
        {
            if (m_aRows[k])
                m_fModified = 1;
            RemoveRow(k);
        }
    return PositionListContents(0, redraw);
}

// Takes out this one row, so it must be a file row: a header passed here would go without its
// files. The pointer is not valid after the call.
long CQK3PackageCreator::RemoveFile(CWidget* fileRow, long redraw)
{
    for (long k = m_aRows.GetSize() - 1; k >= 0; --k)
        if (!m_aRows[k] || m_aRows[k] == fileRow)
        {
            if (m_aRows[k])
                m_fModified = 1;
            RemoveRow(k);
        }
    return PositionListContents(0, redraw);
}

// otherTool is written only for a readable preset of a different tool, so the caller must set it
// to -1 beforehand. The test can also change the list, since a sticker spray preset brings its
// sheet along. Files that cannot be opened, and groups of type 0 or of an unknown type, give 0.
long CQK3PackageCreator::FileValidForGroup(long groupNumber, const gCString& path, long& otherTool)
{
    CWidget* header = GetGroup(groupNumber);
    const long type = header ? long(int32_t(header->GetUserData(valueType))) : -1;
    if (type < 1 || type >= CQK3PackageFileGroup::kTypeCount)
        return 0;
    gCFRef reference;
    if (reference.SetFileReference(path))
        return 0;
    gCFile file;
    if (file.Open(&reference, 1))
        return 0;
    long valid = 0;
    switch (type)
    {
    case CQK3PackageFileGroup::kStickerSheets:
        valid = CStickerSheet::IsStickerSheet(&file) ? 1 : 0;
        break;
    case CQK3PackageFileGroup::kToolPresets:
    {
        CQK3ToolPreset preset;
        if (preset.ReadPreset(&reference, 1) == 0)
        {
            // Commands lie above 2^31 and may come back as negative numbers.
            const uint32_t stored = uint32_t(preset.ToolCommand());
            const long command = stored >= 0xFFFF0000u ? long(int32_t(stored)) : long(stored);
            // This runs before the tools are compared, so a spray preset given to another tool's
            // group brings its sheet first. When the preset is then tested again for its proper
            // group, the sheet is already listed and is not added twice.
            if (command == long(kStickerSprayCommand))
                HandleStickerSheetForStickerSprayPreset(groupNumber, path);
            if (command == RowTool(header))
                valid = 1;
            else
                otherTool = command;
        }
        break;
    }
    // These four types share one test: any file that gCImageIO takes for an image will do.
    case CQK3PackageFileGroup::kStencils:
    case CQK3PackageFileGroup::kCustomPickers:
    case CQK3PackageFileGroup::kPaperGrains:
    case CQK3PackageFileGroup::kPatterns:
        valid = gCImageIO::IsImage(file) ? 1 : 0;
        break;
    case CQK3PackageFileGroup::kSizePresets:
        valid = CQK3SizePreset::IsSizePreset(&file) ? 1 : 0;
        break;
    case CQK3PackageFileGroup::kCanvasPresets:
        valid = CQK3CanvasPreset::FileIsCanvasPreset(&file) ? 1 : 0;
        break;
    case CQK3PackageFileGroup::kSwatches:
        valid = CQK3SwatchManager::IsObjectValid(&file, nullptr) ? 1 : 0;
        break;
    case CQK3PackageFileGroup::kGradients:
        valid = CGradientManager::CQKGradient::IsQKGrad(&file) ? 1 : 0;
        break;
    case CQK3PackageFileGroup::kScripts:
    {
        // Only the script recorder knows its files; without one nothing
        // is taken that may not suit.
        CVTLBackboneFace* backbone = CVTLBackboneFace::Current();
        CScriptManagerFace* scripts = backbone ? backbone->ScriptManager() : nullptr;
        valid = scripts && scripts->IsObjectValid(reference) ? 1 : 0;
        break;
    }
    default:
        valid = 0;
        break;
    }
    (void)file.Close(); // read only
    return valid;
}

// Adds the sheet a spray preset uses to a sticker sheet group with the same name as the preset's
// group. Each step that fails ends the work silently, and the preset's own test goes on
// regardless.
void CQK3PackageCreator::HandleStickerSheetForStickerSprayPreset(long groupNumber,
                                                                 const gCString& presetPath)
{
    gCFRef reference;
    if (reference.SetFileReference(presetPath))
        return;
    CQK3ToolPreset preset;
    if (preset.ReadPreset(&reference, 0) || uint32_t(preset.ToolCommand()) != kStickerSprayCommand ||
        !preset.ToolData())
        return;
    // The preset's settings name its sheet by id: a spray of its own
    // finds the sheet as the painter's would.
    CStickerGun gun;
    (void)preset.ToolData()->Rewind(); // a memory file always rewinds
    if (gun.LoadToolData(*preset.ToolData(), 1))
        return;
    // A sheet made from a brush image lives only in the settings.
    CStickerSheet* sheet = gun.BitmapSheet() ? nullptr : gun.CurrentSheet();
    if (!sheet || !sheet->m_File.IsValid())
        return;
    const gCString sheetPath = sheet->m_File.FileReference();
    // Looks through every group, so a sheet the user already put elsewhere is not listed again.
    if (FileInGroup(-1, sheetPath))
        return;
    CWidget* group = GetGroup(groupNumber);
    if (!group)
        return;
    CWidget* sheets = GetGroup(CQK3PackageFileGroup::kStickerSheets, group->GetName(), -1);
    if (!sheets)
        sheets = AddGroup(CQK3PackageFileGroup::kStickerSheets, group->GetName(), 0, -1);
    // Added quietly, since the user did not choose this file. AddFile tests it as a sticker sheet,
    // a case that does not lead back here, so the calls end after one level.
    if (sheets)
        (void)AddFile(sheets, sheetPath, 0);
}

// The new group has the same type and name as the header but the preset's own tool, so the second
// AddFile finds the tools equal and accepts the file. The header must not be null.
long CQK3PackageCreator::HandleNewGroupForPreset(CWidget* header, const gCString& path,
                                                 long toolCommand, long report)
{
    const long type = long(int32_t(header->GetUserData(valueType)));
    CWidget* group = GetGroup(type, header->GetName(), toolCommand);
    if (!group)
        group = AddGroup(type, header->GetName(), 0, toolCommand);
    // A group that would send the file back here takes none.
    if (!group || group == header)
        return 0;
    return AddFile(group, path, report);
}

// With report, a refusal is shown to the user and gives 0; without it, a duplicate or unsuitable
// file gives 2 for the caller to count. A missing header or a row that cannot be made is reported
// either way.
long CQK3PackageCreator::AddFile(CWidget* header, const gCString& path, long report)
{
    if (!header)
    {
        presets::Report(24, kNoGroupText);
        return 0;
    }
    const long group = GroupNumber(header);
    // Only this group is searched, so the same file may stand in two groups. This comes before the
    // test of the file, which has to open it.
    if (FileInGroup(group, path))
    {
        if (!report)
            return 2;
        presets::Report(16, kInGroupText);
        return 0;
    }
    long otherTool = -1;
    if (!FileValidForGroup(group, path, otherTool))
    {
        if (otherTool != -1)
            return HandleNewGroupForPreset(header, path, otherTool, report);
        if (!report)
            return 2;
        presets::Report(16, kUnsuitableText);
        return 0;
    }
    CWidget* row = m_pListContent ? CCoWidget::CreateFromRes(kFileRowID, nullptr, nullptr) : nullptr;
    gCFRef reference;
    (void)reference.SetFileReference(path); // checked when the file was tested
    if (CTxWidget* label = PackageCreatorText(row, kFileNameID))
        (void)label->SetText(reference.FullName(), 1, 0); // sized to the name, or it shows none
    CWidget* removeWidget = row ? row->FindByID(uint32_t(kRemoveID)) : nullptr;
    auto* button = row ? new CQK2Button : nullptr;
    // If the row has no remove widget the button covers the whole row, still under the remove id.
    // As in AddGroup, the null button test comes first and guards the use of the list content.
    if (!button || button->SetupRoot(removeWidget ? removeWidget : row, this, 0, kRemoveID) ||
        m_pListContent->InsertChildAt(row, m_pListContent->ChildCount(), 0))
    {
        delete button;
        delete row;
        presets::Report(24, kNotMadeText);
        return 0;
    }
    (void)row->SetUserObject(0, button);
    row->SetName(path);
    (void)row->SetUserData(valueGroup, uint32_t(group));
    (void)row->SetUserData(valueType, header->GetUserData(valueType));
    // The file goes at the end of its group's files.
    long at = m_aRows.GetSize();
    // Looks for the first header after the group's own. With rows header A, file, header B, file,
    // a file for A goes in at 2, before B; for B no later header is found and it goes in at 4, the
    // end.
    bool seenHeader = false;
    for (long k = 0; k < m_aRows.GetSize(); ++k)
    {
        if (m_aRows[k] == header)
            seenHeader = true;
        else if (seenHeader && IsHeader(m_aRows[k]))
        {
            at = k;
            break;
        }
    }
    (void)m_aRows.InsertAt(at, row);
    m_fModified = 1;
    // A collapsed group is opened so that the new row can be seen. Otherwise layout starts one row
    // before the new one, because PositionListContents places nothing when told to start at the
    // last row. Scrolling follows, as it needs the final position.
    if (header->GetUserData(valueCollapsed))
        (void)SetGroupVisibility(group, 1, 0);
    else
        (void)PositionListContents(at > 0 ? at - 1 : 0, 0);
    (void)EnsureItemVisible(row, 0);
    // A quiet caller redraws for itself, as DropFilesToGroup does once after its last file.
    if (report && m_pRoot)
        (void)m_pRoot->InvalidateTotal(1);
    return 0;
}

// Each file is added quietly and the refusals are counted, so the user gets one message and one
// redraw however many files were dropped.
long CQK3PackageCreator::DropFilesToGroup(CWidget* header, const gCArray<gCString>& paths)
{
    long refused = 0;
    for (long k = 0; k < paths.GetSize(); ++k)
        if (AddFile(header, paths[k], 0))
            ++refused;
    if (refused > 0)
        presets::Report(16, kNotAddedText);
    if (m_pRoot)
        (void)m_pRoot->InvalidateTotal(1);
    return 0;
}

// --- Layout ---

long CQK3PackageCreator::PositionListContents(long fromRow, long redraw)
{
    if (!m_pListView || !m_pListContent)
        return 0;
    const long count = m_aRows.GetSize();
    // With no rows the inner minimum is -1 and the start becomes 0; the layout below then runs
    // over nothing and sets the content's height to 0.
    long start = std::max(0L, std::min(fromRow, count - 1));
    // A start at the last of two or more rows skips the layout, so a caller that has added or
    // moved a row must start before it.
    if (!(start == count - 1 && count >= 2))
    {
        // Takes up below the nearest visible row above the start: one at y 20 with height 24 puts
        // the next at 45. Hidden rows are passed over and take no space.
        long y = 0;
        for (long k = start - 1; k >= 0; --k)
            if (m_aRows[k] && m_aRows[k]->Visible())
            {
                y = long(m_aRows[k]->Positioner()->m_rY) + m_aRows[k]->Height() + 1;
                break;
            }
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
    }
    // Packages are not written by this version, rows or none.
    if (CQK2Control* create = GetControl(kOKID))
        (void)create->SetActive(0, 1, 0);
    if (redraw && m_pRoot)
        (void)m_pRoot->InvalidateTotal(1);
    return 0;
}

// The header stays visible and only records the state and changes its image; the file rows are
// what is shown or hidden. The stored value is the reverse of the argument, 1 for collapsed.
long CQK3PackageCreator::SetGroupVisibility(long groupNumber, long visible, long redraw)
{
    long lastHeader = -1;
    for (long k = 0; k < m_aRows.GetSize(); ++k)
    {
        CWidget* row = m_aRows[k];
        if (!row || (groupNumber != -1 && GroupNumber(row) != groupNumber))
            continue;
        if (IsHeader(row))
        {
            (void)row->SetUserData(valueCollapsed, visible ? 0u : 1u);
            if (auto* image = dynamic_cast<CImWidget*>(row->FindByID(uint32_t(kDisclosureID))))
                (void)image->SetImage(visible ? 1 : 0, 0, 0);
            lastHeader = k;
        }
        else
            (void)row->SetVisibility(visible ? 1 : 0, 0);
    }
    // With every group changed the old scroll position may lie beyond the shorter list, so the
    // content goes back to the top. For a single group the rows above its header keep their
    // places, and layout starts at the header.
    if (groupNumber == -1)
    {
        if (m_pListContent)
            (void)m_pListContent->SetYPos(0, 0);
        return PositionListContents(0, redraw);
    }
    return PositionListContents(std::max(0L, lastHeader), redraw);
}

long CQK3PackageCreator::EnsureItemVisible(CWidget* row, long redraw)
{
    if (!row || !m_pListView || !m_pListContent || row->Parent() != m_pListContent)
        return 6;
    // Converted twice, from the row to the content and from the content to its parent, so that the
    // frame can be compared with the view's height.
    gCRect frame = PackageCreatorFrame(row);
    m_pListContent->LocalToParent(frame);
    const long viewHeight = m_pListView->Height();
    if (frame.top > 0 && frame.bottom < viewHeight)
        return 0;
    // With content at 0, a view 200 high and a row from 230 to 254, the content moves to -54 and
    // the row ends at the view's lower edge. A row whose top is then at -30 moves the content to
    // -24, which puts that top at 0.
    const long contentY = long(m_pListContent->ClientRect().top);
    if (frame.top < 0)
        (void)m_pListContent->SetYPos(contentY - frame.top, 0);
    else if (frame.bottom > viewHeight)
        (void)m_pListContent->SetYPos(contentY - (frame.bottom - viewHeight), 0);
    if (m_pScrollBar)
        (void)m_pScrollBar->SetGripPos(0);
    if (redraw && m_pRoot)
        (void)m_pRoot->InvalidateTotal(1);
    return 0;
}

// --- Texts and preview ---

long CQK3PackageCreator::SetName(const gCString& text, long set, long redraw)
{
    // Without set this opens the prompt and stores nothing. The default name is only offered there
    // as a start.
    if (!set)
        return Prompt(kShowStringPrompt,
                      m_csName.IsEmpty() ? presets::TableText(kNoNameText) : m_csName, kNameLabel,
                      kNameID);
    m_csName = text;
    m_fModified = 1;
    // The placeholder goes to the label alone; m_csName stays empty, which IsEmpty relies on.
    if (CTxWidget* label = PackageCreatorText(m_pContents, kNameID))
        (void)label->SetText(text.IsEmpty() ? presets::TableText(kNamePlaceholderText) : text, 0,
                             redraw);
    return 0;
}

long CQK3PackageCreator::SetAuthor(const gCString& text, long set, long redraw)
{
    if (!set)
        return Prompt(kShowStringPrompt,
                      m_csAuthor.IsEmpty() ? presets::Field(kAuthorText, 1) : m_csAuthor,
                      kAuthorLabel, kAuthorID);
    m_csAuthor = text;
    m_fModified = 1;
    // The prefix is added for display only; m_csAuthor keeps the bare text, so the prompt offers
    // it without the prefix.
    if (CTxWidget* label = PackageCreatorText(m_pContents, kAuthorID))
        (void)label->SetText(text.IsEmpty() ? presets::TableText(kAuthorPlaceholderText)
                                            : presets::Field(kAuthorText, 0) + text,
                             0, redraw);
    return 0;
}

long CQK3PackageCreator::SetComment(const gCString& text, long set, long redraw)
{
    if (!set)
        return Prompt(kShowMLStringPrompt,
                      m_csComment.IsEmpty() ? presets::TableText(kCommentDefault) : m_csComment,
                      kCommentLabel, kCommentID);
    m_csComment = text;
    m_fModified = 1;
    // The text and its placeholder take turns in the block, one hidden while the other shows. They
    // change without a redraw, which is left to SetContentBlockSizes.
    CWidget* block = m_pContents ? m_pContents->FindByID(uint32_t(kCommentBlockID)) : nullptr;
    if (CTxWidget* label = PackageCreatorText(block, kCommentID))
    {
        (void)label->SetText(text, 0, 0);
        (void)label->SetVisibility(text.IsEmpty() ? 0 : 1, 0);
    }
    if (CWidget* placeholder = block ? block->FindByID(uint32_t(kCommentPlaceholderID)) : nullptr)
        (void)placeholder->SetVisibility(text.IsEmpty() ? 1 : 0, 0);
    return SetContentBlockSizes(redraw);
}

// The pane keeps the image; the pointer is good until the next SetPreview, EmptyPreview or
// ClearContents.
CImage* CQK3PackageCreator::Preview() const
{
    return m_fHasPreview ? m_pPreviewImage : nullptr;
}

bool CQK3PackageCreator::HasPreview() const
{
    return m_fHasPreview != 0;
}

long CQK3PackageCreator::SetPreview(long redraw, CImage* image)
{
    // A null image is no failure here: it asks the user for a picture and gives that method's
    // answer.
    if (!image)
        return ChoosePreview(redraw);
    // The copy is finished before the old preview is deleted, so a failure leaves the old one in
    // place, and the pane's own preview may be passed in.
    auto copy = std::make_unique<CImage>(int32_t(image->GetWidth()), int32_t(image->GetHeight()));
    if (!copy->HasPixels() || CStretcher::StretchBlit(copy.get(), image, 1))
    {
        presets::Report(24, kNotMadeText);
        return 24;
    }
    delete m_pPreviewImage;
    m_pPreviewImage = copy.release();
    m_fHasPreview = 1;
    if (auto* widget = m_pContents ? dynamic_cast<CImWidget*>(
                                         m_pContents->FindByID(uint32_t(kPreviewID)))
                                   : nullptr)
    {
        // The widget's image is drawn over at its own size, while m_pPreviewImage keeps the size
        // of the picture given.
        if (CImage* shown = widget->Image(); shown && shown->HasPixels())
            (void)CStretcher::StretchBlit(shown, m_pPreviewImage, 1); // the copy stays the truth
        (void)widget->SetUserData(0, 1);
        if (CWidget* placeholder = widget->FindByID(uint32_t(kPreviewPlaceholderID)))
            (void)placeholder->SetVisibility(0, 0);
        (void)widget->InvalidateTotal(redraw);
    }
    m_fModified = 1;
    return 0;
}

// Leaves the modified mark alone, unlike SetPreview; ClearContents gets it set through the text
// setters.
void CQK3PackageCreator::EmptyPreview()
{
    delete m_pPreviewImage;
    m_pPreviewImage = nullptr;
    m_fHasPreview = 0;
    if (auto* widget = m_pContents ? dynamic_cast<CImWidget*>(
                                         m_pContents->FindByID(uint32_t(kPreviewID)))
                                   : nullptr)
    {
        if (CImage* shown = widget->Image(); shown && shown->HasPixels())
            CImNav(shown).Fill(CPixel(kEmptyPreviewColour));
        (void)widget->SetUserData(0, 0);
        if (CWidget* placeholder = widget->FindByID(uint32_t(kPreviewPlaceholderID)))
            (void)placeholder->SetVisibility(1, 0);
    }
}

bool CQK3PackageCreator::IsEmpty() const
{
    return !m_fHasPreview && m_csName.IsEmpty() && m_csAuthor.IsEmpty() &&
           m_csComment.IsEmpty() && m_aRows.GetSize() == 0;
}

long CQK3PackageCreator::ClearContents(long redraw)
{
    // Forgetting the template means the next save asks for a file instead of replacing the one the
    // cleared contents came from.
    delete m_pTemplateFile;
    m_pTemplateFile = nullptr;
    EmptyPreview();
    (void)SetName(gCString(), 1, 0);
    (void)SetAuthor(gCString(), 1, 0);
    (void)SetComment(gCString(), 1, 0);
    // The setters above mark the contents as modified and nothing here takes that back, so a
    // caller that wants an unchanged pane must reset m_fModified afterwards.
    RemoveAllRows();
    return PositionListContents(0, redraw);
}

long CQK3PackageCreator::WritePackageFile()
{
    return 0;
}

// Asks nothing itself. The mark is cleared before Hide is called, so whatever runs during the
// hiding finds the contents unchanged.
long CQK3PackageCreator::PromptForSave()
{
    m_fModified = 0;
    return Hide(0, 1, 0);
}

