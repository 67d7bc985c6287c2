#pragma once
#include <cstdint>
#include <vector>

#include "CImNav.h"
#include "CImNav8.h"
#include "CImage.h"
#include "CImage8.h"

// Every pixel of an image, row by row, so that tests compare whole pictures
// with one EXPECT_EQ and see which one differs.
inline std::vector<uint32_t> Pixels(CImage& image)
{
    std::vector<uint32_t> out;
    CImNav nav(&image);
    for (int32_t y = 0; y < nav.m_nHeight; ++y)
        for (int32_t x = 0; x < nav.m_nWidth; ++x)
            out.push_back(nav.Row(y)[x].Value());
    return out;
}

inline std::vector<unsigned char> GreyLevels(CImage8& image)
{
    std::vector<unsigned char> out;
    CImNav8 nav(&image);
    for (int32_t y = 0; y < nav.m_nHeight; ++y)
        out.insert(out.end(), nav.Row(y), nav.Row(y) + nav.m_nWidth);
    return out;
}
