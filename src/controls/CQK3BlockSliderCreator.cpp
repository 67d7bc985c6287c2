/*
 * Gives the slider's setup record its constructor, which narrows the long arguments to 32-bit
 * fields and leaves both strings empty.
 */
#include "CQK3BlockSliderCreator.h"

CQK3BlockSliderCreator::CQK3BlockSliderCreator(long unitsID, long percent, long wholeNumbers, float minimum,
                                               float maximum, long live)
    : m_nUnitsID(int32_t(unitsID)), m_fPercent(int32_t(percent)), m_fWholeNumbers(int32_t(wholeNumbers)),
      m_rMinimum(minimum), m_rMaximum(maximum), m_fLive(int32_t(live))
{
}

CQK3BlockSliderCreator::~CQK3BlockSliderCreator() = default;
