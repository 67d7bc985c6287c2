#pragma once
#include <algorithm>
#include <string>
#include <vector>

#include <dirent.h>

#include "CHeadlessAlertService.h"
#include "CHeadlessDialogService.h"
#include "CHeadlessLauncherService.h"
#include "CScopedService.h"

// Installs a headless service of the given kind for the test's life and puts
// the previous one back.
template <class TService, class THeadless> class CServiceGuard
{
public:
    THeadless* operator->() { return &m_Service; }
    THeadless& operator*() { return m_Service; }

private:
    THeadless m_Service;
    CScopedService<TService> m_Install{&m_Service};
};

using CLauncherGuard = CServiceGuard<CLauncherService, CHeadlessLauncherService>;
using CDialogGuard = CServiceGuard<CDialogService, CHeadlessDialogService>;
using CAlertGuard = CServiceGuard<CAlertService, CHeadlessAlertService>;

// The names in a folder, hidden ones included, sorted.
inline std::vector<std::string> FolderNames(const std::string& folder)
{
    std::vector<std::string> names;
    if (DIR* dir = opendir(folder.c_str()))
    {
        while (struct dirent* entry = readdir(dir))
        {
            const std::string name = entry->d_name;
            if (name != "." && name != "..")
                names.push_back(name);
        }
        closedir(dir);
    }
    std::sort(names.begin(), names.end());
    return names;
}
