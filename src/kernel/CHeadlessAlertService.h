#pragma once
#include <deque>
#include <functional>
#include <vector>

#include "CAlertService.h"
#include "gCString.h"

// Alerts without a screen: each one is recorded, answered from a script of
// answers (the default button when the script is empty: 1), and may run a
// hook while it is "open", so that tests can act from inside an alert.
class CHeadlessAlertService : public CAlertService
{
public:
    enum EKind
    {
        kMessageBox,
        kYesNoBox,
        kSaveChangesBox
    };
    struct SAlert
    {
        EKind kind;
        gCString message;
        gCString title;
        gCString button;
    };

    long MessageBox(const gCString& message, const gCString& title) override;
    long YesNoBox(const gCString& message, const gCString& title) override;
    // Answered from the script like the others (kSave by default); the
    // save button's label is kept as the alert's third text.
    long SaveChangesBox(const gCString& message, const gCString& title, const gCString& saveLabel) override;

    const std::vector<SAlert>& Shown() const { return m_aShown; }
    void Clear() { m_aShown.clear(); }
    // The answers of the next alerts, in order.
    void QueueAnswer(long answer) { m_aAnswers.push_back(answer); }
    // Runs while an alert is open, after it has been recorded.
    void SetWhileOpen(std::function<void(const SAlert&)> hook) { m_WhileOpen = std::move(hook); }

private:
    long Show(EKind kind, const gCString& message, const gCString& title, const gCString& button = gCString());

    std::vector<SAlert> m_aShown;
    std::deque<long> m_aAnswers;
    std::function<void(const SAlert&)> m_WhileOpen;
};
