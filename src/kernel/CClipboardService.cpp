#include "CClipboardService.h"

#include "CHeadlessClipboardService.h"
#include "CServiceSlot.h"

namespace
{
constinit CServiceSlot<CClipboardService, CHeadlessClipboardService> g_Slot;
} // namespace

CClipboardService::~CClipboardService() = default;

long CClipboardService::WritePDFPage(const CImageCodecService::SPixels&, std::vector<uint8_t>&)
{
    return 10;
}

CClipboardService* CClipboardService::Current()
{
    return g_Slot.Current();
}

CClipboardService* CClipboardService::Install(CClipboardService* service)
{
    return g_Slot.Install(service);
}
