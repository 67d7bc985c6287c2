/*
 * Paints symmetric strokes by keeping a set of cloned tools and sending them each pointer event at
 * a mapped place. SetToolArray must build the clones before a stroke; the down, move and hover
 * calls then run only the clones, while ToolUp finishes the user's own tool as well. The rig's
 * count, angle and centre are read anew on each of these events, and the count is also shared with
 * the tools through a static of CToolBase.
 */
#include <memory>

#include "CCanvas.h"
#include "CPaintSymmetryManager.h"
#include "CToolBase.h"
#include "CVTLBackbone.h"
#include "CVTLBackboneFace.h"
#include "gCMemFile.h"

// ---------------------------------------------------------------------------
// The copies

long CPaintSymmetryManager::SetToolArray(long fromEraser)
{
    if (!m_pCanvas)
        return 0;
    // The old copies go before anything can fail, so an early return leaves none behind that still
    // carry the settings of another tool.
    DropCopies();
    if (!m_fActive)
        return 0;
    CToolBaseFace* source = nullptr;
    if (fromEraser)
        source = m_pCanvas->m_pEraserTool;
    else if (CVTLBackboneFace* backbone = CVTLBackboneFace::Current())
        source = backbone->CurrentTool();
    if (!source)
        return 0;
    const long type = source->Type();
    gCMemFile settings;
    if (long r = source->SaveToolData(settings))
        return r;
    long n = 0;
    float angle = 0.0f;
    gCRPoint centre;
    SetRigParams(n, angle, centre);
    // A count below two leaves nothing to copy and is reported as 6; a tool that cannot be made is
    // reported as 5. Other non-zero results come from saving or loading the settings.
    if (n < 2)
        return 6;
    std::vector<std::unique_ptr<CToolBase>> copies;
    long result = 0;
    // The user's tool counts as number 0, so the copies start at 1. With n = 6, five copies are
    // made with indices 1 to 5, and the shared count is set to 6.
    for (long k = 1; k < n && result == 0; ++k)
    {
        std::unique_ptr<CToolBase> copy(CVTLBackbone::NewTool(type));
        if (!copy)
        {
            result = 5;
            break;
        }
        // The copies all load from the one memory file, and a load moves its position, so it is
        // rewound before each of them.
        result = settings.SetFilePos(0);
        if (result == 0)
            result = copy->LoadToolData(settings, 1);
        copy->m_nCopyIndex = int32_t(k);
        copies.push_back(std::move(copy));
    }
    // Copies painting while the count says none would neither take turns
    // nor keep quiet: a rig that could not be built whole paints no copies.
    if (result)
        return result;
    m_aCopies = std::move(copies);
    CToolBase::m_nMultiToolCount = int32_t(n);
    return 0;
}

CPaintSymmetryManager::CTmpErase::CTmpErase(CPaintSymmetryManager* manager) : m_pManager(manager)
{
}

// Only the end of the scope acts: the constructor does not build the eraser's copies, so that
// takes a separate call to SetToolArray with a non-zero argument.
CPaintSymmetryManager::CTmpErase::~CTmpErase()
{
    if (m_pManager)
        (void)m_pManager->SetToolArray(0); // the copies follow the current tool again
}

// ---------------------------------------------------------------------------
// The stroke road

bool CPaintSymmetryManager::StrokeRoad(CCanvasFace* canvas) const
{
    // Events from a canvas other than the manager's own are left out. The cast makes both sides
    // the same base type, so the test compares object identity.
    return m_fActive && m_pCanvas && canvas && static_cast<CCanvasFace*>(m_pCanvas) == canvas;
}

long CPaintSymmetryManager::ToolDown(CCanvasFace* canvas, CLayerNavs* navs, CTabletPoint& point)
{
    if (!StrokeRoad(canvas))
        return 0;
    long n = 0;
    float angle = 0.0f;
    gCRPoint centre;
    SetRigParams(n, angle, centre);
    // The sequence index is shared by the tools and starts again at 0 with the stroke, before any
    // copy can paint.
    CToolBase::m_nMultiToolDabSeqIndex = 0;
    for (size_t i = 0; i < m_aCopies.size(); ++i)
        if (CToolBase* copy = m_aCopies[i].get())
        {
            // The mapped point is a fresh object, so the caller's point stays as it was for the
            // user's own tool. The index passed is the place in m_aCopies: 0 for the copy whose
            // m_nCopyIndex is 1.
            CTabletPoint mapped;
            MungePoint(point, mapped, long(i), n, angle, centre);
            (void)copy->ToolDown(m_pCanvas, navs, mapped); // a copy's failure stops neither the others nor the tool
        }
    return 0;
}

long CPaintSymmetryManager::ToolMove(CCanvasFace* canvas, CLayerNavs* navs, CTabletPoint& point)
{
    if (!StrokeRoad(canvas))
        return 0;
    long n = 0;
    float angle = 0.0f;
    gCRPoint centre;
    SetRigParams(n, angle, centre);
    for (size_t i = 0; i < m_aCopies.size(); ++i)
        if (CToolBase* copy = m_aCopies[i].get())
        {
            CTabletPoint mapped;
            MungePoint(point, mapped, long(i), n, angle, centre);
            (void)copy->ToolMove(m_pCanvas, navs, mapped, 0); // as in ToolDown
        }
    return 0;
}

long CPaintSymmetryManager::ToolMoveScripted(CCanvasFace* canvas, CLayerNavs* navs, CTabletPoint& point, long live)
{
    if (!StrokeRoad(canvas))
        return 0;
    long n = 0;
    float angle = 0.0f;
    gCRPoint centre;
    SetRigParams(n, angle, centre);
    for (size_t i = 0; i < m_aCopies.size(); ++i)
        if (CToolBase* copy = m_aCopies[i].get())
        {
            CTabletPoint mapped;
            MungePoint(point, mapped, long(i), n, angle, centre);
            (void)copy->ToolMoveScripted(m_pCanvas, navs, mapped, live); // as in ToolDown
        }
    return 0;
}

long CPaintSymmetryManager::MouseMove(CCanvasFace* canvas, CTabletPoint& point)
{
    if (!StrokeRoad(canvas))
        return 0;
    long n = 0;
    float angle = 0.0f;
    gCRPoint centre;
    SetRigParams(n, angle, centre);
    for (size_t i = 0; i < m_aCopies.size(); ++i)
        if (CToolBase* copy = m_aCopies[i].get())
        {
            CTabletPoint mapped;
            MungePoint(point, mapped, long(i), n, angle, centre);
            (void)copy->MouseMove(m_pCanvas, mapped); // a hover has nothing to report
        }
    return 0;
}

// Unlike the other stroke calls, this one also runs the tool it is given, so the caller must not
// release that tool a second time. Off the symmetry road, or for a tool that is not a CToolBase,
// it falls back to the tool's plain ToolUp, and a null tool gives 0.
long CPaintSymmetryManager::ToolUp(CToolBaseFace* tool, CCanvasFace* canvas, CLayerNavs* navs, CTabletPoint& point)
{
    CToolBase* own = dynamic_cast<CToolBase*>(tool);
    if (!StrokeRoad(canvas) || !own)
        return tool ? tool->ToolUp(canvas, navs, point) : 0;
    long n = 0;
    float angle = 0.0f;
    gCRPoint centre;
    SetRigParams(n, angle, centre);
    // Every stroke is completed before any is declared finished, so that
    // what a finished stroke announces already holds every copy's paint.
    for (size_t i = 0; i < m_aCopies.size(); ++i)
        if (CToolBase* copy = m_aCopies[i].get())
        {
            CTabletPoint mapped;
            MungePoint(point, mapped, long(i), n, angle, centre);
            (void)copy->ToolUpCompleteStroke(m_pCanvas, navs, mapped); // as in ToolDown
        }
    (void)own->ToolUpCompleteStroke(m_pCanvas, navs, point); // the release reports no failure
    for (auto& copy : m_aCopies)
        if (copy)
            (void)copy->ToolUpStrokeCompleted(m_pCanvas, navs); // as in ToolDown
    (void)own->ToolUpStrokeCompleted(m_pCanvas, navs); // as above
    return 0;
}

void CPaintSymmetryManager::StylusFingerWheelChanged(float wheel)
{
    if (!m_fActive)
        return;
    // A wheel value has no position, so it goes to the copies without the mapping that points
    // need.
    for (auto& copy : m_aCopies)
        if (copy)
            copy->StylusFingerWheelChanged(wheel);
}
