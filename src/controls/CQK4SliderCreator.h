#pragma once

#include <cstdint>

#include "gCBaseObject.h"
#include "gCString.h"

// What a pane tells a slider when it binds it: the range and how the value
// is shown (as a percentage, in whole numbers, with which units and label),
// whether drag steps are reported at once, and whether the highlight grows
// from the middle. Filled by the caller and copied by the slider at setup;
// the strings and the centred flag are set directly after construction.
class CQK4SliderCreator : public gCBaseObject
{
public:
    explicit CQK4SliderCreator(long unitsID = -1, long percent = 1, long wholeNumbers = 1, float minimum = 0.0f,
                               float maximum = 1.0f, long live = 1);
    virtual ~CQK4SliderCreator();
    CQK4SliderCreator(const CQK4SliderCreator&) = default;
    CQK4SliderCreator& operator=(const CQK4SliderCreator&) = default;

    // A string id whose third '|'-separated field is the units; -1 none.
    int32_t m_nUnitsID = -1;
    // The shown value is the mapped value times 100, with the percent sign.
    int32_t m_fPercent = 1;
    // No decimals shown, and typed entry takes whole numbers only.
    int32_t m_fWholeNumbers = 1;
    float m_rMinimum = 0.0f;
    float m_rMaximum = 1.0f;
    // Empty: the string whose id is the control's id.
    gCString m_csLabel;
    // "_": no units; empty: the units id decides.
    gCString m_csUnits;
    // Every drag step is reported as a set value; else as a changing value
    // with one set value at the release.
    int32_t m_fLive = 1;
    // The highlight grows from the middle of the bar towards the grip.
    int32_t m_fCentred = 0;
};
