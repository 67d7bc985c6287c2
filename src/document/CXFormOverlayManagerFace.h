#pragma once
#include <cstdint>

class CImage;
class CWidget;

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

    // What the main window's backdrop hands it: the widget it draws on
    // (null detaches it), its handle images (not owned: the backdrop keeps
    // them while the overlay lives), its messages and, while it is attached
    // to an object, the keys. The key handler's non-zero answer is an
    // error; a widget in `handled` afterwards means the key was taken.
    virtual void SetHost(CWidget*) {}
    virtual void SetImages(CImage*, CImage*, CImage*) {}
    virtual long ProcessData(uint32_t, const void*, int64_t, long) { return 0; }
    virtual long KeyProc(CWidget*&, uint32_t) { return 0; }
};
