#pragma once
#include <cstdint>

#include "gCBaseObject.h"

// A canvas highlight as the record controls hand it to the spotlight
// editor: its centre and radius (painting coordinates and units), its
// colour, whether the record controls filled it, the script state when the
// editor was asked for, and whether no highlight showed (a new one is to
// be placed).
class CQK3SpotlightData : public gCBaseObject
{
public:
    float m_rCentreX = 0.0f;
    float m_rCentreY = 0.0f;
    float m_rRadius = 0.0f;
    uint32_t m_pxColour = 0xFF000000u;
    int32_t m_fFilled = 0;
    int32_t m_nScriptState = -1;
    int32_t m_fNew = 0;
};
