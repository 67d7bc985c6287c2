/*
 * Opens, closes and queries the font panel through the current dialog service, asking it for the
 * visibility on each call instead of remembering it.
 */
#include "gCFontDialog.h"

#include "CDialogService.h"

gCFontDialog::~gCFontDialog() = default;

long gCFontDialog::GetFont(gCFontDefinition* definition)
{
    return definition ? 0 : 6;
}

long gCFontDialog::CallFontDialog(gCFontDefinition*)
{
    return 0;
}

long gCFontDialog::StartModelessFontDialog(gCCmdTarget* target, gCFontDefinition*)
{
    // Stored before the visibility test, so starting again with the panel already open still
    // switches to the new target.
    m_pTarget = target;
    CDialogService* dialogs = CDialogService::Current();
    if (dialogs->IsFontPanelVisible())
        return 0;
    return dialogs->ShowFontPanel() ? 24 : 0;
}

long gCFontDialog::IsModelessFontDialogOpen()
{
    return CDialogService::Current()->IsFontPanelVisible() ? 1 : 0;
}

long gCFontDialog::EndModelessFontDialog()
{
    CDialogService* dialogs = CDialogService::Current();
    if (!dialogs->IsFontPanelVisible())
        return 0;
    return dialogs->HideFontPanel() ? 24 : 0;
}
