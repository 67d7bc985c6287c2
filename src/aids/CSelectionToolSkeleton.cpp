// The selection tool's construction and its addition modes.
#include "CSelectionTool.h"

// Gives the tool the type number CSelectionUtils tests for, and blends new coverage a with
// existing coverage b, both 0 to 255.
CSelectionTool::CSelectionTool()
{
    m_nType = 4922;
}

CSelectionTool::~CSelectionTool() = default;

long CSelectionTool::ApplyAdditionMode(long a, long b) const
{
    switch (m_nAdditionMode)
    {
    case kReplace:
        return a;
    case kAdd:
        // With a and b both 128: 128 + 63 = 191.
        return b + a * (255 - b) / 255;
    case kSubtract:
        return b > a ? b - a : 0;
    case kDifference:
        return a > b ? a - b : b - a;
    case kIntersect:
        return a * b / 255;
    default:
        return 0;
    }
}
