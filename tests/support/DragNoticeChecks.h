#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <sstream>
#include <utility>
#include <vector>

#include "CQK3PanelHideData.h"
#include "CQK3UIManagerFace.h"
#include "CTabletPoint.h"
#include "MessageIds.h"
#include "gCCmdTarget.h"
#include "gCPoint.h"

// What a drag told the interface so that the panes and pods under the
// pointer step aside, read from a recording UI module (CRecordingModuleT and
// the doubles built on it): the start, the places the pointer went, the end.
namespace dragnotices
{
// From now on the module keeps each place told, which lives on the
// sender's stack only while it is told.
template <class TModule> void Watch(TModule& ui)
{
    ui.template KeepPayload<CTabletPoint>(msgStrokePoint);
}

struct STold
{
    long starts = 0;
    long ends = 0;
    std::vector<gCPoint> points;
    // Every notice came from the sender, the start first and the end last.
    bool ordered = true;
};

// The sender is the command target the notices name (for a pane, its
// gCCmdTarget part, which lies elsewhere than the pane's own address).
template <class TModule> STold Told(const TModule& ui, const gCCmdTarget* sender)
{
    STold told;
    bool ended = false;
    for (const auto& r : ui.m_aRequests)
    {
        const bool start = r.m_nId == msgStrokeStarting;
        const bool point = r.m_nId == msgStrokePoint;
        const bool end = r.m_nId == msgLayerChanged && r.m_nValue == -1;
        if (!start && !point && !end)
            continue;
        if (r.m_pData != static_cast<const void*>(sender) || r.m_nFlag != 1 || ended ||
            (told.starts == 0) != start)
            told.ordered = false;
        told.starts += start;
        told.ends += end;
        ended = ended || end;
        if (point)
        {
            const CTabletPoint* at = r.template Payload<CTabletPoint>();
            if (!at)
                told.ordered = false;
            else
                told.points.push_back(gCPoint(int32_t(at->m_rX), int32_t(at->m_rY)));
        }
    }
    return told;
}

// One drag told whole: one start, at least one place, the last of them
// `last` (the pointer's last place in the main window), and one end.
template <class TModule>
::testing::AssertionResult OneDrag(const TModule& ui, const gCCmdTarget* sender, gCPoint last)
{
    const STold told = Told(ui, sender);
    if (told.starts == 1 && told.ends == 1 && told.ordered && !told.points.empty() &&
        told.points.back() == last)
        return ::testing::AssertionSuccess();
    std::ostringstream why;
    why << told.starts << " starts, " << told.ends << " ends, " << told.points.size() << " places"
        << (told.ordered ? "" : ", out of order or from another sender");
    if (!told.points.empty())
        why << ", the last (" << told.points.back().x << ", " << told.points.back().y << ") for ("
            << last.x << ", " << last.y << ")";
    return ::testing::AssertionFailure() << why.str();
}

// Hands the panes' areas in when a drag starts, as panes do in the
// program's own main window (the tests' main windows have a plain
// backdrop, where the panes hand in none themselves).
class CAreasHandedIn : public gCCmdTarget
{
public:
    CAreasHandedIn(CQK3UIManagerFace& ui, std::vector<CQK3PaneFace*> panes)
        : m_UI(ui), m_aPanes(std::move(panes))
    {
        EXPECT_EQ(m_UI.RegisterTarget(this), 0);
    }
    ~CAreasHandedIn() override { (void)m_UI.RemoveTarget(this); }
    long ProcessData(uint32_t id, const void*, int64_t, long) override
    {
        if (id == msgStrokeStarting)
            for (CQK3PaneFace* pane : m_aPanes)
                (void)m_UI.AddPanelToDragCheck(new CQK3PanelHideData(pane, 0, 0, 1, 1));
        return 0;
    }

private:
    CQK3UIManagerFace& m_UI;
    std::vector<CQK3PaneFace*> m_aPanes;
};

// Nothing told: a click, or a press that moved nothing.
template <class TModule>
::testing::AssertionResult NoDrag(const TModule& ui, const gCCmdTarget* sender)
{
    const STold told = Told(ui, sender);
    if (told.starts == 0 && told.ends == 0 && told.points.empty())
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << told.starts << " starts, " << told.ends << " ends, "
                                         << told.points.size() << " places";
}
} // namespace dragnotices
