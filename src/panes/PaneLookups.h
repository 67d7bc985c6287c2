#pragma once
#include <cstdint>

#include "CAppBase.h"
#include "CBackdrop.h"
#include "CQK3UIManagerFace.h"
#include "CWindowBase.h"

// What the pods, their manager and the panel views look up the same way:
// the application's UI manager, the main window's backdrop, and the 64-bit
// value that carries an address.
namespace panelookup
{
inline CQK3UIManagerFace* UI()
{
    return CAppBase::m_pApp ? CAppBase::m_pApp->m_pUIManager : nullptr;
}

inline CBackdrop* MainBackdrop()
{
    CWindowBase* main = CAppBase::m_pMainWnd;
    return main ? dynamic_cast<CBackdrop*>(main->GetBackdrop()) : nullptr;
}

template <class T> int64_t At(T* object)
{
    return int64_t(reinterpret_cast<intptr_t>(object));
}

template <class T> T* Address(int64_t value)
{
    return reinterpret_cast<T*>(intptr_t(value));
}
} // namespace panelookup
