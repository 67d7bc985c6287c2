#pragma once
#include <cstdint>
#include <memory>

#include "CMemBlockT.h"
#include "CRichText.h"
#include "CTextFont.h"
#include "gCArray.h"
#include "gCBaseObject.h"
#include "gCRect.h"
#include "gCString.h"

class CImNav;
class CImage;
class CPixel;

// Lays a rich text out in lines within a wrap width and draws it into 32-bit
// images, optionally writing a mask image at the same time: the line
// measures, the whole text's area, the characters' positions with the
// paragraph's alignment, and glyphs. The editor widget, text layers and the
// PSD text writer use it. Sizes are font sizes in points, one point a pixel.
//
// Work goes segment by segment: a segment is a run of characters within one
// paragraph run and one character run holding at most one line end, which
// then ends it. Each segment is laid out as one line, drawn black on white
// into a segment image, and the darkness of that image is blended into the
// target in the segment's colour.
//
// The walk keeps a run state: the current paragraph and character runs and
// their indexes, which callers carry from line to line. A run that the
// text does not have is the default run (plain, font 0, 16 points, opaque
// black; a paragraph of zeros, aligned left). Holds no data. Main thread
// only.
class CRichTextRenderer : public gCBaseObject
{
public:
    using CParagraphProp = CRichText::CParagraphProp;
    using CCharProp = CRichText::CCharProp;

    // Three reals of one line: its width, its height (the tallest segment's
    // ascent + descent) and its baseline value (the negated ascent of that
    // segment, 0 or less).
    struct SLineMeasure
    {
        double rWidth = 0;
        double rHeight = 0;
        double rBaseline = 0;
    };

    // A width and a height.
    struct SSize
    {
        double rWidth = 0;
        double rHeight = 0;
    };

    CRichTextRenderer() = default;
    virtual ~CRichTextRenderer();

    // Draws the whole text, wrapped at the target's width, from its top.
    // The mask is used when it has pixels and the target's size: it is
    // cleared, then takes each run's custom-data colour where glyphs cover.
    // 0; 5 when a segment image cannot be made (what was drawn stays).
    [[nodiscard]] virtual long RenderText(CRichText& text, CImNav& target, CImNav* mask);
    // Draws the characters first to last (inclusive) on one line whose
    // baseline lies `baseline` pixels below the target's top, carrying the
    // run state. Runs under 1 point and segments whose size is 1 or less or
    // 30000 or more are skipped. 0; 5 as RenderText.
    [[nodiscard]] virtual long RenderTextSingleLine(CRichText& text, CImNav& target, long first,
                                                    long last, CParagraphProp*& paragraph,
                                                    CCharProp*& run, long& paragraphIndex,
                                                    long& runIndex, long baseline, CImNav* mask);

    // Measures the line that starts at `first` within the wrap width. `last`
    // gives the last index the line may take and receives where it ends
    // (the break position, when a break or a line end ended it). The run
    // state is taken by value.
    static SLineMeasure MeasureLineSize(double wrapWidth, CRichText& text, long first, long& last,
                                        CParagraphProp* paragraph, CCharProp* run,
                                        long paragraphIndex, long runIndex);
    // The widest line (its width + 1, rounded) and the total height (the
    // sum of the rounded line heights) of the text wrapped at the width; a
    // text ending in a line end counts one more line.
    static void CalcTextArea(CRichText& text, double wrapWidth, long& width, long& height);
    // Fills positions with the left edge of each character from `first`
    // (as many as the array holds, the last one the end of the last
    // character), in pixels from `left`, with the paragraph's alignment
    // between left and right. 0.
    static long GetCharacterPositions(CRichText& text, long first, gCArray<long>& positions, long left,
                                      long right, long& unused, long runIndex, long paragraphIndex);
    // One glyph per character into the block (its count gives how many);
    // an empty block, or no font, leaves it. 0.
    static long GetGlyphs(const CCharProp* run, CRichText& text, const char16_t* characters,
                          CMemBlockT<unsigned short>& glyphs);
    // The last index of the segment that starts at `first`, moving the run
    // state onto it.
    static long GetNextStyleRun(CRichText& text, long first, long last, CParagraphProp*& paragraph,
                                CCharProp*& run, long& paragraphIndex, long& runIndex);
    // Measures the segment of `count` characters from `first` against the
    // width still free, cutting it where it overflows: after the last break
    // character that fits (the break position), else after the characters
    // that fit. `count`, the break position (-1 for none) and the line-end
    // flag come back as the line must continue. No font: 0 and 0, nothing
    // changed.
    static SSize MeasureSingleRunExt(const CTextFont* font, double freeWidth, CRichText& text,
                                     long first, long& count, long& breakPosition, long& lineEnded);
    // The run's font (none: the default run's): its family from the font
    // table ("Helvetica" when the run's entry is missing), bold and italic
    // from the run, its size; a family the platform cannot make is tried
    // without trailing "-_+ &" and the words "Bold", "Italics" and
    // "Regular", then as "Helvetica". Null when no font can be made.
    static std::unique_ptr<CTextFont> CreateFont(const CCharProp* run, CRichText& text);
    // Blends the segment image into the target over the rectangle (clipped
    // to the target's rectangle): coverage 255 - (B + G + R) / 3 of the
    // segment pixel at the same offset, blended with the colour; the mask
    // pixel there moves toward the mask colour by the coverage (0 to 256).
    static void CompositeRenderedLine(const gCRect& rect, const CImNav& segment, CImNav& target,
                                      CImNav* mask, uint32_t colour, uint32_t maskColour);

private:
    [[nodiscard]] static long DrawSegment(CRichText& text, const CTextFont& font, const CCharProp& run,
                                          long first, long count, double width, double penX,
                                          CImNav& target, CImNav* mask, long imageHeight,
                                          double baseline, long top, CImage& scratch);
    static CImNav* UsableMask(CImNav& target, CImNav* mask);
};
