/*
 * Enters an object with the application's UI manager at construction and removes it at
 * destruction, looking the manager up afresh both times.
 */
#include "CQK3UIBaseObject.h"

#include "CAppBase.h"
#include "CQK3UIManagerFace.h"

// The derived part is not built yet, so virtual calls made during registration miss its overrides.
CQK3UIBaseObject::CQK3UIBaseObject()
{
    (void)RegisterSelf();
}

CQK3UIBaseObject::~CQK3UIBaseObject()
{
    (void)UnregisterSelf();
}

CQK3UIManagerFace* CQK3UIBaseObject::ApplicationUIManager()
{
    return CAppBase::m_pApp ? CAppBase::m_pApp->m_pUIManager : nullptr;
}

long CQK3UIBaseObject::RegisterSelf()
{
    m_pUIManager = ApplicationUIManager();
    // Registration cannot fail for an object that exists; its answer is not
    // looked at.
    if (m_pUIManager)
        (void)m_pUIManager->RegisterTarget(this);
    return 0;
}

long CQK3UIBaseObject::UnregisterSelf()
{
    if (CQK3UIManagerFace* manager = ApplicationUIManager())
        (void)manager->RemoveTarget(this);
    // Cleared even when no manager was found, so no stale pointer stays.
    m_pUIManager = nullptr;
    return 0;
}
