#pragma once
#include <utility>

#include "gCBaseObject.h"
#include "gCString.h"

class CImage;

// The description of a tool preset to make: what the add-preset dialog
// fills and hands to the preset manager and to the toolbox's preset object.
// The icon stays the caller's.
class CQK4CreatePresetData : public gCBaseObject
{
public:
    CQK4CreatePresetData(gCString name, gCString category, CImage* icon, long applySize, long applyColour)
        : m_csName(std::move(name)), m_csCategory(std::move(category)), m_pIcon(icon),
          m_fApplySize(applySize ? 1 : 0), m_fApplyColour(applyColour ? 1 : 0)
    {
    }

    gCString m_csName;
    gCString m_csCategory;
    CImage* m_pIcon = nullptr;
    int32_t m_fApplySize = 0;
    int32_t m_fApplyColour = 0;
};
