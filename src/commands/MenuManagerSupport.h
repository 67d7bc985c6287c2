#pragma once
// What the menu manager's files share: the address of a request's value,
// the application's texts and the menu service.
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
} // namespace menusupport
