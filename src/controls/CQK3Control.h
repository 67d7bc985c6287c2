#pragma once

#include "CQK2Control.h"

class CImage;
class CImageBase;
class CImWidget;
class CMaskWidget;
class CWidgetEffectBase;

// The base of the later control classes: it follows the panel colour, and
// its static helpers decorate widgets for panes and controls alike (a gloss
// highlight, the curved cutout overlay and a soft-edged ring or disc).
class CQK3Control : public CQK2Control
{
public:
    // Resources the helpers use: the overlay widget (an image widget, and
    // the id it is found by again) and its default 3 × 3-cut source image.
    static constexpr int32_t kCutoutOverlayWidget = 130048;
    static constexpr int32_t kCutoutOverlayImage = 130049;

    // As the base, except that a panel-colour message nobody handled
    // locally re-tints the control (value the address of the colour).
    long ProcessData(uint32_t code, const void* data, int64_t value, long flag) override;

    // A white shine shaped by the lower part of an 8-bit mask at 70/255 over
    // a black-to-white gradient at 30/255, as effects over the widget at the
    // position: 6 for a null widget, 24 when the shine's effect cannot be
    // made, else 0 (the gradient is added even when the shine fails).
    static long CreateGlossEffect(CMaskWidget* widget, long maskId, long position);
    static long CreateGlossEffect(CImWidget* widget, long maskId, long position);
    // Puts the overlay widget over the parent, topmost, and builds its
    // picture: 0 always (a missing resource leaves the parent as it was).
    static long CreateCurvedCutoutOverlay(CWidget* parent, long redraw);
    // Rebuilds the overlay's picture from the source (null: the default
    // image) with its corners kept and the rest tiled: 0 always.
    static long UpdateCurvedCutoutOverlay(CWidget* parent, long redraw, CImage* source);
    // Writes a ring, opaque between the inner and outer radii (fractions of
    // half the larger side) and fading over one pixel on each side, as the
    // pixels of an 8-bit image or the alpha of a 32-bit one: 5 when the
    // image cannot be locked, else 0.
    static long CreateAlphaCircle(CImageBase* image, float outer, float inner);
    // Tints a gradient highlight for the panel colour: a dull colour
    // (saturation or lightness below 0.2) as light grey 0xFFD0D0D0 mixed with
    // Multiply, any other as itself mixed with Colour; the effect's widget
    // is told. 0; nothing for an effect that is no gradient.
    static long TintHighlight(CWidgetEffectBase* highlight, CPixel colour, long redraw);
    // Gives an image widget root the background its class builds for its
    // size: the picture the application's image pool holds under the prefix
    // followed by the root's width, "x" and height, built once from the skin
    // (cut in three across when horizontal, else down; the ends copied and
    // the middle tiled) and then shared by every control of that class and
    // size. Without a skin (0), a pool or a successful build the root keeps
    // the picture it has.
    static void ShowPooledSkin(CImWidget* root, const char16_t* prefix, int32_t skinID, long horizontal, long redraw);
    // The same under a name the caller makes (a class whose skins vary by
    // width alone names them by the width).
    static void ShowNamedPooledSkin(CImWidget* widget, const gCString& name, int32_t skinID, long horizontal,
                                    long redraw);

protected:
    // Makes the root active or not: an inactive control shows at half
    // opacity with its highlight resting (locked off, shown at once with
    // apply), an active one whole and unlocked. Nothing without a root or
    // when unchanged. 0.
    long SetRootActive(long active, long apply, long redraw);
    // The root's active state, 0 without a root.
    long RootActive() const;
    // A toggle's click: the value flips from the state given, is set as a
    // request would set it and then reported as the user's change.
    void FlipValue(long on);
    // A toggle's press: tracked quietly, and flipped from the state given
    // when released over the root. The tracking's answer, else 0.
    long FlipOnRelease(CWidget* widget, CWidget*& handled, long on);
};
