/*
 * Keeps a list of shared objects and owns them: Add marks each one, and it later leaves either
 * alive with the mark cleared or deleted. Both ways out drop the entry from the list before
 * touching the object. The searches walk from the front, so the earliest match wins.
 */
#include "CResourcePool.h"

#include "gCResourceObject.h"
#include "gCString.h"

CResourcePool::~CResourcePool()
{
    Empty();
}

long CResourcePool::Add(gCResourceObject* object)
{
    if (long r = m_aObjects.Add(object))
        return r;
    // A null is listed too but has nothing to mark; the name and id searches step over it.
    if (object)
        object->m_fPoolOwned = 1;
    return 0;
}

void CResourcePool::RemoveAt(long index)
{
    if (index < 0 || index >= m_aObjects.GetSize())
        return;
    gCResourceObject* object = m_aObjects[index];
    m_aObjects.RemoveAt(index, 1);
    if (object)
        object->m_fPoolOwned = 0;
}

void CResourcePool::DestroyAt(long index)
{
    if (index < 0 || index >= m_aObjects.GetSize())
        return;
    gCResourceObject* object = m_aObjects[index];
    m_aObjects.RemoveAt(index, 1);
    delete object;
}

void CResourcePool::Empty()
{
    // Taken out one by one, so that a destructor that looks into the pool
    // finds only objects still alive.
    while (m_aObjects.GetSize() > 0)
        DestroyAt(m_aObjects.GetSize() - 1);
    m_aObjects.RemoveAll();
}

gCResourceObject* CResourcePool::FindByName(const gCString& name) const
{
    for (long k = 0; k < m_aObjects.GetSize(); ++k)
        if (m_aObjects[k] && m_aObjects[k]->GetName() == name)
            return m_aObjects[k];
    return nullptr;
}

gCResourceObject* CResourcePool::FindByID(uint32_t id) const
{
    // Ids are compared as unsigned 32-bit values, so an object whose id is -1 is found under
    // 0xFFFFFFFF.
    for (long k = 0; k < m_aObjects.GetSize(); ++k)
        if (m_aObjects[k] && uint32_t(m_aObjects[k]->GetResourceID()) == id)
            return m_aObjects[k];
    return nullptr;
}

long CResourcePool::GetIndex(const gCResourceObject* object) const
{
    // Null is compared like any pointer: it gives the position of the first null entry.
    for (long k = 0; k < m_aObjects.GetSize(); ++k)
        if (m_aObjects[k] == object)
            return k;
    return -1;
}

gCResourceObject* CResourcePool::GetResourceAtIndex(long index) const
{
    return m_aObjects.GetSize() ? m_aObjects[index] : nullptr;
}
