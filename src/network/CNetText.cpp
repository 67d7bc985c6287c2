#include "CNetText.h"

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
    std::vector<char16_t> units(count + 1, u'\0');
    for (size_t k = 0; k < count; ++k)
        units[k] = CMacRoman::ToUnicode(static_cast<unsigned char>(bytes[k]));
    gCString text;
    // A NUL inside ends the text, as it would in a C string.
    (void)text.AppendString(units.data());
    return text;
}
