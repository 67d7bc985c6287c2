/*
 * Converts text between gCString's UTF-16 units and two byte forms, Mac OS Roman and UTF-8. Input
 * that cannot be converted is replaced by '?' or U+FFFD and never reported as an error. A reader
 * of a stream that arrives in pieces asks UTF8CompleteLength how many bytes to decode, passes
 * those to UTF8Text and keeps the rest for the next piece.
 */
#include "CNetText.h"

#include <cstdint>
#include <vector>

#include "CMacRoman.h"

std::string CNetText::Bytes(const gCString& text)
{
    std::string bytes;
    bytes.reserve(size_t(text.GetLength()));
    for (long k = 0; k < text.GetLength(); ++k)
    {
        const int byte = CMacRoman::FromUnicode(text[k]);
        bytes += byte < 0 ? '?' : char(byte);
    }
    return bytes;
}

gCString CNetText::Text(const char* bytes, size_t count)
{
    // The extra zero unit terminates the text for AppendString, so a count of 0 gives an empty
    // text.
    std::vector<char16_t> units(count + 1, u'\0');
    for (size_t k = 0; k < count; ++k)
        units[k] = CMacRoman::ToUnicode(static_cast<unsigned char>(bytes[k]));
    gCString text;
    // A NUL inside ends the text, as it would in a C string.
    (void)text.AppendString(units.data());
    return text;
}

std::string CNetText::UTF8Bytes(const gCString& text)
{
    std::string bytes;
    bytes.reserve(size_t(text.GetLength()));
    const long n = text.GetLength();
    for (long k = 0; k < n; ++k)
    {
        uint32_t c = text[k];
        if (c >= 0xD800 && c < 0xDC00 && k + 1 < n && text[k + 1] >= 0xDC00 && text[k + 1] < 0xE000)
        {
            // Joins the pair: D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600. The low half is
            // consumed here too.
            c = 0x10000 + ((c - 0xD800) << 10) + (uint32_t(text[k + 1]) - 0xDC00);
            ++k;
        }
        else if (c >= 0xD800 && c < 0xE000)
            c = 0xFFFD;
        if (c < 0x80)
            bytes += char(c);
        else if (c < 0x800)
        {
            bytes += char(0xC0 | (c >> 6));
            bytes += char(0x80 | (c & 0x3F));
        }
        else if (c < 0x10000)
        {
            // U+20AC becomes E2 82 AC: the top 4 bits, then two groups of 6.
            bytes += char(0xE0 | (c >> 12));
            bytes += char(0x80 | ((c >> 6) & 0x3F));
            bytes += char(0x80 | (c & 0x3F));
        }
        else
        {
            bytes += char(0xF0 | (c >> 18));
            bytes += char(0x80 | ((c >> 12) & 0x3F));
            bytes += char(0x80 | ((c >> 6) & 0x3F));
            bytes += char(0x80 | (c & 0x3F));
        }
    }
    return bytes;
}

namespace
{
// The length a lead byte announces; 0 for a byte that cannot start one.
size_t NetTextSequenceLength(unsigned char lead)
{
    if (lead < 0x80)
        return 1;
    if (lead >= 0xC2 && lead < 0xE0)
        return 2;
    if (lead >= 0xE0 && lead < 0xF0)
        return 3;
    if (lead >= 0xF0 && lead < 0xF5)
        return 4;
    return 0;
}
} // namespace

size_t CNetText::UTF8CompleteLength(const char* bytes, size_t count)
{
    // Only the last three bytes can hold an unfinished lead.
    for (size_t back = 1; back <= 3 && back <= count; ++back)
    {
        const unsigned char c = static_cast<unsigned char>(bytes[count - back]);
        if ((c & 0xC0) == 0x80)
            continue;
        // With E2 82 at the end, the lead is 2 back but announces 3, so both bytes are held over.
        // An invalid lead has length 0 and is not held back.
        const size_t length = NetTextSequenceLength(c);
        return length > back ? count - back : count;
    }
    return count;
}

gCString CNetText::UTF8Text(const char* bytes, size_t count)
{
    std::u16string units;
    units.reserve(count);
    const auto* p = reinterpret_cast<const unsigned char*>(bytes);
    size_t k = 0;
    while (k < count)
    {
        const size_t length = NetTextSequenceLength(p[k]);
        uint32_t c = 0xFFFD;
        size_t used = 1;
        if (length == 1)
            c = p[k];
        else if (length && k + length <= count)
        {
            // Keeps the lead's payload bits: mask 0x1F for length 2, 0x0F for 3, 0x07 for 4.
            uint32_t value = p[k] & (0xFF >> (length + 1));
            bool good = true;
            for (size_t m = 1; m < length && good; ++m)
            {
                good = (p[k + m] & 0xC0) == 0x80;
                value = (value << 6) | (p[k + m] & 0x3F);
            }
            // Indexed by length, this rejects overlong forms: E0 80 80 decodes to 0, below 0x800.
            static const uint32_t kNetTextSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
            if (good && value >= kNetTextSmallest[length] && value <= 0x10FFFF &&
                !(value >= 0xD800 && value < 0xE000))
            {
                c = value;
                used = length;
            }
        }
        // A NUL ends the text, as in Text.
        if (c == 0)
            break;
        if (c >= 0x10000)
        {
            units += char16_t(0xD800 + ((c - 0x10000) >> 10));
            units += char16_t(0xDC00 + ((c - 0x10000) & 0x3FF));
        }
        else
            units += char16_t(c);
        // After a bad sequence only one byte is skipped, so E2 41 reads as U+FFFD and then 'A'.
        k += used;
    }
    gCString text;
    (void)text.AppendString(units.c_str());
    return text;
}
