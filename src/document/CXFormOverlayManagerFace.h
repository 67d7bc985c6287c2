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
    // All in canvas pixels. Flags: 0x01 move, 0x02 rotate, 0x04 scale,
    // 0x08 edge handles, 0x20 flips, 0x40 free corners (the frame is
    // m_aptCorners), 0x80 no free-corner alternative.
    struct CXFormParams
    {
        enum : uint32_t
        {
            kMove = 0x01,
            kRotate = 0x02,
            kScale = 0x04,
            kEdgeHandles = 0x08,
            kFlip = 0x20,
            kFreeCorners = 0x40,
            kNoFreeCorners = 0x80,
        };
        uint32_t m_nFlags = kMove | kRotate | kScale;
        // The untransformed rectangle; its centre is the centre of scaling
        // and turning of the frame.
        gCRRect m_rcBounds;
        // The pivot lies at the centre + m_ptPin + m_ptOffset.
        gCRPoint m_ptPin;
        float m_rScaleX = 1.0f;
        float m_rScaleY = 1.0f;
        // In turns.
        float m_rRotation = 0.0f;
        gCRPoint m_ptOffset;
        // Top-left, top-right, bottom-right, bottom-left.
        gCRPoint m_aptCorners[4];
        int32_t m_fFlipH = 0;
        int32_t m_fFlipV = 0;
    };
    // The change callback: (object, the cookie it attached with, record,
    // code). Codes: 0 attached, 1 detached, 2 and 4 start and end of a drag,
    // 3 parameters changed, 6 the move tool's transform mode changed, 7
    // visibility changed, 8 and 9 Tab and Shift-Tab, 10 revert (to the
    // record given), 11 apply. The answer is not looked at.
    using XFormCallback = long (*)(void* object, int64_t cookie, CXFormParams& params, long code);

    virtual ~CXFormOverlayManagerFace() = default;

    // Shows the overlay over the record's rectangle, attached to the
    // object; the callback is told with code 0 first. 0 or an error.
    virtual long AttachToObject(CXFormParams& params, XFormCallback callback, void* object,
                                int64_t cookie) = 0;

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
    // The widget it draws on; null before the backdrop gives it one.
    virtual CWidget* Host() const { return nullptr; }
    virtual void SetImages(CImage*, CImage*, CImage*) {}
    virtual long ProcessData(uint32_t, const void*, int64_t, long) { return 0; }
    virtual long KeyProc(CWidget*&, uint32_t) { return 0; }
};
