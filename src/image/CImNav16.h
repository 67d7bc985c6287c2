#pragma once
#include "CImNavBase.h"

class CImage16;

// A navigator over a 16-bit image; sampling as for CImNav8 on 16-bit values,
// or on one byte of them.
class CImNav16 : public CImNavBase
{
public:
    explicit CImNav16(CImage16* image, const gCRect* rect = nullptr);
    // A view of a rectangle of within's, without a lock of its own.
    CImNav16(const CImNav16& within, const gCRect& rect) : CImNavBase(within, rect) {}
    ~CImNav16() override;

    uint16_t* GetPixels() const { return static_cast<uint16_t*>(m_pPixels); }
    uint16_t* Row(int32_t y) const { return reinterpret_cast<uint16_t*>(RowBytesAt(y)); }

    void Fill(uint16_t value);
    uint16_t SubSample(int32_t x, int32_t y) const;
    // One byte of the values: the high byte when high is non-zero, else the
    // low one; an 8-bit result.
    uint16_t SubSample(int32_t x, int32_t y, long high) const;
    // Both bytes sampled apart: (high << 8) + low.
    uint16_t SubSampleDual(int32_t x, int32_t y) const;
    uint16_t SubSampleWrap(int32_t x, int32_t y) const;
    // The four neighbours of cell (col, row): (col, row), (col + 1, row),
    // (col, row + 1), (col + 1, row + 1); 0 outside the rectangle.
    void GetBlerpNeighbours(uint16_t& a, uint16_t& b, uint16_t& c, uint16_t& d, int32_t col,
                            int32_t row) const;

private:
    bool Outside(int32_t x, int32_t y) const
    {
        return !m_fLocked || x < -65536 || y < -65536 || (x >> 16) >= m_nWidth ||
               (y >> 16) >= m_nHeight;
    }
};
