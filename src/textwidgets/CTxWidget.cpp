// The text label: its text, string list and settings, and drawing the text
// into the mask, turned by the orientation. Loading from a resource is in
// CTxWidgetResources.cpp.
#include "CTxWidget.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <memory>

#include "CImNav8.h"
#include "CImage8.h"
#include "CText.h"
#include "CTextList.h"

CTxWidget::CTxWidget()
{
    // A new label draws black text.
    m_pxClientColour = CPixel(0xFF000000u);
}

CTxWidget::~CTxWidget()
{
    DropText();
    DropTextList();
}

void CTxWidget::DropText()
{
    if (m_pText && !m_pText->IsPoolOwned())
        delete m_pText;
    m_pText = nullptr;
}

void CTxWidget::DropTextList()
{
    if (m_pTextList && !m_pTextList->IsPoolOwned())
        delete m_pTextList;
    m_pTextList = nullptr;
}

gCString CTxWidget::String() const
{
    return m_pText ? m_pText->m_csText : gCString();
}

long CTxWidget::SetText(const gCString& s, long resize, long redraw)
{
    // Made before the old text goes: s may be that text's own string.
    std::unique_ptr<CText> text(new CText);
    if (text)
        text->m_csText = s;
    const bool made = text && text->m_csText.GetLength() == s.GetLength();
    DropText();
    if (!made)
        return 5;
    m_pText = text.release();
    if (!m_imMask)
    {
        std::unique_ptr<CImage8> mask(new CImage8(4, 4));
        if (!mask || !mask->HasPixels())
            return 5;
        // The mask widget's own setter: the label's refuses every picture.
        if (long r = CMaskWidget::SetImage(mask.get(), 0, 0))
            return r;
        mask.release();
    }
    if (m_fSuspendRender)
        return 0;
    return RenderText(resize, redraw);
}

long CTxWidget::SetText(CText* t, long resize, long redraw)
{
    if (t != m_pText)
    {
        DropText();
        m_pText = t;
    }
    if (!m_imMask)
        if (long r = CWidget::SetSize(4, 4, 0))
            return r;
    return RenderText(resize, redraw);
}

long CTxWidget::SetTextList(CTextList* list)
{
    if (!list)
        return 6;
    if (list != m_pTextList)
    {
        DropTextList();
        m_pTextList = list;
    }
    return 0;
}

long CTxWidget::SetText(long index, long resize, long redraw)
{
    if (!m_pTextList || index < 0 || index >= m_pTextList->GetCount())
        return 6;
    return SetText(m_pTextList->Text(index), resize, redraw);
}

long CTxWidget::AdvanceText(long resize, long redraw)
{
    if (!m_pTextList || m_pTextList->GetCount() < 2)
        return 6;
    long next = m_pTextList->GetCurrentIndex() + 1;
    if (next < 0 || next >= m_pTextList->GetCount())
        next = 0;
    return SetText(next, resize, redraw);
}

long CTxWidget::GetTextIndex() const
{
    return m_pTextList ? m_pTextList->GetCurrentIndex() : -1;
}

long CTxWidget::SetAutoSizeImage(long flag)
{
    m_fAutoSizeImage = flag ? 1 : 0;
    return flag;
}

long CTxWidget::SetFontName(const gCString& name, long resize, long redraw)
{
    return Store(m_TextRenderer.m_csFontName, name, resize, redraw);
}

long CTxWidget::SetFontPixelHeight(long height, long resize, long redraw)
{
    m_TextRenderer.m_nPixelHeight = height;
    m_TextRenderer.m_rPointHeight = 0.0;
    return RenderText(resize, redraw);
}

long CTxWidget::SetFontPointHeight(float height, long resize, long redraw)
{
    m_TextRenderer.m_rPointHeight = height;
    m_TextRenderer.m_nPixelHeight = 0;
    return RenderText(resize, redraw);
}

long CTxWidget::SetJustify(CTextRenderer::EJustify justify, long resize, long redraw)
{
    return Store(m_TextRenderer.m_eJustify, justify, resize, redraw);
}

long CTxWidget::SetTextFace(long bold, long italic, long underline, long resize, long redraw)
{
    m_TextRenderer.m_fBold = bold;
    m_TextRenderer.m_fItalic = italic;
    m_TextRenderer.m_fUnderline = underline;
    return RenderText(resize, redraw);
}

long CTxWidget::SetTextBold(long bold, long resize, long redraw)
{
    return Store(m_TextRenderer.m_fBold, bold, resize, redraw);
}

long CTxWidget::SetTextItalic(long italic, long resize, long redraw)
{
    return Store(m_TextRenderer.m_fItalic, italic, resize, redraw);
}

long CTxWidget::SetTextUnderline(long underline, long resize, long redraw)
{
    return Store(m_TextRenderer.m_fUnderline, underline, resize, redraw);
}

long CTxWidget::SetWordWrap(long wrap, long resize, long redraw)
{
    return Store(m_TextRenderer.m_fWordWrap, wrap, resize, redraw);
}

long CTxWidget::SetOrientation(uint32_t orientation, long resize, long redraw)
{
    return Store(m_nOrientation, orientation, resize, redraw);
}

long CTxWidget::SetKerningScale(float scale, long resize, long redraw)
{
    return Store(m_TextRenderer.m_rKerningScale, scale, resize, redraw);
}

long CTxWidget::SetLineSpaceScale(float scale, long resize, long redraw)
{
    return Store(m_TextRenderer.m_rLineSpaceScale, scale, resize, redraw);
}

long CTxWidget::SetAspect(float aspect, long resize, long redraw)
{
    return Store(m_TextRenderer.m_rAspect, aspect, resize, redraw);
}

long CTxWidget::SetClientColour(CPixel colour, long redraw)
{
    (void)CCoWidget::SetClientColour(colour, 0); // without a redraw it cannot fail
    return RenderText(1, redraw);
}

long CTxWidget::SizeChanged()
{
    const CImage8* before = m_imMask;
    const int32_t width = m_imMask ? m_imMask->GetWidth() : -1;
    const int32_t height = m_imMask ? m_imMask->GetHeight() : -1;
    if (long r = CMaskWidget::SizeChanged())
        return r;
    // A mask that kept its size still holds the text as last drawn: drawing
    // it again would give the same pixels.
    if (m_imMask == before && m_imMask && m_imMask->GetWidth() == width && m_imMask->GetHeight() == height)
        return 0;
    return RenderText(1, 0);
}

long CTxWidget::SetImage(CImage8*, long, long)
{
    return 0;
}

long CTxWidget::SetImageList(gCImageList8*)
{
    return 0;
}

long CTxWidget::SetImage(long, long, long)
{
    return 0;
}

long CTxWidget::AdvanceFrame(long, long)
{
    return 0;
}

long CTxWidget::RenderText(long resize, long redraw)
{
    if (m_fSuspendRender || !m_pText)
        return 0;
    m_TextRenderer.m_pxColour = m_pxClientColour.Value();
    if (long r = DrawIntoMask())
        return r;
    if (!m_pText || !m_imMask)
        return 0;
    if (resize && m_fAutoSizeImage)
    {
        // Off while the label changes size, so that the drawing its new size
        // causes keeps the mask as it is.
        m_fAutoSizeImage = 0;
        const long r = m_imMask->GetWidth() == Width() && m_imMask->GetHeight() == Height()
                           ? AlphaChanged(redraw)
                           : ResizeAroundImage(redraw);
        m_fAutoSizeImage = 1;
        if (r)
            return r;
    }
    if (Visible())
        (void)InvalidateClient(0); // the text is in place whatever the repaint finds
    return redraw ? PassRedraw() : 0;
}

long CTxWidget::DrawIntoMask()
{
    switch (m_nOrientation)
    {
    case 0:
        return m_TextRenderer.RenderText(m_pText->m_csText, m_imMask, m_fAutoSizeImage);
    case 1:
    case 2:
    case 3:
        return m_imMask ? DrawTurned() : 0;
    default:
        return 0;
    }
}

namespace
{
static_assert(std::endian::native == std::endian::little, "a word's first byte is its low byte");

// Written out without loops: a mask of tens of millions of pixels turns
// hundreds of thousands of blocks, and a loop's counter and test inside
// each cost more than the swaps themselves where every comparison is
// traced (the fuzzing builds).
inline void SwapBits(uint64_t& a, uint64_t& b, int shift, uint64_t keep)
{
    const uint64_t t = ((a >> shift) ^ b) & keep;
    b ^= t;
    a ^= t << shift;
}

// The 8 × 8 bytes of eight words transposed: byte j of word i becomes
// byte i of word j. Halves, quarters and single bytes of the block swap
// places across its diagonal in turn.
inline void Transpose8(uint64_t (&w)[8])
{
    constexpr uint64_t k8 = 0x00FF00FF00FF00FFull, k16 = 0x0000FFFF0000FFFFull, k32 = 0x00000000FFFFFFFFull;
    SwapBits(w[0], w[1], 8, k8);
    SwapBits(w[2], w[3], 8, k8);
    SwapBits(w[4], w[5], 8, k8);
    SwapBits(w[6], w[7], 8, k8);
    SwapBits(w[0], w[2], 16, k16);
    SwapBits(w[1], w[3], 16, k16);
    SwapBits(w[4], w[6], 16, k16);
    SwapBits(w[5], w[7], 16, k16);
    SwapBits(w[0], w[4], 32, k32);
    SwapBits(w[1], w[5], 32, k32);
    SwapBits(w[2], w[6], 32, k32);
    SwapBits(w[3], w[7], 32, k32);
}

inline uint64_t Load8(const unsigned char* p)
{
    uint64_t w;
    std::memcpy(&w, p, 8);
    return w;
}

inline void Store8(unsigned char* p, uint64_t w)
{
    std::memcpy(p, &w, 8);
}

// The whole 8 × 8 blocks of the ws × hs upright mask turned into the
// mask `to` by orientation O, a band of 64 columns at a time so that the
// rows written to stay few. Rows are reached by their byte distance: a
// call to find each of them cost as much as turning the block.
template <int O>
void TurnBlocks(const unsigned char* from, ptrdiff_t fromRow, unsigned char* to, ptrdiff_t toRow, int32_t ws,
                int32_t hs)
{
    const int32_t blockW = ws & ~7, blockH = hs & ~7;
    for (int32_t band = 0; band < blockW; band += 64)
    {
        const int32_t bandEnd = std::min(blockW, band + 64);
        for (int32_t by = 0; by < blockH; by += 8)
        {
            const unsigned char* rows = from + by * fromRow;
            for (int32_t bx = band; bx < bandEnd; bx += 8)
            {
                const unsigned char* s = rows + bx;
                uint64_t w[8] = {Load8(s),
                                 Load8(s + fromRow),
                                 Load8(s + 2 * fromRow),
                                 Load8(s + 3 * fromRow),
                                 Load8(s + 4 * fromRow),
                                 Load8(s + 5 * fromRow),
                                 Load8(s + 6 * fromRow),
                                 Load8(s + 7 * fromRow)};
                if constexpr (O == 2)
                {
                    // Upside down: each row's word, reversed, on the mirrored row.
                    unsigned char* d = to + (hs - 1 - by) * toRow + (ws - 8 - bx);
                    Store8(d, __builtin_bswap64(w[0]));
                    Store8(d - toRow, __builtin_bswap64(w[1]));
                    Store8(d - 2 * toRow, __builtin_bswap64(w[2]));
                    Store8(d - 3 * toRow, __builtin_bswap64(w[3]));
                    Store8(d - 4 * toRow, __builtin_bswap64(w[4]));
                    Store8(d - 5 * toRow, __builtin_bswap64(w[5]));
                    Store8(d - 6 * toRow, __builtin_bswap64(w[6]));
                    Store8(d - 7 * toRow, __builtin_bswap64(w[7]));
                }
                else if constexpr (O == 1)
                {
                    // Reads upwards: column y of row ws − 1 − x; w[j] is
                    // column bx + j, top to bottom.
                    Transpose8(w);
                    unsigned char* d = to + (ws - 1 - bx) * toRow + by;
                    Store8(d, w[0]);
                    Store8(d - toRow, w[1]);
                    Store8(d - 2 * toRow, w[2]);
                    Store8(d - 3 * toRow, w[3]);
                    Store8(d - 4 * toRow, w[4]);
                    Store8(d - 5 * toRow, w[5]);
                    Store8(d - 6 * toRow, w[6]);
                    Store8(d - 7 * toRow, w[7]);
                }
                else
                {
                    // Reads downwards: column hs − 1 − y of row x.
                    Transpose8(w);
                    unsigned char* d = to + bx * toRow + (hs - 8 - by);
                    Store8(d, __builtin_bswap64(w[0]));
                    Store8(d + toRow, __builtin_bswap64(w[1]));
                    Store8(d + 2 * toRow, __builtin_bswap64(w[2]));
                    Store8(d + 3 * toRow, __builtin_bswap64(w[3]));
                    Store8(d + 4 * toRow, __builtin_bswap64(w[4]));
                    Store8(d + 5 * toRow, __builtin_bswap64(w[5]));
                    Store8(d + 6 * toRow, __builtin_bswap64(w[6]));
                    Store8(d + 7 * toRow, __builtin_bswap64(w[7]));
                }
            }
        }
    }
}
} // namespace

long CTxWidget::DrawTurned()
{
    const bool quarter = m_nOrientation != 2;
    const int32_t w = m_imMask->GetWidth(), h = m_imMask->GetHeight();
    // The upright text is drawn at the turned mask's size, or fitted from
    // it. The fitted size is found first and the image made at it: made at
    // the size before fitting, it was cleared and thrown away at once, and
    // a huge font's mask is tens of megabytes.
    const gCString& text = m_pText->m_csText;
    const bool fit = m_fAutoSizeImage && !text.IsEmpty();
    int32_t uw = quarter ? h : w, uh = quarter ? w : h;
    if (fit)
        if (long r = m_TextRenderer.FittedSize(text, uw, uh, uw, uh))
            return r;
    std::unique_ptr<CImage8> upright(new CImage8(uw, uh));
    if (!upright)
        return 5;
    // Fitted already: drawn at that size.
    if (long r = m_TextRenderer.RenderText(text, upright.get(), fit ? 0 : m_fAutoSizeImage))
        return r;
    const int32_t ws = upright->GetWidth(), hs = upright->GetHeight();
    if (long r = quarter ? m_imMask->SetSize(hs, ws) : m_imMask->SetSize(ws, hs))
        return r;
    CImNav8 from(upright.get());
    CImNav8 to(m_imMask);
    if (!from.IsLocked() || !to.IsLocked())
        return 5;
    // A mask of a huge font has tens of millions of pixels, and turning
    // them one at a time took seconds: blocks of 8 × 8 are turned as eight
    // words; the edges that fill no block go pixel by pixel.
    const int32_t o = int32_t(m_nOrientation);
    if (ws >= 8 && hs >= 8)
    {
        const unsigned char* fromPixels = from.Row(0);
        unsigned char* toPixels = to.Row(0);
        const ptrdiff_t fromRow = from.m_nRowBytes, toRow = to.m_nRowBytes;
        if (o == 1)
            TurnBlocks<1>(fromPixels, fromRow, toPixels, toRow, ws, hs);
        else if (o == 2)
            TurnBlocks<2>(fromPixels, fromRow, toPixels, toRow, ws, hs);
        else
            TurnBlocks<3>(fromPixels, fromRow, toPixels, toRow, ws, hs);
    }
    const int32_t blockW = ws & ~7, blockH = hs & ~7;
    for (int32_t y = 0; y < hs; ++y)
    {
        const unsigned char* row = from.Row(y);
        for (int32_t x = y < blockH ? blockW : 0; x < ws; ++x)
        {
            // Column and row of the source pixel in the turned mask.
            int32_t tx = 0, ty = 0;
            if (o == 1)
                tx = y, ty = ws - 1 - x;
            else if (o == 2)
                tx = ws - 1 - x, ty = hs - 1 - y;
            else
                tx = hs - 1 - y, ty = x;
            to.Row(ty)[tx] = row[x];
        }
    }
    return 0;
}

CTxWidget* CTxWidget::CreateFromRes(int32_t id, gCFile* file, gCResourceIndex* index)
{
    return widgetres::NewFromRes<CTxWidget>(id, file, index);
}

CTxWidget* CTxWidget::CreateFromRes(const gCString& name, gCFile* file, gCResourceIndex* index)
{
    return widgetres::NewFromRes<CTxWidget>(name, file, index);
}
