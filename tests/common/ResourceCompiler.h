#pragma once
// Resource files written by the project's resource compiler, for the tests
// of the classes that load resources.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

namespace restest
{
// A file name in the temporary folder that is this process's own: tests
// run in parallel processes sharing the folder.
inline std::string TempPath(const std::string& name)
{
    const char* tmp = std::getenv("TMPDIR");
    return std::string(tmp ? tmp : "/tmp") + "/" + std::to_string(getpid()) + "-" + name;
}

// Beside the test executable (bin/) the build keeps the Resources folder, and
// its host tools in tools/.
inline std::filesystem::path BuildFolder()
{
    return std::filesystem::read_symlink("/proc/self/exe").parent_path().parent_path();
}

// Runs the project's resource compiler on a description; true on success.
inline bool Compile(const std::string& description, const std::string& grf)
{
    const std::string descriptionPath = grf + ".txt";
    std::ofstream(descriptionPath) << description;
    const std::filesystem::path tool = BuildFolder() / "tools" / "pigmora-rescomp";
    const std::string command = "'" + tool.string() + "' '" + descriptionPath + "' '" + grf +
                                "' '" + grf + ".d' 2>/dev/null";
    return std::system(command.c_str()) == 0;
}
} // namespace restest
