/*
 * Finds where a new rectangle goes so that it stays inside an area and off the pods.
 * PlaceWindowClearOfPods turns a desktop rectangle into main backdrop coordinates, hands it to
 * PlaceClearOfPods with the current canvas, and turns the result back. PlaceClearOfPods runs the
 * NearestClearPlace search over the visible canvas area and then over the whole window, and falls
 * back on PushInside. Nothing is kept between calls: canvas, backdrop and pod areas are looked up
 * afresh each time.
 */
#include "ClearOfPods.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

#include "CCanvas.h"
#include "CQK3PodManager.h"
#include "MessageIds.h"
#include "PaneLookups.h"
#include "gCCmdTarget.h"

namespace clearofpods
{
namespace
{
bool Overlap(const gCRect& a, const gCRect& b)
{
    // Strict comparisons, so that a place flush against a pod, which the search below proposes on
    // purpose, counts as clear.
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

gCRect Intersection(const gCRect& a, const gCRect& b)
{
    const gCRect r(std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
                   std::min(a.bottom, b.bottom));
    // Rectangles that don't meet give crossed sides here; callers get a plain empty rectangle
    // instead.
    return r.IsEmpty() ? gCRect() : r;
}

int32_t Inside(int32_t at, int32_t size, int32_t low, int32_t high)
{
    // std::clamp needs its low bound not above its high one, so a larger size is centred first:
    // 120 within 0 to 100 starts at -10 and sticks out by 10 at both ends.
    if (size > high - low)
        return low + (high - low - size) / 2;
    return std::clamp(at, low, high - size);
}

std::vector<gCRect> PodAreas()
{
    CQK3PodManager* pods = CQK3PodManager::Current();
    return pods ? pods->ShownPodAreas() : std::vector<gCRect>();
}
} // namespace

std::optional<gCRect> NearestClearPlace(const gCRect& wanted, const gCRect& area,
                                        const std::vector<gCRect>& avoid)
{
    const int32_t w = wanted.Width(), h = wanted.Height();
    if (w > area.Width() || h > area.Height())
        return std::nullopt;
    // The nearest place has each side where it was asked for or against an
    // edge: a rectangle free to move on along a side would be nearer.
    std::vector<int32_t> xs{wanted.left, area.left, area.right - w};
    std::vector<int32_t> ys{wanted.top, area.top, area.bottom - h};
    for (const gCRect& o : avoid)
    {
        // Flush against the right or the left side of the one to avoid; below, the same for its
        // bottom and top.
        xs.insert(xs.end(), {o.right, o.left - w});
        ys.insert(ys.end(), {o.bottom, o.top - h});
    }
    std::optional<gCRect> best;
    int64_t nearest = std::numeric_limits<int64_t>::max();
    // Wanted (10,10)-(60,40) in a 200 by 100 area with a pod at (0,0)-(30,100): x 10 and 0 overlap
    // the pod, 150 is clear at distance 140, and 30, the pod's right side, wins with 20.
    for (const int32_t x : xs)
        for (const int32_t y : ys)
        {
            const gCRect place(x, y, x + w, y + h);
            if (x < area.left || place.right > area.right || y < area.top ||
                place.bottom > area.bottom)
                continue;
            const int64_t dx = x - wanted.left, dy = y - wanted.top;
            // Of equally near places the first one tried stays. The cheap distance test spares the
            // overlap checks for places that cannot win.
            if (dx * dx + dy * dy >= nearest ||
                std::any_of(avoid.begin(), avoid.end(),
                            [&](const gCRect& o) { return Overlap(o, place); }))
                continue;
            nearest = dx * dx + dy * dy;
            best = place;
        }
    return best;
}

gCRect PushInside(const gCRect& rect, const gCRect& area)
{
    const int32_t x = Inside(rect.left, rect.Width(), area.left, area.right);
    const int32_t y = Inside(rect.top, rect.Height(), area.top, area.bottom);
    return gCRect(x, y, x + rect.Width(), y + rect.Height());
}

CCanvas* CurrentCanvas()
{
    CCanvas* canvas = nullptr;
    (void)gCCmdTarget::GetBackboneDataStatic(msgGetCanvas, nullptr,
                                             panelookup::At(&canvas)); // none: null
    return canvas;
}

gCRect VisibleCanvasArea(const CCanvas* canvas)
{
    CBackdrop* main = panelookup::MainBackdrop();
    const gCRect window = main ? gCRect(0, 0, main->Width(), main->Height()) : gCRect();
    CWidget* view = canvas ? canvas->CanvasWidget() : nullptr;
    if (!view || canvas->DocumentWidth() <= 0 || canvas->DocumentHeight() <= 0)
        return window;
    // The painting's corners where the canvas draws them in its view.
    float left = std::numeric_limits<float>::max(), top = left, right = -left, bottom = -left;
    const float w = float(canvas->DocumentWidth()), h = float(canvas->DocumentHeight());
    for (gCRPoint corner :
         {gCRPoint(0.0f, 0.0f), gCRPoint(w, 0.0f), gCRPoint(w, h), gCRPoint(0.0f, h)})
    {
        // Converts the copy in place. In a turned canvas each corner can be the outermost one, so
        // all four are measured.
        canvas->UnTranslate(corner);
        left = std::min(left, corner.x);
        top = std::min(top, corner.y);
        right = std::max(right, corner.x);
        bottom = std::max(bottom, corner.y);
    }
    // Rounded inwards, so that no partly covered pixel counts: 10.2 to 99.7 becomes 11 to 99.
    gCRect painting(int32_t(std::ceil(left)), int32_t(std::ceil(top)), int32_t(std::floor(right)),
                    int32_t(std::floor(bottom)));
    // Clipped while still in the view's own coordinates, where the view starts at 0,0.
    painting = Intersection(painting, gCRect(0, 0, view->Width(), view->Height()));
    view->LocalToBackdrop(painting);
    return main && view->Backdrop() == main ? Intersection(painting, window) : painting;
}

gCRect PlaceClearOfPods(const gCRect& wanted, const CCanvas* canvas)
{
    const gCRect visible = VisibleCanvasArea(canvas);
    // No main backdrop, or a painting wholly out of view: there is no area to fit into.
    if (visible.IsEmpty())
        return wanted;
    CBackdrop* main = panelookup::MainBackdrop();
    const gCRect window = main ? gCRect(0, 0, main->Width(), main->Height()) : visible;
    const std::vector<gCRect> pods = PodAreas();
    for (const gCRect& area : {visible, window})
        if (std::optional<gCRect> place = NearestClearPlace(wanted, area, pods))
            return *place;
    // The pods are ignored here, so the result may overlap them.
    return PushInside(wanted, visible);
}

gCRect PlaceWindowClearOfPods(const gCRect& client)
{
    CBackdrop* main = panelookup::MainBackdrop();
    if (!main)
        return client;
    gCRect rect = client;
    main->DesktopToLocal(rect);
    rect = PlaceClearOfPods(rect, CurrentCanvas());
    main->LocalToDesktop(rect);
    return rect;
}
} // namespace clearofpods
