// Rich text pasted from the clipboard: the first byte picks the flavour the
// other program offers (RTF under its three names, UTF-16 or UTF-8 plain
// text), the rest is its data. What is pasted is then laid out and drawn by
// the rich-text renderer with the headless font service's synthetic fonts,
// narrow and wide, so that its walks meet whatever the text holds.
#include <string>
#include <vector>

#include "CClipboardService.h"
#include "CFontService.h"
#include "CHeadlessClipboardService.h"
#include "CHeadlessFontService.h"
#include "CImNav.h"
#include "CImage.h"
#include "CRichText.h"
#include "CRichTextRenderer.h"
#include "CScopedService.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static CHeadlessClipboardService clipboard;
    static CScopedService<CClipboardService> installClipboard{&clipboard};
    // Emptied as the input ends, whichever way: what it held until the next
    // input would be memory the fuzzer counts as not freed, and it scans the
    // whole heap for leaks after each input that leaves memory behind.
    struct SEmptyClipboard
    {
        ~SEmptyClipboard() { clipboard.Clear(); }
    } emptyClipboard;
    // A service of each input's own: it keeps the families it was asked
    // for.
    CHeadlessFontService fonts;
    CScopedService<CFontService> installFonts{&fonts};
    static const char* const kTypes[] = {"text/rtf", "application/rtf", "text/richtext",
                                         "text/plain;charset=utf-16", "text/plain"};
    if (size < 1)
        return 0;
    clipboard.Clear();
    clipboard.Offer(kTypes[data[0] % 5], std::vector<uint8_t>(data + 1, data + size));
    CRichText text;
    (void)text.CanPaste();
    if (text.DoPaste(0) != 0 || text.m_csText.GetLength() > 4000)
        return 0;
    // Sizes from the RTF are the fonts' sizes: keep the images small.
    for (long k = 0; k < text.m_aCharProps.GetSize(); ++k)
        if (text.m_aCharProps.GetData()[k].m_rSize > 64)
            text.m_aCharProps.GetData()[k].m_rSize = 64;
    for (int32_t width : {3, 120})
    {
        long areaWidth = 0, areaHeight = 0;
        CRichTextRenderer::CalcTextArea(text, width, areaWidth, areaHeight);
        CImage image(width, 64), mask(width, 64);
        CImNav nav(&image), maskNav(&mask);
        (void)CRichTextRenderer().RenderText(text, nav, &maskNav);
        gCArray<long> positions;
        if (positions.SetSize(16, -1) == 0)
        {
            long unused = 0;
            (void)CRichTextRenderer::GetCharacterPositions(text, 0, positions, 0, width, unused, 0, 0);
        }
    }
    (void)text.DoCopy(0, text.m_csText.GetLength());
    return 0;
}
