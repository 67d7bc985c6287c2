#pragma once
// What the stencil manager's files share: addresses carried in message
// values, and where the canvas widget lies in the view.
#include <cstdint>

#include "CCanvas.h"
#include "gCPoint.h"

namespace frisket
{
inline int64_t AddressOf(const void* p)
{
    return int64_t(reinterpret_cast<intptr_t>(p));
}

template <class T> T* At(int64_t value)
{
    return reinterpret_cast<T*>(static_cast<intptr_t>(value));
}

// The canvas widget's top-left corner in the view (backdrop) coordinates.
inline gCPoint CanvasWidgetOrigin(const CCanvas& canvas)
{
    gCPoint origin(0, 0);
    if (canvas.m_pCanvasWidget)
        canvas.m_pCanvasWidget->LocalToBackdrop(origin);
    return origin;
}
} // namespace frisket
