/*
 * Both kinds of request go through Record, which stores them and picks the answer under one mutex,
 * so a list read meanwhile is never half changed.
 */
#include "CHeadlessLauncherService.h"

long CHeadlessLauncherService::Record(EKind kind, const gCString& target)
{
    // The request is kept whatever the answer is, so a refused one also shows up in Opened.
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_aOpened.push_back({kind, target});
    return m_nAnswer;
}

long CHeadlessLauncherService::OpenURL(const gCString& url)
{
    return Record(kURL, url);
}

long CHeadlessLauncherService::OpenPath(const gCString& path)
{
    return Record(kPath, path);
}

std::vector<CHeadlessLauncherService::SOpened> CHeadlessLauncherService::Opened() const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_aOpened;
}

void CHeadlessLauncherService::Clear()
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    // The answer set by SetAnswer outlives this.
    m_aOpened.clear();
}

void CHeadlessLauncherService::SetAnswer(long answer)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_nAnswer = answer;
}
