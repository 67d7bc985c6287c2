#pragma once
#include <cstdint>

#include "gCRRect.h"

// The platform's printing: a print context with its page format, the page
// set-up and print dialogs, and one page printed with a picture placed on
// it. Page measures are points (1/72 inch) from the top left of the
// printable area. Current() never answers null: until a platform service is
// installed it is a built-in headless one (CHeadlessPrintService). Main
// thread only; the dialogs are modal.
class CPrintService
{
public:
    virtual ~CPrintService();

    // Makes the print context and gives it the default page format: 0; 24
    // when the platform cannot print at all.
    [[nodiscard]] virtual long Initialise() = 0;
    // The page set-up dialog: 0 whether the user accepted or not; 24 when
    // the dialog could not run.
    [[nodiscard]] virtual long PageSetup() = 0;
    // The print dialog: 1 when the user chose to print, 0 when the dialog
    // was cancelled, 24 when it could not run.
    [[nodiscard]] virtual long PrintDialog() = 0;
    // The printable area of the page the dialogs chose (points; left and
    // top 0).
    virtual gCRRect PageRect() = 0;
    // Prints one page holding the picture (width × height pixels,
    // 0xAARRGGBB, `rowPixels` apart, opaque) drawn into the rectangle of
    // the page: 0, or 24 when the page could not be printed.
    [[nodiscard]] virtual long PrintPage(const uint32_t* pixels, int32_t width, int32_t height, int32_t rowPixels,
                                         const gCRRect& onPage) = 0;

    static CPrintService* Current();
    // Answers the service that was installed before.
    static CPrintService* Install(CPrintService* service);
};
