#pragma once
#include <cstdint>

#include "CRLE8.h"

// The two-row interpolating reader of a CRLE8, as CRLEInterp; values are
// mixed by rounded steps (CPixel::Step).
class CRLEInterp8
{
public:
    explicit CRLEInterp8(CRLE8* rle = nullptr) : m_pRLE(rle) {}

    void StartInterp(int32_t x, int32_t yA, int32_t yB);
    unsigned char Interp(int32_t x, uint32_t fx, uint32_t fy);

    CRLE8* m_pRLE = nullptr;
    CRLE8::SReader m_ReaderA{};
    CRLE8::SReader m_ReaderB{};
    int32_t m_nX = 0;
    int32_t m_nYA = 0;
    int32_t m_nYB = 0;
    unsigned char m_nA0 = 0, m_nA1 = 0, m_nB0 = 0, m_nB1 = 0;
};
