#pragma once
#include <cstdint>

#include "C3Point.h"
#include "C3RPoint.h"
#include "gCPoint.h"
#include "gCRPoint.h"
#include "gCRRect.h"
#include "gCRect.h"
#include "gCString.h"

// The text forms of the values a recorded script carries. The script reader
// parses these texts back, so they are exactly C's "%d", "%u", "%lld",
// "%llu" and "%g" (six significant digits, "1e-07" form) whatever locale the
// process runs in: they are made with std::to_chars, which never consults
// the C library's locale. Composite values join their numbers with ", ".
class CScriptValueText
{
public:
    CScriptValueText() = delete;

    static gCString Signed(int64_t value);
    static gCString Unsigned(uint64_t value);
    // "%g" of the value; a float is widened to double first.
    static gCString Real(double value);
    // "0x0" and the eight upper-case hexadecimal digits of the value.
    static gCString Hex(uint32_t value);
    static gCString Flag(long value) { return gCString(value ? u"true" : u"false"); }
    static gCString Point(const gCPoint& point);
    static gCString Point(const gCRPoint& point);
    static gCString Point(const C3Point& point);
    static gCString Point(const C3RPoint& point);
    // Left, top, right, bottom.
    static gCString Rect(const gCRect& rect);
    static gCString Rect(const gCRRect& rect);
    // The two texts joined by ", ".
    static gCString Join(const gCString& a, const gCString& b);
};
