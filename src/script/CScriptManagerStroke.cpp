#include "CScriptManager.h"

#include <charconv>
#include <cmath>
#include <memory>
#include <string>
#include <string_view>
#include <tuple>

#include "CAppBase.h"
#include "CCLocale.h"
#include "CCanvas.h"
#include "CLayer.h"
#include "CPaintSymmetryManagerFace.h"
#include "CScriptRunContext.h"
#include "CSelectionToolFace.h"
#include "CSelectionUtilsFace.h"
#include "CStrokeCursors.h"
#include "CStrokeHeaderInfo.h"
#include "CVTLBackboneFace.h"
#include "CVariable.h"
#include "MessageIds.h"
#include "ScriptStrings.h"
#include "ScriptText.h"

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

// ---------------------------------------------------------------------------
// Replay: a recorded stroke drives the current tool through its press, moves
// and release again, every point mapped into the playback painting.

namespace
{
using namespace ScriptText;

// The tool types and undo records a press tells apart.
enum : long
{
    kPencilType = 4901,
    kPaletteKnifeType = 4905,
    kEraserType = 4906,
    kStickerSprayType = 4920,
    kSelectionToolType = 4922,
};
enum : long
{
    kProtectStroke = 0,
    kProtectSelection = 25,
    kProtectStickerSpray = 27,
    kProtectStickerErase = 28,
};
// The sticker spray's setting for painting into the layer instead of onto
// its sticker layer.
constexpr uint32_t kSettingPaintIntoLayer = 3000000144u;
// The settings that are lengths: the text size, the tool size and one more.
constexpr uint32_t kScaledSettings[] = {0xB2D05E3Cu, 0xB2D05E55u, 0xB2D05E64u};
constexpr float kNoLocation = -1.0e20f;

float Unit(float v)
{
    return v > 0.0f ? (v < 1.0f ? v : 1.0f) : 0.0f;
}

// A fraction of a turn turned by the drawing state's angle, back into 0..1.
float Turned(float turns, float radians)
{
    const float sum = turns + radians / 6.2831855f;
    double r = std::fmod(double(sum), 1.0);
    if (r < 0.0)
        r += 1.0;
    return float(r);
}

// Where the text first stands in the line, from `from`; -1 where nowhere.
// Searched in place, over the units themselves.
long FindText(const gCString& line, const char16_t* text, long from = 0)
{
    if (from < 0 || from > line.GetLength())
        return -1;
    const std::u16string_view units(line.c_str(), size_t(line.GetLength()));
    const size_t at = units.find(text, size_t(from));
    return at == std::u16string_view::npos ? -1 : long(at);
}

// The position just after the keyword's first occurrence; -1 without one.
long After(const gCString& line, const char16_t* keyword)
{
    const long at = FindText(line, keyword);
    return at < 0 ? -1 : at + long(std::char_traits<char16_t>::length(keyword));
}

// The keys of a stroke point's fields, in the order the record reads them.
enum : int
{
    kKeyLoc,
    kKeyPr,
    kKeyTi,
    kKeyRo,
    kKeyFw,
    kKeyBt,
    kKeyRv,
    kKeyIv,
    kStrokeKeys
};
// After of every key at once: a stroke line is read for every point of
// every stroke, and one pass over it finds each key's first occurrence as
// eight searches from its start would. Every key ends in a colon and a
// line has few of them: only the units before each colon are looked at.
void AfterStrokeKeys(const gCString& line, long (&after)[kStrokeKeys])
{
    for (long& at : after)
        at = -1;
    const char16_t* text = line.c_str();
    const long length = line.GetLength();
    for (long c = 2; c < length; ++c)
    {
        if (text[c] != u':')
            continue;
        const char16_t first = text[c - 2], second = text[c - 1];
        int key = -1;
        switch (first)
        {
        case u'o': key = second == u'c' && c >= 3 && text[c - 3] == u'L' ? kKeyLoc : -1; break;
        case u'P': key = second == u'r' ? kKeyPr : -1; break;
        case u'T': key = second == u'i' ? kKeyTi : -1; break;
        case u'R': key = second == u'o' ? kKeyRo : (second == u'v' ? kKeyRv : -1); break;
        case u'F': key = second == u'w' ? kKeyFw : -1; break;
        case u'B': key = second == u't' ? kKeyBt : -1; break;
        case u'I': key = second == u'v' ? kKeyIv : -1; break;
        default: break;
        }
        if (key >= 0 && after[key] < 0)
            after[key] = c + 1;
    }
}

// Stroke lines are nearly always plain numbers and flag words as the
// recorder writes them; these read such a token at once and leave anything
// else (an expression, a variable) to the language's readers. The token
// starts after blanks at `at` and must end at a blank, a "," or ")" or the
// line's end.
bool TokenEnds(const gCString& line, long at)
{
    if (at >= line.GetLength())
        return true;
    const char16_t c = line[at];
    return c == u'\t' || c == u' ' || c == u',' || c == u')' || c == u'\r' || c == u'\n';
}

long SkipBlanks(const gCString& line, long at)
{
    while (at < line.GetLength() && (line[at] == u' ' || line[at] == u'\t'))
        ++at;
    return at;
}

// A plain real at `at`: its end, or -1.
long PlainReal(const gCString& line, long at, float& value)
{
    at = SkipBlanks(line, at);
    char text[48];
    long n = 0;
    while (at + n < line.GetLength() && n < long(sizeof text) - 1)
    {
        const char16_t c = line[at + n];
        if (!((c >= u'0' && c <= u'9') || c == u'.' || c == u'-' || c == u'+' || c == u'e' || c == u'E'))
            break;
        text[n] = char(c);
        ++n;
    }
    if (n == 0 || !TokenEnds(line, at + n))
        return -1;
    float read = 0.0f;
    const auto [end, error] = std::from_chars(text, text + n, read);
    if (error != std::errc() || end != text + n)
        return -1;
    value = read;
    return at + n;
}

// A plain "(x, y)" at `at`: true when read.
bool PlainPoint(const gCString& line, long at, gCRPoint& point)
{
    at = SkipBlanks(line, at);
    if (at >= line.GetLength() || line[at] != u'(')
        return false;
    float x = 0.0f, y = 0.0f;
    long end = PlainReal(line, at + 1, x);
    if (end < 0 || end >= line.GetLength() || line[end] != u',')
        return false;
    end = PlainReal(line, end + 1, y);
    end = end < 0 ? -1 : SkipBlanks(line, end);
    if (end < 0 || end >= line.GetLength() || line[end] != u')')
        return false;
    point = gCRPoint(x, y);
    return true;
}

// "YES" or "NO" at `at`: 1 or 0, -1 for anything else.
long PlainFlag(const gCString& line, long at)
{
    at = SkipBlanks(line, at);
    for (const auto& [word, length, value] : {std::tuple{u"YES", 3L, 1L}, std::tuple{u"NO", 2L, 0L}})
    {
        bool same = at + length <= line.GetLength();
        for (long k = 0; same && k < length; ++k)
            same = line[at + k] == word[k];
        if (same && TokenEnds(line, at + length))
            return value;
    }
    return -1;
}

CVTLBackboneFace* Backbone()
{
    return CVTLBackboneFace::Current();
}

CPaintSymmetryManagerFace* Symmetry()
{
    CVTLBackboneFace* backbone = Backbone();
    return backbone ? backbone->SymmetryManager() : nullptr;
}

// The canvas's protection, open from the press until the stroke ends.
class CProtectGuard : public CScriptManager::CStrokeTemporary
{
public:
    CProtectGuard(CCanvas& canvas, long mode) : m_Canvas(canvas) { m_Canvas.StartProtect(mode); }
    ~CProtectGuard() override
    {
        // While the application closes the canvas may be gone already.
        if (!(CAppBase::m_pApp && CAppBase::m_pApp->IsAppClosing()))
            (void)m_Canvas.EndProtect(); // the stroke is over either way
    }

private:
    CCanvas& m_Canvas;
};

// The selection tool subtracts for the stroke of the stylus's eraser end.
class CTmpEraseGuard : public CScriptManager::CStrokeTemporary
{
public:
    explicit CTmpEraseGuard(CSelectionToolFace& tool) : m_Tool(tool), m_nSavedMode(tool.CombineMode())
    {
        m_Tool.SetCombineMode(CSelectionToolFace::kCombineSubtract);
        Refresh();
    }
    ~CTmpEraseGuard() override
    {
        m_Tool.SetCombineMode(m_nSavedMode);
        Refresh();
    }

private:
    // The symmetry copies take the tool's mode again.
    static void Refresh()
    {
        if (CPaintSymmetryManagerFace* symmetry = Symmetry(); symmetry && symmetry->UseSymmetry())
            symmetry->SetUseSymmetry(1, 0);
    }
    CSelectionToolFace& m_Tool;
    long m_nSavedMode;
};

// The symmetry copies are erasers for the stroke.
class CEraserCopies : public CScriptManager::CStrokeTemporary
{
public:
    CEraserCopies()
    {
        if (CPaintSymmetryManagerFace* symmetry = Symmetry())
            (void)symmetry->SetToolArray(1); // copies that cannot be made paint nothing
    }
    ~CEraserCopies() override
    {
        if (CAppBase::m_pApp && CAppBase::m_pApp->IsAppClosing())
            return;
        if (CPaintSymmetryManagerFace* symmetry = Symmetry())
            (void)symmetry->SetToolArray(0);
    }
};
} // namespace

long CScriptManager::ExtractStrokeRecord(CStrokeRecord& record)
{
    const gCString& line = m_csLine;
    long after[kStrokeKeys];
    AfterStrokeKeys(line, after);
    // The language's readers may run an expression; the keys after one are
    // looked for again in the line as it then stands.
    const auto slowRead = [&](long r) {
        AfterStrokeKeys(line, after);
        return r;
    };
    if (long at = after[kKeyLoc]; at >= 0)
    {
        gCRPoint point(record.m_rX, record.m_rY);
        if (!PlainPoint(line, at, point))
            if (long r = slowRead(ExtractPoint(point, line, at)))
                return r;
        if (!m_fClickWait && m_rptClickPos.x != kNoLocation && m_rptClickPos.y != kNoLocation)
        {
            point.x += m_rptClickPos.x;
            point.y += m_rptClickPos.y;
        }
        m_Transform.Transform(point);
        record.m_rX = point.x;
        record.m_rY = point.y;
    }
    const float angle = m_Transform.m_rRotation;
    struct SField
    {
        int m_nKey;
        float CTabletPoint::*m_pField;
        bool m_fTurned;
    };
    static const SField kFields[] = {
        {kKeyPr, &CTabletPoint::m_rPressure, false},     {kKeyTi, &CTabletPoint::m_rTiltAltitude, false},
        {kKeyRo, &CTabletPoint::m_rTiltDirection, true}, {kKeyFw, &CTabletPoint::m_rWheel, false},
        {kKeyBt, &CTabletPoint::m_rRotation, true},
    };
    for (const SField& field : kFields)
    {
        const long at = after[field.m_nKey];
        if (at < 0)
            continue;
        float value = record.*field.m_pField;
        if (PlainReal(line, at, value) < 0)
            if (long r = slowRead(ExtractReal(value, line, at)))
                return r;
        value = Unit(value);
        record.*field.m_pField = field.m_fTurned ? Turned(value, angle) : value;
    }
    struct SFlag
    {
        int m_nKey;
        int32_t CStrokeRecord::*m_pField;
    };
    static const SFlag kFlags[] = {{kKeyRv, &CStrokeRecord::m_fReversed}, {kKeyIv, &CStrokeRecord::m_fInverted}};
    for (const SFlag& flag : kFlags)
    {
        const long at = after[flag.m_nKey];
        if (at < 0)
            continue;
        long value = PlainFlag(line, at);
        if (value < 0)
        {
            value = record.*flag.m_pField;
            if (long r = slowRead(ExtractFlag(value, line, at)))
                return r;
        }
        record.*flag.m_pField = int32_t(value);
    }
    return 0;
}

long CScriptManager::ExtractStrokeSeg(CToolBase::CSegInterp& seg)
{
    CStrokeRecord record;
    static_cast<CTabletPoint&>(record) = seg.m_Point;
    record.m_fReversed = seg.m_Point.m_fBreak;
    // The flags are the segment's no business: read, then dropped.
    const long r = ExtractStrokeRecord(record);
    static_cast<CTabletPoint&>(seg.m_Point) = record;
    if (r)
        return r;
    const double a = double(m_Transform.m_rRotation);
    const float c = float(std::cos(a)), s = float(std::sin(a));
    struct SVector
    {
        const char16_t* m_pKey;
        gCRPoint CToolBase::CSegInterp::*m_pField;
    };
    // The direction of travel and the head's edge point, as the recorder
    // writes them.
    static const SVector kVectors[] = {{u"Dr:", &CToolBase::CSegInterp::m_ptTangent},
                                       {u"Hd:", &CToolBase::CSegInterp::m_ptLeft}};
    for (const SVector& vector : kVectors)
    {
        const long at = After(m_csLine, vector.m_pKey);
        if (at < 0)
            continue;
        gCRPoint v = seg.*vector.m_pField;
        if (long e = ExtractPoint(v, m_csLine, at))
            return e;
        seg.*vector.m_pField = gCRPoint(v.x * c - v.y * s, v.x * s + v.y * c);
    }
    return 0;
}

long CScriptManager::ProcessEventStroke()
{
    CStrokeRecord record;
    record.m_rX = kNoLocation;
    record.m_rY = kNoLocation;
    record.m_rPressure = 1.0f;
    CStrokeHeaderInfo& header = m_StrokeHeader;
    switch (CurrentBlockID())
    {
    case kBlockStrokeEvent:
        if (StartsWith(m_csLine, u"ToolProp"))
        {
            Drop(m_csLine, 8);
            if (!Take(m_csLine, u'{'))
                return 16;
            const long close = m_csLine.Find(gCString(u"}"));
            if (close < 0)
                return 16;
            // The value runs up to the brace; the recorder's blank before it
            // is trimmed, never a character of the value.
            gCString value = m_csLine.GetLeft(close);
            value.TrimLeft(Blanks());
            value.TrimRight(Blanks());
            Drop(m_csLine, close + 1);
            if (value.IsEmpty())
                return 1;
            gCString left, right;
            if (long r = value.SplitString(left, right, gCString(u","), 0))
                return r;
            right.TrimLeft(Blanks());
            uint32_t id = 0;
            if (long r = CScriptManager::ExtractInt(id, left, 0))
                return r;
            float real = 0.0f;
            if (long r = CScriptManager::ExtractReal(real, right, 0))
                return r;
            // The change came after the points before it.
            if (long r = PlayPendingMove())
                return r;
            SToolPropData data;
            data.m_nSettingID = id;
            data.m_rValue = real;
            (void)ProcessToolPropChange(data, 0); // always 0
            return 0;
        }
        if (long r = ExtractStrokeRecord(record))
            return r;
        if (long r = PlayPendingMove())
            return r;
        header.SetEventPoint(record);
        m_PendingMove = record;
        m_fMovePending = true;
        break;
    case 10: // Smooth
        if (StartsWith(m_csLine, u"Count:"))
        {
            Drop(m_csLine, 6);
            float count = 0.0f;
            if (long r = CScriptManager::ExtractReal(count, m_csLine, 0))
                return r;
            const float truncated = std::trunc(count);
            m_nSmoothCount = truncated < 0.0f                       ? 0
                             : truncated > float(kMaxSmoothPoints) ? kMaxSmoothPoints
                                                                   : int32_t(truncated);
        }
        else if (StartsWith(m_csLine, u"Loc:"))
        {
            if (header.m_aSmoothPoints.GetSize() >= kMaxSmoothPoints)
            {
                ReportScriptError(ScriptStrings::Text(ScriptStrings::kTooManySmoothPoints));
                return 4;
            }
            if (long r = ExtractStrokeRecord(record))
                return r;
            CToolBase::CStrokePoint point(record);
            point.m_fBreak = record.m_fReversed;
            if (long r = header.m_aSmoothPoints.Add(point))
                return r;
        }
        break;
    case 11: // PrevA
    case 12: // PrevB
    {
        if (long r = ExtractStrokeRecord(record))
            return r;
        CToolBase::CStrokePoint point(record);
        point.m_fBreak = record.m_fReversed;
        (CurrentBlockID() == 11 ? header.m_ptLast : header.m_ptPrev) = point;
        break;
    }
    case 13: // OldHd
    case 14: // NewHd
    {
        // Made only here: a segment carries the head's cells, too many to
        // clear for every point.
        auto seg = std::make_unique<CToolBase::CSegInterp>();
        seg->m_Point = CToolBase::CStrokePoint();
        seg->m_ptLeft = seg->m_ptRight = seg->m_ptTangent = seg->m_ptNormal = gCRPoint(0.0f, 0.0f);
        if (long r = ExtractStrokeSeg(*seg))
            return r;
        CToolBase::CSegInterp& target = CurrentBlockID() == 13 ? header.m_segStart : header.m_segEnd;
        target.m_Point = seg->m_Point;
        target.m_ptLeft = seg->m_ptLeft;
        target.m_ptRight = seg->m_ptRight;
        target.m_ptTangent = seg->m_ptTangent;
        target.m_ptNormal = seg->m_ptNormal;
        break;
    }
    case 15: // EventPt
        if (long r = ExtractStrokeRecord(record))
            return r;
        if (m_fClickWait)
        {
            const gCRPoint read(record.m_rX, record.m_rY);
            record.m_rX = m_rptClickPos.x;
            record.m_rY = m_rptClickPos.y;
            m_fClickWait = 0;
            m_rptClickPos = gCRPoint(m_rptClickPos.x - read.x, m_rptClickPos.y - read.y);
        }
        header.SetEventPoint(record);
        break;
    case 16: // Recorded
    {
        long recorded = header.m_fRecorded;
        if (long r = CScriptManager::ExtractFlag(recorded, m_csLine, 0))
            return r;
        header.m_fRecorded = int32_t(recorded);
        break;
    }
    case 17: // RandSeed
    {
        CRunContext run(*this);
        uint32_t first = 0;
        if (long r = CScriptVarDef::CVariable::ExtractInt(first, m_csLine, run.m_Context))
            return r;
        if (!Take(m_csLine, u','))
            return 6;
        uint32_t second = 0;
        if (long r = CScriptManager::ExtractInt(second, m_csLine, 0))
            return r;
        header.m_nRandomZ = first;
        header.m_nRandomW = second;
        break;
    }
    default:
        break;
    }
    // A closing tag on the same line closes the block.
    const long close = FindText(m_csLine, u"</");
    if (close < 0)
        m_csLine = u""; // its buffer kept for the next line
    else
        Drop(m_csLine, close);
    return 2;
}

long CScriptManager::PlayPendingMove()
{
    if (!m_fMovePending)
        return 0;
    m_fMovePending = false;
    CStrokeRecord move = m_PendingMove;
    return ProcessStrokePoint(move, -1);
}

long CScriptManager::ProcessStrokePoint(CStrokeRecord& record, long phase)
{
    CToolBase* tool = nullptr;
    (void)GetBackboneData(msgCurrentTool, static_cast<gCCmdTarget*>(this), AsValue(&tool)); // unanswered: none
    if (!tool)
        return 0;
    if (record.m_rX == kNoLocation && record.m_rY == kNoLocation)
        return 0;
    if (!m_pStrokeCanvas)
        phase = 0;
    if (phase == 0)
    {
        ResetStrokeTempVariables();
        CCanvas* canvas = nullptr;
        (void)GetBackboneData(msgGetCanvas, static_cast<gCCmdTarget*>(this), AsValue(&canvas)); // unanswered: none
        if (!canvas)
            return 4;
        m_pStrokeCanvas = canvas;
        if (long r = PressStroke(*canvas, *tool, record))
        {
            // Nothing was pressed: the stroke holds nothing.
            ResetStrokeTempVariables();
            m_pStrokeCanvas = nullptr;
            return r == 2 ? 0 : r;
        }
    }
    return PlayStrokePoint(*tool, record, phase);
}

bool CScriptManager::FlowWhileResting(long& result)
{
    CToolBase* tool = nullptr;
    (void)GetBackboneData(msgCurrentTool, static_cast<gCCmdTarget*>(this),
                          AsValue(&tool)); // unanswered: none
    // A tool that regulates its flow paints by distance, not by time.
    if (!tool || !tool->ContinuousFlow() || tool->ContinuousFlowRegulation())
        return false;
    // The rest begins where the point held back lies.
    if (m_fMovePending)
    {
        result = PlayPendingMove();
        return true;
    }
    // Live, a resting pen's point was taken once a sample interval; the
    // heartbeat comes more often than that, and a rest given its point at
    // every beat laid nearly twice the live rest's paint (or, on a busy
    // machine, the paint of the pauses between a stroke's moves).
    if (SinceStep() < (m_nRestFlows + 1) * CTabletPoint::kSampleIntervalMs)
    {
        result = 0;
        return true;
    }
    ++m_nRestFlows;
    CStrokeRecord point = m_StrokeHeader.EventPoint();
    result = ProcessStrokePoint(point, -1);
    return true;
}

long CScriptManager::PressStroke(CCanvas& canvas, CToolBase& tool, CStrokeRecord& record)
{
    if (CSelectionUtilsFace::m_fLastRenderOverlay && tool.Type() != kSelectionToolType)
    {
        if (CSelectionUtilsFace* utils = CSelectionUtilsFace::m_pInstalled)
            utils->InvalidateMarquee(&canvas, canvas.Backdrop(), 0, 1);
        (void)canvas.SetUIData(msgEndPendingEdits, &canvas, 0); // a notice
    }
    CTabletPoint view = record;
    canvas.UnTranslate(view);
    gCPoint at(int32_t(std::lround(view.m_rX)), int32_t(std::lround(view.m_rY)));
    CWidget* capture = nullptr;
    if (long r = canvas.EnsureLayerSafeForTool(&tool, capture, at))
        return r;
    CToolBaseFace* painter = &tool;
    if (record.m_fInverted && tool.Type() != kSelectionToolType && canvas.m_pEraserTool)
        painter = canvas.m_pEraserTool;
    CLayerBase* layer = canvas.m_LayerManager.ActiveLayer();
    if (!layer)
        return 2;
    const long type = painter->Type();
    const long kind = layer->LayerType();
    if ((type == kPaletteKnifeType && kind == CLayerBase::kLayerSticker) ||
        ((type == kPaletteKnifeType || type == kEraserType) && kind == CLayerBase::kLayerText))
    {
        (void)canvas.SetUIData(msgToolNotForLayer, &canvas, 0); // a notice
        return 4;
    }
    const bool sprayOnStickers = type == kStickerSprayType && painter->GetToolProperty(kSettingPaintIntoLayer) == 0.0f;
    if (kind != CLayerBase::kLayerPaint && !(kind == CLayerBase::kLayerSticker && (sprayOnStickers || type == kEraserType)))
    {
        if (long r = canvas.SetBackboneData(msgAddLayerOfType, static_cast<gCCmdTarget*>(this), CLayerBase::kLayerPaint))
            return r;
        layer = canvas.m_LayerManager.ActiveLayer();
        if (!layer)
            return 2;
    }
    uint32_t notice = 0;
    if (!layer->GroupLayerVisibility())
        notice = msgLayerHidden;
    else if (canvas.m_fNothingSelected)
        notice = msgNothingSelected;
    else if (layer->LayerLockAll() || layer->PreservePixels())
        notice = msgLayerLocked;
    if (notice)
    {
        (void)canvas.SetUIData(notice, &canvas, 0); // a notice
        return 4;
    }
    if (type == kPencilType)
        painter->SetReversed(0);
    if (long r = SetUIData(msgStrokeStarting, static_cast<gCCmdTarget*>(this), 0))
        return r;
    long mode = kProtectStroke;
    if (type == kSelectionToolType)
        mode = kProtectSelection;
    else if (sprayOnStickers)
        mode = kProtectStickerSpray;
    else if (type == kEraserType && kind == CLayerBase::kLayerSticker)
        mode = kProtectStickerErase;
    m_pCanvasLink = std::make_unique<CProtectGuard>(canvas, mode);
    return 0;
}

long CScriptManager::PlayStrokePoint(CToolBase& tool, CStrokeRecord& record, long phase)
{
    auto* canvas = static_cast<CCanvas*>(m_pStrokeCanvas);
    auto* layer = dynamic_cast<CLayer*>(canvas->m_LayerManager.ActiveLayer());
    if (!layer)
        return 4;
    // The layer's cells, the scratch layer and the selection mask while a
    // mask is on, and the paper grain with its depth, step and offset, as
    // the canvas opens them for a stylus stroke.
    CStrokeCursors cursors;
    if (long r = cursors.Build(*canvas, *layer))
        return r;
    CToolBaseFace* painter = &tool;
    if (record.m_fInverted)
    {
        if (tool.Type() == kSelectionToolType)
        {
            if (!m_pTmpErase)
                if (auto* selection = dynamic_cast<CSelectionToolFace*>(&tool))
                    m_pTmpErase = std::make_unique<CTmpEraseGuard>(*selection);
        }
        else if (canvas->m_pEraserTool)
        {
            painter = canvas->m_pEraserTool;
            if (!m_pSymmetryTools)
                m_pSymmetryTools = std::make_unique<CEraserCopies>();
        }
    }
    canvas->m_pStrokeTool = painter;
    CPaintSymmetryManagerFace* symmetry = Symmetry();
    CTabletPoint& point = record;
    switch (phase)
    {
    case -1:
    {
        if (symmetry)
            (void)symmetry->ToolMove(canvas, cursors.Navs(), point); // the copies' failures end nothing
        auto* scripted = dynamic_cast<CToolBase*>(painter);
        return scripted ? scripted->ToolMoveScripted(canvas, cursors.Navs(), point, m_StrokeHeader.m_fRecorded)
                        : painter->ToolMove(canvas, cursors.Navs(), point, m_StrokeHeader.m_fRecorded);
    }
    case 1:
    {
        m_pStrokeTool = nullptr;
        const long r = symmetry ? symmetry->ToolUp(painter, canvas, cursors.Navs(), point)
                                : painter->ToolUp(canvas, cursors.Navs(), point);
        if (r)
            return r;
        canvas->m_pStrokeTool = nullptr;
        ResetStrokeTempVariables();
        return 0;
    }
    case 0:
    {
        if (m_StrokeHeader.m_nRandomZ != 0xFFFFFFFFu || m_StrokeHeader.m_nRandomW != 0xFFFFFFFFu)
            painter->SetRandomWords(m_StrokeHeader.m_nRandomZ, m_StrokeHeader.m_nRandomW);
        if (auto* engine = dynamic_cast<CToolBase*>(painter))
            SeedStrokeState(*engine);
        if (symmetry)
            (void)symmetry->ToolDown(canvas, cursors.Navs(), point); // the copies' failures end nothing
        const long r = painter->ToolDown(canvas, cursors.Navs(), point);
        if (r == 0)
            m_pStrokeTool = &tool;
        return r;
    }
    default:
        return 0;
    }
}

void CScriptManager::SeedStrokeState(CToolBase& tool)
{
    const CStrokeHeaderInfo& header = m_StrokeHeader;
    const CToolBase::CSegInterp* from[2] = {&header.m_segStart, &header.m_segEnd};
    CToolBase::CSegInterp* to[2] = {&tool.m_segStart, &tool.m_segEnd};
    for (int k = 0; k < 2; ++k)
    {
        to[k]->m_Point = from[k]->m_Point;
        to[k]->m_ptLeft = from[k]->m_ptLeft;
        to[k]->m_ptRight = from[k]->m_ptRight;
        to[k]->m_ptTangent = from[k]->m_ptTangent;
        to[k]->m_ptNormal = from[k]->m_ptNormal;
    }
    tool.m_ptLast = header.m_ptLast;
    tool.m_ptPrev = header.m_ptPrev;
    const long n = header.m_aSmoothPoints.GetSize();
    for (long k = 0; k < 3; ++k)
        tool.m_aWindow[k] = k < n ? header.m_aSmoothPoints[k] : CToolBase::CStrokePoint();
}

void CScriptManager::ReleaseOpenStroke()
{
    CToolBase* tool = m_pStrokeTool;
    m_pStrokeTool = nullptr;
    if (!tool || !m_pStrokeCanvas || (CAppBase::m_pApp && CAppBase::m_pApp->IsAppClosing()))
        return;
    auto* canvas = static_cast<CCanvas*>(m_pStrokeCanvas);
    CToolBaseFace* painter = canvas->m_pStrokeTool ? canvas->m_pStrokeTool : tool;
    canvas->m_pStrokeTool = nullptr;
    auto* layer = dynamic_cast<CLayer*>(canvas->m_LayerManager.ActiveLayer());
    if (!layer)
        return;
    CStrokeCursors cursors;
    if (cursors.Build(*canvas, *layer) != 0)
        return; // the protection still ends with its guard
    CTabletPoint point = m_StrokeHeader.m_tpPress;
    if (point.m_rX == kNoLocation)
        point = painter == tool ? CTabletPoint(tool->m_ptLast) : CTabletPoint();
    CPaintSymmetryManagerFace* symmetry = Symmetry();
    // Ending is all that is left to do: a failure here has no one to tell.
    (void)(symmetry ? symmetry->ToolUp(painter, canvas, cursors.Navs(), point)
                    : painter->ToolUp(canvas, cursors.Navs(), point));
}

long CScriptManager::ProcessToolPropChange(SToolPropData& data, long notify)
{
    for (uint32_t id : kScaledSettings)
        if (data.m_nSettingID == id)
        {
            float k = ((m_Transform.m_rScaleX + m_Transform.m_rScaleY) * 0.5f) *
                      ((CTransformState::rGlobalScaleX + CTransformState::rGlobalScaleY) * 0.5f);
            k = k < 0.001f ? 0.001f : k > 1000.0f ? 1000.0f : k;
            data.m_rValue *= k;
        }
    (void)SetBackboneData(msgToolProperty, static_cast<gCCmdTarget*>(this), AsValue(&data)); // not used
    if (notify)
    {
        (void)SetBackboneData(msgToolSettingsChanged, static_cast<gCCmdTarget*>(this), 0); // a notice
        m_fToolNoticePending = 0;
    }
    else
        m_fToolNoticePending = 1;
    return 0;
}

long CScriptManager::SetPigmoraColours(long force)
{
    const CColourHi::CColourPoint& colour = m_Transform.m_cpColour;
    if (!force)
    {
        float metal = -1.0f;
        float hls[3] = {-1.0f, -1.0f, -1.0f};
        const long a = GetBackboneData(msgSetCurrentMetallicity, static_cast<gCCmdTarget*>(this), AsValue(&metal));
        const long b = GetBackboneData(msgMainColourHLS, static_cast<gCCmdTarget*>(this), AsValue(hls));
        if (a == 0 && b == 0 && metal == m_Transform.m_rMetal && hls[0] == colour.m_rHue &&
            hls[1] == colour.m_rLightness && hls[2] == colour.m_rSaturation)
            return 0;
    }
    CColourHi::CColourPoint sent = colour;
    float metal = m_Transform.m_rMetal;
    (void)SetBackboneData(msgCurrentColour, static_cast<gCCmdTarget*>(this), AsValue(&sent)); // a setting
    (void)SetBackboneData(msgSetCurrentMetallicity, static_cast<gCCmdTarget*>(this), AsValue(&metal));
    return 0;
}

long CScriptManager::ProcessStrokeBlockStart()
{
    switch (CurrentBlockID())
    {
    case kBlockStrokeEvent:
        m_fMovePending = false;
        // A stroke left pressed by a broken script ends before the next.
        if (m_pStrokeTool)
            ResetStrokeTempVariables();
        m_pStrokeCanvas = nullptr;
        break;
    case 9: // StrokeHeader
        m_StrokeHeader.Reset();
        m_nSmoothCount = 0;
        break;
    default:
        break;
    }
    return 2;
}

long CScriptManager::ProcessStrokeBlockEnd()
{
    switch (CurrentBlockID())
    {
    case 10: // Smooth
        if (m_StrokeHeader.m_aSmoothPoints.GetSize() != m_nSmoothCount)
        {
            ReportScriptError(ScriptStrings::Text(ScriptStrings::kTooFewSmoothPoints));
            return 4;
        }
        break;
    case 9: // StrokeHeader
    {
        CStrokeRecord press = m_StrokeHeader.EventPoint();
        if (long r = ProcessStrokePoint(press, 0))
            return r;
        if (m_fToolNoticePending)
        {
            m_fToolNoticePending = 0;
            (void)SetBackboneData(msgToolSettingsChanged, static_cast<gCCmdTarget*>(this), 0); // a notice
        }
        break;
    }
    case kBlockStrokeEvent:
    {
        // The last point is the release, not a move before it.
        m_fMovePending = false;
        CStrokeRecord release = m_StrokeHeader.EventPoint();
        if (long r = ProcessStrokePoint(release, 1))
            return r;
        break;
    }
    default:
        break;
    }
    return 2;
}
