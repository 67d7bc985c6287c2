#include "gCFileIconManager.h"

#include "CAppBase.h"
#include "CResourcePool.h"
#include "gCImageList.h"

gCFileIconManager::gCFileIconManager() = default;

gCFileIconManager::~gCFileIconManager()
{
    // The lists stay with the pool that owns them.
    m_aIconRecords.RemoveAll();
}

long gCFileIconManager::Initialise()
{
    for (gCImageList** slot : {&m_pIconList, &m_pMacIconList})
    {
        if (*slot)
            continue;
        gCImageList* list = new gCImageList(1);
        if (!list)
            return 24;
        CResourcePool* pool =
            CAppBase::m_pApp ? CAppBase::m_pApp->GetPool(eResourcePoolFileIcons) : nullptr;
        // A list the pool refuses would belong to no one.
        if (!pool || pool->Add(list) != 0)
        {
            delete list;
            return 24;
        }
        *slot = list;
    }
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
