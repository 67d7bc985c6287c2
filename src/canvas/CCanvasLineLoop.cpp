// A straight line from the press to the release: while the button is down
// only the cursor manager's preview follows the pointer; at the release the
// tool paints the line from samples computed between the two ends.
#include <cmath>
#include <cstdlib>

#include "CAppBase.h"
#include "CBackdrop.h"
#include "CCanvas.h"
#include "CLayer.h"
#include "CPaintSymmetryManagerFace.h"
#include "CQK2CursorManagerFace.h"
#include "CQK3UIManagerFace.h"
#include "CStrokeCursors.h"
#include "CTabletPoint.h"
#include "CTabletServices.h"
#include "CToolBaseFace.h"
#include "CVTLBackboneFace.h"
#include "CanvasSupport.h"
#include "CanvasTools.h"
#include "MessageIds.h"

using namespace CanvasTools;

// Named, so that its helpers never meet another file's in a unity build.
namespace canvaslineloop
{
constexpr uint32_t kKeyEscape = 27;
// The first pass paints every twentieth of the line; the last twentieth is
// cut into steps shorter than this.
constexpr int32_t kFirstPassSteps = 20;
constexpr int32_t kLastStepPixels = 5;
// Shift snaps to whole 1/24 turns.
constexpr float kSnapSteps = 24.0f;

CPaintSymmetryManagerFace* Symmetry()
{
    CVTLBackboneFace* backbone = CVTLBackboneFace::Current();
    return backbone ? backbone->SymmetryManager() : nullptr;
}

CQK2CursorManagerFace* Cursors()
{
    CQK3UIManagerFace* ui = CQK3UIManagerFace::Current();
    return ui ? ui->CursorManager() : nullptr;
}

bool EscapeHeld()
{
    return CAppBase::m_pApp && CAppBase::m_pApp->IsKeyDown(kKeyEscape);
}

// The line's undo record: only the selection and the sticker spray's own
// stickers differ from a plain stroke (an eraser on stickers records a
// stroke here).
long LineUndoType(CToolBaseFace& tool)
{
    switch (tool.Type())
    {
    case kSelectionTool:
        return kUndoSelectionStroke;
    case kStickerSpray:
        return PaintsIntoLayer(tool) ? kUndoStroke : kUndoStickerStroke;
    default:
        return kUndoStroke;
    }
}

// The sample at t of the way from `from` to `to`: position, pressure, tilt
// altitude and wheel move along; tilt direction and barrel rotation stay
// the start's.
CTabletPoint Between(const CTabletPoint& from, const CTabletPoint& to, float t, int32_t flags)
{
    CTabletPoint p = from;
    p.m_rX = from.m_rX + (to.m_rX - from.m_rX) * t;
    p.m_rY = from.m_rY + (to.m_rY - from.m_rY) * t;
    p.m_rPressure = from.m_rPressure + (to.m_rPressure - from.m_rPressure) * t;
    p.m_rTiltAltitude = from.m_rTiltAltitude + (to.m_rTiltAltitude - from.m_rTiltAltitude) * t;
    p.m_rWheel = from.m_rWheel + (to.m_rWheel - from.m_rWheel) * t;
    p.m_nReserved = flags;
    return p;
}

// m_fInStroke for the line's time; the tablet's queue is dropped once the
// press sample is read.
class CLineScope
{
public:
    CLineScope(CCanvas& canvas, CTabletServices* tablet) : m_rCanvas(canvas), m_pTablet(tablet) {}
    ~CLineScope()
    {
        m_rCanvas.m_fInStroke = 0;
        if (m_fFlush && m_pTablet)
            m_pTablet->FlushQueue();
    }
    CLineScope(const CLineScope&) = delete;
    CLineScope& operator=(const CLineScope&) = delete;
    void Flush() { m_fFlush = true; }

private:
    CCanvas& m_rCanvas;
    CTabletServices* m_pTablet;
    bool m_fFlush = false;
};
} // namespace canvaslineloop

long CCanvas::HandleLineDrawLoop(CToolBaseFace* tool, CLayer* layer)
{
    if (!layer ||
        (layer->LayerType() != CLayerBase::kLayerPaint && layer->LayerType() != CLayerBase::kLayerSticker))
        return 6;
    if (LockedForPixels(*layer))
        return SetUIData(msgLayerLocked, this, 0);
    CStrokeCursors cursors;
    if (long r = cursors.Build(*this, *layer))
        return r;
    CAppBase* app = CAppBase::m_pApp;
    CTabletServices* tablet = app ? app->TabletServices() : nullptr;
    {
        gCPoint at = app ? app->CursorLoc() : gCPoint();
        if (CBackdrop* root = WidgetBackdrop())
            root->DesktopToLocal(at);
        (void)m_TracingManager.CheckForCloneColour(at); // always 0
    }
    if (!tool || !tablet)
        return 0;
    CLayerNavs* navs = cursors.Navs();

    // The press.
    CTabletPoint start;
    start.m_rPressure = 1.0f;
    bool mouse = false;
    (void)ReadSample(start, MousePressureFor(tool, 1), mouse); // the tablet is there
    // The line's pressure is the table's, whatever the stylus says.
    start.m_rPressure = MousePressureFor(tool, 1);
    Translate(start);
    canvaslineloop::CLineScope scope(*this, tablet);
    scope.Flush();
    m_fInStroke = 1;
    if (tool->Type() == kPencil)
        tool->SetReversed(0);
    if (long r = SetUIData(msgStrokeStarting, this, 0))
        return r;
    StartProtect(canvaslineloop::LineUndoType(*tool));
    CQK2CursorManagerFace* preview = canvaslineloop::Cursors();
    {
        gCRPoint view(start.m_rX, start.m_rY);
        UnTranslate(view);
        if (preview)
            preview->PrepareForLineProxy(view);
    }

    // The drag: only the preview follows.
    CTabletPoint end = start;
    do
    {
        (void)ReadSample(end, MousePressureFor(tool, 0), mouse);
        end.m_rPressure = MousePressureFor(tool, 0);
        if (app->IsShiftKeyDown())
        {
            gCRPoint t(end.m_rX, end.m_rY);
            Translate(t);
            const float dx = t.x - start.m_rX, dy = t.y - start.m_rY;
            const float length = std::sqrt(dx * dx + dy * dy);
            const float q = std::round(std::atan2(dy, dx) / CanvasSupport::kTurn * canvaslineloop::kSnapSteps);
            const float phi = q / canvaslineloop::kSnapSteps * CanvasSupport::kTurn;
            gCRPoint snapped(start.m_rX + length * std::cos(phi), start.m_rY + length * std::sin(phi));
            UnTranslate(snapped);
            end.m_rX = snapped.x;
            end.m_rY = snapped.y;
        }
        if (preview)
            preview->RenderLineProxy(gCRPoint(end.m_rX, end.m_rY), 1);
        (void)SetUIData(msgStrokePoint, this, CanvasSupport::AsValue(&end)); // a notice
        Translate(end);
        m_rLastPressure = end.m_rPressure;
        (void)app->AppHeartbeat(); // its answer concerns the idle work only
    } while (tablet->ButtonDown());

    // The release: the whole line at once.
    if (preview)
        preview->RemoveLineProxy(1);
    CPaintSymmetryManagerFace* symmetry = canvaslineloop::Symmetry();
    if (symmetry)
        (void)symmetry->ToolDown(this, navs, start); // the copies' failures end nothing
    if (long r = tool->ToolDown(this, navs, start))
    {
        (void)EndProtect(); // the tool's failure is the one to report
        return r;
    }
    const int32_t flags = start.m_nReserved || end.m_nReserved ? 1 : 0;
    const auto paint = [&](CTabletPoint p) -> long {
        if (symmetry)
            (void)symmetry->ToolMove(this, navs, p);
        return tool->ToolMove(this, navs, p, 0);
    };
    bool escaped = false;
    CTabletPoint last = start;
    for (int32_t i = 1; i < canvaslineloop::kFirstPassSteps && !escaped; ++i)
    {
        last = canvaslineloop::Between(start, end, float(i) / float(canvaslineloop::kFirstPassSteps), flags);
        if (long r = paint(last))
        {
            (void)EndProtect();
            return r;
        }
        escaped = canvaslineloop::EscapeHeld();
    }
    if (!escaped)
    {
        const int32_t n = (std::abs(int32_t(end.m_rX - last.m_rX)) + std::abs(int32_t(end.m_rY - last.m_rY))) /
                              canvaslineloop::kLastStepPixels +
                          2;
        for (int32_t k = 1; k < n && !canvaslineloop::EscapeHeld(); ++k)
            if (long r = paint(canvaslineloop::Between(last, end, float(k) / float(n), flags)))
            {
                (void)EndProtect();
                return r;
            }
    }
    const long r = symmetry ? symmetry->ToolUp(tool, this, navs, end) : tool->ToolUp(this, navs, end);
    const long closed = EndProtect();
    (void)SetBackboneData(msgLayerChanged, this, -1); // a notice: the layer just painted
    return r ? r : closed;
}
