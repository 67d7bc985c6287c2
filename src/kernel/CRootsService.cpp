#include "CRootsService.h"

#include <atomic>

#include "CHeadlessRootsService.h"

namespace
{
std::atomic<CRootsService*> g_pInstalledRoots{nullptr};

CRootsService* BuiltInRoots()
{
    static CHeadlessRootsService roots;
    return &roots;
}
} // namespace

CRootsService::~CRootsService() = default;

CRootsService* CRootsService::Current()
{
    CRootsService* service = g_pInstalledRoots.load(std::memory_order_acquire);
    return service ? service : BuiltInRoots();
}

CRootsService* CRootsService::Install(CRootsService* service)
{
    CRootsService* previous = g_pInstalledRoots.exchange(service, std::memory_order_acq_rel);
    return previous ? previous : BuiltInRoots();
}
