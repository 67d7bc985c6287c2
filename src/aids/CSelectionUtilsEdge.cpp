#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "AidsMaths.h"
#include "CCanvas.h"
#include "CImNav.h"
#include "CImNav16.h"
#include "CImage.h"
#include "CImage16.h"
#include "CSelectionUtils.h"
#include "CVTLBackdrop.h"
#include "MessageIds.h"

using AidsMaths::RoundToInt;

namespace
{
// What a run of mask values holds, as the first pass of the outline counts
// them: nothing selected, or every value at least half selected.
enum class ERun
{
    kNoneSelected, // every value 0xFF00 or above
    kAllSet,       // every value below 0x8000
    kMixed
};

// Read many at a time: a painting's mask is as a rule wholly selected or
// wholly unselected, and a view that moves has the run of every row it
// shows tested at a fraction of the cost of sampling it.
// Kept out of line: inlined, it changed how the sampling loop beside it
// was compiled, to that loop's cost on a row partly selected.
[[gnu::noinline]] ERun RunOf(const uint16_t* first, const uint16_t* end)
{
    constexpr uint64_t kHigh = 0xFF00FF00FF00FF00ull, kTop = 0x8000800080008000ull;
    const auto four = [](const uint16_t* at)
    {
        uint64_t cells;
        std::memcpy(&cells, at, sizeof cells);
        return cells;
    };
    bool none = true, all = true;
    // No cell is both unselected and selected: past the first four at most
    // one answer is open, and it is tested sixteen cells a step.
    if (end - first >= 4)
    {
        const uint64_t cells = four(first);
        none = (cells & kHigh) == kHigh;
        all = (cells & kTop) == 0;
        first += 4;
    }
    if (all)
        for (; end - first >= 16; first += 16)
            if (((four(first) | four(first + 4) | four(first + 8) | four(first + 12)) & kTop) != 0)
            {
                all = false;
                break;
            }
    if (none)
        for (; end - first >= 16; first += 16)
            if ((four(first) & four(first + 4) & four(first + 8) & four(first + 12) & kHigh) != kHigh)
            {
                none = false;
                break;
            }
    for (; end - first >= 4 && (none || all); first += 4)
    {
        const uint64_t cells = four(first);
        none = none && (cells & kHigh) == kHigh;
        all = all && (cells & kTop) == 0;
    }
    for (; first < end && (none || all); ++first)
    {
        none = none && *first >= 0xFF00;
        all = all && *first < 0x8000;
    }
    return none ? ERun::kNoneSelected : all ? ERun::kAllSet : ERun::kMixed;
}

// Sets the bits of pixels [first, end) of a row.
void SetBits(uint32_t* out, int32_t first, int32_t end)
{
    for (int32_t x = first; x < end;)
    {
        const int32_t bit = x & 31, count = std::min(32 - bit, end - x);
        out[x >> 5] |= (count == 32 ? ~0u : ((1u << count) - 1u)) << bit;
        x += count;
    }
}
} // namespace

CSelectionUtils::SWalk CSelectionUtils::ViewWalk(const CCanvas& canvas)
{
    // The inverse of the view: the turn about the view's centre, then the
    // zoom, with the view's centre on the document's centre.
    gCPoint origin(0, 0);
    if (canvas.m_pCanvasWidget)
        canvas.m_pCanvasWidget->LocalToBackdrop(origin);
    const gCRect& view = canvas.m_rcView;
    const double cx = double(origin.x) + double((int64_t(view.right) + view.left) >> 1);
    const double cy = double(origin.y) + double((int64_t(view.bottom) + view.top) >> 1);
    const double s = canvas.m_rScale > 0.0f ? double(canvas.m_rScale) : 1.0;
    const double a = -double(6.2831855f) * double(canvas.m_rRotation);
    const double co = std::cos(a), si = std::sin(a);
    const double k = double(RoundToInt(65536.0 / s));
    SWalk walk;
    walk.m_nRightX = RoundToInt(k * co);
    walk.m_nRightY = RoundToInt(k * si);
    walk.m_nDownX = RoundToInt(-k * si);
    walk.m_nDownY = RoundToInt(k * co);
    const double w = double(canvas.m_nWidth), h = double(canvas.m_nHeight);
    walk.m_nStartX = RoundToInt(65536.0 * (w / 2.0 - (cx * co - cy * si) / s));
    walk.m_nStartY = RoundToInt(65536.0 * (h / 2.0 - (cx * si + cy * co) / s));
    return walk;
}

long CSelectionUtils::BuildEdgeMap(CCanvasFace* face, CVTLBackdropFace* backdropFace)
{
    auto* canvas = dynamic_cast<CCanvas*>(face);
    CVTLBackdrop* backdrop = Bits(backdropFace);
    if (!canvas || !backdrop)
        return 0;
    CImage* bits = backdrop->m_pMarqueeBits.get();
    const CBackdropFace& window = *backdrop;
    const int32_t bw = int32_t(window.Width()), bh = int32_t(window.Height());
    // A row holds every pixel of the window, the last word partly.
    const int32_t words = (bw + 31) / 32;
    if (!bits || !bits->HasPixels() || bits->GetHeight() != bh || bits->GetWidth() < words)
        return 6;
    CImage16* mask = canvas->SelectionMask();
    if (!mask)
        return 5;
    CImNav16 maskNav(mask);
    CImNav bitNav(bits);
    if (!maskNav.IsLocked() || !maskNav.GetPixels() || !bitNav.IsLocked() || !bitNav.GetPixels())
        return 5;
    const int32_t w = maskNav.m_nWidth, h = maskNav.m_nHeight;
    const SWalk walk = ViewWalk(*canvas);

    // First pass: a bit for every window pixel at least half selected.
    int32_t left = bw, top = bh, right = -1, bottom = -1;
    const auto note = [&](int32_t x, int32_t y, uint16_t m, uint32_t* out)
    {
        left = std::min(left, x);
        right = std::max(right, x);
        top = std::min(top, y);
        bottom = y;
        if (m < 0x8000)
            out[x >> 5] |= 1u << (x & 31);
    };
    const bool upright = walk.m_nRightY == 0 && walk.m_nDownX == 0 && walk.m_nRightX > 0;
    int64_t rowX = walk.m_nStartX, rowY = walk.m_nStartY;
    for (int32_t y = 0; y < bh; ++y, rowX += walk.m_nDownX, rowY += walk.m_nDownY)
    {
        auto* out = reinterpret_cast<uint32_t*>(bitNav.Row(y));
        std::fill(out, out + words, 0u);
        if (upright)
        {
            // An unturned view: one document row, and the columns that map
            // into the document found once.
            if (rowY < 0 || (rowY >> 16) >= h)
                continue;
            const uint16_t* source = maskNav.Row(int32_t(rowY >> 16));
            const int64_t step = walk.m_nRightX;
            const int64_t first = rowX >= 0 ? 0 : (-rowX + step - 1) / step;
            const int64_t limit = (int64_t(w) << 16) - rowX;
            const int64_t last = limit <= 0 ? 0 : (limit + step - 1) / step;
            const int64_t end = std::min<int64_t>(last, bw);
            int64_t fx = rowX + first * step;
            // The cells the samples fall on lie in one run; unless the view
            // is zoomed far out, testing the run whole is cheaper, and a run
            // all alike needs no sample.
            if (first < end && step <= 4 * 65536)
            {
                const ERun run = RunOf(source + (fx >> 16),
                                       source + ((fx + (end - 1 - first) * step) >> 16) + 1);
                if (run == ERun::kNoneSelected)
                    continue;
                if (run == ERun::kAllSet)
                {
                    // The extents only; the bits are set together.
                    note(int32_t(first), y, 0xFEFF, out);
                    note(int32_t(end - 1), y, 0xFEFF, out);
                    SetBits(out, int32_t(first), int32_t(end));
                    continue;
                }
            }
            for (int64_t x = first; x < end; ++x, fx += step)
            {
                const uint16_t m = source[fx >> 16];
                if (m < 0xFF00)
                    note(int32_t(x), y, m, out);
            }
            continue;
        }
        int64_t fx = rowX, fy = rowY;
        for (int32_t x = 0; x < bw; ++x, fx += walk.m_nRightX, fy += walk.m_nRightY)
        {
            if (fx < 0 || fy < 0)
                continue;
            const int64_t dx = fx >> 16, dy = fy >> 16;
            if (dx >= w || dy >= h)
                continue;
            const uint16_t m = maskNav.Row(int32_t(dy))[dx];
            if (m < 0xFF00)
                note(x, y, m, out);
        }
    }
    (void)maskNav.Unlock();

    const bool empty = right < 0;
    canvas->m_fNothingSelected = empty ? 1 : 0;
    if (empty)
        (void)canvas->SetUIData(msgNothingSelected, canvas, 0); // a notice
    const gCRect previous = backdrop->m_rcSelection;
    const gCRect box = empty ? gCRect() : gCRect(left, top, right + 1, bottom + 1);
    backdrop->m_rcSelection = box;
    backdrop->m_fSelectionEdgeMapChanged = 0;
    if (!box.IsEmpty())
        InvalidateOnCanvas(canvas, backdrop, box);
    if (!previous.IsEmpty())
        InvalidateOnCanvas(canvas, backdrop, previous);

    // Second pass: only the outline stays, the pixels with an unset
    // neighbour. Rows and words outside the box count as unset; each row
    // is tested against the rows as the first pass left them.
    if (!empty)
    {
        const int32_t w0 = left >> 5, w1 = right >> 5;
        const size_t span = size_t(w1 - w0 + 1);
        std::vector<uint32_t> above(span + 2, 0), here(span + 2, 0), below(span + 2, 0);
        const auto load = [&](std::vector<uint32_t>& buffer, int32_t y)
        {
            std::fill(buffer.begin(), buffer.end(), 0u);
            if (y < top || y > bottom)
                return;
            const auto* row = reinterpret_cast<const uint32_t*>(bitNav.Row(y));
            std::copy(row + w0, row + w1 + 1, buffer.begin() + 1);
        };
        // The bits whose left and right neighbours are set too.
        const auto inner = [](const std::vector<uint32_t>& r, size_t i)
        { return r[i] & ((r[i] << 1) | (r[i - 1] >> 31)) & ((r[i] >> 1) | (r[i + 1] << 31)); };
        load(here, top);
        for (int32_t y = top; y <= bottom; ++y)
        {
            load(below, y + 1);
            auto* row = reinterpret_cast<uint32_t*>(bitNav.Row(y));
            for (size_t i = 1; i <= span; ++i)
            {
                const uint32_t full = inner(above, i) & inner(here, i) & inner(below, i);
                row[w0 + int32_t(i) - 1] = here[i] & ~full;
            }
            std::swap(above, here);
            std::swap(here, below);
        }
    }
    (void)bitNav.Unlock();

    if (SelectionBrushCurrent() && canvas->m_pCanvasWidget)
        (void)canvas->m_pCanvasWidget->InvalidateClient(0);
    return 0;
}
