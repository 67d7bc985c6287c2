#pragma once
#include <string>
#include <vector>

#include "CXFormOverlayManagerFace.h"

// The transform overlay as tests set it up: attached to the object the test
// names, it records every call in order and detaches as the real one does,
// only from the object it is attached to. It keeps the host and images it is
// given, records its messages and keys, and takes keys as the test says.
// Attaching keeps the record, the callback and the context and tells the
// callback code 0; Play sends any of the codes 0-11 with the kept record, as
// the user's actions would, and a detach of the attached object sends code 1.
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

    long AttachToObject(CXFormParams& params, XFormCallback callback, void* context, int64_t index) override
    {
        m_aCalls.push_back({"AttachToObject", context, long(index), 0});
        m_Params = params;
        m_pfnCallback = callback;
        m_pAttached = context;
        m_nIndex = index;
        return Play(0);
    }
    // The callback's answer; 0 when nothing is attached.
    long Play(long code)
    {
        if (!m_pAttached || !m_pfnCallback)
            return 0;
        return m_pfnCallback(const_cast<void*>(m_pAttached), m_nIndex, m_Params, code);
    }
    const void* AttachedObject() const override { return m_pAttached; }
    void DetachFrom(const void* object, long flag) override
    {
        m_aCalls.push_back({"DetachFrom", object, flag, 0});
        if (object && object == m_pAttached)
        {
            (void)Play(1);
            m_pAttached = nullptr;
            m_pfnCallback = nullptr;
        }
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
    void SetHost(CWidget* host) override { m_pHost = host; }
    void SetImages(CImage* a, CImage* b, CImage* c) override { m_aImages = {a, b, c}; }
    long ProcessData(uint32_t id, const void*, int64_t, long) override
    {
        m_aMessages.push_back(id);
        return m_nMessageAnswer;
    }
    // Takes the key (the widget the test names goes into `handled`) and
    // answers m_nKeyAnswer.
    long KeyProc(CWidget*& handled, uint32_t key) override
    {
        m_aKeys.push_back(key);
        handled = m_pKeyTaker;
        return m_nKeyAnswer;
    }
    long CountOf(const std::string& name) const
    {
        long n = 0;
        for (const CCall& call : m_aCalls)
            n += call.m_sName == name;
        return n;
    }

    const void* m_pAttached = nullptr;
    CWidget* m_pHost = nullptr;
    std::vector<CImage*> m_aImages;
    std::vector<uint32_t> m_aMessages;
    long m_nMessageAnswer = 0;
    std::vector<uint32_t> m_aKeys;
    CWidget* m_pKeyTaker = nullptr;
    long m_nKeyAnswer = 0;
    CXFormParams m_Params;
    XFormCallback m_pfnCallback = nullptr;
    int64_t m_nIndex = -1;
    long m_fVisible = 1;
    std::vector<CCall> m_aCalls;
};
