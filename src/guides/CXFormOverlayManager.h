#pragma once
#include <cstdint>
#include <vector>

#include "CCanvasHighlightOverlayManager.h"
#include "CPixel.h"
#include "CTimer.h"
#include "CWidget.h"
#include "CXFormOverlayManagerFace.h"
#include "gCCmdTarget.h"
#include "gCRPoint.h"

class CCanvas;
class CGestureData;
class CImage;

// The one move, turn and scale frame of the program. An object (a layer, a
// text layer, a sticker layer, a stencil or the tracing image) attaches with
// its placement in a CXFormParams record and a change callback; the overlay
// draws a dashed frame with handles over the canvas view on its host widget
// and tells the object of every change through the callback, which shows
// the change and in the end applies or reverts it. The overlay never
// changes the object's pixels itself.
//
// While attached the move tool is current; the tool that was current comes
// back on detachment. Choosing another tool, a change of the layers and the
// end of script recording apply (or revert) and detach.
//
// It also owns the canvas highlight, whose drawing and heartbeat come after
// its own on the host.
//
// Interface thread only.
class CXFormOverlayManager : public gCCmdTarget, public CXFormOverlayManagerFace
{
public:
    // The frame colour until the interface tells its style colour.
    static constexpr uint32_t kInitialFrameColour = 0x80D0B0FFu;
    // How long after the last change the frame stays dimmed.
    static constexpr uint32_t kUndimMilliSeconds = 300;
    static constexpr float kTwoPi = 6.2831855f;

    CXFormOverlayManager();
    ~CXFormOverlayManager() override;
    CXFormOverlayManager(const CXFormOverlayManager&) = delete;
    CXFormOverlayManager& operator=(const CXFormOverlayManager&) = delete;

    // --- The face ---
    // Keeps the host; a host lets clicks through until an object attaches.
    // Installs the drawing and heartbeat procedures on it.
    void SetHost(CWidget* host) override;
    // The corner handle, the edge handle and the pivot marker (held, not
    // drawn). The backdrop keeps them: the overlay never deletes them.
    void SetImages(CImage* corner, CImage* edge, CImage* pivot) override;
    // Detaches the object attached before (code 1 only), keeps the new one,
    // makes the move tool current, writes the record's four corners into the
    // caller's record, tells the object (code 0) and shows the frame. 0.
    long AttachToObject(CXFormParams& params, XFormCallback callback, void* object, int64_t cookie) override;
    const void* AttachedObject() const override { return m_pObject; }
    // Hides the frame; for the attached object also tells it (code 1) and
    // lets go of it. Brings back the tool that was current at attachment.
    void DetachFrom(const void* object, long redraw) override;
    void SetVisibility(long show, long redraw) override;
    long Visible() const override { return m_nVisibility; }
    bool IsSender(const void* sender) const override;
    void InvalidateCurrentOverlayPosition(long redraw) override;
    long ProcessData(uint32_t id, const void* data, int64_t value, long flag) override;
    CWidget* Host() const override { return m_pHost; }

    // The area of the previous frame, when there is one.
    void InvalidateOldOverlayPosition(long redraw);
    // Calls the object's callback with the record and the code; 0 without
    // an object or a callback. Any callback but at attachment dims the
    // frame; the end of a drag (4) undims it.
    long DoXFormProc(void* object, int64_t cookie, CXFormParams& params, long code);
    // After every change of the current record by the user: the offset
    // rounded to whole pixels when asked, the object told (code 3), the
    // frame redrawn where it was and where it is now.
    void UpdateHostWithChangedParams(void* unused, long redraw);

    // The host's procedures, each with the overlay as context. A procedure
    // that takes its event puts the host into `handled`.
    static long RenderProc(void* context, CWidget* widget, const gCRect& rect, CImage* image, uint32_t opacity);
    static long HeartbeatProc(void* context, CWidget* widget);
    // While the highlight moves or the dimmed frame waits to come back.
    static uint64_t HeartbeatDueProc(void* context, CWidget* widget, uint64_t now);
    // A press of the left button: the press, a move step for every pointer
    // position while the button stays down, the release
    // (CXFormOverlayManagerDrag.cpp).
    static long ButtonDownLProc(void* context, CWidget* widget, CWidget*& handled, gCPoint& point);
    // One step of that drag: eGestureBegin the press, eGestureChange a move,
    // eGestureEnd the release. The point is local to the host.
    static long ButtonDownLMouseGestureProc(void* context, CWidget* widget, CWidget*& handled, gCPoint& point,
                                            CWidget::EGestureState state);
    // Trackpad magnify, rotate and pan (the data's x and y are the
    // translation in view pixels).
    static long GestureProc(void* context, CWidget* widget, CWidget*& handled, const gCPoint& point,
                            const CGestureData& data, CWidget::EGestureState state);
    static long MouseWheelProc(void* context, CWidget* widget, CWidget*& handled, gCPoint& point, gCPoint delta);
    // The right button: outside the frame it lets go of the object,
    // on it opens the frame's menu (CXFormOverlayManagerMenu.cpp).
    static long ButtonDownRProc(void* context, CWidget* widget, CWidget*& handled, gCPoint& point);
    static long HostKeyProc(void* context, CWidget* widget, CWidget*& handled, uint32_t key);
    // The keys while the frame shows: Return, Tab, Escape, the flips and
    // the arrows (CXFormOverlayManagerKeys.cpp). A key taken puts the host
    // into `handled`; any other passes on.
    long KeyProc(CWidget*& handled, uint32_t key) override;
    // A choice of the frame's menu (menu kFrameMenu): 2 when taken.
    long HandlePopupSelection(uint32_t menu, uint32_t item);

    // The part of the frame under a point of the host (CXFormOverlayManagerHit.cpp).
    enum EHitComponent : long
    {
        kHitNothing = -1,
        kHitTopLeft = 0,
        kHitTop = 1,
        kHitTopRight = 2,
        kHitRight = 3,
        kHitBottomRight = 4,
        kHitBottom = 5,
        kHitBottomLeft = 6,
        kHitLeft = 7,
        kHitInside = 9,
        kHitRotate = 10,
    };
    // The cursors of the cursor manager's table the frame asks for.
    static constexpr int32_t kCursorResizeVertical = 30;
    static constexpr int32_t kCursorResizeHorizontal = 31;
    static constexpr int32_t kCursorResizeFalling = 32;
    static constexpr int32_t kCursorResizeRising = 33;
    static constexpr int32_t kCursorMove = 35;
    static constexpr int32_t kCursorRotate = 40;
    static constexpr int32_t kCursorOutside = 41;
    // How far around the frame, in view pixels, a press turns it.
    static constexpr float kRotateBand = 24.0f;
    // The scales a drag or a gesture may give, and the wheel's limits.
    static constexpr float kScaleMin = 0.02f;
    static constexpr float kScaleMax = 50.0f;
    static constexpr float kWheelScaleMin = 0.01f;

    // The frame's menu and its items.
    static constexpr int32_t kFrameMenu = 121002;
    static constexpr uint32_t kItemApply = 0xB2D0601Bu;
    static constexpr uint32_t kItemRevert = 0xB2D0601Cu;
    static constexpr uint32_t kItemFlipH = 0xB2D0601Du;
    static constexpr uint32_t kItemFlipV = 0xB2D0601Eu;
    static constexpr uint32_t kItemResetAll = 0xB2D0601Fu;
    static constexpr uint32_t kItemResetPosition = 0xB2D06020u;
    static constexpr uint32_t kItemResetScale = 0xB2D06021u;
    static constexpr uint32_t kItemResetRotation = 0xB2D06022u;
    static constexpr uint32_t kItemSeparator = 0xB2D05E19u;

    // The part under a point local to the host; kHitNothing while the
    // frame is hidden or nothing is attached.
    long GetHitComponent(const gCPoint& point) const;
    // The cursor for a point local to the host; 0 while nothing shows.
    int32_t GetCursorValue(const gCPoint& point) const;
    // The items of the frame's menu as it would open now: the ids in order
    // (separators as kItemSeparator), and those shown ticked and greyed.
    void FrameMenuItems(std::vector<uint32_t>& items, std::vector<uint32_t>& ticked,
                        std::vector<uint32_t>& disabled) const;

    // The frame colour for an interface style colour: the same hue and
    // saturation at lightness 0.8, or grey 0xCCCCCC for a colour without
    // saturation; the alpha is the frame colour's.
    static CPixel FrameColourFor(CPixel style, uint32_t alpha);
    // The frame's corners in canvas pixels for a record: the free corners,
    // or the rectangle scaled and turned about its centre and moved.
    static void FrameCorners(const CXFormParams& params, gCRPoint corners[4]);

    CCanvasHighlightOverlayManager& Highlight() { return m_Highlight; }
    const CXFormParams& CurrentParams() const { return m_xpCurrent; }
    CXFormParams& CurrentParams() { return m_xpCurrent; }
    const CXFormParams& StartParams() const { return m_xpStart; }
    bool Dimmed() const { return m_fDimmed; }
    bool Shown() const { return m_nVisibility != 0 && m_pObject && m_pfnCallback; }
    CPixel FrameColour() const { return m_pxFrameColour; }
    // The frame in view pixels as last computed.
    const gCRPoint* FramePoints() const { return m_aptFrame; }
    int32_t WholePixel() const { return m_fWholePixel; }

private:
    // The one drag of the frame: there is one overlay.
    struct SDrag
    {
        long m_nHitComponent = kHitNothing;
        CXFormParams m_sStartParam;
        // Canvas pixels: the press, the pivot, and the pin plus offset at
        // the press.
        gCRPoint m_ptStartPoint;
        gCPoint m_ptOld;
        gCRPoint m_ptPin;
        gCRPoint m_ptPinRel;
        float m_rOrigMouseToPinAngle = 0.0f;
        float m_rOrigPinMouseLength = 0.0f;
        // Whether the press pushed the host on the modal stack.
        bool m_fModal = false;
    };
    struct SGesture
    {
        CXFormParams m_sStartParam;
        gCRPoint m_ptPinRel;
        gCRPoint m_ptPreviousOffset;
    };
    static SDrag m_sDrag;
    static SGesture m_sGesture;

    bool Live() const { return Shown() && m_pCanvas && m_pHost; }
    // A point local to the host in view and in canvas pixels.
    gCRPoint ViewPoint(const gCPoint& local) const;
    gCRPoint CanvasPoint(const gCPoint& local) const;
    long DragStep(CWidget*& handled, const gCPoint& point, CWidget::EGestureState state);
    long PressStep(CWidget*& handled, const gCPoint& point);
    void MoveStep(const gCPoint& point);
    void MoveFreeCorners(const gCRPoint& d, const gCRPoint& p, bool shift);
    void MoveNormal(const gCRPoint& d, const gCRPoint& p, bool shift);
    // The drag that goes on from a press that attached the object.
    void DragAfterAttachment();
    long Gesture(CWidget*& handled, const CGestureData& data, CWidget::EGestureState state);
    long Wheel(CWidget*& handled, const gCPoint& point, gCPoint delta);
    long RightButton(CWidget*& handled, const gCPoint& point);
    // A click outside the frame that the move tool should see: it picks
    // another layer, or the object was no layer it could pick again.
    bool OutsideClickPasses(const void* detached) const;
    // The record turned by `turns` about the pin plus offset at the start.
    void TurnAbout(const CXFormParams& start, const gCRPoint& pinRel, float turns);
    // Back to the start record: the object told (code 10), then let go.
    void Revert();
    // The current record moved by a step (offset and free corners).
    void MoveBy(const gCRPoint& by);
    // Every edge and handle of a frame in view pixels on the host.
    void InvalidateFrame(const gCRPoint frame[4]) const;
    void Redraw() const;
    void RecomputeFrameColour();
    void ApplyAndDetach(long code);
    void Render(const gCRect& rect, CImage* image) const;
    // The view's rotation in turns.
    float ViewRotation() const;

    CWidget* m_pHost = nullptr;
    CCanvas* m_pCanvas = nullptr;
    CImage* m_pCornerImage = nullptr;
    CImage* m_pEdgeImage = nullptr;
    CImage* m_pPivotImage = nullptr;
    // 255 shown, 0 hidden.
    uint32_t m_nVisibility = 0;
    void* m_pObject = nullptr;
    int64_t m_nCookie = 0;
    XFormCallback m_pfnCallback = nullptr;
    CXFormParams m_xpStart;
    CXFormParams m_xpCurrent;
    gCRPoint m_aptFrame[4];
    gCRPoint m_aptOldFrame[4];
    bool m_fOldFrameValid = false;
    CPixel m_pxFrameColour{kInitialFrameColour};
    bool m_fDimmed = false;
    CTimer m_timLastChange;
    bool m_fInCallback = false;
    int32_t m_fWholePixel = 1;
    // The tool current at attachment; 0 when none is remembered.
    int32_t m_nRememberedTool = 0;
    CCanvasHighlightOverlayManager m_Highlight;
};
