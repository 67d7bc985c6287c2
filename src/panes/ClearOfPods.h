#pragma once
#include <optional>
#include <vector>

#include "gCRect.h"

class CCanvas;

// Where something new first appears in the painting's window (a pane, a
// stencil, a reference panel): inside the part of the window the painting
// shows in and clear of the pods along its edges, as near the place it
// asked for as that allows. Rectangles are in the main backdrop's
// coordinates (the window's client area, below its menu bar) unless they
// say they are a window's.
namespace clearofpods
{
// The nearest place (the least straight move) for a rectangle of the
// wanted one's size that lies inside `area` and overlaps none of `avoid`
// (touching is no overlap); none when there is no such place.
std::optional<gCRect> NearestClearPlace(const gCRect& wanted, const gCRect& area,
                                        const std::vector<gCRect>& avoid);
// The rectangle moved inside the area, or centred on it along a side on
// which it is the larger.
gCRect PushInside(const gCRect& rect, const gCRect& area);
// The canvas the backbone answers with; null without one.
CCanvas* CurrentCanvas();
// The part of the main backdrop the painting shows in: the painting as the
// canvas draws it (zoomed, turned), within its view. The whole backdrop
// without a canvas in it; empty without a main backdrop.
gCRect VisibleCanvasArea(const CCanvas* canvas);
// The wanted rectangle's first place: the nearest clear place inside the
// visible canvas area; else inside the whole backdrop; else the wanted one
// pushed inside the visible canvas area. The pods are the pod manager's.
gCRect PlaceClearOfPods(const gCRect& wanted, const CCanvas* canvas);
// The same for a window's client rectangle on the desktop.
gCRect PlaceWindowClearOfPods(const gCRect& client);
} // namespace clearofpods
