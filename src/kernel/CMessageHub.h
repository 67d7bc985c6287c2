#pragma once
#include <cstdint>

#include "gCArray.h"
#include "gCCmdTarget.h"

// The ordered list of targets that application messages are broadcast to:
// the target added first is asked first, and the first non-zero answer ends
// the broadcast. The hub does not own its targets; a target added twice is
// asked twice.
//
// Targets may be added or removed while a message is being delivered (a pane
// that closes itself in its handler, say). Delivery runs over the list as it
// was when the message arrived: a target added meanwhile waits for the next
// message, one removed meanwhile is not asked any more, and every other
// target is asked exactly once.
class CMessageHub : public gCCmdTarget
{
public:
    CMessageHub() = default;
    CMessageHub(const CMessageHub&) = delete;
    CMessageHub& operator=(const CMessageHub&) = delete;
    ~CMessageHub() override;

    long Message(uint32_t id, void* data, uint64_t value) override;

    // Appends the target; 0, or 5 when the list cannot grow (the target is
    // then not registered).
    long AddTarget(gCCmdTarget* target);
    // Removes the first occurrence, keeping the order of the rest; a target
    // that is not in the list is ignored.
    void RemoveTarget(gCCmdTarget* target);

    long GetCount() const { return m_aTargets.GetSize(); }
    gCCmdTarget* GetTarget(long index) const { return m_aTargets[index]; }

private:
    bool IsRegistered(const gCCmdTarget* target) const;

    gCArray<gCCmdTarget*> m_aTargets;
    // Counts changes of the list, so a delivery knows whether to look again.
    uint32_t m_nChanges = 0;
};
