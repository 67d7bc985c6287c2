// Image files through the platform's decoder, with the size and chunk checks
// that come before it.
#include "CQtImageCodecService.h"
#include "CVectorDecodeTarget.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static CQtImageCodecService codecs;
    CVectorDecodeTarget target;
    CImageCodecService::SResolution resolution;
    int32_t hasResolution = 0;
    codecs.Decode(data, size, target, &resolution, &hasResolution);
    return 0;
}
