// Package templates: reading one into the pane, writing the pane as one,
// and the list of the files a template named that are gone.
#include <memory>
#include <vector>

#include "CImage.h"
#include "CImageDecoder.h"
#include "CQK3PackageCreator.h"
#include "CQK3PackageFileGroup.h"
#include "CQK3PackageTemplate.h"
#include "CQK3UIManager.h"
#include "CQK3UIManagerFace.h"
#include "CQK3YesNoDialog.h"
#include "CQK3YesNoDialogSetup.h"
#include "CWidget.h"
#include "PresetSupport.h"
#include "gCFRef.h"
#include "gCFile.h"
#include "gCFileIO.h"
#include "gCPersistencyUtils.h"

namespace
{
// The tool type a tool command is kept as in a template, -1 for none.
long PackageCreatorToolID(long toolCommand)
{
    // Only the lookup from tool type to command is at hand, so it is run backwards: the 24 types
    // from 4900 to 4923 are tried in turn and the first one giving this command wins.
    for (long toolType = 4900; toolType <= 4923; ++toolType)
        if (CQK3UIManager::ToolCommandFromToolID(toolType) == toolCommand)
            return toolType;
    return -1;
}
} // namespace

long CQK3PackageCreator::TemplateVersion(gCFile* file)
{
    return CQK3PackageTemplate::Version(file);
}

long CQK3PackageCreator::ReadTemplateFile()
{
    // Without a UI manager there is nowhere to ask, so the answer is set to 24 and takes the same
    // path as a failed dialog.
    CQK3FileLocationManager* locations = UIManager() ? presets::FileLocations() : nullptr;
    gCFRef chosen;
    const long asked = locations ? locations->GetFileReferenceForID(
                                       long(CQK3FileLocationManager::kPackageTemplates), 1,
                                       &chosen, gCString(), 0)
                                 : 24;
    // An answer of 2 ends the read quietly. Any other non-zero answer is reported, and the caller
    // still gets 0.
    if (asked == 2)
        return 0;
    if (asked)
    {
        presets::Report(24, kDialogText);
        return 0;
    }
    return ReadTemplateFrom(chosen);
}

// Works in two halves: everything that can refuse the file comes first, working on a local
// template, and only then is the pane cleared and rebuilt. Keep new checks above the first
// RemoveAll, or a refused file would empty the pane.
long CQK3PackageCreator::ReadTemplateFrom(gCFRef& reference)
{
    gCFile file;
    if (file.Open(&reference, 1))
    {
        presets::Report(24, kNotReadText);
        return 0;
    }
    // The version is tested before the contents are read, so a file of a refused version is told
    // apart from a damaged one. kFirstRefusedVersion itself is already refused.
    if (TemplateVersion(&file) >= CQK3PackageTemplate::kFirstRefusedVersion)
    {
        (void)file.Close(); // read only
        presets::Report(6, kTooNewText);
        return 0;
    }
    // The whole template is read before the pane is emptied: a damaged
    // file never costs what the pane held.
    CQK3PackageTemplate contents;
    const long read = contents.Read(file);
    (void)file.Close(); // read only
    if (read)
    {
        // A read failure of 5 is shown to the user as 24, but the caller still receives the 5.
        presets::Report(read == 5 ? 24 : read, kNotReadText);
        return read;
    }
    // The old template is forgotten together with the old rows. Otherwise a later save would write
    // the new contents over the earlier file.
    m_aMissingFiles.RemoveAll();
    delete m_pTemplateFile;
    m_pTemplateFile = nullptr;
    EmptyPreview();
    RemoveAllRows();
    (void)PositionListContents(0, 0);
    if (contents.Preview())
        (void)SetPreview(0, const_cast<CImage*>(contents.Preview())); // reported there
    (void)SetName(contents.m_csName, 1, 0);
    (void)SetAuthor(contents.m_csAuthor, 1, 0);
    (void)SetComment(contents.m_csComment, 1, 0);
    for (const CQK3PackageTemplate::SGroup& group : contents.m_aGroups)
    {
        // Tool presets are kept in the template by tool type, while rows carry the tool command.
        // WriteTemplateTo does the opposite conversion through PackageCreatorToolID, so the two
        // must change together. Other group types keep the number as it is.
        const long tool = group.m_nType == CQK3PackageFileGroup::kToolPresets
                              ? CQK3UIManager::ToolCommandFromToolID(group.m_nTool)
                              : group.m_nTool;
        // The header row comes first because its files are added under it. If none is made, the
        // loop below does not run for this group.
        CWidget* header = AddGroup(group.m_nType, group.m_csName, 0, tool);
        for (size_t k = 0; header && k < group.m_aFiles.size(); ++k)
        {
            const gCString& path = group.m_aFiles[k];
            gCFRef named;
            // A path counts as present only when it can be made into a reference and the file
            // behind it is verified. Otherwise it is kept, in template order, for the question at
            // the end.
            if (named.SetFileReference(path) == 0 && gCFileIO::Verify(named))
                (void)AddFile(header, path, 0); // unsuitable or repeated files go quietly
            else
                (void)m_aMissingFiles.Add(path);
        }
    }
    // The pane keeps its own copy, since the caller's reference may be a local, as in
    // ReadTemplateFile. WriteTemplateFile then saves to this place without asking.
    m_pTemplateFile = new gCFRef(reference);
    // Cleared after the texts and rows are in, so that a template just read counts as unchanged
    // when AskToSaveTemplate looks at the flag.
    m_fModified = 0;
    if (m_pRoot)
        (void)m_pRoot->InvalidateTotal(1);
    // Asked last, when the pane is already filled. Whatever comes of the question, the template
    // counts as read.
    if (m_aMissingFiles.GetSize() > 0)
        (void)AskAboutMissingFiles();
    return 0;
}

gCString CQK3PackageCreator::MissingFilesMessage() const
{
    gCString message = presets::Field(kMissingText, 0);
    message += u"\n";
    // The dialog lists at most kListedMissing paths so that it stays a bounded size.
    // SaveMissingFiles writes the whole list.
    for (long k = 0; k < m_aMissingFiles.GetSize() && k < kListedMissing; ++k)
    {
        message += u"\n";
        message += m_aMissingFiles[k];
    }
    // Strictly more: with exactly kListedMissing paths the list is complete and the extra text is
    // left out, with one more path it appears.
    if (m_aMissingFiles.GetSize() > kListedMissing)
    {
        message += u"\n\n";
        message += presets::Field(kMissingText, 1);
    }
    message += u"\n\n";
    message += presets::Field(kMissingText, 2);
    return message;
}

long CQK3PackageCreator::SaveMissingFiles(gCFRef& reference)
{
    // Written aside and put in place whole: an older, longer list leaves
    // nothing of itself behind, and a failed write leaves it as it was.
    gCFile file;
    if (long r = file.OpenToReplace(&reference, 2))
    {
        presets::Report(r, kNotWrittenText);
        return r;
    }
    long result = file.WriteString(presets::Field(kMissingText, 0), 1);
    // The result is tested before each step, so the first failed write, the heading included, ends
    // the loop and is the one reported.
    for (long k = 0; !result && k < m_aMissingFiles.GetSize(); ++k)
        result = file.WriteString(m_aMissingFiles[k], 1);
    if (result)
    {
        (void)file.Discard(); // the old list stays
        presets::Report(result, kNotWrittenText);
        return result;
    }
    // Closing can fail even when each line was written, so success is answered only after it.
    if (long r = file.Close())
    {
        presets::Report(r, kNotWrittenText);
        return r;
    }
    return 0;
}

// Saves to the remembered template, or asks for a place when there is none yet. Each outcome
// without a written file gives a non-zero answer, which HandleSaveTemplateAnswer relies on to keep
// the pane open.
long CQK3PackageCreator::WriteTemplateFile(long)
{
    gCFRef target;
    if (m_pTemplateFile)
        target = *m_pTemplateFile;
    else
    {
        CQK3FileLocationManager* locations = UIManager() ? presets::FileLocations() : nullptr;
        const long asked = locations ? locations->GetFileReferenceForID(
                                           long(CQK3FileLocationManager::kPackageTemplates), 0,
                                           &target, m_csName, 0)
                                     : 24;
        // Passed on as 2, not turned into 0 as in ReadTemplateFile: the caller must be able to
        // tell that nothing was written.
        if (asked == 2)
            return 2;
        if (asked)
        {
            presets::Report(asked, kDialogText);
            return asked;
        }
    }
    if (long r = WriteTemplateTo(target))
    {
        presets::Report(r, kNotWrittenText);
        return r;
    }
    // The new place is remembered only after a successful write, so a failed first save asks again
    // next time.
    if (!m_pTemplateFile)
        m_pTemplateFile = new gCFRef(target);
    m_fModified = 0;
    return 0;
}

// Turns the flat row list back into groups: a header row opens a group and the file rows after it
// belong to that group. Rows H1, a, b, H2, c give H1 with a and b, then H2 with c.
long CQK3PackageCreator::WriteTemplateTo(gCFRef& reference)
{
    CQK3PackageTemplate contents;
    contents.m_csName = m_csName;
    contents.m_csAuthor = m_csAuthor;
    contents.m_csComment = m_csComment;
    // A preview that cannot be taken over stops the save here, before the target file is opened.
    if (m_fHasPreview && m_pPreviewImage)
        if (long r = contents.SetPreview(m_pPreviewImage))
            return r;
    for (long k = 0; k < m_aRows.GetSize(); ++k)
    {
        CWidget* row = m_aRows[k];
        if (!row)
            continue;
        if (!IsHeader(row))
        {
            // A file row ahead of the first header has no group to go into and is left out.
            if (!contents.m_aGroups.empty())
                contents.m_aGroups.back().m_aFiles.push_back(row->GetName());
            continue;
        }
        CQK3PackageTemplate::SGroup group;
        group.m_csName = row->GetName();
        // Narrowing to 32 bits first keeps the sign: a type held as 0xFFFFFFFF comes out as -1,
        // also where long is wider.
        group.m_nType = long(int32_t(row->GetUserData(valueType)));
        group.m_nTool = RowTool(row);
        // Becomes -1 when no tool type has this command.
        if (group.m_nType == CQK3PackageFileGroup::kToolPresets)
            group.m_nTool = PackageCreatorToolID(group.m_nTool);
        contents.m_aGroups.push_back(std::move(group));
    }
    // Written aside and put in place whole: a failed write leaves the old
    // template as it was.
    gCFile file;
    if (long r = file.OpenToReplace(&reference, 2))
        return r;
    if (long r = contents.Write(file))
    {
        (void)file.Discard(); // the old template stays
        return r;
    }
    return file.Close();
}

// --- Questions ---

long CQK3PackageCreator::AskAboutMissingFiles()
{
    CQK3UIManagerFace* ui = UIManager();
    if (!ui)
        return 0;
    CQK3YesNoDialogSetup setup;
    // The question number is how the answer finds its way back: HandleQuestionAnswer reads it from
    // the dialog to choose the handler.
    setup.m_nQuestionID = int32_t(kMissingQuestion);
    setup.m_sMessage = MissingFilesMessage();
    setup.m_nSecondLabel = int32_t(kSaveListText);
    return ui->ExecuteCommand(kShowYesNoDialog, presets::At(&setup), this, 1);
}

long CQK3PackageCreator::HandleMissingAnswer(long answer)
{
    // Answer 0 goes with the second label, which AskAboutMissingFiles sets to the offer to save
    // the list. Other answers only end the question.
    if (answer != 0 || m_aMissingFiles.GetSize() == 0)
        return 0;
    CQK3FileLocationManager* locations = UIManager() ? presets::FileLocations() : nullptr;
    gCFRef target;
    const long asked = locations ? locations->GetFileReferenceForID(
                                       long(CQK3FileLocationManager::kTextFiles), 0, &target,
                                       gCString(), 0)
                                 : 24;
    if (asked == 2)
        return 0;
    if (asked)
    {
        presets::Report(asked, kDialogText);
        return 0;
    }
    (void)SaveMissingFiles(target); // reported there
    return 0;
}

long CQK3PackageCreator::HandleSaveTemplateAnswer(long answer)
{
    // Answer 1 goes with the save label and 0 with the label for not saving. Anything else falls
    // through to the end and leaves the pane open with its contents.
    if (answer == 1)
    {
        // A template the user did not get to write keeps the pane open.
        if (WriteTemplateFile(0))
            return 0;
        return Hide(0, 1, 0);
    }
    if (answer == 0)
        return Hide(0, 1, 0);
    return 0;
}

long CQK3PackageCreator::AskToSaveTemplate()
{
    CQK3UIManagerFace* ui = UIManager();
    // With nothing to lose, or no way to ask, the pane closes at once. Otherwise hiding is left to
    // HandleSaveTemplateAnswer.
    if (!ui || !m_fModified || IsEmpty())
        return Hide(0, 1, 0);
    CQK3YesNoDialogSetup setup;
    setup.m_nQuestionID = int32_t(kSaveTemplateQuestion);
    setup.m_sMessage = presets::TableText(kSaveTemplateQuestion);
    setup.m_nFirstLabel = int32_t(kSaveTemplateLabel);
    setup.m_nSecondLabel = int32_t(kDontSaveLabel);
    return ui->ExecuteCommand(kShowYesNoDialog, presets::At(&setup), this, 1);
}

long CQK3PackageCreator::HandleQuestionAnswer(const void* data, int64_t answer)
{
    const auto* dialog = static_cast<const CQK3YesNoDialog*>(data);
    if (!dialog)
        return 0;
    // The setup stores question numbers as int32, so a number with its top bit set would be
    // negative there. Going back to unsigned makes the comparison hold.
    if (uint32_t(dialog->m_nQuestionID) == kMissingQuestion)
        return HandleMissingAnswer(long(answer));
    if (uint32_t(dialog->m_nQuestionID) == kSaveTemplateQuestion)
        return HandleSaveTemplateAnswer(long(answer));
    return 0;
}
