// The PackBits row packer of the PSD writer, written once and compiled for
// rows of bytes and for one byte plane of 32-bit pixels.
#include <bit>

#include "CImNav.h"
#include "CImNav8.h"
#include "gCPsdIO.h"

static_assert(std::endian::native == std::endian::little,
              "a pixel's byte planes are addressed by their place in memory");

namespace
{
// Packs n bytes, `Step` apart, into out (at most size bytes; none at all
// when Emit is false) and answers the packed length. At each position a
// run of 2 to 127 equal bytes becomes (1 - run, byte); otherwise a literal
// of up to 127 bytes, ending with the first byte that equals the next one
// (or the row's last byte), becomes (length - 1, bytes). A buffer too short
// stops the packing before it overflows.
template <int Step, bool Emit>
int32_t Pack(const uint8_t* row, int32_t n, uint8_t* out, int32_t size)
{
    int32_t written = 0, i = 0;
    while (i < n)
    {
        const uint8_t b = row[i * Step];
        if (i + 1 < n)
        {
            int32_t run = 1;
            while (run < 127 && i + run < n && row[(i + run) * Step] == b)
                ++run;
            if (run >= 2)
            {
                if constexpr (Emit)
                {
                    if (size - written < 2)
                        return written;
                    out[written] = uint8_t(1 - run);
                    out[written + 1] = b;
                }
                written += 2;
                i += run;
                continue;
            }
        }
        int32_t length = 1;
        while (length < 127 && i + length < n &&
               row[(i + length) * Step] != row[(i + length - 1) * Step])
            ++length;
        if constexpr (Emit)
        {
            if (size - written < length + 1)
                return written;
            out[written] = uint8_t(length - 1);
            for (int32_t k = 0; k < length; ++k)
                out[written + 1 + k] = row[(i + k) * Step];
        }
        written += length + 1;
        i += length;
    }
    return written;
}

// The first byte of a pixel row's plane: planes lie in memory by their
// shift, blue lowest.
const uint8_t* PlaneOf(const uint32_t* row, int32_t shift)
{
    return reinterpret_cast<const uint8_t*>(row) + shift / 8;
}
} // namespace

uint16_t gCPsdIO::CalcRLERowLength(const uint8_t* row, int32_t length)
{
    return uint16_t(Pack<1, false>(row, length, nullptr, 0));
}

uint16_t gCPsdIO::CalcRLERowLength(const uint32_t* row, int32_t length, int32_t shift)
{
    return uint16_t(Pack<4, false>(PlaneOf(row, shift), length, nullptr, 0));
}

void gCPsdIO::WriteCompressedRowToBuffer(const uint8_t* row, int32_t length, uint8_t* buffer, int32_t size)
{
    (void)Pack<1, true>(row, length, buffer, size);
}

void gCPsdIO::WriteCompressedRowToBuffer(const uint32_t* row, int32_t length, int32_t shift,
                                         uint8_t* buffer, int32_t size)
{
    (void)Pack<4, true>(PlaneOf(row, shift), length, buffer, size);
}

uint32_t gCPsdIO::CalcCompressedSize(CImNav& nav, int32_t channel)
{
    static const int32_t kShift[4] = {24, 16, 8, 0};
    const int32_t shift = kShift[channel & 3];
    uint32_t total = 0;
    for (int32_t y = 0; y < nav.m_nHeight; ++y)
        total += CalcRLERowLength(reinterpret_cast<const uint32_t*>(nav.Row(y)), nav.m_nWidth, shift);
    return total + 2 * uint32_t(nav.m_nHeight > 0 ? nav.m_nHeight : 0);
}

uint32_t gCPsdIO::CalcCompressedSize(CImNav8& nav)
{
    uint32_t total = 0;
    for (int32_t y = 0; y < nav.m_nHeight; ++y)
        total += CalcRLERowLength(nav.Row(y), nav.m_nWidth);
    return total + 2 * uint32_t(nav.m_nHeight > 0 ? nav.m_nHeight : 0);
}
