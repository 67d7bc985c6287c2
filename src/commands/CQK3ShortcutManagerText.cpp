#include "CQK3ShortcutManager.h"

#include "CAppBase.h"
#include "gCStringTable.h"

namespace shortcuttext
{
gCString Field(uint32_t id, long field)
{
    const gCStringTable* strings = CAppBase::m_pApp ? CAppBase::m_pApp->GetStringTable() : nullptr;
    return strings ? strings->GetString(id, field) : gCStringTable::ErrorText();
}

bool Missing(const gCString& text)
{
    return text.GetLength() >= 2 && text[0] == u'%' && text[1] == u'%';
}

struct SDisplayName
{
    uint32_t m_nCode;
    uint32_t m_nText;
};

// F13 to F20 and Space have no display texts of their own; they show the
// names the shortcut file gives them, so that the list never shows a blank
// or a stray private-use character for them.
constexpr SDisplayName kDisplayNames[] = {
    {9, 3000000029},          {13, 3000000030},         {0xFFFFFF06, 3000000031},
    {0xFFFFFF07, 3000000032}, {0xFFFFFF04, 3000000033}, {0xFFFFFF05, 3000000034},
    {127, 3000000035},        {0xFFFFFF02, 3000000048}, {0xFFFFFF03, 3000000049},
    {0xFFFFFF00, 3000000050}, {0xFFFFFF01, 3000000051}, {32, CQK3ShortcutManager::kSpaceNameText},
};
constexpr uint32_t kF1 = 0xFFFFFF08, kF12 = 0xFFFFFF13, kF13 = 0xFFFFFF14, kF20 = 0xFFFFFF1B;

gCString KeyDisplayName(uint32_t code)
{
    if (code >= kF1 && code <= kF12)
        return Field(3000000036 + (code - kF1), 0);
    if (code >= kF13 && code <= kF20)
        return Field(CQK3ShortcutManager::kF13NameText + (code - kF13), 0);
    for (const SDisplayName& name : kDisplayNames)
        if (name.m_nCode == code)
            return Field(name.m_nText, 0);
    gCString text;
    text += char16_t(code & 0xFFFF);
    text.ToUpper();
    return text;
}
} // namespace shortcuttext

gCString CQK3ShortcutManager::GetFormattedStringForShortcut(const CShortcutKeyData* key)
{
    using namespace shortcuttext;
    if (!key)
        return gCString();
    struct SModifier
    {
        int32_t m_fSet;
        uint32_t m_nText;
        const char16_t* m_pLiteral;
    };
    // Always in this order, whatever order the keys went down in.
    const SModifier modifiers[] = {{key->m_fCommand, kCommandDisplayText, u"Cmd"},
                                   {key->m_fShift, kShiftDisplayText, u"Shift"},
                                   {key->m_fOption, kOptionDisplayText, u"Option"}};
    gCString text;
    for (const SModifier& modifier : modifiers)
    {
        if (!modifier.m_fSet)
            continue;
        const gCString name = Field(modifier.m_nText, 1);
        text += Missing(name) ? gCString(modifier.m_pLiteral) : name;
        text += u'+';
    }
    // A key without a name would leave a dangling "Ctrl+": nothing is shown.
    const gCString name = KeyDisplayName(key->m_nKeyCode);
    if (Missing(name))
        return gCString();
    text += name;
    return text;
}
