#pragma once
#include <cstdint>

#include "gCString.h"

// What a script's player and writer tell the painter, as the string table
// holds it: the question before a script writes a file, the error boxes'
// titles and frames, and the reports of the interpreter and the manager.
namespace ScriptStrings
{
// Fields: 0 a script without a name, 1 and 2 the text before and after
// its name, 3 and 4 before and after the file's path.
constexpr uint32_t kWriteQuestion = 3000001100;
constexpr uint32_t kWriteTitle = 3000001101;
constexpr uint32_t kMessageTitle = 3000001102;
constexpr uint32_t kStackOverflow = 3000001103;
constexpr uint32_t kFileStackOverflow = 3000001104;
// The title of a failing line's report, and of a cancelled or unclosed
// script's.
constexpr uint32_t kErrorTitle = 3000001105;
constexpr uint32_t kCancelTitle = 3000001106;
// Fields: 0 before the line number, 1 before the line's text.
constexpr uint32_t kErrorPlace = 3000001107;
// Fields: 0 before the block's name, 1 before the line it opened on.
constexpr uint32_t kUnclosedBlock = 3000001108;
constexpr uint32_t kUnexpectedBlockEnd = 3000001109;
constexpr uint32_t kBlockNotNestable = 3000001110;
// Fields: 0 before the block expected, 1 before the closing tag found.
constexpr uint32_t kWrongCloseBlock = 3000001111;
constexpr uint32_t kLineNotUnderstood = 3000001112;
constexpr uint32_t kTooManyBlankLines = 3000001113;
constexpr uint32_t kTooManySmoothPoints = 3000001114;
constexpr uint32_t kTooFewSmoothPoints = 3000001115;
constexpr uint32_t kBlockNotClosed = 3000001116;
constexpr uint32_t kNothingDone = 3000001117;
// Fields: 0 after the array's name for an index read, 1 for an index
// written; the index follows.
constexpr uint32_t kArrayIndex = 3000001118;
constexpr uint32_t kFileVariableCopy = 3000001119;
constexpr uint32_t kFunctionTypeInvalid = 3000001120;
// The tip of a script loaded to start at the painter's click.
constexpr uint32_t kClickToStart = 0xB2D06076;

// The field of the string in the application's table; empty without one.
gCString Text(uint32_t id, long field = 0);
} // namespace ScriptStrings
