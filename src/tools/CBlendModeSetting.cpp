/*
 * Maps a rounded setting value to a mode by indexing the layer blend's translation table, and a
 * mode back to its index by linear search.
 */
#include "CBlendModeSetting.h"

#include <cmath>

#include "CLayerBlend.h"

bool CBlendModeSetting::ModeFromValue(float value, int32_t& mode)
{
    if (!(std::fabs(value) < float(kModeCount)))
        return false;
    const long index = std::lround(value);
    // 27.6 passes the first test but rounds to 28, one past the table.
    if (index < 0 || index >= kModeCount)
        return false;
    mode = CLayerBlend::m_anBlendModeTranslationTable[index].m_nMode;
    return true;
}

float CBlendModeSetting::ValueOfMode(int32_t mode)
{
    for (long i = 0; i < kModeCount; ++i)
    {
        if (CLayerBlend::m_anBlendModeTranslationTable[i].m_nMode == mode)
            return float(i);
    }
    return 0.0f;
}

int32_t CBlendModeSetting::FromStored(int32_t stored)
{
    return stored >= 0 && stored < kModeCount ? stored : 0;
}
