/*
 * Prints a painting on one page: Print makes sure the print context exists, runs the dialog, opens
 * the image's pixels through CImNav and hands them to CPrintService with the rectangle PlaceOnPage
 * works out. Both dialogs run inside WithSystemCursor. SetPrintSettings and Print initialise on
 * demand, so neither needs an earlier call to Initialise.
 */
#include "CVTLPrintManager.h"

#include <algorithm>

#include "CAppBase.h"
#include "CImNav.h"
#include "CImage.h"
#include "CPrintService.h"
#include "CShowSystemCursor.h"

namespace
{
constexpr float kLowestPrintDpi = 10.0f;
constexpr float kHighestPrintDpi = 3000.0f;
constexpr float kPointsAnInch = 72.0f;
} // namespace

template <class F> long CVTLPrintManager::WithSystemCursor(F dialog)
{
    CAppBase* app = CAppBase::m_pApp;
    const bool ownCursor = app && app->IsFenwixCursorVisible();
    if (ownCursor)
        app->HideFenwixCursor();
    long result = 0;
    {
        // The inner block ends this object's life before the framework's cursor comes back.
        CShowSystemCursor system;
        result = dialog();
    }
    // Shown again only if this call hid it and the same app object is still current once the
    // dialog has closed.
    if (ownCursor && CAppBase::m_pApp == app)
        app->ShowFenwixCursor();
    return result;
}

long CVTLPrintManager::Initialise()
{
    if (CPrintService::Current()->Initialise())
        return 24;
    m_fInitialised = 1;
    return 0;
}

long CVTLPrintManager::SetPrintSettings()
{
    if (!m_fInitialised && Initialise())
        return 24;
    return WithSystemCursor([] { return CPrintService::Current()->PageSetup() ? 24L : 0L; });
}

gCRRect CVTLPrintManager::PlaceOnPage(const gCRRect& page, int32_t width, int32_t height, float resolution)
{
    // NaN goes to the lowest, as a resolution never set would.
    const float dpi = resolution > kLowestPrintDpi ? std::min(resolution, kHighestPrintDpi) : kLowestPrintDpi;
    // At 75 dpi a pixel is 0.96 points, so 600 x 300 pixels take 576 x 288; on a 612 x 792 page
    // that starts at x 18, y 252. A picture larger than the page gets a negative start and
    // overhangs both sides equally.
    const float scale = kPointsAnInch / dpi;
    const float w = float(width) * scale;
    const float h = float(height) * scale;
    const float x = page.Width() / 2.0f - w / 2.0f;
    const float y = page.Height() / 2.0f - h / 2.0f;
    return gCRRect(x, y, x + w, y + h);
}

long CVTLPrintManager::Print(const gCString&, CImage* image, long)
{
    if (!image)
        return 6;
    if (!m_fInitialised && Initialise())
        return 24;
    CPrintService* service = CPrintService::Current();
    const long chosen = WithSystemCursor([service] { return service->PrintDialog(); });
    if (chosen == 0)
        return 0;
    if (chosen != 1)
        return 24;
    CImNav nav(image, nullptr);
    if (!nav.m_pPixels || nav.m_nWidth <= 0 || nav.m_nHeight <= 0)
        return 6;
    const gCRRect onPage = PlaceOnPage(service->PageRect(), nav.m_nWidth, nav.m_nHeight, m_rResolution);
    // The row step goes over in pixels, not bytes: 2560 bytes are 640 pixels, whatever the image's
    // width.
    const int32_t rowPixels = nav.m_nRowBytes / int32_t(sizeof(uint32_t));
    return service->PrintPage(reinterpret_cast<const uint32_t*>(nav.Row(0)), nav.m_nWidth, nav.m_nHeight, rowPixels,
                              onPage);
}
