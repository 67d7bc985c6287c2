#pragma once
#include <cstdint>

#include "C3RPoint.h"
#include "gCString.h"

class CImage;
class CMemBlock;
class gCMemFile;
class gCStream;

// The tool preset file's records, read and written with nothing of the
// interface: the preset object and the checks that take files from outside
// share this code. The file is a run of {int32 tag, int64 length, payload}
// records:
//   1 the header text, 2 the version (2), 3 the icon as PNG (optional),
//   4 the tool's command name, 5 the settings block, 6 apply size,
//   7 apply colour, 8 and 9 the two colours as hue, lightness, saturation,
//   10 the metallic value.
// Unknown records are stepped over by their length, so later files with
// more records still load.
namespace toolpresetfile
{
enum : int32_t
{
    tagHeader = 1,
    tagVersion = 2,
    tagIcon = 3,
    tagToolID = 4,
    tagToolData = 5,
    tagApplySize = 6,
    tagApplyColour = 7,
    tagColour = 8,
    tagColour2 = 9,
    tagMetallic = 10,
};
inline constexpr int32_t kVersion = 2;
inline constexpr const char16_t* kHeaderText = u"Pigmora3ToolPreset";
// The most pixels an icon read from a file may have. The program makes its
// icons at the size of a tile's picture; a picture of hundreds of megabytes
// a few kilobytes of file can declare would otherwise be kept as long as
// the preset is.
inline constexpr int64_t kLargestIconPixels = int64_t(1) << 20;

// The command table's command of a name (case ignored), -1 for none.
using CommandLookup = long (*)(const gCString& name);

// What a file gives the preset. Reading overwrites the fields of the items
// the file holds and keeps the others. Owns the settings and the icon.
struct SToolPresetItems
{
    SToolPresetItems() = default;
    ~SToolPresetItems();
    SToolPresetItems(const SToolPresetItems&) = delete;
    SToolPresetItems& operator=(const SToolPresetItems&) = delete;

    int32_t m_fLoaded = 0;
    gCMemFile* m_pToolData = nullptr;
    CImage* m_pIcon = nullptr;
    int32_t m_nToolCommand = 0;
    int32_t m_fApplyColour = 0;
    int32_t m_fApplySize = 0;
    C3RPoint m_ptColour{-1.0f, -1.0f, -1.0f};
    C3RPoint m_ptColour2{-1.0f, -1.0f, -1.0f};
    float m_rMetallic = -1.0f;
};

// The tool command a stored identifier names, older names included; -1 for
// none and for a command that chooses no tool.
long CommandForIdentifier(const gCString& identifier, CommandLookup lookup);
// The records from the stream's position into `items`. With skip set the
// settings block is left out and the preset does not count as loaded. 0; 6
// for a wrong header or version; 16 for a damaged or cut file; 24 out of
// memory. A failure keeps what the items read before it gave.
[[nodiscard]] long ReadItems(gCStream& stream, long skip, SToolPresetItems& items, CommandLookup lookup);
// Non-zero when the stream starts with a preset header; the stream is left
// at its start.
long IsPresetFile(gCStream* stream);
// The last icon record's bytes from the stream's start, undecoded. 0 (also
// for an empty stream, the block then untouched), 6, 16 or 24.
[[nodiscard]] long IconBytes(gCStream& stream, CMemBlock& block);
// A copy of the image becomes the icon; null leaves none. 0 or 24.
[[nodiscard]] long SetIcon(SToolPresetItems& items, const CImage* image);
// The header, the version, the icon (left out when it does not encode) and
// the tool's identifier: 0 or the failing write's code.
[[nodiscard]] long WriteHead(gCStream* stream, CImage* icon, const gCString& identifier);
// The settings block, the two flags, the colours and the metallic value:
// 0 or the failing write's code.
[[nodiscard]] long WriteTail(gCStream* stream, gCMemFile& settings, const SToolPresetItems& items,
                             const C3RPoint& colour, const C3RPoint& colour2, float metallic);
} // namespace toolpresetfile
