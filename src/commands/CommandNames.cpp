#include "CommandNames.h"

#include "CommandIds.h"
#include "cidQK3Commands.h"

namespace commandnames
{
namespace
{
// The records a scan sees: those before the first record above the last
// command.
template <class TMatch> const SQK3CommandRecord* Scan(TMatch matches)
{
    for (const SQK3CommandRecord& record : cidQK3Commands)
    {
        if (record.m_nID > cidLastCommand)
            return nullptr;
        if (matches(record))
            return &record;
    }
    return nullptr;
}
} // namespace

long IDOf(const gCString& name)
{
    const SQK3CommandRecord* record = Scan([&name](const SQK3CommandRecord& r) {
        return gCString::CompareStringsNoCase(gCString(r.m_pName), name) == 0;
    });
    return record ? long(record->m_nID) : -1;
}

gCString NameOf(uint32_t id)
{
    const SQK3CommandRecord* record = Scan([id](const SQK3CommandRecord& r) { return r.m_nID == id; });
    return record ? gCString(record->m_pName) : gCString();
}
} // namespace commandnames
