// Building the platform's menus from the menu resource file's text lists,
// and the menu bar as a whole.
#include "CQK3MenuManager.h"

#include <string>

#include "CAppBase.h"
#include "CMenuService.h"
#include "CQK3UIManager.h"
#include "CShortcutManagerBase.h"
#include "CStartupUIManager.h"
#include "CTextList.h"
#include "CVTLApp.h"
#include "CommandIds.h"
#include "MessageIds.h"
#include "gCErrors.h"
#include "gCPersistencyUtils.h"
#include "gCResourceIndex.h"
#include "gCStringTable.h"
#include "MenuManagerSupport.h"

using menusupport::AppText;
using menusupport::Menus;

namespace menubuild
{
// Submenus nest no deeper: a list that names itself, or a loop of lists,
// ends here instead of exhausting the stack.
constexpr int kMaxMenuDepth = 8;

gCString Ascii(const char* text)
{
    gCString out;
    for (; *text; ++text)
        out += char16_t(static_cast<unsigned char>(*text));
    return out;
}

// The names of the keys that are no characters, by framework code.
const char* SpecialKeyName(uint32_t key)
{
    static constexpr struct
    {
        uint32_t m_nKey;
        const char* m_pName;
    } kNames[] = {
        {8, "Backspace"},         {0xFFFFFF00, "Left"},     {0xFFFFFF01, "Right"},
        {0xFFFFFF02, "Up"},       {0xFFFFFF03, "Down"},     {0xFFFFFF04, "Home"},
        {0xFFFFFF05, "End"},      {0xFFFFFF06, "PgUp"},     {0xFFFFFF07, "PgDown"},
        {9, "Tab"},               {13, "Return"},           {27, "Esc"},
        {32, "Space"},
    };
    for (const auto& name : kNames)
        if (name.m_nKey == key)
            return name.m_pName;
    return nullptr;
}
} // namespace menubuild

CQK3MenuManager::CQK3MenuManager(CQK3UIManager* ui) : m_pUI(ui) {}

CQK3MenuManager::~CQK3MenuManager()
{
    if (m_pPopupMenu)
        Menus().DeleteMenu(m_pPopupMenu);
    if (m_pUI && m_pUI->m_pMenuManager == this)
        m_pUI->m_pMenuManager = nullptr;
}

long CQK3MenuManager::ReportFailure(long code, uint32_t text) const
{
    ReportError(code, AppText(text));
    return code;
}

gCString CQK3MenuManager::SeparatorText() const
{
    // Without a command-name table the lists' own separator text stands.
    const gCString text = m_pUI ? m_pUI->GetLocalisedStringForCommandID(long(cidSeparatorText)) : gCString();
    return text.IsEmpty() ? gCString(u"-") : text;
}

long CQK3MenuManager::SetupManager()
{
    if (auto* startup = dynamic_cast<CStartupUIManager*>(m_pUI))
        m_fPodMenuButtons = startup->PersistedLong(kPodMenuButtonsRecord, 0, nullptr) ? 1 : 0;
    CTextList* bar = nullptr;
    if (ConstructMenu(kMenuBarList, &bar, nullptr, nullptr, gCString()))
    {
        (void)ReportFailure(22, kMenuBarFailedText);
        return 0;
    }
    // Before the main window opens there is no bar to fill: the start-up
    // step fills it once the window is there (InstallMenuBar).
    if (Menus().MenuBar() && SetupMenuBar(bar, this))
        (void)ReportFailure(22, kMenuBarFailedText);
    return 0;
}

long CQK3MenuManager::InstallMenuBar()
{
    if (m_pMenuBarTarget || !Menus().MenuBar())
        return 0;
    CTextList* bar = nullptr;
    if (ConstructMenu(kMenuBarList, &bar, nullptr, nullptr, gCString()) || SetupMenuBar(bar, this))
        (void)ReportFailure(22, kMenuBarFailedText);
    return 0;
}

long CQK3MenuManager::ConstructMenu(long menuID, CTextList** list, std::vector<uint32_t>* ticked,
                                    std::vector<uint32_t>* disabled, const gCString& name)
{
    if (!list)
        return 24;
    if (!m_pUI)
        return ReportFailure(22, kMenuFailedText);
    gCFile* file = &m_pUI->MenuResourceFile();
    gCResourceIndex* index = m_pUI->MenuResourceIndex();
    if (!index)
    {
        // The lists' layout is the index's version: without one they would
        // read as texts alone. A file the UI manager could not index gets
        // an index of the manager's own, made once.
        if (!m_pOwnIndex && !m_fOwnIndexFailed)
        {
            m_pOwnIndex = std::make_unique<gCResourceIndex>();
            if (m_pOwnIndex->SetupIndex(file))
            {
                m_pOwnIndex.reset();
                m_fOwnIndexFailed = true;
            }
        }
        index = m_pOwnIndex.get();
    }
    CTextList* loaded = name.IsEmpty()
                            ? CTextList::CreateSharedFromRes(int32_t(menuID), file, index, m_pUI->CommandStrings())
                            : CTextList::CreateSharedFromRes(name, file, index, m_pUI->CommandStrings());
    *list = loaded;
    if (!loaded)
        return ReportFailure(24, kMenuFailedText);
    const long id = name.IsEmpty() ? menuID : long(loaded->GetResourceID());
    return HandleSpecialCaseConstruction(id, loaded, ticked, disabled);
}

long CQK3MenuManager::SetupMenuBar(CTextList* list, gCCmdTarget* target)
{
    if (!list || !target)
        return 6;
    if (!Menus().MenuBar())
        return 6;
    m_pMenuBarTarget = target;
    // Each item the bar gains would have the window measure the whole bar
    // again for its height; it is measured once, filled.
    CMenuService::CBarChangesHeld held(Menus());
    return CreateOSMenu(list, nullptr, nullptr, target, 1, 0, nullptr) ? 0 : 24;
}

gCString CQK3MenuManager::KeyText(uint32_t commandID)
{
    CShortcutManagerBase* shortcuts = CAppBase::m_pApp ? CAppBase::m_pApp->m_pShortcutManager : nullptr;
    uint32_t key = 0;
    long shift = 0, control = 0, alt = 0;
    if (!shortcuts || !shortcuts->GetShortcutForCommandID(commandID, key, shift, control, alt))
        return gCString();
    // The text is only shown: every key goes through the shortcut handler,
    // so a key without Ctrl (a tool's letter) is shown as well.
    gCString text;
    if (control)
        text += gCString(u"Ctrl+");
    if (shift)
        text += gCString(u"Shift+");
    if (alt)
        text += gCString(u"Alt+");
    if (const char* name = menubuild::SpecialKeyName(key))
        text += menubuild::Ascii(name);
    else if (key >= 0xFFFFFF08 && key <= 0xFFFFFF1B)
        text += menubuild::Ascii(("F" + std::to_string(key - 0xFFFFFF08 + 1)).c_str());
    else if (key >= 'a' && key <= 'z')
        text += char16_t(key - 'a' + 'A');
    else if (key > 32 && key < 0xD800)
        text += char16_t(key);
    else
        return gCString(); // a key no text can show
    return text;
}

long CQK3MenuManager::IsItemUnlisted(uint32_t id)
{
    // The news comes from the update service: without one there is none.
    if (id != kShowNewsCommand)
        return 0;
    const gCStringTable* strings = CAppBase::m_pApp ? CAppBase::m_pApp->GetStringTable() : nullptr;
    if (!strings)
        return 1;
    // A missing text comes back as the table's error text, marked by "%%".
    const gCString address = strings->GetEntry(kUpdateServiceText);
    return address.IsEmpty() || (address.GetLength() >= 2 && address[0] == u'%' && address[1] == u'%');
}

void* CQK3MenuManager::CreateOSMenu(CTextList* list, std::vector<uint32_t>* ticked, std::vector<uint32_t>* disabled,
                                    gCCmdTarget* handler, long menuBar, long noKeys, void* menu)
{
    if (!list || m_nDepth >= menubuild::kMaxMenuDepth)
        return nullptr;
    CMenuService& menus = Menus();
    void* target = menu ? menu : menuBar ? menus.MenuBar() : nullptr;
    const bool made = !target && !menuBar;
    if (made)
        target = menus.NewMenu(gCString(u"Pigmora"), handler, uint32_t(list->GetResourceID()));
    if (!target)
        return nullptr;
    const auto abandon = [&]() -> void* {
        if (made)
            menus.DeleteMenu(target);
        return nullptr;
    };

    const gCString separator = SeparatorText();
    const long count = list->GetCount();
    // Linux has no application menu to keep at the front of the bar: items
    // are placed from the first position.
    long position = 0;
    bool previousSeparator = false;
    for (long i = 0; i < count; ++i)
    {
        const gCString text = list->GetTextByIndex(i);
        const uint32_t id = uint32_t(list->ID(i));
        // Lists the application fills mark their separators by id when
        // there is no command-name table to give the text.
        const bool isSeparator = text == separator || (text.IsEmpty() && (id == uint32_t(CVTLApp::kSeparatorID) ||
                                                                          id == cidSeparatorText));
        if (!isSeparator && IsItemUnlisted(id))
            continue;
        const bool skip = isSeparator && (previousSeparator || i == count - 1);
        previousSeparator = isSeparator;
        if (skip)
            continue;
        gCString title = text;
        gCString submenuName;
        if (!isSeparator)
            if (const long cut = text.Find(gCString(u">"), 0); cut >= 0)
            {
                title = text.GetLeft(cut);
                submenuName = text.GetRight(text.GetLength() - cut - 1);
            }
        menus.SetItem(target, position, isSeparator, title, id);
        if (!isSeparator)
        {
            const bool command = id >= kFirstTier1 && id <= kLastTier1;
            menus.SetItemKeyText(target, position, command && !noKeys ? KeyText(id) : gCString());
            if (submenuName.IsEmpty())
                menus.SetItemSubmenu(target, position, nullptr);
            else
            {
                CTextList* subList = nullptr;
                if (ConstructMenu(0, &subList, ticked, disabled, submenuName))
                    return abandon();
                ++m_nDepth;
                void* submenu = CreateOSMenu(subList, ticked, disabled, handler, 0, 0, nullptr);
                --m_nDepth;
                if (!submenu)
                    return abandon();
                menus.SetItemSubmenu(target, position, submenu);
                if (disabled)
                    for (uint32_t off : *disabled)
                        SetMenuItemActive(0, off, submenu);
                if (ticked)
                    for (uint32_t on : *ticked)
                        SetMenuItemChecked(1, on, submenu);
            }
        }
        ++position;
    }
    return target;
}

long CQK3MenuManager::RebuildSubMenu(CTextList* list, void* menu)
{
    if (!list || !menu)
        return 6;
    Menus().RemoveAllItems(menu);
    return CreateOSMenu(list, nullptr, nullptr, this, 0, 0, menu) ? 0 : 24;
}

void CQK3MenuManager::SetMenuItemActive(long enable, uint32_t itemID, void* menu)
{
    CMenuService& menus = Menus();
    for (long k = 0; menu && k < menus.ItemCount(menu); ++k)
    {
        if (!menus.IsSeparator(menu, k) && menus.ItemTag(menu, k) == itemID)
            menus.SetItemEnabled(menu, k, enable != 0);
        if (void* submenu = menus.ItemSubmenu(menu, k))
            SetMenuItemActive(enable, itemID, submenu);
    }
}

void CQK3MenuManager::SetMenuItemChecked(long check, uint32_t itemID, void* menu)
{
    CMenuService& menus = Menus();
    for (long k = 0; menu && k < menus.ItemCount(menu); ++k)
    {
        if (!menus.IsSeparator(menu, k) && menus.ItemTag(menu, k) == itemID)
            menus.SetItemChecked(menu, k, check != 0);
        if (void* submenu = menus.ItemSubmenu(menu, k))
            SetMenuItemChecked(check, itemID, submenu);
    }
}

namespace menubuild
{
void EnableBar(bool enabled)
{
    CMenuService& menus = *CMenuService::Current();
    void* bar = menus.MenuBar();
    for (long k = 0; bar && k < menus.ItemCount(bar); ++k)
    {
        menus.SetItemEnabled(bar, k, enabled);
        void* menu = menus.ItemSubmenu(bar, k);
        for (long j = 0; menu && j < menus.ItemCount(menu); ++j)
        {
            menus.SetItemEnabled(menu, j, enabled);
            void* submenu = menus.ItemSubmenu(menu, j);
            for (long i = 0; submenu && i < menus.ItemCount(submenu); ++i)
                menus.SetItemEnabled(submenu, i, enabled);
        }
    }
}
} // namespace menubuild

long CQK3MenuManager::DisableAllMenus()
{
    menubuild::EnableBar(false);
    return 0;
}

long CQK3MenuManager::EnableAllMenus()
{
    menubuild::EnableBar(true);
    return 0;
}

long CQK3MenuManager::IsItemValidForThisOS(long commandID)
{
    switch (uint32_t(commandID))
    {
    case 0xB2DFA1B4: // CID_SetInkServices
    case 0xB2DFA1CF:
        return 0;
    default:
        return 1;
    }
}

long CQK3MenuManager::ProcessData(uint32_t id, const void*, int64_t value, long flag)
{
    if (id == msgWritePersistentData && flag && value)
    {
        auto* stream = reinterpret_cast<gCStream*>(static_cast<intptr_t>(value));
        // A record that does not fit is the store's to report; the other
        // objects still write theirs.
        (void)gCPersistencyUtils::WritePersistencyData(stream, int32_t(kPodMenuButtonsRecord),
                                                      int32_t(m_fPodMenuButtons ? 1 : 0));
    }
    return 0;
}
