#include "CQK3ShortcutManager.h"

#include <new>

#include "CAppBase.h"
#include "CQK3FileLocationManager.h"
#include "CQK3MenuManagerFace.h"
#include "CQK3ShortcutHandler.h"
#include "CQK3UIManagerFace.h"
#include "CVTLApp.h"
#include "gCErrors.h"
#include "gCFRef.h"
#include "gCFile.h"
#include "gCFileIO.h"
#include "gCFolderRef.h"
#include "gCStringTable.h"

// Named, so that its helpers never meet another file's in a unity build.
namespace shortcutmanager
{
gCString AppText(uint32_t id)
{
    const gCStringTable* strings = CAppBase::m_pApp ? CAppBase::m_pApp->GetStringTable() : nullptr;
    return strings ? strings->GetString(id, 0) : gCStringTable::ErrorText();
}

// A file or folder name of the string tables, else the literal: a name
// must stay directly in its folder.
gCString NameOf(uint32_t id, const char16_t* literal)
{
    const gCString name = AppText(id);
    const bool missing = name.GetLength() >= 2 && name[0] == u'%' && name[1] == u'%';
    if (missing || name.IsEmpty() || !gCFileIO::IsLegalPath(name) ||
        name.Find(gCString(u":")) >= 0 || name.Find(gCString(u"/")) >= 0 ||
        name == gCString(u"..") || name == gCString(u"."))
        return gCString(literal);
    return name;
}

bool IsTier1(uint32_t id)
{
    return id >= CQK3ShortcutManager::kFirstTier1 && id <= CQK3ShortcutManager::kLastTier1;
}
} // namespace shortcutmanager

CQK3ShortcutManager::CQK3ShortcutManager(CQK3UIManagerFace* ui) : m_pUI(ui) {}

CQK3ShortcutManager::~CQK3ShortcutManager()
{
    ClearShortcutArray();
    // The handler's own base lets go of the application first.
    m_pHandler.reset();
}

void CQK3ShortcutManager::Report(long code, uint32_t text) const
{
    ReportError(code, shortcutmanager::AppText(text));
}

long CQK3ShortcutManager::SetupShortcuts()
{
    m_pHandler = std::make_unique<CQK3ShortcutHandler>();
    if (!m_pHandler || m_pHandler->SetupHandler(this))
    {
        m_pHandler.reset();
        Report(24, kNoHandlerText);
        return 0;
    }
    if (CAppBase::m_pApp)
        CAppBase::m_pApp->m_pShortcutManager = m_pHandler.get();

    gCFRef current;
    if (CurrentFile(current))
    {
        Report(16, kNoFileText);
        return 0;
    }
    gCFRef chosen = current;
    const bool fromDefault = !current.Exists();
    if (fromDefault && (GetDefaultShortcutFileForCurrentLanguage(&chosen) || !chosen.Exists()))
    {
        Report(16, kNoFileText);
        return 0;
    }
    gCFile file;
    if (long r = file.Open(&chosen, 1))
    {
        Report(r, kNotOpenedText);
        return 0;
    }
    const long read = ReadShortcutFile(&file, nullptr);
    (void)file.Close(); // read only: nothing to lose
    if (read)
    {
        Report(read, kNotReadText);
        return 0;
    }
    // From the next start on the user's own file is read; a failure is
    // reported by the writer, and this start has its table either way.
    if (fromDefault)
        (void)WriteShortcutsToFile(&current, nullptr);
    return 0;
}

long CQK3ShortcutManager::CurrentFile(gCFRef& ref)
{
    gCFolderRef folder;
    if (CQK3FileLocationManager::GetPigmoraAppDataFolder(folder))
        return 16;
    return folder.GetFileRef(shortcutmanager::NameOf(kCurrentFileText, u"currentshortcuts.sck"), ref) ? 16 : 0;
}

long CQK3ShortcutManager::GetDefaultShortcutFileForCurrentLanguage(gCFRef* ref)
{
    if (!ref)
        return 6;
    const gCString name = shortcutmanager::NameOf(kDefaultFileText, u"defaultshortcuts.sck");
    gCFolderRef folder;
    auto* app = dynamic_cast<CVTLApp*>(CAppBase::m_pApp);
    if (app && !app->GetCurrentPigmoraLanguageFolder(&folder) && !folder.GetFileRef(name, *ref) &&
        ref->Exists())
        return 0;
    // Also when there is no language folder at all: a first start then
    // still has the shipped shortcuts.
    gCFolderRef resources;
    if (resources.SetRelativeReference(shortcutmanager::NameOf(kResourceFolderText, u"Resources"), 0) ||
        resources.GetFileRef(name, *ref) || !ref->Exists())
        return 16;
    return 0;
}

long CQK3ShortcutManager::WriteCurrentShortcuts()
{
    gCFRef current;
    if (long r = CurrentFile(current))
        return r;
    return WriteShortcutsToFile(&current, &m_aShortcuts);
}

long CQK3ShortcutManager::ReplaceShortcuts(gCArray<CShortcutKeyData*>* source)
{
    if (!source)
        return 6;
    // The pane may hand the table itself back.
    if (source == &m_aShortcuts)
        return 0;
    ClearShortcutArray();
    for (long k = 0; k < source->GetSize(); ++k)
    {
        const CShortcutKeyData* from = (*source)[k];
        if (!from)
            continue;
        auto* copy = new (std::nothrow) CShortcutKeyData(*from);
        if (copy && m_aShortcuts.Add(copy))
            delete copy;
    }
    return 0;
}

void CQK3ShortcutManager::ClearShortcutArray()
{
    for (long k = 0; k < m_aShortcuts.GetSize(); ++k)
        delete m_aShortcuts[k];
    m_aShortcuts.RemoveAll();
}

long CQK3ShortcutManager::ProcessKeyCommand(const CShortcutKeyData* key)
{
    if (!key)
        return 6;
    CShortcutKeyData wanted(*key);
    if (wanted.m_nKeyCode == 8)
        wanted.m_nKeyCode = 127;
    for (long k = 0; k < m_aShortcuts.GetSize(); ++k)
    {
        const CShortcutKeyData* record = m_aShortcuts[k];
        if (!record || !record->SameCombination(wanted))
            continue;
        CQK3MenuManagerFace* menus = m_pUI ? m_pUI->m_pMenuManager : nullptr;
        const long id = long(record->m_nCommandID);
        // The key stays taken however the command fares: a key that ran
        // nothing now must not type into the window either.
        if (record->m_fMenuEquivalent || (menus && !menus->IsItemValidForThisOS(id)))
            return 2;
        if (menus && menus->IsItemDisabled(-1, record->m_nCommandID))
            return 2;
        if (menus)
            menus->ClearCustomData();
        if (m_pUI)
            (void)m_pUI->ExecuteCommand(id, 0, this, 1); // a failure is shown there
        return 2;
    }
    return 0;
}

CShortcutKeyData* CQK3ShortcutManager::GetShortcutForCommandID(uint32_t id) const
{
    if (!shortcutmanager::IsTier1(id))
        return nullptr;
    for (long k = 0; k < m_aShortcuts.GetSize(); ++k)
        if (CShortcutKeyData* record = m_aShortcuts[k]; record && record->m_nCommandID == id)
            return record;
    return nullptr;
}

long CQK3ShortcutManager::GetAllShortcutsForCommandID(uint32_t id,
                                                      gCArray<CShortcutKeyData*>* out) const
{
    if (!out || !shortcutmanager::IsTier1(id))
        return 6;
    for (long k = 0; k < m_aShortcuts.GetSize(); ++k)
        if (CShortcutKeyData* record = m_aShortcuts[k]; record && record->m_nCommandID == id)
            if (long r = out->Add(record))
                return r;
    return 0;
}
