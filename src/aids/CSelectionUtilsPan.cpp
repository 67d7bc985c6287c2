/*
 * Moves a canvas's selection by an offset given in view pixels. PanSelection turns the offset into
 * document space, copies the mask's selectedness, writes every pixel anew through
 * SampleSelectedness and then has the edge map rebuilt. The change is enclosed in an undo record,
 * except that quick keyboard nudges join the record of the nudge before.
 */
#include <algorithm>
#include <cmath>
#include <vector>

#include "AidsMaths.h"
#include "CCanvas.h"
#include "CImNav16.h"
#include "CImage16.h"
#include "CSelectionUtils.h"
#include "CUndoRecorder.h"
#include "CVTLBackboneFace.h"
#include "CVTLBackdrop.h"
#include "MessageIds.h"

namespace
{

// Selectedness (255 - high byte) at a 16.16 point, bilinear, with nothing
// selected outside the document.
uint32_t SampleSelectedness(const std::vector<uint8_t>& sel, int32_t w, int32_t h, int64_t fx, int64_t fy)
{
    // The shift rounds down for negative positions too: -0.5 gives x0 = -1 and a fraction of one
    // half, so a selection fades correctly across the document's edge.
    const int64_t x0 = fx >> 16, y0 = fy >> 16;
    const uint32_t ax = uint32_t(fx & 0xFFFF), ay = uint32_t(fy & 0xFFFF);
    const auto at = [&](int64_t x, int64_t y) -> uint32_t
    { return x < 0 || y < 0 || x >= w || y >= h ? 0u : sel[size_t(y) * size_t(w) + size_t(x)]; };
    const uint64_t top = uint64_t(at(x0, y0)) * (65536 - ax) + uint64_t(at(x0 + 1, y0)) * ax;
    const uint64_t bottom = uint64_t(at(x0, y0 + 1)) * (65536 - ax) + uint64_t(at(x0 + 1, y0 + 1)) * ax;
    const uint64_t v = top * (65536 - ay) + bottom * ay;
    // The four weights add up to 2^32, so half of that rounds the result. Midway between 255 and 0
    // the sum stands for 127.5 and gives 128.
    return uint32_t((v + (uint64_t(1) << 31)) >> 32);
}
} // namespace

long CSelectionUtils::PanSelection(CCanvasFace* face, CVTLBackdropFace* backdropFace, const gCRPoint& offset,
                                   long keyboard, long redrawNow)
{
    auto* canvas = dynamic_cast<CCanvas*>(face);
    CVTLBackdrop* backdrop = Bits(backdropFace);
    if (!canvas)
        return 0;
    if ((offset.x == 0.0f && offset.y == 0.0f) || !canvas->HasSelectionMask())
    {
        if (redrawNow && backdrop)
            (void)backdrop->PassRedraw();
        return 0;
    }
    CVTLBackboneFace* backbone = CVTLBackboneFace::Current();
    CUndoRecorder* undo = backbone ? backbone->UndoManager() : nullptr;
    const bool join = keyboard && undo && undo->LastRecordType() == kUndoKeyboardMove &&
                      m_timKeyboardTimer.ElapsedMilliSeconds() <= kNudgeMergeMs;
    // Restarted only after the test above, so the time limit runs from one move to the next and
    // not from the first.
    m_timKeyboardTimer.StartTimer();

    // The rotation counts whole turns. Turning back by it and dividing by the scale undoes the
    // view: at scale 2, ten view pixels are five document pixels.
    const float a = -6.2831855f * canvas->m_rRotation;
    const float scale = canvas->m_rScale > 0.0f ? canvas->m_rScale : 1.0f;
    float dx = (offset.x * std::cos(a) - offset.y * std::sin(a)) / scale;
    float dy = (offset.x * std::sin(a) + offset.y * std::cos(a)) / scale;
    int32_t whole = 1;
    (void)canvas->GetBackboneData(msgXFormWholePixelMoves, canvas, int64_t(intptr_t(&whole))); // unanswered: whole pixels
    // A whole offset has no 16.16 fraction, so the sampling copies values and repeated moves do
    // not soften the selection's edge.
    if (whole)
    {
        dx = float(AidsMaths::RoundHalfAway(dx));
        dy = float(AidsMaths::RoundHalfAway(dy));
    }

    CImage16* mask = canvas->SelectionMask();
    if (!mask)
        return 5;
    CImNav16 nav(mask);
    if (!nav.IsLocked() || !nav.GetPixels())
        return 5;
    const int32_t w = nav.m_nWidth, h = nav.m_nHeight;
    if (h < 3)
        return 0;
    // The early returns all lie above this point, so an opened record is always closed by
    // EndProtect below.
    if (!join)
    {
        canvas->StartProtect(keyboard ? kUndoKeyboardMove : kUndoSelection);
        (void)canvas->ProtectArea(nullptr, gCRect(0, 0, w, h)); // an unsaved block still moves
    }
    // Every row is sampled from the selection as it was before the move.
    std::vector<uint8_t> before(size_t(w) * size_t(h));
    for (int32_t y = 0; y < h; ++y)
    {
        const uint16_t* row = nav.Row(y);
        for (int32_t x = 0; x < w; ++x)
            before[size_t(y) * size_t(w) + size_t(x)] = uint8_t(255 - (row[x] >> 8));
    }
    const int64_t fdx = int64_t(std::llround(double(dx) * 65536.0));
    const int64_t fdy = int64_t(std::llround(double(dy) * 65536.0));
    bool selected = false;
    for (int32_t y = 0; y < h; ++y)
    {
        uint16_t* row = nav.Row(y);
        for (int32_t x = 0; x < w; ++x)
        {
            // Each pixel fetches its value from where it came from: after a move of 3 to the
            // right, column 10 reads column 7.
            const uint32_t s = SampleSelectedness(before, w, h, (int64_t(x) << 16) - fdx, (int64_t(y) << 16) - fdy);
            // This becomes true once a pixel is less than fully selected. A mask that selects
            // everything is dropped as if there were none, while one moved right out of the
            // document stays and selects nothing.
            selected = selected || s != 255;
            row[x] = uint16_t(((255 - s) << 8) | (row[x] & 0x00FF));
        }
    }
    (void)nav.Unlock();
    canvas->SetHasSelectionMask(selected ? 1 : 0);
    if (backdrop)
        backdrop->m_fSelectionShown = 1;
    // The mask itself now holds the move; a pan left here would shift the outline a second time
    // when it is drawn.
    m_ptPanSelection = gCPoint();
    if (canvas->m_pCanvasWidget)
        (void)canvas->m_pCanvasWidget->InvalidateClient(0);
    const long rebuilt = BuildEdgeMap(canvas, backdrop);
    if (redrawNow && rebuilt == 0 && backdrop)
        (void)backdrop->PassRedraw();
    if (!join)
    {
        const long closed = canvas->EndProtect();
        return rebuilt ? rebuilt : closed;
    }
    return rebuilt;
}
