#pragma once
#include <vector>

#include "CPrintService.h"

// Printing without a printer: an A4 page in points (595 × 842), dialogs
// answered as a test scripts them, and every page printed kept as the
// rectangle the picture was placed in and its size.
class CHeadlessPrintService : public CPrintService
{
public:
    long Initialise() override { return m_nInitialiseResult; }
    long PageSetup() override
    {
        ++m_nPageSetups;
        return m_nPageSetupResult;
    }
    long PrintDialog() override
    {
        ++m_nPrintDialogs;
        return m_nPrintDialogResult;
    }
    gCRRect PageRect() override { return m_Page; }
    long PrintPage(const uint32_t* pixels, int32_t width, int32_t height, int32_t rowPixels,
                   const gCRRect& onPage) override;

    struct SPage
    {
        gCRRect m_Rect;
        int32_t m_nWidth = 0;
        int32_t m_nHeight = 0;
        uint32_t m_nFirstPixel = 0;
    };
    std::vector<SPage> m_aPages;

    long m_nInitialiseResult = 0;
    long m_nPageSetupResult = 0;
    long m_nPrintDialogResult = 1;
    long m_nPrintPageResult = 0;
    long m_nPageSetups = 0;
    long m_nPrintDialogs = 0;
    gCRRect m_Page{0.0f, 0.0f, 595.0f, 842.0f};
};
