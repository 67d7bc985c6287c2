#pragma once
#include "CRootsService.h"
#include "gCString.h"

// The roots the program runs with, computed once from where the executable
// lies: the application root is the executable's folder (or, for an installed
// copy whose resources are not beside it, ../share/pigmora/), the support root
// the folder above the executable's folder. It is the built-in roots service,
// so tools and the program need not install one. Tests set either root as
// they need.
class CExecutableRootsService : public CRootsService
{
public:
    CExecutableRootsService();
    ~CExecutableRootsService() override;

    long GetApplicationRoot(gCString& path) override;
    long GetSupportRoot(gCString& path) override;

    // Stored as given.
    void SetApplicationRoot(const gCString& path) { m_csApplicationRoot = path; }
    void SetSupportRoot(const gCString& path) { m_csSupportRoot = path; }

private:
    gCString m_csApplicationRoot;
    gCString m_csSupportRoot;
};
