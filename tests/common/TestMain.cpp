#include <cstdlib>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

// Every test process runs in a private home, so nothing touches the user's
// folders, and on Qt's offscreen platform, so nothing needs a display.
int main(int argc, char** argv)
{
    const std::string home = PIGMORA_TEST_HOME;
    const char* folders[] = {"", "/data", "/config", "/tmp"};
    for (const char* f : folders)
    {
        std::error_code error;
        std::filesystem::create_directories(home + f, error);
        std::filesystem::permissions(home + f, std::filesystem::perms::owner_all, error);
    }
    setenv("HOME", home.c_str(), 1);
    setenv("XDG_DATA_HOME", (home + "/data").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (home + "/config").c_str(), 1);
    setenv("TMPDIR", (home + "/tmp").c_str(), 1);
    setenv("XDG_RUNTIME_DIR", (home + "/tmp").c_str(), 1);
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
