// The table's drawing: cells rendered once into the overlay through the
// per-column scratch images (pictures fitted, text drawn, edges faded,
// shadows blurred), the overlay moved when scrolling, and the overlay laid
// over the row bands when the window draws.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>

#include "CBlur.h"
#include "CImNav.h"
#include "CStretcher.h"
#include "CTableWidget.h"
#include "MessageIds.h"

// ---------------------------------------------------------------------------
// Scratch images

long CTableWidget::DiscardRenderImages()
{
    // The arrays hold bare pointers that the table owns, so the images are deleted before the
    // arrays are emptied. Each array has its own loop because they can differ in length:
    // CreateRenderImages may fail between adding a content image and its cell image.
    for (long k = 0; k < m_aimContent.GetSize(); ++k)
        delete m_aimContent[k];
    for (long k = 0; k < m_aimCell.GetSize(); ++k)
        delete m_aimCell[k];
    m_aimContent.RemoveAll();
    m_aimCell.RemoveAll();
    return 0;
}

// Named, so that its helpers never meet another file's in a unity build.
namespace tablewidgetrender
{
// A new image of the size, or null when it cannot be made.
std::unique_ptr<CImage> NewScratch(long width, long height)
{
    // Both sides must lie between 1 and 32767, so the narrowing casts below lose nothing.
    if (width <= 0 || height <= 0 || width > 32767 || height > 32767)
        return nullptr;
    // Framework objects come from the memory procedures, which answer null
    // rather than throw.
    std::unique_ptr<CImage> image(new CImage(int32_t(width), int32_t(height), 0));
    // An image object can exist without pixels or with another size, so both are checked before it
    // is handed out.
    if (!image || !image->HasPixels() || image->GetWidth() != width || image->GetHeight() != height)
        return nullptr;
    return image;
}
} // namespace tablewidgetrender

// Builds two scratch images per column, shared by all its rows: one for the contents, narrower by
// the edge buffer, and one of the full column width that holds the shadow mask. A column of 100
// with a buffer of 8 gets 92 and 100. Must run again whenever a drawn width, the row height or the
// buffer changes.
long CTableWidget::CreateRenderImages()
{
    (void)DiscardRenderImages();
    for (long c = 0; c < m_aColumns.GetSize(); ++c)
    {
        const long w = DrawnColumnWidth(c);
        std::unique_ptr<CImage> content = tablewidgetrender::NewScratch(std::max<long>(1, w - m_nColumnEdgeBuffer), m_nRowHeight);
        // The array takes the pointer first and the smart pointer lets go only after that
        // succeeded, so a failed Add still frees the image. The arrays then stay shorter than the
        // column list, which RenderCell checks for.
        if (!content || m_aimContent.Add(content.get()))
            return 5;
        content.release();
        std::unique_ptr<CImage> cell = tablewidgetrender::NewScratch(std::max<long>(1, w), m_nRowHeight);
        if (!cell || m_aimCell.Add(cell.get()))
            return 5;
        cell.release();
    }
    return 0;
}

// ---------------------------------------------------------------------------
// Re-rendering parts of the overlay

long CTableWidget::InvalidateOverlay(const gCRect& rect)
{
    if (rect.left >= rect.right || rect.top == rect.bottom || rect.bottom < rect.top)
        return 0;
    // Before the first size change there is no overlay to draw into.
    if (!m_imOverlay.HasPixels())
        return 0;
    {
        // The inner scope ends this navigator before RenderCell opens its own on the same overlay.
        CImNav nav(&m_imOverlay, &rect);
        if (!nav.IsLocked())
            return 5;
        nav.Fill(CPixel(0));
    }
    const long rows = m_aRows.GetSize();
    const long columns = m_aColumns.GetSize();
    // Starts at the row under the rectangle's top, or at row 0 if that lies above the table, and
    // stops at the first row that begins at or below its bottom, so the cost follows the rectangle
    // and not the table's length.
    for (long row = std::max<long>(RowAtYPos(rect.top), 0); row < rows && RowTop(row) < rect.bottom; ++row)
    {
        const long first = ColumnAtXPos(rect.left);
        // A negative first column means the rectangle starts where there is no column, and nothing
        // is rendered for the row.
        for (long column = std::max<long>(first, 0); first >= 0 && column < columns && ColumnLeft(column) < rect.right;
             ++column)
            if (long r = RenderCell(row, column, rect))
                return r;
    }
    return 0;
}

long CTableWidget::RebuildCell(long row, long column, long redraw)
{
    if (row >= 0 && row < m_aRows.GetSize() && column >= 0 && column < m_aColumns.GetSize() &&
        m_imOverlay.HasPixels())
    {
        const long left = ColumnLeft(column), top = RowTop(row);
        // The cell is cut to the widget, because the overlay is only as large as the widget. A
        // cell scrolled fully out of view leaves an empty rectangle and is skipped.
        const gCRect cell(int32_t(std::max<long>(left, 0)), int32_t(std::max<long>(top, 0)),
                          int32_t(std::min<long>(Width(), left + GetColumnWidth(column))),
                          int32_t(std::min<long>(Height(), top + m_nRowHeight)));
        if (!cell.IsEmpty())
        {
            {
                CImNav nav(&m_imOverlay, &cell);
                if (!nav.IsLocked())
                    return 5;
                nav.Fill(CPixel(0));
            }
            if (long r = RenderCell(row, column, cell))
                return r;
            (void)InvalidateArea(cell, 0); // shown with the redraw below or the next one
        }
    }
    return redraw ? PassRedraw() : 0;
}

long CTableWidget::RebuildRow(long row, long redraw)
{
    // A row out of view has no pixels in the overlay to renew; it is rendered from its current
    // data when ContentScroll uncovers it.
    if (!IsRowVisible(row))
        return redraw ? PassRedraw() : 0;
    const gCRect band = RowBand(row);
    if (long r = InvalidateOverlay(band))
        return r;
    return InvalidateArea(band, redraw);
}

long CTableWidget::ContentScroll(long top, long height, long dy, long rebuild, long redraw)
{
    const long H = Height();
    if (dy == 0 || top >= H || top + height + dy <= 0)
        return 0;
    const gCRect widget = LocalRect();
    const gCRect band = gCRect(0, int32_t(std::clamp<long>(top, INT32_MIN, INT32_MAX)), Width(),
                               int32_t(std::clamp<long>(top + height, INT32_MIN, INT32_MAX)))
                            .Intersection(widget);
    if (band.IsEmpty())
        return 0;
    gCRect moved = band;
    // A shift of more than the widget's height empties the view whatever its size, so it is cut to
    // one pixel beyond that, which also makes the cast to 32 bits fit.
    moved.Offset(0, int32_t(std::clamp<long>(dy, -H - 1, H + 1)));
    moved = moved.Intersection(widget);
    if (m_imOverlay.HasPixels() && !moved.IsEmpty())
    {
        // The source is found by moving the clipped target back, so both have the same size and
        // stay inside the overlay.
        gCRect source = moved;
        source.Offset(0, int32_t(-std::clamp<long>(dy, -H - 1, H + 1)));
        CImNav from(&m_imOverlay, &source);
        CImNav to(&m_imOverlay, &moved);
        if (!from.IsLocked() || !to.IsLocked())
            return 5;
        if (long r = CStretcher::Blit(&to, &from)) // one image: any overlap is handled
            return r;
    }
    // What the move uncovered: above the moved band when it went down,
    // below it when it went up; all of it when nothing stayed.
    gCRect uncovered = band;
    // The strip is cut from the band on the side the content moved away from. When nothing stayed
    // in view, the whole band remains to be renewed.
    if (!moved.IsEmpty())
    {
        if (dy > 0)
            uncovered.bottom = std::min(moved.top, band.bottom);
        else
            uncovered.top = std::max(moved.bottom, band.top);
    }
    if (!uncovered.IsEmpty() && m_imOverlay.HasPixels())
    {
        if (rebuild)
        {
            if (long r = InvalidateOverlay(uncovered))
                return r;
        }
        else
        {
            // Without a rebuild the strip is only cleared; its cells stay blank until something
            // else renders them.
            CImNav nav(&m_imOverlay, &uncovered);
            if (!nav.IsLocked())
                return 5;
            nav.Fill(CPixel(0));
        }
    }
    // Covers both the old and the new place of the band, since pixels changed in each.
    gCRect shown = band;
    if (!moved.IsEmpty())
        shown = gCRect(0, std::min(band.top, moved.top), Width(), std::max(band.bottom, moved.bottom));
    return InvalidateArea(shown, redraw);
}

// ---------------------------------------------------------------------------
// One cell

long CTableWidget::ContentX0(long justify) const
{
    // The content image is narrower than its column by the edge buffer, and that spare width goes
    // to the left of left-justified contents, to the right of right-justified ones, and is split
    // for the rest.
    if (justify == CTextRenderer::eJustifyLeft)
        return m_nColumnEdgeBuffer;
    if (justify == CTextRenderer::eJustifyRight)
        return 0;
    return m_nColumnEdgeBuffer / 2;
}

long CTableWidget::RenderFades(CImage* content, const CColumnInfo& info)
{
    const long L = info.m_nFadeLeft, R = info.m_nFadeRight;
    if (L <= 0 && R <= 0)
        return 0;
    CImNav nav(content);
    if (!nav.IsLocked())
        return 5;
    const long n = nav.m_nWidth;
    // The alpha is shifted down 8 bits before the multiplication, so a weight of 256 restores it
    // exactly and 128 halves it, 0xFF becoming 0x7F. The colour bits stay as they were.
    const auto fade = [](CPixel& p, uint32_t k)
    { p = CPixel((((p.Value() >> 8) * k) & 0xFF000000u) | p.Colour()); };
    for (int32_t y = 0; y < nav.m_nHeight; ++y)
    {
        CPixel* row = nav.Row(y);
        // The weight rises to 256 at the last pixel of the fade: for a width of 4 it runs 64, 128,
        // 192, 256. The minimum stops a fade wider than the image at its edge.
        if (L > 0)
            for (long x = 0; x < std::min(L, n); ++x)
                fade(row[x], uint32_t(255 * (x + 1) / L + 1));
        if (R > 0)
        {
            const long e = n - 1;
            long I = (e - std::max<long>(n - R - 1, 0)) * 255;
            for (long x = std::max<long>(e - R, 0); x <= e; ++x, I -= 255)
                fade(row[x], uint32_t(std::max<long>(I, 0) / R + 1));
        }
    }
    return 0;
}

namespace tablewidgetrender
{
long RoundHalfAway(double v)
{
    return long(v > 0 ? v + 0.5 : v - 0.5);
}

} // namespace tablewidgetrender

long CTableWidget::DrawPicture(CImage* picture, CImage* content, long justify)
{
    const long iw = picture->GetWidth(), ih = picture->GetHeight();
    const long cw = content->GetWidth(), ch = content->GetHeight();
    if (iw <= 0 || ih <= 0)
        return 0;
    long w = iw, h = ih;
    if (iw > cw || ih > ch)
    {
        // The smaller of the two ratios keeps the proportions and makes both sides fit: 64 by 32
        // in a 92 by 16 content image takes 0.5 and becomes 32 by 16.
        const double f = std::min(double(cw) / double(iw), double(ch) / double(ih));
        w = tablewidgetrender::RoundHalfAway(double(iw) * f);
        h = tablewidgetrender::RoundHalfAway(double(ih) * f);
    }
    // A very flat or narrow picture can round to nothing, such as 1000 by 1 shrunk to a width of
    // 92; the cell then stays empty and that is not an error.
    if (w <= 0 || h <= 0)
        return 0;
    const long x = justify == CTextRenderer::eJustifyRight ? cw - w
                   : justify == CTextRenderer::eJustifyCentre ? (cw - w) / 2
                                                              : 0;
    const long y = (ch - h) / 2;
    const gCRect place(int32_t(x), int32_t(y), int32_t(x + w), int32_t(y + h));
    CImNav to(content, &place);
    if (!to.IsLocked())
        return 5;
    const bool sameSize = w == iw && h == ih;
    // A compressed picture goes to the stretcher whole, by its own calls; only an uncompressed one
    // is opened through a navigator.
    if (picture->IsCompressed())
        return sameSize ? CStretcher::BlitCompressed(&to, picture) : CStretcher::StretchBlitCompressed(&to, picture, 1);
    CImNav from(picture);
    if (!from.IsLocked())
        return 5;
    return sameSize ? CStretcher::Blit(&to, &from) : CStretcher::StretchBlit(&to, &from, 1);
}

// Takes a cell from its data to the overlay: contents into the column's scratch image, fades, then
// either DoShadow or a plain copy. The clip limits what is written to the overlay, not what is
// drawn into the scratch image, so a partly uncovered cell matches the part already shown.
long CTableWidget::RenderCell(long row, long column, const gCRect& clip)
{
    // The scratch arrays are checked as well as the columns, since they can be shorter after a
    // failed CreateRenderImages or before the first one.
    if (row < 0 || row >= m_aRows.GetSize() || column < 0 || column >= m_aColumns.GetSize() ||
        column >= m_aimContent.GetSize() || column >= m_aimCell.GetSize())
        return 0;
    CImage* content = m_aimContent[column];
    CImage* cellImage = m_aimCell[column];
    const long t = RowTop(row), l = ColumnLeft(column), cw = cellImage->GetWidth();
    const gCRect cell(int32_t(std::max<long>(l, clip.left)), int32_t(std::max<long>(t, clip.top)),
                      int32_t(std::min<long>(l + cw, clip.right)),
                      int32_t(std::min<long>(t + m_nRowHeight, clip.bottom)));
    if (cell.IsEmpty())
        return 0;
    const CColumnInfo& info = m_aColumns[column];
    const CRowData* data = m_aRows[row];
    void* value = data->m_apCell[column];
    bool shadow = false;
    if (info.m_fIsImage)
    {
        // The image still holds the last cell drawn in this column, so it is cleared even when
        // this cell has no picture.
        content->Zero();
        if (value)
            if (long r = DrawPicture(static_cast<CImage*>(value), content, info.m_nJustify))
                return r;
        shadow = m_fUseImageShadow && value;
    }
    else
    {
        // A reference to the table's own renderer: the colour and origin set here overwrite what
        // it held, so every cell must set both before drawing.
        CTextRenderer& attributes = data->m_fSelected ? m_SelectedTextAttributes : m_TextAttributes;
        attributes.m_pxColour = data->m_apxText[column].Value();
        attributes.m_ptOrigin = info.m_ptContentsOffset;
        // The renderer clears only from its origin on; an offset cell is
        // cleared whole first.
        content->Zero();
        const gCString text(value ? static_cast<const char16_t*>(value) : u"");
        if (long r = attributes.RenderText(text, content, 0))
            return r;
        shadow = m_fUseTextShadow != 0;
    }
    // Fades come before the shadow because the shadow is cast from the contents' alpha; this way
    // it thins out along with them.
    if (long r = RenderFades(content, info))
        return r;
    if (shadow)
        return DoShadow(column, cell, l, t);
    return CopyContent(column, cell, l, t, ContentX0(info.m_nJustify));
}

long CTableWidget::CopyContent(long column, const gCRect& clip, long left, long top, long x0)
{
    CImage* content = m_aimContent[column];
    // The place of the whole content image in the widget, which may reach outside it. The clipped
    // target is then moved back by its corner to find the source: if the image starts at 108 and
    // the clip at 120, copying starts at source column 12.
    const gCRect whole(int32_t(left + x0), int32_t(top), int32_t(left + x0 + content->GetWidth()),
                       int32_t(top + m_nRowHeight));
    gCRect to = whole.Intersection(clip).Intersection(LocalRect());
    if (to.IsEmpty())
        return 0;
    gCRect from = to;
    from.Offset(-whole.left, -whole.top);
    CImNav dst(&m_imOverlay, &to);
    CImNav src(content, &from);
    if (!dst.IsLocked() || !src.IsLocked())
        return 5;
    return CStretcher::Blit(&dst, &src);
}

long CTableWidget::DoShadow(long column, const gCRect& rect, long left, long top)
{
    CImage* A = m_aimContent[column];
    CImage* B = m_aimCell[column];
    const long E = m_nColumnEdgeBuffer;
    const long justify = m_aColumns[column].m_nJustify;
    const long x0 = ContentX0(justify);
    const long ox = m_ptShadowOffset.x, oy = m_ptShadowOffset.y;
    // The shadow's area shrinks by the offset, so the moved copy still fits the cell: an offset of
    // 1 by 1 in a cell of 100 by 16 with a buffer of 8 leaves 91 by 15.
    const long h = m_nRowHeight - std::labs(oy);
    const long w = B->GetWidth() - std::labs(ox) - E;
    // An offset that leaves no room for a shadow leaves the contents: they
    // are drawn without one rather than not at all.
    if (h <= 0 || w <= 0)
        return CopyContent(column, rect, left, top, x0);
    {
        // Both navigators end with this scope, before the blur works on the mask image itself.
        CImNav a(A);
        CImNav b(B);
        if (!a.IsLocked() || !b.IsLocked())
            return 5;
        DropShadowMask(a, b, w, h, justify == 0 ? E : justify == 2 ? E / 2 : 0);
    }
    // Here 0 is the failure, unlike the other calls in this method's path, where 0 means success.
    if (CBlur::GaussianBlur(B, m_rShadowRadius, 0) == 0)
        return 5;
    // Clipping waits until after the blur, since pixels at the clip's edge take part of their
    // shadow from neighbours beyond it.
    const gCRect inOverlay = rect.Intersection(LocalRect());
    if (inOverlay.IsEmpty())
        return 0;
    // The mask has the cell's own coordinates, so the overlay rectangle is moved back by the
    // cell's corner.
    gCRect inCell = inOverlay;
    inCell.Offset(int32_t(-left), int32_t(-top));
    CImNav dst(&m_imOverlay, &inOverlay);
    CImNav blurred(B, &inCell);
    CImNav a(A);
    if (!dst.IsLocked() || !blurred.IsLocked() || !a.IsLocked())
        return 5;
    CastShadow(dst, blurred, a, x0);
    return 0;
}

void CTableWidget::DropShadowMask(CImNav& content, CImNav& mask, long w, long h, long shift)
{
    mask.Fill(CPixel(0));
    if (h <= 0 || w <= 0)
        return;
    const long ox = m_ptShadowOffset.x, oy = m_ptShadowOffset.y;
    gCRect region(0, 0, int32_t(w), int32_t(h));
    // A negative offset skips pixels at the start of the contents, while a positive one moves the
    // target instead: -2 reads from column 2 and writes from 0, and 3 reads from 0 and writes from
    // 3, plus the shift.
    region.Offset(int32_t(ox < 0 ? -ox : 0), int32_t(oy < 0 ? -oy : 0));
    region = region.Intersection(gCRect(0, 0, content.m_nWidth, content.m_nHeight));
    gCRect place(0, 0, int32_t(w), int32_t(h));
    place.Offset(int32_t((ox > 0 ? ox : 0) + shift), int32_t(oy > 0 ? oy : 0));
    place = place.Intersection(gCRect(0, 0, mask.m_nWidth, mask.m_nHeight));
    // Each rectangle was cut to its own image and may have lost a different amount, so the smaller
    // size keeps both the reads and the writes inside.
    const int32_t cw = std::min(region.Width(), place.Width());
    const int32_t ch = std::min(region.Height(), place.Height());
    for (int32_t y = 0; y < ch; ++y)
    {
        const CPixel* from = content.Row(region.top + y) + region.left;
        CPixel* to = mask.Row(place.top + y) + place.left;
        // The factor 0x101 puts the alpha into the two lowest bytes, 0x80 becoming 0x8080.
        // CastShadow reads the second of them, so the two methods must agree on this layout.
        for (int32_t x = 0; x < cw; ++x)
            to[x] = CPixel(from[x].A() * 0x101u);
    }
}

void CTableWidget::CastShadow(CImNav& dst, CImNav& blurred, CImNav& content, long x0)
{
    // The shadow's alpha, scaled by the opacity, is brought down 8 bits so that multiplying by a
    // mask weight of up to 256 still fits in 32 bits. With alpha 0x80 and full opacity, a full
    // mask gives 0x80 back and an empty one gives 0.
    const uint32_t k = Scaled(m_pxShadowColour, uint32_t(m_nShadowOpacity) + 1).Value() >> 8;
    const uint32_t colour = m_pxShadowColour.Colour();
    const int32_t width = std::min(dst.m_nWidth, blurred.m_nWidth);
    const int32_t height = std::min(dst.m_nHeight, blurred.m_nHeight);
    for (int32_t y = 0; y < height; ++y)
    {
        // The navigator's rectangle tells where in the cell this row lies, which is needed because
        // the content is opened whole while the mask is opened only at the clip.
        const int32_t cy = blurred.m_rcRect.top + y;
        const CPixel* m = blurred.Row(y);
        CPixel* out = dst.Row(y);
        const CPixel* contentRow = cy >= 0 && cy < content.m_nHeight ? content.Row(cy) : nullptr;
        for (int32_t x = 0; x < width; ++x)
        {
            const uint32_t mv = (m[x].Value() >> 8) & 0xFF;
            CPixel p(((((mv + 1) * k) >> 24) << 24) | colour);
            // The contents start x0 pixels into the cell; left of that and past their right end
            // only the shadow is written.
            const long cx = blurred.m_rcRect.left + x - x0;
            if (contentRow && cx >= 0 && cx < content.m_nWidth)
            {
                const CPixel c = contentRow[cx];
                p.AlphaBlend255(c.A(), c);
            }
            // The pixel replaces what the overlay held, so rendering a cell twice does not darken
            // its shadow.
            out[x] = p;
        }
    }
}

// ---------------------------------------------------------------------------
// Drawing the widget

long CTableWidget::RenderArea(const gCRect& area, CImage* image, uint32_t opacity)
{
    if (opacity == 0)
        return 0;
    // A weight of 1 to 256 lets full opacity, 255, leave alpha unchanged in Scaled.
    const uint32_t w = opacity + 1;
    const CPixel divider = Scaled(m_pxDivider, w);
    // For an opaque blit the alpha is forced to full, which sends BandRow down its overwriting
    // path; the opacity then weakens only the overlay and the divider.
    const auto band = [&](CPixel c) { return m_fOpaqueBlit ? CPixel(c.Value() | 0xFF000000u) : Scaled(c, w); };
    const CPixel rollover = band(m_pxRollover), selected = band(m_pxSelectBack);
    const CPixel odd = band(m_pxClientColour), even = band(m_pxAltRow);
    CImNav dst(image, &area);
    if (!dst.IsLocked())
        return 5;
    CImNav over(&m_imOverlay, &area);
    // Before the first size change the overlay has no pixels: bands only.
    if (m_imOverlay.HasPixels() && !over.IsLocked())
        return 5;
    const long rows = m_aRows.GetSize();
    for (int32_t j = 0; j < dst.m_nHeight; ++j)
    {
        const long y = area.top + j;
        const long r = m_nRowHeight > 0 ? (m_nScrollY + y) / m_nRowHeight : -1;
        const bool inTable = r >= 0 && r < rows;
        CPixel colour;
        if (inTable && m_aRows[r]->m_fSelected)
            colour = selected;
        else
        {
            // Rows below the last one still get their alternating colours, so the bands run on to
            // the widget's bottom. Row 0 takes the alternate colour, and selection wins over
            // rollover.
            colour = (r & 1) ? odd : even;
            if (m_fAutoRollover && inTable && r == m_nRolloverRow)
                colour = rollover;
        }
        // The divider is the last line of its row and replaces the band colour there, even on a
        // selected row; the cell contents still go over it.
        if (m_fUseDividers && inTable && RowTop(r + 1) - y == 1)
            colour = divider;
        const CPixel* top = j < over.m_nHeight ? over.Row(j) : nullptr;
        BandRow(dst.Row(j), dst.m_nWidth, colour, top, top ? over.m_nWidth : 0, w);
    }
    return 0;
}

void CTableWidget::BandRow(CPixel* out, int32_t width, CPixel colour, const CPixel* overlay, int32_t covered,
                           uint32_t weight)
{
    // An opaque band hides whatever was in the target, so the result is written without reading
    // it. Otherwise the band and then the overlay are blended onto the existing pixels, in that
    // order, to keep the contents on top.
    if (colour.A() == 0xFF)
    {
        for (int32_t x = 0; x < width; ++x)
            out[x] = x < covered ? CPixel::Blend(colour, Scaled(overlay[x], weight)) : colour;
        return;
    }
    const CPixel::BlendProcType blend = CPixel::m_pBlendProc;
    for (int32_t x = 0; x < width; ++x)
    {
        blend(&out[x], colour);
        if (x < covered)
            blend(&out[x], Scaled(overlay[x], weight));
    }
}

// The order matters: the offset is settled first, then the overlay's size, then the scratch
// images, because rendering all cells uses the three of them. The owner hears of it last, when the
// table is consistent again.
long CTableWidget::SizeChanged()
{
    // The offset goes back to the start of a row, 40 becoming 32 with rows of 16, and is then
    // clamped, since a taller widget has less to scroll.
    const long whole = m_nRowHeight > 0 ? (m_nScrollY / m_nRowHeight) * m_nRowHeight : 0;
    m_nScrollY = int32_t(std::max<long>(0, std::min(ContentHeight() - Height(), whole)));
    if (Width() > 0 && Height() > 0)
    {
        // An area without width or height drops the overlay instead, and the rendering methods
        // then find no pixels and do nothing.
        if (long r = m_imOverlay.SetSize(Width(), Height()))
            return r;
    }
    else
        m_imOverlay.DestroySurface();
    // A lone column follows the widget's width, so its scratch images no longer fit; with several
    // columns the widths do not depend on the widget.
    if (m_aColumns.GetSize() == 1)
        if (long r = CreateRenderImages())
            return r;
    if (long r = InvalidateAllCells())
        return r;
    if (long r = SendMessage(msgTableRowsChanged, 0))
        return r;
    return SendMessage(msgTableColumnsChanged, 0);
}
