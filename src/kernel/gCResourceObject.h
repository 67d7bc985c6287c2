#pragma once
#include <cstdint>

#include "gCCmdTarget.h"
#include "gCString.h"

// Base of every object that can be loaded from the resource file and shared
// through the application's resource pools. INCOMPLETE: only the object's
// identity is here so far; finding and loading its chunk, and the pools, come
// with the resource file. Objects that are never loaded (timers, ramps) keep
// the identity empty.
class gCResourceObject : public gCCmdTarget
{
public:
    gCResourceObject() = default;
    explicit gCResourceObject(uint32_t type) : m_nType(type) {}
    ~gCResourceObject() override;

    virtual float Version() { return 0.7f; }

    int32_t GetResourceID() const { return m_nResourceID; }
    uint32_t GetType() const { return m_nType; }
    const gCString& GetName() const { return m_csName; }

protected:
    // 0 until loaded.
    int32_t m_nResourceID = 0;
    // The four-character code of the resource's class.
    uint32_t m_nType = 0;
    // 1 while a pool owns the object.
    long m_fPoolOwned = 0;
    // Empty until loaded.
    gCString m_csName;
};
