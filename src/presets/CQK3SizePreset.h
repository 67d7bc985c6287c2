#pragma once
#include <cstdint>

#include "gCCmdTarget.h"
#include "gCString.h"

class gCFRef;
class gCFile;

// A canvas size as the size controls enter it: width and height in a unit,
// the resolution, the unit and whether it was made in the pixel view. The
// file is the UTF-16 header line (text 267 and the format version, then
// CR LF), then {int32 tag, int64 length, payload} records; records of
// other tags are stepped over, so later files with more records still load.
// The preset's name is its file's name.
class CQK3SizePreset : public gCCmdTarget
{
public:
    enum : uint32_t
    {
        tagWidth = 0xFF003401,
        tagHeight = 0xFF003402,
        tagResolution = 0xFF003101,
        tagUnits = 0xFF003400,
        tagSizingType = 0xFF003404,
    };
    static constexpr uint32_t kHeaderText = 267;
    static constexpr uint32_t kWriteFailedText = 3000000243u;
    static constexpr int32_t kVersion = 2;
    // The kind whose save dialog names a file when none is given.
    static constexpr long kSaveKind = 0xFF00410B;

    CQK3SizePreset() = default;
    ~CQK3SizePreset() override = default;

    // Reads the file into the preset; fields of missing records keep their
    // values. 0; 6 for a foreign header (or no reference); 17 for a record
    // length of 0 or less or longer than what remains; else the open's or
    // the read's code.
    [[nodiscard]] long ReadPreset(gCFRef* ref);
    // Writes the preset to the file, or with no reference to the file the
    // user picks (a cancelled dialog writes nothing and answers 0). The file
    // is written aside and put in place only when whole: a failure keeps the
    // old file, is shown to the user with text 3000000243 and answered.
    [[nodiscard]] long WritePreset(gCFRef* ref);
    // 1 when width, height, resolution and unit are all set.
    long Valid() const;
    // Non-zero when the open file starts, at its position, with the header;
    // the file is then rewound. Otherwise it stays after its first line.
    static long IsSizePreset(gCFile* file);
    // The header text of the string tables; empty when it is missing.
    static gCString HeaderText();

    float m_rWidth = -1.0f;
    float m_rHeight = -1.0f;
    float m_rResolution = -1.0f;
    int32_t m_nUnits = -1;
    gCString m_csName;
    int32_t m_nSizingType = 1;

private:
    [[nodiscard]] long WriteTo(gCFile& file);
    // True for a header text that is missing from the string tables.
    static bool IsHeaderMissing(const gCString& text);
    static void Report(long code);
};
