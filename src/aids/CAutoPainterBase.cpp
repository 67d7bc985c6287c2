/*
 * Runs a timed session that paints strokes on a canvas from a source image. AutoPaint stores the
 * session and makes the first beat; each later BaseHeartbeat asks for one more block until the
 * time limit, a nonzero result or a cancel ends the run. A stroke goes through PrepareForStroke,
 * AddStrokePoint and FinishStroke in that order, sharing the canvas and the stroke layer held
 * here. LoadData stands apart and reads tagged records from a stream.
 */
#include "CAutoPainterBase.h"

#include <algorithm>
#include <cmath>

#include "CCanvas.h"
#include "CLayer.h"
#include "CStrokeCursors.h"
#include "CTimer.h"
#include "CToolBase.h"
#include "CVTLBackboneFace.h"
#include "MessageIds.h"
#include "gCStream.h"

namespace
{
constexpr long kPencil = 4901;

// A NaN fails the comparison and so gives 0, as a negative value does.
float UnitClamped(float v)
{
    return v > 0.0f ? std::min(v, 1.0f) : 0.0f;
}

int32_t RoundedToInt(float v)
{
    return int32_t(v >= 0.0f ? v + 0.5f : v - 0.5f);
}
} // namespace

CAutoPainterBase::CAutoPainterBase() = default;

CAutoPainterBase::~CAutoPainterBase() = default;

uint32_t CAutoPainterBase::NowMS()
{
    // The low 32 bits: a run's time is an unsigned difference, so the wrap
    // of the 32-bit clock is harmless.
    return uint32_t(CTimer::MilliSeconds());
}

long CAutoPainterBase::AutoPaint(CCanvas* canvas, CImage* source)
{
    // Ending the old run first puts its saved colour back, so the colour saved below is not one
    // that an auto-painted stroke had set.
    if (m_fPainting)
        if (long r = CancelPainting())
            return r;
    m_pCanvas = canvas;
    m_pSourceImage = source;
    m_fPainting = 1;
    m_nStartMS = NowMS();
    if (CVTLBackboneFace* backbone = CVTLBackboneFace::Current())
    {
        m_pxSavedColour = backbone->CurrentColour();
        m_rSavedMetallicity = backbone->CurrentMetallicity();
    }
    if (long r = PrepareToPaint())
    {
        (void)CancelPainting(); // the preparation's failure is the one to report
        return r;
    }
    if (long r = BaseHeartbeat())
    {
        (void)CancelPainting();
        return r;
    }
    return 0;
}

long CAutoPainterBase::BaseHeartbeat()
{
    if (!m_fPainting || !m_pCanvas || !m_pSourceImage)
        return 0;
    // With a start of 0xFFFFFF00 and a clock now at 0x100 the difference is 0x200, 512 ms. A limit
    // of 0 ends the run on its first beat, before a block is painted.
    if (NowMS() - m_nStartMS >= m_nTimeLimitMS)
        return CancelPainting();
    const long r = PaintBlock();
    if (r == 0)
        return 0;
    // The block may have ended the run itself (a failed stroke cancels).
    if (m_fPainting)
        if (long c = CancelPainting())
            return c;
    // Only 0 keeps a run going. Results 2, 3 and 4 end it too but reach the caller as success;
    // other values are passed on as they are.
    return r == 2 || r == 3 || r == 4 ? 0 : r;
}

long CAutoPainterBase::CancelPainting()
{
    // StopPainting is called while the canvas, source and stroke layer are still set. The state is
    // cleared whatever it returns, and its result is handed back at the end.
    const long r = StopPainting();
    const bool wasPainting = m_fPainting != 0;
    m_fPainting = 0;
    m_pCanvas = nullptr;
    m_pSourceImage = nullptr;
    m_pStrokeLayer = nullptr;
    // Cancelling when no run is active must not restore, or an old saved colour would replace the
    // current one.
    if (wasPainting)
        if (CVTLBackboneFace* backbone = CVTLBackboneFace::Current())
        {
            backbone->SetCurrentColour(m_pxSavedColour);
            backbone->SetCurrentMetallicity(UnitClamped(m_rSavedMetallicity));
        }
    return r;
}

long CAutoPainterBase::Fail(long result)
{
    (void)CancelPainting(); // the stroke's failure is the one to report
    return result;
}

CTabletPoint CAutoPainterBase::ToDocument(const CTabletPoint& point) const
{
    // Works on a copy, so the caller keeps the untranslated point and can pass it on to a method
    // that translates it again.
    CTabletPoint p = point;
    p.m_rTiltDirection -= m_pCanvas->m_rRotation;
    m_pCanvas->Translate(p);
    return p;
}

long CAutoPainterBase::PrepareForStroke(CToolBase* tool, const CTabletPoint& point, CPixel colour,
                                        float metallicity)
{
    if (!tool || !m_pCanvas)
        return 6;
    CCanvas& canvas = *m_pCanvas;
    if (CVTLBackboneFace* backbone = CVTLBackboneFace::Current())
    {
        colour.SetAlpha(0xFF);
        backbone->SetCurrentColour(colour);
        backbone->SetCurrentMetallicity(UnitClamped(metallicity));
    }
    // Every auto-painted stroke starts with clean paint of its colour.
    tool->m_fNeedsSetup = 1;
    canvas.m_rLastPressure = 0.75f;

    CWidget* capture = nullptr;
    gCPoint at(RoundedToInt(point.m_rX), RoundedToInt(point.m_rY));
    if (long r = canvas.EnsureLayerSafeForTool(tool, capture, at))
        return Fail(r);
    auto* layer = dynamic_cast<CLayer*>(canvas.m_LayerManager.ActiveLayer());
    if (!layer)
        return Fail(6);
    // The first condition that holds picks the notice: a layer both hidden and locked is reported
    // as hidden. The run ends in each case, with the result of SetUIData.
    uint32_t notice = 0;
    if (!layer->GroupLayerVisibility())
        notice = msgLayerHidden;
    else if (canvas.m_fNothingSelected)
        notice = msgNothingSelected;
    else if (layer->LayerLockAll() || layer->PreservePixels())
        notice = msgLayerLocked;
    if (notice)
        return Fail(SetUIData(notice, &canvas, 0));

    // The composite and the paint cell map must match the canvas size exactly. Otherwise the run
    // is cancelled and 0 returned, so a result of 0 alone does not tell that a stroke has begun.
    const CPaintCellMap& map = layer->PaintCellMap();
    if (!canvas.m_LayerManager.m_pTempMaskLayer || !canvas.m_pComposite || !canvas.m_pComposite->HasPixels() ||
        !map.IsSized() || canvas.m_pComposite->GetWidth() != canvas.m_nWidth ||
        canvas.m_pComposite->GetHeight() != canvas.m_nHeight || map.Width() != canvas.m_nWidth ||
        map.Height() != canvas.m_nHeight)
    {
        (void)CancelPainting();
        return 0;
    }
    CStrokeCursors cursors;
    if (long r = cursors.Build(canvas, *layer))
        return Fail(r);
    m_pStrokeLayer = layer;

    canvas.m_fInStroke = 1;
    CTabletPoint p = ToDocument(point);
    if (tool->Type() == kPencil)
        tool->SetReversed(0);
    if (long r = tool->ToolDown(&canvas, cursors.Navs(), p))
        return Fail(r);
    canvas.m_pStrokeTool = tool;
    canvas.m_pStrokeLayer = layer;
    // The first point is also sent as a move. It goes in untranslated, since AddStrokePoint
    // converts it itself.
    return AddStrokePoint(tool, point);
}

long CAutoPainterBase::AddStrokePoint(CToolBase* tool, const CTabletPoint& point)
{
    if (!tool || !m_pCanvas || !m_pStrokeLayer)
        return Fail(6);
    CStrokeCursors cursors;
    if (long r = cursors.Build(*m_pCanvas, *m_pStrokeLayer))
        return Fail(r);
    CTabletPoint p = ToDocument(point);
    m_pCanvas->m_rLastPressure = p.m_rPressure;
    if (long r = tool->AutoPainterToolMove(m_pCanvas, cursors.Navs(), p))
        return Fail(r);
    return 0;
}

long CAutoPainterBase::FinishStroke(CToolBase* tool, const CTabletPoint& point)
{
    if (!tool || !m_pCanvas || !m_pStrokeLayer)
        return Fail(6);
    CCanvas& canvas = *m_pCanvas;
    canvas.m_fInStroke = 0;
    CStrokeCursors cursors;
    if (long r = cursors.Build(canvas, *m_pStrokeLayer))
        return Fail(r);
    CTabletPoint p = point;
    // The pencil lifts with the pressure of the last point added, not that of the given point.
    // This has to be read before the assignment below overwrites it.
    if (tool->Type() == kPencil)
        p.m_rPressure = canvas.m_rLastPressure;
    p = ToDocument(p);
    canvas.m_rLastPressure = p.m_rPressure;
    if (long r = tool->AutoPainterToolUp(&canvas, cursors.Navs(), p))
        return Fail(r);
    canvas.m_pStrokeTool = nullptr;
    canvas.m_pStrokeLayer = nullptr;
    // The painting changed, as after a stroke of the user's.
    (void)SetBackboneData(msgLayerChanged, &canvas, -1);
    return 0;
}

// Each record is a 4-byte tag, an 8-byte length and then that many bytes of data. Fewer than 12
// bytes left over at the end are skipped.
long CAutoPainterBase::LoadData(gCStream& stream, int64_t size)
{
    const int64_t start = stream.GetFilePos();
    const int64_t remaining = stream.Length() - start;
    if (size < 0 || remaining < size)
        return 16;
    constexpr int64_t kHeaderBytes = 12;
    const int64_t end = start + size;
    while (stream.GetFilePos() - start < size)
    {
        const int64_t at = stream.GetFilePos();
        if (end - at < kHeaderBytes)
            break;
        uint32_t tag = 0;
        int64_t length = 0;
        if (long r = stream.ReadUint32(tag))
            return r;
        if (long r = stream.ReadInt64(length))
            return r;
        if (length < 0 || length > remaining - (at + kHeaderBytes - start))
        {
            // Moves to the end of the block even for a bad length, so the stream stands at what
            // follows when 16 is returned.
            if (long r = stream.SetFilePos(end))
                return r;
            return 16;
        }
        (void)ParseLoadBlock(stream, tag, length); // a record it cannot use is skipped
        // The next position comes from the record's length, not from where the parser stopped, so
        // reading too little or too much cannot shift the next header. A record at 100 with length
        // 8 is followed by one at 120.
        if (long r = stream.SetFilePos(at + kHeaderBytes + length))
            return r;
    }
    return stream.SetFilePos(end);
}
