#pragma once
#include <cstdint>

#include "CToolBase.h"

// What a recorded script keeps of a stroke's start: the press sample, the
// stylus's inverted end, the smoothing window, the last two samples and both
// segment records as they stood, and the random words; enough for playback
// to continue the tool's stroke state exactly where the recording began it.
// Large (two heads), so it is made on the heap for the one call.
struct CStrokeHeaderInfo
{
    CTabletPoint m_tpPress;
    int32_t m_nReserved = 0;
    int32_t m_fInverted = 0;
    CToolBase::CStrokePoint m_aWindow[3];
    CToolBase::CStrokePoint m_ptLast;
    CToolBase::CStrokePoint m_ptPrev;
    CToolBase::CSegInterp m_segStart;
    CToolBase::CSegInterp m_segEnd;
    uint32_t m_nRandomZ = 0;
    uint32_t m_nRandomW = 0;
    CToolBase* m_pTool = nullptr;
};
