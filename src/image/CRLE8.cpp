#include "CRLE8.h"

#include <cstring>

#include "CImNav.h"
#include "CImNav8.h"
#include "CImage.h"
#include "CImage8.h"
#include "CRLE.h"
#include "CRLESegmenter.h"

namespace
{
constexpr int32_t kMaxRun = 126;
constexpr unsigned char kLiteral = 0x80;

bool Same(unsigned char a, unsigned char b)
{
    return a == b;
}

// Rows of an 8-bit navigator.
struct SBytes
{
    const CImNav8& nav;
    unsigned char operator()(int32_t y, int32_t x) const { return nav.Row(y)[x]; }
};

// One byte of each pixel of a 32-bit navigator.
struct SSelected
{
    const CImNav& nav;
    int shift;
    unsigned char operator()(int32_t y, int32_t x) const
    {
        return (unsigned char)(nav.Row(y)[x].Value() >> shift);
    }
};

int ShiftOf(long upper)
{
    return upper ? 24 : 8;
}
} // namespace

CRLE8::~CRLE8() = default;

template <class Rows> long CRLE8::Estimate(int32_t width, int32_t height, Rows rows) const
{
    const int64_t n = int64_t(width) * height;
    if (width < 9 || height < 9 || n > int64_t(UINT32_MAX))
        return long(n);
    int64_t c = int64_t(height) * 4;
    if (c >= n)
        return long(n);
    for (int32_t y = 0; y < height; ++y)
    {
        if (c >= n - 4)
            break;
        const bool whole = CRLESegmenter::Walk(
            width, kMaxRun, [&](int32_t x) { return rows(y, x); }, Same,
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

template <class Rows> long CRLE8::Encode(int32_t width, int32_t height, Rows rows)
{
    const uint64_t table = uint64_t(height) * 4;
    if (!m_pData || m_nCount < table + 1)
        return 6;
    unsigned char* out = m_pData;
    uint64_t pos = table;
    for (int32_t y = 0; y < height; ++y)
    {
        const uint32_t entry = uint32_t(pos);
        std::memcpy(out + size_t(y) * 4, &entry, 4);
        const bool fits = CRLESegmenter::Walk(
            width, kMaxRun, [&](int32_t x) { return rows(y, x); }, Same,
            [&](int32_t x, int32_t count)
            {
                if (pos + 3 > m_nCount)
                    return false;
                out[pos] = (unsigned char)count;
                out[pos + 1] = rows(y, x);
                pos += 2;
                return true;
            },
            [&](int32_t x, int32_t count)
            {
                if (pos + uint64_t(count) + 2 > m_nCount)
                    return false;
                out[pos] = (unsigned char)(count | kLiteral);
                for (int32_t i = 0; i < count; ++i)
                    out[pos + 1 + uint64_t(i)] = rows(y, x + i);
                pos += uint64_t(count) + 1;
                return true;
            });
        if (!fits)
            return 6;
    }
    out[pos] = 0;
    m_fCompressed = 1;
    return 0;
}

template <class Rows> long CRLE8::Create(int32_t width, int32_t height, Rows rows)
{
    m_pRead = nullptr;
    m_nRemaining = 0;
    m_fCompressed = 0;
    const long size = Estimate(width, height, rows);
    if (size < CRLE::Threshold(width, height))
    {
        if (!Resize((unsigned long)size, 1))
            return 5;
        m_nWidth = width;
        m_nHeight = height;
        return Encode(width, height, rows);
    }
    if (!Resize((unsigned long)(int64_t(width) * height), 1))
        return 5;
    for (int32_t y = 0; y < height; ++y)
    {
        unsigned char* out = m_pData + size_t(y) * size_t(width);
        for (int32_t x = 0; x < width; ++x)
            out[x] = rows(y, x);
    }
    m_nWidth = width;
    m_nHeight = height;
    return 0;
}

long CRLE8::TestCompression(CImNav8& nav) const
{
    if (!nav.m_fLocked)
        return 0;
    return Estimate(nav.m_nWidth, nav.m_nHeight, SBytes{nav});
}

long CRLE8::TestCompression(CImage8* image) const
{
    CImNav8 nav(image);
    if (!nav.m_fLocked)
        return image ? long(int64_t(image->GetWidth()) * image->GetHeight()) : 0;
    return TestCompression(nav);
}

long CRLE8::DoCompress(CImNav8& nav)
{
    if (!nav.m_fLocked)
        return 6;
    return Encode(nav.m_nWidth, nav.m_nHeight, SBytes{nav});
}

long CRLE8::CreateFromImage(CImage8* image)
{
    CImNav8 nav(image);
    if (!nav.m_fLocked)
        return 5;
    return CreateFromImage(nav);
}

long CRLE8::CreateFromImage(CImNav8& nav)
{
    if (!nav.m_fLocked)
        return 5;
    return Create(nav.m_nWidth, nav.m_nHeight, SBytes{nav});
}

long CRLE8::TestCompression16(CImNav& nav, long upper) const
{
    if (!nav.m_fLocked)
        return 0;
    return Estimate(nav.m_nWidth, nav.m_nHeight, SSelected{nav, ShiftOf(upper)});
}

long CRLE8::TestCompression16(CImage* image, long upper) const
{
    CImNav nav(image);
    if (!nav.m_fLocked)
        return image ? long(int64_t(image->GetWidth()) * image->GetHeight()) : 0;
    return TestCompression16(nav, upper);
}

long CRLE8::DoCompress16(CImNav& nav, long upper)
{
    if (!nav.m_fLocked)
        return 6;
    return Encode(nav.m_nWidth, nav.m_nHeight, SSelected{nav, ShiftOf(upper)});
}

long CRLE8::CreateFromImage16(CImage* image, long upper)
{
    CImNav nav(image);
    if (!nav.m_fLocked)
        return 5;
    return CreateFromImage16(nav, upper);
}

long CRLE8::CreateFromImage16(CImNav& nav, long upper)
{
    if (!nav.m_fLocked)
        return 5;
    return Create(nav.m_nWidth, nav.m_nHeight, SSelected{nav, ShiftOf(upper)});
}

long CRLE8::CreateUncompressedBlank(int32_t width, int32_t height)
{
    m_pRead = nullptr;
    m_nRemaining = 0;
    m_fCompressed = 0;
    if (width < 0 || height < 0)
        return 6;
    if (!Resize((unsigned long)(int64_t(width) * height), 1))
        return 5;
    m_nWidth = width;
    m_nHeight = height;
    return 0;
}

void CRLE8::StartRLE(int32_t x, int32_t y)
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
    uint32_t offset;
    std::memcpy(&offset, m_pData + size_t(y) * 4, 4);
    const unsigned char* end = m_pData + m_nCount;
    unsigned char* p = m_pData + offset;
    int64_t c = 0;
    while (p < end && c < m_nWidth)
    {
        const unsigned char header = *p;
        const int64_t count = header & 0x7F;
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
