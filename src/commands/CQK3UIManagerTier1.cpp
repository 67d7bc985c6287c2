// Tier 1: the commands without a value, found by id in the tables of their
// heading groups.
#include <unordered_map>

#include "CQK3UIManager.h"

CQK3UIManager::TierHandler CQK3UIManager::Tier1Handler(uint32_t id)
{
    // Built once, on the interface thread, from the groups' tables.
    static const std::unordered_map<uint32_t, TierHandler> handlers = []
    {
        std::unordered_map<uint32_t, TierHandler> all;
        for (const STierTable& table :
             {Tier1FileCommands(), Tier1LayerCommands(), Tier1ToolCommands(), Tier1CanvasCommands(),
              Tier1EditCommands(), Tier1PanelCommands(), Tier1GeneralCommands()})
            for (size_t k = 0; k < table.m_nCount; ++k)
                all.emplace(table.m_pRows[k].m_nID, table.m_pRows[k].m_pfnRun);
        return all;
    }();
    const auto found = handlers.find(id);
    return found == handlers.end() ? nullptr : found->second;
}

long CQK3UIManager::ExecuteTier1Command(uint32_t id, gCCmdTarget* target)
{
    // Headings, markers and ids without a handler do nothing.
    const TierHandler run = Tier1Handler(id);
    return run ? run(*this, 0, target) : 0;
}
