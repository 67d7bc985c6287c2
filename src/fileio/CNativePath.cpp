/*
 * Converts between UTF-16 texts and UTF-8 bytes one code point at a time. FromString always yields
 * a result and substitutes what it cannot encode, while ToString checks strictly and refuses the
 * whole input at the first bad sequence.
 */
#include "CNativePath.h"

#include <cstdint>

#include "gCString.h"

std::string CNativePath::FromString(const gCString& text)
{
    std::string out;
    const char16_t* p = text.c_str();
    const long n = text.GetLength();
    out.reserve(size_t(n));
    for (long k = 0; k < n; ++k)
    {
        uint32_t c = p[k];
        // A high surrogate counts as half of a pair only when a low one follows inside the text.
        // D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600, written below as F0 9F 98 80.
        if (c >= 0xD800 && c <= 0xDBFF && k + 1 < n && p[k + 1] >= 0xDC00 && p[k + 1] <= 0xDFFF)
        {
            c = 0x10000 + ((c - 0xD800) << 10) + (p[k + 1] - 0xDC00);
            ++k;
        }
        else if (c >= 0xD800 && c <= 0xDFFF)
            c = 0xFFFD;
        if (c < 0x80)
            out += char(c);
        else if (c < 0x800)
        {
            out += char(0xC0 | (c >> 6));
            out += char(0x80 | (c & 0x3F));
        }
        else if (c < 0x10000)
        {
            out += char(0xE0 | (c >> 12));
            out += char(0x80 | ((c >> 6) & 0x3F));
            out += char(0x80 | (c & 0x3F));
        }
        else
        {
            out += char(0xF0 | (c >> 18));
            out += char(0x80 | ((c >> 12) & 0x3F));
            out += char(0x80 | ((c >> 6) & 0x3F));
            out += char(0x80 | (c & 0x3F));
        }
    }
    return out;
}

bool CNativePath::ToString(const char* bytes, size_t n, gCString& text)
{
    std::u16string out;
    // UTF-16 never needs more units than UTF-8 has bytes, so this reserve is enough.
    out.reserve(n);
    const unsigned char* b = reinterpret_cast<const unsigned char*>(bytes);
    size_t k = 0;
    while (k < n)
    {
        const unsigned char lead = b[k];
        uint32_t c;
        size_t more;
        if (lead == 0)
            return false;
        if (lead < 0x80)
        {
            c = lead;
            // The leads C0 and C1 are left out because they could only begin overlong forms.
            more = 0;
        }
        else if (lead >= 0xC2 && lead <= 0xDF)
        {
            c = lead & 0x1F;
            more = 1;
        }
        else if (lead >= 0xE0 && lead <= 0xEF)
        {
            c = lead & 0x0F;
            more = 2;
        }
        else if (lead >= 0xF0 && lead <= 0xF4)
        {
            c = lead & 0x07;
            more = 3;
        }
        else
            return false;
        // k is below n here, so the subtraction cannot wrap, and a sequence cut off by the end is
        // refused before its missing bytes are read.
        if (more > n - k - 1)
            return false;
        for (size_t j = 1; j <= more; ++j)
        {
            if ((b[k + j] & 0xC0) != 0x80)
                return false;
            c = (c << 6) | (b[k + j] & 0x3F);
        }
        // Overlong forms, surrogates and values past U+10FFFF are not UTF-8.
        if ((more == 2 && c < 0x800) || (more == 3 && (c < 0x10000 || c > 0x10FFFF)) ||
            (c >= 0xD800 && c <= 0xDFFF))
            return false;
        if (c >= 0x10000)
        {
            c -= 0x10000;
            out += char16_t(0xD800 + (c >> 10));
            out += char16_t(0xDC00 + (c & 0x3FF));
        }
        else
            out += char16_t(c);
        k += more + 1;
    }
    // The text is assigned only after every byte has passed, and c_str() loses nothing since NUL
    // was refused above.
    text = out.c_str();
    return true;
}
