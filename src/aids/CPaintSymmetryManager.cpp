/*
 * Turns the symmetry settings into a rig (copy count, axis angle, centre) and maps points and
 * rotations from the stroke to each copy. ProcessData is the way in for messages: it reads or sets
 * one setting through an address, or passes the message to the copies. The setters invalidate the
 * guide before and after a change, and those that affect the number of copies rebuild them while
 * symmetry is on. The mapping methods share one numbering, in which 0 is the stroke itself and the
 * copies start at 1.
 */
#include "CPaintSymmetryManager.h"

#include <algorithm>
#include <cmath>

#include "CCanvas.h"
#include "CQK3UIManagerFace.h"
#include "CToolBase.h"
#include "CUndoRecorder.h"
#include "CVTLBackboneFace.h"
#include "MessageIds.h"

namespace
{
// Reads a message's value as the address of a T. Zero must be ruled out by the caller, and T must
// be the type the sender used.
template <class T> T& ValueAt(int64_t value)
{
    return *reinterpret_cast<T*>(intptr_t(value));
}

// The messages the copies take as the tool takes them.
constexpr uint32_t kPassedToCopies[] = {0xFF000013u, 0xFF001073u, 0xFF0010F2u,
                                        0xFF0010FAu, 0xFF001101u, 0xFF00114Cu};
// Messages that concern neither the manager nor the copies.
constexpr uint32_t kIgnored[] = {0xFF000015u, 0xFF000016u, 0xFF000026u, 0xFF001070u};
constexpr uint32_t kAutoClean = 0xFF000011u;
constexpr uint32_t kAutoCleanFlag = 0xFF000012u;
constexpr uint32_t kToolWeight = 0xFF000024u;

template <size_t N> bool Listed(const uint32_t (&ids)[N], uint32_t id)
{
    return std::find(std::begin(ids), std::end(ids), id) != std::end(ids);
}
} // namespace

// Indexed by m_nKind, so the order must follow ESymmetryType.
const char16_t* const CPaintSymmetryManager::m_csSymmetryTypeName[5] = {u"MirrorH", u"MirrorV", u"MirrorHV",
                                                                         u"Rotate", u"Mirror"};

CPaintSymmetryManager::CPaintSymmetryManager()
{
    Reset();
}

CPaintSymmetryManager::~CPaintSymmetryManager()
{
    DropCopies();
}

// The two counters are static and shared by all tools, so they go back to a single tool, the
// stroke's own, together with the copies.
void CPaintSymmetryManager::DropCopies()
{
    m_aCopies.clear();
    CToolBase::m_nMultiToolCount = 1;
    CToolBase::m_nMultiToolDabSeqIndex = 0;
}

// The canvas and host pointers are kept. Nothing is invalidated here, so a caller that wants the
// old guide repainted does that first.
void CPaintSymmetryManager::Reset()
{
    m_fActive = 0;
    m_nKind = kMirror;
    m_ptCentre = gCRPoint(0.5f, 0.5f);
    m_rRotation = 0.0f;
    m_nSegments = 4;
    m_fGuideShown = 1;
    m_rOpacity = 0.5f;
    m_pxColour = CPixel(0xFFB0B070u);
    m_fEditable = 0;
    m_fPuckShown = 1;
    DropCopies();
    if (CQK3UIManagerFace::Current())
        (void)RunPuckCommand(0); // a puck that cannot hide changes nothing here
}

long CPaintSymmetryManager::RunPuckCommand(int64_t value)
{
    CQK3UIManagerFace* ui = CQK3UIManagerFace::Current();
    return ui ? ui->ExecuteCommand(kCmdPuckVisibility, value, this, 1) : 0;
}

// Must run before the setting changes, so that the undo record can still take the old values.
void CPaintSymmetryManager::ProtectChange()
{
    CVTLBackboneFace* backbone = CVTLBackboneFace::Current();
    if (CUndoRecorder* undo = backbone ? backbone->UndoManager() : nullptr)
        (void)undo->ProtectSymmetryChange(); // an unrecorded change still applies
}

void CPaintSymmetryManager::SetUseSymmetry(long use, long redraw)
{
    InvalidateArea(0);
    m_fActive = use ? 1 : 0;
    if (m_fActive)
    {
        (void)SetToolArray(0); // without copies only the stroke itself paints
        (void)RunPuckCommand(int64_t(intptr_t(&m_fPuckShown)));
        ApplyEditable(m_fEditable);
    }
    else
    {
        DropCopies();
        (void)RunPuckCommand(0);
        // With symmetry off the host is told 0 whatever m_fEditable holds, so the guide does not
        // come between the pointer and the canvas.
        ApplyEditable(0);
    }
    InvalidateArea(redraw);
}

void CPaintSymmetryManager::SetSymmetryType(long kind, long redraw)
{
    InvalidateArea(0);
    // An unknown kind goes to the nearest end, 7 to kMirror for example, which keeps m_nKind a
    // valid index into the name table.
    m_nKind = int32_t(std::clamp(kind, long(kMirrorH), long(kMirror)));
    // The kind decides how many copies paint: copies left from the old
    // kind would paint twice over or add a stray mirror.
    if (m_fActive)
        (void)SetToolArray(0);
    InvalidateArea(redraw);
}

void CPaintSymmetryManager::SetSegmentCount(long segments, long redraw)
{
    InvalidateArea(0);
    // A count of 1 becomes 2 and 500 becomes 100. An odd count is stored as it is; SetRigParams
    // rounds it down for the mirror kinds.
    m_nSegments = int32_t(std::clamp(segments, kMinSegments, kMaxSegments));
    if (m_fActive)
        (void)SetToolArray(0);
    InvalidateArea(redraw);
}

void CPaintSymmetryManager::SetSymmetryCentre(const gCRPoint& centre, long redraw)
{
    InvalidateArea(0);
    // The centre is a fraction of the canvas size, not pixels. It does not alter the number of
    // copies, so they are not rebuilt.
    m_ptCentre = gCRPoint(std::clamp(centre.x, 0.0f, 1.0f), std::clamp(centre.y, 0.0f, 1.0f));
    InvalidateArea(redraw);
}

void CPaintSymmetryManager::SetSymmetryRotation(float rotation, long redraw)
{
    InvalidateArea(0);
    m_rRotation = rotation;
    InvalidateArea(redraw);
}

// ---------------------------------------------------------------------------
// The rig

void CPaintSymmetryManager::SetRigParams(long& n, float& angle, gCRPoint& centre) const
{
    // Only kRotate and kMirror use the segment setting; the other kinds have a fixed count.
    n = m_nSegments;
    if (m_nKind == kMirrorH || m_nKind == kMirrorV)
        n = 2;
    else if (m_nKind == kMirrorHV)
        n = 4;
    if (m_nKind == kRotate)
        angle = -m_rRotation;
    else
    {
        // Mirror kinds paint in pairs, one mirrored and one turned, so 7 segments give 6. The
        // mapping divides by n / 2, which the minimum of 2 keeps above zero.
        n &= ~1L;
        // Mirror flips x, so kMirrorV adds a quarter turn to make the axis horizontal. With no
        // rotation, a point at (10, 20) from the centre then lands at (10, -20).
        angle = m_nKind == kMirrorV ? 0.25f - m_rRotation : -m_rRotation;
    }
    // The angle is the one seen on screen. The mapping methods add the view's rotation back, so
    // turning the view does not move the copies within the document: rotation 0.1 and view 0.25
    // give -0.35 here and -0.1 there.
    const float view = m_pCanvas ? m_pCanvas->m_rRotation : 0.0f;
    angle -= view;
    const float w = m_pCanvas ? float(m_pCanvas->m_nWidth) : 0.0f;
    const float h = m_pCanvas ? float(m_pCanvas->m_nHeight) : 0.0f;
    centre = gCRPoint(w * m_ptCentre.x, h * m_ptCentre.y);
}

namespace
{
// Turns p about c, with the angle in whole turns: 0.25 takes an offset of (10, 0) to (0, 10).
gCRPoint Rot(const gCRPoint& p, const gCRPoint& c, float turns)
{
    const float theta = turns * CPaintSymmetryManager::kTwoPi;
    const float co = std::cos(theta), si = std::sin(theta);
    const float dx = p.x - c.x, dy = p.y - c.y;
    return gCRPoint(c.x + dx * co - dy * si, c.y + dx * si + dy * co);
}

// Flips across the vertical line through c: with c.x at 100, 130 becomes 70.
gCRPoint Mirror(const gCRPoint& p, const gCRPoint& c)
{
    return gCRPoint(2.0f * c.x - p.x, p.y);
}

// fmod keeps the sign, so a negative rest is raised by one turn: -1.25 gives -0.25, then 0.75.
float Wrap(float turns)
{
    const float r = std::fmod(turns, 1.0f);
    return r < 0.0f ? r + 1.0f : r;
}
} // namespace

void CPaintSymmetryManager::MungePoint(const CTabletPoint& in, CTabletPoint& out, long index, long n, float angle,
                                       const gCRPoint& centre) const
{
    // Pressure and whatever else the sample holds pass unchanged; only position and tilt direction
    // are replaced below.
    out = in;
    // The array position starts at 0 but the stroke is number 0, hence the shift. With kMirror and
    // n = 4, k = 1 is mirrored, k = 2 is turned by half a turn, and k = 3 is mirrored and then
    // turned by half.
    const long k = index + 1;
    const float phi = angle + (m_pCanvas ? m_pCanvas->m_rRotation : 0.0f);
    const gCRPoint p(in.m_rX, in.m_rY);
    gCRPoint q;
    if (m_nKind == kRotate || (k & 1) == 0)
    {
        const float step = m_nKind == kRotate ? float(k) / float(n) : float(k / 2) / float(n / 2);
        q = Rot(p, centre, step);
        out.m_rTiltDirection = std::fmod(in.m_rTiltDirection + step, 1.0f);
    }
    else
    {
        const float b = float((k - 1) / 2) / float(n / 2);
        // Turns the axis upright, flips, then turns back and on by the pair's share b. The order
        // matters, since Mirror knows only a vertical axis.
        q = Rot(Mirror(Rot(p, centre, phi), centre), centre, b - phi);
        out.m_rTiltDirection = Wrap(b - (in.m_rTiltDirection + phi) - phi);
    }
    out.m_rX = q.x;
    out.m_rY = q.y;
}

float CPaintSymmetryManager::AdjustRotation(long copyIndex, float rotation) const
{
    if (!m_fActive || copyIndex == 0)
        return rotation;
    long n = 0;
    float angle = 0.0f;
    gCRPoint centre;
    SetRigParams(n, angle, centre);
    const float phi = angle + (m_pCanvas ? m_pCanvas->m_rRotation : 0.0f);
    // An odd copy is mirrored, so the rotation changes sign. With n = 4 and phi 0, copy 3 takes
    // 0.1 to 0.5 - 0.1 = 0.4.
    if (m_nKind != kRotate && (copyIndex & 1))
        return Wrap(float(copyIndex - 1) / float(n) - (rotation + phi) - phi);
    return Wrap(float(copyIndex) / float(n) + rotation);
}

void CPaintSymmetryManager::AdjustRotationAndCentre(unsigned long copyIndex, float& rotation, gCRPoint& point) const
{
    if (!m_fActive || copyIndex == 0)
        return;
    long n = 0;
    float angle = 0.0f;
    gCRPoint centre;
    SetRigParams(n, angle, centre);
    const float phi = angle + (m_pCanvas ? m_pCanvas->m_rRotation : 0.0f);
    if (m_nKind != kRotate && (copyIndex & 1))
    {
        const float b = float(copyIndex - 1) / float(n);
        point = Rot(Mirror(Rot(point, centre, phi), centre), centre, b - phi);
        rotation = Wrap(-b - (rotation + phi) - phi);
        return;
    }
    const float step = float(copyIndex) / float(n);
    point = Rot(point, centre, step);
    // The step is taken away here, where AdjustRotation adds it: with kRotate, n = 4 and copy 1, a
    // rotation of 0.1 becomes 0.85 here and 0.35 there.
    rotation = Wrap(rotation - step);
}

// ---------------------------------------------------------------------------
// Messages

long CPaintSymmetryManager::ProcessData(uint32_t id, const void* data, int64_t value, long flag)
{
    const auto toCopies = [&]
    {
        for (auto& copy : m_aCopies)
            if (copy)
                (void)copy->ProcessData(id, data, value, flag); // the copies' answers are their own
    };
    switch (id)
    {
    case msgCreateProject:
        Reset();
        return 0;
    case msgCanvasChanged:
        // The canvas is borrowed, not owned, and may be null; SetRigParams then works with a size
        // of zero.
        m_pCanvas = reinterpret_cast<CCanvas*>(intptr_t(value));
        toCopies();
        return 0;
    case msgSelectTool:
    case msgToolSettingsLoaded:
        // The copies are made from the current tool, so a new tool or new settings call for new
        // copies.
        if (m_fActive)
            (void)SetToolArray(0);
        return 0;
    case msgForgetTool:
        DropCopies();
        return 0;
    case kAutoClean:
        for (auto& copy : m_aCopies)
            if (copy && copy->AutoClean())
                (void)copy->ProcessData(msgToolColourChanged, this, 0, 1);
        return 0;
    case kAutoCleanFlag:
        // Only a set message is acted on; a query, with flag 0, leaves value untouched.
        if (flag)
            for (auto& copy : m_aCopies)
                if (copy)
                    copy->SetAutoClean(long(value));
        return 0;
    case kToolWeight:
        if (flag && value)
            for (auto& copy : m_aCopies)
                if (copy)
                    copy->SetToolWeight(ValueAt<float>(value));
        return 0;
    default:
        break;
    }
    if (Listed(kPassedToCopies, id))
    {
        toCopies();
        return 0;
    }
    if (Listed(kIgnored, id))
        return 0;
    // Relies on the setting messages having consecutive numbers. An id added inside this range
    // without a case would fall into the defaults below, which stand for kMsgPuckShown.
    if (id >= kMsgActive && id <= kMsgPuckShown)
    {
        if (!value)
            return 0;
        // Flag 0 asks for the setting, which is written to the address in value; otherwise the new
        // setting is read from there.
        if (!flag)
        {
            switch (id)
            {
            case kMsgActive: ValueAt<int32_t>(value) = m_fActive; break;
            case kMsgKind: ValueAt<int32_t>(value) = m_nKind; break;
            case kMsgSegments: ValueAt<int32_t>(value) = m_nSegments; break;
            case kMsgRotation: ValueAt<float>(value) = m_rRotation; break;
            case kMsgCentre: ValueAt<gCRPoint>(value) = m_ptCentre; break;
            case kMsgEditable: ValueAt<int32_t>(value) = m_fEditable; break;
            default: ValueAt<int32_t>(value) = m_fPuckShown; break;
            }
            return 0;
        }
        // Showing or hiding the puck is not an undo step.
        if (id != kMsgPuckShown)
            ProtectChange();
        switch (id)
        {
        case kMsgActive: SetUseSymmetry(ValueAt<int32_t>(value), 1); break;
        case kMsgKind: SetSymmetryType(ValueAt<int32_t>(value), 1); break;
        case kMsgSegments: SetSegmentCount(ValueAt<int32_t>(value), 1); break;
        case kMsgRotation: SetSymmetryRotation(ValueAt<float>(value), 1); break;
        case kMsgCentre: SetSymmetryCentre(ValueAt<gCRPoint>(value), 1); break;
        case kMsgEditable: SetEditable(ValueAt<int32_t>(value)); break;
        default: SetPuckVisibility(ValueAt<int32_t>(value)); break;
        }
        (void)ScriptSymmetryChange(); // an unwritten line leaves the change made
        toCopies();
        return 0;
    }
    // Other messages reach the copies only when they set something; queries stop here.
    if (flag)
        toCopies();
    return 0;
}
