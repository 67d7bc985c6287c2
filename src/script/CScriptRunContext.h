#pragma once
#include "CScriptBlockListsFace.h"
#include "CScriptManager.h"

// The evaluation context of the code the script manager runs: the
// innermost block's variables, the blocks of the running call level, the
// globals and the running file's functions.
class CScriptManager::CRunContext
{
    class CBlockLists : public CScriptBlockListsFace
    {
    public:
        explicit CBlockLists(std::vector<CBlockState>& blocks) : m_aBlocks(blocks) {}
        long GetBlockCount() const override { return long(m_aBlocks.size()); }
        CScriptVarList* GetBlockList(long index) override
        {
            return index >= 0 && size_t(index) < m_aBlocks.size() ? m_aBlocks[size_t(index)].m_pVars.get()
                                                                   : nullptr;
        }

    private:
        std::vector<CBlockState>& m_aBlocks;
    };

public:
    explicit CRunContext(CScriptManager& manager)
        : m_Lists(manager.m_FileState.m_CallState.m_aBlocks),
          m_Context{*manager.m_FileState.m_CallState.m_CurrentBlock.m_pVars, &m_Lists, manager.m_Globals,
                    manager.m_FileState.m_Functions, &manager.m_FileConsent}
    {
        manager.m_FileState.m_Functions.m_pRunner = &manager;
    }

private:
    CBlockLists m_Lists;

public:
    CScriptVarDef::CContext m_Context;
};
