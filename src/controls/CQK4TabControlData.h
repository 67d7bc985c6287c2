#pragma once
#include <cstdint>

#include "CQK3TypeControlData.h"

// The tab control's record: the same two lists as the type control's, so
// that either record serves either control.
class CQK4TabControlData : public CQK3TypeControlData
{
public:
    using CQK3TypeControlData::CQK3TypeControlData;
};
