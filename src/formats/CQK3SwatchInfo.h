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
        : m_nUID(uid == -1 ? NextUID() : uid), m_nSet(set)
    {
    }

    // The run's next id. Every swatch read from a file takes one, so a long
    // run may use up 32 bits: the ids then come round again instead of
    // overflowing, and never to -1, which asks for an id and names no swatch.
    static int32_t NextUID()
    {
        const int32_t uid = m_nNextSwatchUID;
        const uint32_t next = uint32_t(uid) + 1u;
        m_nNextSwatchUID = next == 0xFFFFFFFFu ? 0 : int32_t(next);
        return uid;
    }

    CPixel m_pxColour{kNoColour};
    gCString m_csName{u"%%"};
    int32_t m_nUID;
    int32_t m_nSet;

    // Interface thread only.
    static inline int32_t m_nNextSwatchUID = 0;
};
