#pragma once
#include <string>
#include <vector>

#include "CXFormOverlayManagerFace.h"

// The transform overlay as tests set it up: attached to the object the test
// names, it records every call in order and detaches as the real one does,
// only from the object it is attached to.
class CFakeXFormOverlayManager : public CXFormOverlayManagerFace
{
public:
    struct CCall
    {
        std::string m_sName;
        const void* m_pObject;
        long m_nA;
        long m_nB;
    };

    const void* AttachedObject() const override { return m_pAttached; }
    void DetachFrom(const void* object, long flag) override
    {
        m_aCalls.push_back({"DetachFrom", object, flag, 0});
        if (object && object == m_pAttached)
            m_pAttached = nullptr;
    }
    void SetVisibility(long visible, long redraw) override
    {
        m_aCalls.push_back({"SetVisibility", nullptr, visible, redraw});
        m_fVisible = visible;
    }
    long Visible() const override { return m_fVisible; }
    void InvalidateCurrentOverlayPosition(long redraw) override
    {
        m_aCalls.push_back({"InvalidateCurrentOverlayPosition", nullptr, redraw, 0});
    }
    long AttachToObject(const CXFormParams& params, Callback callback, void* object, long flag) override
    {
        m_aCalls.push_back({"AttachToObject", object, flag, 0});
        m_Params = params;
        m_pCallback = callback;
        m_pAttached = object;
        return 0;
    }
    long CountOf(const std::string& name) const
    {
        long n = 0;
        for (const CCall& call : m_aCalls)
            n += call.m_sName == name;
        return n;
    }

    const void* m_pAttached = nullptr;
    long m_fVisible = 1;
    CXFormParams m_Params;
    Callback m_pCallback = nullptr;
    std::vector<CCall> m_aCalls;
};
