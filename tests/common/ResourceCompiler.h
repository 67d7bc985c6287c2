#pragma once
// Resource files written by the project's resource compiler, for the tests
// of the classes that load resources.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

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

// Runs the project's resource compiler on descriptions read in turn into
// one file; true on success.
inline bool CompileJoined(const std::vector<std::string>& descriptions, const std::string& grf)
{
    const std::filesystem::path tool = BuildFolder() / "tools" / "pigmora-rescomp";
    std::string command = "'" + tool.string() + "'";
    for (size_t k = 0; k < descriptions.size(); ++k)
    {
        const std::string descriptionPath = grf + (k ? "." + std::to_string(k) : std::string()) + ".txt";
        std::ofstream(descriptionPath) << descriptions[k];
        command += " '" + descriptionPath + "'";
    }
    command += " '" + grf + "' '" + grf + ".d' 2>/dev/null";
    return std::system(command.c_str()) == 0;
}

inline bool Compile(const std::string& description, const std::string& grf)
{
    return CompileJoined({description}, grf);
}
} // namespace restest
