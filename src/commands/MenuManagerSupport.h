#pragma once
// What the menu manager's files share: the address of a request's value,
// the application's texts, the menu service and the layer requests.
#include <cstdint>

#include "CAppBase.h"
#include "CMenuService.h"
#include "gCString.h"
#include "gCStringTable.h"

namespace menusupport
{
template <class T> int64_t At(T* value)
{
    return int64_t(reinterpret_cast<intptr_t>(value));
}

inline gCString AppText(uint32_t id)
{
    const gCStringTable* strings = CAppBase::m_pApp ? CAppBase::m_pApp->GetStringTable() : nullptr;
    return strings ? strings->GetString(id, 0) : gCString();
}

inline CMenuService& Menus()
{
    return *CMenuService::Current();
}

// The layer's blend mode and bump blend mode, as the string ids of their
// names in the third field of the layer property record.
inline constexpr uint32_t kLayerBlendRequest = 0xFF00101B;
inline constexpr uint32_t kLayerBumpRequest = 0xFF00101C;
} // namespace menusupport
