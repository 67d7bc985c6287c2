// The stroke's modal loop: from the press sample through every sample while
// the button stays down to the release, inside one undo record.
#include "CAppBase.h"
#include "CBackdrop.h"
#include "CCanvas.h"
#include "CPaintSymmetryManagerFace.h"
#include "CTabletPoint.h"
#include "CTabletServices.h"
#include "CToolBaseFace.h"
#include "CVTLBackboneFace.h"
#include "CanvasSupport.h"
#include "CanvasTools.h"
#include "MessageIds.h"

// Named, so that its helpers never meet another file's in a unity build.
namespace canvasstroke
{
CPaintSymmetryManagerFace* SymmetryManager()
{
    CVTLBackboneFace* backbone = CVTLBackboneFace::Current();
    return backbone ? backbone->SymmetryManager() : nullptr;
}

// m_fInStroke for the time of the stroke, and the canvas widget modal on its
// root widget, so that hover and other widgets stay out of it.
class CStrokeScope
{
public:
    explicit CStrokeScope(CCanvas& canvas) : m_Canvas(canvas)
    {
        m_Canvas.m_fInStroke = 1;
        if (CWidget* widget = m_Canvas.m_pCanvasWidget)
            if ((m_pBackdrop = widget->Backdrop()) && CBackdrop::TopModal() != widget)
                m_fModal = m_pBackdrop->DoModal(widget) == 0;
    }
    ~CStrokeScope()
    {
        if (m_fModal)
            (void)m_pBackdrop->EndModal(); // pops what this scope pushed
        m_Canvas.m_fInStroke = 0;
    }
    CStrokeScope(const CStrokeScope&) = delete;
    CStrokeScope& operator=(const CStrokeScope&) = delete;

private:
    CCanvas& m_Canvas;
    CBackdrop* m_pBackdrop = nullptr;
    bool m_fModal = false;
};
// Pointer input held for the stroke (see CAppBase::HoldPointerInput): the
// heartbeats run while the tool lays paint, or while the interface makes
// way for the stroke, must not hand on moves the loop has yet to read, or
// it would read only the last of them. Lifted for the loop's own beat.
class CPointerHold
{
public:
    explicit CPointerHold(CAppBase* app) : m_pApp(app) { Renew(); }
    ~CPointerHold() { Lift(); }
    CPointerHold(const CPointerHold&) = delete;
    CPointerHold& operator=(const CPointerHold&) = delete;
    void Lift()
    {
        if (m_fHeld)
            m_pApp->HoldPointerInput(false);
        m_fHeld = false;
    }
    void Renew()
    {
        if (!m_fHeld)
            m_pApp->HoldPointerInput(true);
        m_fHeld = true;
    }

private:
    CAppBase* m_pApp;
    bool m_fHeld = false;
};
} // namespace canvasstroke

long CCanvas::RunStroke(CToolBaseFace* tool, CLayerNavs* navs, long undoType)
{
    CAppBase* app = CAppBase::m_pApp;
    CTabletServices* tablet = app ? app->TabletServices() : nullptr;
    if (!tool || !tablet)
        return 0;
    canvasstroke::CStrokeScope scope(*this);
    tablet->m_fStrokeInput = 1;
    // Whatever runs the interface from here on (the tool laying paint, the
    // interface making way for the stroke) leaves the hand's samples queued.
    canvasstroke::CPointerHold hold(app);

    CTabletPoint sample;
    bool mouse = false;
    (void)ReadSample(sample, MousePressureFor(tool, 1), mouse); // the tablet is there
    Translate(sample);
    if (tool->Type() == CanvasTools::kPencil)
        tool->SetReversed(0);
    // The interface may still turn the stroke down; nothing is recorded yet.
    if (long r = SetUIData(msgStrokeStarting, this, 0))
        return r;

    StartProtect(undoType);
    CPaintSymmetryManagerFace* symmetry = canvasstroke::SymmetryManager();
    if (symmetry)
        (void)symmetry->ToolDown(this, navs, sample); // the copies' failures end nothing
    if (long r = tool->ToolDown(this, navs, sample))
    {
        (void)EndProtect(); // the tool's failure is the one to report
        return r;
    }

    while (tablet->ButtonDown())
    {
        (void)ReadSample(sample, MousePressureFor(tool, 0), mouse);
        // Moves the hand made faster than the stroke samples are taken as
        // exact: thinned by their times, a fast stroke (or a whole drag
        // sent in one go) would lose the turns of its path, and averaged it
        // would cut them. Judged by the hand's times, not by how late a
        // busy machine handles them, a stroke paints the same either way.
        if (app->InputInterval() <= CTabletPoint::kSampleIntervalMs)
            sample.m_nReserved = 1;
        (void)SetUIData(msgStrokePoint, this, CanvasSupport::AsValue(&sample)); // a notice
        Translate(sample);
        m_rLastPressure = sample.m_rPressure;
        if (symmetry)
            (void)symmetry->ToolMove(this, navs, sample);
        if (long r = tool->ToolMove(this, navs, sample, 1))
        {
            (void)EndProtect(); // the tool's failure is the one to report
            // What the stroke painted before it failed stays: the painting
            // has changed and must not pass for saved.
            (void)SetBackboneData(msgLayerChanged, this, -1); // a notice
            return r;
        }
        // The painting shows while the button is held; the next of the
        // hand's samples is handed on here and only here.
        app->KeepAlive();
        hold.Lift();
        (void)app->AppHeartbeat(); // its answer concerns the idle work only
        hold.Renew();
    }
    hold.Lift();
    return FinishStroke(tool, navs);
}

long CCanvas::FinishStroke(CToolBaseFace* tool, CLayerNavs* navs)
{
    CTabletPoint sample;
    bool mouse = false;
    (void)ReadSample(sample, m_rLastPressure, mouse);
    // The button's release carries no pressure of its own: the mouse, and
    // the pencil even with a tablet, keep the last moved sample's.
    if (mouse || tool->Type() == CanvasTools::kPencil)
        sample.m_rPressure = m_rLastPressure;
    PlaceSample(sample);
    m_rLastPressure = sample.m_rPressure;
    CPaintSymmetryManagerFace* symmetry = canvasstroke::SymmetryManager();
    const long r = symmetry ? symmetry->ToolUp(tool, this, navs, sample) : tool->ToolUp(this, navs, sample);
    const long closed = EndProtect();
    (void)SetBackboneData(msgLayerChanged, this, -1); // a notice: the layer just painted
    // A record that could not be closed is a failure even when the tool
    // succeeded.
    return r ? r : closed;
}
