#pragma once
#include <cstdint>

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

    private:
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
