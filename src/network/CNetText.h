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
};
