// Image files through the platform's decoder, with the size and chunk checks
// that come before it.
#include <memory>

#include "CQtImageCodecService.h"

namespace
{
// Leaves the pixels unwritten until the decoder lays them: clearing a
// picture the size the free allowance lets a tiny file have costs as much
// again as decoding it.
class CRawDecodeTarget : public CImageCodecService::CDecodeTarget
{
public:
    bool Prepare(int32_t width, int32_t height, CImageCodecService::SPixels& pixels) override
    {
        m_pPixels.reset(new uint32_t[size_t(width) * size_t(height)]);
        pixels = {m_pPixels.get(), width, height, width * 4, 32};
        return true;
    }

private:
    std::unique_ptr<uint32_t[]> m_pPixels;
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static CQtImageCodecService codecs;
    CRawDecodeTarget target;
    CImageCodecService::SResolution resolution;
    int32_t hasResolution = 0;
    codecs.Decode(data, size, target, &resolution, &hasResolution);
    return 0;
}
