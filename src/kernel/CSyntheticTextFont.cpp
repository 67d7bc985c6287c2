#include "CSyntheticTextFont.h"

#include <algorithm>
#include <cmath>

namespace
{
bool IsLineEnd(char16_t unit)
{
    return unit == u'\r' || unit == u'\n';
}

// Source over the pixel with full coverage: the colour multiplied by its
// alpha, over what is there.
void BlendPixel(const CTextFont::STarget& target, int64_t column, int64_t row, uint32_t colour)
{
    if (column < 0 || row < 0 || column >= target.nWidth || row >= target.nHeight)
        return;
    uint8_t* line = static_cast<uint8_t*>(target.pPixels) + row * target.nRowBytes;
    const uint32_t alpha = colour >> 24;
    const uint32_t keep = 255 - alpha;
    if (target.nBitsPerPixel == 8)
    {
        uint8_t& p = line[column];
        p = uint8_t(alpha + (p * keep + 127) / 255);
        return;
    }
    uint32_t& p = reinterpret_cast<uint32_t*>(line)[column];
    uint32_t out = 0;
    for (int shift = 0; shift < 32; shift += 8)
    {
        const uint32_t source = shift == 24 ? alpha : (((colour >> shift) & 0xFF) * alpha + 127) / 255;
        const uint32_t under = (p >> shift) & 0xFF;
        out |= std::min<uint32_t>(255, source + (under * keep + 127) / 255) << shift;
    }
    p = out;
}

void FillColumns(const CTextFont::STarget& target, double left, double right, int64_t top,
                 int64_t bottom, uint32_t colour)
{
    // The columns are cut to the target as the rows are: a box of a huge
    // size (a size from a resource) would otherwise be walked to its edge,
    // column by column, beyond every pixel there is.
    const double first = std::max(std::ceil(left), 0.0);
    const double end = std::min(right, double(target.nWidth));
    if (!(first < end))
        return;
    const int64_t from = int64_t(first);
    const int64_t to = int64_t(std::ceil(end)); // the first column not below `end`
    for (int64_t row = std::max<int64_t>(top, 0); row < bottom && row < target.nHeight; ++row)
    {
        // An opaque colour leaves nothing of what was under it: the row is
        // filled at once. A label of a huge size from a resource covers tens
        // of millions of pixels, which blended one by one took seconds.
        if (colour >> 24 == 0xFF)
        {
            uint8_t* line = static_cast<uint8_t*>(target.pPixels) + row * target.nRowBytes;
            if (target.nBitsPerPixel == 8)
                std::fill(line + from, line + to, uint8_t(0xFF));
            else
                std::fill(reinterpret_cast<uint32_t*>(line) + from, reinterpret_cast<uint32_t*>(line) + to, colour);
            continue;
        }
        for (int64_t column = from; column < to; ++column)
            BlendPixel(target, column, row, colour);
    }
}

class CSyntheticTextLine : public CTextLine
{
public:
    CSyntheticTextLine(const CSyntheticTextFont& font, const char16_t* text, long count,
                       long underline)
        : m_Font(font), m_aText(text, text + count), m_fUnderline(underline)
    {
        m_aOffsets.resize(size_t(count) + 1);
        for (long k = 0; k < count; ++k)
            m_aOffsets[size_t(k) + 1] = m_aOffsets[size_t(k)] + font.Advance(text[k]);
    }
    double Offset(long index) const override
    {
        return m_aOffsets[size_t(std::clamp<long>(index, 0, long(m_aOffsets.size()) - 1))];
    }
    double Ascent() const override { return m_Font.Ascent(); }
    double Descent() const override { return m_Font.Descent(); }
    double Width() const override { return m_aOffsets.back(); }
    void Draw(const CTextFont::STarget& target, double x, double y, uint32_t colour) const override
    {
        m_Font.DrawBoxes(m_aText.data(), long(m_aText.size()), target, x, y, m_fUnderline, colour);
    }

private:
    // The font outlives its lines (the service's rule); a copy of its
    // settings keeps this one independent of that anyway.
    CSyntheticTextFont m_Font;
    std::vector<char16_t> m_aText;
    std::vector<double> m_aOffsets;
    long m_fUnderline;
};
} // namespace

CSyntheticTextFont::CSyntheticTextFont(const gCString& fullName, long bold, double size)
    : m_csFullName(fullName), m_fBold(bold), m_rSize(size)
{
}

std::unique_ptr<CTextFont> CSyntheticTextFont::Copy(double size) const
{
    return std::unique_ptr<CTextFont>(new CSyntheticTextFont(m_csFullName, m_fBold, size));
}

double CSyntheticTextFont::Advance(char16_t unit) const
{
    if (IsLineEnd(unit) || (unit >= 0xDC00 && unit <= 0xDFFF))
        return 0;
    return (m_fBold ? kBoldAdvance : kAdvance) * m_rSize;
}

std::unique_ptr<CTextLine> CSyntheticTextFont::LayoutLine(const char16_t* text, long count,
                                                          long underline) const
{
    if (count < 0 || (count > 0 && !text))
        return nullptr;
    return std::unique_ptr<CTextLine>(new CSyntheticTextLine(*this, text, count, underline));
}

void CSyntheticTextFont::Glyphs(const char16_t* text, long count, uint16_t* glyphs) const
{
    for (long k = 0; k < count; ++k)
        glyphs[k] = text[k] >= 0xDC00 && text[k] <= 0xDFFF ? 0 : uint16_t(text[k]);
}

void CSyntheticTextFont::DrawBoxes(const char16_t* text, long count, const STarget& target,
                                   double x, double y, long underline, uint32_t colour) const
{
    if (!target.pPixels)
        return;
    const int64_t top = int64_t(std::ceil(y - Ascent()));
    const int64_t bottom = int64_t(std::ceil(y));
    double pen = x;
    for (long k = 0; k < count; ++k)
    {
        const double advance = Advance(text[k]);
        if (text[k] > u' ' && advance > 0)
            FillColumns(target, pen, pen + advance - 1, top, bottom, colour);
        pen += advance;
    }
    if (underline)
    {
        const int64_t row = int64_t(std::floor(y + Descent() / 2));
        FillColumns(target, x, pen, row, row + 1, colour);
    }
}

std::vector<CSyntheticTextFont::SFrameLine>
CSyntheticTextFont::FrameLines(const char16_t* text, long count, double width) const
{
    std::vector<SFrameLine> lines;
    long start = 0;
    while (start < count)
    {
        long end = start;
        while (end < count && !IsLineEnd(text[end]))
            ++end;
        // The paragraph [start, end) in lines; an empty one is one line.
        long first = start;
        do
        {
            double pen = 0;
            long afterSpace = -1;
            long k = first;
            for (; k < end; ++k)
            {
                const double advance = Advance(text[k]);
                // A space at the line's end takes no room: only what follows
                // it on the line has to fit.
                if (text[k] != u' ' && k > first && pen + advance > width)
                    break;
                pen += advance;
                if (text[k] == u' ')
                    afterSpace = k + 1;
            }
            const long next = k < end && afterSpace > first ? afterSpace : k;
            double used = 0;
            pen = 0;
            for (long j = first; j < next; ++j)
            {
                pen += Advance(text[j]);
                if (text[j] != u' ')
                    used = pen;
            }
            lines.push_back({first, next - first, used});
            first = next;
        } while (first < end);
        start = end;
        if (start < count)
            start += text[start] == u'\r' && start + 1 < count && text[start + 1] == u'\n' ? 2 : 1;
    }
    return lines;
}

double CSyntheticTextFont::FrameWidth(const char16_t* text, long count, double constraint) const
{
    double widest = 0;
    for (const SFrameLine& line : FrameLines(text, count, constraint))
        widest = std::max(widest, line.rWidth);
    return widest;
}

long CSyntheticTextFont::FrameLineCount(const char16_t* text, long count, double width) const
{
    return long(FrameLines(text, count, width).size());
}

void CSyntheticTextFont::DrawFrame(const char16_t* text, long count, const STarget& target, double x,
                                   double y, double width, double height, uint32_t colour) const
{
    const STarget frame = Above(target, y + height);
    const double step = Ascent() + Descent() + Leading();
    double top = y;
    for (const SFrameLine& line : FrameLines(text, count, width))
    {
        if (top >= y + height)
            break;
        DrawBoxes(text + line.nFirst, line.nCount, frame, x, top + Ascent(), 0, colour);
        top += step;
    }
}
