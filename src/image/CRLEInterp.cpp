/*
 * Keeps the left and right pixel of two rows for one column, with a saved reader per row. A step
 * one column on moves right to left and reads at most one new pixel per row, while a jump
 * elsewhere starts over in StartInterp.
 */
#include "CRLEInterp.h"

void CRLEInterp::StartInterp(int32_t x, int32_t yA, int32_t yB)
{
    m_nX = x;
    m_nYA = yA;
    m_nYB = yB;
    if (!m_pRLE || m_pRLE->m_nWidth <= 0 || m_pRLE->m_nHeight <= 0)
    {
        m_pxA0 = m_pxA1 = m_pxB0 = m_pxB1 = CPixel(0);
        m_ReaderA = m_ReaderB = CRLE::SReader{};
        return;
    }
    const int32_t width = m_pRLE->m_nWidth, height = m_pRLE->m_nHeight;
    const int32_t cx = x < 0 ? 0 : (x >= width ? width - 1 : x);
    const bool second = x >= 0 && x < width - 1;
    auto start = [&](int32_t y, CPixel& p0, CPixel& p1, CRLE::SReader& reader)
    {
        const int32_t cy = y < 0 ? 0 : (y >= height ? height - 1 : y);
        m_pRLE->StartRLE(cx, cy);
        p0 = m_pRLE->ReadPixel();
        p1 = second ? m_pRLE->ReadPixel() : p0;
        // Saved after the reads: started at column 4 of 10, it stands on pixel 6, which the step
        // to column 5 needs.
        reader = m_pRLE->SaveReader();
    };
    start(yA, m_pxA0, m_pxA1, m_ReaderA);
    start(yB, m_pxB0, m_pxB1, m_ReaderB);
}

CPixel CRLEInterp::Interp(int32_t x, uint32_t fx, uint32_t fy)
{
    if (!m_pRLE)
        return CPixel(0);
    if (int64_t(x) == int64_t(m_nX) + 1)
    {
        m_pxA0 = m_pxA1;
        m_pxB0 = m_pxB1;
        // At the last column reading on would enter the next row, so the right pixel stays equal
        // to the left.
        if (x < m_pRLE->m_nWidth - 1)
        {
            m_pRLE->RestoreReader(m_ReaderA);
            m_pxA1 = m_pRLE->ReadPixel();
            m_ReaderA = m_pRLE->SaveReader();
            m_pRLE->RestoreReader(m_ReaderB);
            m_pxB1 = m_pRLE->ReadPixel();
            m_ReaderB = m_pRLE->SaveReader();
        }
        m_nX = x;
    }
    else if (x != m_nX)
        StartInterp(x, m_nYA, m_nYB);
    return CPixel(Blerp(m_pxA0, m_pxA1, m_pxB0, m_pxB1, fx, fy));
}
