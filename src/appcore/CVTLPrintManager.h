#pragma once
#include "CVTLPrintManagerFace.h"

// The backbone's printing: the print context made once, the page set-up
// dialog, and a painting's composite printed on one page, centred, at the
// painting's resolution (72 / resolution points a pixel), through the
// platform's print service. Interface thread only.
class CVTLPrintManager : public CVTLPrintManagerFace
{
public:
    CVTLPrintManager() { m_rResolution = 75.0f; }

    // Makes the print context with its default page format: 0, or 24 when
    // the platform cannot print.
    [[nodiscard]] long Initialise() override;
    // The page set-up dialog: 0 whether accepted or not; 24 when it could
    // not run.
    [[nodiscard]] long SetPrintSettings() override;
    // The print dialog, then the image on one page. A cancelled dialog is
    // a quiet 0; a dialog or page that fails answers its code, so the
    // person learns the painting was not printed. The name and the flag
    // are not read.
    [[nodiscard]] long Print(const gCString& name, CImage* image, long flag) override;

    // The rectangle (points) the image of that size takes on the page at
    // the resolution, held to 10..3000 dpi: centred, 72 / resolution
    // points a pixel.
    static gCRRect PlaceOnPage(const gCRRect& page, int32_t width, int32_t height, float resolution);

    long m_fInitialised = 0;

private:
    // Around a dialog: the framework's cursor hidden, the system's shown.
    template <class F> static long WithSystemCursor(F dialog);
};
