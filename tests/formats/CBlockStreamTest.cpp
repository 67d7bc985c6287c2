/*
 * Checks that a window over part of a memory stream keeps reads and seeks inside its bounds and
 * refuses writes. Each byte of the stream holds its own offset, so a value read shows where it
 * came from.
 */
#include <vector>

#include <gtest/gtest.h>

#include "CBlockStream.h"
#include "FormatsTestSupport.h"
#include "gCMemFile.h"

namespace
{
// A window over bytes 4 .. 12 of 16, positioned at 6.
class BlockStream : public testing::Test
{
protected:
    void SetUp() override
    {
        std::vector<uint8_t> bytes(16);
        for (size_t i = 0; i < bytes.size(); ++i)
            bytes[i] = uint8_t(i);
        Fill(m_File, bytes);
        ASSERT_EQ(m_File.SetFilePos(6), 0);
    }

    gCMemFile m_File;
};

TEST_F(BlockStream, ReadsStopAtTheWindowsEnd)
{
    CBlockStream window(m_File, 4, 12);
    // The length is the window's end offset in the stream beneath, not its 8 bytes.
    EXPECT_EQ(window.Length(), 12);
    uint32_t value = 0;
    ASSERT_EQ(window.ReadUint32(value), 0);
    // Reading starts at the stream's own position, 6, and takes bytes 06 07 08 09 with the lowest
    // first.
    EXPECT_EQ(value, 0x09080706u);
    // Two bytes are left: a 32-bit read fails, keeps the value and consumes
    // them; the stream beneath still has bytes.
    value = 7;
    EXPECT_EQ(window.ReadUint32(value), 16);
    EXPECT_EQ(value, 7u);
    EXPECT_EQ(window.GetFilePos(), 12);
    EXPECT_NE(window.FileEnd(), 0);
    EXPECT_EQ(m_File.FileEnd(), 0);
    uint8_t block[4] = {};
    EXPECT_EQ(window.ReadBlock(block, 1), 16);
}

TEST_F(BlockStream, SeeksStayInsideAndWritesAreRefused)
{
    CBlockStream window(m_File, 4, 12);
    // Offsets 3 and 13 lie one step outside either bound.
    EXPECT_EQ(window.SetFilePos(3), 16);
    EXPECT_EQ(window.SetFilePos(13), 16);
    ASSERT_EQ(window.SetFilePos(4), 0);
    uint8_t block[8] = {};
    ASSERT_EQ(window.ReadBlock(block, 8), 0);
    // Eight bytes from offset 4 end with the byte at offset 11.
    EXPECT_EQ(block[7], 11);
    uint8_t more[4] = {};
    EXPECT_EQ(window.ReadBlock(more, 4), 16);
    EXPECT_EQ(window.WriteUint32(1), 16);
    EXPECT_EQ(window.WriteBlock(block, 1), 16);
    EXPECT_EQ(window.SetLength(2), 16);
    // The refused SetLength did not reach the stream beneath.
    EXPECT_EQ(m_File.Length(), 16);
}
} // namespace
