#include <filesystem>
#include <system_error>

#include "BackbonePayload.h"
#include "CCanvas.h"
#include "CNativePath.h"
#include "CProjectInfo.h"
#include "CQK3PaneFace.h"
#include "CShowSystemCursor.h"
#include "CAlertService.h"
#include "CQK3FileLocationManager.h"
#include "CStartupUIManager.h"
#include "CTabletServices.h"
#include "CVTLBackbone.h"
#include "CVTLApp.h"
#include "MessageIds.h"
#include "gCFRef.h"
#include "gCFileIO.h"
#include "gCFolderRef.h"

using BackbonePayload::AsValue;

namespace
{
const char16_t kRestartFileName[] = u"QKRestart.ptg";
// Written first under this name, so that a write cut short never spoils
// the restart painting an earlier end left.
const char16_t kRestartWorkName[] = u"QKRestart-writing.ptg";
} // namespace

bool CVTLApp::StrokeInProgress()
{
    auto* canvas = m_pBackbone ? dynamic_cast<CCanvas*>(m_pBackbone->CurrentCanvas()) : nullptr;
    return canvas && canvas->m_fInStroke;
}

void CVTLApp::QuitAfterStroke()
{
    if (!m_fQuitAfterStroke || StrokeInProgress())
        return;
    const long forced = m_fQuitAfterStroke == kForcedQuitWaits;
    m_fQuitAfterStroke = 0;
    if (forced)
        (void)ForceShutdown(0);
    else
        DoSystemQuit();
}

void CVTLApp::DoSystemQuit()
{
    // The stroke loop lets events through, a close among them: the quit
    // waits for the stroke's end, when the painting counts as changed and
    // nothing is torn away under the loop.
    if (!IsAppClosing() && StrokeInProgress())
    {
        if (!m_fQuitAfterStroke)
            m_fQuitAfterStroke = kQuitWaits;
        return;
    }
    // While the window is up, unsaved changes go through the save prompt,
    // whose answer quits again; a quit the framework is already carrying
    // out (the end of the event loop) asks nothing.
    if (m_fInterfaceReady && !IsAppClosing() && UIManager() && PaintingModified())
    {
        if (ShowSavePrompt(kQuitAction))
            return;
        (void)ShowErrorMessage(6, AppString(kSavePromptFailedText));
        // Quitting without the prompt would lose the painting: the next
        // start offers it back.
        (void)WriteRestartPainting();
    }
    // A start that never set up its interface has nothing of the user's to
    // keep: the old preferences stay as they are.
    if (m_fInterfaceReady && !m_fPreferencesWritten && UIManager())
    {
        m_fPreferencesWritten = 1;
        if (long r = UIManager()->WritePreferences())
            (void)ShowErrorMessage(r, AppString(kPreferencesFailedText)); // the quit goes on
    }
    // The panes close their own windows while those still exist: the
    // application's quit destroys every window left, and a pane deleted
    // after that would reach into a freed window.
    if (UIManager())
    {
        // Once the framework is ending, the windows the panes' contents
        // lie in may be gone already.
        if (!IsAppClosing())
            (void)UIManager()->DeletePanels();
        UIManager()->ReleasePanes();
    }
    CApp::DoSystemQuit();
}

bool CVTLApp::ShowSavePrompt(long action)
{
    CStartupUIManager* ui = UIManager();
    if (!ui)
        return false;
    (void)ui->ExecuteCommand(kShowSavePromptCommand, action, this, 1); // a failure shows as no prompt
    CQK3PaneFace* prompt = ui->GetPanel(kSavePromptPanel, nullptr, 0, nullptr);
    return prompt && prompt->Visible();
}

long CVTLApp::DoOSShutDown()
{
    // The framework's own quit (or the emergency end) asks the session to
    // end once it has done all there is: nothing is left to ask or keep.
    if (IsAppClosing())
        return 0;
    if (!PaintingModified())
    {
        DoSystemQuit();
        return 0;
    }
    CAlertService* alerts = CAlertService::Current();
    ++m_nSystemModalDepth;
    long answer = CAlertService::kCancel;
    {
        CShowSystemCursor cursor;
        (void)AppHeartbeat();
        answer = alerts->SaveChangesBox(AppString(kSaveQuestionText), AppString(kSaveTitleText),
                                        AppString(kSaveButtonText));
    }
    if (m_nSystemModalDepth > 0)
        --m_nSystemModalDepth;
    // The answers go the way the save prompt's do, and quit from there.
    if (answer == CAlertService::kSave)
        (void)SetBackboneData(msgSavePromptSave, this, 0);
    else if (answer == CAlertService::kDontSave)
        (void)SetBackboneData(msgSavePromptDontSave, this, 0);
    else
        return 4;
    return 0;
}

long CVTLApp::ExitApp()
{
    if (!PaintingModified())
        return 2;
    (void)Show();
    if (ShowSavePrompt(kQuitAction))
        return 0;
    (void)ShowErrorMessage(6, AppString(kSavePromptFailedText));
    return 2;
}

long CVTLApp::PaintingModified()
{
    int32_t modified = 0;
    if (GetBackboneData(msgModified, this, AsValue(&modified)) != 0)
        return 0;
    return modified ? 1 : 0;
}

long CVTLApp::ForceShutdown(long)
{
    // Inside a stroke the painting is half written: it is kept once the
    // stroke has ended.
    if (StrokeInProgress())
    {
        m_fQuitAfterStroke = kForcedQuitWaits;
        return 0;
    }
    delete m_pTabletServices;
    m_pTabletServices = nullptr;
    if (PaintingModified())
        (void)WriteRestartPainting();
    // The panes close their own windows first: once the application has
    // destroyed the windows, a pane let go would reach into a freed one.
    if (UIManager())
        UIManager()->ReleasePanes();
    CApp::DoSystemQuit();
    return 0;
}

long CVTLApp::WriteRestartPainting()
{
    gCFolderRef folder;
    if (CQK3FileLocationManager::GetPigmoraAppDataFolder(folder) != 0 || folder.Reference().IsEmpty())
        return 24;
    const gCString final = folder.Reference() + gCString(kRestartFileName);
    const gCString work = folder.Reference() + gCString(kRestartWorkName);
    CProjectInfo project;
    project.m_refFile = gCFRef(work);
    project.m_csName = gCString(kRestartFileName);
    long r = SetBackboneData(msgSaveProject, this, AsValue(&project));
    // The working name is no painting the user saved: it leaves the recent
    // files the save put it in (a quit may still write them).
    gCString written = project.m_refFile.FileReference();
    (void)SetBackboneData(msgRemoveRecentFile, this, AsValue(&written)); // the list is a courtesy
    std::error_code error;
    if (r == 0)
    {
        std::filesystem::rename(CNativePath::FromString(work), CNativePath::FromString(final), error);
        r = error ? 16 : 0;
    }
    if (r != 0)
        (void)gCFileIO::FileDelete(work); // a part-written file is no painting to offer
    return r;
}

long CVTLApp::AppWindowWillHide()
{
    if (UIManager())
        (void)UIManager()->EndToolTip(1, 0);
    (void)AppHeartbeat();
    return 0;
}
