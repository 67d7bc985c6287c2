#include "CAlertService.h"

#include "CHeadlessAlertService.h"

namespace
{
CAlertService* g_pInstalledAlerts = nullptr;

CAlertService* BuiltInAlerts()
{
    static CHeadlessAlertService alerts;
    return &alerts;
}
} // namespace

CAlertService::~CAlertService() = default;

CAlertService* CAlertService::Current()
{
    return g_pInstalledAlerts ? g_pInstalledAlerts : BuiltInAlerts();
}

CAlertService* CAlertService::Install(CAlertService* service)
{
    CAlertService* previous = g_pInstalledAlerts;
    g_pInstalledAlerts = service;
    return previous ? previous : BuiltInAlerts();
}
