#pragma once
#include <cstdint>

// One keyboard shortcut: a key with any of Shift, Command (the Ctrl key)
// and Option (Alt), bound to a command of the command table.
//
// Key codes are the framework's (CShortcutManagerBase): a character key is
// its UTF-16 character as Shift makes it, in upper case, so a letter always
// arrives as its capital; Tab 9, Return 13, Escape 27 and Delete 127; the
// arrows, Home, End, Page Up and Page Down 0xFFFFFF00 to 0xFFFFFF07 and F1 to
// F20 0xFFFFFF08 to 0xFFFFFF1B. Both delete keys reach the framework as 8,
// which the shortcuts take as 127: no record holds 8.
class CShortcutKeyData
{
public:
    // The command id of a record bound to nothing.
    static constexpr uint32_t kNoCommand = 0xFFFFFFFFu;

    CShortcutKeyData() = default;
    CShortcutKeyData(const CShortcutKeyData&) = default;
    CShortcutKeyData& operator=(const CShortcutKeyData&) = default;
    virtual ~CShortcutKeyData() = default;

    // Sets the key and whether Shift can change it.
    void SetKeyCode(uint32_t code)
    {
        m_nKeyCode = code;
        m_fIgnoreShift = DoesCodeIgnoreShift(code);
    }
    // The same key with the same three modifiers.
    bool SameCombination(const CShortcutKeyData& other) const
    {
        return m_nKeyCode == other.m_nKeyCode && m_fShift == other.m_fShift &&
               m_fCommand == other.m_fCommand && m_fOption == other.m_fOption;
    }

    // 1 when the key's character has no upper and lower case to tell apart
    // (digits, signs, space, the special keys), 0 for a letter.
    static int32_t DoesCodeIgnoreShift(uint32_t code);

    int32_t m_fShift = 0;
    int32_t m_fCommand = 0;
    int32_t m_fOption = 0;
    uint32_t m_nCommandID = kNoCommand;
    // Set when a system menu carries the combination as its item's key
    // equivalent: the menu then runs the command, and the key only stops
    // here.
    int32_t m_fMenuEquivalent = 0;
    uint32_t m_nKeyCode = 0;
    int32_t m_fIgnoreShift = 0;
};
