#pragma once
#include <cstdint>
#include <memory>

#include "gCString.h"

class CScriptVarList;
class CScriptFuncList;
class CScriptBlockListsFace;
class CScriptFileConsent;
class CScriptLineReaderFace;

// The values of the script language and the reading of their text: the
// kinds of value (CVariable and its descendants, one pair of files each),
// the token reader, the processing of string literals and the lookup of
// names. Interface thread only; nothing here keeps state between calls.
namespace CScriptVarDef
{
enum EScriptVarType : int32_t
{
    eVarNone = 0,
    eVarReal = 1,
    eVarInt = 2,
    eVarString = 3,
    eVarFlag = 4,
    eVarStylusPoint = 5,
    eVarFile = 6,
    eVarRealArray = 7,
    eVarIntArray = 8,
    eVarStringArray = 9,
    eVarFlagArray = 10
};

class CVariable;

// The characters that end a name, member name or "%%" name.
extern const char16_t csReservedChar[];
constexpr long kReservedCharCount = 32;
// TAB, blank, LF and CR: what every reader trims after what it has read.
extern const char16_t csBlanks[];
constexpr long kBlankCount = 4;

// Where an evaluation looks names up and what it may call: the innermost
// block's variables, the blocks of the running call level (bottom first;
// none is an empty stack), the globals and the running file's functions,
// which also reach the system functions. `pConsent` asks the person before
// a script first changes a file; without one every change is asked about.
struct CContext
{
    CScriptVarList& m_Locals;
    CScriptBlockListsFace* m_pBlocks;
    CScriptVarList& m_Globals;
    CScriptFuncList& m_Functions;
    CScriptFileConsent* m_pConsent = nullptr;
    // Further lines for a brace list; without one the list ends with its
    // line.
    CScriptLineReaderFace* m_pLineReader = nullptr;
    // Expressions open inside one another at the moment (parentheses,
    // arguments, subscripts, list elements), each a level of the reader's
    // own recursion.
    long m_nNesting = 0;
};

// Expressions nested deeper than this are refused (6): each level takes the
// reader's stack, and a script is text from anyone.
constexpr long kMaxNesting = 256;

// Removes TAB, blank, LF and CR from the front.
void TrimBlanks(gCString& text);
// The index of the first reserved character from `from`, or -1.
long FindReserved(const gCString& text, long from = 0);

// Reads one token from the front of the (already trimmed) text: a string
// literal, a number, a flag literal, a parenthesised expression, or a
// variable or function with its prefixes, subscript and member. 0 and a new
// value, or a result code (6 bad text, 24 no value made, 5 no copy made).
[[nodiscard]] long GetToken_ThenTrim(std::unique_ptr<CVariable>& value, gCString& text,
                                     CContext& context);

// Turns the text between a string literal's quotes into its value: escapes
// decoded in one pass from the left, then "%%name" replaced by the value of
// the variable of that name. 0, or 6 for a literal ending in "%%".
[[nodiscard]] long MassageString(gCString& text, CContext& context);

// A name starting "global_" in the globals only; any other in the innermost
// block, then in the blocks of the call level from the bottom up. Null when
// absent. The variable stays in its list.
CVariable* LocateVariable(const gCString& name, CContext& context);
} // namespace CScriptVarDef
