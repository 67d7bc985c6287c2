#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "CPaintSymmetryManagerFace.h"
#include "CPixel.h"
#include "CTabletPoint.h"
#include "CWidget.h"
#include "gCCmdTarget.h"
#include "gCPoint.h"
#include "gCRPoint.h"
#include "gCString.h"

class CCanvas;
class CImage;
class CLayerNavs;
class CToolBase;
struct gCRect;

// Painting symmetry: while it is on, every stroke the canvas or a script
// paints is painted again by copies of the current tool at mirrored or
// turned positions about a centre. The manager keeps the settings (saved
// with the painting, recorded for undo and in scripts), owns the copies and
// maps each stylus sample to each copy; its guide shows the axes over the
// canvas and can be dragged (CPaintSymmetryManagerGuide.cpp).
//
// Settings and messages: CPaintSymmetryManager.cpp; the copies and the
// stroke road: CPaintSymmetryManagerStroke.cpp; the saved block and the
// script line: CPaintSymmetryManagerData.cpp.
//
// Interface thread only. The copies paint on the workers as every tool does.
class CPaintSymmetryManager : public gCCmdTarget, public CPaintSymmetryManagerFace
{
public:
    enum ESymmetryType : int32_t
    {
        kMirrorH = 0,
        kMirrorV = 1,
        kMirrorHV = 2,
        kRotate = 3,
        kMirror = 4,
    };
    static const char16_t* const m_csSymmetryTypeName[5];

    // The saved items.
    static constexpr uint32_t kActiveTag = 0xFF004301u;
    static constexpr uint32_t kKindTag = 0xFF004302u;
    static constexpr uint32_t kSegmentsTag = 0xFF004303u;
    static constexpr uint32_t kRotationTag = 0xFF004304u;
    static constexpr uint32_t kCentreTag = 0xFF004305u;
    static constexpr uint32_t kEditableTag = 0xFF004306u;
    static constexpr uint32_t kPuckTag = 0xFF004307u;

    // Messages the manager answers (value: the address of the value).
    static constexpr uint32_t kMsgActive = 0xFF001166u;
    static constexpr uint32_t kMsgKind = 0xFF001167u;
    static constexpr uint32_t kMsgSegments = 0xFF001168u;
    static constexpr uint32_t kMsgRotation = 0xFF001169u;
    static constexpr uint32_t kMsgCentre = 0xFF00116Au;
    static constexpr uint32_t kMsgEditable = 0xFF00116Bu;
    static constexpr uint32_t kMsgPuckShown = 0xFF00116Cu;
    // To the interface before every invalidation of the guide: the address
    // of the centre in view pixels.
    static constexpr uint32_t kMsgGuideMoved = 0xFF00116Du;
    // Shows (non-zero value) or hides the puck.
    static constexpr long kCmdPuckVisibility = 0xB2DFA1C2;

    // Segment counts every road holds to.
    static constexpr long kMinSegments = 2;
    static constexpr long kMaxSegments = 100;
    static constexpr float kTwoPi = 6.2831855f;

    // The guide's hit areas, as cursor ids.
    static constexpr long kCursorCentre = 35;
    static constexpr long kCursorRay = 40;

    CPaintSymmetryManager();
    ~CPaintSymmetryManager() override;
    CPaintSymmetryManager(const CPaintSymmetryManager&) = delete;
    CPaintSymmetryManager& operator=(const CPaintSymmetryManager&) = delete;

    // --- Settings ---
    // The defaults: off, "Mirror" with 4 segments about the middle, the
    // guide shown and not editable, the puck shown; the copies dropped.
    void Reset();
    void SetUseSymmetry(long use, long redraw) override;
    // A new kind rebuilds the copies while on, so that the copies walked
    // always match the kind's count.
    void SetSymmetryType(long kind, long redraw);
    void SetSegmentCount(long segments, long redraw);
    void SetSymmetryCentre(const gCRPoint& centre, long redraw) override;
    void SetSymmetryRotation(float rotation, long redraw);

    long UseSymmetry() const override { return m_fActive; }
    long Kind() const override { return m_nKind; }
    long SegmentCount() const { return m_nSegments; }
    float Rotation() const { return m_rRotation; }
    gCRPoint SymmetryCentre() const override { return m_ptCentre; }
    long Editable() const { return m_fEditable; }
    long PuckShown() const { return m_fPuckShown; }
    float Opacity() const { return m_rOpacity; }
    CPixel Colour() const { return m_pxColour; }
    CCanvas* Canvas() const { return m_pCanvas; }
    long CopyCount() const { return long(m_aCopies.size()); }
    CToolBase* Copy(long index) const { return m_aCopies[size_t(index)].get(); }

    // --- The rig and the mapping ---
    // n copies painted (the stroke included), the first axis's angle on
    // screen (turns) and the centre in document pixels.
    void SetRigParams(long& n, float& angle, gCRPoint& centre) const;
    // The sample for the copy in array position `index`.
    void MungePoint(const CTabletPoint& in, CTabletPoint& out, long index, long n, float angle,
                    const gCRPoint& centre) const;
    float AdjustRotation(long copyIndex, float rotation) const override;
    void AdjustRotationAndCentre(unsigned long copyIndex, float& rotation, gCRPoint& point) const override;

    // --- The copies and the stroke road ---
    // Rebuilds the copies from the current tool, or the canvas's eraser:
    // 0; 5 when a copy cannot be made; 6 when the rig gives fewer than two;
    // a tool's settings error. Any failure leaves no copies.
    long SetToolArray(long fromEraser) override;
    long ToolDown(CCanvasFace* canvas, CLayerNavs* navs, CTabletPoint& point) override;
    long ToolMove(CCanvasFace* canvas, CLayerNavs* navs, CTabletPoint& point) override;
    [[nodiscard]] long ToolMoveScripted(CCanvasFace* canvas, CLayerNavs* navs, CTabletPoint& point, long live);
    long MouseMove(CCanvasFace* canvas, CTabletPoint& point) override;
    long ToolUp(CToolBaseFace* tool, CCanvasFace* canvas, CLayerNavs* navs, CTabletPoint& point) override;
    void StylusFingerWheelChanged(float wheel) override;

    // Holds the copies as erasers for its lifetime; they follow the current
    // tool again afterwards.
    class CTmpErase
    {
    public:
        explicit CTmpErase(CPaintSymmetryManager* manager);
        ~CTmpErase();
        CTmpErase(const CTmpErase&) = delete;
        CTmpErase& operator=(const CTmpErase&) = delete;

    private:
        CPaintSymmetryManager* m_pManager;
    };

    // --- Messages ---
    long ProcessData(uint32_t id, const void* data, int64_t value, long flag) override;

    // --- The painting file and undo ---
    long SaveData(gCStream& stream, long itemsOnly) override;
    long LoadData(gCStream& stream, int64_t length) override;
    [[nodiscard]] long ParseLoadBlock(gCStream& stream, uint32_t tag, int64_t size);

    // --- Scripts ---
    // Writes the settings as a line while a script records: 0 or the
    // write's failure.
    long ScriptSymmetryChange() override;
    long ProcessScriptSymmetryChange(const gCString& line) override;

    // --- The guide (CPaintSymmetryManagerGuide.cpp) ---
    void SetHost(CWidget* host) override;
    CWidget* Host() const override { return m_pHost; }
    static long RenderProc(void* context, CWidget* widget, const gCRect& rect, CImage* image, uint32_t flags);
    void InvalidateArea() override { InvalidateArea(1); }
    void InvalidateArea(long redraw);
    void InvalidateOrRender(const gCRect* rect, CImage* image, long invalidateOnly);
    void RenderLine(const gCRPoint& start, const gCRPoint& end, const gCRect& rect, CImage* image) const;
    // The pointer's hit on the guide: kCursorCentre, kCursorRay or 0.
    long CursorID() const override;
    long CursorIDAt(const gCPoint& hostPoint) const;
    long ButtonDownLMouseGestureProc(const gCPoint& point, CWidget::EGestureState state);
    static long ButtonDownLMouseGestureProc(void* context, CWidget* widget, CWidget*& handled, gCPoint& point,
                                            CWidget::EGestureState state);
    static long ButtonDownLProc(void* context, CWidget* widget, CWidget*& handled, gCPoint& point);
    void SetEditable(long editable);
    void SetPuckVisibility(long shown);
    long Visible() const override { return m_fGuideShown; }
    void SetVisibility(long show, long redraw) override;
    void SetOpacity(float opacity, long redraw);
    void SetColour(CPixel colour, long redraw);
    // The rays' angles (radians, 0 down the screen) and the centre in view
    // pixels.
    void GuideRays(std::vector<float>& angles, gCRPoint& centre) const;


private:
    void DropCopies();
    void ProtectChange();
    long RunPuckCommand(int64_t value);
    void ApplyEditable(long editable);
    bool StrokeRoad(CCanvasFace* canvas) const;
    bool StrokeInProgress() const;
    bool GuideLive() const;

    int32_t m_fActive = 0;
    int32_t m_nKind = kMirror;
    float m_rRotation = 0.0f;
    int32_t m_nSegments = 4;
    int32_t m_fGuideShown = 1;
    gCRPoint m_ptCentre{0.5f, 0.5f};
    CCanvas* m_pCanvas = nullptr;
    CWidget* m_pHost = nullptr;
    float m_rOpacity = 0.5f;
    CPixel m_pxColour{0xFFB0B070u};
    int32_t m_fEditable = 0;
    int32_t m_fPuckShown = 1;
    std::vector<std::unique_ptr<CToolBase>> m_aCopies;

    // The drag of the guide, one at a time.
    struct SDrag
    {
        long m_nComponent = 0;
        gCRPoint m_ptPin;
        float m_rRotation = 0.0f;
        float m_rStartAngle = 0.0f;
        gCPoint m_ptLast;
        bool m_fChanged = false;
    };
    static SDrag m_sDrag;
};
