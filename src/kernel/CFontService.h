#pragma once
#include "gCArray.h"
#include "gCString.h"

// The platform's list of installed fonts. Current() never answers null: until
// a platform service is installed it is a built-in headless one
// (CHeadlessFontService) that knows no fonts. The installed service must
// outlive its use; Install(nullptr) goes back to the built-in one. Main
// thread only.
class CFontService
{
public:
    virtual ~CFontService();

    // Appends the full name of every installed font face (the name the
    // platform identifies the face by), in the platform's order; a name may
    // come more than once. 0; 24 when the platform's font list cannot be
    // read; 5 when the array cannot grow (the names appended until then
    // stay).
    virtual long FontNames(gCArray<gCString>& names) = 0;

    static CFontService* Current();
    // Answers the service that was installed before.
    static CFontService* Install(CFontService* service);
};
