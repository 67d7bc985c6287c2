/*
 * Carries a module through setup, authorisation and posting, with the virtual Local methods doing
 * the specific work. At most one post is pending; it is kept while the module is unauthorised and
 * deleted once LocalPostData has run, whatever that returns.
 */
#include "CQK3SharingModule.h"

#include "CQK3SharingManager.h"
#include "CQK3SharingModuleData.h"
#include "CQK3SharingModuleRequirements.h"

CQK3SharingModule::~CQK3SharingModule()
{
    if (m_pManager)
        (void)m_pManager->RemoveModuleAwaitingAuthorisation(this);
    delete m_pRequirements;
    delete m_pPendingData;
}

long CQK3SharingModule::SetupModule(CQK3SharingManager* manager)
{
    if (!manager)
        return 6;
    m_pManager = manager;
    if (!m_pRequirements)
        m_pRequirements = new CQK3SharingModuleRequirements;
    if (!m_pRequirements)
        return 24;
    return SetupLocalModule();
}

long CQK3SharingModule::Authorise()
{
    if (IsAuthorised())
        return 0;
    // Listed before LocalAuthorise starts, so the module is already on the list if an answer comes
    // during that call. Only a result of 0 leaves it there.
    if (m_pManager)
        (void)m_pManager->RegisterModuleAwaitingAuthorisation(this);
    const long r = LocalAuthorise();
    if (r == 0)
        return 0;
    if (m_pManager)
        (void)m_pManager->RemoveModuleAwaitingAuthorisation(this);
    return r == 2 ? 0 : r;
}

long CQK3SharingModule::PostData(CQK3SharingModuleData* data)
{
    if (data)
    {
        // Passing the pending object in again must not delete it; a different one replaces it.
        if (data != m_pPendingData)
        {
            delete m_pPendingData;
            m_pPendingData = data;
        }
    }
    else if (!m_pPendingData)
        return 6;
    // The data waits for the authorisation's answer.
    if (!IsAuthorised())
    {
        (void)Authorise();
        return 0;
    }
    if (m_pManager)
        (void)m_pManager->RemoveModuleAwaitingAuthorisation(this);
    const long r = LocalPostData();
    delete m_pPendingData;
    m_pPendingData = nullptr;
    return r;
}

long CQK3SharingModule::WritePersistencyData(gCStream* stream)
{
    if (!stream)
        return 6;
    return WriteLocalPersistencyData(stream);
}
