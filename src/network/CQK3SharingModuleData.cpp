/*
 * Holds the values of one post and decides who deletes an object when adding it fails. The typed
 * Add methods build an object and go through AddMade, which refuses duplicate names.
 */
#include "CQK3SharingModuleData.h"

CQK3SharingModuleData::~CQK3SharingModuleData()
{
    for (long k = 0; k < m_aObjects.GetSize(); ++k)
        delete m_aObjects[k];
    m_aObjects.RemoveAll();
    delete m_pAttachment;
}

long CQK3SharingModuleData::AddDataObject(CQK3SharingModuleDataObject* object, long unique)
{
    if (!object)
        return 6;
    // Without unique, a second object of the same name is accepted, but Data keeps finding the
    // first.
    if (unique && Data(object->m_csName))
        return 2;
    if (m_aObjects.Add(object))
    {
        delete object;
        return 24;
    }
    return 0;
}

CQK3SharingModuleDataObject* CQK3SharingModuleData::Data(const gCString& name) const
{
    for (long k = 0; k < m_aObjects.GetSize(); ++k)
        if (gCString::CompareStringsNoCase(m_aObjects[k]->m_csName, name) == 0)
            return m_aObjects[k];
    return nullptr;
}

long CQK3SharingModuleData::AddMade(CQK3SharingModuleDataObject* object)
{
    if (!object)
        return 24;
    const long r = AddDataObject(object, 1);
    // A refused duplicate would otherwise belong to nobody.
    if (r == 2)
        delete object;
    return r;
}

long CQK3SharingModuleData::AddStringObject(const gCString& name, const gCString& value)
{
    return AddMade(new CQK3SharingModuleDataObjectString(name, value));
}

long CQK3SharingModuleData::AddIntObject(const gCString& name, long value)
{
    return AddMade(new CQK3SharingModuleDataObjectInt(name, value));
}

long CQK3SharingModuleData::AddRealObject(const gCString& name, float value)
{
    return AddMade(new CQK3SharingModuleDataObjectReal(name, value));
}
