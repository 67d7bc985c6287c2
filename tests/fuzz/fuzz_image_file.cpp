// Image files through the platform's decoder, with the size and chunk checks
// that come before it.
#include <vector>

#include "CQtImageCodecService.h"

namespace
{
class CTarget : public CImageCodecService::CDecodeTarget
{
public:
    bool Prepare(int32_t width, int32_t height, CImageCodecService::SPixels& pixels) override
    {
        m_aPixels.assign(size_t(width) * size_t(height), 0);
        pixels.pPixels = m_aPixels.data();
        pixels.nWidth = width;
        pixels.nHeight = height;
        pixels.nRowBytes = width * 4;
        pixels.nBitsPerPixel = 32;
        return true;
    }
    std::vector<uint32_t> m_aPixels;
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static CQtImageCodecService codecs;
    CTarget target;
    CImageCodecService::SResolution resolution;
    int32_t hasResolution = 0;
    codecs.Decode(data, size, target, &resolution, &hasResolution);
    return 0;
}
