#include "CQK3UIManagerFace.h"

#include <algorithm>
#include <cstring>

#include "CAppBase.h"
#include "CQK3PaneFace.h"
#include "CQK3PanelHideData.h"
#include "gCErrors.h"
#include "MessageIds.h"

CQK3UIManagerFace::~CQK3UIManagerFace()
{
    // The panes first, while the managers they may ask are still there.
    DeleteAllPanels();
    // Nobody is told of the managers going: the listeners may be going too.
    m_Targets.Clear();
    m_aManagers.clear();
    if (CAppBase::m_pApp && CAppBase::m_pApp->m_pUIManager == this)
        CAppBase::m_pApp->m_pUIManager = nullptr;
}

long CQK3UIManagerFace::RemoveTarget(gCCmdTarget* target)
{
    const bool listed = m_Targets.Contains(target);
    if (long r = m_Targets.Remove(target))
        return r;
    // Dialogs and prompts keep their asker between the question and the
    // answer; an asker going meanwhile must not be answered after it.
    if (listed)
        (void)Broadcast(msgTargetGone, target, 0, 1);
    return 0;
}

long CQK3UIManagerFace::Broadcast(uint32_t id, const void* data, int64_t value, long flag)
{
    return m_Targets.Pass(
        [&](gCCmdTarget* target)
        {
            WillDeliver(target, id);
            return target->ProcessData(id, data, value, flag);
        });
}

long CQK3UIManagerFace::DoTooltip(const gCString& text)
{
    // A command without a name and a "%%" text both mean no tip.
    if (text.IsEmpty() || text.GetLeft(2) == u"%%")
        return 0;
    m_csTooltip = text;
    return 0;
}

long CQK3UIManagerFace::DoTooltipWithID(long commandId)
{
    return DoTooltip(GetLocalisedStringForCommandID(commandId));
}

void CQK3UIManagerFace::TakeOwnMessage(uint32_t id, int64_t value)
{
    if (id == msgPanelColour && value)
        std::memcpy(&m_nPanelColour, reinterpret_cast<const void*>(value), sizeof m_nPanelColour);
}

// --- Makers ---

std::map<int32_t, CQK3UIManagerFace::PaneMaker>& CQK3UIManagerFace::PaneMakers()
{
    static std::map<int32_t, PaneMaker> makers;
    return makers;
}

std::vector<CQK3UIManagerFace::ManagerMaker>& CQK3UIManagerFace::ManagerMakers()
{
    static std::vector<ManagerMaker> makers;
    return makers;
}

std::vector<CQK3UIManagerFace::ManagerMaker>& CQK3UIManagerFace::StartupSteps()
{
    static std::vector<ManagerMaker> steps;
    return steps;
}

long CQK3UIManagerFace::RunStartupSteps()
{
    for (ManagerMaker step : StartupSteps())
        if (long r = step(*this))
            return r;
    return 0;
}

CQK3UIManagerFace::PaneMaker CQK3UIManagerFace::PanelMaker(int32_t panelId)
{
    const auto found = PaneMakers().find(panelId);
    return found == PaneMakers().end() ? nullptr : found->second;
}

void CQK3UIManagerFace::ForgetMakers()
{
    PaneMakers().clear();
    ManagerMakers().clear();
    StartupSteps().clear();
    CommandHandlers().clear();
}

std::map<uint32_t, CQK3UIManagerFace::CommandHandler>& CQK3UIManagerFace::CommandHandlers()
{
    static std::map<uint32_t, CommandHandler> handlers;
    return handlers;
}

CQK3UIManagerFace::CommandHandler CQK3UIManagerFace::CommandHandlerFor(uint32_t id)
{
    const auto found = CommandHandlers().find(id);
    return found == CommandHandlers().end() ? nullptr : found->second;
}

long CQK3UIManagerFace::MakeManagers()
{
    for (ManagerMaker maker : ManagerMakers())
        if (long r = maker(*this))
            return r;
    return 0;
}

void CQK3UIManagerFace::AdoptManager(uint32_t key, std::unique_ptr<gCCmdTarget> manager)
{
    for (auto& [k, held] : m_aManagers)
        if (k == key)
        {
            held = std::move(manager);
            return;
        }
    m_aManagers.emplace_back(key, std::move(manager));
}

gCCmdTarget* CQK3UIManagerFace::Manager(uint32_t key) const
{
    for (const auto& [k, held] : m_aManagers)
        if (k == key)
            return held.get();
    return nullptr;
}

// --- Panes ---

void CQK3UIManagerFace::ReportPanelFailure(long failure)
{
    // A text id stands for code 24 with its text, which only a manager with
    // the string tables can give.
    const bool textId = uint64_t(failure) >= 0x80000000u && uint64_t(failure) <= 0xFFFFFFFFu;
    ReportError(textId ? 24 : failure, gCString());
}

CQK3PaneFace* CQK3UIManagerFace::CreatePanel(long panelId, gCCmdTarget* target, CWidget* parent)
{
    PaneMaker maker = PanelMaker(int32_t(panelId));
    if (!maker)
        return nullptr;
    CQK3PaneFace* pane = maker();
    if (!pane)
        return nullptr;
    if (target && target != this && parent)
        pane->SetDockOwner(target);
    if (long r = pane->SetupRoot(target, parent, 0))
    {
        delete pane;
        ReportPanelFailure(r);
        return nullptr;
    }
    m_aPanes.push_back(pane);
    return pane;
}

CQK3PaneFace* CQK3UIManagerFace::GetPanel(long panelId, gCCmdTarget* target, long create, CWidget* parent)
{
    for (CQK3PaneFace* pane : m_aPanes)
        if (uint32_t(pane->PanelID()) == uint32_t(panelId))
            return pane;
    return create ? CreatePanel(panelId, target, parent) : nullptr;
}

long CQK3UIManagerFace::ShowPanel(long panelId, int64_t value, gCCmdTarget* target, long, long animate,
                                  CWidget* parent)
{
    CQK3PaneFace* pane = GetPanel(panelId, target, 1, parent);
    if (!pane)
        return 22;
    return pane->Show(animate, 1, value, target);
}

CQK3PaneFace* CQK3UIManagerFace::GetPanelFromArray(long index) const
{
    return index >= 0 && size_t(index) < m_aPanes.size() ? m_aPanes[size_t(index)] : nullptr;
}

long CQK3UIManagerFace::RemovePanel(CQK3PaneFace* pane)
{
    if (!pane)
        return 6;
    RemoveFromDragCheck(pane);
    std::erase(m_aPanes, pane);
    // A removed pane is answered no more, though it lives until the idle
    // step: the answer could come after it is deleted.
    (void)Broadcast(msgTargetGone, static_cast<gCCmdTarget*>(pane), 0, 1);
    if (std::find(m_aRemoved.begin(), m_aRemoved.end(), pane) == m_aRemoved.end())
        m_aRemoved.push_back(pane);
    return 0;
}

void CQK3UIManagerFace::DeleteAllPanels()
{
    DeleteRemovedPanels();
    while (!m_aPanes.empty())
    {
        CQK3PaneFace* pane = m_aPanes.back();
        m_aPanes.pop_back();
        delete pane;
    }
}

void CQK3UIManagerFace::DeleteRemovedPanels()
{
    // A pane's destructor may remove another: take the list first.
    while (!m_aRemoved.empty())
    {
        std::vector<CQK3PaneFace*> doomed;
        doomed.swap(m_aRemoved);
        for (CQK3PaneFace* pane : doomed)
            delete pane;
    }
}

long CQK3UIManagerFace::AddPanelToDragCheck(CQK3PanelHideData* entry)
{
    delete entry;
    return 0;
}
