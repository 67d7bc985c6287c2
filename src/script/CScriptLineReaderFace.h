#pragma once
#include "gCString.h"

// Who hands a brace list the script's following lines when it runs on past
// the end of the current one (the script manager).
class CScriptLineReaderFace
{
public:
    virtual ~CScriptLineReaderFace() = default;
    // Leaves the text starting with a character that is no blank and no
    // comment, reading further lines into it as needed: 0, or the reader's
    // code (4 at the end of the script).
    [[nodiscard]] virtual long FindNextNonSpaceChar(gCString& text) = 0;
};
