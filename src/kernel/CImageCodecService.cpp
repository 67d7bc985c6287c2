/*
 * Keeps the current image service in one file-local slot that Current reads and Install changes.
 * It also holds the fallback answers for the optional queries, so a service that overrides none of
 * them offers no formats, recognises no bytes and tells no size.
 */
#include "CImageCodecService.h"

#include "CHeadlessImageCodecService.h"
#include "CServiceSlot.h"

namespace
{
constinit CServiceSlot<CImageCodecService, CHeadlessImageCodecService> g_ImageCodecSlot;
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

gCString CImageCodecService::MimeTypeOf(const void*, uint64_t)
{
    return gCString();
}

bool CImageCodecService::DeclaredSize(const void*, uint64_t, int32_t*, int32_t*)
{
    // Neither size is written here, so a caller may read them only after true.
    return false;
}

CImageCodecService* CImageCodecService::Current()
{
    return g_ImageCodecSlot.Current();
}

CImageCodecService* CImageCodecService::Install(CImageCodecService* service)
{
    return g_ImageCodecSlot.Install(service);
}
