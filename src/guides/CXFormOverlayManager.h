#pragma once
#include <cstdint>

#include "CCanvasHighlightOverlayManager.h"
#include "CPixel.h"
#include "CTimer.h"
#include "CWidget.h"
#include "CXFormOverlayManagerFace.h"
#include "gCCmdTarget.h"
#include "gCRPoint.h"

class CCanvas;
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

    // The host's procedures, each with the overlay as context.
    static long RenderProc(void* context, CWidget* widget, const gCRect& rect, CImage* image, uint32_t opacity);
    static long HeartbeatProc(void* context, CWidget* widget);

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
