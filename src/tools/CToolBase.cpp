/*
 * Holds the parts of a painting tool that do not depend on its medium: setup, size, head colour,
 * rotations, and the plain answers a derived tool may override. Setting changes funnel through
 * SetupTool, which flags the head for emptying and then lets the derived tool recompute its
 * values. The rotation methods read the end record of the current segment, so they follow the
 * latest stroke direction. The stroke calls at the end turn the canvas interface into the document
 * canvas and pass on to the engine's own overloads.
 */
#include "CToolBase.h"

#include <algorithm>
#include <cmath>

#include "CCanvas.h"
#include "CIdleBeat.h"
#include "CPaintSymmetryManagerFace.h"
#include "CVTLBackboneFace.h"

// Named, so that its helpers never meet another file's in a unity build.
namespace toolbase
{
// One turn in radians, in single precision as every turn is converted.
constexpr float kTurn = 6.2831855f;

// An angle in radians brought into [0, 2π).
float ReducedAngle(float radians)
{
    // fmod keeps the sign of its input, so a negative angle needs one turn added. For a tiny one
    // such as -1e-9 that sum rounds to kTurn itself, which the last test turns into 0 to keep the
    // upper bound exclusive.
    float r = std::fmod(radians, kTurn);
    if (r < 0.0f)
        r += kTurn;
    return r < kTurn ? r : 0.0f;
}
} // namespace toolbase

CToolBase::CToolBase()
{
    // The record's own default of 0 would read as a computed grain; -1 marks these extents as not
    // computed.
    m_segStart.m_nPaperMin = -1;
    m_segStart.m_nPaperMax = -1;
}

// The arrays, the timers and the mutex go with their members.
CToolBase::~CToolBase() = default;

void CToolBase::ResetTool()
{
    m_rWeight = 0.5f;
    m_nBlendMode = 0;
    constexpr float kDefaultMerge[7] = {1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f};
    std::copy(std::begin(kDefaultMerge), std::end(kDefaultMerge), m_arMergeParams);
    SetupInputEffects();
    SetupDerivedTool();
}

// Kept out of the constructor because these calls are virtual, and during construction they would
// not reach the derived tool's versions.
void CToolBase::InitializeTool()
{
    SetupInputEffects();
    SetupTool();
}

void CToolBase::SetupTool()
{
    m_fNeedsSetup = 1;
    SetupDerivedTool();
}

float CToolBase::CalcLockedRotation()
{
    // The primary tool (0) and even copies keep the angle as set. An odd mirrored copy turns 0.25
    // into 0.75.
    if ((m_nCopyIndex & 1) == 0)
        return m_rToolAngle;
    long kind = 0;
    if (CVTLBackboneFace* backbone = CVTLBackboneFace::Current())
        if (CPaintSymmetryManagerFace* symmetry = backbone->SymmetryManager())
            kind = symmetry->Kind();
    // An odd copy of a mirror symmetry is a mirror image: its head turns the
    // other way.
    return kind == CPaintSymmetryManagerFace::kRotational ? m_rToolAngle : 1.0f - m_rToolAngle;
}

void CToolBase::SetToolSize(float size)
{
    // Negated so that a NaN, which fails every comparison, lands on the lower limit.
    if (!(size >= 0.01f))
        size = 0.01f;
    else if (size > 10.0f)
        size = 10.0f;
    m_rSize = size;
    SetupTool();
}

float CToolBase::ToolPixelSize(const CTabletPoint&)
{
    // Linear, and not capped at size 1: with limits 2 and 50, size 0.5 gives 26 and size 10 gives
    // 482.
    const float lo = SizeLowLimit(), hi = SizeHighLimit();
    return lo + (hi - lo) * ToolSize();
}

void CToolBase::LoadToolHead()
{
    const CHeadCell cell{CurrentColour(), 5, 0, 0};
    std::fill(std::begin(m_segEnd.m_aHead), std::end(m_segEnd.m_aHead), cell);
}

uint64_t CToolBase::HeartbeatDue(uint64_t)
{
    return CIdleBeat::kNever;
}

float CToolBase::CursorRotation(const CTabletPoint&)
{
    const gCRPoint& normal = m_segEnd.m_ptNormal;
    // The arc tangent spans -0.5 to 0.5 turns, so the sum lies in 0.25 to 1.25 and one subtraction
    // is enough to wrap it. A normal of (0, 1) gives 0.75, hence three quarters of a turn on an
    // unrotated view.
    float a = std::atan2(-normal.x, normal.y) / toolbase::kTurn + 0.75f;
    if (a > 1.0f)
        a -= 1.0f;
    const CCanvas* canvas = StrokeCanvas();
    const float viewTurns = canvas ? canvas->m_rRotation : 0.0f;
    return toolbase::ReducedAngle((1.5f - a - viewTurns) * toolbase::kTurn);
}

float CToolBase::SingleDabRotation(const CTabletPoint& point)
{
    float a;
    // Above 0.95 the stylus counts as upright and its tilt direction is ignored in favour of the
    // stroke's tangent. The result is not reduced to one turn: a tangent of (1, 0) gives 1.25
    // turns, about 7.85 radians.
    if (point.m_rTiltAltitude > 0.95f)
        a = std::atan2(m_segEnd.m_ptTangent.y, m_segEnd.m_ptTangent.x) / toolbase::kTurn + 0.25f;
    else
        a = point.m_rTiltDirection;
    return (1.5f - a) * toolbase::kTurn;
}

CPixel CToolBase::CurrentColour()
{
    CVTLBackboneFace* backbone = CVTLBackboneFace::Current();
    return backbone ? backbone->CurrentColour() : CPixel(0xFF000000u);
}

float CToolBase::CurrentMetallicity()
{
    CVTLBackboneFace* backbone = CVTLBackboneFace::Current();
    return backbone ? backbone->CurrentMetallicity() : 0.0f;
}

void CToolBase::SetCanvasInvalidationArea(gCRect& area)
{
    CCanvasFace* canvas = m_pCanvas;
    if (!canvas)
        return;
    const int32_t width = canvas->DocumentWidth(), height = canvas->DocumentHeight();
    // An empty or turned-over rectangle covers nothing; without this its
    // clamped corners would mark the nearest edge.
    if (width <= 0 || height <= 0 || area.right < area.left || area.bottom < area.top)
        return;
    // The caller's rectangle is changed in place. On a canvas 100 wide, -5 to 120 becomes 0 to 99,
    // the last column included.
    area.left = std::clamp(area.left, 0, width - 1);
    area.right = std::clamp(area.right, 0, width - 1);
    area.top = std::clamp(area.top, 0, height - 1);
    area.bottom = std::clamp(area.bottom, 0, height - 1);
    for (int32_t row = area.top; row <= area.bottom; ++row)
        canvas->AddRowExtent(row, area.left, area.right);
    canvas->AddMinMaxY(area.top, area.bottom);
    canvas->AddMinMaxX(area.left, area.right);
}

long CToolBase::ProcessLocalData(uint32_t, const void*, int64_t, long)
{
    return 0;
}

long CToolBase::ProcessScriptStrokeSegment(long, const CSegInterp&, const CSegInterp&)
{
    return 0;
}

long CToolBase::GetPropertyList(gCArray<CToolProperty*>*)
{
    return 0;
}

long CToolBase::SetToolProperty(uint32_t, float)
{
    return 0;
}

float CToolBase::GetToolProperty(uint32_t)
{
    return 0.0f;
}

CCanvas* CToolBase::StrokeCanvas() const
{
    return dynamic_cast<CCanvas*>(m_pCanvas);
}

void CToolBase::CreateGaussLut()
{
    for (int32_t i = 0; i < kGaussLutSize; ++i)
    {
        // The table is indexed by a scaled squared distance, hence the root. The two constants
        // shift and stretch the curve so that it starts at 1 and falls to about 0 near entry 9999;
        // entry 400 has x = 0.7 and holds about 0.78.
        const float x = std::sqrt(float(i)) * 0.035f;
        m_rGaussLut[i] = (std::exp(-x * x / 2.0f) - 0.0021888309f) / 0.9978112f;
    }
}

CToolBase* CToolBase::CToolStore::FindByType(long type) const
{
    for (long i = 0; i < GetSize(); ++i)
        if (CToolBase* tool = GetData()[i]; tool && tool->Type() == type)
            return tool;
    return nullptr;
}

// ---------------------------------------------------------------------------
// The stroke calls as the canvas makes them

long CToolBase::ToolDown(CCanvasFace* canvas, CLayerNavs* navs, CTabletPoint& point)
{
    // The cast also selects the overload: handing on the interface pointer would call this same
    // function again. A canvas of another kind arrives as null.
    return ToolDown(dynamic_cast<CCanvas*>(canvas), navs, point);
}

long CToolBase::ToolMove(CCanvasFace* canvas, CLayerNavs* navs, CTabletPoint& point, long live)
{
    return ToolMove(dynamic_cast<CCanvas*>(canvas), navs, point, live);
}

long CToolBase::ToolUp(CCanvasFace* canvas, CLayerNavs* navs, CTabletPoint& point)
{
    return ToolUp(dynamic_cast<CCanvas*>(canvas), navs, point);
}

long CToolBase::MouseMove(CCanvasFace* canvas, CTabletPoint& point)
{
    return MouseMove(dynamic_cast<CCanvas*>(canvas), point);
}
