// The display callback: a plug-in's preview pixels shown in the main
// window, over a checkerboard where they are transparent.
#include "CAppBase.h"
#include "CBackdropFace.h"
#include "CImNav.h"
#include "CImage.h"
#include "CPSFilter.h"
#include "CWindowBase.h"
#include "gCArray.h"

namespace
{
// Where (x, y) of the map's bounds lies, with the map's strides.
const uint8_t* At(const void* base, int32_t rowBytes, int32_t colBytes, const VRect& bounds, int32_t x, int32_t y)
{
    // The offset is taken from the bounds' corner, not from zero: with left 10 and 3 bytes per
    // column, x = 12 lies 6 bytes in. The 64-bit products keep large maps from overflowing.
    return static_cast<const uint8_t*>(base) + int64_t(rowBytes) * (y - bounds.top) +
           int64_t(colBytes) * (x - bounds.left);
}
} // namespace

OSErr CPSFilter::ComposeDisplayPixels(const PSPixelMap& source, const VRect& rect, int32_t dstRow, int32_t dstCol,
                                      CImage& picture)
{
    const VRect& b = source.bounds;
    // The rectangle becomes addresses in the plug-in's memory: one outside
    // the map would read past it.
    if (!source.baseAddr || rect.left < b.left || rect.top < b.top || rect.right > b.right || rect.bottom > b.bottom ||
        rect.right < rect.left || rect.bottom < rect.top)
        return paramErr;
    // An empty rectangle passes the check above and gives a width or height of 0, for which the
    // loops do not run.
    const int32_t w = rect.right - rect.left, h = rect.bottom - rect.top;
    const int32_t boundsWidth = b.right - b.left;
    // A column step of 0 is derived from the row: 300 bytes over bounds 100 wide give 3. The width
    // test avoids a division by zero.
    const int32_t colBytes = source.colBytes ? source.colBytes : boundsWidth > 0 ? source.rowBytes / boundsWidth : 0;
    // The distance between a pixel's samples: 0 and 1 both mean neighbouring bytes, while a larger
    // value reaches separate planes.
    const int32_t planeBytes = source.planeBytes < 2 ? 1 : source.planeBytes;
    if (picture.Create(w, h) || (w > 0 && h > 0 && !picture.HasPixels()))
        return memFullErr;
    // Overlays are read only from maps of a version above 1; the mask is read whatever the
    // version.
    const PSPixelOverlay* overlay = source.version > 1 ? source.pixelOverlays : nullptr;
    const PSPixelMask* mask = source.masks;
    CImNav nav(&picture);
    if (w > 0 && h > 0 && !nav.IsLocked())
        return memFullErr;
    for (int32_t j = 0; j < h; ++j)
    {
        CPixel* out = nav.Row(j);
        for (int32_t i = 0; i < w; ++i)
        {
            const int32_t x = rect.left + i, y = rect.top + j;
            const uint8_t* p = At(source.baseAddr, source.rowBytes, colBytes, b, x, y);
            // A mode other than grey or RGB keeps these zeros and is drawn black.
            uint32_t red = 0, green = 0, blue = 0;
            if (source.imageMode == plugInModeGrayScale)
                red = green = blue = p[0];
            else if (source.imageMode == plugInModeRGBColor)
                red = p[0], green = p[planeBytes], blue = p[2 * planeBytes];
            CPixel colour(255, red, green, blue);
            if (overlay && overlay->data)
            {
                const uint8_t o = *At(overlay->data, overlay->rowBytes, overlay->colBytes, b, x, y);
                // Both forms give a weight from 1 to 256: algorithm 1 is strongest at sample 255,
                // any other at sample 0.
                const uint32_t weight = overlay->overlayAlgorithm == 1 ? uint32_t(o) + 1 : 256u - o;
                // Opacity sits in the top byte, so weight 256 with opacity 255 gives alpha 255,
                // and 128 with 128 gives 64. Red and green below it add less than one step, and
                // the product still fits 32 bits.
                const uint32_t alpha =
                    (weight * (uint32_t(overlay->opacity) << 16 | uint32_t(overlay->red) << 8 | overlay->green)) >> 24;
                colour.Blend(CPixel(alpha, overlay->red, overlay->green, overlay->blue));
            }
            uint32_t alpha = 255;
            if (mask && mask->maskData)
            {
                const uint8_t m = *At(mask->maskData, mask->rowBytes, mask->colBytes, b, x, y);
                // Description 4 reverses the mask, so a sample of 0 becomes opaque; otherwise 255
                // is opaque.
                alpha = mask->maskDescription == 4 ? 255u - m : m;
            }
            // Bit 2 of each coordinate flips every 4 pixels: (0, 0) is dark, (4, 0) light, (4, 4)
            // dark again. Destination coordinates are used so that the squares of separately drawn
            // tiles line up.
            const bool light = ((dstCol + i) ^ (dstRow + j)) & 4;
            CPixel pixel(light ? 0xFFF0F0F0u : 0xFFE0E0E0u);
            // Set after the overlay is blended in, so the mask weights the finished colour against
            // the checkerboard.
            colour.SetAlpha(alpha);
            pixel.Blend(colour);
            out[i] = pixel;
        }
    }
    return noErr;
}

OSErr CPSFilter::DirectCallback_DisplayPixels(const PSPixelMap* source, const VRect* srcRect, int32_t dstRow,
                                              int32_t dstCol, void*)
{
    if (!source || !srcRect)
        return paramErr;
    CImage picture;
    // Composed before the window is looked up, so bad arguments are reported even when there is
    // nowhere to draw.
    if (OSErr e = ComposeDisplayPixels(*source, *srcRect, dstRow, dstCol, picture))
        return e;
    CWindowBase* window = CAppBase::m_pMainWnd;
    CBackdropFace* backdrop = window ? window->GetBackdrop() : nullptr;
    CImage* screen = backdrop ? backdrop->m_imBackdrop : nullptr;
    // Having no picture to draw into is no error for the plug-in, which can carry on without its
    // preview.
    if (!screen || !picture.HasPixels())
        return noErr;
    // Into the window's own picture, which the window shows when it next
    // draws; the pixels are opaque, so weighting by alpha changes nothing.
    const gCRect area = gCRect(dstCol, dstRow, dstCol + picture.GetWidth(), dstRow + picture.GetHeight())
                            .Intersection(gCRect(0, 0, screen->GetWidth(), screen->GetHeight()));
    // The copy below writes whole CPixel values, so it needs a screen picture of 32 bits per
    // pixel.
    if (area.IsEmpty() || screen->GetBitsPerPixel() != 32)
        return noErr;
    {
        CImNav from(&picture);
        CImNav to(screen);
        if (!from.IsLocked() || !to.IsLocked())
            return noErr;
        // The area is in screen coordinates and already clipped. With dstCol = -5 the copy starts
        // at screen column 0 and picture column 5.
        for (int32_t y = area.top; y < area.bottom; ++y)
            for (int32_t x = area.left; x < area.right; ++x)
                to.Row(y)[x] = from.Row(y - dstRow)[x - dstCol];
    }
    gCArray<gCRect> shown;
    // If the list cannot take the rectangle, the pixels are already in the backdrop and only the
    // immediate showing is skipped.
    if (shown.Add(area) == 0)
        (void)window->ShowBackdropRects(shown); // only the display
    return noErr;
}
