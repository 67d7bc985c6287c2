#pragma once
#include "CScriptBlockListsFace.h"
#include "CScriptLineReaderFace.h"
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

    // A brace list reads on in the working line, which the manager refills.
    class CLineReader : public CScriptLineReaderFace
    {
    public:
        explicit CLineReader(CScriptManager& manager) : m_Manager(manager) {}
        long FindNextNonSpaceChar(gCString& text) override
        {
            if (&text == &m_Manager.m_csLine)
                return m_Manager.FindNextNonSpaceChar();
            std::swap(text, m_Manager.m_csLine);
            const long r = m_Manager.FindNextNonSpaceChar();
            std::swap(text, m_Manager.m_csLine);
            return r;
        }

    private:
        CScriptManager& m_Manager;
    };

public:
    explicit CRunContext(CScriptManager& manager)
        : m_Lists(manager.m_FileState.m_CallState.m_aBlocks), m_Reader(manager),
          m_Context{*manager.m_FileState.m_CallState.m_CurrentBlock.m_pVars, &m_Lists, manager.m_Globals,
                    manager.m_FileState.m_Functions, &manager.m_FileConsent}
    {
        manager.m_FileState.m_Functions.m_pRunner = &manager;
        m_Context.m_pLineReader = &m_Reader;
    }

private:
    CBlockLists m_Lists;
    CLineReader m_Reader;

public:
    CScriptVarDef::CContext m_Context;
};
