/*
 * Answers questions about a command id from three sources: the shared command table, the helpers
 * for names and tools, and plain arithmetic on consecutive picker ids. The table getters go
 * through one linear scan that takes the first match. Unknown input gives a fallback value and no
 * error, so callers must test for it.
 */
#include "CQK3UIManager.h"
#include "CommandIds.h"
#include "CommandNames.h"
#include "MessageIds.h"
#include "ToolCommandTable.h"
#include "cidQK3Commands.h"

namespace
{
// The records a scan sees: those before the first record above the last
// command.
template <class TMatch> const SQK3CommandRecord* Scan(TMatch matches)
{
    for (const SQK3CommandRecord& record : cidQK3Commands)
    {
        // Tested before the match, so an id above cidLastCommand is not found even if the table
        // has a record for it.
        if (record.m_nID > cidLastCommand)
            return nullptr;
        if (matches(record))
            return &record;
    }
    return nullptr;
}
} // namespace

const SQK3CommandRecord* CQK3UIManager::FindRecord(uint32_t id)
{
    return Scan([id](const SQK3CommandRecord& record) { return record.m_nID == id; });
}

gCString CQK3UIManager::GetCommandStringForCommandID(uint32_t id)
{
    return commandnames::NameOf(id);
}

long CQK3UIManager::GetCommandIDForCommandString(const gCString& name)
{
    return commandnames::IDOf(name);
}

long CQK3UIManager::GetImageIDForCommand(uint32_t id)
{
    const SQK3CommandRecord* record = FindRecord(id);
    return record ? record->m_nImageID : -1;
}

long CQK3UIManager::GetControlTypeForCommand(uint32_t id)
{
    const SQK3CommandRecord* record = FindRecord(id);
    return record ? record->m_nControlType : -1;
}

uint32_t CQK3UIManager::GetGroupForCommand(uint32_t id)
{
    const SQK3CommandRecord* record = FindRecord(id);
    // Unlike the image and control type getters, an unknown command gives 0 here, not -1, as the
    // result is unsigned.
    return record ? record->m_nGroupLeader : 0;
}

long CQK3UIManager::GetToolIDFromToolCommand(uint32_t id)
{
    return toolcommands::ToolTypeForCommand(id);
}

long CQK3UIManager::ToolCommandFromToolID(long toolType)
{
    return toolcommands::CommandForToolType(toolType);
}

long CQK3UIManager::GetColourPickerForCommand(uint32_t id)
{
    // The range is checked first, so the unsigned subtraction cannot wrap. cidUseHLSPicker itself
    // gives 0.
    return id >= cidUseHLSPicker && id <= cidUseTintTonePicker ? long(id - cidUseHLSPicker) : -1;
}

long CQK3UIManager::GetCommandForColourPicker(long style)
{
    // Compared unsigned: a negative style is no style.
    constexpr unsigned long kStyles = cidUseTintTonePicker - cidUseHLSPicker + 1;
    return static_cast<unsigned long>(style) < kStyles ? long(cidUseHLSPicker + uint32_t(style)) : -1;
}

uint32_t CQK3UIManager::GetGroupIDForBackboneEvent(uint32_t message)
{
    return message == msgSelectTool ? cidToolGroup : 0;
}

long CQK3UIManager::GetActiveCommandIDForGroup(uint32_t group, int64_t value)
{
    if (group != cidToolGroup)
        return -1;
    // The tool type travels in the low half of the value.
    int32_t toolType = int32_t(uint32_t(uint64_t(value)));
    // The whole value is tested, not its low half: 0 asks the backbone for the current tool, while
    // 0x100000000 means tool type 0.
    if (value == 0)
    {
        // Stays -1 if the backbone writes no tool type.
        toolType = -1;
        (void)GetBackboneData(msgCurrentToolType, this, int64_t(reinterpret_cast<intptr_t>(&toolType)));
    }
    return ToolCommandFromToolID(toolType);
}
