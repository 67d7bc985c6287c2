#pragma once
#include <cstdint>

#include "CAppBase.h"

// The movement keys as the key-down path delivers them to the text widgets,
// and the modifier state they read while handling a key or a press.
namespace textwidgets
{
constexpr uint32_t kKeyLeft = 0xFFFFFF00u;
constexpr uint32_t kKeyRight = 0xFFFFFF01u;
// Not kKeyUp and kKeyDown: the widgets' event kinds would hide those names.
constexpr uint32_t kArrowUp = 0xFFFFFF02u;
constexpr uint32_t kArrowDown = 0xFFFFFF03u;
constexpr uint32_t kKeyHome = 0xFFFFFF04u;
constexpr uint32_t kKeyEnd = 0xFFFFFF05u;
constexpr uint32_t kKeyPageUp = 0xFFFFFF06u;
constexpr uint32_t kKeyPageDown = 0xFFFFFF07u;

// False while no application is running, as in tests without one.
inline bool Shift()
{
    return CAppBase::m_pApp && CAppBase::m_pApp->IsShiftKeyDown();
}

inline bool Control()
{
    return CAppBase::m_pApp && CAppBase::m_pApp->IsCtrlKeyDown();
}
} // namespace textwidgets
