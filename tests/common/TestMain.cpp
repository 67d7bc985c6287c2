#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

// Every test process runs in a private home, so nothing touches the user's
// folders, and on Qt's offscreen platform, so nothing needs a display. The
// home is the process's own: CTest runs the shards of one program side by
// side, and what the program names for itself in its temporary folder (a
// recording's file, an undo scratch file) or keeps in its preferences must
// not meet another shard's, which a test then reads or removes.
int main(int argc, char** argv)
{
    const std::string shared = PIGMORA_TEST_HOME;
    const std::string home = shared + "/" + std::to_string(getpid());
    std::error_code error;
    // Homes of processes that ended without tidying (a death test's child,
    // a crash), and of a dead process of the same number.
    for (const auto& entry : std::filesystem::directory_iterator(shared, error))
    {
        const std::string name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") == std::string::npos && name.size() < 10)
        {
            const pid_t pid = pid_t(std::stol(name));
            if (pid == getpid() || (kill(pid, 0) != 0 && errno == ESRCH))
                std::filesystem::remove_all(entry.path(), error);
        }
    }
    // The shared scratch folder stays for tests that name files in it.
    for (const std::string& folder : {shared, shared + "/tmp", home, home + "/data", home + "/config", home + "/tmp"})
    {
        std::filesystem::create_directories(folder, error);
        std::filesystem::permissions(folder, std::filesystem::perms::owner_all, error);
    }
    setenv("HOME", home.c_str(), 1);
    setenv("XDG_DATA_HOME", (home + "/data").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (home + "/config").c_str(), 1);
    setenv("TMPDIR", (home + "/tmp").c_str(), 1);
    setenv("XDG_RUNTIME_DIR", (home + "/tmp").c_str(), 1);
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    ::testing::InitGoogleTest(&argc, argv);
    const int result = RUN_ALL_TESTS();
    std::filesystem::remove_all(home, error);
    return result;
}
