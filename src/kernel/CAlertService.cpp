/*
 * Keeps one process-wide alert service in a constant-initialised slot, ready before dynamic
 * initialisers run; Current reads it and Install replaces it.
 */
#include "CAlertService.h"

#include "CHeadlessAlertService.h"
#include "CServiceSlot.h"

namespace
{
constinit CServiceSlot<CAlertService, CHeadlessAlertService> g_AlertSlot;
} // namespace

CAlertService::~CAlertService() = default;

CAlertService* CAlertService::Current()
{
    return g_AlertSlot.Current();
}

CAlertService* CAlertService::Install(CAlertService* service)
{
    return g_AlertSlot.Install(service);
}
