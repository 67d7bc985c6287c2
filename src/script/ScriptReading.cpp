/*
 * Reads typed values out of script lines and converts binary payloads between bytes and text
 * lines. The Extract functions take a line and a position, cut a working copy of the field with
 * FieldText, ScalarExpression or ListText, and let CVariable evaluate it, so the line itself is
 * never changed. Scalars and strings are stored only on success, while points and rectangles go
 * through ReadList, which fills them one component at a time. Errors are passed back as result
 * codes.
 */
#include "ScriptReading.h"

#include <algorithm>
#include <type_traits>

#include "CVariable.h"
#include "ScriptText.h"

using CScriptVarDef::CContext;
using CScriptVarDef::CVariable;
using ScriptText::Blanks;

// The file must already stand at start, since the bytes are read from the current position. The
// bytes 0A 00 FF FE 41 00 are passed over as a line feed and a mark, which gives start + 4.
int64_t ScriptReading::TextStart(gCFile& file, int64_t start)
{
    // The reader passes over the LF of a CR LF pair and byte-order marks
    // before the text: the text begins after them.
    unsigned char bytes[8] = {};
    int64_t got = 0;
    if (file.ReadBufferLen(bytes, int64_t(sizeof(bytes)), got))
        got = 0;                  // nothing to pass over; the read that follows tells
    (void)file.SetFilePos(start); // back where it was; a failure shows at the read
    int64_t k = 0;
    // Goes in two-byte units, in either byte order. A line feed counts only as the very first
    // unit, so a blank line after a mark is kept as text.
    for (bool first = true; k + 1 < got; k += 2, first = false)
    {
        const unsigned a = bytes[k], b = bytes[k + 1];
        const bool lf = (a == 0x0A && b == 0) || (a == 0 && b == 0x0A);
        const bool mark = (a == 0xFF && b == 0xFE) || (a == 0xFE && b == 0xFF);
        if (!(mark || (first && lf)))
            break;
    }
    return start + k;
}

// Appends the data units at the front of the line to the block. The units must start at the first
// position, because blanks are trimmed only after the run. Gives 2 when nothing or a '}' is left
// in the line, 6 for other text, and 5 when the limit is passed or the block cannot grow. Here
// count is the number of bytes filled, while data.m_nCount is the room and may be larger.
long ScriptReading::DecodeBinaryLine(gCString& line, CMemBlock& data, uint64_t& count,
                                     uint64_t limit)
{
    const long length = line.GetLength();
    const char16_t* units = line.c_str();
    long run = 0;
    // The cast wraps a unit below the first one to a large number, so one comparison tests both
    // ends of the range.
    while (run < length && char16_t(units[run] - kFirstByteUnit) <= kLastByteUnit - kFirstByteUnit)
        ++run;
    if (run > 0)
    {
        const uint64_t need = count + uint64_t(run);
        // Tested before growing, so the room chosen below, which is capped at the limit, still
        // covers need.
        if (need > limit)
            return 5;
        if (need > data.m_nCount)
        {
            // One growing block: doubling keeps the reallocations to a few
            // for the largest payload.
            const uint64_t doubled = 2 * uint64_t(data.m_nCount);
            // With 60 of 64 bytes filled and 10 more to come, need is 70 and the room becomes 128,
            // or the limit if that is smaller.
            const uint64_t room = std::min<uint64_t>(limit, std::max<uint64_t>(need, doubled));
            if (!data.Resize((unsigned long)room, 0))
                return 5;
        }
        // Taken after the resize, which can move the block.
        unsigned char* out = data.m_pData + count;
        for (long k = 0; k < run; ++k)
            out[k] = (unsigned char)(units[k] - kFirstByteUnit);
        count = need;
        // A line of data alone (the usual one) is emptied in place and keeps
        // its room for the next.
        if (run == length)
            line = u"";
        else
            line = line.GetClipLeft(run);
    }
    line.TrimLeft(Blanks());
    // The '}' stays in the line for the caller to see.
    if (!line.IsEmpty() && line[0] != u'}')
        return 6;
    return 2;
}

// The reverse of the decoding: one unit per byte, so 0x41 is written as 0x2541. The last line may
// be shorter, and a count of 0 adds nothing.
void ScriptReading::AppendBinaryLines(std::vector<char16_t>& lines, const unsigned char* bytes,
                                      uint64_t count)
{
    for (uint64_t done = 0; done < count; done += kBytesPerLine)
    {
        const uint64_t n = count - done < kBytesPerLine ? count - done : kBytesPerLine;
        lines.insert(lines.end(), {u'\t', u'\t', u'\t', u'\t'});
        for (uint64_t k = 0; k < n; ++k)
            lines.push_back(char16_t(0x2500 + bytes[done + k]));
        lines.insert(lines.end(), {u'\r', u'\n'});
    }
}

// Puts a backslash form in place of each special unit: 50% becomes 50\%, and a tab becomes \t. The
// result is built apart in one pass, so the backslashes added are not escaped again.
void ScriptReading::RemoveEscapes(gCString& text)
{
    gCString escaped;
    for (long k = 0; k < text.GetLength(); ++k)
    {
        switch (const char16_t unit = text[k])
        {
        case u'\\':
            escaped += u"\\\\";
            break;
        case u'"':
            escaped += u"\\\"";
            break;
        case u'\t':
            escaped += u"\\t";
            break;
        case u'\n':
            escaped += u"\\n";
            break;
        case u'\r':
            escaped += u"\\r";
            break;
        case u'%':
            escaped += u"\\%";
            break;
        default:
            escaped += unit;
        }
    }
    text = escaped;
}

namespace ScriptReading
{
namespace
{
// The field's text from the position on, without its leading blanks.
gCString FieldText(const gCString& line, long position)
{
    // A negative position counts as the start of the line, and one past the end gives an empty
    // text, which the evaluation then refuses with 6.
    if (position < 0)
        position = 0;
    gCString text = position >= line.GetLength() ? gCString() : line.GetClipLeft(position);
    text.TrimLeft(Blanks());
    return text;
}

// A scalar's expression: the whole text when it starts with "(", else its
// first word, which a block's closing "}" ends too. Only what follows the
// value is cut, never a unit of it.
gCString ScalarExpression(const gCString& line, long position)
{
    gCString text = FieldText(line, position);
    // The text can stay whole because the evaluation stops after the matching ")" and what may
    // follow it. Without parentheses the first blank ends the value: "1 + 2" is read as 1, "(1 +
    // 2)" as 3, and "12}" as 12.
    if (!text.IsEmpty() && text[0] == u'(')
        return text;
    static const gCString ends(u"\t \n\r}");
    const long end = text.FindOneOf(ends);
    return end < 0 ? text : text.GetLeft(end);
}

// The text after the first "(" from the position: false when the position
// lies outside the line or there is none.
bool ListText(const gCString& line, long position, gCString& text)
{
    if (line.IsEmpty() || position < 0 || position >= line.GetLength())
        return false;
    // Text between the position and the "(" is skipped, so the position may point at a name in
    // front of the list.
    const long open = line.Find(gCString(u"("), position);
    if (open < 0)
        return false;
    text = line.GetClipLeft(open + 1);
    text.TrimLeft(Blanks());
    return true;
}

// After a component: the "," before the next one, or the ")" after the last.
long TakeSeparator(gCString& text, bool last)
{
    text.TrimLeft(Blanks());
    if (text.IsEmpty() || text[0] != (last ? u')' : u','))
        return 6;
    // The closing ")" is only checked and left in place, since nothing is read after the last
    // component.
    if (!last)
        ScriptText::Drop(text, 1);
    return 0;
}

// Each component in order, stored at once.
template <class T, size_t N>
long ReadList(CScriptVarDef::CContext& context, const gCString& line, long position,
              T* const (&components)[N])
{
    // For "(3, 4)" the text becomes "3, 4)"; reading 3 stops at the ",", which is dropped, and
    // reading 4 stops at the ")". If the second component fails, the first has already been
    // stored. A missing list gives 16, unlike the 6 for a bad separator.
    gCString text;
    if (!ListText(line, position, text))
        return 16;
    for (size_t k = 0; k < N; ++k)
    {
        // Selects the reader by component type at compile time. In an integer list a real is cut
        // toward zero, so 2.7 is stored as 2.
        if constexpr (std::is_same_v<T, float>)
        {
            if (long r = CVariable::ExtractReal(*components[k], text, context))
                return r;
        }
        else
        {
            if (long r = CVariable::ExtractInt(*components[k], text, context))
                return r;
        }
        if (long r = TakeSeparator(text, k + 1 == N))
            return r;
    }
    return 0;
}
} // namespace
} // namespace ScriptReading

long ScriptReading::ExtractReal(float& value, const gCString& line, long position,
                                CContext& context)
{
    gCString text = ScalarExpression(line, position);
    // Reading into a local keeps the caller's value unchanged on an error.
    float read = value;
    if (long r = CVariable::ExtractReal(read, text, context))
        return r;
    value = read;
    return 0;
}

long ScriptReading::ExtractInt(long& value, const gCString& line, long position, CContext& context)
{
    gCString text = ScalarExpression(line, position);
    // Read as 32 bits even though the output is a long, so larger reals stop at 2147483647.
    int32_t read = 0;
    if (long r = CVariable::ExtractInt(read, text, context))
        return r;
    value = read;
    return 0;
}

long ScriptReading::ExtractInt(uint32_t& value, const gCString& line, long position,
                               CContext& context)
{
    gCString text = ScalarExpression(line, position);
    // The unsigned reader wraps negative values: -1 is stored as 4294967295.
    uint32_t read = 0;
    if (long r = CVariable::ExtractInt(read, text, context))
        return r;
    value = read;
    return 0;
}

long ScriptReading::ExtractFlag(long& value, const gCString& line, long position, CContext& context)
{
    gCString text = ScalarExpression(line, position);
    long read = 0;
    if (long r = CVariable::ExtractFlag(read, text, context))
        return r;
    value = read;
    return 0;
}

long ScriptReading::ExtractString(gCString& value, const gCString& line, long position,
                                  CContext& context)
{
    // Uses the whole field rather than its first word, because a string literal such as "a b" may
    // hold blanks.
    gCString text = FieldText(line, position);
    gCString read;
    if (long r = CVariable::ExtractString(read, text, context))
        return r;
    value = read;
    return 0;
}

long ScriptReading::ExtractPoint(gCRPoint& value, const gCString& line, long position,
                                 CContext& context)
{
    // The order of this array is the order of the numbers in the script text.
    float* const components[] = {&value.x, &value.y};
    return ReadList(context, line, position, components);
}

long ScriptReading::ExtractPoint(gCPoint& value, const gCString& line, long position,
                                 CContext& context)
{
    int32_t* const components[] = {&value.x, &value.y};
    return ReadList(context, line, position, components);
}

long ScriptReading::ExtractPoint3D(C3RPoint& value, const gCString& line, long position,
                                   CContext& context)
{
    float* const components[] = {&value.x, &value.y, &value.z};
    return ReadList(context, line, position, components);
}

long ScriptReading::ExtractPoint3D(C3Point& value, const gCString& line, long position,
                                   CContext& context)
{
    int32_t* const components[] = {&value.x, &value.y, &value.z};
    return ReadList(context, line, position, components);
}

long ScriptReading::ExtractRect(gCRRect& value, const gCString& line, long position,
                                CContext& context)
{
    // The script gives the edges as left, top, right, bottom. They are stored as read, with no
    // swap when left exceeds right.
    float* const components[] = {&value.left, &value.top, &value.right, &value.bottom};
    return ReadList(context, line, position, components);
}

long ScriptReading::ExtractRect(gCRect& value, const gCString& line, long position,
                                CContext& context)
{
    int32_t* const components[] = {&value.left, &value.top, &value.right, &value.bottom};
    return ReadList(context, line, position, components);
}
