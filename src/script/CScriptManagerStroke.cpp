#include "CScriptManager.h"

#include "CAppBase.h"
#include "CCLocale.h"
#include "CStrokeHeaderInfo.h"

namespace
{
// No sample lies here, so the next one is always written.
constexpr float kUnsetCoordinate = -1.0e20f;

void AppendAscii(std::vector<char16_t>& units, const char* text)
{
    for (; *text; ++text)
        units.push_back(char16_t(static_cast<unsigned char>(*text)));
}

void AppendReal(std::vector<char16_t>& units, float value)
{
    char text[32];
    CCLocale::Format(text, sizeof text, "%g", double(value));
    AppendAscii(units, text);
}

// The sample's fields as the stroke lines carry them.
void AppendPointFields(std::vector<char16_t>& units, const CTabletPoint& point)
{
    AppendAscii(units, "\tLoc: (");
    AppendReal(units, point.m_rX);
    AppendAscii(units, ", ");
    AppendReal(units, point.m_rY);
    AppendAscii(units, ")\tPr: ");
    AppendReal(units, point.m_rPressure);
    AppendAscii(units, "\tTi: ");
    AppendReal(units, point.m_rTiltAltitude);
    AppendAscii(units, "\tRo: ");
    AppendReal(units, point.m_rTiltDirection);
    AppendAscii(units, "\tFw: ");
    AppendReal(units, point.m_rWheel);
    AppendAscii(units, "\tBt: ");
    AppendReal(units, point.m_rRotation);
}

gCString Units(const std::vector<char16_t>& units)
{
    gCString text;
    for (char16_t unit : units)
        text += unit;
    return text;
}

gCString PointFields(const CTabletPoint& point)
{
    std::vector<char16_t> units;
    AppendPointFields(units, point);
    return Units(units);
}

gCString RealPoint(const gCRPoint& point)
{
    std::vector<char16_t> units;
    AppendAscii(units, "(");
    AppendReal(units, point.x);
    AppendAscii(units, ", ");
    AppendReal(units, point.y);
    AppendAscii(units, ")");
    return Units(units);
}

gCString YesNo(int32_t flag)
{
    return gCString(flag ? u"YES" : u"NO");
}
} // namespace

void CScriptManager::AppendTabletPointProperties(gCString& line, const CTabletPoint& point)
{
    line += PointFields(point);
}

long CScriptManager::WriteFileLine(const gCString& line)
{
    if (m_nWriteError)
        return m_nWriteError;
    if (!m_pRecordFile)
        return 17;
    // After a failure the recording ends where it was still whole.
    if (long r = m_pRecordFile->WriteString(line, 1))
        m_nWriteError = r;
    return m_nWriteError;
}

long CScriptManager::FlushDeferredLines()
{
    if (m_aDeferredLines.empty())
        return m_nWriteError;
    if (!m_nWriteError)
    {
        if (!m_pRecordFile)
            m_nWriteError = 17;
        else if (long r = m_pRecordFile->WriteBlock(m_aDeferredLines.data(), int64_t(m_aDeferredLines.size() * 2)))
            m_nWriteError = r;
    }
    m_aDeferredLines.clear();
    return m_nWriteError;
}

long CScriptManager::CloseStrokeBlock()
{
    if (!m_fStrokeBlockClosed)
    {
        m_fStrokeBlockClosed = 1;
        (void)WriteFileLine(BlockName(kBlockStrokeEvent, 0) + u"\t\t// Close stroke block"); // kept, answered below
    }
    return FlushDeferredLines();
}

void CScriptManager::BeginStrokeLine()
{
    m_aStrokeLine.clear();
}

void CScriptManager::AppendStrokeText(const char* text)
{
    AppendAscii(m_aStrokeLine, text);
}

void CScriptManager::AppendStrokeReal(float value)
{
    AppendReal(m_aStrokeLine, value);
}

void CScriptManager::AppendStrokePoint(const CTabletPoint& point)
{
    AppendPointFields(m_aStrokeLine, point);
}

void CScriptManager::AppendStrokeTime()
{
    // As TimePreamble, written in place.
    if (!m_fRecordTimerRunning)
    {
        m_timRecord.StartTimer();
        m_fRecordTimerRunning = 1;
    }
    const uint32_t delay = m_timRecord.ElapsedMilliSeconds();
    m_timRecord.StartTimer();
    const uint32_t minutes = delay / 60000;
    char text[48];
    if (minutes > 0)
        CCLocale::Format(text, sizeof text, "Wait: %u:%u.%03us", minutes, delay / 1000 - 60 * minutes, delay % 1000);
    else
        CCLocale::Format(text, sizeof text, "Wait: %u.%03us", delay / 1000, delay % 1000);
    AppendAscii(m_aStrokeLine, text);
}

long CScriptManager::EndStrokeLine()
{
    if (m_nWriteError)
        return m_nWriteError;
    if (!m_pRecordFile)
        return 17;
    m_aStrokeLine.push_back(u'\r');
    m_aStrokeLine.push_back(u'\n');
    if (long r = m_pRecordFile->WriteBlock(m_aStrokeLine.data(), int64_t(m_aStrokeLine.size() * 2)))
        m_nWriteError = r;
    return m_nWriteError;
}

long CScriptManager::RecordStrokeEventStart(const CStrokeHeaderInfo& header, CToolBaseFace* tool)
{
    (void)CloseStrokeBlock(); // the write error is kept and answered at the end
    if (!tool)
        tool = header.m_pTool;
    // Alt with the clone brush sets the clone source: no stroke.
    if (tool && tool->Type() == CToolBaseFace::kCloneBrushType && CAppBase::m_pApp &&
        CAppBase::m_pApp->IsAltKeyDown())
        return m_nWriteError;
    DescribeStrokeTool(tool);
    m_fStrokeBlockClosed = 0;

    const gCString open = BlockName(kBlockStrokeEvent, 1);
    auto tag = [](long id, long opening) { return BlockName(id, opening); };
    enum : long
    {
        kStrokeHeader = 9,
        kSmooth = 10,
        kPrevA = 11,
        kPrevB = 12,
        kOldHd = 13,
        kNewHd = 14,
        kEventPt = 15,
        kRecorded = 16,
        kRandSeed = 17,
    };
    (void)WriteFileLine(open);
    (void)WriteFileLine(gCString(u"\t") + tag(kStrokeHeader, 1));
    (void)WriteFileLine(gCString(u"\t\t") + tag(kEventPt, 1) + u"\t" + TimePreamble() + PointFields(header.m_tpPress) +
                        u"\tRv: NO\tIv: " + YesNo(header.m_fInverted) + u"\t" + tag(kEventPt, 0));
    (void)WriteFileLine(gCString(u"\t\t") + tag(kRecorded, 1) + u"\tYes\t" + tag(kRecorded, 0));
    (void)WriteFileLine(gCString(u"\t\t") + tag(kRandSeed, 1) + u"\t" + gCString::GetHex(header.m_nRandomZ) + u", " +
                        gCString::GetHex(header.m_nRandomW) + u"\t" + tag(kRandSeed, 0));
    const long smooth = header.m_aSmoothPoints.GetSize();
    // The reader takes at most 12 smoothing samples; more would not replay.
    if (smooth >= 1 && smooth <= 12)
    {
        (void)WriteFileLine(gCString(u"\t\t") + tag(kSmooth, 1) + u"\tCount:\t" + gCString(smooth));
        for (long k = 0; k < smooth; ++k)
            (void)WriteFileLine(gCString(u"\t\t\t") + PointFields(header.m_aSmoothPoints[k]));
        (void)WriteFileLine(gCString(u"\t\t") + tag(kSmooth, 0));
    }
    (void)WriteFileLine(gCString(u"\t\t") + tag(kPrevA, 1) + PointFields(header.m_ptLast) + u"\t" + tag(kPrevA, 0));
    (void)WriteFileLine(gCString(u"\t\t") + tag(kPrevB, 1) + PointFields(header.m_ptPrev) + u"\t" + tag(kPrevB, 0));
    // Dr is the direction of travel, Hd the head's left edge point (the
    // right one mirrors it through the stroke point).
    const CToolBase::CSegInterp* heads[2] = {&header.m_segStart, &header.m_segEnd};
    const long headTags[2] = {kOldHd, kNewHd};
    for (int k = 0; k < 2; ++k)
        (void)WriteFileLine(gCString(u"\t\t") + tag(headTags[k], 1) + PointFields(heads[k]->m_Point) + u"\tDr: " +
                            RealPoint(heads[k]->m_ptTangent) + u"\tHd: " + RealPoint(heads[k]->m_ptLeft) + u"\t" +
                            tag(headTags[k], 0));
    m_ptLastStroke.m_rX = kUnsetCoordinate;
    m_ptLastStroke.m_rY = kUnsetCoordinate;
    (void)WriteFileLine(gCString(u"\t") + tag(kStrokeHeader, 0));
    // The first sample's delay is counted from here: the header and the
    // settings took no painter's time.
    m_fRecordTimerRunning = 0;
    return m_nWriteError;
}

long CScriptManager::RecordStrokeEventMove(const CTabletPoint& point, int32_t breakFlag, CToolBaseFace*)
{
    if (m_fStrokeBlockClosed)
        return m_nWriteError;
    // Exact: a resting pen repeats itself; NaN never equals and is written.
    if (point.m_rX == m_ptLastStroke.m_rX && point.m_rY == m_ptLastStroke.m_rY &&
        point.m_rPressure == m_ptLastStroke.m_rPressure && point.m_rWheel == m_ptLastStroke.m_rWheel)
        return m_nWriteError;
    m_ptLastStroke = point;
    m_fLastBreak = breakFlag;
    m_fLastInverted = CTabletPoint::m_fInverted;
    BeginStrokeLine();
    AppendStrokeText("\t");
    AppendStrokeTime();
    AppendStrokePoint(point);
    AppendStrokeText(breakFlag ? "\tRv: YES" : "\tRv: NO");
    AppendStrokeText(m_fLastInverted ? "\tIv: YES" : "\tIv: NO");
    return EndStrokeLine();
}

long CScriptManager::RecordStrokeEventEnd(const CTabletPoint& point, int32_t breakFlag, CToolBaseFace* tool)
{
    m_ptLastStroke.m_rX = kUnsetCoordinate;
    m_ptLastStroke.m_rY = kUnsetCoordinate;
    if (!m_fStrokeBlockClosed)
    {
        (void)RecordStrokeEventMove(point, breakFlag, tool); // kept, answered below
        (void)WriteFileLine(BlockName(kBlockStrokeEvent, 0));
    }
    m_fStrokeBlockClosed = 1;
    // What happened meanwhile follows the stroke, in its order.
    return FlushDeferredLines();
}
