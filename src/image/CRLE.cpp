#include "CRLE.h"

#include <cstring>

#include "CImNav.h"
#include "CImage.h"
#include "CRLESegmenter.h"

namespace
{
// Pixels that may share a repeat run: equal words, or both fully transparent
// whatever their colour bits.
bool Same(uint32_t a, uint32_t b)
{
    return a == b || (a < 0x01000000 && b < 0x01000000);
}

constexpr uint32_t kLiteral = 0x80000000u;
constexpr int32_t kNoRunLimit = 0x7FFFFFFF;
} // namespace

CRLE::~CRLE() = default;

int64_t CRLE::Threshold(int32_t width, int32_t height)
{
    const float limit = float(int64_t(width) * int64_t(height)) * 0.8f;
    return int64_t(limit + 0.5f);
}

long CRLE::TestCompression(CImNav& nav) const
{
    const int64_t n = int64_t(nav.m_nWidth) * nav.m_nHeight;
    // Row table entries are 32-bit word indexes.
    if (!nav.m_fLocked || nav.m_nWidth < 9 || nav.m_nHeight < 9 || n > int64_t(UINT32_MAX))
        return long(n);
    int64_t c = nav.m_nHeight;
    for (int32_t y = 0; y < nav.m_nHeight; ++y)
    {
        if (c >= n - 4)
            break;
        const CPixel* row = nav.Row(y);
        const bool whole = CRLESegmenter::Walk(
            nav.m_nWidth, kNoRunLimit, [row](int32_t x) { return row[x].Value(); }, Same,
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

long CRLE::TestCompression(CImage* image) const
{
    CImNav nav(image);
    if (!nav.m_fLocked)
        return image ? long(int64_t(image->GetWidth()) * image->GetHeight()) : 0;
    return TestCompression(nav);
}

long CRLE::DoCompress(CImNav& nav)
{
    const int32_t width = nav.m_nWidth, height = nav.m_nHeight;
    if (!nav.m_fLocked || !m_pData || m_nCount < (unsigned long)height + 1)
        return 6;
    CPixel* out = m_pData;
    uint64_t pos = uint64_t(height);
    for (int32_t y = 0; y < height; ++y)
    {
        out[y] = CPixel(uint32_t(pos));
        const CPixel* row = nav.Row(y);
        const bool fits = CRLESegmenter::Walk(
            width, kNoRunLimit, [row](int32_t x) { return row[x].Value(); }, Same,
            [&](int32_t x, int32_t count)
            {
                if (pos + 3 > m_nCount)
                    return false;
                out[pos] = CPixel(uint32_t(count));
                out[pos + 1] = row[x];
                pos += 2;
                return true;
            },
            [&](int32_t x, int32_t count)
            {
                if (pos + uint64_t(count) + 2 > m_nCount)
                    return false;
                out[pos] = CPixel(uint32_t(count) | kLiteral);
                std::memcpy(static_cast<void*>(out + pos + 1), row + x,
                            size_t(count) * sizeof(CPixel));
                pos += uint64_t(count) + 1;
                return true;
            });
        if (!fits)
            return 6;
    }
    out[pos] = CPixel(0);
    m_fCompressed = 1;
    return 0;
}

long CRLE::CreateFromImage(CImage* image)
{
    CImNav nav(image);
    if (!nav.m_fLocked)
        return 5;
    return CreateFromImage(nav);
}

long CRLE::CreateFromImage(CImNav& nav)
{
    if (!nav.m_fLocked)
        return 5;
    m_pRead = nullptr;
    m_nRemaining = 0;
    const int32_t width = nav.m_nWidth, height = nav.m_nHeight;
    const long size = TestCompression(nav);
    if (size < Threshold(width, height))
    {
        m_fCompressed = 0;
        if (!Resize((unsigned long)size, 1))
            return 5;
        m_nWidth = width;
        m_nHeight = height;
        return DoCompress(nav);
    }
    m_fCompressed = 0;
    if (!Resize((unsigned long)(int64_t(width) * height), 1))
        return 5;
    for (int32_t y = 0; y < height; ++y)
        std::memcpy(static_cast<void*>(m_pData + size_t(y) * size_t(width)), nav.Row(y),
                    size_t(width) * sizeof(CPixel));
    m_nWidth = width;
    m_nHeight = height;
    return 0;
}

void CRLE::StartRLE(int32_t x, int32_t y)
{
    m_pRead = nullptr;
    m_fLiteral = 0;
    m_nRemaining = 0;
    if (!m_pData || x < 0 || y < 0 || x >= m_nWidth || y >= m_nHeight)
        return;
    if (!m_fCompressed)
    {
        const int64_t at = int64_t(y) * m_nWidth + x;
        m_pRead = m_pData + at;
        m_nRemaining = int64_t(m_nWidth) * m_nHeight - at;
        return;
    }
    const CPixel* end = m_pData + m_nCount;
    CPixel* p = m_pData + m_pData[y].Value();
    int64_t c = 0;
    while (p < end && c < m_nWidth)
    {
        const uint32_t header = p->Value();
        const int64_t count = header & 0x7FFFFFFF;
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
