#pragma once
#include <cstdint>

#include "CMemBlockT.h"

class CImage;
class CImage8;
class CImNav;
class CImNav8;

// The run-length form of an 8-bit image in memory, as CRLE for bytes: a row
// table of 32-bit byte offsets (native words), the runs, one spare 0 byte.
// A run's header byte has bit 7 set for a literal run and the count, 1 to
// 126, in bits 0 to 6; a repeat run (count ≥ 2) is followed by one value
// byte, a literal run by its bytes. One sequential reader per object.
class CRLE8 : public CMemBlockT<unsigned char>
{
public:
    CRLE8() = default;
    ~CRLE8() override;

    long CreateFromImage(CImage8* image);
    long CreateFromImage(CImNav8& nav);
    long TestCompression(CImNav8& nav) const;
    long TestCompression(CImage8* image) const;
    long DoCompress(CImNav8& nav);

    // The same on one byte of each pixel of a 32-bit image, the pixel read as
    // two 16-bit halves: with `upper` non-zero the high byte of the upper half
    // (bits 24-31), else the high byte of the lower half (bits 8-15).
    long CreateFromImage16(CImage* image, long upper);
    long CreateFromImage16(CImNav& nav, long upper);
    long TestCompression16(CImNav& nav, long upper) const;
    long TestCompression16(CImage* image, long upper) const;
    long DoCompress16(CImNav& nav, long upper);

    // Raw, zero-filled bytes of that size; 5 without memory.
    long CreateUncompressedBlank(int32_t width, int32_t height);

    void StartRLE(int32_t x, int32_t y);
    unsigned char ReadPixel()
    {
        if (!m_pRead)
            return 0;
        const unsigned char v = *m_pRead;
        if (!m_fCompressed)
        {
            if (--m_nRemaining == 0)
                m_pRead = nullptr;
            else
                ++m_pRead;
        }
        else if (m_fLiteral)
        {
            ++m_pRead;
            if (--m_nRemaining == 0)
                NextRun(m_pRead);
        }
        else if (--m_nRemaining == 0)
            NextRun(m_pRead + 1);
        return v;
    }

    struct SReader
    {
        unsigned char* pRead;
        long fLiteral;
        int64_t nRemaining;
    };
    SReader SaveReader() const { return {m_pRead, m_fLiteral, m_nRemaining}; }
    void RestoreReader(const SReader& reader)
    {
        m_pRead = reader.pRead;
        m_fLiteral = reader.fLiteral;
        m_nRemaining = reader.nRemaining;
    }

    int32_t m_nWidth = 0;
    int32_t m_nHeight = 0;
    long m_fCompressed = 0;
    unsigned char* m_pRead = nullptr;
    long m_fLiteral = 0;
    int64_t m_nRemaining = 0;

private:
    void NextRun(unsigned char* header)
    {
        const unsigned char h = *header;
        if ((h & 0x7F) == 0)
        {
            m_pRead = nullptr;
            return;
        }
        m_fLiteral = (h & 0x80) ? 1 : 0;
        m_nRemaining = h & 0x7F;
        m_pRead = header + 1;
    }

    // The shared encoder over rows of bytes given by a row accessor.
    template <class Rows> long Estimate(int32_t width, int32_t height, Rows rows) const;
    template <class Rows> long Encode(int32_t width, int32_t height, Rows rows);
    template <class Rows> long Create(int32_t width, int32_t height, Rows rows);
};
