// The drawing half of CRichTextRenderer: segments drawn into a segment image
// and blended into the target. The layout half is CRichTextRenderer.cpp.
#include <algorithm>
#include <cmath>

#include "CImNav.h"
#include "CImage.h"
#include "CPixel.h"
#include "CRichTextRenderer.h"
#include "CTextLine.h"
#include "TextLayoutSupport.h"

namespace
{
// Segment images beyond this side are refused like images that cannot be
// made: no line of any screen needs one.
constexpr long kLargestSegmentSide = 65535;



// Rows are stepped in bytes and columns in pixels, hence the two casts. Coordinates count from the
// image's first pixel and are not checked, so CompositeRenderedLine clips before it calls this.
uint32_t& PixelAt(const CImNav& nav, long x, long y)
{
    return reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(nav.m_pPixels) +
                                       int64_t(y) * nav.m_nRowBytes)[x];
}
} // namespace

CImNav* CRichTextRenderer::UsableMask(CImNav& target, CImNav* mask)
{
    if (!mask || !mask->m_pPixels || mask->m_nWidth != target.m_nWidth ||
        mask->m_nHeight != target.m_nHeight)
        return nullptr;
    // Each call wipes the mask, so the drawing methods call this once, before their first segment;
    // a later call would erase the colours already written.
    mask->Fill(CPixel(0));
    return mask;
}

void CRichTextRenderer::CompositeRenderedLine(const gCRect& rect, const CImNav& segment, CImNav& target,
                                              CImNav* mask, uint32_t colour, uint32_t maskColour)
{
    if (!target.m_pPixels || !segment.m_pPixels)
        return;
    const gCRect& area = target.m_rcRect;
    // The rectangle and the target's area share one coordinate system, while pixels are addressed
    // from each image's own corner. A rectangle that starts 5 to the left of the area is read from
    // segment column 5 and written at target column 0.
    const long left = std::max<long>({rect.left, area.left});
    const long top = std::max<long>({rect.top, area.top});
    const long right = std::min<long>({rect.right, area.right, long(rect.left) + segment.m_nWidth});
    const long bottom = std::min<long>({rect.bottom, area.bottom, long(rect.top) + segment.m_nHeight});
    if (left >= right || top >= bottom)
        return;
    const bool masked = mask && mask->m_pPixels;
    for (long y = top; y < bottom; ++y)
        for (long x = left; x < right; ++x)
        {
            const uint32_t p = PixelAt(segment, x - rect.left, y - rect.top);
            // White gives 0 and black 255; a grey edge of 128 in each channel gives 255 - 384 / 3
            // = 127.
            const uint32_t coverage = 255 - ((p & 0xFF) + ((p >> 8) & 0xFF) + ((p >> 16) & 0xFF)) / 3;
            CPixel& out = reinterpret_cast<CPixel&>(PixelAt(target, x - area.left, y - area.top));
            out.AlphaBlend255(coverage, CPixel(colour));
            if (masked)
            {
                CPixel& m = reinterpret_cast<CPixel&>(PixelAt(*mask, x - area.left, y - area.top));
                // 0 to 255 onto 0 to 256: 128 weighs 129, 255 weighs 256.
                m = CPixel::LerpPixel256(m, CPixel(maskColour), uint32_t((uint64_t(coverage) * 8454401) >> 23));
            }
        }
}

long CRichTextRenderer::DrawSegment(CRichText& text, const CTextFont& font, const CCharProp& run,
                                    long first, long count, double width, double penX, CImNav& target,
                                    CImNav* mask, long imageHeight, double baseline, long top,
                                    CImage& scratch)
{
    // Half the font size is spare room on the right, which keeps ink that reaches past the
    // measured width: 16 points and a width of 40 give 49 pixels.
    const long imageWidth = RoundHalfAway(double(run.m_rSize) * 0.5 + width) + 1;
    if (imageWidth <= 0 || imageHeight <= 0)
        return 0;
    if (imageWidth > kLargestSegmentSide || imageHeight > kLargestSegmentSide)
        return 5;
    // One scratch image serves every segment of a call, grown as needed.
    if (scratch.GetWidth() < imageWidth || scratch.GetHeight() < imageHeight)
        if (scratch.SetSize(int32_t(std::max<long>(imageWidth, scratch.GetWidth())),
                            int32_t(std::max<long>(imageHeight, scratch.GetHeight()))) != 0)
            return 5;
    const gCRect area(0, 0, int32_t(imageWidth), int32_t(imageHeight));
    CImNav segment(&scratch, &area);
    if (!segment.m_pPixels)
        return 5;
    // The scratch image may still hold the previous segment, and white is what
    // CompositeRenderedLine reads as no coverage.
    segment.Fill(CPixel(0xFFFFFFFFu));
    const std::unique_ptr<CTextLine> line =
        font.LayoutLine(text.m_csText.c_str() + first, count, run.m_fUnderline);
    if (line)
        line->Draw(TargetOf(segment), penX - std::floor(penX), baseline, 0xFF000000u);
    gCRect rect;
    // The target's left edge is added here, but its top edge is already contained in top, which
    // the callers compute.
    rect.left = int32_t(target.m_rcRect.left + RoundHalfAway(penX));
    rect.top = int32_t(top);
    rect.right = int32_t(rect.left + imageWidth);
    rect.bottom = int32_t(rect.top + imageHeight);
    CompositeRenderedLine(rect, segment, target, mask, run.m_pxColour | 0xFF000000u, run.m_nCustomData);
    return 0;
}

long CRichTextRenderer::RenderTextSingleLine(CRichText& text, CImNav& target, long first, long last,
                                             CParagraphProp*& paragraph, CCharProp*& run,
                                             long& paragraphIndex, long& runIndex, long baseline,
                                             CImNav* mask)
{
    mask = UsableMask(target, mask);
    CImage scratch;
    double penX = 0;
    long breakPosition = -1;
    last = std::min(last, text.m_csText.GetLength() - 1);
    for (long index = std::max(first, 0L); index <= last;)
    {
        const long end =
            std::min(GetNextStyleRun(text, index, last, paragraph, run, paragraphIndex, runIndex), last);
        long count = end - index + 1;
        if (count <= 0)
            break;
        const CCharProp& style = run ? *run : CCharProp();
        if (style.m_rSize < 1.0f)
        {
            // penX stays put: characters this small take no room on the line.
            index = end + 1;
            continue;
        }
        const std::unique_ptr<CTextFont> font = CreateFont(run, text);
        long ended = 0;
        const SSize size = MeasureSingleRunExt(font.get(), double(target.m_nWidth) - penX, text, index,
                                               count, breakPosition, ended);
        // A count of 0 means the segment overflowed and none of it stays on the line, so the rest
        // is left undrawn and the call succeeds.
        if (count == 0)
            return 0;
        // This also catches a missing font, which measures 0 by 0, so font can be dereferenced
        // below.
        if (size.rWidth <= 1.0 || size.rWidth >= 30000.0 || size.rHeight <= 1.0 || size.rHeight >= 30000.0)
        {
            index += count;
            continue;
        }
        if (long r = DrawSegment(text, *font, style, index, count, size.rWidth, penX, target, mask,
                                 target.m_nHeight, double(baseline), target.m_rcRect.top, scratch))
            return r;
        penX += size.rWidth;
        index += count;
    }
    return 0;
}

long CRichTextRenderer::RenderText(CRichText& text, CImNav& target, CImNav* mask)
{
    mask = UsableMask(target, mask);
    // Every character is drawn, the last one too.
    const long last = text.m_csText.GetLength() - 1;
    if (last < 0)
        return 0;
    CParagraphProp* paragraph = text.GetParagraphProperty(0);
    CCharProp* run = text.GetCharacterProperty(0);
    long paragraphIndex = 0;
    long runIndex = 0;
    const char16_t* characters = text.m_csText.c_str();
    const double width = double(target.m_nWidth);
    CImage scratch;
    double penX = 0;
    double lineTop = 0;
    double lineHeight = 0;
    double baselineValue = 0;
    long breakPosition = -1;
    long lineLast = last;
    // Where the current line was measured. Still being there with no characters taken means that
    // measuring again would change nothing, so the walk must end rather than loop.
    long measuredAt = -1;
    bool lineDue = true;
    // Steps onto an index, bringing the run state along.
    auto stepTo = [&](long index) {
        // GetNextStyleRun enters at most one run per call, so it is called for each character
        // passed over; the segment end it returns is not needed.
        if (index <= last)
            (void)GetNextStyleRun(text, index, last, paragraph, run, paragraphIndex, runIndex);
        return index;
    };
    for (long index = 0; index <= last;)
    {
        const char16_t c = characters[index];
        if (lineDue || IsCROrLF(c))
        {
            // MeasureLineSize takes lineLast as its limit and overwrites it with the line's end,
            // so it has to be reset for each line. The run state goes in by value, which leaves it
            // at the line's start for the drawing that follows.
            lineLast = last;
            const SLineMeasure m =
                MeasureLineSize(width, text, index, lineLast, paragraph, run, paragraphIndex, runIndex);
            // The height added is the previous line's, so this must come before lineHeight is
            // replaced: after lines of 20 and 30 the third starts at 50.
            lineTop += lineHeight;
            lineHeight = m.rHeight;
            baselineValue = m.rBaseline;
            penX = 0;
            lineDue = false;
            measuredAt = index;
            // A break found on an earlier line says nothing about this one.
            breakPosition = -1;
        }
        if (IsCROrLF(c))
        {
            // A line of its own, drawn empty. The same line end again makes
            // another; the other one after it is its pair.
            const long next = index + 1;
            if (next <= last && characters[next] == c)
            {
                index = stepTo(next);
                continue;
            }
            // A pair is stepped over one character at a time, the inner call for its second half
            // and the outer one for the character after it.
            index = stepTo(next <= last && IsCROrLF(characters[next]) ? stepTo(next) + 1 : next);
            lineDue = true;
            continue;
        }
        // When both tables have a further run, GetNextStyleRun does not go below index even if
        // index is past lineLast; the minimum turns that case into a count of 0, which starts the
        // next line.
        const long end =
            std::min(GetNextStyleRun(text, index, lineLast, paragraph, run, paragraphIndex, runIndex),
                     lineLast);
        long count = end - index + 1;
        std::unique_ptr<CTextFont> font;
        SSize size;
        if (count > 0)
        {
            font = CreateFont(run, text);
            long ended = 0;
            size = MeasureSingleRunExt(font.get(), width - penX, text, index, count, breakPosition, ended);
        }
        if (count <= 0)
        {
            // The line is full; when nothing fits even at its start, nothing
            // ever will.
            if (measuredAt == index)
                return 0;
            lineDue = true;
            continue;
        }
        if (font)
        {
            const CCharProp style = run ? *run : CCharProp();
            // The baseline value is the negated ascent, so its absolute value is the distance down
            // from the line's top. All segments of a line share it, which puts different font
            // sizes on one baseline: ascent 15 and descent 5 give an image 21 high with the
            // baseline at 15.
            if (long r = DrawSegment(text, *font, style, index, count, size.rWidth, penX, target, mask,
                                     RoundHalfAway(lineHeight) + 1, std::fabs(baselineValue),
                                     target.m_rcRect.top + RoundHalfAway(lineTop), scratch))
                return r;
        }
        penX += size.rWidth;
        index += count;
    }
    return 0;
}
