/*
 * Owns the sharing modules and also lists those waiting for an authorisation answer, which it does
 * not own. Calls made by type look the module up first and pass the work on, or answer 6 when none
 * matches. Modules enter and leave the waiting list through their own Authorise, PostData and
 * destructor.
 */
#include "CQK3SharingManager.h"

#include "CQK3SharingModule.h"

CQK3SharingManager::~CQK3SharingManager()
{
    m_aAwaitingAuthorisation.RemoveAll();
    for (long k = 0; k < m_aModules.GetSize(); ++k)
    {
        // Its own destructor must not reach back into this list.
        m_aModules[k]->m_pManager = nullptr;
        delete m_aModules[k];
    }
    m_aModules.RemoveAll();
}

CQK3SharingModule* CQK3SharingManager::ModuleByType(long type) const
{
    for (long k = 0; k < m_aModules.GetSize(); ++k)
        if (m_aModules[k] && m_aModules[k]->m_nType == type)
            return m_aModules[k];
    return nullptr;
}

long CQK3SharingManager::DeauthoriseModule(long type)
{
    CQK3SharingModule* module = ModuleByType(type);
    return module ? module->ClearAuthorisation() : 6;
}

long CQK3SharingManager::PostDataViaModule(long type, CQK3SharingModuleData* data)
{
    // Null data stops here, because the module's own PostData would take null as a request to send
    // what it has pending.
    CQK3SharingModule* module = data ? ModuleByType(type) : nullptr;
    return module ? module->PostData(data) : 6;
}

long CQK3SharingManager::RegisterModuleAwaitingAuthorisation(CQK3SharingModule* module)
{
    if (!module)
        return 0;
    for (long k = 0; k < m_aAwaitingAuthorisation.GetSize(); ++k)
        if (m_aAwaitingAuthorisation[k] == module)
            return 0;
    return m_aAwaitingAuthorisation.Add(module);
}

long CQK3SharingManager::RemoveModuleAwaitingAuthorisation(CQK3SharingModule* module)
{
    // Runs backwards because RemoveAt closes the gap: taking out index 1 of 3 moves entry 2 down
    // to 1, a place already passed.
    for (long k = m_aAwaitingAuthorisation.GetSize() - 1; k >= 0; --k)
        if (!m_aAwaitingAuthorisation[k] || m_aAwaitingAuthorisation[k] == module)
            m_aAwaitingAuthorisation.RemoveAt(k, 1);
    return 0;
}

void CQK3SharingManager::ReportPostDataResults(CQK3SharingModule* module, const gCString& title,
                                               const gCString& text)
{
    if (module && !title.IsEmpty())
        m_csLastResult = text;
}
