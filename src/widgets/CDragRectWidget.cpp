/*
 * Invalidates in the parent just the areas that the old and new rectangles do not share, which
 * requires the widget to hold its new rectangle before the call.
 */
#include "CDragRectWidget.h"

#include <algorithm>

CDragRectWidget::~CDragRectWidget() = default;

long CDragRectWidget::PassChangeCoverageToParent(const gCRect& rect, long redraw)
{
    CWidget* parent = Parent();
    if (!parent)
        return 0;
    const gCRect& now = ClientRect();
    // At equal heights, an old span of 0 to 100 and a new one of 10 to 110 share 10 to 100,
    // leaving strips 0 to 10 and 100 to 110.
    const gCRect common(std::max(rect.left, now.left), std::max(rect.top, now.top), std::min(rect.right, now.right),
                        std::min(rect.bottom, now.bottom));
    for (const gCRect& side : {rect, now})
    {
        gCRect strips[4];
        const long n = gCRect::Difference(side, common, strips);
        for (long k = 0; k < n; ++k)
        {
            // Nothing of it shows outside the parent.
            const gCRect strip = strips[k].Intersection(gCRect(0, 0, parent->Width(), parent->Height()));
            if (!strip.IsEmpty())
                (void)parent->PassInvalidatedAreaToParent(strip, 0); // each strip goes up on its own
        }
    }
    return redraw ? parent->PassRedraw() : 0;
}
