#pragma once
#include <cstdint>

#include "CQK3ControlPane.h"
#include "CQK4PointInputCustomData.h"
#include "gCArray.h"

// The point input pane as the one who asked reads it once the answer has
// come (msgPointInput, with this face as the data): the keyed values it
// passed in, and the resolution and size units the user chose. The pane
// itself lives in a library above the command system's.
class CQK4PointInputFace : public CQK3ControlPane
{
public:
    // The first value of the key, else null.
    const CQK4PointInputCustomData* GetCustomData(long key) const;
    // The resolution chosen (pixels an inch); -1 without a measure.
    virtual float DPI() const = 0;
    // The size unit chosen (0 pixels, 1 inches, 2 millimetres,
    // 3 centimetres); -1 without a measure.
    virtual long SizeUnits() const = 0;

    gCArray<CQK4PointInputCustomData> m_aCustomData;
};
