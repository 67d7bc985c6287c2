#pragma once
#include <map>
#include <string>
#include <vector>

#include "CModuleLoaderService.h"

// A loader without the system's: the modules are tables of named functions
// that a test adds under a path. Loading a path it does not know fails, and
// so does every load while the failure is set. It counts what is open, so
// that a test can see every load matched by an unload.
class CHeadlessModuleLoaderService : public CModuleLoaderService
{
public:
    void* Load(const std::string& path) override;
    void* Symbol(void* module, const std::string& name) override;
    void Unload(void* module) override;

    // The module a later Load of the path answers, with its functions.
    void AddModule(const std::string& path, std::map<std::string, void*> symbols);
    // While set, every Load fails.
    void SetFailLoads(bool fail) { m_fFailLoads = fail; }
    long OpenCount() const { return m_nOpen; }
    const std::vector<std::string>& Loaded() const { return m_aLoaded; }

private:
    std::map<std::string, std::map<std::string, void*>> m_Modules;
    std::vector<std::string> m_aLoaded;
    bool m_fFailLoads = false;
    long m_nOpen = 0;
};
