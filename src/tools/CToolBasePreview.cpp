/*
 * Small entry points that let callers save and restore stroke state, namely random words and the
 * segment's end point, clear its tangents, and send messages straight to ProcessData.
 */
#include "CToolBase.h"

void CToolBase::GetRandomWords(uint32_t& first, uint32_t& second)
{
    first = m_Random.GetFirst();
    second = m_Random.GetSecond();
}

void CToolBase::SetRandomWords(uint32_t first, uint32_t second)
{
    m_Random.SetWords(first, second);
}

CTabletPoint CToolBase::SegmentEndPoint()
{
    return static_cast<const CTabletPoint&>(m_segEnd.m_Point);
}

void CToolBase::SetSegmentEndPoint(const CTabletPoint& point)
{
    // Only the CTabletPoint part is overwritten; whatever the stroke point adds keeps its value.
    static_cast<CTabletPoint&>(m_segEnd.m_Point) = point;
    m_segEnd.m_Point.m_fBreak = 0;
}

void CToolBase::ClearSegmentTangents()
{
    m_segStart.m_ptTangent = gCRPoint(0.0f, 0.0f);
    m_segEnd.m_ptTangent = gCRPoint(0.0f, 0.0f);
}

long CToolBase::SendToolMessage(uint32_t id, const void* data, int64_t value, long flag)
{
    return ProcessData(id, data, value, flag);
}
