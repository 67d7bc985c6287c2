#pragma once
#include <cstddef>
#include <string>

class gCString;

// File names on this system are bytes in UTF-8; the framework's texts are
// UTF-16. These are the two crossings, exact both ways for every valid text.
class CNativePath
{
public:
    // A lone surrogate, which UTF-8 cannot carry, becomes U+FFFD.
    static std::string FromString(const gCString& text);
    // False, leaving the string as it was, for bytes that are not UTF-8 or
    // that hold a NUL: such a name cannot stand in a path text.
    static bool ToString(const char* bytes, size_t n, gCString& text);
};
