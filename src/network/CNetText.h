#pragma once
#include <cstddef>
#include <string>

#include "gCString.h"

// Text on the wire is 8-bit Mac OS Roman: a character the set lacks goes as
// '?'.
class CNetText
{
public:
    static std::string Bytes(const gCString& text);
    static gCString Text(const char* bytes, size_t count);
    static gCString Text(const std::string& bytes) { return Text(bytes.data(), bytes.size()); }

    // UTF-8 for the XML streams. A lone surrogate goes as U+FFFD; malformed
    // input reads as U+FFFD, one per bad byte.
    static std::string UTF8Bytes(const gCString& text);
    static gCString UTF8Text(const char* bytes, size_t count);
    // How many of the bytes end on a whole character: an unfinished sequence
    // at the end waits for the rest of it.
    static size_t UTF8CompleteLength(const char* bytes, size_t count);
};
