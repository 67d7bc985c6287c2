#pragma once
#include <mutex>
#include <vector>

#include "CLauncherService.h"
#include "gCString.h"

// A launcher without a desktop: opens nothing, records each request in
// order and answers it with the answer set (0 until another is set), so that
// tests can see what would have been opened and how a refusal is handled.
class CHeadlessLauncherService : public CLauncherService
{
public:
    enum EKind
    {
        kURL,
        kPath
    };
    struct SOpened
    {
        EKind eKind;
        gCString csTarget;
    };

    long OpenURL(const gCString& url) override;
    long OpenPath(const gCString& path) override;

    std::vector<SOpened> Opened() const;
    void Clear();
    // The answer of every later request: 0 (opened) or 9 (refused).
    void SetAnswer(long answer);

private:
    long Record(EKind kind, const gCString& target);

    mutable std::mutex m_Mutex;
    std::vector<SOpened> m_aOpened;
    long m_nAnswer = 0;
};
