/*
 * Uses the address of a path's symbol table as the module handle, which Symbol casts back to
 * search.
 */
#include "CHeadlessModuleLoaderService.h"

void* CHeadlessModuleLoaderService::Load(const std::string& path)
{
    auto found = m_Modules.find(path);
    if (m_fFailLoads || found == m_Modules.end())
        return nullptr;
    // Only successful loads are listed, and repeated ones are listed again.
    m_aLoaded.push_back(path);
    ++m_nOpen;
    return &found->second;
}

void* CHeadlessModuleLoaderService::Symbol(void* module, const std::string& name)
{
    if (!module)
        return nullptr;
    const auto& symbols = *static_cast<std::map<std::string, void*>*>(module);
    auto found = symbols.find(name);
    return found == symbols.end() ? nullptr : found->second;
}

void CHeadlessModuleLoaderService::Unload(void* module)
{
    if (module)
        --m_nOpen;
}

void CHeadlessModuleLoaderService::AddModule(const std::string& path, std::map<std::string, void*> symbols)
{
    // Adding a known path again replaces the table in place, so handles already given out see the
    // new functions.
    m_Modules[path] = std::move(symbols);
}
