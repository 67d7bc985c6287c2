#pragma once
#include <cstdint>

#include "CMemBlockT.h"
#include "CPixel.h"

class CImage;
class CImNav;

// The run-length form of a 32-bit image in memory, for mostly flat pictures.
// Compressed, the block holds 32-bit words: a row table (entry y is the index
// of row y's first run), then the runs of each row, then one spare 0 word.
// A run starts with a header word, bit 31 set for a literal run and the pixel
// count in bits 0 to 30; a repeat run (count ≥ 2) is followed by one pixel
// word, a literal run by its pixels. Runs never cross rows. Uncompressed, the
// block holds the raw rows.
//
// The object holds one sequential reader (StartRLE, ReadPixel); two threads
// must not read one object at a time.
class CRLE : public CMemBlockT<CPixel>
{
public:
    CRLE() = default;
    ~CRLE() override;

    // The size under which a run-length form is kept: 80 % of the pixels,
    // rounded.
    static int64_t Threshold(int32_t width, int32_t height);

    // 5 when the image does not lock (no pixels, or only a run-length form).
    long CreateFromImage(CImage* image);
    // Encodes the navigator's rectangle, compressed when that is below the
    // threshold, else raw. 5 without memory or for an unlocked navigator, 6
    // when the encoder finds the block too small.
    long CreateFromImage(CImNav& nav);
    // Words the run-length form would take (table, runs, spare), or
    // width × height when it would not be smaller by more than 9 words or a
    // side is under 9 pixels.
    long TestCompression(CImNav& nav) const;
    long TestCompression(CImage* image) const;
    // Writes the run-length form into the block, which must already hold
    // TestCompression's size; 6 when a run (with the spare word after it)
    // would not fit.
    long DoCompress(CImNav& nav);

    // Positions the reader on pixel x of row y. Outside the image the reader
    // is left unpositioned and reads 0.
    void StartRLE(int32_t x, int32_t y);
    // The pixel under the reader; the reader moves one pixel on, from the end
    // of a row into the next. Past the last pixel it reads 0.
    CPixel ReadPixel()
    {
        if (!m_pRead)
            return CPixel(0);
        const CPixel v = *m_pRead;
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

    // The reader's state, saved and restored by the interpolating reader.
    struct SReader
    {
        CPixel* pRead;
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
    CPixel* m_pRead = nullptr;
    long m_fLiteral = 0;
    // Pixels left in the current run (raw form: in the block), the current
    // one included.
    int64_t m_nRemaining = 0;

private:
    // Takes the run whose header is at `header`; the spare word ends reading.
    void NextRun(CPixel* header)
    {
        const uint32_t h = header->Value();
        if ((h & 0x7FFFFFFF) == 0)
        {
            m_pRead = nullptr;
            return;
        }
        m_fLiteral = long(h >> 31);
        m_nRemaining = h & 0x7FFFFFFF;
        m_pRead = header + 1;
    }
};
