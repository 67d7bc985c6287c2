#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

class gCCmdTarget;

// The UI manager's registered interface objects and the pass that offers
// them a message: the newest first, until one answers 2 ("handled").
//
// An object may unregister itself or another one while a pass runs, so
// removal during a pass only empties the entry; the pass skips empty entries,
// and they are dropped once no pass is running any more. Passes may nest (an
// object that handles a message can send another): entries are dropped only
// by the outermost, so an outer pass never loses its place.
//
// Interface thread only; no locks.
class CUITargetList
{
public:
    CUITargetList() = default;
    CUITargetList(const CUITargetList&) = delete;
    CUITargetList& operator=(const CUITargetList&) = delete;

    // 6 for a null object; an object already listed is not added again; 0.
    [[nodiscard]] long Add(gCCmdTarget* target);
    // 6 for a null object; otherwise every entry of the object goes
    // (emptied while a pass runs); 0, also for an object never listed.
    long Remove(gCCmdTarget* target);
    // Forgets every object: a manager going away leaves nobody a way back
    // to it.
    void Clear();

    // The objects listed, empty entries not counted.
    long Count() const;
    // Whether the object is listed.
    bool Contains(const gCCmdTarget* target) const;
    bool PassRunning() const { return m_nPassDepth > 0; }

    // Offers the message to every listed object, the last added first, each
    // through `deliver` (object → answer). 2 when an object answered 2 and
    // ended the pass, else 0.
    template <class TDeliver> long Pass(TDeliver&& deliver)
    {
        ++m_nPassDepth;
        long answer = 0;
        for (size_t k = m_aTargets.size(); k-- > 0;)
        {
            // Only the outermost pass shortens the list, but a nested
            // Clear empties it: look again each time.
            if (k >= m_aTargets.size())
                continue;
            gCCmdTarget* target = m_aTargets[k];
            if (!target)
                continue;
            if (deliver(target) == 2)
            {
                answer = 2;
                break;
            }
        }
        if (--m_nPassDepth == 0)
            DropEmpty();
        return answer;
    }

private:
    void DropEmpty();

    std::vector<gCCmdTarget*> m_aTargets;
    long m_nPassDepth = 0;
};
