#include "ScriptFuzzSandbox.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include "FuzzTempFolder.h"

namespace ScriptFuzz
{
namespace
{
std::string g_sRoot;
std::string g_sBox;
bool g_fGuard = false;
// Where the fuzzer's findings go, absolute: a folder ending in '/' or the
// start of a file name.
std::string g_sFindings;
// The process's folder when the target started, for relative names.
std::string g_sStartFolder;

// The path with ".", ".." and repeated separators resolved in its text: the
// scripts can make no links, so the text decides where it lands. Empty for
// a relative path, which would resolve against the process's folder,
// outside the scratch folder.
std::string Normal(const char* path)
{
    if (!path || path[0] != '/')
        return std::string();
    // Built in place, a part at a time: every call into the system that
    // names a path comes here while a script runs, and a list of parts
    // made and joined for each was much of a file function's time.
    std::string joined;
    const char* p = path;
    while (*p)
    {
        while (*p == '/')
            ++p;
        const char* end = p;
        while (*end && *end != '/')
            ++end;
        const size_t length = size_t(end - p);
        if (length == 2 && p[0] == '.' && p[1] == '.')
        {
            // Back to the separator before the last part; none before the
            // first part, which leaves nothing.
            const size_t last = joined.rfind('/');
            if (last != std::string::npos)
                joined.resize(last);
        }
        else if (length > 0 && !(length == 1 && p[0] == '.'))
        {
            joined += '/';
            joined.append(p, length);
        }
        p = end;
    }
    return joined.empty() ? std::string("/") : joined;
}
} // namespace

const std::string& Box()
{
    return g_sBox;
}

void Guard(bool on)
{
    g_fGuard = on;
}

// A finding's input as the fuzzer names it.
bool IsFinding(const char* path)
{
    if (!path || g_sFindings.empty())
        return false;
    const std::string full = Normal(path[0] == '/' ? path : (g_sStartFolder + "/" + path).c_str());
    if (full.size() <= g_sFindings.size() || full.compare(0, g_sFindings.size(), g_sFindings) != 0)
        return false;
    // The name after the prefix's folder.
    const std::string name = full.substr(full.rfind('/') + 1);
    for (const char* kind : {"crash-", "timeout-", "oom-", "leak-", "slow-unit-"})
        if (name.find(kind) != std::string::npos)
            return true;
    return false;
}

void AllowFindings(int argc, char** argv)
{
    std::error_code error;
    g_sStartFolder = std::filesystem::current_path(error).string();
    std::string prefix = "./";
    for (int k = 1; k < argc; ++k)
        if (std::string argument = argv[k]; argument.rfind("-artifact_prefix=", 0) == 0)
            prefix = argument.substr(17);
    const bool folder = prefix.empty() || prefix.back() == '/';
    std::string full = Normal(prefix[0] == '/' ? prefix.c_str() : (g_sStartFolder + "/" + prefix).c_str());
    if (folder && full != "/")
        full += "/";
    g_sFindings = full;
}

bool Allowed(const char* path)
{
    if (!g_fGuard)
        return true;
    // The scratch folder first: nearly every path a script names is there,
    // and a finding's name is asked about only for the rest.
    const std::string normal = Normal(path);
    if (!normal.empty() && (normal == g_sBox || (normal.size() > g_sBox.size() &&
                                                 normal.compare(0, g_sBox.size(), g_sBox) == 0 &&
                                                 normal[g_sBox.size()] == '/')))
        return true;
    return IsFinding(path);
}

void FreshBox()
{
    // Emptied rather than removed and made again: most scripts leave the
    // folders as they were, and six folders made and removed for every
    // input were a good part of a short script's time. What an input
    // leaves in the folders goes, as does anything else it put in the
    // scratch folder; the folders it removed are made again.
    namespace fs = std::filesystem;
    static const char* const kFolders[] = {"home", "config", "data", "cache", "tmp"};
    std::error_code error;
    const auto keeps = [](const fs::path& name)
    {
        for (const char* folder : kFolders)
            if (name == folder)
                return true;
        return false;
    };
    const auto empty = [&error](const fs::path& folder, auto&& kept)
    {
        std::vector<fs::path> gone;
        for (const auto& entry : fs::directory_iterator(folder, error))
            if (!(kept(entry.path().filename()) && entry.is_directory(error) && !entry.is_symlink(error)))
                gone.push_back(entry.path());
        if (error)
            std::abort();
        for (const fs::path& path : gone)
            if (fs::remove_all(path, error) == static_cast<std::uintmax_t>(-1) || error)
                std::abort();
    };
    if (!fs::is_directory(g_sBox, error) && !fs::create_directory(g_sBox, error))
        std::abort();
    empty(g_sBox, keeps);
    for (const char* folder : kFolders)
    {
        const fs::path path = g_sBox + "/" + folder;
        if (fs::is_directory(path, error))
            empty(path, [](const fs::path&) { return false; });
        else if (!fs::create_directory(path, error) || error)
            std::abort();
    }
}

void CheckNothingOutside()
{
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(g_sRoot, error))
        if (entry.path() != g_sBox)
        {
            std::fprintf(stderr, "%s was made outside the scratch folder\n", entry.path().c_str());
            std::abort();
        }
    if (error)
        std::abort();
}

void MakeScratch()
{
    std::string root = FuzzTempFolder() + "/pigmora-fuzz-script-XXXXXX";
    if (!mkdtemp(root.data()))
        std::abort();
    // The scratch folder's path as the guard compares it: without links.
    std::error_code error;
    g_sRoot = std::filesystem::canonical(root, error).string();
    if (error)
        std::abort();
    g_sBox = g_sRoot + "/box";
    FreshBox();
    // The folders a file service may reach for on its own.
    setenv("HOME", (g_sBox + "/home").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (g_sBox + "/config").c_str(), 1);
    setenv("XDG_DATA_HOME", (g_sBox + "/data").c_str(), 1);
    setenv("XDG_CACHE_HOME", (g_sBox + "/cache").c_str(), 1);
    setenv("TMPDIR", (g_sBox + "/tmp").c_str(), 1);
    std::atexit(
        []
        {
            std::error_code ignored;
            std::filesystem::remove_all(g_sRoot, ignored);
        });
}
} // namespace ScriptFuzz
