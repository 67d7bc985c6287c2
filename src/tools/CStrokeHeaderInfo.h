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
//
// Playback reads a script's stroke header into one of these and then keeps
// the point the tool was last given in the press fields.
struct CStrokeHeaderInfo
{
    // A sample as a replayed stroke carries it: the reversed flag ("Rv:")
    // and the stylus's eraser end ("Iv:") beside the tablet sample.
    struct CStrokeRecord : CTabletPoint
    {
        int32_t m_fReversed = 0;
        int32_t m_fInverted = 0;
    };

    CStrokeHeaderInfo() { Reset(); }
    CStrokeHeaderInfo(const CStrokeHeaderInfo&) = delete;
    CStrokeHeaderInfo& operator=(const CStrokeHeaderInfo&) = delete;

    // Every field back to what a header nobody filled holds.
    void Reset()
    {
        m_tpPress = CTabletPoint();
        m_tpPress.m_rX = -1.0e20f;
        m_tpPress.m_rY = -1.0e20f;
        m_tpPress.m_rPressure = 1.0f;
        m_fReversed = 0;
        m_fInverted = 0;
        m_aSmoothPoints.RemoveAll();
        m_ptLast = CToolBase::CStrokePoint();
        m_ptPrev = CToolBase::CStrokePoint();
        for (CToolBase::CSegInterp* seg : {&m_segStart, &m_segEnd})
        {
            seg->m_Point = CToolBase::CStrokePoint();
            seg->m_ptLeft = seg->m_ptRight = seg->m_ptTangent = seg->m_ptNormal = gCRPoint(0.0f, 0.0f);
            seg->m_nPaperMin = seg->m_nPaperMax = 0;
        }
        m_nRandomZ = 0xFFFFFFFFu;
        m_nRandomW = 0xFFFFFFFFu;
        m_pTool = nullptr;
        m_fRecorded = 1;
    }

    // The press sample and its flags as one record, and back.
    CStrokeRecord EventPoint() const
    {
        CStrokeRecord record;
        static_cast<CTabletPoint&>(record) = m_tpPress;
        record.m_fReversed = m_fReversed;
        record.m_fInverted = m_fInverted;
        return record;
    }
    void SetEventPoint(const CStrokeRecord& record)
    {
        m_tpPress = record;
        m_fReversed = record.m_fReversed;
        m_fInverted = record.m_fInverted;
    }

    CTabletPoint m_tpPress;
    int32_t m_fReversed = 0;
    int32_t m_fInverted = 0;
    CToolBase::CStrokePoint m_aWindow[3];
    // The samples the smoothing holds, oldest first.
    gCArray<CToolBase::CStrokePoint> m_aSmoothPoints;
    CToolBase::CStrokePoint m_ptLast;
    CToolBase::CStrokePoint m_ptPrev;
    CToolBase::CSegInterp m_segStart;
    CToolBase::CSegInterp m_segEnd;
    // The tool's random words as the "RandSeed" line writes them, its
    // first (Z) before its second (W); all ones for none.
    uint32_t m_nRandomZ = 0xFFFFFFFFu;
    uint32_t m_nRandomW = 0xFFFFFFFFu;
    CToolBase* m_pTool = nullptr;
    // The stroke was drawn by a hand, not made by the script's language:
    // its samples are replayed as they were taken.
    int32_t m_fRecorded = 1;
};
