/*
 * Turns path texts into file: URLs and back, with UTF-8 bytes as the middle form in both
 * directions. CNativePath converts between those bytes and UTF-16, so the escaping here works on
 * bytes and never on UTF-16 units.
 */
#include "CFileURL.h"

#include <string>

#include "CNativePath.h"

namespace
{
bool Unreserved(unsigned char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '.' || c == '_' || c == '~';
}

int HexValue(char16_t c)
{
    if (c >= u'0' && c <= u'9')
        return c - u'0';
    if (c >= u'A' && c <= u'F')
        return c - u'A' + 10;
    if (c >= u'a' && c <= u'f')
        return c - u'a' + 10;
    return -1;
}
} // namespace

gCString CFileURL::FromPath(const gCString& path)
{
    static const char digits[] = "0123456789ABCDEF";
    std::string url = "file://";
    for (unsigned char c : CNativePath::FromString(path))
    {
        if (Unreserved(c) || c == '/')
            url += char(c);
        else
        {
            url += '%';
            url += digits[c >> 4];
            url += digits[c & 15];
        }
    }
    gCString text;
    // Pure ASCII by now.
    CNativePath::ToString(url.data(), url.size(), text);
    return text;
}

long CFileURL::ToPath(const gCString& url, gCString& path)
{
    const std::u16string u(url.c_str(), size_t(url.GetLength()));
    if (u.size() < 5)
        return 6;
    // Setting bit 0x20 folds ASCII capitals, so "FILE:" passes too.
    for (size_t k = 0; k < 4; ++k)
        if ((u[k] | 0x20) != u"file"[k])
            return 6;
    if (u[4] != u':')
        return 6;
    size_t k = 5;
    // The host part is optional: "file:/a" skips this block and keeps k at 5.
    if (u.compare(k, 2, u"//") == 0)
    {
        const size_t slash = u.find(u'/', k + 2);
        if (slash == std::u16string::npos)
            return 6;
        const std::u16string host = u.substr(k + 2, slash - k - 2);
        if (!host.empty() && host != u"localhost")
            return 6;
        k = slash;
    }
    if (k >= u.size() || u[k] != u'/')
        return 6;
    // A query or a fragment is not part of the path.
    size_t end = u.find_first_of(u"?#", k);
    if (end == std::u16string::npos)
        end = u.size();

    // Escapes are bytes of UTF-8; other characters stand for themselves.
    std::string bytes;
    std::u16string plain;
    auto flush = [&]()
    {
        if (!plain.empty())
            bytes += CNativePath::FromString(gCString(plain.c_str()));
        plain.clear();
    };
    for (size_t j = k; j < end; ++j)
    {
        if (u[j] != u'%')
        {
            plain += u[j];
            continue;
        }
        // Both digits must lie before the end of the path, so "%4" just ahead of a '?' is refused.
        if (j + 2 >= end)
            return 6;
        const int hi = HexValue(u[j + 1]);
        const int lo = HexValue(u[j + 2]);
        if (hi < 0 || lo < 0)
            return 6;
        // Plain text waiting so far goes out first, which keeps the bytes in URL order.
        flush();
        bytes += char(hi << 4 | lo);
        j += 2;
    }
    flush();
    gCString decoded;
    // Decoding waits for the whole path because one character may span several escapes, as in
    // "%C3%A9".
    if (!CNativePath::ToString(bytes.data(), bytes.size(), decoded))
        return 6;
    path = decoded;
    return 0;
}
