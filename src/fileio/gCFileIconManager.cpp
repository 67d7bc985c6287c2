#include "gCFileIconManager.h"

gCFileIconManager::gCFileIconManager() = default;

gCFileIconManager::~gCFileIconManager()
{
    // The lists stay with the pool that owns them.
    m_aIconRecords.RemoveAll();
}

long gCFileIconManager::Initialise()
{
    // Neither image lists nor resource pools exist yet, so no list can be
    // made: the answer for a list that cannot be allocated.
    if (!m_pIconList || !m_pMacIconList)
        return 24;
    return 0;
}

void* gCFileIconManager::GetIcon(gCFRef&, long)
{
    if (!m_pIconList || !m_pMacIconList)
        Initialise();
    return nullptr;
}

void* gCFileIconManager::GetMacIcon(uint32_t, long)
{
    return nullptr;
}
