#pragma once
#include <cstdint>

#include "CTextFont.h"
#include "gCBaseObject.h"

// One line of characters laid out by the platform's text engine in one font
// (CTextFont::LayoutLine). Main thread only.
class CTextLine : public gCBaseObject
{
public:
    virtual ~CTextLine();

    // Where the character at the index starts, from the line's start; the
    // count gives the end of the last one.
    virtual double Offset(long index) const = 0;
    // The line's typographic bounds: the tallest glyph box above and below
    // the baseline, and the advance of all its characters.
    virtual double Ascent() const = 0;
    virtual double Descent() const = 0;
    virtual double Width() const = 0;
    // Draws the line with its start at x and its baseline at y, in the
    // colour (0xAARRGGBB, not multiplied).
    virtual void Draw(const CTextFont::STarget& target, double x, double y, uint32_t colour) const = 0;
};
