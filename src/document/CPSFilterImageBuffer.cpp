#include "CPSFilterImageBuffer.h"

#include <algorithm>
#include <cstring>

CPSFilterImageBuffer::~CPSFilterImageBuffer() = default;

void CPSFilterImageBuffer::Reset()
{
    (void)Resize(0, 0); // freeing always succeeds
    m_nWidth = m_nHeight = m_nPlanes = m_nBytesPerSample = m_nRowBytes = 0;
    m_nType = kTypeNone;
    m_ActiveArea = gCRect();
}

int64_t CPSFilterImageBuffer::RowBytesFor(int64_t width, int64_t planes, int64_t bytesPerSample)
{
    if (width < 0 || planes < 0 || bytesPerSample < 0 || width > INT32_MAX || planes > INT32_MAX ||
        bytesPerSample > INT32_MAX)
        return -1;
    // Each product stays within 64 bits before the next is taken.
    if (width * planes > INT32_MAX)
        return -1;
    const int64_t bytes = (width * planes * bytesPerSample + 3) & ~int64_t(3);
    return bytes > INT32_MAX ? -1 : bytes;
}

long CPSFilterImageBuffer::SetSize(int32_t width, int32_t height, int32_t planes, int32_t bytesPerSample,
                                   int32_t type)
{
    Reset();
    const int64_t rowBytes = RowBytesFor(width, planes, bytesPerSample);
    if (height < 0 || planes < 1 || (bytesPerSample != 1 && bytesPerSample != 2) || rowBytes < 0)
        return 6;
    const uint64_t total = uint64_t(rowBytes) * uint64_t(height);
    if (total > uint64_t(~0UL))
        return 6;
    if (total > 0 && !Resize((unsigned long)total, 1))
        return 5;
    m_nWidth = width;
    m_nHeight = height;
    m_nPlanes = planes;
    m_nBytesPerSample = bytesPerSample;
    m_nRowBytes = int32_t(rowBytes);
    m_nType = type;
    m_ActiveArea = gCRect(0, 0, width, height);
    return 0;
}

void CPSFilterImageBuffer::SetActiveArea(const gCRect& area)
{
    // Callers size their copies from the area: each edge is kept inside the
    // buffer, and the far edges never come before the near ones.
    gCRect r;
    r.left = std::clamp(area.left, 0, m_nWidth);
    r.top = std::clamp(area.top, 0, m_nHeight);
    r.right = std::clamp(area.right, r.left, m_nWidth);
    r.bottom = std::clamp(area.bottom, r.top, m_nHeight);
    m_ActiveArea = r;
}

int32_t CPSFilterImageBuffer::Sample(int32_t column, int32_t row) const
{
    if (column < 0 || row < 0 || column >= m_ActiveArea.Width() || row >= m_ActiveArea.Height())
        return 0;
    const size_t offset = size_t(row + m_ActiveArea.top) * size_t(m_nRowBytes) +
                          (size_t(m_ActiveArea.left + column) * size_t(m_nPlanes)) * size_t(m_nBytesPerSample);
    if (m_nBytesPerSample == 1)
        return m_pData[offset];
    uint16_t v;
    std::memcpy(&v, m_pData + offset, sizeof v);
    return v;
}

namespace
{
// From p towards q by f / 256, the step rounded on its magnitude, so that
// the mix is symmetric whichever way it runs. Without a branch: on varied
// samples the direction is a coin toss the processor cannot predict.
inline int32_t Interpolate(int32_t p, int32_t q, int32_t f)
{
    const int32_t d = q - p;
    const int32_t sign = d >> 31; // 0 or −1
    const int32_t step = (((d ^ sign) - sign) * f + 127) >> 8;
    return p + ((step ^ sign) - sign);
}

template <class TSample> inline int32_t At(const unsigned char* p)
{
    TSample v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

template <class TSample>
inline int32_t Mix4(const unsigned char* p, size_t across, size_t down, int32_t fx, int32_t fy)
{
    const int32_t top = Interpolate(At<TSample>(p), At<TSample>(p + across), fx);
    const int32_t bottom = Interpolate(At<TSample>(p + down), At<TSample>(p + down + across), fx);
    return Interpolate(top, bottom, fy);
}
} // namespace

int32_t CPSFilterImageBuffer::SubSample(int32_t x, int32_t y) const
{
    if (!m_pData || x < -0x10000 || y < -0x10000)
        return 0;
    // Arithmetic shifts: the integer part of −0.5 is −1, whose column reads
    // as 0 and is mixed in by the fraction.
    const int32_t xi = x >> 16;
    const int32_t yi = y >> 16;
    const int32_t width = m_ActiveArea.Width();
    const int32_t height = m_ActiveArea.Height();
    if (xi >= width || yi >= height)
        return 0;
    const int32_t fx = (x & 0xFFFF) >> 8;
    const int32_t fy = (y & 0xFFFF) >> 8;
    if (xi >= 0 && yi >= 0 && xi + 1 < width && yi + 1 < height)
    {
        // All four inside: the common case of a resampling pass.
        const size_t across = size_t(m_nPlanes) * size_t(m_nBytesPerSample);
        const unsigned char* p = m_pData + size_t(yi + m_ActiveArea.top) * size_t(m_nRowBytes) +
                                 size_t(m_ActiveArea.left + xi) * across;
        return m_nBytesPerSample == 1 ? Mix4<uint8_t>(p, across, size_t(m_nRowBytes), fx, fy)
                                      : Mix4<uint16_t>(p, across, size_t(m_nRowBytes), fx, fy);
    }
    const int32_t top = Interpolate(Sample(xi, yi), Sample(xi + 1, yi), fx);
    const int32_t bottom = Interpolate(Sample(xi, yi + 1), Sample(xi + 1, yi + 1), fx);
    return Interpolate(top, bottom, fy);
}
