#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <typeinfo>
#include <vector>

#include "gCCmdTarget.h"

// A module that records every request it is given and answers from a table
// the test fills. Usable as the UI module, as the backbone module, or (with a
// face as TBase) as a double of any command target. A request whose id is not
// in the table goes on to the forward target, when the test names one, as the
// backbone hands layer messages on to the canvas and the canvas to its layer
// manager; otherwise it answers 0.
//
// A value is often the address of a record on the sender's stack, gone once
// the sender has returned: read through the recorded value then, it is
// whatever the stack holds by that time, which an optimiser happens to leave
// alone or not. For the ids a test names with KeepPayload the record is
// copied as it is sent, and the test reads the copy (CRequest::Payload).
template <class TBase> class CRecordingModuleT : public TBase
{
public:
    struct CRequest
    {
        uint32_t m_nId;
        const void* m_pData;
        int64_t m_nValue;
        long m_nFlag;
        std::shared_ptr<const void> m_pPayload = nullptr;
        const std::type_info* m_pPayloadType = nullptr;

        // The record as it was sent: null when its id's payload is not kept
        // as a T, or the value was null.
        template <class T> const T* Payload() const
        {
            return m_pPayloadType && *m_pPayloadType == typeid(T) ? static_cast<const T*>(m_pPayload.get()) : nullptr;
        }
    };

    // From now on each request of the id has a copy of the T its value
    // points to.
    template <class T> void KeepPayload(uint32_t id)
    {
        m_aKept[id] = [](CRequest& request) {
            request.m_pPayload = std::make_shared<const T>(*reinterpret_cast<const T*>(intptr_t(request.m_nValue)));
            request.m_pPayloadType = &typeid(T);
        };
    }

    // Every request is recorded through here, so that a kept payload is
    // copied however the double handles the request.
    void Record(uint32_t id, const void* data, int64_t value, long flag)
    {
        CRequest request{id, data, value, flag};
        if (const auto keep = m_aKept.find(id); keep != m_aKept.end() && value)
            keep->second(request);
        m_aRequests.push_back(std::move(request));
    }

    long ProcessData(uint32_t id, const void* data, int64_t value, long flag) override
    {
        Record(id, data, value, flag);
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

private:
    std::map<uint32_t, void (*)(CRequest&)> m_aKept;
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
