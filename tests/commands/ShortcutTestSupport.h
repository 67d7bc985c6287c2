#pragma once
// What the shortcut tests share: the application's texts of the shortcut
// file (a language's own words beside the English copies), a menu manager
// that greys what the test says, records built in one line, and a table's
// records as comparable rows.
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "CFakeMenuManager.h"
#include "CQK3ShortcutHandler.h"
#include "CQK3ShortcutManager.h"
#include "CommandTestSupport.h"

namespace shortcuttest
{
using commandtest::CCommandTest;

constexpr uint32_t kLeft = 0xFFFFFF00, kRight = 0xFFFFFF01, kUp = 0xFFFFFF02, kDown = 0xFFFFFF03;
constexpr uint32_t kF1 = 0xFFFFFF08, kF13 = 0xFFFFFF14, kF20 = 0xFFFFFF1B;
// Command ids of the table.
constexpr uint32_t kUndo = 0xB2DFA09C, kRedo = 0xB2DFA09D, kCut = 0xB2DFA09E, kCopy = 0xB2DFA09F,
                   kPaste = 0xB2DFA0A0, kClear = 0xB2DFA0A2, kPencil = 0xB2DFA06F,
                   kSave = 0xB2DFA044, kSelectAll = 0xB2DFA119, kMove = 0xB2DFA07F;
// A tier-2 command.
constexpr uint32_t kTier2 = 0xB2DFA168;

// Greys the commands of m_aGreyed, offers none of m_aNotHere, and counts
// how often its custom data was emptied.
class CGreyingMenus : public CFakeMenuManager
{
public:
    long IsItemDisabled(long menu, uint32_t tag) override
    {
        m_aAsked.push_back({menu, tag});
        return m_aGreyed.count(tag) ? 1 : 0;
    }
    long IsItemValidForThisOS(long id) override { return m_aNotHere.count(uint32_t(id)) ? 0 : 1; }
    void ClearCustomData() override { ++m_nCleared; }

    std::set<uint32_t> m_aGreyed;
    std::set<uint32_t> m_aNotHere;
    std::vector<std::pair<long, uint32_t>> m_aAsked;
    int m_nCleared = 0;
};

// (key, Ctrl, Shift, Alt, command, menu equivalent): a record as a row.
using SRow = std::tuple<uint32_t, int32_t, int32_t, int32_t, uint32_t, int32_t>;

inline CShortcutKeyData Record(uint32_t key, uint32_t command, int32_t ctrl = 0, int32_t shift = 0,
                               int32_t alt = 0, int32_t menuEquivalent = 0)
{
    CShortcutKeyData record;
    record.SetKeyCode(key);
    record.m_nCommandID = command;
    record.m_fCommand = ctrl;
    record.m_fShift = shift;
    record.m_fOption = alt;
    record.m_fMenuEquivalent = menuEquivalent;
    return record;
}

inline SRow RowOf(const CShortcutKeyData& r)
{
    return {r.m_nKeyCode, r.m_fCommand,   r.m_fShift,
            r.m_fOption,  r.m_nCommandID, r.m_fMenuEquivalent};
}

inline std::vector<SRow> RowsOf(const gCArray<CShortcutKeyData*>& table)
{
    std::vector<SRow> rows;
    for (long k = 0; k < table.GetSize(); ++k)
        rows.push_back(RowOf(*table[k]));
    return rows;
}

inline std::vector<SRow> RowsOf(const CQK3ShortcutManager& manager)
{
    std::vector<SRow> rows;
    for (long k = 0; k < manager.Count(); ++k)
        rows.push_back(RowOf(*manager.At(k)));
    return rows;
}

// The records as an array the caller owns (deleted with it).
class COwnedTable
{
public:
    COwnedTable() = default;
    explicit COwnedTable(const std::vector<CShortcutKeyData>& records)
    {
        for (const CShortcutKeyData& record : records)
            EXPECT_EQ(m_aTable.Add(new CShortcutKeyData(record)), 0);
    }
    ~COwnedTable()
    {
        for (long k = 0; k < m_aTable.GetSize(); ++k)
            delete m_aTable[k];
    }
    COwnedTable(const COwnedTable&) = delete;
    COwnedTable& operator=(const COwnedTable&) = delete;
    gCArray<CShortcutKeyData*> m_aTable;
};

// The file's words: a test language's own (they differ from the English,
// and one key name is written in lower case in its table) and, unless the
// test removes them, the English copies with every key's English name.
inline void AddShortcutWords(commandtest::CCommandApp& app)
{
    const std::vector<std::pair<uint32_t, std::string>> language = {
        {235, "Touche:"}, {236, "Maj:"}, {237, "Ctrl:"}, {238, "Alt:"},
        {239, "Oui"},     {240, "Non"},  {247, "SUPPR"}, {263, "gauche"}};
    for (const auto& [id, text] : language)
        app.Add(id, text);
    const std::vector<std::pair<uint32_t, std::string>> words = {
        {235, "Key:"}, {236, "Shift:"}, {237, "Ctrl:"}, {238, "Alt:"}, {239, "Yes"}, {240, "No"}};
    for (const auto& [id, text] : words)
        app.Add(CQK3ShortcutManager::EnglishTextOf(id), text);
    const char* names[] = {"TAB",    "RETURN", "PAGEUP", "PAGEDOWN", "HOME", "END",
                           "DELETE", "F1",     "F2",     "F3",       "F4",   "F5",
                           "F6",     "F7",     "F8",     "F9",       "F10",  "F11",
                           "F12",    "NONE",   "UP",     "DOWN",     "LEFT", "RIGHT"};
    for (uint32_t id = 241; id <= 264; ++id)
        app.Add(CQK3ShortcutManager::EnglishTextOf(id), names[id - 241]);
    app.Add(CQK3ShortcutManager::EnglishTextOf(CQK3ShortcutManager::kSpaceNameText), "SPACE");
    for (uint32_t k = 0; k < 8; ++k)
        app.Add(CQK3ShortcutManager::EnglishTextOf(CQK3ShortcutManager::kF13NameText + k),
                "F" + std::to_string(13 + k));
}

// The application with the file's words, and the menus that grey.
class CShortcutTest : public CCommandTest
{
protected:
    CShortcutTest()
    {
        m_UI.m_pMenuManager = &m_Menus;
        AddShortcutWords(m_App);
    }
    ~CShortcutTest() override { m_UI.m_pMenuManager = nullptr; }
    // The commands run, in order.
    std::vector<uint32_t> Ran() const
    {
        std::vector<uint32_t> ran;
        for (const auto& call : m_UI.m_aCalls)
            ran.push_back(call.m_nID);
        return ran;
    }

    CGreyingMenus m_Menus;
};
} // namespace shortcuttest
