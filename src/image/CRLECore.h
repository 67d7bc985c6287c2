#pragma once
#include <algorithm>
#include <cstdint>
#include <cstring>

#include "CMemBlockT.h"
#include "CRLESegmenter.h"

// What the 32-bit and the 8-bit run-length forms (CRLE over CPixel words,
// CRLE8 over bytes) share: one layout, its encoder, the encoder's size
// estimate and the sequential reader, over elements of TValue.
//
// Compressed, the block holds a row table of 32-bit entries in native order
// (entry y is the element index of row y's first run; one element per entry
// for 32-bit elements, four for bytes), then the runs of each row, then one
// spare 0 element. A run starts with a header element whose top bit is set
// for a literal run and whose other bits hold the count; a repeat run
// (count ≥ 2) is followed by one value, a literal run by its values. Runs
// never cross rows and are at most TForm::kMaxRun long. Uncompressed, the
// block holds the raw rows.
//
// TForm (the form itself) gives kMaxRun and Same(a, b), whether two values
// may share a repeat run. The object holds one sequential reader (StartRLE,
// ReadPixel); two threads must not read one object at a time.
//
// The reader trusts the layout and is not bounds-checked per pixel, so it
// reads only a block known to be sound: one the encoder wrote, or one that
// passed CheckBlock after it was filled or attached by other means. Any
// other block (the encoder failed, the block or size changed behind the
// object's back, CheckBlock refused it) reads as nothing.
template <class TForm, class TValue> class CRLECore : public CMemBlockT<TValue>
{
public:
    using Value = TValue;

    // The size under which a run-length form is kept: 80 % of the pixels,
    // rounded.
    static int64_t Threshold(int32_t width, int32_t height)
    {
        const float limit = float(int64_t(width) * int64_t(height)) * 0.8f;
        return int64_t(limit + 0.5f);
    }

    // Positions the reader on pixel x of row y. Outside the image the reader
    // is left unpositioned and reads 0.
    void StartRLE(int32_t x, int32_t y)
    {
        m_pRead = nullptr;
        m_fLiteral = 0;
        m_nRemaining = 0;
        TValue* const data = this->m_pData;
        if (!data || x < 0 || y < 0 || x >= m_nWidth || y >= m_nHeight || !IsSound())
            return;
        if (!m_fCompressed)
        {
            const int64_t at = int64_t(y) * m_nWidth + x;
            m_pRead = data + at;
            m_nRemaining = int64_t(m_nWidth) * m_nHeight - at;
            return;
        }
        uint32_t first;
        std::memcpy(&first, reinterpret_cast<const unsigned char*>(data) + size_t(y) * 4, 4);
        const TValue* end = data + this->m_nCount;
        TValue* p = data + first;
        int64_t c = 0;
        while (p < end && c < m_nWidth)
        {
            const uint32_t header = uint32_t(*p);
            const int64_t count = header & kCountMask;
            if (count == 0)
                return;
            const bool literal = (header & kLiteral) != 0;
            if (c + count > x)
            {
                m_nRemaining = c + count - x;
                m_fLiteral = literal;
                m_pRead = literal ? p + 1 + (x - c) : p + 1;
                return;
            }
            c += count;
            p += 1 + (literal ? count : 1);
        }
    }

    // Writes row y whole into `out` (width values) run by run: a repeat is
    // one fill and a literal one copy, where the pixel reader pays a branch
    // and a count per pixel. Leaves the sequential reader alone. False, with
    // nothing written, outside the image or for a block not known to be
    // sound; a sound row covers exactly the width, so the walk never leaves
    // its runs.
    bool ReadRow(int32_t y, TValue* out) const
    {
        const TValue* const data = this->m_pData;
        if (!data || !out || y < 0 || y >= m_nHeight || !IsSound())
            return false;
        const size_t width = size_t(m_nWidth);
        if (!m_fCompressed)
        {
            std::memcpy(static_cast<void*>(out), data + size_t(y) * width, width * sizeof(TValue));
            return true;
        }
        uint32_t first;
        std::memcpy(&first, reinterpret_cast<const unsigned char*>(data) + size_t(y) * 4, 4);
        const TValue* p = data + first;
        for (size_t x = 0; x < width;)
        {
            const uint32_t header = uint32_t(*p);
            const size_t count = header & kCountMask;
            if (header & kLiteral)
            {
                std::memcpy(static_cast<void*>(out + x), p + 1, count * sizeof(TValue));
                p += 1 + count;
            }
            else
            {
                std::fill_n(out + x, count, p[1]);
                p += 2;
            }
            x += count;
        }
        return true;
    }

    // The pixel under the reader; the reader moves one pixel on, from the end
    // of a row into the next. Past the last pixel it reads 0.
    TValue ReadPixel()
    {
        if (!m_pRead)
            return TValue(0);
        const TValue v = *m_pRead;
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

    // The next n values into out, as n calls of ReadPixel would give them
    // (0 past the last pixel), a run at a time: a repeat is one fill and a
    // literal one copy.
    void ReadPixels(TValue* out, int64_t n)
    {
        while (n > 0 && m_pRead)
        {
            const int64_t take = n < m_nRemaining ? n : m_nRemaining;
            const bool copy = !m_fCompressed || m_fLiteral;
            if (copy)
                std::memcpy(static_cast<void*>(out), m_pRead, size_t(take) * sizeof(TValue));
            else
                std::fill_n(out, take, *m_pRead);
            out += take;
            n -= take;
            m_nRemaining -= take;
            if (m_nRemaining > 0)
                m_pRead += copy ? take : 0;
            else if (!m_fCompressed)
                m_pRead = nullptr;
            else
                NextRun(copy ? m_pRead + take : m_pRead + 1);
        }
        if (n > 0)
            std::fill_n(out, n, TValue(0));
    }

    // Checks the block against the size and flag before anything reads it:
    // raw, at least width × height elements; run-length, the row table
    // inside the block, each row's runs right after the previous row's,
    // inside the block and covering exactly the width, then the spare 0
    // element. 0 when sound; 16 when damaged, and the object then reads
    // nothing until it is filled again.
    long CheckBlock()
    {
        m_Sound.fSound = false;
        m_pRead = nullptr;
        m_nRemaining = 0;
        if (!Walk())
            return 16;
        MarkSound();
        return 0;
    }

    // A block resized by hand holds nothing the reader may trust until it is
    // encoded or checked.
    long Resize(unsigned long count, long clear) override
    {
        m_Sound.fSound = false;
        m_pRead = nullptr;
        m_nRemaining = 0;
        return CMemBlockT<TValue>::Resize(count, clear);
    }

    // Whether the block, size and flag are the ones last found sound.
    bool IsSound() const
    {
        return m_Sound.fSound && m_Sound.pData == this->m_pData &&
               m_Sound.nCount == this->m_nCount &&
               m_Sound.nWidth == m_nWidth && m_Sound.nHeight == m_nHeight &&
               m_Sound.fCompressed == m_fCompressed;
    }

    // The reader's state, saved and restored by the interpolating readers.
    struct SReader
    {
        TValue* pRead;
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
    TValue* m_pRead = nullptr;
    long m_fLiteral = 0;
    // Pixels left in the current run (raw form: in the block), the current
    // one included.
    int64_t m_nRemaining = 0;

protected:
    // Records the current block, size and flag as sound.
    void MarkSound()
    {
        m_Sound = {true, this->m_pData, this->m_nCount, m_nWidth, m_nHeight, m_fCompressed};
    }

    // The encoder over rows given by `rows(y)`: a pointer to the row's values,
    // or a function of x giving each value.

    // Elements the run-length form would take (table, runs, spare), or
    // width × height when it would not be smaller by more than 9 elements or
    // a side is under 9 pixels.
    template <class Rows> long Estimate(int32_t width, int32_t height, Rows rows) const
    {
        const int64_t n = int64_t(width) * height;
        // Row table entries are 32-bit indexes.
        if (width < 9 || height < 9 || n > int64_t(UINT32_MAX))
            return long(n);
        int64_t c = int64_t(height) * kTableEntry;
        if (c >= n)
            return long(n);
        for (int32_t y = 0; y < height; ++y)
        {
            if (c >= n - 4)
                break;
            const auto line = rows(y);
            const bool whole = CRLESegmenter::Walk(
                width, TForm::kMaxRun, [&line](int32_t x) { return At(line, x); }, TForm::Same,
                [&](int32_t, int32_t)
                {
                    if (c >= n - 2)
                        return false;
                    c += 2;
                    return true;
                },
                [&](int32_t, int32_t count)
                {
                    if (c >= n - count - 2)
                        return false;
                    c += count + 1;
                    return true;
                });
            if (!whole)
                return long(n);
        }
        return long(c < n - 10 ? c + 1 : n);
    }

    // Writes the run-length form into the block, which must already hold
    // Estimate's size; 6 when a run (with the spare element after it) would
    // not fit.
    template <class Rows> long Encode(int32_t width, int32_t height, Rows rows)
    {
        const uint64_t table = uint64_t(height) * kTableEntry;
        const uint64_t size = this->m_nCount;
        TValue* const out = this->m_pData;
        // Until the last run is written the block is neither the old form nor
        // the new one.
        m_Sound.fSound = false;
        if (!out || size < table + 1)
            return 6;
        uint64_t pos = table;
        for (int32_t y = 0; y < height; ++y)
        {
            const uint32_t entry = uint32_t(pos);
            std::memcpy(reinterpret_cast<unsigned char*>(out) + size_t(y) * 4, &entry, 4);
            const auto line = rows(y);
            const bool fits = CRLESegmenter::Walk(
                width, TForm::kMaxRun, [&line](int32_t x) { return At(line, x); }, TForm::Same,
                [&](int32_t x, int32_t count)
                {
                    if (pos + 3 > size)
                        return false;
                    out[pos] = TValue(uint32_t(count));
                    out[pos + 1] = At(line, x);
                    pos += 2;
                    return true;
                },
                [&](int32_t x, int32_t count)
                {
                    if (pos + uint64_t(count) + 2 > size)
                        return false;
                    out[pos] = TValue(uint32_t(count) | kLiteral);
                    Copy(out + pos + 1, line, x, count);
                    pos += uint64_t(count) + 1;
                    return true;
                });
            if (!fits)
                return 6;
        }
        out[pos] = TValue(0);
        m_fCompressed = 1;
        MarkSound();
        return 0;
    }

    // Encodes the rows, compressed when that is below the threshold, else
    // raw. 5 without memory, 6 when the encoder finds the block too small.
    template <class Rows> long Create(int32_t width, int32_t height, Rows rows)
    {
        m_pRead = nullptr;
        m_nRemaining = 0;
        m_fCompressed = 0;
        const long size = Estimate(width, height, rows);
        if (size < Threshold(width, height))
        {
            if (!this->Resize((unsigned long)size, 1))
                return 5;
            m_nWidth = width;
            m_nHeight = height;
            return Encode(width, height, rows);
        }
        if (!this->Resize((unsigned long)(int64_t(width) * height), 1))
            return 5;
        for (int32_t y = 0; y < height; ++y)
            Copy(this->m_pData + size_t(y) * size_t(width), rows(y), 0, width);
        m_nWidth = width;
        m_nHeight = height;
        MarkSound();
        return 0;
    }

private:
    // The block, size and flag last found sound; an empty object is sound.
    struct SSnapshot
    {
        bool fSound = true;
        const TValue* pData = nullptr;
        unsigned long nCount = 0;
        int32_t nWidth = 0;
        int32_t nHeight = 0;
        long fCompressed = 0;
    };
    SSnapshot m_Sound;

    // CheckBlock's walk: true when the reader can never leave the block.
    bool Walk() const
    {
        const TValue* const data = this->m_pData;
        const uint64_t n = this->m_nCount;
        if (m_nWidth < 0 || m_nHeight < 0 || (n != 0) != (data != nullptr))
            return false;
        if (!m_fCompressed)
            return uint64_t(m_nWidth) * uint64_t(m_nHeight) <= n;
        const uint64_t table = uint64_t(m_nHeight) * kTableEntry;
        if (m_nWidth == 0 || m_nHeight == 0 || n < table + 1)
            return false;
        uint64_t pos = table;
        for (int32_t y = 0; y < m_nHeight; ++y)
        {
            uint32_t entry;
            std::memcpy(&entry, reinterpret_cast<const unsigned char*>(data) + size_t(y) * 4, 4);
            // Reading on from the end of a row enters the next row's first
            // run, so rows must follow one another.
            if (entry != pos)
                return false;
            int64_t c = 0;
            while (c < m_nWidth)
            {
                if (pos >= n)
                    return false;
                const uint32_t header = uint32_t(data[pos]);
                const int64_t count = header & kCountMask;
                if (count == 0 || c + count > m_nWidth)
                    return false;
                const uint64_t values = (header & kLiteral) ? uint64_t(count) : 1;
                if (values > n - pos - 1)
                    return false;
                pos += 1 + values;
                c += count;
            }
        }
        return pos < n && uint32_t(data[pos]) == 0;
    }

    static constexpr uint32_t kLiteral = uint32_t(1) << (8 * sizeof(TValue) - 1);
    static constexpr uint32_t kCountMask = kLiteral - 1;
    // Elements of one row table entry.
    static constexpr uint64_t kTableEntry = 4 / sizeof(TValue);

    static TValue At(const TValue* line, int32_t x) { return line[x]; }
    template <class Line> static TValue At(const Line& line, int32_t x) { return line(x); }

    static void Copy(TValue* out, const TValue* line, int32_t x, int32_t count)
    {
        std::memcpy(static_cast<void*>(out), line + x, size_t(count) * sizeof(TValue));
    }
    template <class Line> static void Copy(TValue* out, const Line& line, int32_t x, int32_t count)
    {
        for (int32_t i = 0; i < count; ++i)
            out[i] = line(x + i);
    }

    // Takes the run whose header is at `header`; the spare element ends
    // reading.
    void NextRun(TValue* header)
    {
        const uint32_t h = uint32_t(*header);
        if ((h & kCountMask) == 0)
        {
            m_pRead = nullptr;
            return;
        }
        m_fLiteral = (h & kLiteral) ? 1 : 0;
        m_nRemaining = h & kCountMask;
        m_pRead = header + 1;
    }
};
