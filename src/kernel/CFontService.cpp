#include "CFontService.h"

#include "CHeadlessFontService.h"

namespace
{
CFontService* g_pInstalledFonts = nullptr;

CFontService* BuiltInFonts()
{
    static CHeadlessFontService fonts;
    return &fonts;
}
} // namespace

CFontService::~CFontService() = default;

CFontService* CFontService::Current()
{
    return g_pInstalledFonts ? g_pInstalledFonts : BuiltInFonts();
}

CFontService* CFontService::Install(CFontService* service)
{
    CFontService* previous = g_pInstalledFonts;
    g_pInstalledFonts = service;
    return previous ? previous : BuiltInFonts();
}
