#pragma once
#include <cstdint>

#include "CToolBase.h"
#include "gCArray.h"

// What a recorded script keeps of a stroke's start: the press sample, the
// stylus's inverted end, the samples the smoothing holds, the last two
// samples and both segment records as they stood, and the random words;
// enough for playback to continue the tool's stroke state exactly where the
// recording began it. Large (two heads), so it is made on the heap for the
// one call. A header nobody filled says so: its press lies at -1e20 and its
// random words are all ones.
struct CStrokeHeaderInfo
{
    CStrokeHeaderInfo()
    {
        m_tpPress.m_rX = -1.0e20f;
        m_tpPress.m_rY = -1.0e20f;
        m_tpPress.m_rPressure = 1.0f;
    }
    CStrokeHeaderInfo(const CStrokeHeaderInfo&) = delete;
    CStrokeHeaderInfo& operator=(const CStrokeHeaderInfo&) = delete;

    CTabletPoint m_tpPress;
    int32_t m_nReserved = 0;
    int32_t m_fInverted = 0;
    CToolBase::CStrokePoint m_aWindow[3];
    // The samples the smoothing holds, oldest first.
    gCArray<CToolBase::CStrokePoint> m_aSmoothPoints;
    CToolBase::CStrokePoint m_ptLast;
    CToolBase::CStrokePoint m_ptPrev;
    CToolBase::CSegInterp m_segStart;
    CToolBase::CSegInterp m_segEnd;
    uint32_t m_nRandomZ = 0xFFFFFFFFu;
    uint32_t m_nRandomW = 0xFFFFFFFFu;
    CToolBase* m_pTool = nullptr;
};
