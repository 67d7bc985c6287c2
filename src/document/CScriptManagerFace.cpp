/*
 * Reads typed values out of the text that follows a key in a replayed script line. Each reader has
 * ValueText cut out the value as plain ASCII, then converts it strictly with Whole. Failure at
 * either step ends in code 6, and the caller's variable is written only once the whole value has
 * converted.
 */
#include "CScriptManagerFace.h"

#include <charconv>
#include <string>

namespace
{
bool Blank(char16_t u)
{
    return u == u' ' || u == u'\t' || u == u'\r' || u == u'\n';
}

// The value after the key as ASCII: the parenthesised expression whole, or
// the first word; empty when there is none or it holds other characters.
std::string ValueText(const gCString& text)
{
    const long length = text.GetLength();
    long k = 0;
    while (k < length && Blank(text[k]))
        ++k;
    long end = k;
    if (k < length && text[k] == u'(')
    {
        // The value runs to the first closing parenthesis, blanks included, so nested ones aren't
        // matched; without one there is no value.
        while (end < length && text[end] != u')')
            ++end;
        if (end == length)
            return std::string();
        ++end;
    }
    else
        while (end < length && !Blank(text[end]))
            ++end;
    std::string out;
    for (long i = k; i < end; ++i)
    {
        // Checked before the narrowing below, which could turn another character into a valid
        // digit.
        if (text[i] > 0x7F)
            return std::string();
        out.push_back(char(text[i]));
    }
    return out;
}

template <class T> bool Whole(const std::string& s, T& value)
{
    if (s.empty())
        return false;
    const char* first = s.data();
    // from_chars takes a minus sign but no leading plus.
    if (*first == '+')
        ++first;
    const auto [end, error] = std::from_chars(first, s.data() + s.size(), value);
    // Everything must be consumed: "12px" stops at the p and fails, as does a number out of range
    // for T.
    return error == std::errc() && end == s.data() + s.size();
}

std::string Trimmed(const std::string& s)
{
    const size_t a = s.find_first_not_of(" \t");
    if (a == std::string::npos)
        return std::string();
    const size_t b = s.find_last_not_of(" \t");
    return s.substr(a, b - a + 1);
}
} // namespace

long CScriptManagerFace::ExtractInt(const gCString& text, long& value)
{
    long v = 0;
    if (!Whole(ValueText(text), v))
        return 6;
    value = v;
    return 0;
}

long CScriptManagerFace::ExtractFlag(const gCString& text, long& value)
{
    std::string s = ValueText(text);
    for (char& c : s)
        if (c >= 'a' && c <= 'z')
            c = char(c - 'a' + 'A');
    // Any non-zero number counts as set, so "-1" gives 1.
    if (s == "YES")
        value = 1;
    else if (s == "NO")
        value = 0;
    else if (long v = 0; Whole(s, v))
        value = v ? 1 : 0;
    else
        return 6;
    return 0;
}

long CScriptManagerFace::ExtractReal(const gCString& text, float& value)
{
    float v = 0.0f;
    if (!Whole(ValueText(text), v))
        return 6;
    value = v;
    return 0;
}

long CScriptManagerFace::ExtractPoint(const gCString& text, gCRPoint& value)
{
    const std::string s = ValueText(text);
    if (s.size() < 2 || s.front() != '(' || s.back() != ')')
        return 6;
    const std::string inner = s.substr(1, s.size() - 2);
    const size_t comma = inner.find(',');
    float x = 0.0f, y = 0.0f;
    // from_chars skips no blanks, hence the trimming: "(1.5, -2)" splits into "1.5" and " -2". A
    // second comma stays in the y part and fails it.
    if (comma == std::string::npos || !Whole(Trimmed(inner.substr(0, comma)), x) ||
        !Whole(Trimmed(inner.substr(comma + 1)), y))
        return 6;
    value = gCRPoint(x, y);
    return 0;
}
