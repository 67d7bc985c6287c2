#pragma once
#include <cstdint>

class CImage;
class CWidget;
#include "gCRPoint.h"
#include "gCRRect.h"

// The transform overlay manager as the document and the canvas call it: a
// layer about to go hides the overlay and lets go of it when the overlay is
// attached to that layer, so that no callback reaches a destroyed object; the
// canvas has it redrawn where the view moves it. The canvas guides'
// CXFormOverlayManager derives from it and is reached through the backbone.
class CXFormOverlayManagerFace
{
public:
    // What the overlay shows and edits: the object's rectangle and the
    // transform the user has made of it so far.
    struct CXFormParams
    {
        uint32_t m_nFlags = 0;
        gCRRect m_rrRect;
        int32_t m_nWord1 = 0;
        int32_t m_nWord2 = 0;
        float m_rScaleX = 1.0f;
        float m_rScaleY = 1.0f;
        // In turns.
        float m_rRotation = 0.0f;
        gCRPoint m_ptOffset;
        gCRPoint m_aCorners[4];
        int32_t m_fFlipH = 0;
        int32_t m_fFlipV = 0;
    };
    // The change callback: (context, object index, record, code). Codes: 0
    // attached, 1 detached, 2 and 4 start and end of a drag, 3 parameters
    // changed, 6 and 7 settings or visibility changed, 8 and 9 Tab, 10
    // cancel (the record holds the starting parameters again), 11 apply.
    using XFormCallback = long (*)(void* context, long index, CXFormParams& params, long code);

    virtual ~CXFormOverlayManagerFace() = default;

    // Shows the overlay over the record's rectangle, attached to the
    // object; the callback is told with code 0 first. 0 or an error.
    virtual long AttachToObject(const CXFormParams& params, XFormCallback callback, void* context,
                                long index) = 0;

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
    // Whether a request's sender (its data) is this overlay. The overlay
    // sends its requests as itself; one that derives from a second base
    // sends through that base's address and answers for it here.
    virtual bool IsSender(const void* sender) const { return sender && sender == this; }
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
