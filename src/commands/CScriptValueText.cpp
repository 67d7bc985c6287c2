/*
 * Turns numbers, points and rectangles into script text. Decimal scalars are formatted by
 * std::to_chars into a stack buffer and then widened, while hexadecimal digits are placed by hand.
 * Points and rectangles are put together from the scalar texts through Join, so a change of
 * separator or number form reaches them too.
 */
#include "CScriptValueText.h"

#include <charconv>

namespace
{
// Longer than any number below: a double's "%g" needs at most 13 characters.
constexpr int kTextSize = 64;

gCString Widen(const char* first, const char* last)
{
    gCString text;
    // The cast to unsigned char keeps a byte above 127 from being sign-extended.
    for (const char* c = first; c < last; ++c)
        text += char16_t(static_cast<unsigned char>(*c));
    return text;
}

template <class T> gCString Integer(T value)
{
    char text[kTextSize];
    // std::to_chars writes no terminating null, so the text ends at end.
    const auto [end, error] = std::to_chars(text, text + kTextSize, value);
    return error == std::errc() ? Widen(text, end) : gCString();
}
} // namespace

gCString CScriptValueText::Signed(int64_t value)
{
    return Integer(value);
}

gCString CScriptValueText::Unsigned(uint64_t value)
{
    return Integer(value);
}

gCString CScriptValueText::Real(double value)
{
    // The general form with a precision is printf's "%.*g" in the C locale,
    // infinities and NaN spelt as printf spells them.
    char text[kTextSize];
    // Six significant digits: 1234567.0 gives 1.23457e+06.
    const auto [end, error] = std::to_chars(text, text + kTextSize, value, std::chars_format::general, 6);
    return error == std::errc() ? Widen(text, end) : gCString();
}

gCString CScriptValueText::Hex(uint32_t value)
{
    static constexpr char16_t kDigits[] = u"0123456789ABCDEF";
    char16_t text[12] = u"0x0";
    // Fills from the last digit back, lowest four bits first, keeping leading zeros: 0x1F gives
    // 0x00000001F.
    for (int k = 10; k >= 3; --k, value >>= 4)
        text[k] = kDigits[value & 0xF];
    text[11] = 0;
    return gCString(text);
}

gCString CScriptValueText::Join(const gCString& a, const gCString& b)
{
    gCString text(a);
    text += u", ";
    text += b;
    return text;
}

gCString CScriptValueText::Point(const gCPoint& point)
{
    return Join(Signed(point.x), Signed(point.y));
}

gCString CScriptValueText::Point(const gCRPoint& point)
{
    return Join(Real(point.x), Real(point.y));
}

gCString CScriptValueText::Point(const C3Point& point)
{
    return Join(Join(Signed(point.x), Signed(point.y)), Signed(point.z));
}

gCString CScriptValueText::Point(const C3RPoint& point)
{
    return Join(Join(Real(point.x), Real(point.y)), Real(point.z));
}

gCString CScriptValueText::Rect(const gCRect& rect)
{
    // The corners go in as two points: 1, 2, 3, 4.
    return Join(Point(gCPoint(rect.left, rect.top)), Point(gCPoint(rect.right, rect.bottom)));
}

gCString CScriptValueText::Rect(const gCRRect& rect)
{
    return Join(Point(gCRPoint(rect.left, rect.top)), Point(gCRPoint(rect.right, rect.bottom)));
}
