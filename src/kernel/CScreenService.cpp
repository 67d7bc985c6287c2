#include "CScreenService.h"

#include <atomic>

#include "CHeadlessScreenService.h"

namespace
{
std::atomic<CScreenService*> g_pInstalledScreens{nullptr};

CScreenService* BuiltInScreens()
{
    static CHeadlessScreenService screens;
    return &screens;
}
} // namespace

CScreenService::~CScreenService() = default;

CScreenService* CScreenService::Current()
{
    CScreenService* service = g_pInstalledScreens.load(std::memory_order_acquire);
    return service ? service : BuiltInScreens();
}

CScreenService* CScreenService::Install(CScreenService* service)
{
    CScreenService* previous = g_pInstalledScreens.exchange(service, std::memory_order_acq_rel);
    return previous ? previous : BuiltInScreens();
}
