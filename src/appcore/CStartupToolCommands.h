#pragma once
#include <cstdint>

// The tool commands of the command table and the tool each chooses, until
// the command system's table takes them over: the twenty-three commands
// 0xB2DFA06E to 0xB2DFA084 and the tool types 4900 to 4923.
namespace startuptools
{
// The tool type a tool command chooses; -1 for any other command.
long ToolTypeForCommand(uint32_t command);
// The command that chooses the tool type; -1 for a type no command
// chooses.
long CommandForToolType(long type);
} // namespace startuptools
