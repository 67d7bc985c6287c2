// Font resources ('font'): the byte count and the font file read from a
// resource file, pooled and used by name, sized and measured through the
// headless font service.
#include "CFontService.h"
#include "CHeadlessFontService.h"
#include "CTextRenderer.h"
#include "FuzzSupport.h"
#include "gCFont.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static CFuzzApp app;
    static CFuzzFile file;
    // A service of each input's own: it keeps the families it was asked
    // for.
    CHeadlessFontService fonts;
    CScopedService<CFontService> install{&fonts};
    const CFuzzInputEnd end(app);
    if (!OpenResources(app, file, data, size))
        return 0;
    for (long k = 0; k < app.m_Index.GetEntryCount() && k < 8; ++k)
    {
        const gCResourceIndex::SResEntry* entry = app.m_Index.GetEntry(k);
        gCFont font;
        (void)font.GetFromRes(entry->m_nID, nullptr, nullptr);
        (void)gCFont::LoadFromRes(entry->m_csName, nullptr, nullptr);
        CTextRenderer renderer;
        renderer.m_csFontName = entry->m_csName;
        (void)renderer.CalcTextWidth(gCString(u"Fuzz"));
    }
    gCFont* used = nullptr;
    (void)gCFont::UseFont(used, gCString(u"QK3_BaseFont"));
    app.GetPool(eResourcePoolFonts)->Empty();
    return 0;
}
