#pragma once
#include <cstdint>
#include <vector>

#include "CImageCodecService.h"

// A decode target over a vector: takes any size it is offered and keeps
// what was asked, so a test can see whether (and how often) the decoder got
// as far as wanting pixels.
class CVectorDecodeTarget : public CImageCodecService::CDecodeTarget
{
public:
    bool Prepare(int32_t width, int32_t height, CImageCodecService::SPixels& pixels) override
    {
        ++m_nPrepared;
        m_nWidth = width;
        m_nHeight = height;
        m_aPixels.assign(size_t(width) * size_t(height), 0);
        pixels = {m_aPixels.data(), width, height, width * 4, 32};
        return true;
    }

    int m_nPrepared = 0;
    int32_t m_nWidth = 0;
    int32_t m_nHeight = 0;
    std::vector<uint32_t> m_aPixels;
};
