#pragma once
#include <cstdint>

#include "CXFormParams.h"

// The transform overlay manager as the document and the canvas call it: a
// layer about to go hides the overlay and lets go of it when the overlay is
// attached to that layer, so that no callback reaches a destroyed object; the
// canvas has it redrawn where the view moves it. The canvas guides'
// CXFormOverlayManager derives from it and is reached through the backbone.
class CXFormOverlayManagerFace
{
public:
    virtual ~CXFormOverlayManagerFace() = default;

    // The object the overlay is attached to; null when it is attached to
    // none.
    virtual const void* AttachedObject() const = 0;
    // Detaches when the overlay is attached to that object (its callback is
    // told with code 1); nothing otherwise.
    virtual void DetachFrom(const void* object, long flag) = 0;
    // (0, 1) hides the overlay.
    virtual void SetVisibility(long visible, long redraw) = 0;
    // Non-zero while the overlay shows.
    virtual long Visible() const = 0;
    // Invalidates the overlay where it shows now, so that it is drawn again
    // at the place the changed view gives it.
    virtual void InvalidateCurrentOverlayPosition(long redraw) = 0;

    // The object's change callback: the context it attached with, a value
    // the overlay does not use, the record with the user's changes and the
    // event (0 attached, 1 detached, 11 about to apply a change; any other a
    // possible change).
    using Callback = long (*)(void* context, int64_t value, CXFormParams* params, long event);
    // Attaches the overlay to an object with its parameters and callback.
    [[nodiscard]] virtual long AttachToObject(const CXFormParams& params, Callback callback, void* object,
                                              long flag) = 0;
};
