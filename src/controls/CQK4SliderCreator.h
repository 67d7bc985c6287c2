#pragma once

#include <cstdint>

#include "gCBaseObject.h"
#include "gCString.h"

// What a pane tells a slider when it binds it: the range and how the value
// is shown (as a percentage, in whole numbers, with which unit and title),
// whether drag steps are reported at once, and whether the bar grows from
// the middle. Filled by the caller and copied by the slider at setup, so a
// temporary may go right after; the strings and the centred flag are set
// directly after construction.
class CQK4SliderCreator : public gCBaseObject
{
public:
    explicit CQK4SliderCreator(long unitStringID = -1, long percent = 1, long wholeNumbers = 1,
                               float minimum = 0.0f, float maximum = 1.0f, long liveUpdate = 1);
    virtual ~CQK4SliderCreator();
    // Copies every field, the strings as copies of their own.
    CQK4SliderCreator(const CQK4SliderCreator&) = default;
    CQK4SliderCreator& operator=(const CQK4SliderCreator&) = default;

    // A string id whose third '|'-separated field is the unit; -1 none.
    int32_t m_nUnitStringID = -1;
    // The shown value is the mapped value times 100, with the percent unit.
    int32_t m_fPercent = 1;
    // No decimals shown, and typed entry takes whole numbers only; else one
    // decimal.
    int32_t m_fWholeNumbers = 1;
    // The shown values at 0 and 1.
    float m_rMinimum = 0.0f;
    float m_rMaximum = 1.0f;
    // Empty: the string whose id is the control's id.
    gCString m_csTitle;
    // Used when no unit string id is given. "_": no unit.
    gCString m_csUnit;
    // Every drag step is reported as a set value; else as a changing value
    // with one set value at the release.
    int32_t m_fLiveUpdate = 1;
    // The bar grows from the middle of the track towards the value.
    int32_t m_fCentredBar = 0;
};
