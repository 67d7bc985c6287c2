/*
 * Wraps dlopen, dlsym and dlclose, answering null or doing nothing for empty strings and null
 * modules.
 */
#include "CDlModuleLoaderService.h"

#include <dlfcn.h>

void* CDlModuleLoaderService::Load(const std::string& path)
{
    // glibc would take an empty path for the main program.
    if (path.empty())
        return nullptr;
    return dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
}

void* CDlModuleLoaderService::Symbol(void* module, const std::string& name)
{
    if (!module || name.empty())
        return nullptr;
    return dlsym(module, name.c_str());
}

void CDlModuleLoaderService::Unload(void* module)
{
    if (module)
        (void)dlclose(module); // a failed close leaves the module mapped, harmless
}
