#pragma once

class gCString;

// Where the installation lies: the application root (the folder that holds
// the resource folder "Resources") and the support root (the folder that
// holds the installation). Relative file names resolve against them. Until
// the application object exists the headless service answers; the
// application installs its own when it starts. Both roots end in '/', or are
// empty when not known. File services read the roots from worker threads too:
// a service answers from any thread.
class CRootsService
{
public:
    virtual ~CRootsService();

    // Copies the root into the string; always 0.
    virtual long GetApplicationRoot(gCString& path) = 0;
    virtual long GetSupportRoot(gCString& path) = 0;

    // Never null: the built-in headless service when none is installed.
    static CRootsService* Current();
    // The service stays the caller's and must outlive its use; null puts the
    // built-in one back. Answers the service that was installed before.
    static CRootsService* Install(CRootsService* service);
};
