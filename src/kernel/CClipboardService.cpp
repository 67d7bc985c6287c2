/*
 * Routes clipboard access through one slot and supplies the default for services that write no
 * PDF.
 */
#include "CClipboardService.h"

#include "CHeadlessClipboardService.h"
#include "CServiceSlot.h"

namespace
{
constinit CServiceSlot<CClipboardService, CHeadlessClipboardService> g_ClipboardSlot;
} // namespace

CClipboardService::~CClipboardService() = default;

long CClipboardService::WritePDFPage(const CImageCodecService::SPixels&, std::vector<uint8_t>&)
{
    // Reports "writes no PDF" and leaves the output vector untouched.
    return 10;
}

CClipboardService* CClipboardService::Current()
{
    return g_ClipboardSlot.Current();
}

CClipboardService* CClipboardService::Install(CClipboardService* service)
{
    return g_ClipboardSlot.Install(service);
}
