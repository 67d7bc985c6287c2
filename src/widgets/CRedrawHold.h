#pragma once
#include "CBackdrop.h"

// Holds a backdrop's redraws back for as long as it lives, however the
// change it guards ends; a null backdrop holds nothing.
class CRedrawHold
{
public:
    explicit CRedrawHold(CBackdrop* backdrop) : m_pBackdrop(backdrop)
    {
        if (m_pBackdrop)
            m_pBackdrop->SetRedrawPrevented(1);
    }
    ~CRedrawHold()
    {
        if (m_pBackdrop)
            m_pBackdrop->SetRedrawPrevented(0);
    }
    CRedrawHold(const CRedrawHold&) = delete;
    CRedrawHold& operator=(const CRedrawHold&) = delete;

private:
    CBackdrop* m_pBackdrop;
};
