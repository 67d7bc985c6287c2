#pragma once
#include <cstdint>

#include "CMemBlockT.h"
#include "CPaintCellMap.h"

// The weight of a stroke's transit coverage value, 0 to 256 in 256ths (0
// skips the cell), through the map's transit opacity and coverage curve: what
// the colour merge lays and what the renderer shows of the stroke in
// progress. A full-coverage stroke hands the same value to every cell, so
// the last answer is kept; a stroke over at least as many cells as there are
// coverage values gets a table of every weight instead.
class CTransitCoverageWeight
{
public:
    // Weighing every value once costs what weighing one tile in four does.
    static constexpr unsigned long kTableTiles = 4;

    explicit CTransitCoverageWeight(const CPaintCellMap& map)
        : m_rOpacity(map.m_rTransitOpacity), m_fCurve(map.m_fTransitCurve != 0),
          m_rStart(map.m_rCurveStart), m_rRise(map.m_rCurveRise), m_rHold(map.m_rCurveHold),
          m_rFall(map.m_rCurveFall), m_rFloor(map.m_rCurveFloor)
    {
    }

    // Fills the table; without the memory for it every cell is weighed on
    // its own, to the same result.
    void MakeTable()
    {
        if (!m_aTable.Resize(65536, 0))
            return;
        m_aTable.m_pData[0] = 0;
        for (uint32_t t = 1; t < 65536; ++t)
            m_aTable.m_pData[t] = uint16_t(Weigh(uint16_t(t)));
    }

    // With the table every thread may weigh through one weight; without it
    // each needs its own, for the memo.
    bool HasTable() const { return m_aTable.m_pData != nullptr; }
    // The table (every value's weight, 0 .. 256), or null without one.
    const uint16_t* Table() const { return m_aTable.m_pData; }

    uint32_t operator()(uint16_t t)
    {
        if (m_aTable.m_pData)
            return m_aTable.m_pData[t];
        if (t != m_nLastValue)
        {
            m_nLastValue = t;
            m_nLastWeight = Weigh(t);
        }
        return m_nLastWeight;
    }

    // A positive real rounded half away from zero and capped; nothing (0)
    // for a value that is not positive (or no number).
    static uint32_t Rounded(float l, uint32_t cap)
    {
        if (!(l > 0.0f))
            return 0;
        if (l >= float(cap))
            return cap;
        return uint32_t(l + 0.5f);
    }

private:
    uint32_t Weigh(uint16_t t) const
    {
        return Rounded(m_fCurve ? Curve(t) : float(t) * m_rOpacity / 255.99609375f, 256);
    }

    // Coverage through the curve: nothing up to its start, a rise to full
    // strength, a hold, then a fall to the floor.
    float Curve(uint16_t t) const
    {
        const float c = float(t) / 65535.0f;
        if (c <= m_rStart)
            return 0.0f;
        float u;
        const float rise = (1.0f - m_rStart) * m_rRise;
        if (c < m_rStart + rise)
            u = (c - m_rStart) / rise;
        else
        {
            const float held = (m_rStart + rise) + (1.0f - (m_rStart + rise)) * m_rHold;
            const float fall = (1.0f - held) * m_rFall;
            if (c < held)
                u = 1.0f;
            else if (c < held + fall)
                u = 1.0f - (c - held) / fall * (1.0f - m_rFloor);
            else
                u = m_rFloor;
        }
        return u * 256.0f * m_rOpacity;
    }

    float m_rOpacity;
    bool m_fCurve;
    float m_rStart, m_rRise, m_rHold, m_rFall, m_rFloor;
    // No coverage is 0, and 0 is never weighed: it starts the memo empty.
    uint16_t m_nLastValue = 0;
    uint32_t m_nLastWeight = 0;
    CMemBlockT<uint16_t> m_aTable;
};
