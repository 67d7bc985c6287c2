#pragma once
#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

#include "CQK3PaneFace.h"

// A pane that records what it was asked and counts the living: it takes the
// panel id s_nNextID holds as it is made, answers its set-up with
// s_nSetupAnswer, shows and hides as it is told (answering m_nShowAnswer),
// and may act from inside its Show as a pane's own callback does.
class CFakePane : public CQK3PaneFace
{
public:
    CFakePane() : m_nID(s_nNextID) { ++s_nLiving; }
    ~CFakePane() override { --s_nLiving; }
    int32_t PanelID() const override { return m_nID; }
    long SetupRoot(gCCmdTarget* target, CWidget*, int64_t) override
    {
        m_pTarget = target;
        return s_nSetupAnswer;
    }
    void SetDockOwner(gCCmdTarget* owner) override { m_pDockOwner = owner; }
    long Show(long animate, long, int64_t value, gCCmdTarget* owner) override
    {
        m_aShows.push_back({animate, value});
        m_pOwner = owner;
        if (m_fnOnShow)
            m_fnOnShow(*this);
        // Still this pane's own code: it must not have been deleted.
        m_fVisible = m_nShowAnswer ? 0 : 1;
        return m_nShowAnswer;
    }
    long Hide(long, long, int64_t value) override
    {
        m_aHides.push_back(value);
        m_fVisible = 0;
        return 0;
    }
    long Visible() const override { return m_fVisible; }
    long TemporaryHide(long) override { return 0; }
    long TemporaryShow(long) override { return 0; }

    int32_t m_nID;
    gCCmdTarget* m_pTarget = nullptr;
    gCCmdTarget* m_pDockOwner = nullptr;
    gCCmdTarget* m_pOwner = nullptr;
    std::vector<std::pair<long, int64_t>> m_aShows;
    std::vector<int64_t> m_aHides;
    long m_fVisible = 0;
    long m_nShowAnswer = 0;
    std::function<void(CFakePane&)> m_fnOnShow;
    static inline int s_nLiving = 0;
    static inline int32_t s_nNextID = 0;
    static inline long s_nSetupAnswer = 0;
};
