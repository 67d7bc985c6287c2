/*
 * Holds three parallel tables indexed by eFileType: display name, extension and Mac type code. A
 * row number must mean the same type in all three, so a new row has to go into each table at the
 * same place, with the enum and kFileTypeRows changed to match. gCFPath takes extensions and codes
 * from here by row.
 */
#include "eFileType.h"

// The size is fixed by kFileTypeRows: a row too many does not compile, but a missing one leaves a
// null pointer at the end.
const char16_t* const sFileName[kFileTypeRows] = {
    u"",
    u"All Files (*.*)",
    u"",
    u"All Image Files.",
    u"All Image Files.",
    u"All Image Files.",
    u"All Image Files.",
    u"",
    u"Image Files Flag.",
    u"Photoshop PSD (*.psd)",
    u"Last Image File Flag.",
    u"ReadOnly Image Files",
    u"Pigmora Painting (*.ptg)",
    u"Last ReadOnly Image File",
    u"Text Files Flag",
    u"Text File (*.txt)",
    u"Header File (*.h)",
    u"Last Text File Flag.",
    u"Fenwix Files Flag.",
    u"Fenwix Res File (*.grf)",
    u"Fenwix Res Script (*.txt)",
    u"Last Fenwix File Flag.",
    u"Audio Files Flag",
    u"WAV Audio (*.wav)",
    u"Last Audio File Flag.",
    u"Unknown File Type.",
    u"Last Type Index.",
    u"Num Types Index.",
};

// Rows 15 and 20 share ".txt", so an extension alone does not identify a row.
const char16_t* const sPCFileType[kFileTypeRows] = {
    u"",
    u".*",
    u"",
    u"",
    u"",
    u"",
    u"",
    u"",
    u"",
    u".psd",
    u"",
    u"",
    u".ptg",
    u"",
    u"",
    u".txt",
    u".h",
    u"",
    u"",
    u".grf",
    u".txt",
    u"",
    u"",
    u".wav",
    u"",
    u"",
    u"Last Type Index.",
    u"Num Types Index.",
};

// Codes repeat, so a search from row 0 finds the first: "TEXT" gives 15, not 16 or 20.
const uint32_t eMacFileType[kFileTypeRows] = {
    kMacTypeUnknown,     // 0
    kMacTypeUnknown,     // 1 all files
    0,                   // 2
    MakeMacType("JPEG"), // 3
    MakeMacType("JPEG"), // 4
    MakeMacType("JPEG"), // 5
    MakeMacType("JPEG"), // 6
    0,                   // 7
    0,                   // 8
    MakeMacType("8BPS"), // 9
    0,                   // 10
    0,                   // 11
    MakeMacType("QKTG"), // 12
    0,                   // 13
    0,                   // 14
    MakeMacType("TEXT"), // 15
    MakeMacType("TEXT"), // 16
    0,                   // 17
    0,                   // 18
    MakeMacType("GRES"), // 19
    MakeMacType("TEXT"), // 20
    0,                   // 21
    0,                   // 22
    MakeMacType(".WAV"), // 23
    0,                   // 24
    kMacTypeUnknown,     // 25
    0,                   // 26
    0,                   // 27
};
