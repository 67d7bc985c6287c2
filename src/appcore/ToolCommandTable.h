#pragma once
#include <cstdint>

// The tool commands of the command table and the tool type each chooses:
// the twenty-three commands 0xB2DFA06E to 0xB2DFA084 and the tool types
// 4900 to 4923 (4907 has no command). One table for the whole interface:
// the start-up UI manager runs the tool commands by it and the command
// system's lookups answer from it.
namespace toolcommands
{
// The tool type a tool command chooses; -1 for any other command.
long ToolTypeForCommand(uint32_t command);
// The command that chooses the tool type; -1 for a type no command
// chooses.
long CommandForToolType(long type);
} // namespace toolcommands
