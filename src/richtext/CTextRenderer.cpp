/*
 * Renders a string by having the font draw it white as coverage, which is then turned into colour,
 * and measures strings with that same drawing font so that sizes match what is drawn. RenderText
 * builds the face, may resize the image to the text, then leaves clearing, drawing and colouring
 * to DrawInto. BuildFace sets m_pFont and m_rLineHeight, and the private steps use the font
 * without a null check, so they must run after it has succeeded. CalcBreakCharPos works on top of
 * CharPositions, adding up chunk widths until the line is full.
 */
#include "CTextRenderer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "CImNavBase.h"
#include "CImageBase.h"
#include "CTextLine.h"
#include "TextLayoutSupport.h"
#include "gCFont.h"

// Named, so that its helpers never meet another file's in a unity build.
namespace textrenderer
{
constexpr long kChunk = 64;

bool IsBreakCharacter(char16_t c)
{
    static const char16_t kBreaks[] = u" .,:;()_-+={[}]`~!@#$%^&*|\\<>/?";
    // Half the byte size is the number of char16_t units; the 1 taken off leaves out the
    // terminating 0, so a 0 never counts as a break character.
    return std::char_traits<char16_t>::find(kBreaks, sizeof(kBreaks) / 2 - 1, c) != nullptr;
}

bool IsLineEnd(char16_t c)
{
    return c == 0 || c == u'\n' || c == u'\r';
}

bool IsLetter(char16_t c)
{
    return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z');
}


// The text was drawn white over transparent black, so each pixel's
// brightness is its coverage: it becomes the colour with that much of the
// colour's alpha.
void Colour(const CImNavBase& nav, long left, long top, long right, long bottom, uint32_t colour)
{
    const uint32_t alpha = colour >> 24;
    const uint32_t rgb = colour & 0x00FFFFFFu;
    for (long y = top; y < bottom; ++y)
    {
        // Rows lie m_nRowBytes apart, so the step is made in bytes, and in 64 bits so that the
        // product cannot overflow in a large image.
        uint32_t* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(nav.m_pPixels) +
                                                    int64_t(y) * nav.m_nRowBytes);
        for (long x = left; x < right; ++x)
        {
            const uint32_t p = row[x];
            const uint32_t coverage = (((p >> 16) & 0xFF) + ((p >> 8) & 0xFF) + (p & 0xFF)) / 3;
            // Adding 127 rounds the division to nearest: coverage 128 with alpha 128 gives 16511 /
            // 255, so 64. Uncovered pixels still take the colour's red, green and blue, with alpha
            // 0.
            row[x] = ((coverage * alpha + 127) / 255) << 24 | rgb;
        }
    }
}
} // namespace textrenderer

CTextRenderer::CTextRenderer() : m_csFontName(u"Helvetica") {}

CTextRenderer::~CTextRenderer() = default;

CTextRenderer& CTextRenderer::operator=(const CTextRenderer& other)
{
    if (this == &other)
        return *this;
    m_csFontName = other.m_csFontName;
    m_pFont = other.m_pFont;
    m_nPixelHeight = other.m_nPixelHeight;
    m_rPointHeight = other.m_rPointHeight;
    m_rAspect = other.m_rAspect;
    m_rKerningScale = other.m_rKerningScale;
    m_fBold = other.m_fBold;
    m_fItalic = other.m_fItalic;
    m_fWordWrap = other.m_fWordWrap;
    m_fUnderline = other.m_fUnderline;
    m_eJustify = other.m_eJustify;
    m_pxColour = other.m_pxColour;
    m_ptOrigin = other.m_ptOrigin;
    m_nExtra1 = other.m_nExtra1;
    m_nExtra2 = other.m_nExtra2;
    return *this;
}

void CTextRenderer::BuildGammaLUT(float power)
{
    // The power must be above 0: both results then stay within 0 to 1 and fit a byte. With power
    // 2, entry 128 is 64 in the first table and 181 in the inverse.
    const float inverse = 1.0f / power;
    for (int i = 0; i < 256; ++i)
    {
        const float x = float(i) / 255.0f;
        m_nGammaLUT[i] = uint8_t(RoundHalfAway(std::pow(double(x), double(power)) * 255.0));
        m_nGammaLUTInv[i] = uint8_t(RoundHalfAway(std::pow(double(x), double(inverse)) * 255.0));
    }
}

long CTextRenderer::BuildFace()
{
    gCString face = m_csFontName;
    if (m_fBold)
        face += u" Bold";
    if (m_fItalic)
        face += u" Italic";
    long r = gCFont::UseFont(m_pFont, face);
    // A face that no resource has is no failure in itself, since UseFont answers it with a
    // substitute and 0. Without an added style a second try would only repeat the first.
    if (r && (m_fBold || m_fItalic))
        r = gCFont::UseFont(m_pFont, m_csFontName);
    // UseFont can fail with m_pFont set to null, so nothing below may run then.
    if (r)
        return r;
    // The pooled font is shared and carries its size, which another renderer may have changed
    // since; it is therefore set again on every build.
    r = m_nPixelHeight != 0 ? m_pFont->SetFontPixelHeight(m_nPixelHeight, m_rAspect)
                            : m_pFont->SetFontPointHeight(m_rPointHeight, m_rAspect);
    if (r == 0)
        m_rLineHeight = m_pFont->m_rLineHeight;
    return r;
}

long CTextRenderer::RenderTextOver(const gCString& text, CImageBase* image)
{
    return RenderText(text, image, 0);
}

long CTextRenderer::DrawText(const gCString& text, CImageBase* image, gCRPoint at, long)
{
    // The origin stays set after the call and also places later RenderText calls.
    m_ptOrigin = at;
    return RenderText(text, image, 0);
}

long CTextRenderer::RenderText(const gCString& text, CImageBase* image, long fit)
{
    if (!image)
        return 0;
    if (long r = BuildFace())
        return r;
    // The area cleared and drawn, from the size before any fitting.
    SArea area;
    area.nLeft = RoundHalfAway(m_ptOrigin.x);
    area.nTop = RoundHalfAway(m_ptOrigin.y);
    area.nRight = area.nLeft + image->GetWidth();
    area.nBottom = area.nTop + image->GetHeight();
    // Tested after the face and before fitting: a face failure is still reported, and an empty
    // string never resizes the image.
    if (text.IsEmpty())
    {
        image->Zero();
        return 0;
    }
    if (fit)
        if (long r = Fit(text, *image))
            return r;
    return DrawInto(text, *image, area);
}

long CTextRenderer::FittedSize(const gCString& text, int32_t width, int32_t height, int32_t& fitWidth,
                               int32_t& fitHeight)
{
    fitWidth = width;
    fitHeight = height;
    if (long r = BuildFace())
        return r;
    return FitSize(text, width, height, fitWidth, fitHeight);
}

long CTextRenderer::FitSize(const gCString& text, int32_t width, int32_t height, int32_t& fitWidth,
                            int32_t& fitHeight) const
{
    fitWidth = width;
    fitHeight = height;
    const CTextFont* font = m_pFont->DrawingFont();
    if (!font)
        return 0;
    const double constraint = m_fWordWrap ? double(width) : CTextFont::kUnlimited;
    const double suggested = font->FrameWidth(text.c_str(), text.GetLength(), constraint);
    // Counted at the suggested width, not the constraint, because that is the width the image is
    // about to get.
    const long lines = font->FrameLineCount(text.c_str(), text.GetLength(), suggested);
    // The extra 0.5 takes the width up to the next whole pixel, so no fraction is cut off: 41.2
    // and 41.0 both give 42.
    const double fittedWidth = RoundHalfAway(suggested + 0.5);
    const double fittedHeight = RoundHalfAway(double(lines) * m_rLineHeight);
    // A size taken from damaged settings (a font of a million pixels) would
    // ask for terabytes, a negative one for a size no image has: refused
    // before anything is allocated.
    if (!(fittedWidth >= 0 && fittedHeight >= 0 && fittedWidth <= kMaxFitSide && fittedHeight <= kMaxFitSide &&
          fittedWidth * fittedHeight <= kMaxFitArea))
        return 6;
    // Written only once the limits hold; after a 6 the caller still has the size it passed in.
    fitWidth = int32_t(fittedWidth);
    fitHeight = int32_t(fittedHeight);
    return 0;
}

long CTextRenderer::Fit(const gCString& text, CImageBase& image)
{
    // Without a drawing font the image keeps its size and its pixels.
    if (!m_pFont->DrawingFont())
        return 0;
    int32_t width = 0, height = 0;
    if (long r = FitSize(text, image.GetWidth(), image.GetHeight(), width, height))
        return r;
    return image.SetSize(width, height);
}

long CTextRenderer::DrawInto(const gCString& text, CImageBase& image, SArea area)
{
    // Made after any fitting, so that its pointer and size are those of the resized image.
    CImNavBase nav(&image, nullptr);
    if (!nav.m_pPixels)
        return 5;
    area.nLeft = std::max<long>(area.nLeft, 0);
    area.nTop = std::max<long>(area.nTop, 0);
    area.nRight = std::min<long>(area.nRight, nav.m_nWidth);
    area.nBottom = std::min<long>(area.nBottom, nav.m_nHeight);
    // An origin beyond the image leaves left past right; the unsigned byte count below would then
    // turn a negative width into a huge one.
    const bool cleared = area.nLeft < area.nRight && area.nTop < area.nBottom;
    const int32_t bytes = nav.m_nBytesPerPixel;
    if (cleared)
        for (long y = area.nTop; y < area.nBottom; ++y)
            std::memset(static_cast<uint8_t*>(nav.m_pPixels) + int64_t(y) * nav.m_nRowBytes +
                            area.nLeft * bytes,
                        0, size_t(area.nRight - area.nLeft) * size_t(bytes));
    const CTextFont* font = m_pFont->DrawingFont();
    // Images of other depths are cleared but get no text. Drawing uses the exact origin, while the
    // cleared area starts at the rounded one.
    if (font && (bytes == 4 || bytes == 1))
        font->DrawFrame(text.c_str(), text.GetLength(), TargetOf(nav), m_ptOrigin.x, m_ptOrigin.y,
                        m_fWordWrap ? double(image.GetWidth()) : CTextFont::kUnlimited,
                        double(image.GetHeight()), 0xFFFFFFFFu);
    // Colours whatever the text may have covered: from the origin to the
    // image's end, which after fitting lies beyond the area cleared.
    if (bytes == 4 && area.nLeft < nav.m_nWidth && area.nTop < nav.m_nHeight)
        textrenderer::Colour(nav, area.nLeft, area.nTop, nav.m_nWidth, nav.m_nHeight, m_pxColour);
    return 0;
}

// Widths and heights share their result with failures: a failure comes
// back negated, so that no caller can take a code for a size.
long CTextRenderer::CalcTextWidth(const gCString& text)
{
    if (long r = BuildFace())
        return -r;
    const CTextFont* font = m_pFont->DrawingFont();
    if (!font)
        return -24;
    // Without this, a measured width of 0 would come out as 1 through the added 0.5.
    if (text.GetLength() < 1)
        return 0;
    return RoundHalfAway(font->FrameWidth(text.c_str(), text.GetLength(), CTextFont::kUnlimited) + 0.5);
}

long CTextRenderer::CalcTextHeight(const gCString& text, long wrapWidth)
{
    if (long r = BuildFace())
        return -r;
    const CTextFont* font = m_pFont->DrawingFont();
    if (!font)
        return -24;
    const double width = m_fWordWrap ? double(wrapWidth) : CTextFont::kUnlimited;
    // Multiplied before rounding: three lines of 18.4 give 55, where rounding the line height
    // first would give 54.
    return RoundHalfAway(double(font->FrameLineCount(text.c_str(), text.GetLength(), width)) *
                         m_rLineHeight);
}

long CTextRenderer::CharPositions(const gCString& text, long* positions, long)
{
    if (long r = BuildFace())
        return r;
    const long count = text.GetLength();
    const CTextFont* font = m_pFont->DrawingFont();
    if (count <= 0 || !positions)
        return 0;
    const std::unique_ptr<CTextLine> line = font ? font->LayoutLine(text.c_str(), count, 0) : nullptr;
    const double start = line ? line->Offset(0) : 0;
    // Runs one past the last character, so positions[count] is the whole width. Each distance is
    // rounded from the exact offsets, so errors do not add up: offsets 2.0, 9.4 and 17.5 give 0, 7
    // and 16.
    for (long k = 0; k <= count; ++k)
        positions[k] = line ? RoundHalfAway(line->Offset(k) - start) : 0;
    return 0;
}

long CTextRenderer::CalcBreakCharPos(const char16_t* text, long width)
{
    if (!text)
        return 0;
    // The comparisons below are strict: for a width of 100, text 97 wide fits and text 98 wide
    // does not.
    const long narrowed = width - 2;
    // The positions of one chunk, made for this call: two scans never share
    // them.
    std::vector<long> positions(size_t(textrenderer::kChunk) + 1);
    // The width of the chunks already passed; result is the index after the last break character
    // in them, or -1.
    long offset = 0;
    long result = -1;
    for (long start = 0;;)
    {
        long end = start;
        long chunkBreak = -1;
        // Stopping at a line end keeps the scan from reading past the terminating 0.
        while (end - start < textrenderer::kChunk && !textrenderer::IsLineEnd(text[end]))
        {
            if (!textrenderer::IsLetter(text[end]) && textrenderer::IsBreakCharacter(text[end]))
                chunkBreak = end + 1;
            ++end;
        }
        // Looked up again because a full chunk of 64 may also be followed directly by a line end.
        const bool atLineEnd = textrenderer::IsLineEnd(text[end]);
        const long count = end - start;
        std::fill(positions.begin(), positions.end(), 0);
        // The chunk alone, ended by a 0 where its line end or its 65th
        // character stands.
        const gCString chunk(std::u16string(text + start, size_t(count)).c_str());
        if (CharPositions(chunk, positions.data(), 0) != 0)
            return 0;
        const long chunkWidth = positions[size_t(count)];
        if (atLineEnd && chunkWidth + offset < narrowed)
            return end;
        if (chunkWidth + offset < narrowed)
        {
            // A break found while scanning counts only now that the whole chunk is known to fit.
            if (chunkBreak >= 0)
                result = chunkBreak;
            offset += chunkWidth;
            start = end;
            continue;
        }
        // Finds the character that crosses the limit. With "ab cd" at positions 0, 8, 16, 20, 28,
        // 36 and a width of 32, the limit is 30: the space sets result to 3, "d" ends at 36, and 3
        // is returned.
        for (long k = 0; k < count; ++k)
        {
            if (positions[size_t(k) + 1] + offset >= narrowed)
                return result >= 0 ? result : start + k;
            if (textrenderer::IsBreakCharacter(text[start + k]))
                result = start + k + 1;
        }
        // Reached only with an empty chunk, when the text starts with a line end and the width is
        // 2 or less; the answer is then 0.
        return result >= 0 ? result : end;
    }
}
