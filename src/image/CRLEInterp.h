#pragma once
#include <cstdint>

#include "CPixel.h"
#include "CRLE.h"

// Reads two rows of a CRLE at once for bilinear sampling, column by column,
// without re-walking the runs when it steps one column on. It shares the run
// object's reader, saving and restoring its state around each step, so no
// other reader may use the object meanwhile. Set m_pRLE before the first
// StartInterp.
class CRLEInterp
{
public:
    explicit CRLEInterp(CRLE* rle = nullptr) : m_pRLE(rle) {}

    // Starts rows yA and yB at column x (each clamped into the image);
    // columns left of 0 and the last column repeat the edge pixel.
    void StartInterp(int32_t x, int32_t yA, int32_t yB);
    // The sample at column x between x and x + 1 (fx) and between the rows
    // (fy), fractions 0 to 255.
    CPixel Interp(int32_t x, uint32_t fx, uint32_t fy);

    CRLE* m_pRLE = nullptr;
    CRLE::SReader m_ReaderA{};
    CRLE::SReader m_ReaderB{};
    int32_t m_nX = 0;
    int32_t m_nYA = 0;
    int32_t m_nYB = 0;
    CPixel m_pxA0, m_pxA1, m_pxB0, m_pxB1;
};
