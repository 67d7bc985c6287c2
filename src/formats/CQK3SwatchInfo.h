#pragma once
#include <cstdint>

#include "CPixel.h"
#include "gCBaseObject.h"
#include "gCString.h"

// One colour swatch: its colour, its name ("%%" for none), an id that is
// unique for the run and never stored, and the set it belongs to (0 global,
// 1 the painting's). The swatch commands take it by address.
class CQK3SwatchInfo : public gCBaseObject
{
public:
    // White with no alpha: a swatch never given a colour.
    static constexpr uint32_t kNoColour = 0x00FFFFFFu;

    // An id of -1 takes the next of the run.
    explicit CQK3SwatchInfo(int32_t set = 0, int32_t uid = -1)
        : m_nUID(uid == -1 ? m_nNextSwatchUID++ : uid), m_nSet(set)
    {
    }

    CPixel m_pxColour{kNoColour};
    gCString m_csName{u"%%"};
    int32_t m_nUID;
    int32_t m_nSet;

    // Interface thread only.
    static inline int32_t m_nNextSwatchUID = 0;
};
