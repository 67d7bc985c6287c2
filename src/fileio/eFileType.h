#pragma once
#include <cstdint>

// The framework's own kinds of file, numbered by their rows in the three
// tables below. Rows 8, 11, 14, 18 and 22 name groups of the rows that follow
// them up to the row whose name begins with "Last"; row 26 ends argument
// lists of types; row 27 counts the rows.
enum eFileType : int32_t
{
    kFileTypeNone = 0,
    kFileTypeAllFiles = 1,
    kFileTypeImageGroup = 8,
    kFileTypePSD = 9,
    kFileTypeImageGroupEnd = 10,
    kFileTypeReadOnlyImageGroup = 11,
    kFileTypePainting = 12,
    kFileTypeReadOnlyImageGroupEnd = 13,
    kFileTypeTextGroup = 14,
    kFileTypeText = 15,
    kFileTypeHeader = 16,
    kFileTypeTextGroupEnd = 17,
    kFileTypeFrameworkGroup = 18,
    kFileTypeResourceFile = 19,
    kFileTypeResourceScript = 20,
    kFileTypeFrameworkGroupEnd = 21,
    kFileTypeAudioGroup = 22,
    kFileTypeWAV = 23,
    kFileTypeAudioGroupEnd = 24,
    kFileTypeUnknown = 25,
    kFileTypeLastTypeIndex = 26,
    kFileTypeNumTypesIndex = 27
};

// A Mac OS four-character code: the first character in the most significant
// byte. Kept as data only.
constexpr uint32_t MakeMacType(const char (&code)[5])
{
    return uint32_t(uint8_t(code[0])) << 24 | uint32_t(uint8_t(code[1])) << 16 |
           uint32_t(uint8_t(code[2])) << 8 | uint32_t(uint8_t(code[3]));
}

// "????": no known Mac type or creator.
inline constexpr uint32_t kMacTypeUnknown = MakeMacType("????");

inline constexpr int32_t kFileTypeRows = 28;

// Display names, extensions (with their dots) and Mac types by row.
extern const char16_t* const sFileName[kFileTypeRows];
extern const char16_t* const sPCFileType[kFileTypeRows];
extern const uint32_t eMacFileType[kFileTypeRows];
