/*
 * Stores targets in order of arrival and keeps their indices fixed while a pass runs, because Pass
 * walks the vector by index; Pass calls DropEmpty once m_nPassDepth is back at zero.
 */
#include "CUITargetList.h"

#include <algorithm>

long CUITargetList::Add(gCCmdTarget* target)
{
    if (!target)
        return 6;
    // An object added during a pass lands above the index that pass started from, so that pass
    // does not reach it.
    if (!Contains(target))
        m_aTargets.push_back(target);
    return 0;
}

long CUITargetList::Remove(gCCmdTarget* target)
{
    if (!target)
        return 6;
    if (m_nPassDepth > 0)
        std::replace(m_aTargets.begin(), m_aTargets.end(), target, static_cast<gCCmdTarget*>(nullptr));
    else
        std::erase(m_aTargets, target);
    return 0;
}

void CUITargetList::Clear()
{
    if (m_nPassDepth > 0)
        std::fill(m_aTargets.begin(), m_aTargets.end(), nullptr);
    else
        m_aTargets.clear();
}

long CUITargetList::Count() const
{
    return long(std::count_if(m_aTargets.begin(), m_aTargets.end(), [](const gCCmdTarget* t) { return t; }));
}

bool CUITargetList::Contains(const gCCmdTarget* target) const
{
    // Emptied entries are null, so without the first test a null argument could match one.
    return target && std::find(m_aTargets.begin(), m_aTargets.end(), target) != m_aTargets.end();
}

void CUITargetList::DropEmpty()
{
    std::erase(m_aTargets, nullptr);
}
