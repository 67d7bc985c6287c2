#include "CClipboardService.h"

#include "CHeadlessClipboardService.h"

namespace
{
CClipboardService* g_pInstalledClipboard = nullptr;

CClipboardService* BuiltInClipboard()
{
    static CHeadlessClipboardService clipboard;
    return &clipboard;
}
} // namespace

CClipboardService::~CClipboardService() = default;

CClipboardService* CClipboardService::Current()
{
    return g_pInstalledClipboard ? g_pInstalledClipboard : BuiltInClipboard();
}

CClipboardService* CClipboardService::Install(CClipboardService* service)
{
    CClipboardService* previous = g_pInstalledClipboard;
    g_pInstalledClipboard = service;
    return previous ? previous : BuiltInClipboard();
}
