/*
 * Decodes packed rows, raw or run-length, and hands each value to the cursor one cell at a time;
 * the read pointer runs on from row to row without padding.
 */
#include "ReferenceCellRows.h"

#include <cstring>

#include "CPaintCellNav.h"

namespace
{
uint32_t ValueAt(const unsigned char* p, int width)
{
    uint32_t value = 0;
    // A narrow value fills the low bytes on a little-endian machine, the rest staying zero.
    std::memcpy(&value, p, size_t(width));
    return value;
}
} // namespace

void ReferenceReadRows(CPaintCellNav& nav, int32_t channel, int32_t width, int32_t height, bool runs,
                       const std::vector<unsigned char>& rows)
{
    const int w = channel == 0 ? 4 : channel <= 2 ? 2 : 1;
    const unsigned char* p = rows.data();
    for (int32_t y = 0; y < height; ++y)
    {
        nav.StartAt(0, y);
        if (!runs)
        {
            for (int32_t x = 0; x < width; ++x, p += w)
                nav.SetNextComponent(ValueAt(p, w), channel);
            continue;
        }
        for (int32_t cells = 0; cells < width;)
        {
            const uint32_t word = ValueAt(p, 4);
            p += 4;
            // The top bit marks literals: 0x80000003 precedes three separate values, 0x00000003 a
            // single value used for three cells.
            const uint32_t n = word & 0x7FFFFFFFu;
            cells += int32_t(n);
            if (word & 0x80000000u)
            {
                for (uint32_t k = 0; k < n; ++k, p += w)
                    nav.SetNextComponent(ValueAt(p, w), channel);
                continue;
            }
            const uint32_t value = ValueAt(p, w);
            p += w;
            for (uint32_t k = 0; k < n; ++k)
                nav.SetNextComponent(value, channel);
        }
    }
}
