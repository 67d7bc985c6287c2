#pragma once
#include <string>

// The platform's loader of code modules (shared libraries): opens a module
// by its file path, finds a function in it by name, closes it. Current()
// never answers null: until a platform service is installed it is a
// built-in headless one (CHeadlessModuleLoaderService) that loads only the
// modules a test gave it. The installed service must outlive its use;
// Install(nullptr) goes back to the built-in one. Main thread only.
class CModuleLoaderService
{
public:
    virtual ~CModuleLoaderService();

    // The module at the path (UTF-8), or null when it is missing or cannot
    // be loaded.
    [[nodiscard]] virtual void* Load(const std::string& path) = 0;
    // The address of the named function in a loaded module; null when the
    // module has none.
    [[nodiscard]] virtual void* Symbol(void* module, const std::string& name) = 0;
    // Closes a module that Load answered; nothing for null.
    virtual void Unload(void* module) = 0;

    static CModuleLoaderService* Current();
    // Answers the service that was installed before.
    static CModuleLoaderService* Install(CModuleLoaderService* service);
};
