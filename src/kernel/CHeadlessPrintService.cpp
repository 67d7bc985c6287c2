/*
 * Checks the picture before the scripted result, so bad input gives 24 even when another failure
 * is scripted.
 */
#include "CHeadlessPrintService.h"

long CHeadlessPrintService::PrintPage(const uint32_t* pixels, int32_t width, int32_t height, int32_t rowPixels,
                                      const gCRRect& onPage)
{
    if (!pixels || width <= 0 || height <= 0 || rowPixels < width)
        return 24;
    if (m_nPrintPageResult)
        return m_nPrintPageResult;
    // Reached only on success: refused pages are not kept.
    m_aPages.push_back(SPage{onPage, width, height, pixels[0]});
    return 0;
}
