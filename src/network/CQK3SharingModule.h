#pragma once
#include "CQK3UIBaseObject.h"
#include "gCString.h"

class CQK3SharingManager;
class CQK3SharingModuleData;
class CQK3SharingModuleRequirements;
class gCStream;

// The base of a sharing module: a way of posting named values somewhere,
// found by its type. Authorisation may finish later (the module then waits
// on its manager's list); a post made before it is authorised waits in
// m_pPendingData.
class CQK3SharingModule : public CQK3UIBaseObject
{
public:
    CQK3SharingModule() = default;
    ~CQK3SharingModule() override;

    // 6 for a null manager; 24 when the requirements cannot be made; else
    // SetupLocalModule.
    long SetupModule(CQK3SharingManager* manager);
    // 0 when authorised or waiting for the answer; else LocalAuthorise's
    // error.
    long Authorise();
    // The module owns the data from the call on; 6 without data and nothing
    // pending.
    long PostData(CQK3SharingModuleData* data);
    // The module's settings, written into the stream; 6 without one.
    long WritePersistencyData(gCStream* stream);

    virtual long SetupLocalModule() { return 0; }
    virtual gCString GetMenuTitle() { return gCString(); }
    // 0 started and waiting, 2 finished without error, else an error.
    virtual long LocalAuthorise() { return 0; }
    virtual long IsAuthorised() { return 1; }
    virtual long ClearAuthorisation() { return 0; }
    virtual long AuthorisationReceived(void*) { return 0; }
    virtual long LocalPostData() { return 0; }
    virtual long WriteLocalPersistencyData(gCStream*) { return 0; }

    long m_nType = 0;
    CQK3SharingManager* m_pManager = nullptr;
    CQK3SharingModuleRequirements* m_pRequirements = nullptr;
    CQK3SharingModuleData* m_pPendingData = nullptr;
};
