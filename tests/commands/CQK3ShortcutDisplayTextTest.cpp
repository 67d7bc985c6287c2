// The text the user sees for a shortcut: modifiers always in the order
// Ctrl (Command), Shift, Alt (Option), joined by "+", then the key's name;
// the literals when the modifiers' texts are missing, and nothing at all
// when a special key's name is missing.
#include <string>
#include <vector>

#include "CNativePath.h"
#include "ShortcutTestSupport.h"
#include "gCFRef.h"
#include "gCFile.h"
#include "gCStringTable.h"

namespace shortcuttest
{
namespace
{
constexpr uint32_t kReturn = 13, kDelete = 127, kHome = 0xFFFFFF04, kF12 = 0xFFFFFF13, kF15 = 0xFFFFFF16;

class CShortcutDisplayTextTest : public CShortcutTest
{
protected:
    // The texts the program ships: the long name before the '|', the one
    // shown after it.
    void AddDisplayTexts()
    {
        m_App.Add(CQK3ShortcutManager::kCommandDisplayText, "Control|Ctrl");
        m_App.Add(CQK3ShortcutManager::kShiftDisplayText, "Shift|Shift");
        m_App.Add(CQK3ShortcutManager::kOptionDisplayText, "Alternate|Alt");
        m_App.Add(3000000030, "Return");
        m_App.Add(3000000035, "Delete");
        m_App.Add(3000000033, "Home");
        m_App.Add(3000000047, "F12");
        m_App.Add(3000000050, "Left Arrow");
        m_App.Add(CQK3ShortcutManager::kF13NameText + 2, "F15");
    }
    static std::string Shown(uint32_t key, int32_t ctrl, int32_t shift, int32_t alt)
    {
        const CShortcutKeyData record = Record(key, kUndo, ctrl, shift, alt);
        return commandtest::Utf8(CQK3ShortcutManager::GetFormattedStringForShortcut(&record));
    }
};
} // namespace

TEST_F(CShortcutDisplayTextTest, ModifiersComeInOneOrderAndKeysByName)
{
    AddDisplayTexts();
    const struct
    {
        uint32_t key;
        int32_t ctrl, shift, alt;
        const char* shown;
    } cases[] = {
        {'Z', 1, 1, 0, "Ctrl+Shift+Z"},
        {kReturn, 0, 1, 1, "Shift+Alt+Return"},
        {kReturn, 1, 1, 1, "Ctrl+Shift+Alt+Return"},
        {'S', 1, 0, 1, "Ctrl+Alt+S"},
        {kHome, 0, 0, 0, "Home"},
        {kDelete, 1, 0, 0, "Ctrl+Delete"},
        {kF12, 0, 0, 0, "F12"},
        {0xFFFFFF00, 0, 1, 0, "Shift+Left Arrow"},
        // A letter stored in lower case still shows as its capital.
        {'q', 0, 0, 0, "Q"},
        {'1', 1, 0, 0, "Ctrl+1"},
        // F13 to F20 show the names the shortcut file gives them.
        {kF15, 1, 0, 0, "Ctrl+F15"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Shown(c.key, c.ctrl, c.shift, c.alt), c.shown) << c.shown;
}

TEST_F(CShortcutDisplayTextTest, TheOrderDoesNotFollowTheOrderTheFlagsWereSet)
{
    AddDisplayTexts();
    CShortcutKeyData record;
    record.SetKeyCode(kReturn);
    record.m_fOption = 1;
    record.m_fShift = 1;
    EXPECT_EQ(commandtest::Utf8(CQK3ShortcutManager::GetFormattedStringForShortcut(&record)), "Shift+Alt+Return");
}

TEST_F(CShortcutDisplayTextTest, MissingTextsGiveTheLiteralsOrNothing)
{
    // No display texts at all: the modifiers' literals, and a character
    // key needs no text.
    EXPECT_EQ(Shown('Z', 1, 1, 0), "Cmd+Shift+Z");
    EXPECT_EQ(Shown('Z', 1, 1, 1), "Cmd+Shift+Option+Z");
    // A special key without its name: nothing, modifiers included.
    EXPECT_EQ(Shown(kReturn, 1, 1, 0), "");
    EXPECT_EQ(Shown(kHome, 0, 0, 0), "");
    // A modifier text without the field shown is missing too.
    m_App.Add(CQK3ShortcutManager::kCommandDisplayText, "Control");
    EXPECT_EQ(Shown('Z', 1, 0, 0), "Cmd+Z");
    EXPECT_EQ(commandtest::Utf8(CQK3ShortcutManager::GetFormattedStringForShortcut(nullptr)), "");
}

TEST_F(CShortcutDisplayTextTest, TheShippedTextsNameEveryKeyTheListCanShow)
{
    // The texts the build puts beside the program: every special key a
    // shortcut can hold has a name there, and the modifiers read as the
    // keys of this keyboard.
    const std::string gsf = std::string(PIGMORA_BUILT_RESOURCES) + "/Languages/EN/Pigmora.gsf";
    gCString path;
    ASSERT_TRUE(CNativePath::ToString(gsf.data(), gsf.size(), path));
    gCFRef ref(path);
    gCFile file;
    ASSERT_EQ(file.Open(&ref, 1), 0);
    gCStringTable shipped;
    ASSERT_EQ(shipped.GetFromRes(&file), 0);
    (void)file.Close();
    std::vector<uint32_t> ids = {CQK3ShortcutManager::kSpaceNameText};
    for (uint32_t id = CQK3ShortcutManager::kCommandDisplayText; id <= 3000000051; ++id)
        ids.push_back(id);
    for (uint32_t k = 0; k < 8; ++k)
        ids.push_back(CQK3ShortcutManager::kF13NameText + k);
    for (uint32_t id : ids)
        m_App.Add(id, commandtest::Utf8(shipped.GetEntry(id)));
    EXPECT_EQ(Shown('Z', 1, 1, 1), "Ctrl+Shift+Alt+Z");
    const std::vector<std::pair<uint32_t, const char*>> keys = {
        {9, "Tab"},          {13, "Return"},          {0xFFFFFF06, "Page Up"},  {0xFFFFFF07, "Page Down"},
        {kHome, "Home"},     {0xFFFFFF05, "End"},     {kDelete, "Delete"},      {0xFFFFFF08, "F1"},
        {kF12, "F12"},       {0xFFFFFF02, "Up Arrow"}, {0xFFFFFF03, "Down Arrow"}, {0xFFFFFF00, "Left Arrow"},
        {0xFFFFFF01, "Right Arrow"}, {0xFFFFFF1B, "F20"}, {32, "SPACE"}};
    for (const auto& [key, name] : keys)
        EXPECT_EQ(Shown(key, 0, 0, 0), name) << name;
}
} // namespace shortcuttest
