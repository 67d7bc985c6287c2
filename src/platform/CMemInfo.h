#pragma once
#include <cstdint>

// The memory the system can still give, as its own accounting has it
// (MemAvailable of /proc/meminfo: free memory and the caches it can drop).
class CMemInfo
{
public:
    // Bytes available; -1 when the system does not say.
    static int64_t AvailableBytes();
    // Parses the text of /proc/meminfo; -1 without a readable MemAvailable.
    static int64_t ParseAvailable(const char* text);
    // The framework's free-space figure from AvailableBytes, at most
    // 0x7FFFFFFF; the framework's default when the system does not say.
    static int64_t FreeSpace();
    // Makes FreeSpace the framework's free-space procedure and
    // AvailableBytes its available-bytes one.
    static void Install();
};
