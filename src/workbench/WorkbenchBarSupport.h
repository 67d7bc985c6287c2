#pragma once
#include <string>

#include "gCString.h"

// What the workbench bar's files share.
namespace workbenchbar
{
// A bar along the left or right side (edges 3 and 4) runs down the window.
inline bool Vertical(long edge)
{
    return edge == 3 || edge == 4;
}

// A number as the bar shows it, locale-free.
inline gCString Decimal(long value)
{
    gCString s;
    for (char c : std::to_string(value))
        s += char16_t(c);
    return s;
}

// User word 0 of the swatch container: it stands for no toolbox object.
constexpr uint32_t kContainerWord = 0xFFFFFFFFu;
} // namespace workbenchbar
