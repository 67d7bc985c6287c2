#include "CMessageHub.h"

#include <cstring>

CMessageHub::~CMessageHub() = default;

long CMessageHub::AddTarget(gCCmdTarget* target)
{
    const long r = m_aTargets.Add(target);
    if (r == 0)
        ++m_nChanges;
    return r;
}

void CMessageHub::RemoveTarget(gCCmdTarget* target)
{
    const long n = m_aTargets.GetSize();
    for (long i = 0; i < n; ++i)
    {
        if (m_aTargets[i] == target)
        {
            m_aTargets.RemoveAt(i, 1);
            ++m_nChanges;
            return;
        }
    }
}

bool CMessageHub::IsRegistered(const gCCmdTarget* target) const
{
    const long n = m_aTargets.GetSize();
    for (long i = 0; i < n; ++i)
        if (m_aTargets[i] == target)
            return true;
    return false;
}

long CMessageHub::Message(uint32_t id, void* data, uint64_t value)
{
    const long n = m_aTargets.GetSize();
    if (n == 0)
        return 0;

    // The snapshot: on the stack for the usual handful of targets.
    enum
    {
        kLocal = 16
    };
    gCCmdTarget* local[kLocal];
    gCArray<gCCmdTarget*> copy;
    gCCmdTarget* const* snapshot = local;
    if (n <= kLocal)
        std::memcpy(local, m_aTargets.GetData(), sizeof(gCCmdTarget*) * size_t(n));
    else if (copy.Copy(m_aTargets) == 0)
        snapshot = copy.GetData();
    else
    {
        // Out of memory for the snapshot: walk the live list, reading its
        // count at every step so a change cannot run past its end.
        for (long i = 0; i < m_aTargets.GetSize(); ++i)
            if (long r = m_aTargets[i]->Message(id, data, value))
                return r;
        return 0;
    }

    const uint32_t changes = m_nChanges;
    for (long i = 0; i < n; ++i)
    {
        gCCmdTarget* target = snapshot[i];
        if (m_nChanges != changes && !IsRegistered(target))
            continue;
        if (long r = target->Message(id, data, value))
            return r;
    }
    return 0;
}
