/*
 * Both static calls go through one file-local slot holding the print service.
 */
#include "CPrintService.h"

#include "CHeadlessPrintService.h"
#include "CServiceSlot.h"

namespace
{
// Initialised before any dynamic initialiser runs, so start-up order cannot matter.
constinit CServiceSlot<CPrintService, CHeadlessPrintService> g_PrintSlot;
} // namespace

CPrintService::~CPrintService() = default;

CPrintService* CPrintService::Current()
{
    return g_PrintSlot.Current();
}

CPrintService* CPrintService::Install(CPrintService* service)
{
    return g_PrintSlot.Install(service);
}
