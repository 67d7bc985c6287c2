#include "CommandNames.h"

#include <string>
#include <unordered_map>

#include "CommandIds.h"
#include "cidQK3Commands.h"

namespace commandnames
{
namespace
{
// A name as the look-up compares it: in lower case, up to its first NUL
// (where gCString::CompareStringsNoCase stops).
std::u16string Folded(const gCString& name)
{
    gCString lower(name);
    lower.ToLower();
    return std::u16string(lower.c_str());
}

// Every name folded once, the first record of a name kept: files name a
// command per line, and folding the whole table for each would make a
// large file's reading take minutes.
const std::unordered_map<std::u16string, uint32_t>& ByName()
{
    static const std::unordered_map<std::u16string, uint32_t> names = []
    {
        std::unordered_map<std::u16string, uint32_t> folded;
        for (const SQK3CommandRecord& record : cidQK3Commands)
        {
            // Scans stop at the first record above the last command.
            if (record.m_nID > cidLastCommand)
                break;
            folded.emplace(Folded(gCString(record.m_pName)), record.m_nID);
        }
        return folded;
    }();
    return names;
}
} // namespace

long IDOf(const gCString& name)
{
    if (name.IsEmpty())
        return -1;
    const auto found = ByName().find(Folded(name));
    return found == ByName().end() ? -1 : long(found->second);
}

gCString NameOf(uint32_t id)
{
    for (const SQK3CommandRecord& record : cidQK3Commands)
    {
        if (record.m_nID > cidLastCommand)
            break;
        if (record.m_nID == id)
            return gCString(record.m_pName);
    }
    return gCString();
}
} // namespace commandnames
