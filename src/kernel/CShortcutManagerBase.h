#pragma once
#include <cstdint>

#include "gCCmdTarget.h"

class CBackdropFace;

// Keys reach the framework as 32-bit codes: a printable key is its
// character, both delete keys are 8, the arrows, Home, End, Page Up and Page
// Down are 0xFFFFFF00 to 0xFFFFFF07 and F1 to F20 are 0xFFFFFF08 to
// 0xFFFFFF1B. The platform reports those special keys as the system's key
// characters of the table m_nKeyMap, which maps them to the framework's
// codes and back.
//
// The base of the application's shortcut manager: the content view offers
// every key to the registered manager (the application object's
// m_pShortcutManager) through OSEntry before the key becomes a key-down
// event of the window. The base takes no key. Main thread only.
class CShortcutManagerBase : public gCCmdTarget
{
public:
    static constexpr long kKeyMapRows = 32;

    CShortcutManagerBase() = default;
    // No longer the application's manager when it was.
    ~CShortcutManagerBase() override;
    CShortcutManagerBase(const CShortcutManagerBase&) = delete;
    CShortcutManagerBase& operator=(const CShortcutManagerBase&) = delete;

    // The framework code of the first row with that system character; any
    // other value comes back unchanged.
    static uint32_t OSKeyToFenwixKey(uint32_t key);
    // The system character of the first row with that framework code; any
    // other value comes back unchanged. The first row wins: 8 gives 0x7F and
    // 0xFFFFFF08 gives Help (0xF746), not F1.
    static uint32_t FenwixKeyToOSKey(uint32_t key);

    // Offers a system key character typed into the window of the backdrop
    // (which may be null): its framework code (or the character itself when
    // it has none) goes to ProcessShortcut with the application's Shift,
    // Command (as control) and Option state, each 0 or 1. While a modal
    // widget is up in that window nothing is offered (0) unless
    // m_fActiveInModal is set. Answers ProcessShortcut's result and sets
    // m_fShortcutConsumed when it is 2.
    long OSEntry(uint32_t key, const CBackdropFace* backdrop);
    // Runs the command bound to the key: 2 when the key was taken, else 0.
    // The base takes nothing.
    virtual long ProcessShortcut(uint32_t key, long shift, long control, long alt);
    // The key bound to the command (a framework code) and its modifiers,
    // each 0 or 1, for the menus to show beside the command's item: false
    // when the command has none. The base binds nothing.
    virtual bool GetShortcutForCommandID(uint32_t, uint32_t& key, long& shift, long& control, long& alt) const
    {
        key = 0;
        shift = control = alt = 0;
        return false;
    }

    // The last OSEntry took its key; the content view clears it.
    int32_t m_fShortcutConsumed = 0;
    // Shortcuts are tried even while a modal widget is up.
    int32_t m_fActiveInModal = 0;

    // {system key character, framework code}.
    static constexpr uint32_t m_nKeyMap[kKeyMapRows][2] = {
        {0x7F, 8},           // delete (backspace)
        {0xF702, 0xFFFFFF00}, // left arrow
        {0xF703, 0xFFFFFF01}, // right arrow
        {0xF700, 0xFFFFFF02}, // up arrow
        {0xF701, 0xFFFFFF03}, // down arrow
        {0xF746, 0xFFFFFF08}, // help
        {0xF729, 0xFFFFFF04}, // home
        {0xF72B, 0xFFFFFF05}, // end
        {0xF72C, 0xFFFFFF06}, // page up
        {0xF72D, 0xFFFFFF07}, // page down
        {0xF728, 8},          // forward delete
        {0xF73E, 8},          // delete character
        {0xF704, 0xFFFFFF08}, // F1 ...
        {0xF705, 0xFFFFFF09}, {0xF706, 0xFFFFFF0A}, {0xF707, 0xFFFFFF0B}, {0xF708, 0xFFFFFF0C},
        {0xF709, 0xFFFFFF0D}, {0xF70A, 0xFFFFFF0E}, {0xF70B, 0xFFFFFF0F}, {0xF70C, 0xFFFFFF10},
        {0xF70D, 0xFFFFFF11}, {0xF70E, 0xFFFFFF12}, {0xF70F, 0xFFFFFF13}, {0xF710, 0xFFFFFF14},
        {0xF711, 0xFFFFFF15}, {0xF712, 0xFFFFFF16}, {0xF713, 0xFFFFFF17}, {0xF714, 0xFFFFFF18},
        {0xF715, 0xFFFFFF19}, {0xF716, 0xFFFFFF1A},
        {0xF717, 0xFFFFFF1B}, // ... F20
    };
};
