#include <optional>

#include "CQK3FileLocationManager.h"
#include "CStartupUIManager.h"
#include "CTextList.h"
#include "CVTLApp.h"
#include "gCAppUtils.h"
#include "gCErrors.h"
#include "gCFRef.h"
#include "gCFile.h"
#include "gCFileIO.h"
#include "gCStringTable.h"

namespace
{
constexpr uint32_t kPreferenceFileString = 201;
constexpr uint32_t kLanguageFileString = 203;
constexpr uint32_t kAutoDetectNoticeString = 0xB2D05E01;
constexpr long kLanguageNotInstalled = 0xB2D05ED1;
constexpr long kLanguageNotSaved = 0xB2D05ED2;
constexpr uint32_t kAutoDetectCommand = 0xB2DFA120;
constexpr uint32_t kSeparatorCommand = 0xB2DFA1CE;
constexpr char16_t kAutoDetectCode[] = u"??";

// The folder codes of the system's languages, by the id GetOSLanguageID
// gives; ids 10 to 14 are never given, but their folders are known.
constexpr const char16_t* kOSLanguageCodes[] = {
    u"EN", u"FR", u"DE", u"IT", u"ES", u"NL", u"RU", u"SCN", u"CN", u"JA", u"ES", u"TR", u"PT", u"PB", u"ESLA", u"KO",
};

bool SameCode(const gCString& a, const gCString& b)
{
    return gCString::CompareStringsNoCase(a, b) == 0;
}

// The folders a listing handed over, deleted with the list.
struct CFolderList
{
    CFolderList() = default;
    CFolderList(const CFolderList&) = delete;
    CFolderList& operator=(const CFolderList&) = delete;
    ~CFolderList()
    {
        for (long k = 0; k < m_aFolders.GetSize(); ++k)
            delete m_aFolders[k];
    }
    gCArray<gCFolderRef*> m_aFolders;
};

// The first folder the code names exactly, else the first whose name differs
// only in case; -1 when none does.
long MatchFolder(const gCArray<gCFolderRef*>& folders, const gCString& code)
{
    long similar = -1;
    for (long k = 0; k < folders.GetSize(); ++k)
    {
        if (!folders[k])
            continue;
        const gCString name = folders[k]->FullName();
        if (name == code)
            return k;
        if (similar < 0 && SameCode(name, code))
            similar = k;
    }
    return similar;
}

// The folder of the code a start falls back on: "EN" when there is one, else
// the first folder, whose name upper-cased becomes the code. -1 when there is
// no folder.
long DefaultLanguageFolder(const gCArray<gCFolderRef*>& folders, gCString& code)
{
    if (const long english = MatchFolder(folders, gCString(u"EN")); english >= 0)
    {
        code = gCString(u"EN");
        return english;
    }
    for (long k = 0; k < folders.GetSize(); ++k)
        if (folders[k])
        {
            code = folders[k]->FullName();
            code.ToUpper();
            return k;
        }
    return -1;
}

// A key's text read straight from the folder's string file, without loading
// the file; nothing when the file is not there or does not open.
std::optional<gCString> LanguageKey(gCFolderRef& folder, const gCString& fileName, const char16_t* key)
{
    gCFRef ref;
    gCFile file;
    if (folder.GetFileRef(fileName, ref) || !ref.Exists() || file.Open(&ref, 1))
        return std::nullopt;
    return gCStringTable::FindFromFile(&file, gCString(key), 0);
}
} // namespace

gCString CVTLApp::LanguageCodeOfOSID(long id)
{
    if (id < 0 || id >= long(std::size(kOSLanguageCodes)))
        return gCString();
    return gCString(kOSLanguageCodes[id]);
}

long CVTLApp::GetPigmoraLanguageResourceFolder(gCFolderRef* folder)
{
    if (!folder)
        return 6;
    if (folder->SetRelativeReference(gCString(u"Resources:Languages"), 0) || folder->Reference().IsEmpty())
        return 24;
    if (!folder->Exists() && folder->Create())
        return 24;
    return 0;
}

long CVTLApp::GetCurrentPigmoraLanguageFolder(gCFolderRef* folder)
{
    if (!folder || m_csLanguageCode.IsEmpty())
        return 6;
    gCString name(u"Resources:Languages:");
    name += m_csLanguageCode;
    if (folder->SetRelativeReference(name, 0) || folder->Reference().IsEmpty())
        return 24;
    gCFolderRef found;
    if (FindLanguageFolder(m_csLanguageCode, found))
        return 24;
    *folder = found;
    return 0;
}

long CVTLApp::FindLanguageFolder(const gCString& code, gCFolderRef& folder)
{
    // A code comes from the preference file or a caller: it may only ever
    // name a folder directly inside the language root.
    if (code.IsEmpty() || !gCFileIO::IsLegalPath(code) || code.Find(gCString(u":")) >= 0)
        return 24;
    gCFolderRef root;
    if (root.SetRelativeReference(gCString(u"Resources:Languages"), 0) || root.Reference().IsEmpty())
        return 24;
    // The codes were compared without regard to case where they came from;
    // here the file system tells "fr" from "FR", so the folder is looked up.
    CFolderList list;
    if (gCFileIO::GetDirectoryContents(root, nullptr, &list.m_aFolders))
        return 24;
    const long k = MatchFolder(list.m_aFolders, code);
    if (k < 0)
        return 24;
    folder = *list.m_aFolders[k];
    return 0;
}

void CVTLApp::DeleteLanguageFolders()
{
    for (long k = 0; k < m_aLanguageFolders.GetSize(); ++k)
        delete m_aLanguageFolders[k];
    m_aLanguageFolders.RemoveAll();
}

gCString CVTLApp::ReadLanguagePreference()
{
    gCString code;
    gCFolderRef folder;
    const gCString name = AppString(kPreferenceFileString);
    if (CQK3FileLocationManager::GetPigmoraAppDataFolder(folder) || IsMissingText(name))
        return code;
    gCFRef ref;
    gCFile file;
    if (folder.GetFileRef(name, ref) || !ref.Exists() || file.Open(&ref, 1))
        return code;
    if (file.ReadString(code))
        code = gCString();
    return code;
}

long CVTLApp::SetupLanguageCode()
{
    const gCString fileName = AppString(kLanguageFileString);
    if (IsMissingText(fileName))
        return 6;
    const gCString unreachable(
        u"Pigmora couldn't access the 'Languages' folder in your Resources, you may need to reinstall the application.");
    DeleteLanguageFolders();
    gCFolderRef root;
    if (long e = GetPigmoraLanguageResourceFolder(&root))
    {
        ReportError(e, unreachable);
        return e;
    }
    if (long e = gCFileIO::GetDirectoryContents(root, nullptr, &m_aLanguageFolders))
    {
        ReportError(e, unreachable);
        return e;
    }
    if (m_aLanguageFolders.GetSize() == 0)
    {
        ReportError(24, gCString(u"Pigmora couldn't find any languages in your 'Languages' folder, you may need to "
                                 u"reinstall the application."));
        return 0;
    }

    gCString candidate = ReadLanguagePreference();
    if (candidate.IsEmpty() || candidate == kAutoDetectCode)
        if (const gCString system = LanguageCodeOfOSID(GetOSLanguageID()); !system.IsEmpty())
            candidate = system;
    if (candidate.IsEmpty() || candidate == kAutoDetectCode)
        candidate = gCString(u"EN");

    long chosen = MatchFolder(m_aLanguageFolders, candidate);
    if (chosen < 0 && (chosen = DefaultLanguageFolder(m_aLanguageFolders, candidate)) < 0)
        return 0;
    m_csLanguageCode = candidate;

    // The folder's own name, which may differ in case from the code; a folder
    // without its string file leaves the main string file as it was, so the
    // interface still has its texts.
    gCFRef strings;
    if (!m_aLanguageFolders[chosen]->GetFileRef(fileName, strings) && strings.Exists())
    {
        m_csStringFileName = gCString(u"Languages:");
        m_csStringFileName += m_aLanguageFolders[chosen]->FullName();
        m_csStringFileName += u':';
        m_csStringFileName += fileName;
    }
    return 0;
}

long CVTLApp::GetFormattedLanguageList(CTextList* list)
{
    if (!list)
        return 6;
    (void)list->Clear();
    const gCString fileName = AppString(kLanguageFileString);
    if (IsMissingText(fileName))
        return 6;
    auto commandName = [this](uint32_t id)
    { return UIManager() ? UIManager()->GetLocalisedStringForCommandID(long(id)) : gCString(); };
    if (const gCString autoDetect = commandName(kAutoDetectCommand);
        !autoDetect.IsEmpty() && !IsMissingText(autoDetect))
        if (long r = list->Add(autoDetect, int32_t(kAutoDetectCommand)))
            return r;
    bool first = true;
    for (long k = 0; k < m_aLanguageFolders.GetSize(); ++k)
    {
        if (!m_aLanguageFolders[k])
            continue;
        const std::optional<gCString> name = LanguageKey(*m_aLanguageFolders[k], fileName, u"QK3_StringFileLanguage");
        if (!name || IsMissingText(*name))
            continue;
        if (first && list->GetCount() > 0)
            if (long r = list->Add(commandName(kSeparatorCommand), int32_t(kSeparatorCommand)))
                return r;
        first = false;
        if (long r = list->Add(*name, int32_t(k)))
            return r;
    }
    return 0;
}

long CVTLApp::SetSelectedLanguage(long index)
{
    // Menu item ids travel as 32-bit values and may arrive sign-extended.
    if (uint32_t(index) == uint32_t(kAutoDetectLanguage))
        return ApplyLanguageChoice(gCString(kAutoDetectCode), nullptr);
    if (index < 0 || index >= m_aLanguageFolders.GetSize() || !m_aLanguageFolders[index])
        return kLanguageNotInstalled;
    return ApplyLanguageChoice(m_aLanguageFolders[index]->FullName(), m_aLanguageFolders[index]);
}

long CVTLApp::SetSelectedLanguage(gCString code)
{
    if (code == kAutoDetectCode)
        return ApplyLanguageChoice(code, nullptr);
    gCFolderRef root, folder;
    if (GetPigmoraLanguageResourceFolder(&root) || FindLanguageFolder(code, folder))
        return kLanguageNotInstalled;
    return ApplyLanguageChoice(code, &folder);
}

long CVTLApp::ApplyLanguageChoice(const gCString& code, gCFolderRef* folder)
{
    gCString fileName = AppString(kLanguageFileString);
    if (IsMissingText(fileName))
        fileName = gCString(u"system.gsf");
    m_csLanguageCode = code;
    if (UpdateLanguagePreferenceFile())
        return kLanguageNotSaved;
    gCString notice;
    if (!folder)
        notice = AppString(kAutoDetectNoticeString);
    else if (const std::optional<gCString> text = LanguageKey(*folder, fileName, u"QK3_LanguageChangeNotification"))
        notice = *text;
    else
        return 0;
    if (IsMissingText(notice))
        notice = gCString(u"Please restart Pigmora for changes to take effect.");
    // The texts of this run stay as they were loaded.
    (void)gMessageBox(notice, gCString(u"Message"));
    return 0;
}

long CVTLApp::UpdateLanguagePreferenceFile()
{
    gCFolderRef folder;
    const gCString name = AppString(kPreferenceFileString);
    // The data folder may not exist yet on a first run.
    if (CQK3FileLocationManager::GetPigmoraAppDataFolder(folder) || IsMissingText(name) || folder.Create())
        return 16;
    gCFRef ref;
    gCFile file;
    if (folder.GetFileRef(name, ref) || file.OpenToReplace(&ref, 2))
        return 16;
    // Written beside the old file and put in its place only when complete.
    if (file.WriteString(m_csLanguageCode, 0))
    {
        (void)file.Discard();
        return 16;
    }
    return file.Close() ? 16 : 0;
}
