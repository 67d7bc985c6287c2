/*
 * Switches the log on and off through an environment variable and compares the file with the lines
 * expected. A change to the variable counts from the next call, so one process can test both
 * states.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "CTestLog.h"

// The log a test of the running program reads: lines appended while the
// variable names a file, nothing at all without it.
namespace
{
// A file that cannot be opened gives an empty list, which then fails the comparison.
std::vector<std::string> LogLines(const std::filesystem::path& file)
{
    std::ifstream in(file);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

TEST(CTestLog, LinesAreAppendedOnlyWhileTheVariableNamesAFile)
{
    const std::filesystem::path file = std::filesystem::temp_directory_path() / "test-log-test.log";
    // Lines are appended, so a file left by an earlier run would spoil both the existence check
    // and the comparison.
    std::filesystem::remove(file);
    unsetenv("PIGMORA_TEST_LOG");
    EXPECT_FALSE(CTestLog::IsOn());
    CTestLog::Line("unseen");
    CTestLog::Command(0xB2DFA041);
    EXPECT_FALSE(std::filesystem::exists(file));

    setenv("PIGMORA_TEST_LOG", "", 1);
    EXPECT_FALSE(CTestLog::IsOn()) << "an empty name is none";

    setenv("PIGMORA_TEST_LOG", file.c_str(), 1);
    EXPECT_TRUE(CTestLog::IsOn());
    CTestLog::Line("content 0 24 1296 810");
    CTestLog::Command(0xB2DFA041);
    // A small number shows the padding to eight hexadecimal digits.
    CTestLog::Command(7);
    unsetenv("PIGMORA_TEST_LOG");
    CTestLog::Line("after");
    EXPECT_EQ(LogLines(file), (std::vector<std::string>{"content 0 24 1296 810", "command 0xB2DFA041",
                                                        "command 0x00000007"}));
    std::filesystem::remove(file);
}
} // namespace
