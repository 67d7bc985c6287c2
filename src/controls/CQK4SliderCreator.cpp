/*
 * Stores the constructor's arguments in a slider's setup record, narrowed to 32-bit fields; bounds
 * are taken unchecked, since CQK4Slider::LocalSetup puts them in order.
 */
#include "CQK4SliderCreator.h"

CQK4SliderCreator::CQK4SliderCreator(long unitStringID, long percent, long wholeNumbers,
                                     float minimum, float maximum, long liveUpdate)
    : m_nUnitStringID(int32_t(unitStringID)), m_fPercent(int32_t(percent)),
      m_fWholeNumbers(int32_t(wholeNumbers)), m_rMinimum(minimum), m_rMaximum(maximum),
      m_fLiveUpdate(int32_t(liveUpdate))
{
}

CQK4SliderCreator::~CQK4SliderCreator() = default;
