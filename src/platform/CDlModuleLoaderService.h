#pragma once
#include "CModuleLoaderService.h"

// The system's dynamic loader. Each module is loaded with its own symbols
// kept to itself, so that two plug-ins may export the same names; a module
// is bound in full when loaded, so that a missing symbol fails the load
// rather than a call in the middle of a run.
class CDlModuleLoaderService : public CModuleLoaderService
{
public:
    void* Load(const std::string& path) override;
    void* Symbol(void* module, const std::string& name) override;
    void Unload(void* module) override;
};
