#pragma once
#include <cstdint>

#include "gCBaseObject.h"

// Anything that can be sent a message or a data request. A result of 0 means
// "not handled" for messages and "no error" for data requests; a broadcast
// stops at the first non-zero answer.
//
// Data requests cross between the interface and the document side through two
// module slots registered once at start-up: SetUIData/GetUIData reach the UI
// module, SetBackboneData/GetBackboneData the backbone module, each as a
// ProcessData call with flag 1 (set) or 0 (get). Until a module is registered
// (and after it is unregistered) requests to that side answer 0 and do
// nothing. The 64-bit value may carry a number or the address of a value: it
// holds a whole pointer.
//
// Main thread only.
class gCCmdTarget : public gCBaseObject
{
public:
    virtual ~gCCmdTarget();

    // A notification; the base handles none.
    virtual long Message(uint32_t id, void* data, uint64_t value);

    // Forwarded to the registered module whatever `this` is; a subclass may
    // route a request elsewhere by overriding these.
    virtual long SetUIData(uint32_t id, const void* data, int64_t value);
    virtual long SetBackboneData(uint32_t id, const void* data, int64_t value);
    virtual long GetUIData(uint32_t id, const void* data, int64_t value);
    virtual long GetBackboneData(uint32_t id, const void* data, int64_t value);

    // A request to this target: flag 1 sets (carries data or asks for an
    // action), flag 0 gets (the answer goes through data or value). The base
    // handles none.
    virtual long ProcessData(uint32_t id, const void* data, int64_t value, long flag);

    // A null module unregisters that side.
    static void SetUIModule(gCCmdTarget* module) { m_pUIModule = module; }
    static void SetBackboneModule(gCCmdTarget* module) { m_pBackboneModule = module; }

    // The same forwarding for callers that are not command targets.
    static long SetUIDataStatic(uint32_t id, const void* data, int64_t value);
    static long SetBackboneDataStatic(uint32_t id, const void* data, int64_t value);
    static long GetUIDataStatic(uint32_t id, const void* data, int64_t value);
    static long GetBackboneDataStatic(uint32_t id, const void* data, int64_t value);

    static inline constinit gCCmdTarget* m_pUIModule = nullptr;
    static inline constinit gCCmdTarget* m_pBackboneModule = nullptr;
};
