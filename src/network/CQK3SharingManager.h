#pragma once
#include "CQK3SharingManagerFace.h"
#include "CQK3UIBaseObject.h"
#include "gCArray.h"
#include "gCString.h"

class CQK3SharingModule;
class CQK3SharingModuleData;

// The registry of sharing modules, each found by its type, and of the
// modules waiting for an authorisation answer. No module type exists yet:
// SetupManager answers 24, so the UI manager keeps no manager.
class CQK3SharingManager : public CQK3UIBaseObject, public CQK3SharingManagerFace
{
public:
    CQK3SharingManager() = default;
    ~CQK3SharingManager() override;

    long SetupManager() override { return 24; }
    CQK3SharingModule* CreateModule(long) { return nullptr; }
    long CreateSharingMenu() { return 24; }
    CQK3SharingModule* ModuleByType(long type) const;
    long IsValidModule(long type) const { return ModuleByType(type) ? 1 : 0; }
    long SharingModuleSelected(long type) const { return ModuleByType(type) ? 0 : 6; }
    long DeauthoriseModule(long type);
    // 6, and nothing taken over, for null data or an unknown type.
    long PostDataViaModule(long type, CQK3SharingModuleData* data);
    long RegisterModuleAwaitingAuthorisation(CQK3SharingModule* module);
    long RemoveModuleAwaitingAuthorisation(CQK3SharingModule* module);
    void ReportPostDataResults(CQK3SharingModule* module, const gCString& title, const gCString& text);
    long AuthorisationEntry() { return 0; }
    long ProcessData(uint32_t, const void*, int64_t, long) override { return 0; }

    gCArray<CQK3SharingModule*> m_aModules;
    gCArray<CQK3SharingModule*> m_aAwaitingAuthorisation;
    gCString m_csLastResult;
};
