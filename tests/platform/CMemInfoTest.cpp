/*
 * Checks that available memory is parsed from meminfo-style text into bytes, and that installing
 * the class hooks its clamped and unclamped figures into the allocator's static procedure
 * pointers.
 */
#include <gtest/gtest.h>

#include "CMemInfo.h"
#include "gCMemory.h"

TEST(CMemInfo, AvailableMemoryIsReadFromTheSystemsAccount)
{
    // -1 marks a missing, malformed, negative or 64-bit-overflowing figure, distinct from a
    // genuine 0; 2048 kB gives 2097152 bytes.
    const struct
    {
        const char* text;
        int64_t bytes;
    } cases[] = {
        {"MemTotal:       16384 kB\nMemFree:  100 kB\nMemAvailable:    2048 kB\n", 2048 * 1024},
        {"MemAvailable: 0 kB\n", 0},
        // More than 2 GB: the framework's figure is clamped, not this one.
        {"MemAvailable: 8388608 kB\n", int64_t(8388608) * 1024},
        {"MemTotal: 1 kB\nMemFree: 1 kB\n", -1},
        {"MemAvailable: kB\n", -1},
        {"MemAvailable: -5 kB\n", -1},
        {"MemAvailable: 99999999999999999999 kB\n", -1},
        {"", -1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CMemInfo::ParseAvailable(c.text), c.bytes) << c.text;
    EXPECT_EQ(CMemInfo::ParseAvailable(nullptr), -1);
}

TEST(CMemInfo, TheFrameworksFigureStaysWithin31Bits)
{
    const int64_t space = CMemInfo::FreeSpace();
    EXPECT_GE(space, 0);
    EXPECT_LE(space, 0x7FFFFFFF);
    CMemInfo::Install();
    EXPECT_EQ(gCMemory::m_pFreeSpaceProc, &CMemInfo::FreeSpace);
    EXPECT_EQ(gCMemory::m_pAvailableBytesProc, &CMemInfo::AvailableBytes) << "the unclamped figure";
    // The pointers are static, so without this reset they would stay installed for later tests in
    // the process.
    gCMemory::ResetProcs();
}
