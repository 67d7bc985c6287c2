/*
 * Takes the kernel's MemAvailable figure from /proc/meminfo and hands it to gCMemory through two
 * procedure pointers, one uncapped and one capped.
 */
#include "CMemInfo.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "gCMemory.h"

int64_t CMemInfo::ParseAvailable(const char* text)
{
    if (!text)
        return -1;
    const char* line = std::strstr(text, "MemAvailable:");
    if (!line)
        return -1;
    char* end = nullptr;
    const long long kilobytes = std::strtoll(line + std::strlen("MemAvailable:"), &end, 10);
    // Without digits strtoll leaves end where it began; the upper bound keeps the multiplication
    // below from overflowing.
    if (end == line + std::strlen("MemAvailable:") || kilobytes < 0 || kilobytes > INT64_MAX / 1024)
        return -1;
    return int64_t(kilobytes) * 1024;
}

int64_t CMemInfo::AvailableBytes()
{
    std::FILE* file = std::fopen("/proc/meminfo", "r");
    if (!file)
        return -1;
    char text[4096];
    // One byte stays free for the terminator, which strstr needs.
    const size_t n = std::fread(text, 1, sizeof text - 1, file);
    std::fclose(file);
    text[n] = 0;
    return ParseAvailable(text);
}

int64_t CMemInfo::FreeSpace()
{
    const int64_t available = AvailableBytes();
    if (available < 0)
        return gCMemory::FreeSpaceProc();
    // With 3 GiB available, 3221225472 becomes 2147483647.
    return available > 0x7FFFFFFF ? 0x7FFFFFFF : available;
}

void CMemInfo::Install()
{
    gCMemory::m_pFreeSpaceProc = &FreeSpace;
    gCMemory::m_pAvailableBytesProc = &AvailableBytes;
}
