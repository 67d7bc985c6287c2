#include "ShortcutFiles.h"

#include <new>
#include <vector>

#include "CAppBase.h"
#include "CommandNames.h"
#include "gCStream.h"
#include "gCStringTable.h"

namespace shortcutfiles
{
namespace
{
struct SKeyName
{
    uint32_t m_nText;
    uint32_t m_nCode;
};
// In the order names are looked up.
constexpr SKeyName kKeyNames[] = {
    {241, 9},          // Tab
    {242, 13},         // Return
    {243, 0xFFFFFF06}, // Page Up
    {244, 0xFFFFFF07}, // Page Down
    {245, 0xFFFFFF04}, // Home
    {246, 0xFFFFFF05}, // End
    {247, 127},        // Delete
    {248, 0xFFFFFF08}, // F1
    {249, 0xFFFFFF09}, // F2
    {250, 0xFFFFFF0A}, // F3
    {251, 0xFFFFFF0B}, // F4
    {252, 0xFFFFFF0C}, // F5
    {253, 0xFFFFFF0D}, // F6
    {254, 0xFFFFFF0E}, // F7
    {255, 0xFFFFFF0F}, // F8
    {256, 0xFFFFFF10}, // F9
    {257, 0xFFFFFF11}, // F10
    {258, 0xFFFFFF12}, // F11
    {259, 0xFFFFFF13}, // F12
    {260, kNoKey},     // "none"
    {261, 0xFFFFFF02}, // Up arrow
    {262, 0xFFFFFF03}, // Down arrow
    {263, 0xFFFFFF00}, // Left arrow
    {264, 0xFFFFFF01}, // Right arrow
    // The keys that would otherwise be written as a blank, which reading
    // trims away, or as a private-use character.
    {3000000901, 32},         // Space
    {3000000902, 0xFFFFFF14}, // F13
    {3000000903, 0xFFFFFF15}, // F14
    {3000000904, 0xFFFFFF16}, // F15
    {3000000905, 0xFFFFFF17}, // F16
    {3000000906, 0xFFFFFF18}, // F17
    {3000000907, 0xFFFFFF19}, // F18
    {3000000908, 0xFFFFFF1A}, // F19
    {3000000909, 0xFFFFFF1B}, // F20
};

// Field 0 of a text of the application's tables; empty when it is missing.
gCString Text(uint32_t id)
{
    const gCStringTable* strings = CAppBase::m_pApp ? CAppBase::m_pApp->GetStringTable() : nullptr;
    if (!strings)
        return gCString();
    const gCString text = strings->GetString(id, 0);
    if (text.GetLength() >= 2 && text[0] == u'%' && text[1] == u'%')
        return gCString();
    return text;
}

// The English copy of a text, else the language's own: what files are
// written with.
gCString WrittenText(uint32_t id)
{
    const gCString english = Text(EnglishTextOf(id));
    return english.IsEmpty() ? Text(id) : english;
}

const gCString& Blanks()
{
    static const gCString blanks(u"\t \n\r");
    return blanks;
}

// A text in capitals unit by unit, each as Capital takes a key: a key
// field holding ß still names one key, and a line's words meet the words
// they are compared with in the same capitals.
gCString Upper(const gCString& text)
{
    gCString upper;
    for (long k = 0; k < text.GetLength(); ++k)
    {
        const char16_t unit = text[k];
        upper += unit < 0x80 ? (unit >= u'a' && unit <= u'z' ? char16_t(unit - 32) : unit)
                             : char16_t(Capital(unit));
    }
    return upper;
}

// A word as the reader compares it: upper case, without the blanks a
// label may carry before its value.
gCString Comparable(const gCString& text)
{
    gCString word = Upper(text);
    word.Trim(Blanks());
    return word;
}

bool StartsWith(const gCString& text, const gCString& start)
{
    return !start.IsEmpty() && text.GetLength() >= start.GetLength() &&
           text.GetLeft(start.GetLength()) == start;
}

bool EndsWith(const gCString& text, const gCString& end)
{
    return !end.IsEmpty() && text.GetLength() >= end.GetLength() &&
           text.GetRight(end.GetLength()) == end;
}

// A word of the file in the language's spelling and in English; a reader
// takes either.
struct SWord
{
    gCString m_aForms[2];

    explicit SWord(uint32_t id) : m_aForms{Comparable(Text(id)), Comparable(Text(EnglishTextOf(id)))} {}
    bool Missing() const { return m_aForms[0].IsEmpty() && m_aForms[1].IsEmpty(); }
    // The rest of the part after the word that begins it; false when none
    // begins it.
    bool Opens(const gCString& part, gCString* rest = nullptr) const
    {
        for (const gCString& form : m_aForms)
            if (StartsWith(part, form))
            {
                if (rest)
                    *rest = part.GetMid(form.GetLength(), part.GetLength() - form.GetLength());
                return true;
            }
        return false;
    }
    bool Ends(const gCString& part) const
    {
        return EndsWith(part, m_aForms[0]) || EndsWith(part, m_aForms[1]);
    }
};

// A special key's name as a reader compares it.
struct SKeyWord
{
    gCString m_csName;
    uint32_t m_nCode;
};

// The special keys' names, in the language's words and the English ones, in
// the order they are looked up.
std::vector<SKeyWord> KeyWords()
{
    std::vector<SKeyWord> words;
    for (const SKeyName& key : kKeyNames)
        for (uint32_t id : {key.m_nText, EnglishTextOf(key.m_nText)})
            if (const gCString text = Text(id); !text.IsEmpty())
                words.push_back({Upper(text), key.m_nCode});
    return words;
}

uint32_t CodeOf(const std::vector<SKeyWord>& words, const gCString& name)
{
    const gCString wanted = Upper(name);
    for (const SKeyWord& word : words)
        if (word.m_csName == wanted)
            return word.m_nCode;
    return kNoKey;
}

// What a reader compares a line with, fetched from the string tables once
// for a whole file rather than for each line.
struct SVocabulary
{
    SWord m_Key{kKeyLabelText};
    SWord m_Shift{kShiftLabelText};
    SWord m_Option{kOptionLabelText};
    SWord m_Command{kCommandLabelText};
    SWord m_Yes{kYesText};
    std::vector<SKeyWord> m_aKeys = KeyWords();

    bool Missing() const
    {
        return m_Key.Missing() || m_Shift.Missing() || m_Option.Missing() || m_Command.Missing() ||
               m_Yes.Missing();
    }
};

// The comma-separated fields after the command's name. A comma key written
// first ("Key: ,, Ctrl: ...") leaves an empty second field: the comma
// belongs to the first.
std::vector<gCString> Fields(const gCString& text)
{
    std::vector<gCString> parts(1);
    for (long k = 0; k < text.GetLength(); ++k)
        if (text[k] == u',')
            parts.emplace_back();
        else
            parts.back() += text[k];
    if (parts.size() >= 2 && parts[1].IsEmpty())
    {
        parts.erase(parts.begin() + 1);
        parts[0] += u',';
    }
    return parts;
}

// One shortcut of a line read; false for a line that holds none.
bool ParseLine(gCString line, const SVocabulary& words, CShortcutKeyData& record)
{
    line.Trim(Blanks());
    if (line.IsEmpty() || StartsWith(line, gCString(u"//")))
        return false;
    line = Upper(line);
    const long colon = line.Find(gCString(u":"));
    gCString name = colon < 0 ? line : line.GetLeft(colon);
    gCString fields = colon < 0 ? gCString() : line.GetMid(colon + 1, line.GetLength() - colon - 1);
    name.Trim(Blanks());
    fields.TrimLeft(Blanks());

    gCString keyName;
    int32_t shift = 0, option = 0, command = 0;
    if (!fields.IsEmpty())
        for (gCString part : Fields(fields))
        {
            part.Trim(Blanks());
            gCString rest;
            if (words.m_Key.Opens(part, &rest))
            {
                rest.Trim(Blanks());
                if (!rest.IsEmpty())
                    keyName = rest;
            }
            else if (words.m_Shift.Opens(part))
                shift |= words.m_Yes.Ends(part) ? 1 : 0;
            else if (words.m_Option.Opens(part))
                option |= words.m_Yes.Ends(part) ? 1 : 0;
            else if (words.m_Command.Opens(part))
                command |= words.m_Yes.Ends(part) ? 1 : 0;
        }

    const long id = commandnames::IDOf(name);
    if (id == -1)
        return false;
    uint32_t code = CodeOf(words.m_aKeys, keyName);
    if (code == kNoKey)
    {
        if (keyName.GetLength() >= 2)
            return false;
        code = keyName.IsEmpty() ? 0 : uint32_t(keyName[0]);
    }
    // Both delete keys arrive as 8 and are looked up as 127.
    if (code == 8)
        return false;
    record = CShortcutKeyData();
    record.SetKeyCode(code);
    record.m_fShift = shift;
    record.m_fCommand = command;
    record.m_fOption = option;
    record.m_nCommandID = uint32_t(id);
    return true;
}
} // namespace

uint32_t EnglishTextOf(uint32_t id)
{
    if (id >= kKeyLabelText && id <= kLastKeyNameText)
        return 3000000910u + (id - kKeyLabelText);
    if (id >= kSpaceNameText && id <= kF13NameText + 7)
        return 3000000940u + (id - kSpaceNameText);
    return id;
}

uint32_t Capital(uint32_t key)
{
    if (key >= 0xD800)
        return key;
    gCString text;
    text += char16_t(key);
    text.ToUpper();
    return text.GetLength() == 1 ? uint32_t(text[0]) : key;
}

uint32_t SpecialKeyCode(const gCString& name)
{
    return CodeOf(KeyWords(), name);
}

gCString KeyName(uint32_t code, bool english)
{
    if (code == kNoKey)
        return gCString();
    for (const SKeyName& key : kKeyNames)
        if (key.m_nCode == code)
            return english ? WrittenText(key.m_nText) : Text(key.m_nText);
    const char16_t unit = char16_t(code & 0xFFFF);
    // A NUL or a line feed would end the line early; the other codes above
    // a character have no key.
    if (code > 0xFFFF || unit == 0 || unit == u'\n')
        return gCString();
    gCString name;
    name += char16_t(Capital(unit));
    return name;
}

bool CanRead()
{
    return !SVocabulary().Missing();
}

long CheckLength(gCStream& stream)
{
    const int64_t position = stream.GetFilePos();
    return position < 0 || stream.Length() - position > kMaxFileBytes ? 16 : 0;
}

long ReadLines(gCStream& stream, gCArray<CShortcutKeyData*>& table)
{
    const SVocabulary words;
    // Lines of commands this version does not know are passed over, but a
    // file in which no line is a shortcut or a comment is no shortcut file:
    // most often one saved by a text editor in another encoding, which
    // reads here as one line of other characters. Said so, the user knows
    // why the keys do nothing.
    bool foreign = false, known = false;
    while (!stream.FileEnd())
    {
        gCString line;
        if (long r = stream.ReadString(line))
            return r;
        if (line.GetLength() > kMaxLineUnits)
            return 16;
        CShortcutKeyData parsed;
        if (!ParseLine(line, words, parsed))
        {
            line.Trim(Blanks());
            if (StartsWith(line, gCString(u"//")))
                known = true;
            else if (!line.IsEmpty())
                foreign = true;
            continue;
        }
        known = true;
        auto* record = new (std::nothrow) CShortcutKeyData(parsed);
        if (!record)
            return 24;
        if (table.Add(record))
        {
            delete record;
            return 24;
        }
    }
    return foreign && !known ? 16 : 0;
}

CLineWriter::CLineWriter()
{
    // New files always hold the English words, which every language reads;
    // a label is set off from its value by a blank.
    const auto label = [](uint32_t id)
    {
        gCString text = WrittenText(id);
        if (!text.IsEmpty() && text[text.GetLength() - 1] != u' ' && text[text.GetLength() - 1] != u'\t')
            text += u' ';
        return text;
    };
    m_csKey = label(kKeyLabelText);
    m_csCommand = label(kCommandLabelText);
    m_csShift = label(kShiftLabelText);
    m_csOption = label(kOptionLabelText);
    m_csYes = WrittenText(kYesText);
    m_csNo = WrittenText(kNoText);
}

bool CLineWriter::Missing() const
{
    return m_csKey.IsEmpty() || m_csCommand.IsEmpty() || m_csShift.IsEmpty() || m_csOption.IsEmpty() ||
           m_csYes.IsEmpty() || m_csNo.IsEmpty();
}

gCString CLineWriter::Line(const CShortcutKeyData& record) const
{
    const gCString name = KeyName(record.m_nKeyCode, true);
    if (name.IsEmpty())
        return gCString();
    const auto flag = [this](int32_t on) { return on ? m_csYes : m_csNo; };
    gCString line = commandnames::NameOf(record.m_nCommandID);
    line += u":\t";
    line += m_csKey + name + u", ";
    line += m_csCommand + flag(record.m_fCommand) + u", ";
    line += m_csShift + flag(record.m_fShift) + u", ";
    line += m_csOption + flag(record.m_fOption) + u", ";
    return line;
}

long CLineWriter::Write(gCStream& stream, const gCArray<CShortcutKeyData*>& table) const
{
    for (long k = 0; k < table.GetSize(); ++k)
    {
        const CShortcutKeyData* record = table[k];
        if (!record)
            continue;
        const gCString line = Line(*record);
        if (line.IsEmpty())
            continue;
        if (long r = stream.WriteString(line, 1))
            return r;
    }
    return 0;
}
} // namespace shortcutfiles
