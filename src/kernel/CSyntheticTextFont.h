#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "CTextFont.h"
#include "CTextLine.h"
#include "gCString.h"

// A font without a platform, whose layout can be worked out by hand, for the
// headless font service. Every character advances kAdvance × size (bold
// kBoldAdvance × size), except CR, LF and the second half of a surrogate
// pair, which advance 0. The ascent, descent and leading are the fractions
// below of the size. A glyph is a box: the pixels whose column c lies in
// [start, end − 1) of the character's advance and whose row r lies in
// [baseline − ascent, baseline), drawn at full coverage; characters up to
// U+0020 draw nothing. An underline covers the row floor(baseline +
// descent / 2) under the whole line. The glyph number of a character is its
// code unit (0 for the second half of a surrogate pair).
//
// Frames break at the last space that lets a line fit (spaces at a line's
// end take no room), or between characters when a word alone is too wide;
// a line takes at least one character. A line end closes a paragraph; one
// at the very end of the text adds no line.
class CSyntheticTextFont : public CTextFont
{
public:
    static constexpr double kAdvance = 0.5;
    static constexpr double kBoldAdvance = 0.625;
    static constexpr double kAscent = 0.75;
    static constexpr double kDescent = 0.25;
    static constexpr double kLeading = 0.125;

    CSyntheticTextFont(const gCString& fullName, long bold, double size);

    std::unique_ptr<CTextFont> Copy(double size) const override;
    double Size() const override { return m_rSize; }
    gCString FullName() const override { return m_csFullName; }
    double Ascent() const override { return kAscent * m_rSize; }
    double Descent() const override { return kDescent * m_rSize; }
    double Leading() const override { return kLeading * m_rSize; }
    std::unique_ptr<CTextLine> LayoutLine(const char16_t* text, long count,
                                          long underline) const override;
    void Glyphs(const char16_t* text, long count, uint16_t* glyphs) const override;
    double FrameWidth(const char16_t* text, long count, double constraint) const override;
    long FrameLineCount(const char16_t* text, long count, double width) const override;
    void DrawFrame(const char16_t* text, long count, const STarget& target, double x, double y,
                   double width, double height, uint32_t colour) const override;

    // How far one character moves the pen.
    double Advance(char16_t unit) const;

    // Box glyphs of the characters with the line's start at x and its
    // baseline at y; an underline under the whole advance when asked.
    void DrawBoxes(const char16_t* text, long count, const STarget& target, double x, double y,
                   long underline, uint32_t colour) const;

private:
    struct SFrameLine
    {
        long nFirst = 0;
        long nCount = 0;
        double rWidth = 0;
    };
    std::vector<SFrameLine> FrameLines(const char16_t* text, long count, double width) const;

    gCString m_csFullName;
    long m_fBold = 0;
    double m_rSize = 0;
};
