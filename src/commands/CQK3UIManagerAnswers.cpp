#include "CQK3UIManager.h"

#include "BackbonePayload.h"
#include "CAppBase.h"
#include "CVTLApp.h"
#include "MessageIds.h"

using BackbonePayload::AsValue;

long CQK3UIManager::HandleSavePromptResponse(uint32_t answer, long purpose)
{
    auto* app = dynamic_cast<CVTLApp*>(CAppBase::m_pApp);
    switch (answer)
    {
    case msgSavePromptCancel:
        // The quit stopped: a later one writes the preferences again.
        if (app)
            app->m_fPreferencesWritten = 0;
        return 0;
    case msgSavePromptDontSave:
        if (purpose != kQuittingPurpose)
            return 0; // INCOMPLETE: opening, a new painting, importing and a script come with the file commands.
        {
            int32_t clean = 0;
            if (long r = SetBackboneData(msgModified, this, AsValue(&clean)))
                return r;
        }
        // The answer comes from inside the prompt's own hiding: the quit,
        // which deletes every pane, waits for the next idle step.
        m_fQuitPending = 1;
        return 0;
    case msgSavePromptSave:
        return 0; // INCOMPLETE: saving first comes with the file commands; the painting stays open.
    default:
        return 0;
    }
}

void CQK3UIManager::IdleStep()
{
    CStartupUIManager::IdleStep();
    if (!m_fQuitPending)
        return;
    m_fQuitPending = 0;
    if (CAppBase* app = CAppBase::m_pApp)
        app->DoSystemQuit();
}

long CQK3UIManager::HandleStringPrompt(CStringPrompt*, const gCString&)
{
    return 0;
}

long CQK3UIManager::HandlePointInput(CQK4PointInputFace*, gCPoint&)
{
    return 0;
}

long CQK3UIManager::HandleYesNoDialog(CQK3YesNoDialog*, long)
{
    return 0;
}

long CQK3UIManager::TriggerYesNoDialog(long)
{
    return 0;
}

long CQK3UIManager::PromptForRecordCancellation(const gCString&)
{
    return 0;
}

long CQK3UIManager::AddUserResourceCategory(long, long, const gCString&)
{
    return 0;
}
