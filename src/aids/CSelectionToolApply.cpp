// A shape made a selection: the shape of the current kind from the drag's
// view points or from a replayed script line, drawn straight into the mask
// or, feathered and for the magic wand, into a temporary image first, in
// one undo record, combined with the selection by the addition mode.
#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "CBlur.h"
#include "CCanvas.h"
#include "CImNav16.h"
#include "CImage16.h"
#include "CQK2CursorManagerFace.h"
#include "CQK3UIManagerFace.h"
#include "CSelectionTool.h"
#include "CSelectionUtils.h"
#include "CVTLBackboneFace.h"
#include "CVTLBackdropFace.h"
#include "MessageIds.h"

namespace
{
constexpr float kApplyTwoPi = 6.2831855f;
constexpr float kApplyPi = 3.14159265f;
// The mask's undo blocks.
constexpr int32_t kApplyBlock = 16;

// Gives null when no UI manager is current, so callers must test the result before using it.
CQK2CursorManagerFace* ApplyCursors()
{
    CQK3UIManagerFace* ui = CQK3UIManagerFace::Current();
    return ui ? ui->CursorManager() : nullptr;
}

// The mode and the tool's canvas for one shape, put back however the shape
// ends.
class CApplyShapeScope
{
public:
    // Both old values are copied in the initialiser list, before the body overwrites them; setting
    // either field earlier would make the destructor put back the wrong one.
    CApplyShapeScope(CSelectionTool& tool, CCanvas& canvas, long mode)
        : m_Tool(tool), m_nSavedMode(tool.m_nAdditionMode), m_pSavedCanvas(tool.m_pCanvas)
    {
        // Against no selection every mode starts from nothing selected:
        // the shape alone is the selection.
        tool.m_nAdditionMode = canvas.HasSelectionMask() ? int32_t(mode) : int32_t(CSelectionTool::kReplace);
        tool.m_pCanvas = &canvas;
    }
    ~CApplyShapeScope()
    {
        m_Tool.m_nAdditionMode = m_nSavedMode;
        m_Tool.m_pCanvas = m_pSavedCanvas;
    }
    CApplyShapeScope(const CApplyShapeScope&) = delete;
    CApplyShapeScope& operator=(const CApplyShapeScope&) = delete;

private:
    CSelectionTool& m_Tool;
    int32_t m_nSavedMode;
    CCanvasFace* m_pSavedCanvas;
};
} // namespace

// What one shape needs, in canvas coordinates. The kind decides which fields are read: the corners
// for a rectangle; centre, half axes and angle for an ellipse; the point list for polygon and
// freehand; the seed for the wand. The others keep their defaults.
struct CSelectionTool::SShape
{
    int32_t m_nKind = kRectangle;
    gCRPoint m_aCorners[4];
    gCRPoint m_ptCentre;
    float m_rA = 0.0f;
    float m_rB = 0.0f;
    float m_rAngle = 0.0f;
    // Borrowed, not owned: the array must outlive the ApplyShape call, and must be set for polygon
    // and freehand, where it is dereferenced untested.
    gCArray<gCRPoint>* m_pPoints = nullptr;
    gCRPoint m_ptSeed;
};

// Turns a drag in view points into a shape in canvas coordinates and hands it to ApplyShape with
// the tool's own mode. No canvas, an unknown kind or an empty outline returns 0 before anything is
// touched.
long CSelectionTool::SetSelection(const gCRPoint& first, const gCRPoint& second)
{
    CCanvas* canvas = StrokeCanvas();
    if (!canvas)
        return 0;
    SShape shape;
    shape.m_nKind = m_nSelectionKind;
    gCArray<gCRPoint> points;
    switch (m_nSelectionKind)
    {
    case kRectangle:
    {
        // The corners run row by row, not around the edge: the last two would have to be swapped
        // to walk the perimeter. Each is translated on its own, so a drag on a rotated view gives
        // a rectangle turned on the canvas.
        const gCRPoint view[4] = {first, gCRPoint(second.x, first.y), gCRPoint(first.x, second.y), second};
        for (int i = 0; i < 4; ++i)
        {
            shape.m_aCorners[i] = view[i];
            canvas->Translate(shape.m_aCorners[i]);
        }
        break;
    }
    case kEllipse:
    {
        shape.m_ptCentre = gCRPoint((first.x + second.x) / 2.0f, (first.y + second.y) / 2.0f);
        canvas->Translate(shape.m_ptCentre);
        // Lengths are not passed through Translate, so the zoom is divided out here; a scale of
        // zero or less counts as 1. At zoom 2 a drag of 200 by 100 gives h = 50 and v = 25.
        const float zoom = canvas->m_rScale > 0.0f ? canvas->m_rScale : 1.0f;
        const float h = std::fabs(second.x - first.x) / zoom / 2.0f;
        const float v = std::fabs(second.y - first.y) / zoom / 2.0f;
        // The longer half axis always goes to m_rA, so a tall drag needs its angle turned by a
        // quarter below.
        shape.m_rA = std::max(h, v);
        shape.m_rB = std::min(h, v);
        // The canvas rotation is a fraction of a full turn. With rotation 0.25 a wide drag gets
        // pi/2, and a tall one pi/2 - pi/2 = 0.
        float angle = kApplyTwoPi * canvas->m_rRotation;
        if (!(h > v))
            angle -= kApplyPi / 2.0f;
        // One turn is taken off or added at most, so a rotation of 1.25 on a wide drag comes back
        // from 2.5 pi to 0.5 pi.
        if (angle >= kApplyTwoPi)
            angle -= kApplyTwoPi;
        else if (angle <= -kApplyTwoPi)
            angle += kApplyTwoPi;
        shape.m_rAngle = angle;
        break;
    }
    case kPolygon:
    case kFreehand:
        LineProxyOutline(*canvas, points);
        if (points.GetSize() == 0)
            return 0;
        shape.m_pPoints = &points;
        break;
    case kMagicWand:
        shape.m_ptSeed = first;
        canvas->Translate(shape.m_ptSeed);
        break;
    default:
        return 0;
    }
    return ApplyShape(*canvas, shape, m_nAdditionMode);
}

// Appends the cursor manager's line points to the array, translated to canvas coordinates. Without
// a cursor manager the array stays as it was, which SetSelection sees as an empty outline.
void CSelectionTool::LineProxyOutline(CCanvas& canvas, gCArray<gCRPoint>& points) const
{
    CQK2CursorManagerFace* cursors = ApplyCursors();
    if (!cursors)
        return;
    const long n = cursors->LineProxyPointCount();
    for (long i = 0; i < n; ++i)
    {
        gCRPoint p = cursors->LineProxyPoint(i);
        canvas.Translate(p);
        // Only a repeat of the point just kept is dropped, compared after translation. A, A, B, A
        // becomes A, B, A, so a closing point equal to the first survives.
        const long have = points.GetSize();
        if (have > 0 && points[have - 1].x == p.x && points[have - 1].y == p.y)
            continue;
        if (points.Add(p))
            return;
    }
}

// Returns 0 on success, 5 when an image or lock is not to be had, else the code of the step that
// failed. Whatever can fail without touching the mask comes before StartProtect, so those exits
// need no undo record closed.
long CSelectionTool::ApplyShape(CCanvas& canvas, const SShape& shape, long mode)
{
    (void)canvas.SetUIData(msgEndPendingEdits, &canvas, 0); // a notice: masked paint is made final
    CImage16* mask = canvas.SelectionMask();
    if (!mask)
        return 5;
    const int32_t width = mask->GetWidth(), height = mask->GetHeight();
    const bool feathered = m_rFeather > kFeatherThreshold;
    // A feathered shape without its image would be a hard selection nobody
    // asked for, and the wand's fill marks what it visited in its image:
    // run on the mask it would leave marks there. Both stop before anything
    // changes.
    CImage16 temporary;
    const bool useTemporary = feathered || shape.m_nKind == kMagicWand;
    if (useTemporary && MakeTemporaryImage(temporary, width, height))
        return 5;
    CImNav16 maskNav(mask);
    if (!maskNav.IsLocked() || !maskNav.GetPixels())
        return 5;
    // From here the record is open and has to be closed by EndProtect on each path, so errors are
    // gathered in failure instead of returned at once.
    canvas.StartProtect(kUndoSelection);
    CApplyShapeScope scope(*this, canvas, mode);

    long selected = 0;
    long failure = 0;
    {
        // Declared inside this block so that the lock on the temporary image ends before the edge
        // map is built, and before the image itself goes.
        std::unique_ptr<CImNav16> tempNav;
        if (useTemporary)
            tempNav = std::make_unique<CImNav16>(&temporary);
        CImNav16& target = tempNav ? *tempNav : maskNav;
        if (tempNav && (!tempNav->IsLocked() || !tempNav->GetPixels()))
            failure = 5;
        long drawn = 0;
        if (!failure)
        {
            // Tells the shape routines which image they draw into: 1 exactly when target is the
            // temporary one.
            const long into = useTemporary ? 1 : 0;
            switch (shape.m_nKind)
            {
            case kRectangle:
            {
                // A copy, so that the const shape stays as it is whatever the routine does with
                // its corners.
                gCRPoint corners[4] = {shape.m_aCorners[0], shape.m_aCorners[1], shape.m_aCorners[2],
                                       shape.m_aCorners[3]};
                drawn = SetRectangleSelection(corners, target, into);
                break;
            }
            case kEllipse:
                drawn = SetEllipseSelection(shape.m_ptCentre, shape.m_rA, shape.m_rB, shape.m_rAngle, target, into);
                break;
            case kPolygon:
            case kFreehand:
                drawn = SetPolygonSelection(*shape.m_pPoints, target, into);
                break;
            case kMagicWand:
                // The wand answers with a status, not with 1 or 0 for what is left, so it goes
                // straight to failure; CombineTemporary later finds out whether anything is
                // selected.
                failure = SetMagicWandSelection(shape.m_ptSeed, target);
                break;
            default:
                break;
            }
        }
        // The shapes answer 1 or 0 for what they left; anything else is a
        // failure of theirs.
        if (!failure && drawn != 0 && drawn != 1)
            failure = drawn;
        if (!failure)
        {
            // The blur comes before the combining, so it softens the new shape alone and not the
            // edges already in the mask. The shape's own answer is set aside here, since what is
            // left selected depends on the mask too.
            if (useTemporary)
            {
                if (feathered)
                    (void)CBlur::GaussianBlur(*tempNav, kFeatherRadius * m_rFeather); // 0: left sharp
                selected = CombineTemporary(canvas, *tempNav, maskNav);
            }
            else
                selected = drawn;
        }
    }
    (void)maskNav.Unlock();
    if (failure)
    {
        (void)canvas.EndProtect();
        return failure;
    }
    canvas.SetHasSelectionMask(selected ? 1 : 0);
    CVTLBackdropFace* backdrop = canvas.Backdrop();
    if (backdrop)
        backdrop->m_fSelectionShown = 1;
    // Built while the undo record is still open; EndProtect runs even if this fails, and the edge
    // map's error is the one reported first.
    const long rebuilt = CSelectionUtils::BuildEdgeMap(&canvas, backdrop);
    const long closed = canvas.EndProtect();
    return rebuilt ? rebuilt : closed;
}

// Merges the temporary image into the mask over the area both share and returns 1 if a pixel there
// remains selected, else 0. The low byte of each mask pixel is carried over untouched.
long CSelectionTool::CombineTemporary(CCanvas& canvas, CImNav16& temporary, CImNav16& mask)
{
    const int32_t w = std::min(mask.m_nWidth, temporary.m_nWidth);
    const int32_t h = std::min(mask.m_nHeight, temporary.m_nHeight);
    // Rounded up so that a partial block at the edge has its own flag: a width of 100 gives (100 +
    // 15) / 16 = 7 blocks.
    const int32_t blocksAcross = (mask.m_nWidth + kApplyBlock - 1) / kApplyBlock;
    std::vector<uint8_t> kept(size_t(blocksAcross) * size_t((mask.m_nHeight + kApplyBlock - 1) / kApplyBlock), 0);
    long selected = 0;
    for (int32_t y = 0; y < h; ++y)
    {
        const uint16_t* coverage = temporary.Row(y);
        uint16_t* row = mask.Row(y);
        for (int32_t x = 0; x < w; ++x)
        {
            // The mask's high byte holds the selected amount, while ApplyAdditionMode works on the
            // inverse, where 255 is unselected. A result of 55 for the mask pixel 0x0012 stores
            // 255 - 55 = 200, giving 0xC812.
            const long combined = ApplyAdditionMode(coverage[x] >> 8, 255 - (row[x] >> 8));
            const uint16_t value = uint16_t(((255 - combined) << 8) | (row[x] & 0x00FF));
            // Tested before unchanged pixels are skipped, or a selection that stays exactly as it
            // was would be reported as empty.
            if (combined != 255)
                selected = 1;
            if (value == row[x])
                continue;
            uint8_t& block = kept[size_t(y / kApplyBlock) * size_t(blocksAcross) + size_t(x / kApplyBlock)];
            if (!block)
            {
                // The block is saved once, before its first pixel is written; later the undo would
                // hold changed pixels. Pixel (37, 20) saves the block from (32, 16) to (48, 32).
                const int32_t bx = x / kApplyBlock * kApplyBlock, by = y / kApplyBlock * kApplyBlock;
                (void)canvas.ProtectArea(nullptr, gCRect(bx, by, bx + kApplyBlock, by + kApplyBlock)); // unsaved: still changes
                block = 1;
            }
            row[x] = value;
        }
    }
    return selected;
}

// --- Script playback ---

CCanvas* CSelectionTool::ScriptCanvas()
{
    CCanvas* canvas = nullptr;
    (void)GetBackboneData(msgGetCanvas, this, int64_t(reinterpret_cast<intptr_t>(&canvas))); // unanswered: none
    return canvas;
}

// Replays a rectangle: the corners are taken as canvas coordinates, without Translate, and copied.
// Returns 6 without a canvas or corners.
long CSelectionTool::ScriptDoSelectionRectangle(gCRPoint* corners, long mode)
{
    CCanvas* canvas = ScriptCanvas();
    if (!canvas || !corners)
        return 6;
    SShape shape;
    shape.m_nKind = kRectangle;
    for (int i = 0; i < 4; ++i)
        shape.m_aCorners[i] = corners[i];
    return ApplyShape(*canvas, shape, mode);
}

// Axes and angle pass through as given; the ordering and wrapping done in SetSelection are not
// repeated here.
long CSelectionTool::ScriptDoSelectionEllipse(const gCRPoint& centre, float a, float b, float angle, long mode)
{
    CCanvas* canvas = ScriptCanvas();
    if (!canvas)
        return 6;
    SShape shape;
    shape.m_nKind = kEllipse;
    shape.m_ptCentre = centre;
    shape.m_rA = a;
    shape.m_rB = b;
    shape.m_rAngle = angle;
    return ApplyShape(*canvas, shape, mode);
}

// Serves freehand outlines as well, since ApplyShape draws both kinds the same way. The caller's
// array is borrowed for the length of the call.
long CSelectionTool::ScriptDoSelectionPolygon(gCArray<gCRPoint>& points, long mode)
{
    CCanvas* canvas = ScriptCanvas();
    if (!canvas)
        return 6;
    SShape shape;
    shape.m_nKind = kPolygon;
    shape.m_pPoints = &points;
    return ApplyShape(*canvas, shape, mode);
}

long CSelectionTool::ScriptDoSelectionWand(const gCRPoint& seed, long mode)
{
    CCanvas* canvas = ScriptCanvas();
    if (!canvas)
        return 6;
    SShape shape;
    shape.m_nKind = kMagicWand;
    shape.m_ptSeed = seed;
    return ApplyShape(*canvas, shape, mode);
}
