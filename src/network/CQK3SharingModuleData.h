#pragma once
#include "CQK3SharingModuleDataObject.h"
#include "gCArray.h"
#include "gCBaseObject.h"
#include "gCString.h"

// The named values one post carries, owned, in the order added.
class CQK3SharingModuleData : public gCBaseObject
{
public:
    CQK3SharingModuleData() = default;
    virtual ~CQK3SharingModuleData();
    CQK3SharingModuleData(const CQK3SharingModuleData&) = delete;
    CQK3SharingModuleData& operator=(const CQK3SharingModuleData&) = delete;

    // 6 for a null object; with unique set, 2 when one of that name (without
    // regard to case) is there already, the object left to the caller; 24
    // (the object deleted) when the list cannot grow; else 0, the object
    // owned from then on.
    long AddDataObject(CQK3SharingModuleDataObject* object, long unique);
    // The first object of that name, without regard to case; null when none.
    CQK3SharingModuleDataObject* Data(const gCString& name) const;
    // Make the object and add it with unique set: 24 when it cannot be made;
    // an object refused is deleted.
    long AddStringObject(const gCString& name, const gCString& value);
    long AddIntObject(const gCString& name, long value);
    long AddRealObject(const gCString& name, float value);

    gCBaseObject* m_pAttachment = nullptr;
    gCArray<CQK3SharingModuleDataObject*> m_aObjects;

private:
    long AddMade(CQK3SharingModuleDataObject* object);
};
