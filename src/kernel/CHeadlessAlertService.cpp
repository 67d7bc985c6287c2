/*
 * Answers alerts without showing them: the three boxes all go through Show, which records the
 * alert, runs the hook and then takes the next scripted answer.
 */
#include "CHeadlessAlertService.h"

long CHeadlessAlertService::MessageBox(const gCString& message, const gCString& title)
{
    return Show(kMessageBox, message, title);
}

long CHeadlessAlertService::YesNoBox(const gCString& message, const gCString& title)
{
    return Show(kYesNoBox, message, title) ? 1 : 0;
}

long CHeadlessAlertService::SaveChangesBox(const gCString& message, const gCString& title,
                                           const gCString& saveLabel)
{
    return Show(kSaveChangesBox, message, title, saveLabel);
}

long CHeadlessAlertService::Show(EKind kind, const gCString& message, const gCString& title,
                                 const gCString& button)
{
    m_aShown.push_back({kind, message, title, button});
    if (m_WhileOpen)
    {
        // A copy: the hook may show further alerts, which grow the record.
        const SAlert alert = m_aShown.back();
        m_WhileOpen(alert);
    }
    // Read only after the hook, so an answer queued inside it can serve this alert, and alerts
    // shown inside it take theirs first.
    if (m_aAnswers.empty())
        return 1;
    const long answer = m_aAnswers.front();
    m_aAnswers.pop_front();
    return answer;
}
