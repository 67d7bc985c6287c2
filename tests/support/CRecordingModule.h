#pragma once
#include <cstdint>
#include <map>
#include <vector>

#include "gCCmdTarget.h"

// A module that records every request it is given and answers from a table
// the test fills. Usable as the UI module, as the backbone module, or (with a
// face as TBase) as a double of any command target. A request whose id is not
// in the table goes on to the forward target, when the test names one, as the
// backbone hands layer messages on to the canvas and the canvas to its layer
// manager; otherwise it answers 0.
template <class TBase> class CRecordingModuleT : public TBase
{
public:
    struct CRequest
    {
        uint32_t m_nId;
        const void* m_pData;
        int64_t m_nValue;
        long m_nFlag;
    };

    long ProcessData(uint32_t id, const void* data, int64_t value, long flag) override
    {
        m_aRequests.push_back({id, data, value, flag});
        if (const auto answer = m_aAnswers.find(id); answer != m_aAnswers.end())
            return answer->second;
        return m_pForward ? m_pForward->ProcessData(id, data, value, flag) : 0;
    }

    // The requests of one id, in order.
    std::vector<CRequest> RequestsOf(uint32_t id) const
    {
        std::vector<CRequest> found;
        for (const CRequest& r : m_aRequests)
            if (r.m_nId == id)
                found.push_back(r);
        return found;
    }
    long CountOf(uint32_t id) const { return long(RequestsOf(id).size()); }

    std::vector<CRequest> m_aRequests;
    // id → the result to answer with.
    std::map<uint32_t, long> m_aAnswers;
    gCCmdTarget* m_pForward = nullptr;
};

using CRecordingModule = CRecordingModuleT<gCCmdTarget>;

// Registers a module as the UI or backbone module for a scope; the module
// registered before comes back however the scope ends.
class CScopedUIModule
{
public:
    explicit CScopedUIModule(gCCmdTarget* module) : m_pPrevious(gCCmdTarget::m_pUIModule)
    {
        gCCmdTarget::SetUIModule(module);
    }
    ~CScopedUIModule() { gCCmdTarget::SetUIModule(m_pPrevious); }
    CScopedUIModule(const CScopedUIModule&) = delete;
    CScopedUIModule& operator=(const CScopedUIModule&) = delete;

private:
    gCCmdTarget* m_pPrevious;
};

class CScopedBackboneModule
{
public:
    explicit CScopedBackboneModule(gCCmdTarget* module) : m_pPrevious(gCCmdTarget::m_pBackboneModule)
    {
        gCCmdTarget::SetBackboneModule(module);
    }
    ~CScopedBackboneModule() { gCCmdTarget::SetBackboneModule(m_pPrevious); }
    CScopedBackboneModule(const CScopedBackboneModule&) = delete;
    CScopedBackboneModule& operator=(const CScopedBackboneModule&) = delete;

private:
    gCCmdTarget* m_pPrevious;
};
