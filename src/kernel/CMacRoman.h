#pragma once

// The Mac OS Roman character set: the 8-bit form of text in plain-text files
// and byte-string interfaces. Every byte maps to one character.
class CMacRoman
{
public:
    static char16_t ToUnicode(unsigned char byte);
    // The byte for a code unit, or -1 when the set has no such character.
    static int FromUnicode(char16_t unit);
};
