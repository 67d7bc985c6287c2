/*
 * Defines the named values a post is made of, one class for each kind of value. Each derived
 * constructor passes its own type number to the base, so code holding a base pointer can read
 * m_nType to learn which class carries the value.
 */
#pragma once
#include "gCBaseObject.h"
#include "gCString.h"

// One named value a sharing module posts: the base carries no value (type
// 0); strings are 1, integers 2, reals 3.
class CQK3SharingModuleDataObject : public gCBaseObject
{
public:
    CQK3SharingModuleDataObject() = default;
    explicit CQK3SharingModuleDataObject(long type, const gCString& name) : m_nType(type), m_csName(name) {}
    // Has to be virtual: CQK3SharingModuleData deletes its objects through base pointers, and the
    // string class has a member of its own to destroy.
    virtual ~CQK3SharingModuleDataObject() = default;

    long m_nType = 0;
    gCString m_csName;
};

class CQK3SharingModuleDataObjectString : public CQK3SharingModuleDataObject
{
public:
    CQK3SharingModuleDataObjectString(const gCString& name, const gCString& value)
        : CQK3SharingModuleDataObject(1, name), m_csValue(value)
    {
    }
    gCString m_csValue;
};

class CQK3SharingModuleDataObjectInt : public CQK3SharingModuleDataObject
{
public:
    CQK3SharingModuleDataObjectInt(const gCString& name, long value)
        : CQK3SharingModuleDataObject(2, name), m_nValue(value)
    {
    }
    long m_nValue = 0;
};

class CQK3SharingModuleDataObjectReal : public CQK3SharingModuleDataObject
{
public:
    CQK3SharingModuleDataObjectReal(const gCString& name, float value)
        : CQK3SharingModuleDataObject(3, name), m_rValue(value)
    {
    }
    float m_rValue = 0.0f;
};
