#pragma once

#include <cstdint>

#include "gCBaseObject.h"
#include "gCString.h"

// What a pane tells a block slider when it binds it: how the value is shown
// (as a percentage, in whole numbers, over which range, with which units
// and label) and whether drag steps are reported at once. Filled by the
// caller and copied by the slider at setup; the strings are set directly
// after construction.
class CQK3BlockSliderCreator : public gCBaseObject
{
public:
    explicit CQK3BlockSliderCreator(long unitsID = -1, long percent = 1, long wholeNumbers = 1, float minimum = 0.0f,
                                    float maximum = 1.0f, long live = 1);
    virtual ~CQK3BlockSliderCreator();
    // Copies every field, the strings as copies of their own.
    CQK3BlockSliderCreator(const CQK3BlockSliderCreator&) = default;
    CQK3BlockSliderCreator& operator=(const CQK3BlockSliderCreator&) = default;

    // A string id whose third '|'-separated field is the units; -1 none.
    int32_t m_nUnitsID = -1;
    // Shown as 0 to 100 whatever the range, with the percent sign.
    int32_t m_fPercent = 1;
    // No decimals shown, and typed entry takes whole numbers only; else one
    // decimal.
    int32_t m_fWholeNumbers = 1;
    // The shown values at 0 and 1 (without percent).
    float m_rMinimum = 0.0f;
    float m_rMaximum = 1.0f;
    // Empty: the string whose id is the control's id.
    gCString m_csLabel;
    // Empty: the units id decides.
    gCString m_csUnits;
    // Every drag step is reported; else one report at the release.
    int32_t m_fLive = 1;
};
