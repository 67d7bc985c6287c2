// Tier 2: the commands that carry a value, found by id in the tables of
// their concerns.
#include <unordered_map>

#include "CQK3UIManager.h"

const CQK3UIManager::STierHandler* CQK3UIManager::Tier2Row(uint32_t id)
{
    // Built once, on the interface thread, from the concerns' tables.
    static const std::unordered_map<uint32_t, const STierHandler*> rows = []
    {
        std::unordered_map<uint32_t, const STierHandler*> all;
        for (const STierTable& table :
             {LayerCommands(), ToolAndCanvasCommands(), PromptAndPanelCommands(), StateCommands()})
            for (size_t k = 0; k < table.m_nCount; ++k)
                all.emplace(table.m_pRows[k].m_nID, &table.m_pRows[k]);
        return all;
    }();
    const auto found = rows.find(id);
    return found == rows.end() ? nullptr : found->second;
}

CQK3UIManager::TierHandler CQK3UIManager::Tier2Handler(uint32_t id)
{
    const STierHandler* row = Tier2Row(id);
    return row ? row->m_pfnRun : nullptr;
}

CQK3UIManager::ETierValue CQK3UIManager::Tier2ValueKind(uint32_t id)
{
    // Ids without a command read nothing: any number will do.
    const STierHandler* row = Tier2Row(id);
    return row ? row->m_eValue : ETierValue::kNumber;
}

bool CQK3UIManager::HasTier2Command(uint32_t id)
{
    return Tier2Row(id) != nullptr;
}

long CQK3UIManager::ExecuteTier2Command(uint32_t id, int64_t value, gCCmdTarget* target)
{
    // Ids without a handler, the tier's end marker and the ids kept free
    // among them included, do nothing.
    const TierHandler run = Tier2Handler(id);
    return run ? run(*this, value, target) : 0;
}
