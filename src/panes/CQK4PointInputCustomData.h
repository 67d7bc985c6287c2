#pragma once
#include <cstdint>

#include "gCBaseObject.h"

// A keyed value the caller of the point input gets back with the answer,
// telling it which of its requests is being answered.
struct CQK4PointInputCustomData : public gCBaseObject
{
    CQK4PointInputCustomData() = default;
    CQK4PointInputCustomData(int32_t key, int64_t value) : m_nKey(key), m_nValue(value) {}

    int32_t m_nKey = 0;
    int64_t m_nValue = 0;
};
