/*
 * Carries data requests to one of two registered modules. The virtual members ignore the object
 * they are called on and use their static twins, which choose the module slot and the flag;
 * Forward then makes the ProcessData call.
 */
#include "gCCmdTarget.h"

namespace
{
long Forward(gCCmdTarget* module, uint32_t id, const void* data, int64_t value, long flag)
{
    // The caller cannot tell the 0 given for an empty slot from a module's own 0.
    return module ? module->ProcessData(id, data, value, flag) : 0;
}
} // namespace

gCCmdTarget::~gCCmdTarget() = default;

long gCCmdTarget::Message(uint32_t, void*, uint64_t)
{
    return 0;
}

long gCCmdTarget::ProcessData(uint32_t, const void*, int64_t, long)
{
    return 0;
}

long gCCmdTarget::SetUIData(uint32_t id, const void* data, int64_t value)
{
    // An override of this member affects only calls made through the object; SetUIDataStatic still
    // goes straight to the UI module.
    return SetUIDataStatic(id, data, value);
}

long gCCmdTarget::SetBackboneData(uint32_t id, const void* data, int64_t value)
{
    return SetBackboneDataStatic(id, data, value);
}

long gCCmdTarget::GetUIData(uint32_t id, const void* data, int64_t value)
{
    return GetUIDataStatic(id, data, value);
}

long gCCmdTarget::GetBackboneData(uint32_t id, const void* data, int64_t value)
{
    return GetBackboneDataStatic(id, data, value);
}

long gCCmdTarget::SetUIDataStatic(uint32_t id, const void* data, int64_t value)
{
    return Forward(m_pUIModule, id, data, value, 1);
}

long gCCmdTarget::SetBackboneDataStatic(uint32_t id, const void* data, int64_t value)
{
    return Forward(m_pBackboneModule, id, data, value, 1);
}

long gCCmdTarget::GetUIDataStatic(uint32_t id, const void* data, int64_t value)
{
    return Forward(m_pUIModule, id, data, value, 0);
}

long gCCmdTarget::GetBackboneDataStatic(uint32_t id, const void* data, int64_t value)
{
    return Forward(m_pBackboneModule, id, data, value, 0);
}
