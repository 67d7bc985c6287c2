/*
 * Draws a rounded, bordered rectangle into the widget's own picture and reads its settings from
 * resource chunks. Each setter stores one field and ends in Apply, which on a rebuild discards the
 * picture and lets SizeChanged make a new one. MakeContents then fills it with the client colour,
 * and DrawBands lays the border and title bar over that. DrawCorners comes last, because it
 * recolours and cuts away pixels the bands have already written. The resource parser goes through
 * the same setters with rebuild and redraw off, so loading draws nothing.
 */
#include "CRoRectWidget.h"

#include <algorithm>
#include <cmath>

#include "CImNav.h"
#include "CImage.h"
#include "WidgetResData.h"

namespace
{
// p interpolated towards q with weight w (0 to 255), alpha-aware.
CPixel Mix(CPixel p, uint32_t w, CPixel q)
{
    // p is a by-value copy, so the caller's colour stays as it was. Weight 0 stands for p and 255
    // for q.
    p.AlphaMasked(w, q);
    return p;
}

// A fraction 0 to 1 as a weight 0 to 255, rounded half away from zero.
uint32_t Weight(float fraction)
{
    // The clamp lets callers pass a raw distance: anything below 0 gives 0 and anything above 1
    // gives 255. A fraction of 0.5 is 127.5 and becomes 128.
    return uint32_t(std::clamp(CWidget::R(fraction * 255.0f), 0, 255));
}
} // namespace

CRoRectWidget::~CRoRectWidget() = default;

CRoRectWidget* CRoRectWidget::CreateFromRes(int32_t id, gCFile* file, gCResourceIndex* index)
{
    return widgetres::NewFromRes<CRoRectWidget>(id, file, index);
}

CRoRectWidget* CRoRectWidget::CreateFromRes(const gCString& name, gCFile* file, gCResourceIndex* index)
{
    return widgetres::NewFromRes<CRoRectWidget>(name, file, index);
}

// Common end of the setters. They store their value first, since the rebuild draws from the
// fields, so after a failed rebuild the new value is still in place.
long CRoRectWidget::Apply(long rebuild, long redraw)
{
    if (rebuild)
    {
        // The picture is always this widget's own (the picture setters take
        // none), so it is simply made again at the widget's size.
        delete m_imImage;
        // Cleared before SizeChanged runs, which would otherwise find a pointer to the deleted
        // picture.
        m_imImage = nullptr;
        if (long r = SizeChanged())
            return r;
        if (long r = AlphaChanged(0))
            return r;
    }
    // Reached without a rebuild too, but not after a failed one, which has already returned.
    if (Visible())
        (void)InvalidateClient(0);
    return redraw ? PassRedraw() : 0;
}

long CRoRectWidget::SetRadius(float radius, long rebuild, long redraw)
{
    m_rRadius = radius;
    return Apply(rebuild, redraw);
}

long CRoRectWidget::SetBorderWidth(float width, long rebuild, long redraw)
{
    m_rBorderWidth = width;
    return Apply(rebuild, redraw);
}

long CRoRectWidget::SetTitleBarHeight(float height, long rebuild, long redraw)
{
    m_rTitleBarHeight = height;
    return Apply(rebuild, redraw);
}

long CRoRectWidget::SetBorderColour(CPixel colour, long rebuild, long redraw)
{
    m_pxBorder = colour;
    return Apply(rebuild, redraw);
}

long CRoRectWidget::SetCornerFlags(uint32_t flags, long rebuild, long redraw)
{
    m_nCornerFlags = flags;
    return Apply(rebuild, redraw);
}

long CRoRectWidget::AddCornerFlags(uint32_t flags, long rebuild, long redraw)
{
    m_nCornerFlags |= flags;
    return Apply(rebuild, redraw);
}

long CRoRectWidget::RemoveCornerFlags(uint32_t flags, long rebuild, long redraw)
{
    // Flags not named keep their state: removing 2 from 15 leaves 13.
    m_nCornerFlags &= ~flags;
    return Apply(rebuild, redraw);
}

long CRoRectWidget::SetClientColour(CPixel colour, long rebuild, long redraw)
{
    m_pxClientColour = colour;
    return Apply(rebuild, redraw);
}

// The image passed in is neither kept nor deleted, so it stays with the caller.
long CRoRectWidget::SetImage(CImage*, long, long)
{
    return 0;
}

long CRoRectWidget::SetImageList(gCImageList*)
{
    return 0;
}

long CRoRectWidget::SetImage(long, long, long)
{
    return 0;
}

long CRoRectWidget::AdvanceFrame(long, long)
{
    return 0;
}

long CRoRectWidget::MakeContents()
{
    if (!m_imImage)
        return 0;
    {
        // The inner block ends the navigator's life before CompressImage replaces the pixels it
        // has open.
        CImNav nav(m_imImage);
        if (!nav.IsLocked())
            return 5;
        nav.Fill(m_pxClientColour);
        DrawBands(nav);
        // Written as a negated comparison so that a radius that is not a number also counts as no
        // rounding. The picture then stays uncompressed.
        if (!(m_rRadius > 0.0f) || (m_nCornerFlags & 15) == 0)
            return 0;
        DrawCorners(nav);
    }
    return CompressImage();
}

// Borders of fractional width are whole rows or columns of border colour plus one blended line.
// With H 100, border 2.5 and title bar 20.25, d is 20.25: rows 0 to 19 are solid and row 20 gets
// weight 64. At the bottom d2 is 97.5: rows 98 and 99 are solid and row 97 gets weight 128.
void CRoRectWidget::DrawBands(CImNav& nav) const
{
    const int32_t W = nav.m_nWidth, H = nav.m_nHeight;
    const float bw = m_rBorderWidth, tbh = m_rTitleBarHeight;
    const CPixel client = m_pxClientColour, border = m_pxBorder;
    auto fillRow = [&](int32_t y, CPixel c)
    {
        if (y >= 0 && y < H)
            std::fill_n(nav.Row(y), W, c);
    };
    // The top band: the wider of the border and the title bar.
    const float d = std::min(std::max(bw, tbh), float(H) - 2.0f - bw);
    // Row holding the top band's fractional edge, and the first row of the side bands. It stays 0
    // when the height leaves no room for a top band.
    int32_t e = 0;
    if (d > 0.0f)
    {
        e = int32_t(d);
        for (int32_t y = 0; y < std::min(e, H); ++y)
            fillRow(y, border);
        if (e <= H - 1)
            fillRow(e, Mix(client, Weight(d - float(e)), border));
    }
    // A title bar needs no border: with a width of 0 the top band above is already drawn, and the
    // bottom and sides are left out.
    if (!(bw > 0.0f))
        return;
    const float d2 = std::max(d, float(H) - bw);
    const int32_t l = int32_t(d2);
    for (int32_t y = std::max(l + 1, 0); y < H; ++y)
        fillRow(y, border);
    // For a whole border width this row is itself part of the border: with H 100 and width 2, l is
    // 98 and the weight is 255.
    fillRow(l, Mix(client, Weight(float(l + 1) - d2), border));
    // The side bands, between the top and bottom bands.
    const int32_t w = std::min(int32_t(bw), W - 2);
    // False when the two blended columns would meet or cross in a narrow picture; the solid
    // columns are drawn all the same.
    const bool edge = bw < float(W - 1) - bw;
    const uint32_t edgeWeight = Weight(bw - float(w));
    for (int32_t y = std::max(e, 0); y <= std::min(l, H - 1); ++y)
    {
        CPixel* row = nav.Row(y);
        for (int32_t x = 0; x < w; ++x)
            row[x] = row[W - 1 - x] = border;
        // The left pixel is read for both sides, which works because a row is still symmetric
        // here. Mixing into the present value keeps the blend of rows e and l.
        if (edge && w >= 0 && w < W)
            row[w] = row[W - 1 - w] = Mix(row[w], edgeWeight, border);
    }
}

// Walks one quarter square and mirrors each step into the four corners. F is the squared distance
// to the corner circle's centre, so most tests need no square root. With radius 20, the pixel at
// row 5, column 5 has F 450, above 441, and is cleared; at row 5, column 6, F is 421, the distance
// about 20.52, and the alpha weight 123.
void CRoRectWidget::DrawCorners(CImNav& nav) const
{
    const int32_t W = nav.m_nWidth, H = nav.m_nHeight;
    const float r = m_rRadius, bw = m_rBorderWidth, tbh = m_rTitleBarHeight;
    const CPixel client = m_pxClientColour, border = m_pxBorder;
    // The ring's inner edge fades between these two distances: radius 20 and border 2.5 give rIn
    // 17.5 and rOut 18.5.
    const float rOut = std::max(0.0f, r - bw + 1.0f);
    const float rIn = std::max(0.0f, rOut - 1.0f);
    // Two steps beyond the whole part of the radius take in the fade, and half the shorter side
    // keeps the walk within the picture's own quarter.
    const int32_t n = int32_t(std::min(float(std::min(W, H) / 2), std::trunc(r) + 2.0f));
    const int32_t titleRows = int32_t(tbh);
    const CPixel titleEdge = Mix(client, Weight(tbh - float(titleRows)), border);
    // The colour a corner fills its inside with in a row.
    auto base = [&](int32_t row)
    {
        // With a title bar thicker than the border, the inside of a corner has to continue the
        // title band, not the client colour.
        if (tbh > bw && row < titleRows)
            return border;
        if (tbh > bw && row == titleRows)
            return titleEdge;
        return client;
    };
    for (int32_t i = 0; i <= n; ++i)
    {
        const CPixel topBase = base(i), bottomBase = base(H - 1 - i);
        for (int32_t j = 0; j <= n; ++j)
        {
            // Past the centre's row or column the difference is held at 0, so the arc runs on into
            // a straight edge.
            const float dx = std::max(0.0f, r - float(j)), dy = std::max(0.0f, r - float(i));
            const float F = dx * dx + dy * dy;
            // Top-left, top-right, bottom-left, bottom-right.
            const struct
            {
                uint32_t flag;
                int32_t y, x;
                bool top;
            } corners[4] = {{kTopLeft, i, j, true},
                            {kTopRight, i, W - 1 - j, true},
                            {kBottomLeft, H - 1 - i, j, false},
                            {kBottomRight, H - 1 - i, W - 1 - j, false}};
            for (const auto& c : corners)
            {
                // A corner whose flag is off keeps the square pixels DrawBands left.
                if (!(m_nCornerFlags & c.flag) || c.x < 0 || c.x >= W || c.y < 0 || c.y >= H)
                    continue;
                CPixel& p = nav.Row(c.y)[c.x];
                if (F > (r + 1.0f) * (r + 1.0f))
                {
                    p = CPixel(0u);
                    continue;
                }
                const CPixel inside = c.top ? topBase : bottomBase;
                // Without a border, or with one as wide as the radius, there is no ring to draw:
                // the pixels keep their band colour and only the outer fade applies.
                if (bw > 0.0f && r > bw)
                {
                    if (F < rIn * rIn)
                        p = inside;
                    else
                    {
                        p = border;
                        // At distance 18 with rIn 17.5, Weight gives 128, so the inside colour is
                        // mixed over the border with weight 127.
                        if (F <= rOut * rOut)
                            p = Mix(border, 255u - Weight(std::sqrt(F) - rIn), inside);
                    }
                }
                if (F > r * r)
                {
                    const uint32_t a = Weight(r + 1.0f - std::sqrt(F));
                    // Scales the alpha by (a + 1) / 256 and keeps the colour. Shifting right by 8
                    // first leaves room for a factor of up to 256 in 32 bits. An opaque pixel with
                    // a 123 ends at alpha 123.
                    p = CPixel((((p.Value() >> 8) * (a + 1)) >> 24) << 24 | p.Colour());
                }
            }
        }
    }
}

long CRoRectWidget::SetFromResData(gCFile* file)
{
    // The holder lives on the stack for this one read, so a parser must not keep its address.
    CWidgetDataHolder holder;
    return widgetres::ReadWidgetBlock(*this, file, holder, [&](uint32_t tag, gCMemFile* stream)
                                      { return ParseResData(tag, stream, &holder); });
}

long CRoRectWidget::ParseResData(uint32_t tag, gCMemFile* stream, CWidgetDataHolder* holder)
{
    using widgetres::Tag;
    struct SReal
    {
        uint32_t tag;
        long (CRoRectWidget::*set)(float, long, long);
        const char16_t* message;
    };
    static const SReal kReals[] = {
        {Tag("rrad"), &CRoRectWidget::SetRadius, u"RoRectWidget rrad."},
        {Tag("rbwd"), &CRoRectWidget::SetBorderWidth, u"RoRectWidget rbwd."},
        {Tag("rtbh"), &CRoRectWidget::SetTitleBarHeight, u"RoRectWidget rtbh."},
    };
    struct SCorner
    {
        uint32_t tag;
        uint32_t flag;
        const char16_t* message;
    };
    static const SCorner kCorners[] = {
        {Tag("rctl"), kTopLeft, u"RoRectWidget rctl."},
        {Tag("rctr"), kTopRight, u"RoRectWidget rctr."},
        {Tag("rcbl"), kBottomLeft, u"RoRectWidget rcbl."},
        {Tag("rcbr"), kBottomRight, u"RoRectWidget rcbr."},
    };
    // Every chunk stores its value without drawing: the picture is drawn
    // with all of them when the widget is first sized.
    for (const SReal& real : kReals)
        if (tag == real.tag)
        {
            float v = 0.0f;
            if (long r = widgetres::ReadReal(stream, v, real.message))
                return r;
            // With both flags 0, Apply has no failure to report, so a chunk fails here only when
            // its value cannot be read.
            return (this->*real.set)(v, 0, 0);
        }
    for (const SCorner& corner : kCorners)
        if (tag == corner.tag)
        {
            int32_t v = 0;
            if (long r = widgetres::ReadInt(stream, v, corner.message))
                return r;
            // Exactly 1 rounds the corner; any other value makes it square. Corners without a
            // chunk keep their present flag.
            return v == 1 ? AddCornerFlags(corner.flag, 0, 0) : RemoveCornerFlags(corner.flag, 0, 0);
        }
    if (tag == Tag("rbcl"))
    {
        int32_t v = 0;
        if (long r = widgetres::ReadInt(stream, v, u"RoRectWidget rbcl."))
            return r;
        return SetBorderColour(CPixel(uint32_t(v)), 0, 0);
    }
    // Goes past CImWidget to the colour widget's parser, in keeping with the picture setters that
    // take nothing from outside.
    return CCoWidget::ParseResData(tag, stream, holder);
}
