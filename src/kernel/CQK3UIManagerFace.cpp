#include "CQK3UIManagerFace.h"

#include <algorithm>
#include <cstring>
#include <memory>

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
    // The last made goes first, each off the list before it goes: a manager
    // may still own panes (the reference panels), and a pane going looks up
    // the managers made before it, never one half destroyed.
    while (!m_aManagers.empty())
    {
        std::unique_ptr<gCCmdTarget> going = std::move(m_aManagers.back().second);
        m_aManagers.pop_back();
        going.reset();
    }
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

bool CQK3UIManagerFace::TakeOwnMessage(uint32_t id, int64_t& value, long flag)
{
    if (id != msgPanelColour || !value)
        return false;
    if (!flag)
    {
        std::memcpy(reinterpret_cast<void*>(value), &m_nPanelColour, sizeof m_nPanelColour);
        return true;
    }
    uint32_t colour = 0;
    std::memcpy(&colour, reinterpret_cast<const void*>(value), sizeof colour);
    // The interface colour tints every highlight: a translucent one would
    // let whatever lies beneath show through the controls.
    m_nPanelColour = colour | 0xFF000000u;
    value = int64_t(reinterpret_cast<intptr_t>(&m_nPanelColour));
    return false;
}

void CQK3UIManagerFace::NotifyAll(uint32_t id, const void* data, int64_t value, long flag)
{
    (void)m_Targets.Pass(
        [&](gCCmdTarget* target)
        {
            WillDeliver(target, id);
            (void)target->ProcessData(id, data, value, flag);
            return 0L;
        });
}

// --- Makers ---

std::map<int32_t, CQK3UIManagerFace::PaneMaker>& CQK3UIManagerFace::PaneMakers()
{
    static std::map<int32_t, PaneMaker> makers;
    return makers;
}

std::array<CQK3UIManagerFace::ManagerMaker, size_t(CQK3UIManagerFace::ManagerSlot::kCount)>&
CQK3UIManagerFace::ManagerMakers()
{
    static std::array<ManagerMaker, size_t(ManagerSlot::kCount)> makers{};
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

std::vector<CQK3UIManagerFace::ManagerMaker>& CQK3UIManagerFace::WindowSteps()
{
    static std::vector<ManagerMaker> steps;
    return steps;
}

long CQK3UIManagerFace::RunWindowSteps()
{
    for (ManagerMaker step : WindowSteps())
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
    ToolTipMakerSlot() = nullptr;
    ToolboxMakerSlot() = nullptr;
    ManagerMakers().fill(nullptr);
    StartupSteps().clear();
    WindowSteps().clear();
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
        if (maker && maker(*this))
            return 24;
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

CQK3PaneFace* CQK3UIManagerFace::MakePanel(long panelId, gCCmdTarget* target, CWidget* parent, long& failure)
{
    failure = 0;
    PaneMaker maker = PanelMaker(int32_t(panelId));
    if (!maker)
        return nullptr;
    std::unique_ptr<CQK3PaneFace> pane(maker());
    if (!pane)
        return nullptr;
    if (target && target != this && parent)
        pane->SetDockOwner(target);
    if (long r = pane->SetupRoot(target, parent, 0))
    {
        failure = r;
        return nullptr;
    }
    m_aPanes.push_back(pane.get());
    return pane.release();
}

CQK3PaneFace* CQK3UIManagerFace::CreatePanel(long panelId, gCCmdTarget* target, CWidget* parent)
{
    long failure = 0;
    CQK3PaneFace* pane = MakePanel(panelId, target, parent, failure);
    if (failure)
        ReportPanelFailure(failure);
    return pane;
}

CQK3PaneFace* CQK3UIManagerFace::GetPanel(long panelId, gCCmdTarget* target, long create, CWidget* parent)
{
    for (CQK3PaneFace* pane : m_aPanes)
        if (uint32_t(pane->PanelID()) == uint32_t(panelId))
            return pane;
    return create ? CreatePanel(panelId, target, parent) : nullptr;
}

long CQK3UIManagerFace::ShowPanel(long panelId, int64_t value, gCCmdTarget* target, long toggle, long option,
                                  CWidget* parent)
{
    HideWorkbenchPopup();
    CQK3PaneFace* pane = GetPanel(panelId, target, 0, parent);
    if (!pane)
    {
        long failure = 0;
        pane = MakePanel(panelId, target, parent, failure);
        if (!pane)
        {
            // Once: what failed when the set-up said, else that no pane came.
            ReportPanelFailure(failure ? failure : long(kPanelNotMadeText));
            return 22;
        }
    }
    gCCmdTarget* owner = target ? target : this;
    // A visible pane asked again is shown again: it takes the new value
    // (a prompt's new question) and comes up.
    const long r = toggle && pane->Visible() ? pane->Hide(1, option, value) : pane->Show(1, option, value, owner);
    if (r)
        ReportPanelFailure(long(kPanelNotShownText));
    return r;
}

CQK3PaneFace* CQK3UIManagerFace::GetPanelFromArray(long index) const
{
    return index >= 0 && size_t(index) < m_aPanes.size() ? m_aPanes[size_t(index)] : nullptr;
}

bool CQK3UIManagerFace::IsOpenPaneOf(const void* sender, int32_t panelID) const
{
    if (!sender)
        return false;
    for (CQK3PaneFace* pane : m_aPanes)
        if (pane && pane->PanelID() == panelID &&
            (sender == static_cast<const void*>(pane) || sender == dynamic_cast<const void*>(pane)))
            return true;
    return false;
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

long CQK3UIManagerFace::AddPanelToRemoveArray(CQK3PaneFace* pane)
{
    if (!pane)
        return 6;
    RemoveFromDragCheck(pane);
    if (std::find(m_aRemoved.begin(), m_aRemoved.end(), pane) == m_aRemoved.end())
        m_aRemoved.push_back(pane);
    return 0;
}

void CQK3UIManagerFace::DeleteAllPanels()
{
    // A pane both open and queued goes with the queue, once.
    std::erase_if(m_aPanes, [this](CQK3PaneFace* pane)
                  { return std::find(m_aRemoved.begin(), m_aRemoved.end(), pane) != m_aRemoved.end(); });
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
