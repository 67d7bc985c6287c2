#pragma once
#include <cstdint>

// A radio group of commands and the one that is on in it, as the UI manager
// tells the interface's objects (msgGroupCommand).
struct SGroupCommand
{
    // The group's first command.
    uint32_t m_nGroup = 0;
    // The command on; 0xFFFFFFFF when none is.
    uint32_t m_nCommand = 0xFFFFFFFFu;
};
