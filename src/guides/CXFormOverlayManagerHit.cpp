// The transform frame under the pointer: which handle, edge, band or inside
// a point of the host falls on, and the cursor shown there.
#include <cmath>

#include "CAppBase.h"
#include "CCanvas.h"
#include "CImage.h"
#include "CXFormOverlayManager.h"
#include "gCMaths.h"

namespace xformhit
{
// A handle's box about its point: half the image each way, and at least
// ten pixels so that a small picture is still easy to catch.
struct SHandleBox
{
    float left, top, right, bottom;
    bool Holds(float x, float y) const { return x >= left && x <= right && y >= top && y <= bottom; }
};

SHandleBox BoxOf(const CImage* image)
{
    const float w = image ? float(image->GetWidth()) : 0.0f, h = image ? float(image->GetHeight()) : 0.0f;
    return {std::fmin(-10.0f, -w * 0.5f), std::fmin(-10.0f, -h * 0.5f), std::fmax(10.0f, w * 0.5f),
            std::fmax(10.0f, h * 0.5f)};
}

// The point seen from a handle at `at`, turned by `angle` radians, inside
// the handle's box.
bool InHandle(const SHandleBox& box, const gCRPoint& point, const gCRPoint& at, float angle)
{
    const float dx = point.x - std::round(at.x), dy = point.y - std::round(at.y);
    const float cs = std::cos(angle), sn = std::sin(angle);
    return box.Holds(dx * cs - dy * sn, dx * sn + dy * cs);
}

// The cursor of each handle as it lies at no turn, from the top-left
// corner round: the diagonals on the corners, the straight resizes on
// the edges.
constexpr int32_t kHandleCursors[8] = {
    CXFormOverlayManager::kCursorResizeFalling,  CXFormOverlayManager::kCursorResizeVertical,
    CXFormOverlayManager::kCursorResizeRising,   CXFormOverlayManager::kCursorResizeHorizontal,
    CXFormOverlayManager::kCursorResizeFalling,  CXFormOverlayManager::kCursorResizeVertical,
    CXFormOverlayManager::kCursorResizeRising,   CXFormOverlayManager::kCursorResizeHorizontal};
} // namespace xformhit
using namespace xformhit;

gCRPoint CXFormOverlayManager::ViewPoint(const gCPoint& local) const
{
    gCPoint p = local;
    if (m_pHost)
        m_pHost->LocalToBackdrop(p);
    return gCRPoint(float(p.x), float(p.y));
}

gCRPoint CXFormOverlayManager::CanvasPoint(const gCPoint& local) const
{
    gCRPoint p = ViewPoint(local);
    if (m_pCanvas)
        m_pCanvas->Translate(p);
    return p;
}

long CXFormOverlayManager::GetHitComponent(const gCPoint& local) const
{
    if (!Live())
        return kHitNothing;
    const CXFormParams& xp = m_xpCurrent;
    const float turn = xp.m_rRotation + ViewRotation();
    const gCRPoint point = ViewPoint(local);
    gCRPoint frame[4];
    FrameCorners(xp, frame);
    for (gCRPoint& p : frame)
        m_pCanvas->UnTranslate(p);

    const SHandleBox corner = BoxOf(m_pCornerImage);
    for (int i = 0; i < 4; ++i)
    {
        const float angle = (i % 2 == 0) ? kTwoPi * turn : -kTwoPi * (0.25f + turn);
        if (InHandle(corner, point, frame[i], angle))
            return 2 * i;
    }

    if (xp.m_nFlags & CXFormParams::kFreeCorners)
    {
        // Inside the convex frame lies on one side of every edge (the right
        // as the corners run round, the left in a mirrored view). The band
        // is as wide on screen as around a plain frame, whatever the zoom:
        // the distances are already in view pixels.
        bool right = true, left = true;
        float nearest = HUGE_VALF;
        for (int k = 0; k < 4; ++k)
        {
            const float d = DistanceToLineSegment(frame[k], frame[(k + 1) % 4], point);
            right = right && d >= 0.0f;
            left = left && d <= 0.0f;
            nearest = std::fmin(nearest, std::fabs(d));
        }
        if (right || left)
            return kHitInside;
        return nearest <= kRotateBand ? kHitRotate : kHitNothing;
    }

    if (xp.m_nFlags & CXFormParams::kEdgeHandles)
    {
        const SHandleBox edge = BoxOf(m_pEdgeImage);
        for (int i = 0; i < 4; ++i)
        {
            const gCRPoint mid((frame[i].x + frame[(i + 1) % 4].x) * 0.5f,
                               (frame[i].y + frame[(i + 1) % 4].y) * 0.5f);
            const float angle = (i % 2 == 1) ? -kTwoPi * turn : -kTwoPi * (0.25f + turn);
            if (InHandle(edge, point, gCRPoint(std::round(mid.x), std::round(mid.y)), angle))
                return 2 * i + 1;
        }
    }

    // The body: the point taken back into the object's unscaled, unturned
    // rectangle about its centre.
    gCRPoint p = point;
    m_pCanvas->Translate(p);
    const gCRRect& b = xp.m_rcBounds;
    const gCRPoint c = b.Centre();
    const float dx = p.x - (c.x + xp.m_ptOffset.x), dy = p.y - (c.y + xp.m_ptOffset.y);
    const float a = -kTwoPi * xp.m_rRotation;
    const float cs = std::cos(a), sn = std::sin(a);
    const float u = (dx * cs - dy * sn) / xp.m_rScaleX;
    const float w = (dx * sn + dy * cs) / xp.m_rScaleY;
    const float left = b.left - c.x, right = b.right - c.x, top = b.top - c.y, bottom = b.bottom - c.y;
    if (u >= left && u <= right && w >= top && w <= bottom)
        return kHitInside;
    const float zoom = m_pCanvas->m_rScale;
    const float mx = kRotateBand / std::fabs(xp.m_rScaleX) / zoom, my = kRotateBand / std::fabs(xp.m_rScaleY) / zoom;
    if (u >= left - mx && u <= right + mx && w >= top - my && w <= bottom + my)
        return kHitRotate;
    return kHitNothing;
}

int32_t CXFormOverlayManager::GetCursorValue(const gCPoint& local) const
{
    if (!Live())
        return 0;
    const long part = GetHitComponent(local);
    switch (part)
    {
    case kHitInside:
        return kCursorMove;
    case kHitRotate:
        return (m_xpCurrent.m_nFlags & CXFormParams::kRotate) ? kCursorRotate : kCursorOutside;
    case kHitNothing:
        return kCursorOutside;
    default:
    {
        // The resize arrows turn with the object and the view, an eighth
        // of a turn a step.
        long steps = std::lround(8.0f * (m_xpCurrent.m_rRotation + ViewRotation())) % 8;
        if (steps < 0)
            steps += 8;
        return kHandleCursors[(steps + part) % 8];
    }
    }
}
