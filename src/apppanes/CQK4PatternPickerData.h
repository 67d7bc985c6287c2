#pragma once
#include <cstdint>

#include "gCBaseObject.h"
#include "gCString.h"

class CImage;

// How a pattern picker is made: whether a press opens its menu (and which
// one), whether its preview is square, its titles and a picture to show at
// once.
class CQK4PatternPickerData : public gCBaseObject
{
public:
    CQK4PatternPickerData(int32_t menu = 0, int32_t kept = 0) : m_fMenu(menu), m_nKept(kept) {}
    CQK4PatternPickerData(const CQK4PatternPickerData& other) : gCBaseObject() { *this = other; }
    CQK4PatternPickerData& operator=(const CQK4PatternPickerData& other)
    {
        m_fMenu = other.m_fMenu;
        m_fAlternateMenu = other.m_fAlternateMenu;
        m_fSquare = other.m_fSquare;
        m_nKept = other.m_nKept;
        m_csFallbackTitle = other.m_csFallbackTitle;
        m_fReverseGradient = other.m_fReverseGradient;
        m_pInitialImage = other.m_pInitialImage;
        m_csTitle = other.m_csTitle;
        return *this;
    }

    // 1: a press opens the menu; 0: a press is told to the owner at once.
    int32_t m_fMenu = 0;
    // The pattern menu rather than the grain menu.
    int32_t m_fAlternateMenu = 0;
    int32_t m_fSquare = 0;
    int32_t m_nKept = 0;
    // Shown when the title is empty.
    gCString m_csFallbackTitle;
    // The background runs from grey at the top to white.
    int32_t m_fReverseGradient = 0;
    // Shown once at set-up; not owned.
    CImage* m_pInitialImage = nullptr;
    gCString m_csTitle;
};
