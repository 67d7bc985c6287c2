#pragma once

class gCString;

// Where the installation lies: the application root (the folder that holds
// the resource folder "Resources") and the support root (the folder that
// holds the installation). Relative file names resolve against them. The
// built-in service (CExecutableRootsService) computes them from the
// executable's folder; a caller that wants other roots installs its own. Both
// roots end in '/', or are empty when not known. File services read the roots
// from worker threads too: a service answers from any thread.
class CRootsService
{
public:
    virtual ~CRootsService();

    // Copies the root into the string; always 0.
    virtual long GetApplicationRoot(gCString& path) = 0;
    virtual long GetSupportRoot(gCString& path) = 0;

    // Never null: the built-in service when none is installed.
    static CRootsService* Current();
    // The service stays the caller's and must outlive its use; null puts the
    // built-in one back. Answers the service that was installed before.
    static CRootsService* Install(CRootsService* service);
};
