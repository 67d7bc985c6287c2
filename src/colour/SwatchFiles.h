#pragma once
// The swatch block and the swatch file on their own, with nothing of the
// manager or the interface: the swatch manager reads and writes its files,
// the preferences' record and paintings' blocks through these.
//
// The block is {int32 tag 0xFF00308F, int64 size, payload} with the payload
// count, colours, the version string (prefix text 266 and "3") and the
// names, each string UTF-16 ended by a 16-bit 0. A swatch file is the header
// line (text 281, CR LF) and one such block.
#include <cstdint>
#include <memory>
#include <vector>

#include "CQK3SwatchInfo.h"
#include "gCArray.h"
#include "gCString.h"

class gCStream;

namespace swatchfiles
{
constexpr uint32_t kBlockTag = 0xFF00308Fu;
constexpr int32_t kWrittenVersion = 3;
// The most swatches a block may hold: far more than any painter keeps, and
// few enough that a file's swatches stay within a hundred megabytes, where
// each four bytes of a large file would otherwise make a swatch of its own.
constexpr int32_t kMaxSwatches = 1 << 20;

// Swatches read, owned until they join a set or an array.
using SwatchList = std::vector<std::unique_ptr<CQK3SwatchInfo>>;

// The texts a swatch file is written with (English, the same in every
// language) and, besides them, the current language's, which are also
// accepted on reading.
struct STexts
{
    gCString m_csHeader, m_csVersion;
    gCString m_csLocalHeader, m_csLocalVersion;
};

// The largest swatch file read: room for the most swatches a block may hold
// with long names, and a bound on the header line, which the line reader
// takes to its end however far away that is.
constexpr int64_t kMaxFileBytes = int64_t(64) << 20;

// Whether a file's first string is a swatch file's header.
bool IsHeader(const gCString& line, const STexts& texts);
// Reads the first string from the stream's start: 0 when it is the header;
// 17 when it is not, or when the stream is larger than any swatch file;
// else the failing read's code.
[[nodiscard]] long ReadHeader(gCStream& stream, const STexts& texts);

// The payload of one block from the stream's position into `list`, each
// swatch new of the set. 0, also for an empty or ended block; 17 for a
// count whose colours the data cannot hold or above kMaxSwatches; else the
// failing read's code (the list is then emptied).
[[nodiscard]] long ReadPayload(long set, gCStream& stream, SwatchList& list, const STexts& texts);
// A whole swatch file from the stream's start: its header, then its block,
// read within the record's size. 0; 17 for a wrong header or tag, a size
// beyond the data or a file beyond kMaxFileBytes; else the failing read's
// code. Nothing is in `list` after a failure.
[[nodiscard]] long ReadFile(long set, gCStream& stream, SwatchList& list, const STexts& texts);

// The block record of the swatches (a null entry is written as a swatch
// without colour or name); nothing and 0 for none. 24 without a version
// text; else the first failing write's code, and nothing of the block
// reaches the stream.
[[nodiscard]] long WriteBlock(gCStream& stream, const gCArray<CQK3SwatchInfo*>& swatches, const STexts& texts);
// The header line, then the block. 24 without a header text (nothing
// written); else the first failing write's code.
[[nodiscard]] long WriteFile(gCStream& stream, const gCArray<CQK3SwatchInfo*>& swatches, const STexts& texts);
} // namespace swatchfiles
