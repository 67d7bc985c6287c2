// Shortcut files from outside: the input read from a file as the shortcut
// manager reads one, line by line in UTF-16, with the application's words in
// a language's spelling and in English. Every record read is written again
// with the format's writer and read back: the same records, in the same
// order, save those no line can hold.
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "FuzzSupport.h"
#include "ShortcutFiles.h"

namespace
{
void Add(gCStringTable& table, uint32_t id, const std::string& ascii)
{
    gCString text;
    for (char c : ascii)
        text += char16_t(static_cast<unsigned char>(c));
    (void)table.AddEntry(id, text, gCString());
}

// A language's words, unlike the English ones in places (a key name in
// lower case among them), and the English copies the files are written with.
void AddWords(gCStringTable& table)
{
    using shortcutfiles::EnglishTextOf;
    const std::vector<std::pair<uint32_t, std::string>> language = {
        {235, "Touche:"}, {236, "Maj:"}, {237, "Ctrl:"}, {238, "Alt:"},
        {239, "Oui"},     {240, "Non"},  {247, "SUPPR"}, {263, "gauche"}};
    for (const auto& [id, text] : language)
        Add(table, id, text);
    const std::vector<std::pair<uint32_t, std::string>> words = {
        {235, "Key:"}, {236, "Shift:"}, {237, "Ctrl:"}, {238, "Alt:"}, {239, "Yes"}, {240, "No"}};
    for (const auto& [id, text] : words)
        Add(table, EnglishTextOf(id), text);
    const char* names[] = {"TAB", "RETURN", "PAGEUP", "PAGEDOWN", "HOME", "END", "DELETE", "F1",
                           "F2",  "F3",     "F4",     "F5",       "F6",   "F7",  "F8",     "F9",
                           "F10", "F11",    "F12",    "NONE",     "UP",   "DOWN", "LEFT",  "RIGHT"};
    for (uint32_t id = 241; id <= 264; ++id)
        Add(table, EnglishTextOf(id), names[id - 241]);
    Add(table, EnglishTextOf(shortcutfiles::kSpaceNameText), "SPACE");
    for (uint32_t k = 0; k < 8; ++k)
        Add(table, EnglishTextOf(shortcutfiles::kF13NameText + k), "F" + std::to_string(13 + k));
}

// Records read, deleted with the table.
struct STable
{
    gCArray<CShortcutKeyData*> m_aRecords;
    ~STable()
    {
        for (long k = 0; k < m_aRecords.GetSize(); ++k)
            delete m_aRecords[k];
    }
};

bool Same(const CShortcutKeyData& a, const CShortcutKeyData& b)
{
    return a.m_nKeyCode == b.m_nKeyCode && a.m_fShift == b.m_fShift && a.m_fCommand == b.m_fCommand &&
           a.m_fOption == b.m_fOption && a.m_nCommandID == b.m_nCommandID &&
           a.m_fIgnoreShift == b.m_fIgnoreShift && a.m_fMenuEquivalent == b.m_fMenuEquivalent;
}

// Reads the file as the manager does: 0 or the reader's code.
long Read(gCFile& file, STable& table)
{
    if (long r = shortcutfiles::CheckLength(file))
        return r;
    return shortcutfiles::ReadLines(file, table.m_aRecords);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static CFuzzApp app;
    static const bool words = (AddWords(app.m_Table), true);
    static CFuzzFile input, output;
    (void)words;

    gCFile file;
    STable read;
    if (input.Open(file, data, size) || Read(file, read) != 0)
        return 0;
    (void)file.Close(); // read only

    // Written as the manager writes its file, then read back.
    const shortcutfiles::CLineWriter lines;
    gCFRef ref{gCString(output.Path().c_str())};
    gCFile written;
    if (lines.Missing() || written.Open(&ref, 2) != 0)
        std::abort();
    if (lines.Write(written, read.m_aRecords) != 0 || written.Close() != 0)
        std::abort();
    gCFile again;
    STable back;
    if (again.Open(&ref, 1) != 0 || Read(again, back) != 0)
        std::abort();
    (void)again.Close();

    long k = 0;
    for (long n = 0; n < read.m_aRecords.GetSize(); ++n)
    {
        const CShortcutKeyData& record = *read.m_aRecords[n];
        if (lines.Line(record).IsEmpty())
            continue;
        if (k >= back.m_aRecords.GetSize() || !Same(record, *back.m_aRecords[k]))
            std::abort();
        ++k;
    }
    if (k != back.m_aRecords.GetSize())
        std::abort();
    return 0;
}
