/*
 * Reads another form's block without copying it, once CheckBlock has accepted it; the owner must
 * keep that block in place while attached.
 */
#include "CRLERef.h"

CRLERef::~CRLERef()
{
    Detach();
}

long CRLERef::Attach(const CRLE& owner)
{
    Detach();
    m_pData = owner.m_pData;
    m_nCount = owner.m_nCount;
    m_nWidth = owner.m_nWidth;
    m_nHeight = owner.m_nHeight;
    m_fCompressed = owner.m_fCompressed;
    if (long r = CheckBlock())
    {
        Detach();
        return r;
    }
    return 0;
}

void CRLERef::Detach()
{
    // Cleared field by field: the base's Resize would free the owner's block.
    m_pData = nullptr;
    m_nCount = 0;
    m_nWidth = 0;
    m_nHeight = 0;
    m_fCompressed = 0;
    m_pRead = nullptr;
    m_fLiteral = 0;
    m_nRemaining = 0;
    MarkSound();
}

long CRLERef::Resize(unsigned long, long)
{
    // Create takes 0 as lack of memory and returns 5 before writing to the owner's block.
    return 0;
}
