#pragma once
#include <cstdint>
#include <memory>

#include "gCBaseObject.h"
#include "gCString.h"

class CTextLine;

// A font of the platform's text engine at one size, as the font service
// makes it. One unit of size is one pixel: a 16-point font is 16 pixels
// from line to line before its leading. Positions are reals in pixels,
// measured from the left of a line or the top of a target; a baseline is
// where the glyphs stand. Made through CFontService; main thread only.
class CTextFont : public gCBaseObject
{
public:
    // Pixels to draw into, owned by the caller. 32 bits a pixel: words
    // 0xAARRGGBB with the colours multiplied by alpha; drawing blends over
    // what is there. 8 bits a pixel: coverage, 0 none and 255 full, added
    // over what is there as alpha would be.
    struct STarget
    {
        void* pPixels = nullptr;
        int32_t nWidth = 0;
        int32_t nHeight = 0;
        int64_t nRowBytes = 0;
        int32_t nBitsPerPixel = 32;
    };

    // The largest real: a width or height without limit.
    static constexpr double kUnlimited = 3.4028234663852886e38;

    virtual ~CTextFont();

    // The same face at another size; null when it cannot be made.
    virtual std::unique_ptr<CTextFont> Copy(double size) const = 0;
    virtual double Size() const = 0;
    // The face's full name, as the platform names it ("DejaVu Sans Bold").
    virtual gCString FullName() const = 0;
    // Above the baseline, below it, and between lines, all at least 0.
    virtual double Ascent() const = 0;
    virtual double Descent() const = 0;
    virtual double Leading() const = 0;

    // The characters laid out as one line, never wrapped; an underline
    // under all of them when `underline` is non-zero. Null when it cannot be
    // made.
    virtual std::unique_ptr<CTextLine> LayoutLine(const char16_t* text, long count,
                                                  long underline) const = 0;
    // One glyph number for each character; 0 where the face has none (and
    // for the second half of a surrogate pair).
    virtual void Glyphs(const char16_t* text, long count, uint16_t* glyphs) const = 0;

    // A frame: the characters in paragraphs (a CR, an LF or a CR LF ends
    // one), each broken into lines no wider than the width, at word
    // boundaries where it can and between characters where a word alone is
    // too wide. Line k's top lies k line heights (ascent + descent +
    // leading) below the frame's top.
    //
    // The width the frame needs within the constraint: its widest line.
    virtual double FrameWidth(const char16_t* text, long count, double constraint) const = 0;
    // How many lines it takes at the width.
    virtual long FrameLineCount(const char16_t* text, long count, double width) const = 0;
    // Draws it in the colour (0xAARRGGBB, not multiplied) with its top-left
    // corner at (x, y) and its bottom `height` below: every line that
    // starts within the frame, cut off at its bottom, so that text taller
    // than the frame keeps its top-left part rather than vanishing.
    virtual void DrawFrame(const char16_t* text, long count, const STarget& target, double x,
                           double y, double width, double height, uint32_t colour) const = 0;

    // The target's rows above `bottom` (none when it is not above the first
    // row): where a frame ending there may draw.
    static STarget Above(const STarget& target, double bottom);
};
