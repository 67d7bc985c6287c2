#pragma once
#include <cstdint>

#include "gCArray.h"
#include "gCCmdTarget.h"

class gCFRef;
class gCImageList;

// Where the file layer keeps icons for files: two image lists, made on first
// use and shared through the application's resource pool of file icons (pool
// type 2). The platform gives no file icons: asking for one always answers
// null, no icon. It lives with the image lists it makes.
class gCFileIconManager : public gCCmdTarget
{
public:
    gCFileIconManager();
    ~gCFileIconManager() override;

    // Makes each missing list (owning its images) and adds it to the pool;
    // 0, or 24 when a list cannot be made or the pool refuses it.
    long Initialise();
    // Makes the lists first when either is missing. Always null.
    void* GetIcon(gCFRef& ref, long unused);
    // Always null.
    void* GetMacIcon(uint32_t macType, long unused);

protected:
    // Owned by the pool once added.
    gCImageList* m_pIconList = nullptr;
    gCImageList* m_pMacIconList = nullptr;
    // Nothing fills them; the destructor releases their storage.
    gCArray<void*> m_aIconRecords;
};
