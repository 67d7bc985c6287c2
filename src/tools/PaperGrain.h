#pragma once
#include <algorithm>
#include <array>
#include <cstdint>
#include <immintrin.h>

#include "CCanvasFace.h"
#include "CImNav8.h"
#include "CLayerNavs.h"

// The paper grain under the cells of a stroke: the cursors' paper image
// tiled over the document, centred on it and moved by the paper offset, read
// at a 16.16 step and interpolated between its pixels, then scaled by the
// paper depth (a negative depth turns the grain over). Read only; any thread.
class CPaperGrain
{
public:
    CPaperGrain(const CLayerNavs& navs, const CCanvasFace* canvas)
        : m_pPaper(navs.m_pPaper), m_nDepth(navs.m_nPaperDepth), m_nStep(navs.m_nPaperStep)
    {
        if (!m_pPaper || m_pPaper->m_nWidth <= 0 || m_pPaper->m_nHeight <= 0)
        {
            m_nDepth = 0;
            return;
        }
        m_nWidth = m_pPaper->m_nWidth;
        m_nHeight = m_pPaper->m_nHeight;
        const int32_t cw = canvas ? canvas->DocumentWidth() : 0, ch = canvas ? canvas->DocumentHeight() : 0;
        m_nOffsetX = Round(float(m_nWidth - cw) / 2.0f - float(navs.m_nPaperOffsetX));
        m_nOffsetY = Round(float(m_nHeight - ch) / 2.0f - float(navs.m_nPaperOffsetY));
    }

    bool Flat() const { return m_nDepth == 0; }
    // The highest grain any paper gives at this depth: the grain lies in
    // 0 .. Highest() whatever the paper's pixels, since they lie in 0 .. 255.
    // INT32_MAX for a depth so large that the grain's product would not fit.
    int32_t Highest() const
    {
        constexpr int32_t kLargest = (1 << 22) - 1;
        if (m_nDepth < -kLargest || m_nDepth > kLargest)
            return INT32_MAX;
        return ((m_nDepth < 0 ? -m_nDepth : m_nDepth) * 255) >> 8;
    }

    // The 16.16 position of a column or row in the paper, wrapped into it.
    int64_t PositionX(int32_t x) const { return Wrap((int64_t(x) + m_nOffsetX) * m_nStep, m_nWidth); }
    int64_t PositionY(int32_t y) const { return Wrap((int64_t(y) + m_nOffsetY) * m_nStep, m_nHeight); }
    // What the columns' positions hang on: grains alike in these place
    // every column alike.
    std::array<int32_t, 3> ColumnTerms() const { return {m_nOffsetX, m_nStep, m_nWidth}; }
    // The next column's position.
    int64_t StepX(int64_t px) const
    {
        px += m_nStep;
        const int64_t span = int64_t(m_nWidth) << 16;
        while (px >= span)
            px -= span;
        while (px < 0)
            px += span;
        return px;
    }

    // The grain at 16.16 paper positions; 0 on flat paper.
    int32_t At(int64_t px, int64_t py) const
    {
        if (m_nDepth == 0)
            return 0;
        const int32_t x0 = int32_t(px >> 16), y0 = int32_t(py >> 16);
        const int32_t x1 = x0 + 1 < m_nWidth ? x0 + 1 : 0, y1 = y0 + 1 < m_nHeight ? y0 + 1 : 0;
        const int32_t fx = int32_t(px >> 8) & 255, fy = int32_t(py >> 8) & 255;
        const unsigned char* r0 = m_pPaper->Row(y0);
        const unsigned char* r1 = m_pPaper->Row(y1);
        const int32_t v = Step(Step(r0[x0], r0[x1], fx), Step(r1[x0], r1[x1], fx), fy);
        return (m_nDepth * (m_nDepth < 0 ? v - 255 : v)) >> 8;
    }
    int32_t At(int32_t x, int32_t y) const { return At(PositionX(x), PositionY(y)); }

    // The grain along one paper row (a 16.16 row position): the rows and the
    // vertical fraction taken once, so that each cell only reads its column.
    // At(px) equals the whole paper's At(px, py).
    class CRow
    {
    public:
        CRow(const CPaperGrain& grain, int64_t py) : m_Grain(grain)
        {
            if (grain.m_nDepth == 0)
                return;
            const int32_t y0 = int32_t(py >> 16), y1 = y0 + 1 < grain.m_nHeight ? y0 + 1 : 0;
            m_pRow0 = grain.m_pPaper->Row(y0);
            m_pRow1 = grain.m_pPaper->Row(y1);
            m_nFy = int32_t(py >> 8) & 255;
        }
        int32_t At(int64_t px) const
        {
            if (!m_pRow0)
                return 0;
            const int32_t x0 = int32_t(px >> 16), x1 = x0 + 1 < m_Grain.m_nWidth ? x0 + 1 : 0;
            const int32_t fx = int32_t(px >> 8) & 255;
            const int32_t v = Step(Step(m_pRow0[x0], m_pRow0[x1], fx), Step(m_pRow1[x0], m_pRow1[x1], fx), m_nFy);
            const int32_t depth = m_Grain.m_nDepth;
            return (depth * (depth < 0 ? v - 255 : v)) >> 8;
        }
        // At() of `count` columns from px, each a step on from the last;
        // returns the position after the last. With wide lanes, paper read
        // at its own scale goes eight columns at a time.
        int64_t Columns(int64_t px, int32_t count, int32_t* out, bool wide) const
        {
            // Within this depth every product of the grain fits 32 bits.
            constexpr int32_t kLargest = (1 << 22) - 1;
            const int32_t depth = m_Grain.m_nDepth;
            int32_t i = 0;
            if (wide && m_pRow0 && m_Grain.m_nStep == 0x10000 && depth >= -kLargest && depth <= kLargest)
                i = Columns8(px, count, out);
            for (; i < count; ++i)
            {
                out[i] = At(px);
                px = m_Grain.StepX(px);
            }
            return px;
        }

    private:
        // A step of one pixel leaves no horizontal fraction, and the columns
        // lie side by side in the paper's rows: At() in the same integer
        // steps lane by lane. A group that would cross the paper's right
        // edge goes a column at a time. Returns how many were taken, px
        // moved past them.
        [[gnu::target("avx2")]] int32_t Columns8(int64_t& px, int32_t count, int32_t* out) const
        {
            const int32_t width = m_Grain.m_nWidth;
            const int64_t span = int64_t(width) << 16;
            const __m256i fy = _mm256_set1_epi32(m_nFy), depth = _mm256_set1_epi32(m_Grain.m_nDepth);
            const __m256i turn = _mm256_set1_epi32(m_Grain.m_nDepth < 0 ? 255 : 0);
            int32_t i = 0;
            while (i < count)
            {
                const int32_t x0 = int32_t(px >> 16);
                if (x0 + 8 > width)
                {
                    out[i++] = At(px);
                    px = m_Grain.StepX(px);
                    continue;
                }
                const __m256i a = _mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(m_pRow0 + x0)));
                const __m256i b = _mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(m_pRow1 + x0)));
                const __m256i d = _mm256_sub_epi32(b, a), sign = _mm256_srai_epi32(d, 31);
                const __m256i r = _mm256_srai_epi32(
                    _mm256_add_epi32(_mm256_mullo_epi32(fy, _mm256_sub_epi32(_mm256_xor_si256(d, sign), sign)),
                                     _mm256_set1_epi32(127)),
                    8);
                const __m256i v = _mm256_add_epi32(a, _mm256_sub_epi32(_mm256_xor_si256(r, sign), sign));
                const __m256i g = _mm256_srai_epi32(_mm256_mullo_epi32(depth, _mm256_sub_epi32(v, turn)), 8);
                const int32_t taken = std::min(8, count - i);
                // A last group short of eight, which may start anywhere once
                // columns near the paper's edge went one at a time, writes
                // only its own.
                if (taken == 8)
                    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i), g);
                else
                {
                    alignas(32) int32_t last[8];
                    _mm256_store_si256(reinterpret_cast<__m256i*>(last), g);
                    std::copy_n(last, taken, out + i);
                }
                px += int64_t(taken) << 16;
                if (px >= span)
                    px -= span;
                i += taken;
            }
            return i;
        }

        const CPaperGrain& m_Grain;
        const unsigned char* m_pRow0 = nullptr;
        const unsigned char* m_pRow1 = nullptr;
        int32_t m_nFy = 0;
    };

    // The paper's own value (0 to 255) at 16.16 paper positions, before the
    // depth scales or turns it; 0 without paper.
    int32_t Value(int64_t px, int64_t py) const
    {
        if (!m_pPaper || m_pPaper->m_nWidth <= 0 || m_pPaper->m_nHeight <= 0)
            return 0;
        const int32_t x0 = int32_t(px >> 16), y0 = int32_t(py >> 16);
        const int32_t x1 = x0 + 1 < m_nWidth ? x0 + 1 : 0, y1 = y0 + 1 < m_nHeight ? y0 + 1 : 0;
        const int32_t fx = int32_t(px >> 8) & 255, fy = int32_t(py >> 8) & 255;
        const unsigned char* r0 = m_pPaper->Row(y0);
        const unsigned char* r1 = m_pPaper->Row(y1);
        return Step(Step(r0[x0], r0[x1], fx), Step(r1[x0], r1[x1], fx), fy);
    }

private:
    static int32_t Round(float v) { return int32_t(v < 0.0f ? v - 0.5f : v + 0.5f); }
    static int64_t Wrap(int64_t v, int32_t size)
    {
        const int64_t span = int64_t(size) << 16;
        v %= span;
        return v < 0 ? v + span : v;
    }
    // a toward b by f/256, rounded alike either way; without a branch,
    // since paper pixels go up and down at random and a mispredicted branch
    // costs more than the whole step.
    static int32_t Step(int32_t a, int32_t b, int32_t f)
    {
        const int32_t d = b - a, sign = d >> 31;
        const int32_t r = (f * ((d ^ sign) - sign) + 127) >> 8;
        return a + ((r ^ sign) - sign);
    }

    CImNav8* m_pPaper;
    int32_t m_nDepth;
    int32_t m_nStep;
    int32_t m_nWidth = 1;
    int32_t m_nHeight = 1;
    int32_t m_nOffsetX = 0;
    int32_t m_nOffsetY = 0;
};
