#pragma once
#include <cstdint>

#include "CQK2CursorManagerFace.h"
#include "CQK3UIBaseObject.h"
#include "CTabletPoint.h"
#include "gCArray.h"
#include "gCRPoint.h"
#include "gCRect.h"

class CBackdrop;
class CCanvas;
class CImNav;
class CQK3Renderer;
class CToolBase;
class gCStream;

// The one cursor manager: decides what the pointer looks like over the
// application window (a software cursor of the backdrop's table, the brush
// outline drawn on the canvas, the system arrow or a system cursor type, or
// a custom system cursor over a palette widget) and keeps it up to date as
// the pointer moves (CQK2CursorManager.cpp). It computes the brush's
// footprint and invalidates only the band around it
// (CQK2CursorManagerOutline.cpp), draws it as a lit tube into the canvas
// view (CQK2CursorManagerRender.cpp), and shows the line, polygon and
// ellipse previews of the canvas's drag loops the same way
// (CQK2CursorManagerProxy.cpp). Its four settings persist in the
// preferences.
//
// Interface thread, except RenderArea and its drawing, which the canvas runs
// on its band workers: they read the footprint and the shape corners and
// write only their own band's pixels.
class CQK2CursorManager : public CQK3UIBaseObject, public CQK2CursorManagerFace
{
public:
    // The key the UI manager keeps it under.
    static constexpr uint32_t kManagerKey = 0x63757273; // 'curs'

    // Special cursor ids.
    static constexpr int32_t kSystemArrow = -1;
    static constexpr int32_t kOutline = -2;
    static constexpr int32_t kNoCursor = 0;
    static constexpr int32_t kSystemType = 2;
    // An answer meaning "treat the widget as the canvas" ('nope').
    static constexpr int32_t kTreatAsCanvas = 0x6E6F7065;
    // The software cursors the manager chooses itself.
    static constexpr int32_t kPrecise = 34;
    static constexpr int32_t kPreciseMagnified = 41;
    static constexpr int32_t kMove = 35;
    static constexpr int32_t kMoveMagnified = 36;
    static constexpr int32_t kRotate = 40;
    static constexpr int32_t kRotateMagnified = 37;
    static constexpr int32_t kZoom = 42;
    static constexpr int32_t kZoomMagnified = 38;
    static constexpr int32_t kRightButton = 37;
    // The shape preview types of the footprint.
    static constexpr int32_t kOvalPreview = 0x656C7073;
    static constexpr int32_t kLinePreview = 0x6C707879;

    // The persisted settings.
    static constexpr uint32_t kStyleRecord = 0xFF003F82;
    static constexpr uint32_t kFadeRecord = 0xFF003F83;
    static constexpr uint32_t kMagnifyRecord = 0xFF003202;
    static constexpr uint32_t kOpacityRecord = 0xFF003F96;
    // The tool settings the outline reads: the oil brush's and ink pen's
    // square-end flag, the palette knife's kind.
    static constexpr uint32_t kToolFlagSetting = 0xB2D05E4A;
    static constexpr uint32_t kKnifeKindSetting = 0xB2D05E60;

    // The footprint of the outline: sixteen 32-bit words, compared as
    // bytes, so that a pointer move below its precision changes nothing.
    struct CLocationData
    {
        CTabletPoint m_Point; // x and y in view pixels; pressure 1, tilt 1, wheel 1
        int32_t m_nType = -1;
        int32_t m_nMode = -1;
        int32_t m_fForce = 0;
        int32_t m_fButton = 0;
        float m_rRotation = 0.0f;
        float m_rZoom = 1.0f;
        float m_rRadius = 0.0f;
        float m_rAspectRadius = 0.0f;

        CLocationData() { m_Point.m_rPressure = 1.0f; }
        bool SameAs(const CLocationData& other) const;
    };
    static_assert(sizeof(CLocationData) == 64, "the footprint is sixteen 32-bit words");

    CQK2CursorManager();
    ~CQK2CursorManager() override;

    // --- Set-up and settings (CQK2CursorManager.cpp) ---
    // Reads the four settings, fills the backdrop's cursor table from the
    // cursor widgets 30 to 42 and 125010 to 125028 with their hot spots,
    // and applies the opacity. A widget that cannot be made is skipped. 0.
    long SetUpCursors();
    void AttachToCanvas(CCanvas* canvas) { m_pCanvas = canvas; }
    CCanvas* Canvas() const { return m_pCanvas; }
    long SetPreciseCursorOpacity(long opacity) override;
    void SetMagnifyPreciseCursor(long magnify) override { m_fMagnifyPreciseCursor = magnify ? 1 : 0; }
    void SetCursorStyle(long style) override { m_nCursorStyle = int32_t(style); }
    void SetFadeToolCursors(long fade) override { m_fFadeToolCursors = fade ? 1 : 0; }
    void SetCanvasUseWindowsCursor(long) {}
    void HideCursor(long) {}
    // The four records: 0, or the first failing write.
    long WritePersistencyData(gCStream* stream);
    long ProcessData(uint32_t id, const void* data, int64_t value, long flag) override;
    void CanvasGone(const CCanvas* canvas) override;

    // --- Choosing the cursor ---
    void Rollover(CWidget* widget, const CTabletPoint* point, long redraw) override;
    void DoCustomCursor() override;
    // The answer for the canvas to the cursor id query, into the slot.
    void AnswerCursorQuery(CWidget* widget, int32_t* slot);
    // The custom cursor last applied; -1 at program start.
    static inline int32_t m_nLastCustomID = -1;

    // --- The outline (CQK2CursorManagerOutline.cpp) ---
    long InvalidateOutlineCursorLocation(const CTabletPoint* point, long redraw) override;
    void InvalidateCircleArea(const CLocationData* location);
    void InvalidateRectangleArea(const CLocationData* location);
    void InvalidateTiltedArea(const CLocationData* location);
    void InvalidateOvalArea(const CLocationData* location, long oil);
    void InvalidateLineArea(const CLocationData* location, float factor);
    void InvalidateOneLine(const gCRPoint& p0, const gCRPoint& p1);

    // --- Drawing (CQK2CursorManagerRender.cpp) ---
    long RenderArea(const gCRect& rect, CImage* image) override;

    // --- Shape previews (CQK2CursorManagerProxy.cpp) ---
    void PrepareForLineProxy(const gCRPoint& start) override;
    void AddLineProxyPoint(const gCRPoint& point, long redraw) override;
    void ChangeLineProxyPoint(long index, const gCRPoint& point, long redraw) override;
    void RenderLineProxy(const gCRPoint& end, long redraw) override;
    void RemoveLineProxy(long redraw) override;
    long LineProxyPointCount() const override { return m_aProxyPoints.GetSize(); }
    gCRPoint LineProxyPoint(long index) const override
    {
        return index >= 0 && index < m_aProxyPoints.GetSize() ? m_aProxyPoints[index] : gCRPoint();
    }
    void RenderCircleProxy(const gCRPoint& first, const gCRPoint& second, long redraw) override;
    void RemoveCircleProxy(const gCRPoint& first, const gCRPoint& second, long redraw) override;

    // --- Fields ---
    CCanvas* m_pCanvas = nullptr;
    int32_t m_nCurrentCursorID = -1;
    CLocationData m_Location;
    int32_t m_fLastButtonDown = 0;
    int32_t m_fOutlineDrawn = 0;
    int32_t m_nCustomCursorID = 0;
    int32_t m_nCursorStyle = 1;
    int32_t m_fMagnifyPreciseCursor = 0;
    int32_t m_fFadeToolCursors = 0;
    int32_t m_nPreciseCursorOpacity = 255;
    gCArray<gCRPoint> m_aProxyPoints;
    gCRPoint m_aShapeCorners[4];

private:
    int32_t PreciseID() const { return m_fMagnifyPreciseCursor ? kPreciseMagnified : kPrecise; }
    // The answers of the tool-cursor style and of the outline branch.
    int32_t ToolCursorFor(long type, long pressing) const;
    int32_t OutlineCursorFor(const CToolBase* tool, long pressing, long shift) const;
    // Rollover's choice and the cursor's change, without telling the test
    // log.
    void ChooseCursor(CWidget* widget, const CTabletPoint* point, long redraw);
    // A forced outline update that erases what shows; clears the button
    // memory when nothing could be placed.
    void EraseOutline(const CTabletPoint* point, long redraw);
    // The main window's backdrop; null without one.
    static CBackdrop* MainBackdrop();
    // The tool under the stylus: the eraser while the stylus is inverted.
    CToolBase* ToolOfCanvas() const;
    static long Pressing();

    // The footprint steps.
    void InvalidateShape(const CLocationData& location, long previouslyDown, long down, bool firstPass);
    CTabletPoint PointerSample(const CToolBase& tool) const;
    bool ComputeFootprint(CToolBase* tool, const CTabletPoint* given, CLocationData& out);
    void Invalidate(const gCRect& rect);
    // The band between two ellipses (semi-axes along the direction angle
    // and across it), invalidated in slices of rows.
    void InvalidateEllipseBand(float cx, float cy, float angle, float outerA, float outerB, float innerA,
                               float innerB);

    // The drawing of each shape, the rectangle in image coordinates and
    // the view's origin in the image.
    struct SRenderContext;
    void RenderShape(const SRenderContext& context) const;
    void RenderCircleArea(const SRenderContext& context, float radius) const;
    void RenderRectangleArea(const SRenderContext& context) const;
    void RenderTiltedArea(const SRenderContext& context) const;
    void RenderOvalArea(const SRenderContext& context, const CLocationData& location, long oil) const;
    void RenderOneLine(const SRenderContext& context, gCRPoint p0, gCRPoint p1) const;
    void RenderPolygonProxy(const SRenderContext& context) const;

    // The preview steps.
    void SetPreviewFields(int32_t type);
    void OvalFromPoints(const gCRPoint& first, const gCRPoint& second, CLocationData& location) const;
    void InvalidateProxySegmentsAt(long index);
    void InvalidatePreviewOval(const CLocationData& location);
    void RedrawCanvas(long redraw);
};
