/*
 * Mixes one byte from four neighbours in two rows, stepping along the runs while the columns
 * advance one by one. StartInterp must come first: m_nX begins at 0, so an Interp at column 0
 * before it would mix the initial zeros.
 */
#include "CRLEInterp8.h"

#include "CPixel.h"

void CRLEInterp8::StartInterp(int32_t x, int32_t yA, int32_t yB)
{
    m_nX = x;
    m_nYA = yA;
    m_nYB = yB;
    if (!m_pRLE || m_pRLE->m_nWidth <= 0 || m_pRLE->m_nHeight <= 0)
    {
        m_nA0 = m_nA1 = m_nB0 = m_nB1 = 0;
        // Empty readers have a null pRead, so later steps read 0 too.
        m_ReaderA = m_ReaderB = CRLE8::SReader{};
        return;
    }
    const int32_t width = m_pRLE->m_nWidth, height = m_pRLE->m_nHeight;
    const int32_t cx = x < 0 ? 0 : (x >= width ? width - 1 : x);
    const bool second = x >= 0 && x < width - 1;
    auto start = [&](int32_t y, unsigned char& v0, unsigned char& v1, CRLE8::SReader& reader)
    {
        // With height 10, rows 9 and 10 both read row 9.
        const int32_t cy = y < 0 ? 0 : (y >= height ? height - 1 : y);
        m_pRLE->StartRLE(cx, cy);
        v0 = m_pRLE->ReadPixel();
        v1 = second ? m_pRLE->ReadPixel() : v0;
        reader = m_pRLE->SaveReader();
    };
    start(yA, m_nA0, m_nA1, m_ReaderA);
    start(yB, m_nB0, m_nB1, m_ReaderB);
}

unsigned char CRLEInterp8::Interp(int32_t x, uint32_t fx, uint32_t fy)
{
    if (!m_pRLE)
        return 0;
    // Compared in 64 bits so that m_nX + 1 cannot overflow.
    if (int64_t(x) == int64_t(m_nX) + 1)
    {
        m_nA0 = m_nA1;
        m_nB0 = m_nB1;
        if (x < m_pRLE->m_nWidth - 1)
        {
            m_pRLE->RestoreReader(m_ReaderA);
            m_nA1 = m_pRLE->ReadPixel();
            m_ReaderA = m_pRLE->SaveReader();
            m_pRLE->RestoreReader(m_ReaderB);
            m_nB1 = m_pRLE->ReadPixel();
            m_ReaderB = m_pRLE->SaveReader();
        }
        m_nX = x;
    }
    else if (x != m_nX)
        StartInterp(x, m_nYA, m_nYB);
    // Mixes along x in each row, then the two results along y; as each step rounds, another order
    // could give a different byte.
    const uint32_t top = CPixel::Step(m_nA0, m_nA1, fx);
    const uint32_t bottom = CPixel::Step(m_nB0, m_nB1, fx);
    return (unsigned char)CPixel::Step(top, bottom, fy);
}
