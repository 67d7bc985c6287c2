// What the package tells its installer.
#include "CQK3PackageFile.h"

#include "CQK3YesNoDialog.h"
#include "MessageIds.h"

long CQK3PackageFile::ProcessData(uint32_t id, const void* data, int64_t value, long)
{
    if (id != msgYesNoAnswer || !m_pInstallerTarget)
        return 0;
    const auto* dialog = static_cast<const CQK3YesNoDialog*>(data);
    // Any answer but 1 to the install question reaches the installer as msgInstallCompleted with
    // the value 5; an answer of 1 sends nothing from here.
    if (dialog && uint32_t(dialog->m_nQuestionID) == kInstallQuestionText && value != 1)
        (void)m_pInstallerTarget->ProcessData(msgInstallCompleted, this, 5,
                                              1); // the installer's business
    return 0;
}
