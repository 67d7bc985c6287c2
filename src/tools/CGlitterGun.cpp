/*
 * Sprays flakes of glitter over an oval around the stylus, one batch per stroke segment.
 * StrokeMain fills an SSpray, lets SprayArea place the oval, then calls Attempt a number of times
 * set by density and area. Attempt draws a random place, accepts or rejects it, rests the flake on
 * the paint through CornerHeights and FlakePlane, picks its colour and has PaintFlake write the
 * cells; MarkDirty then reports what was touched. The segment values from
 * CalcInputEffectsBeforeStrokeSegment have to be set first, and the order of the random draws
 * decides the pattern.
 */
#include "CGlitterGun.h"

#include <algorithm>
#include <cmath>
#include <mutex>

#include "CCanvas.h"
#include "CColourSpace.h"
#include "CImNav16.h"
#include "CImNav8.h"
#include "CLayer.h"
#include "CLayerNavs.h"
#include "CPaintCellMap.h"
#include "CPaintCellNav.h"
#include "CQK3ProjectIOFace.h"
#include "CToolProperty.h"
#include "HeadToolMaths.h"
#include "PaperGrain.h"
#include "SelectionRule.h"
#include "gCMaths.h"

using namespace HeadTool;

// Named, so that its helpers never meet another file's in a unity build.
namespace glittergun
{
constexpr float kTwoPi = 6.2831855f;

constexpr CToolBase::CStylusInputEffect kPressureEffects[] = {{CToolBase::kSettingWeight, 1.0f},
                                                              {CToolBase::kSettingSize, 0.0f},
                                                              {CGlitterGun::kSettingFlakeSize, 0.0f},
                                                              {CGlitterGun::kSettingColourVariation, 0.0f}};
constexpr CToolBase::CStylusInputEffect kWheelEffects[] = {{CToolBase::kSettingWeight, 0.0f},
                                                           {CToolBase::kSettingSize, 1.0f},
                                                           {CGlitterGun::kSettingFlakeSize, 0.0f},
                                                           {CGlitterGun::kSettingColourVariation, 0.0f}};

int32_t RoundInt(float v)
{
    return int32_t(Nint(v));
}

// An integer lerp of a toward b by t / 256 (t 0 to 257).
int64_t Lerp(int64_t a, int64_t b, int64_t t)
{
    // Two branches keep the numerator from going negative, so the division rounds alike in both
    // directions: 100 to 200 at t 128 moves by 12927 / 256 = 50, and so does 200 to 100.
    return b >= a ? a + ((b - a) * t + 127) / 256 : a - ((a - b) * t + 127) / 256;
}

// One edge factor of a square flake.
float EdgeFactor(float u, float r)
{
    if (u <= -r || u >= r)
        return 0.0f;
    // The factor falls in a straight line over the outermost unit: at r 3 and u 2.25 it is 0.75.
    if (u < -r + 1.0f)
        return r + u;
    if (u > r - 1.0f)
        return r - u;
    return 1.0f;
}

// The coverage (0 to 1) of a flake of radius r at flake coordinates (U, W):
// false where the flake does not reach.
bool FlakeCoverage(int32_t shape, float U, float W, float r, float& alpha)
{
    if (shape == CGlitterGun::kSquare)
    {
        if (W <= -r || W >= r)
            return false;
        // Rounded to steps of 1/255, so a corner cell with both factors at 0.5 gets 64 / 255, and
        // one that rounds to 0 counts as not reached.
        const long a = Nint(255.0f * EdgeFactor(U, r) * EdgeFactor(W, r));
        alpha = float(a) / 255.0f;
        return a > 0;
    }
    const float d2 = U * U + W * W;
    if (d2 >= r * r)
        return false;
    // Full inside r - 1, then the distance left to the rim: at r 3, a cell 2.5 from the centre
    // gets 0.5.
    alpha = d2 < (r - 1.0f) * (r - 1.0f) ? 1.0f : std::min(1.0f, std::max(0.0f, r - std::sqrt(d2)));
    return true;
}

// The height of a flat flake's plane at flake coordinates (U, W), from its
// corners' heights.
int64_t PlaneHeight(const int64_t (&H)[4], float U, float W, float r)
{
    const int64_t tu = Nint((U / r + 1.0f) * 127.5f), tv = Nint((W / r + 1.0f) * 127.5f);
    // The corners run round the flake, 0 and 1 along W = -r, then 2 and 3 back along W = r. That
    // is why the second edge goes from H[3] to H[2].
    return Lerp(Lerp(H[0], H[1], tu), Lerp(H[3], H[2], tu), tv);
}

// One cell of a flake at coverage a (0 to 255): the colour laid with full
// gloss, the wet flag cleared, and the height moved by the weight of the
// coverage (of the kept alpha under preserved transparency) through
// height(w), w 0 to 257.
template <class Spray, class Height> void LayCell(CPaintCell& cell, CPixel colour, int32_t a, const Spray& spray, Height height)
{
    // Read before the blend, which may change the alpha that preserved transparency has to put
    // back.
    const uint32_t keptAlpha = cell.m_pxColour.A();
    cell.GammaAlphaBlend(AlphaScaled(colour, uint32_t(a + 1)), 255, spray.metal, CToolBase::GammaTable());
    int64_t weight = a;
    if (spray.preserve)
    {
        cell.m_pxColour.SetAlpha(keptAlpha);
        weight = (int64_t(a + 1) * keptAlpha) / 256;
    }
    cell.m_nShine &= 0xFE;
    // The factor is a little over 1.0078, so a weight of 255 becomes exactly 256. At 256 the
    // height lerp lands on its target instead of just short of it.
    cell.m_nHeight = Saturated16(height((weight * 4227199) / 4194304));
}

// A noise argument computed in 32-bit words, wrapping as they do.
int32_t Wrapped(int64_t a, int64_t b)
{
    // The product is taken unsigned, where overflow is well defined: 65535 * 200000 is 13107000000
    // and keeps 222098112 as its low 32 bits.
    return int32_t(uint32_t(uint64_t(a) * uint64_t(b)));
}
} // namespace glittergun

// What a spray shares with its flakes.
struct CGlitterGun::SSpray
{
    // The width and height are the smaller of document and cell map. The point (px, py) is the
    // stylus, h half the tool's pixel size, T the mean tilt altitude, c and s the turn of the
    // oval, r the flake radius. The box left to bottom is the oval's own, while work is that box
    // widened for flakes and clipped to the canvas.
    CPaintCellMap* map = nullptr;
    CCanvas* canvas = nullptr;
    int32_t width = 0, height = 0;
    float px = 0.0f, py = 0.0f, h = 1.0f, T = 1.0f, c = 1.0f, s = 0.0f, r = 1.6f;
    int32_t left = 0, top = 0, right = 0, bottom = 0;
    gCRect work;
    int32_t metal = 0;
    bool preserve = false;
    const CImNav8* paper = nullptr;
    int32_t gs = 0;
    const CPaperGrain* grain = nullptr;
    // Where the flakes painted, right and bottom exclusive; empty at first.
    gCRect result{0, 0, 0, 0};
    bool any = false;
};

// One flake: where it lies, its turn and the heights of its corners.
struct CGlitterGun::SFlake
{
    // The corners in cx, cy and H share one order round the flake. P is the largest paper term
    // under a corner, never below 0.
    float X = 0.0f, Y = 0.0f, sine = 0.0f, cosine = 1.0f;
    int32_t cx[4] = {}, cy[4] = {};
    int64_t H[4] = {};
    int64_t P = 0;
    gCRect box;
};

CGlitterGun::CGlitterGun()
{
    m_nType = kGlitterTube;
}

void CGlitterGun::ResetTool()
{
    m_rReserved = 0.0f;
    m_rFlakeSize = 0.25f;
    m_rColourVariation = 0.0f;
    m_nFlakeShape = kSquare;
    CToolBase::ResetTool();
}

void CGlitterGun::SetupInputEffects()
{
    // Fixed lists of four entries.
    (void)SetSettingAffectedByInput(kInputPressure, glittergun::kPressureEffects, 4);
    (void)SetSettingAffectedByInput(kInputWheel, glittergun::kWheelEffects, 4);
    (void)SetSettingAffectedByInput(kInputRotation, nullptr, 0);
    (void)SetSettingAffectedByInput(kInputTilt, nullptr, 0);
}

void CGlitterGun::CalcInputEffectsBeforeStrokeSegment()
{
    m_rSegDensity = ToolWeight();
    m_rSegFlakeSize = m_rFlakeSize;
    m_rSegColourVariation = m_rColourVariation;
    const float p = Clamp01((m_segEnd.m_Point.m_rPressure + m_segStart.m_Point.m_rPressure) / 2.0f);
    m_rSegFlakeSize *= InputTerm(InputEffect(kInputPressure, kSettingFlakeSize), p);
    m_rSegDensity *= InputTerm(InputEffect(kInputPressure, kSettingWeight), p);
    m_rSegColourVariation *= InputTerm(InputEffect(kInputPressure, kSettingColourVariation), p);
}

float CGlitterGun::ToolPixelSize(const CTabletPoint& point)
{
    const float p = Clamp01(point.m_rPressure);
    const float s = ToolSize() * InputTerm(InputEffect(kInputPressure, kSettingSize), p);
    const float lo = SizeLowLimit(), hi = SizeHighLimit();
    // Pressure takes the size from 60 to 100 percent along a quarter circle: p 0 gives 30 / 50, p
    // 0.6 gives 34 / 50 and p 1 gives 50 / 50. The clamp above keeps the root's argument from
    // going negative.
    return lo + (hi - lo) * s * (30.0f + 20.0f * (1.0f - std::sqrt(1.0f - p * p))) / 50.0f;
}

float CGlitterGun::CursorRotation(const CTabletPoint& point)
{
    const gCRPoint& n = m_segEnd.m_ptNormal;
    // Angles here are in turns. The arctangent gives -0.5 to 0.5, so the sum runs from 0.25 to
    // 1.25 and one subtraction is enough to wrap it.
    float a = std::atan2(-n.x, n.y) / glittergun::kTwoPi + 0.75f;
    if (a > 1.0f)
        a -= 1.0f;
    if (point.m_rTiltAltitude > 0.95f)
        a += m_fReversed ? 0.75f : 0.25f;
    const CCanvas* canvas = StrokeCanvas();
    float r = std::fmod((1.5f - a - (canvas ? canvas->m_rRotation : 0.0f)) * glittergun::kTwoPi, glittergun::kTwoPi);
    if (r < 0.0f)
        r += glittergun::kTwoPi;
    // Adding a full turn to a tiny negative remainder can round to the full turn itself, so that
    // case answers 0 and the result stays below it.
    return r < glittergun::kTwoPi ? r : 0.0f;
}

long CGlitterGun::StrokeStart(CLayerNavs*, gCRect& area)
{
    area = gCRect(0, 0, 0, 0);
    // No flake is laid yet; this is the point from which the first StrokeMain measures its step.
    m_ptLastDrawn = m_ptDrawn = gCRPoint(m_segEnd.m_Point.m_rX, m_segEnd.m_Point.m_rY);
    return 0;
}

long CGlitterGun::StrokeEnd(CLayerNavs*, gCRect& area)
{
    area = gCRect(0, 0, 0, 0);
    return 0;
}

void CGlitterGun::SprayArea(SSpray& spray)
{
    const CStrokePoint& e = m_segEnd.m_Point;
    const CStrokePoint& b = m_segStart.m_Point;
    CTabletPoint held = e;
    held.m_rPressure = Clamp01((e.m_rPressure + b.m_rPressure) / 2.0f);
    spray.h = ToolPixelSize(held) / 2.0f;
    spray.T = (e.m_rTiltAltitude + b.m_rTiltAltitude) / 2.0f;
    // An altitude of exactly 0 counts as upright. It also keeps the root of T, which divides h
    // below, away from 0.
    if (spray.T == 0.0f)
        spray.T = 1.0f;
    // Turned over before the direction is worked out, since an upright stylus adds half a turn
    // when reversed.
    if (e.m_fBreak)
        m_fReversed = !m_fReversed;
    float direction = e.m_rTiltDirection;
    if (spray.T > 0.95f)
    {
        // An upright stylus sprays along the stroke.
        direction = std::atan2(m_segEnd.m_ptTangent.y, m_segEnd.m_ptTangent.x) / glittergun::kTwoPi;
        if (m_fReversed)
            direction += 0.5f;
    }
    const float a = (1.5f - direction) * glittergun::kTwoPi;
    spray.c = std::cos(a);
    spray.s = std::sin(a);
    spray.px = e.m_rX;
    spray.py = e.m_rY;

    // The oval's box: it reaches further back than forwards under a tilt.
    const float h = spray.h, T = spray.T, rt = std::sqrt(T);
    // At T 1 this is a square of half side h. At T 0.25 it reaches 2 * h one way and 0.25 * h the
    // other.
    const float corners[4][2] = {{-h, -h / rt}, {h, -h / rt}, {h, T * h}, {-h, T * h}};
    float minX = 1e30f, maxX = -1e30f, minY = 1e30f, maxY = -1e30f;
    for (const auto& p : corners)
    {
        const float x = p[0] * spray.c + p[1] * spray.s, y = p[1] * spray.c - p[0] * spray.s;
        minX = std::min(minX, x);
        maxX = std::max(maxX, x);
        minY = std::min(minY, y);
        maxY = std::max(maxY, y);
    }
    spray.left = glittergun::RoundInt(spray.px + minX);
    spray.top = glittergun::RoundInt(spray.py + minY);
    spray.right = glittergun::RoundInt(spray.px + maxX);
    spray.bottom = glittergun::RoundInt(spray.py + maxY);
    spray.r = FlakeRadius();
    // A flake centred on the box's edge reaches out by its half diagonal, about 1.41 * r, when
    // turned by 45 degrees; the rest allows for rounding.
    const int32_t grow = glittergun::RoundInt(1.5f * spray.r + 3.0f);
    spray.work = gCRect(std::max(0, spray.left - grow), std::max(0, spray.top - grow),
                        std::min(spray.width, spray.right + grow), std::min(spray.height, spray.bottom + grow));
}

void CGlitterGun::MarkDirty(const SSpray& spray, gCRect& area)
{
    const gCRect rc(std::max(0, spray.result.left), std::max(0, spray.result.top),
                    std::min(spray.width, spray.result.right), std::min(spray.height, spray.result.bottom));
    // With nothing painted or no canvas, area keeps the empty rectangle StrokeMain gave it.
    if (!spray.any || rc.left >= rc.right || rc.top >= rc.bottom || !m_pCanvas)
        return;
    std::lock_guard<CMutex> lock(m_mutex);
    // The canvas takes inclusive ends while rc is exclusive at the right and bottom, hence the - 1
    // in these calls. The lock is held over all of them, so the extents change as one.
    for (int32_t y = rc.top; y < rc.bottom; ++y)
        m_pCanvas->AddRowExtent(y, rc.left, rc.right - 1);
    m_pCanvas->AddMinMaxX(rc.left, rc.right - 1);
    m_pCanvas->AddMinMaxY(rc.top, rc.bottom - 1);
    area = rc;
}

long CGlitterGun::StrokeMain(CLayerNavs* navs, gCRect& area)
{
    area = gCRect(0, 0, 0, 0);
    m_nLastAttempts = 0;
    m_ptDrawn = gCRPoint(m_segEnd.m_Point.m_rX, m_segEnd.m_Point.m_rY);
    m_rStepDistance = std::hypot(m_ptDrawn.x - m_ptLastDrawn.x, m_ptDrawn.y - m_ptLastDrawn.y);
    m_nSegmentKind = kSegmentBody;

    SSpray spray;
    spray.map = navs && navs->m_pLayerCells ? navs->m_pLayerCells->m_pMap : nullptr;
    spray.canvas = StrokeCanvas();
    spray.width = m_pCanvas ? m_pCanvas->DocumentWidth() : 0;
    spray.height = m_pCanvas ? m_pCanvas->DocumentHeight() : 0;
    if (spray.map)
    {
        spray.width = std::min(spray.width, spray.map->Width());
        spray.height = std::min(spray.height, spray.map->Height());
    }
    SprayArea(spray);
    long result = 2;
    // A map is found only through navs, so this test also covers navs being null. Without a canvas
    // the width and height are 0, which leaves the work area empty.
    if (spray.map && spray.work.left < spray.work.right && spray.work.top < spray.work.bottom)
    {
        // The attempts count over the box before it was widened and clipped.
        const float density = (m_rSegDensity * m_rSegDensity + 0.02f) / 50.0f;
        // At density 1 the factor is 0.0204, so a box of 100 by 100 gets 204 attempts; at density
        // 0 the 0.02 still leaves 4. Counting over the unclipped box keeps flakes from crowding
        // together where the oval hangs over the canvas edge.
        const long n = Nint(density * float(spray.right - spray.left) * float(spray.bottom - spray.top));
        spray.metal = glittergun::RoundInt(255.0f * CurrentMetallicity());
        spray.preserve = navs->m_pLayer && navs->m_pLayer->LayerPreserveTransparency();
        spray.paper = navs->m_pPaper && navs->m_pPaper->m_nWidth > 0 && navs->m_pPaper->m_nHeight > 0 ? navs->m_pPaper : nullptr;
        spray.gs = spray.paper ? navs->m_nPaperDepth : 0;
        const CPaperGrain grain(*navs, m_pCanvas);
        // The grain lives in this block only, so the pointer may be used by the attempts but not
        // by anything after the loop.
        spray.grain = &grain;
        for (long i = 0; i < n; ++i)
        {
            ++m_nLastAttempts;
            // The first failure ends the batch and becomes the result. The flakes laid before it
            // are still reported, and the drawn position still moves on.
            if (long r = Attempt(navs, spray))
            {
                result = r;
                break;
            }
        }
    }
    MarkDirty(spray, area);
    m_rStrokeLength += std::hypot(m_ptDrawn.x - m_ptLastDrawn.x, m_ptDrawn.y - m_ptLastDrawn.y);
    m_ptLastDrawn = m_ptDrawn;
    return result;
}

bool CGlitterGun::CornerHeights(CLayerNavs* navs, const SSpray& spray, SFlake& f)
{
    const float r = spray.r;
    const float local[4][2] = {{-r, -r}, {r, -r}, {r, r}, {-r, r}};
    int32_t minX = INT32_MAX, maxX = INT32_MIN, minY = INT32_MAX, maxY = INT32_MIN;
    for (int k = 0; k < 4; ++k)
    {
        // Turns the corner from flake to canvas coordinates; PaintFlake applies the inverse turn
        // to each cell.
        const float x = local[k][0] * f.cosine - local[k][1] * f.sine + f.X;
        const float y = local[k][0] * f.sine + local[k][1] * f.cosine + f.Y;
        f.cx[k] = glittergun::RoundInt(x);
        f.cy[k] = glittergun::RoundInt(y);
        minX = std::min(minX, f.cx[k]);
        maxX = std::max(maxX, f.cx[k]);
        minY = std::min(minY, f.cy[k]);
        maxY = std::max(maxY, f.cy[k]);
    }
    f.box = gCRect(minX, minY, maxX, maxY);
    CPaintCellNav cells(spray.map, nullptr);
    bool onCanvas[4] = {};
    f.P = 0;
    for (int k = 0; k < 4; ++k)
    {
        f.H[k] = 0;
        const int32_t x = f.cx[k], y = f.cy[k];
        // A corner off the canvas keeps height 0 and makes no random draw, so the number of draws
        // depends on where the flake lies.
        if (x < 0 || y < 0 || x >= spray.width || y >= spray.height)
            continue;
        onCanvas[k] = true;
        const float fr = DrawFraction();
        const CPaintCell* cell = cells.GetRandomCell(x, y);
        const int64_t under = cell ? cell->m_nHeight : 0;
        int64_t term = 0;
        if (spray.paper)
        {
            int32_t Gc = spray.grain->Value(spray.grain->PositionX(x), spray.grain->PositionY(y));
            // A negative depth turns the grain over and makes the term negative as well. With
            // depth 128 and grain 200 the term is 25600 >> 8 = 100.
            if (spray.gs < 0)
                Gc = 255 - Gc;
            term = (int64_t(spray.gs) * Gc) >> 8;
        }
        // The corner rests on the paint, a random lift that grows with r, and the paper beneath.
        // PaintFlake takes each cell's own paper term off again, so the flake lies flat across the
        // grain.
        f.H[k] = Nint(fr * r * 55.0f + float(under)) + term;
        f.P = std::max(f.P, term);
    }
    (void)navs;
    return FlakePlane(f.H, onCanvas, r, f.P);
}

bool CGlitterGun::FlakePlane(int64_t (&H)[4], const bool (&onCanvas)[4], float r, int64_t P)
{
    int highest = -1;
    for (int k = 0; k < 4; ++k)
        if (onCanvas[k] && (highest < 0 || H[k] > H[highest]))
            highest = k;
    // A flake none of whose corners lies on the canvas has nothing to rest
    // on, and one too tall for the 16-bit height is not laid.
    if (highest < 0 || H[highest] - P > 63535)
        return false;
    // The corners in one plane through the highest corner's diagonal, its
    // slope limited.
    const int m = highest;
    // A is the flake's height at its centre. Setting the other two corners to A - Q and A + Q
    // gives both diagonals the same middle, which puts all four in one plane, apart from rounding.
    const int64_t A = (H[m] + H[(m + 2) % 4]) / 2;
    const int j = (m + 3) % 4, k = (m + 1) % 4;
    const int64_t dj = H[j] - A, dk = H[k] - A, Q0 = Nint(1.4f * r) + 1;
    if (std::llabs(dk) < std::llabs(dj))
    {
        const int64_t Q = std::min(Q0, dj);
        H[k] = A - Q;
        H[j] = A + Q;
    }
    else
    {
        // With r 1.6, Q0 is 3. Heights 100, 95, 80, 90 give A = 90, dj = 0 and dk = 5, so Q is 3
        // and the corners become 100, 93, 80, 87.
        const int64_t Q = std::min(Q0, dk);
        H[j] = A - Q;
        H[k] = A + Q;
    }
    return true;
}

CPixel CGlitterGun::FlakeColour(const SFlake& f)
{
    CPixel colour = CurrentColour();
    CCanvas* canvas = StrokeCanvas();
    if (canvas && canvas->m_TracingManager.HasImage() && canvas->m_TracingManager.m_TracingDef.m_fAutoTrace)
    {
        gCRPoint centre(float((f.box.left + f.box.right) / 2), float((f.box.top + f.box.bottom) / 2));
        canvas->UnTranslate(centre);
        // UnTranslate answers in the canvas widget; the picture is asked
        // at a window point, which lies the widget's place further on.
        gCPoint origin(0, 0);
        if (CWidget* widget = canvas->CanvasWidget())
            widget->LocalToBackdrop(origin);
        centre = gCRPoint(float(Nint(centre.x) + origin.x), float(Nint(centre.y) + origin.y));
        const CPixel traced = canvas->m_TracingManager.GetCloneColourAtPoint(centre);
        // Where the tracing picture is fully transparent, the flake keeps the tool's current
        // colour.
        if (traced.A() != 0)
            colour = traced;
    }
    return colour;
}

long CGlitterGun::Attempt(CLayerNavs* navs, SSpray& spray)
{
    SFlake f;
    const uint32_t d1 = Draw16(), d2 = Draw16();
    // A draw of 0 lands on the first column and 65535 on the last one inside the box, its right
    // side being exclusive.
    f.X = float(spray.left) + float(d1) * float(spray.right - spray.left - 1) / 65535.0f;
    f.Y = float(spray.top) + float(d2) * float(spray.bottom - spray.top - 1) / 65535.0f;

    // Denser at the centre, pushed along the spray by the tilt.
    const float ox = (spray.px - f.X) * 100.0f / spray.h, oy = (spray.py - f.Y) * 100.0f / spray.h;
    // The offset in the oval's own axes, in hundredths of h, v along the spray and u across it. D
    // is then a squared distance: halfway out under an upright stylus it is 2500. The test below
    // both ends the oval and keeps D within the table.
    const float u = ox * spray.c - oy * spray.s, v = ox * spray.s + oy * spray.c;
    const long D = Nint(u * u + spray.T * v * v);
    if (D > 9999)
        return 0;
    const float g = m_rGaussLut[D];
    const float q = v / 200.0f;
    const float B = std::max(0.0f, (0.5f - q) * spray.T * spray.T + q);
    // With T 1, B is 0.5 and the chance is just g. With T 0.5, B at the centre is 0.125, so a g of
    // 0.5 drops to 0.125, while at v 100 B is 0.5 again and g stands. A B of 0 or less gives no
    // flake and is kept out of the division.
    const long theta = B > 0.0f ? std::max<long>(0, Nint(65535.0f * g / ((1.0f - g) * (1.0f / B - 2.0f) + 1.0f))) : 0;
    if (long(Draw16()) >= theta)
        return 0;

    const float phi = float(Draw16()) * glittergun::kTwoPi / 65535.0f;
    LutSinCos(phi, f.sine, f.cosine);
    if (!CornerHeights(navs, spray, f))
        return 0;

    CPixel colour = FlakeColour(f);
    // The colour variation's draws, and any the flake makes after them, are
    // taken back by exchanging the words saved here, once the flake is done.
    const uint32_t s1 = m_Random.GetFirst(), s2 = m_Random.GetSecond();
    {
        const float V = m_rSegColourVariation;
        float hue, lightness, saturation;
        CColourSpace::RGBtoHLS(float(colour.R()) / 255.0f, float(colour.G()) / 255.0f, float(colour.B()) / 255.0f,
                               hue, lightness, saturation);
        // V is at most a shift of half a turn either way when it is 1, so a single wrap is enough.
        // Hue goes round, while saturation and lightness stop at their ends. The three draws are
        // made even when V is 0.
        hue += (DrawFraction() - 0.5f) * V;
        if (hue < 0.0f)
            hue += 1.0f;
        else if (hue > 1.0f)
            hue -= 1.0f;
        // Centred on 0.3, so a larger part of the draws raises the saturation than lowers it.
        saturation = std::clamp(saturation + (DrawFraction() - 0.3f) * V * 1.4f, 0.0f, 1.0f);
        lightness = std::clamp(lightness + (DrawFraction() - 0.5f) * V, 0.0f, 1.0f);
        colour.SetHLS(hue, lightness, saturation);
    }
    long result = 0;
    f.box = gCRect(std::max(f.box.left, spray.work.left), std::max(f.box.top, spray.work.top),
                   std::min(f.box.right, spray.work.right), std::min(f.box.bottom, spray.work.bottom));
    if (f.box.left < f.box.right && f.box.top < f.box.bottom)
    {
        const gCRect grown(f.box.left - 6, f.box.top - 6, f.box.right + 6, f.box.bottom + 6);
        // The rectangle grows before any cell is written, so a flake that fails partway is still
        // marked dirty.
        if (!spray.any)
            spray.result = grown;
        else
            spray.result = gCRect(std::min(spray.result.left, grown.left), std::min(spray.result.top, grown.top),
                                  std::max(spray.result.right, grown.right),
                                  std::max(spray.result.bottom, grown.bottom));
        spray.any = true;
        if (spray.canvas)
            result = spray.canvas->ProtectArea(navs, grown);
        // ProtectArea has to succeed before the flake's cells are changed; its failure skips the
        // painting and goes up to StrokeMain.
        if (!result)
        {
            int32_t shape = m_nFlakeShape;
            // Resolved for this flake alone, to one of the values 0 to 3; m_nFlakeShape stays
            // mixed.
            if (shape == kMixed)
                shape = int32_t((m_Random.Next() >> 14) & 3u);
            result = PaintFlake(navs, spray, f, colour, shape);
        }
    }
    // The next attempt thus starts from the same state whether the shape drew more numbers or the
    // flake was clipped away.
    m_Random.SetWords(s2, s1);
    return result;
}

long CGlitterGun::PaintFlake(CLayerNavs* navs, const SSpray& spray, const SFlake& f, CPixel colour, int32_t shape)
{
    const float r = spray.r, r2 = r * r;
    const bool dome = shape == kBead || shape == kBlob;
    uint32_t c1 = 0, c2 = 0;
    if (shape == kBlob)
    {
        // Offsets into the noise, so that each blob gets an outline of its own.
        c2 = Draw16();
        c1 = Draw16();
    }
    CPaintCellNav cells(spray.map, nullptr);
    int64_t foot = 0;
    if (dome)
    {
        const CPaintCell* centre =
            cells.GetRandomCell((f.box.left + f.box.right) / 2, (f.box.top + f.box.bottom) / 2);
        const int64_t under = (centre ? centre->m_nHeight : 0) + f.P;
        // A dome sinks by 11 * r2 and rises by 15 * r2 at its centre, with the minimum keeping the
        // foot at 0 or above. At r 2 over height 100, without paper, the foot is 56 and the top
        // 116.
        foot = under - std::min<int64_t>(under, Nint(11.0f * r2));
    }
    const CImNav8* paper = spray.paper;
    for (int32_t y = f.box.top; y < f.box.bottom; ++y)
        for (int32_t x = f.box.left; x < f.box.right; ++x)
        {
            float dx = float(x) - f.X, dy = float(y) - f.Y;
            if (shape == kBlob)
            {
                const int64_t row = y - spray.work.top, column = x - spray.work.left;
                const long n1 = m_Random.Cloud16(glittergun::Wrapped(row + c2, 200000), glittergun::Wrapped(column + c1, 200000));
                const long n2 = m_Random.Cloud16(glittergun::Wrapped(row + c1, 200000), glittergun::Wrapped(column + c2, 200000));
                // 32786, not the middle 32768: blobs drift a little, as
                // strokes laid before show them.
                dy += float(32786 - n1) * 0.0002f;
                dx += float(32786 - n2) * 0.0002f;
            }
            const float U = dx * f.cosine + dy * f.sine, W = dy * f.cosine - dx * f.sine;
            float alpha = 0.0f;
            if (!glittergun::FlakeCoverage(shape, U, W, r, alpha))
                continue;
            // The paper repeats like a tile. The box was clipped to the work area, so x and y are
            // not negative and the remainders are valid indexes.
            const int32_t G = paper ? paper->Row(y % paper->m_nHeight)[x % paper->m_nWidth] : 0;
            // The grain turned over under a negative strength (not for the
            // square, which takes the grain as it is).
            const int32_t Gi = spray.gs < 0 && shape != kSquare ? 255 - G : G;
            const int64_t grainTerm = (int64_t(spray.gs) * Gi) >> 8;
            bool may = true;
            // An error ends the flake, while a cell outside the selection is merely skipped.
            if (long r0 = SelectionAllows(navs, m_mutex, x, y, may))
                return r0;
            if (!may)
                continue;
            cells.StartAt(x, y);
            CPaintCell* cell = cells.GetNext(0);
            if (!cell)
                return 5;
            const int64_t c = cell->m_nHeight, c0 = c - std::min<int64_t>(c, 40);
            if (!dome)
            {
                const int64_t target = std::clamp<int64_t>(glittergun::PlaneHeight(f.H, U, W, r) - grainTerm, 0, 65535);
                glittergun::LayCell(*cell, colour, int32_t(Nint(255.0f * alpha)), spray,
                        [&](int64_t w) { return glittergun::Lerp(c, target, w); });
                continue;
            }
            const int64_t hb = std::clamp<int64_t>(foot + Nint(15.0f * (r2 - (U * U + W * W))) - grainTerm, 0, 65535);
            // Never below the paint's base; over thick paint the dome fades in
            // over the 80 units above it.
            if (hb < c0)
                continue;
            // Over paint of height 100, c0 is 60. A dome height of 116 gives e = 56, so the
            // coverage is scaled by 0.7; one of 56 lies below c0 and is skipped above.
            const int64_t e = hb - c0;
            if (e < 80 && c > 40)
                alpha = alpha * float(e) / 80.0f;
            glittergun::LayCell(*cell, colour, int32_t(Nint(255.0f * alpha)), spray,
                    [&](int64_t w) { return c0 + (e * w + 127) / 256; });
        }
    cells.Unlock();
    return 0;
}

long CGlitterGun::SaveLocalToolData(gCStream& stream)
{
    CLocalBlockWriter w(stream);
    w.Real(m_rReserved);
    w.Real(m_rFlakeSize);
    w.Real(m_rColourVariation);
    if (w.Result())
        return w.Result();
    return stream.WriteInt32(m_nFlakeShape);
}

long CGlitterGun::LoadLocalToolData(gCStream& stream, long length)
{
    // Taken before the reads below move the stream; it marks where this tool's data ends.
    const int64_t end = stream.GetFilePos() + length;
    CLocalBlockReader r(stream, length);
    r.Real(m_rReserved);
    r.Real(m_rFlakeSize);
    r.Real(m_rColourVariation);
    m_rReserved = Clamp01(m_rReserved);
    m_rFlakeSize = Clamp01(m_rFlakeSize) * CQK3ProjectIOFace::m_rScriptLoadScale;
    m_rColourVariation = Clamp01(m_rColourVariation);
    if (long result = r.Result())
        return result;
    // The shape follows the three reals only if its four bytes fit in the block; shorter data
    // leaves the current shape as it is.
    if (stream.GetFilePos() + 4 <= end)
    {
        int32_t shape = 0;
        if (long result = stream.ReadInt32(shape))
            return result;
        m_nFlakeShape = std::clamp<int32_t>(shape, kSquare, kMixed);
    }
    return 0;
}

long CGlitterGun::GetPropertyList(gCArray<CToolProperty*>* list)
{
    if (!list)
        return 0;
    auto* shape = new CToolProperty(kSettingFlakeShape, CToolProperty::kTabs, 5, kShapeList, kShapeImages);
    if (long r = list->Add(shape))
    {
        // The list holds the property only once Add has succeeded, so on failure it is freed here.
        delete shape;
        return r;
    }
    static constexpr SSetting kSettings[] = {
        {CToolBase::kSettingWeight, CToolProperty::kSliderAlt},
        {kSettingFlakeSize, CToolProperty::kSliderAlt},
        {kSettingColourVariation, CToolProperty::kSliderAlt},
        {CToolBase::kSettingSize, CToolProperty::kSize},
    };
    return AppendProperties(list, kSettings, int(std::size(kSettings)));
}

long CGlitterGun::SetToolProperty(uint32_t id, float value)
{
    switch (id)
    {
    case kSettingWeight:
        SetToolWeight(value);
        break;
    case kSettingSize:
        SetToolSize(value);
        break;
    case kSettingFlakeShape:
        // Held to the five shapes, as the tool data's loader holds it: any
        // other value would pick a shape no flake has.
        m_nFlakeShape = std::isnan(value) ? kSquare : int32_t(std::clamp<long>(Nint(std::clamp(value, -1e6f, 1e6f)), kSquare, kMixed));
        break;
    case kSettingFlakeSize:
        m_rFlakeSize = value;
        break;
    case kSettingColourVariation:
        m_rColourVariation = value;
        break;
    default:
        break;
    }
    return 0;
}

float CGlitterGun::GetToolProperty(uint32_t id)
{
    switch (id)
    {
    case kSettingWeight:
        return ToolWeight();
    case kSettingSize:
        return ToolSize();
    case kSettingFlakeShape:
        return float(m_nFlakeShape);
    case kSettingFlakeSize:
        return m_rFlakeSize;
    case kSettingColourVariation:
        return m_rColourVariation;
    default:
        return 0.0f;
    }
}
