#pragma once
#include <cstdint>
#include <vector>

#include "C3Point.h"
#include "C3RPoint.h"
#include "CMemBlock.h"
#include "CScriptVarDef.h"
#include "gCFile.h"
#include "gCPoint.h"
#include "gCRPoint.h"
#include "gCRRect.h"
#include "gCRect.h"
#include "gCString.h"

// The reading of a script file's text that needs nothing of the running
// interpreter: where a line's text starts, the binary data lines and their
// writer, the escapes of quoted texts and the field extractors. The script
// manager reads its files with these; they keep no state.
namespace ScriptReading
{
// The position of a line's text from the line's start: past byte-order
// marks and, first, the LF of a CR LF pair. The file is left at `start`.
int64_t TextStart(gCFile& file, int64_t start);

// Binary data lines: one unit U+2500 + byte per byte.
constexpr char16_t kFirstByteUnit = 0x2500;
constexpr char16_t kLastByteUnit = 0x25FF;
constexpr uint64_t kBytesPerLine = 200;

// Decodes the run of byte units at the front of the line onto the bytes
// already gathered (`count` of them, in a block that grows by doubling, no
// further than `limit`) and leaves the rest of the line, trimmed. 2 when
// nothing but a closing "}" or nothing at all is left; 5 when the bytes
// would pass the limit or cannot be stored; 6 when other text follows.
[[nodiscard]] long DecodeBinaryLine(gCString& line, CMemBlock& data, uint64_t& count,
                                    uint64_t limit);
// Binary-data lines of the bytes appended to the units, line ends included.
void AppendBinaryLines(std::vector<char16_t>& lines, const unsigned char* bytes, uint64_t count);

// Backslash, quotation mark, tab, LF, CR and percent sign escaped with a
// backslash, for texts written between quotation marks.
void RemoveEscapes(gCString& text);

// The field at the position of the line: a literal or an expression of the
// script language, evaluated in the context. 0 with the value, else the
// code (16 for a list without its "(").
[[nodiscard]] long ExtractReal(float& value, const gCString& line, long position,
                               CScriptVarDef::CContext& context);
[[nodiscard]] long ExtractInt(long& value, const gCString& line, long position,
                              CScriptVarDef::CContext& context);
[[nodiscard]] long ExtractInt(uint32_t& value, const gCString& line, long position,
                              CScriptVarDef::CContext& context);
[[nodiscard]] long ExtractFlag(long& value, const gCString& line, long position,
                               CScriptVarDef::CContext& context);
[[nodiscard]] long ExtractString(gCString& value, const gCString& line, long position,
                                 CScriptVarDef::CContext& context);
[[nodiscard]] long ExtractPoint(gCRPoint& value, const gCString& line, long position,
                                CScriptVarDef::CContext& context);
[[nodiscard]] long ExtractPoint(gCPoint& value, const gCString& line, long position,
                                CScriptVarDef::CContext& context);
[[nodiscard]] long ExtractPoint3D(C3RPoint& value, const gCString& line, long position,
                                  CScriptVarDef::CContext& context);
[[nodiscard]] long ExtractPoint3D(C3Point& value, const gCString& line, long position,
                                  CScriptVarDef::CContext& context);
[[nodiscard]] long ExtractRect(gCRRect& value, const gCString& line, long position,
                               CScriptVarDef::CContext& context);
[[nodiscard]] long ExtractRect(gCRect& value, const gCString& line, long position,
                               CScriptVarDef::CContext& context);
} // namespace ScriptReading
