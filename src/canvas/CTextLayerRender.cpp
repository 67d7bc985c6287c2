// Rendering the text into the layer's cells and the caret and selection into
// the screen image: both resample at 16.16 fixed point with one step per
// column and per row, following the editor's rows incrementally.
#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "CCanvas.h"
#include "CImNav.h"
#include "CImage.h"
#include "CPaintCellNav.h"
#include "CQK3ProjectIOFace.h"
#include "CTextLayer.h"
#include "CVTLBackboneFace.h"
#include "MessageIds.h"

// Named, so that its helpers never meet another file's in a unity build.
namespace textlayerrender
{
CCanvas* TheCanvas()
{
    CVTLBackboneFace* backbone = CVTLBackboneFace::Current();
    return backbone ? dynamic_cast<CCanvas*>(backbone->CurrentCanvas()) : nullptr;
}

// Rounds to the nearest 1/65536, so 0.5 becomes 32768 and -0.25 becomes -16384. The whole part has
// to fit in 16 signed bits.
int32_t Fixed(double v)
{
    return int32_t(std::llround(v * 65536.0));
}

// The rows' vertical extents, copied once per call so that the per-sample
// search reads plain memory.
struct SRowSpan
{
    int32_t top;
    int32_t bottom; // exclusive
};

// The row holding line y; -1 outside the rows. `k` is the search's place,
// kept within the rows between calls, so that a walk moves at most a row or
// two per sample.
inline long FollowRow(const std::vector<SRowSpan>& spans, long& k, long y)
{
    const long last = long(spans.size()) - 1;
    if (last < 0)
        return -1;
    // Both loops stop at the ends of the list, so k stays a valid index for a line above the first
    // row or below the last. The final test turns such a line into -1.
    while (k > 0 && y < spans[size_t(k)].top)
        --k;
    while (k < last && y >= spans[size_t(k)].bottom)
        ++k;
    const SRowSpan& s = spans[size_t(k)];
    return y >= s.top && y < s.bottom ? k : -1;
}

std::vector<SRowSpan> RowSpans(const CRichTextWidget& editor, long rows)
{
    std::vector<SRowSpan> spans(size_t(std::max(rows, 0L)));
    const CRichTextWidget::CRowData* data = editor.m_aRows.GetData();
    for (long k = 0; k < rows; ++k)
        spans[size_t(k)] = {data[k].m_nTop, data[k].m_nTop + data[k].m_nHeight};
    return spans;
}

// Pixel access to one row's two images. The navs are built on raw pointers to images the row
// holds, so the rows must not be laid out again meanwhile.
struct SRowNavs
{
    std::unique_ptr<CImNav> colour;
    std::unique_ptr<CImNav> custom;
    int32_t width = 0;
    int32_t height = 0;
};

// Positions outside the row or its images give a default cell, so the blend at the text's border
// mixes with emptiness and callers need no bounds check.
inline CPaintCell SampleCell(const std::vector<SRowNavs>& navs, const std::vector<SRowSpan>& spans,
                             long row, long line, long u)
{
    CPaintCell cell;
    if (row < 0)
        return cell;
    const SRowNavs& n = navs[size_t(row)];
    const long ly = line - spans[size_t(row)].top;
    if (u < 0 || u >= n.width || ly < 0 || ly >= n.height)
        return cell;
    cell.m_pxColour = n.colour->Row(int32_t(ly))[u];
    // The low byte is the metal value, the next byte the shine with its lowest bit cleared: 0x35FF
    // gives metal 0xFF and shine 0x34.
    const uint32_t custom = n.custom->Row(int32_t(ly))[u].m_nValue;
    cell.m_nMetal = uint8_t(custom & 0xFF);
    cell.m_nShine = uint8_t((custom >> 8) & 0xFE);
    return cell;
}

// A null pointer stands for an empty cell. Colour counts only where alpha is non-zero: two cells
// with alpha 0 are equal unless their second words differ.
bool IsChange(const CPaintCell* old, const CPaintCell* cell)
{
    if (cell)
    {
        if (old)
            return old->m_pxColour.A() != cell->m_pxColour.A() ||
                   (old->m_pxColour.A() != 0 &&
                    old->m_pxColour.m_nValue != cell->m_pxColour.m_nValue) ||
                   old->SecondWord() != cell->SecondWord();
        return cell->m_pxColour.A() != 0 || cell->SecondWord() != 0;
    }
    return old && (old->m_pxColour.A() != 0 || old->SecondWord() != 0);
}
} // namespace textlayerrender

// Resamples the text into the cells inside r, then narrows r to the cells that changed, so that
// the redraw and the thumbnail cover no more than that. Unusable row images return 5 before a cell
// is written.
long CTextLayer::RenderLayer(gCRect r, long render, long notify)
{
    CCanvas* canvas = textlayerrender::TheCanvas();
    if (!canvas || !canvas->m_pCanvasWidget)
        return 0;
    canvas->ResetInvLut();
    const int32_t W = int32_t(Width()), H = int32_t(Height());
    r.left = std::max(r.left, 0);
    r.top = std::max(r.top, 0);
    r.right = std::min(r.right, W);
    r.bottom = std::min(r.bottom, H);
    if (r.right <= r.left || r.bottom <= r.top)
    {
        if (notify)
            canvas->PassRedraw();
        return 0;
    }
    CPaintCellNav nav(&m_mapPaintCells, &r);
    const gCPoint size = EditorSize();
    const long rows = m_Editor.RowCount();
    bool whole = false;
    // Without text there is nothing to sample, so the cells in r are emptied and the whole of r
    // counts as changed.
    if (rows == 0 || size.x == 0 || size.y == 0)
    {
        for (int32_t j = 0; j < r.Height(); ++j)
        {
            nav.StartAt(0, j);
            for (int32_t i = 0; i < r.Width(); ++i)
                nav.SetNext(nullptr);
            // Extents include their last column and row, whereas r excludes its right and bottom
            // edges.
            canvas->AddRowExtent(r.top + j, r.left, r.right - 1);
        }
        canvas->AddMinMaxY(r.top, r.bottom - 1);
        canvas->AddMinMaxX(r.left, r.right - 1);
        whole = true;
    }
    else
    {
        std::vector<textlayerrender::SRowNavs> navs(static_cast<size_t>(rows));
        for (long k = 0; k < rows; ++k)
        {
            CRichTextWidget::CRowData& row = m_Editor.m_aRows.GetData()[k];
            // Checked for all rows before sampling starts; failing halfway would leave the layer
            // partly rewritten.
            if (!row.m_imRow || !row.m_imCustom || row.m_imRow->GetWidth() <= 0 ||
                row.m_imRow->GetHeight() <= 0)
                return 5;
            textlayerrender::SRowNavs& n = navs[size_t(k)];
            n.colour.reset(new CImNav(row.m_imRow.get()));
            n.custom.reset(new CImNav(row.m_imCustom.get()));
            if (!n.colour->GetPixels() || !n.custom->GetPixels())
                return 5;
            // Taking the smaller size lets one bounds check in SampleCell cover both images.
            n.width = std::min(row.m_imRow->GetWidth(), row.m_imCustom->GetWidth());
            n.height = std::min(row.m_imRow->GetHeight(), row.m_imCustom->GetHeight());
        }
        // The rotation is held in full turns, so 0.25 is 90 degrees.
        const double theta = 2.0 * M_PI * double(m_Editor.m_rTextRotation);
        const float c = float(std::cos(theta)), s = float(std::sin(theta));
        // The walk goes from layer to text: one column to the right adds (dC, dS) to the text
        // position, one row down adds (dN, dC).
        const int32_t dC = textlayerrender::Fixed(c), dS = textlayerrender::Fixed(s), dN = textlayerrender::Fixed(-double(s));
        // F and E place the text's centre relative to r's corner; Us and Vs are the text position
        // at that corner. Unrotated, with W 200, origin 10, r.left 20 and text width 100, F is 90
        // and Us is 50 - 90 = -40, so column 90 samples text column 50, the middle.
        const float F = float(W) * 0.5f + m_Editor.m_ptTextOrigin.x - float(r.left);
        const float E = float(H) * 0.5f + m_Editor.m_ptTextOrigin.y - float(r.top);
        double Us = double(size.x) * 0.5 - double(F * c - E * s);
        double Vs = double(size.y) * 0.5 - double(F * s + E * c);
        int32_t wholePixel = 1;
        (void)GetBackboneData(msgXFormWholePixelMoves, this,
                              int64_t(reinterpret_cast<intptr_t>(&wholePixel)));
        // Rounding the start makes the fractions zero for unrotated text, so samples fall exactly
        // on text pixels and an origin between pixels does not blur them.
        if (wholePixel)
        {
            Us = std::round(Us);
            Vs = std::round(Vs);
        }
        const int32_t Xs = textlayerrender::Fixed(Us), Ys = textlayerrender::Fixed(Vs);
        const std::vector<textlayerrender::SRowSpan> spans = textlayerrender::RowSpans(m_Editor, rows);
        int32_t minX = INT32_MAX, maxX = INT32_MIN, minY = INT32_MAX, maxY = INT32_MIN;
        for (int32_t j = 0; j < r.Height(); ++j)
        {
            int32_t x = Xs + j * dN, y = Ys + j * dC;
            // The clamp gives FollowRow a valid starting index. Two places are kept because lines
            // v and v + 1 can lie in different rows.
            long atA = std::min(std::max(0L, m_Editor.RowAtYPos(long(y >> 16))), rows - 1),
                 atB = atA;
            int32_t left = INT32_MAX, right = INT32_MIN;
            nav.StartAt(0, j);
            for (int32_t i = 0; i < r.Width(); ++i, x += dC, y += dS)
            {
                // The shift rounds down, also below zero: an x of -0.25 is -16384, giving u = -1
                // and fx = 192, so text column 0 gets three quarters of the weight.
                const long u = x >> 16, v = y >> 16;
                const int32_t fx = (x >> 8) & 255, fy = (y >> 8) & 255;
                const long rowA = textlayerrender::FollowRow(spans, atA, v);
                const long rowB = textlayerrender::FollowRow(spans, atB, v + 1);
                const int32_t wa = rowA >= 0 ? navs[size_t(rowA)].width : 0;
                const int32_t wb = rowB >= 0 ? navs[size_t(rowB)].width : 0;
                // Column -1 is let in because its right neighbour is column 0, and the last column
                // blends with the empty cell after it; both sides thus get a soft edge.
                const bool inside = u >= -1 && u < std::max(wa, wb) && (rowA >= 0 || rowB >= 0);
                CPaintCell fresh;
                if (inside)
                    fresh.Blerp(textlayerrender::SampleCell(navs, spans, rowA, v, u),
                                textlayerrender::SampleCell(navs, spans, rowA, v, u + 1),
                                textlayerrender::SampleCell(navs, spans, rowB, v + 1, u),
                                textlayerrender::SampleCell(navs, spans, rowB, v + 1, u + 1), fx, fy);
                const bool paint = inside && !fresh.IsEmpty();
                // Called for each column, painted or not, to keep nav in step with i. A null
                // return is treated as an empty stored cell.
                CPaintCell* at = nav.GetNext(paint ? 0 : 1);
                bool changed;
                if (at)
                {
                    // The comparison comes before the store, since at points to the cell about to
                    // be overwritten.
                    changed = textlayerrender::IsChange(at, inside ? &fresh : nullptr);
                    *at = paint ? fresh : CPaintCell();
                }
                else
                    changed = paint && textlayerrender::IsChange(nullptr, &fresh);
                if (changed)
                {
                    left = std::min(left, r.left + i);
                    right = std::max(right, r.left + i);
                }
            }
            if (left <= right)
            {
                canvas->AddRowExtent(r.top + j, left, right);
                minX = std::min(minX, left);
                maxX = std::max(maxX, right);
                minY = std::min(minY, r.top + j);
                maxY = std::max(maxY, r.top + j);
            }
        }
        if (minX <= maxX)
        {
            canvas->AddMinMaxY(minY, maxY);
            canvas->AddMinMaxX(minX, maxX);
            r = gCRect(minX, minY, maxX + 1, maxY + 1);
        }
        else
            r = gCRect(r.left, r.top, r.left, r.top);
    }
    // While a project file is being read or written, the cells, extents and thumbnail are still
    // brought up to date, but the redraw and the notice are skipped, except after the clearing
    // above.
    const bool io = CQK3ProjectIOFace::m_fProjectFileIOActive != 0 && !whole;
    if (render && !io)
        if (long e = canvas->Render(r, 0))
            return e;
    AccrueThumbnailChange(r);
    if (notify && !io)
        if (CLayerManager* stack = canvas->LayerManager())
        {
            const long index = stack->LayerIndex(this);
            if (index >= 0)
                (void)SetBackboneData(msgLayerChanged, canvas, index);
        }
    return 0;
}

namespace textlayerrender
{
// Bilinear mix, byte by byte, with a and b above, c and d below and weights in 256ths. Adding
// 32768 rounds: 0 to 255 across at fx 128, the same below, gives 32640 * 256 + 32768 = 8388608,
// which shifts down to 128. Zero fractions return a unchanged.
CPixel BlendPixels(CPixel a, CPixel b, CPixel c, CPixel d, int32_t fx, int32_t fy)
{
    uint32_t out = 0;
    for (int shift = 0; shift < 32; shift += 8)
    {
        const int32_t p = int32_t((a.m_nValue >> shift) & 255),
                      q = int32_t((b.m_nValue >> shift) & 255);
        const int32_t r = int32_t((c.m_nValue >> shift) & 255),
                      t = int32_t((d.m_nValue >> shift) & 255);
        const int32_t top = p * 256 + (q - p) * fx;
        const int32_t bottom = r * 256 + (t - r) * fx;
        const int32_t v = (top * 256 + (bottom - top) * fy + 32768) >> 16;
        out |= uint32_t(std::clamp(v, 0, 255)) << shift;
    }
    return CPixel(out);
}
} // namespace textlayerrender

// Marks the selection or caret by inverting colours in image, which covers the view area a; the
// layer's cells are not touched. It walks back into the text as RenderLayer does, with the canvas
// rotation and scale added.
long CTextLayer::RenderSelection(CCanvas* canvas, const gCRect& a, CImage* image)
{
    CTextLayerRichTextWidget& e = m_Editor;
    // A blink value other than 0 is the caret's hidden phase; a selection is drawn whatever the
    // phase.
    if (e.SelectionEmpty() && (!e.m_fCaretEnabled || e.m_nBlinkValue != 0))
        return 0;
    if (!e.m_fEditable || !canvas || !image)
        return 0;
    const gCPoint size = EditorSize();
    const long ww = size.x, wh = size.y;
    gCRPoint corners[4] = {gCRPoint(0, 0), gCRPoint(float(ww), 0), gCRPoint(float(ww), float(wh)),
                           gCRPoint(0, float(wh))};
    float l = 1e30f, t = 1e30f, rr = -1e30f, b = -1e30f;
    for (gCRPoint& p : corners)
    {
        TranslateFromWidgetToUI(p);
        l = std::min(l, p.x);
        t = std::min(t, p.y);
        rr = std::max(rr, p.x);
        b = std::max(b, p.y);
    }
    const gCRect view(int32_t(l), int32_t(t), int32_t(std::lround(rr + 0.5f)),
                      int32_t(std::lround(b + 0.5f)));
    const gCRect area = view.Intersection(a);
    if (area.IsEmpty())
        return 0;
    const long rows = e.RowCount();
    if (rows == 0)
        return 0;
    const long contentBottom = e.RowBottom(rows - 1) + 1;
    CImNav nav(image, &a);
    if (!nav.GetPixels())
        return 5;
    // Only the rotation relative to the canvas matters here. Dividing by the scale makes one
    // screen pixel step half a text pixel at scale 2.
    const double phi = 2.0 * M_PI * double(m_Editor.m_rTextRotation - canvas->m_rRotation);
    const double z = double(canvas->m_rScale);
    const int32_t dC = textlayerrender::Fixed(std::cos(phi) / z), dS = textlayerrender::Fixed(std::sin(phi) / z),
                  dN = textlayerrender::Fixed(-std::sin(phi) / z);
    // The same integer centre is mapped here and used as the text position below, so an odd width
    // such as 101, giving 50, causes no offset.
    gCRPoint centre(float(ww / 2), float(wh / 2));
    TranslateFromWidgetToUI(centre);
    const double dx = (double(centre.x) - a.left) / z, dy = (double(centre.y) - a.top) / z;
    const int32_t Xs = textlayerrender::Fixed(double(ww / 2) - (dx * std::cos(phi) - dy * std::sin(phi)));
    const int32_t Ys = textlayerrender::Fixed(double(wh / 2) - (dx * std::sin(phi) + dy * std::cos(phi)));

    // Per-row spans.
    const long caretRow = e.m_ptCaret.y, anchorRow = e.m_ptSelEnd.y;
    const long rmin = std::min(caretRow, anchorRow), rmax = std::max(caretRow, anchorRow);
    auto at = [](const gCArray<long>& xs, long index)
    {
        const long n = xs.GetSize();
        if (n == 0)
            return 0L;
        return xs[std::clamp(index, 0L, n - 1)];
    };
    // Start 1 and end 0 form an empty range that no x satisfies; rows outside the selection keep
    // it.
    std::vector<long> starts(size_t(rows), 1), ends(size_t(rows), 0);
    for (long k = 0; k < rows; ++k)
    {
        long s0 = 1, s1 = 0;
        if (k < rmin || k > rmax)
        {
        }
        else if (k > rmin && k < rmax)
            s0 = 0, s1 = ww;
        else if (rmin == rmax)
        {
            const long lo = std::min(e.m_ptCaret.x, e.m_ptSelEnd.x),
                       hi = std::max(e.m_ptCaret.x, e.m_ptSelEnd.x);
            // Both ends lie in this row, so the caret row's positions serve for both. Equal
            // positions mean there is no width to mark, and the caret's rectangle is taken
            // instead.
            s0 = at(e.m_aCaretRowX, lo);
            s1 = at(e.m_aCaretRowX, hi);
            if (s0 == s1)
            {
                gCRect caret;
                (void)e.CaretRect(caret);
                s0 = caret.left;
                s1 = caret.right;
            }
        }
        else
        {
            // With the caret in row 1 and the other end in row 3, row 1 is marked from the caret
            // to ww and row 3 from 0 to the selection end.
            const long end = anchorRow == k ? at(e.m_aSelEndRowX, e.m_ptSelEnd.x)
                                            : at(e.m_aCaretRowX, e.m_ptCaret.x);
            if (k == rmin)
                s0 = end, s1 = ww;
            else
                s0 = 0, s1 = end;
        }
        starts[size_t(k)] = s0;
        ends[size_t(k)] = s1;
    }
    auto inside = [&](long row, long x) {
        return row >= 0 && x >= 0 && x <= ww - 1 && x >= starts[size_t(row)] &&
               x <= ends[size_t(row)];
    };
    const int32_t docW = canvas->DocumentWidth(), docH = canvas->DocumentHeight();
    const std::vector<textlayerrender::SRowSpan> spans = textlayerrender::RowSpans(e, rows);
    auto rowOf = [&](long& at, long line)
    {
        // Followed before the bottom test, so the place keeps up on lines below the content too.
        const long row = textlayerrender::FollowRow(spans, at, line);
        return line >= contentBottom ? -1L : row;
    };
    for (int32_t j = area.top - a.top; j < area.bottom - a.top; ++j)
    {
        CPixel* px = nav.Row(j);
        const int32_t i0 = area.left - a.left;
        int32_t x = Xs + j * dN + i0 * dC, y = Ys + j * dC + i0 * dS;
        long atR = std::min(std::max(0L, e.RowAtYPos(long(y >> 16))), rows - 1), atV = atR;
        for (int32_t i = i0; i < area.right - a.left; ++i, x += dC, y += dS)
        {
            gCRPoint doc(float(a.left + i), float(a.top + j));
            canvas->Translate(doc);
            // Pixels off the document stay as they are; the loop header still steps x and y.
            if (doc.x < 0 || doc.y < 0 || doc.x >= float(docW) || doc.y >= float(docH))
                continue;
            const long u = x >> 16, v = y >> 16;
            const int32_t fx = (x >> 8) & 255, fy = (y >> 8) & 255;
            const long R = rowOf(atR, v);
            const long V = rowOf(atV, v + 1);
            if (u < -1 || u >= ww)
                continue;
            const CPixel X = px[i];
            // Flips the three low bytes and keeps the top one: 0xFF102030 becomes 0xFFEFDFCF.
            const CPixel Y(X.m_nValue ^ 0xFFFFFFu);
            // The mix leans towards the inverse by the weight of the marked neighbours, which
            // smooths the edges when the text is rotated or scaled.
            px[i] = textlayerrender::BlendPixels(inside(R, u) ? Y : X, inside(R, u + 1) ? Y : X,
                                inside(V, u) ? Y : X, inside(V, u + 1) ? Y : X, fx, fy);
        }
    }
    return 0;
}
