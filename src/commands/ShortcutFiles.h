#pragma once
// The shortcut file format on its own: the words of a line, the names of
// keys, and the reading and writing of lines, with nothing of the manager
// or the interface. The file's words and key names are texts of the
// application's string table (the language's and the English copies); the
// commands are named as the command table names them (CommandNames.h).
#include <cstdint>

#include "CShortcutKeyData.h"
#include "gCArray.h"
#include "gCString.h"

class gCStream;

namespace shortcutfiles
{
// The file's words and the names of its special keys; each has an English
// copy in ImmutableStrings at EnglishTextOf.
constexpr uint32_t kKeyLabelText = 235;
constexpr uint32_t kShiftLabelText = 236;
constexpr uint32_t kCommandLabelText = 237;
constexpr uint32_t kOptionLabelText = 238;
constexpr uint32_t kYesText = 239;
constexpr uint32_t kNoText = 240;
constexpr uint32_t kFirstKeyNameText = 241;
constexpr uint32_t kLastKeyNameText = 264;
constexpr uint32_t kSpaceNameText = 3000000901;
constexpr uint32_t kF13NameText = 3000000902; // to F20 at 3000000909
// The code of a key that has none.
constexpr uint32_t kNoKey = 0xFFFFFFFFu;
// Files and lines beyond any shortcut file are refused (16).
constexpr int64_t kMaxFileBytes = 1 << 20;
constexpr long kMaxLineUnits = 4096;

// The id of the English copy of a file word or key name.
uint32_t EnglishTextOf(uint32_t id);
// A key as shortcuts are looked up and stored: a lower-case letter means its
// capital, while a letter whose capital is no single unit (ß, ﬀ) stays as
// it is, so that the key a user pressed is the key kept.
uint32_t Capital(uint32_t key);
// The key code of a special key's name, in the language's words or the
// English ones, in any case; kNoKey for any other name.
uint32_t SpecialKeyCode(const gCString& name);
// A key's name as a file holds it, in the English words (when `english`,
// else the language's): empty for a key no line can hold.
gCString KeyName(uint32_t code, bool english);

// Whether the words a reader needs are in the string tables (false: 22).
bool CanRead();
// Whether the stream, from its position to its end, is small enough to be
// a shortcut file: 0, or 16.
[[nodiscard]] long CheckLength(gCStream& stream);
// Reads lines from the stream's position to its end, appending one new
// record per usable line to `table` (which owns them). 0; 16 for a line
// over kMaxLineUnits; 24 when a record cannot be made or kept; else the
// stream's code. The records read before a failure stay.
[[nodiscard]] long ReadLines(gCStream& stream, gCArray<CShortcutKeyData*>& table);

// The lines of a table as files hold them, in the English words.
class CLineWriter
{
public:
    CLineWriter();
    // Whether a word of the line is missing from the string tables (22).
    bool Missing() const;
    // One record's line without its line end; empty for a record no line
    // can hold.
    gCString Line(const CShortcutKeyData& record) const;
    // Writes the line of every record that has one, each ended by CR LF:
    // 0, or the first failing write's code.
    [[nodiscard]] long Write(gCStream& stream, const gCArray<CShortcutKeyData*>& table) const;

private:
    gCString m_csKey, m_csCommand, m_csShift, m_csOption, m_csYes, m_csNo;
};
} // namespace shortcutfiles
