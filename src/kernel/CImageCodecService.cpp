#include "CImageCodecService.h"

#include <atomic>

#include "CHeadlessImageCodecService.h"

namespace
{
std::atomic<CImageCodecService*> g_pInstalledCodecs{nullptr};

CImageCodecService* BuiltInCodecs()
{
    static CHeadlessImageCodecService codecs;
    return &codecs;
}
} // namespace

CImageCodecService::CDecodeTarget::~CDecodeTarget() = default;
CImageCodecService::CByteSink::~CByteSink() = default;
CImageCodecService::~CImageCodecService() = default;

std::vector<CImageCodecService::SImageType> CImageCodecService::ReadableTypes()
{
    return {};
}

std::vector<CImageCodecService::SImageType> CImageCodecService::WritableTypes()
{
    return {};
}

CImageCodecService* CImageCodecService::Current()
{
    CImageCodecService* service = g_pInstalledCodecs.load(std::memory_order_acquire);
    return service ? service : BuiltInCodecs();
}

CImageCodecService* CImageCodecService::Install(CImageCodecService* service)
{
    CImageCodecService* previous = g_pInstalledCodecs.exchange(service, std::memory_order_acq_rel);
    return previous ? previous : BuiltInCodecs();
}
