/*
 * Finds both root folders once, in the constructor, from Linux's link to the running executable;
 * the getters then only copy the stored strings. If the link cannot be read, both roots stay empty
 * and the getters still answer 0.
 */
#include "CExecutableRootsService.h"

#include <filesystem>
#include <string>
#include <system_error>

namespace
{
namespace fs = std::filesystem;

// File names are UTF-8 bytes here; the string's formatter reads %s as UTF-8.
gCString FromNative(std::string path)
{
    if (path.empty() || path.back() != '/')
        path.push_back('/');
    gCString text;
    text.Format(u"%s", path.c_str());
    return text;
}
} // namespace

CExecutableRootsService::CExecutableRootsService()
{
    std::error_code error;
    const fs::path executable = fs::read_symlink("/proc/self/exe", error);
    if (error || !executable.has_parent_path())
        return;
    const fs::path folder = executable.parent_path();

    fs::path application = folder;
    if (!fs::is_directory(folder / "Resources", error))
    {
        // From "/usr/bin" this looks under "/usr/share"; the folder is taken only if it holds
        // Resources, else the executable's own folder remains.
        const fs::path installed = fs::weakly_canonical(folder / ".." / "share" / "pigmora", error);
        if (!error && fs::is_directory(installed / "Resources", error))
            application = installed;
    }
    m_csApplicationRoot = FromNative(application.string());
    // An executable in "/usr/bin" gives "/usr/", whichever application root was chosen.
    m_csSupportRoot = FromNative(folder.parent_path().string());
}

CExecutableRootsService::~CExecutableRootsService() = default;

long CExecutableRootsService::GetApplicationRoot(gCString& path)
{
    path = m_csApplicationRoot;
    return 0;
}

long CExecutableRootsService::GetSupportRoot(gCString& path)
{
    path = m_csSupportRoot;
    return 0;
}
