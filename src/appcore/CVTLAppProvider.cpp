/*
 * Replaces link texts in the application's string table with web addresses from an optional
 * provider file. SetupOEMRequirements tries the current language's folder, then the language root,
 * and hands the texts that pass IsWebAddress to ReplaceStringSubset. The table must already hold
 * the entries, since a missing one is not added. A missing or unreadable provider file is no
 * error: the result is 0 and the links stay as they were.
 */
#include "CVTLApp.h"
#include "gCFRef.h"
#include "gCStringTable.h"

#include <memory>

// The provider's texts are opened as links: only a web address may take an
// entry's place, never a file, a program or another scheme.
bool CVTLApp::IsWebAddress(const gCString& text)
{
    gCString lower = text;
    lower.ToLower();
    for (const char16_t* scheme : {u"http://", u"https://"})
    {
        const gCString prefix(scheme);
        if (lower.GetLength() > prefix.GetLength() && lower.GetLeft(prefix.GetLength()) == prefix)
            return true;
    }
    return false;
}

long CVTLApp::SetupOEMRequirements()
{
    const gCString fileName(u"provider.gsf");
    gCFile file;
    bool opened = false;
    gCFolderRef folder;
    gCFRef ref;
    if (!GetCurrentPigmoraLanguageFolder(&folder) && !folder.GetFileRef(fileName, ref) && ref.Exists())
        opened = !file.Open(&ref, 1);
    if (!opened && !GetPigmoraLanguageResourceFolder(&folder) && !folder.GetFileRef(fileName, ref) && ref.Exists())
        opened = !file.Open(&ref, 1);
    if (!opened)
        return 0;
    const std::unique_ptr<gCStringTable> provider(gCStringTable::CreateFromRes(&file, 1));
    if (!provider)
        return 0;
    static constexpr struct
    {
        const char16_t* key;
        uint32_t id;
    } kLinks[] = {
        {u"OEM_WebLink", 0xB2D05E03},
        {u"OEM_GeneralSupportSite", 0xB2D05E04},
        {u"QK3_DownloadUpdate", 0xB2D05E0A},
    };
    for (const auto& link : kLinks)
    {
        const gCString text = provider->GetEntry(gCString(link.key));
        if (IsWebAddress(text))
            (void)ReplaceStringSubset(long(link.id), gCString(), text);
    }
    return 0;
}

long CVTLApp::ReplaceStringSubset(long id, const gCString& subset, const gCString& replacement)
{
    gCString entry = m_StringTable.GetEntry(uint32_t(id));
    if (IsMissingText(entry) || IsMissingText(replacement))
        return 0;
    // An empty subset means the whole entry is replaced, which is how the provider links use it.
    if (subset.IsEmpty())
        entry = replacement;
    else
        (void)entry.Replace(subset, replacement);
    (void)m_StringTable.ChangeEntry(uint32_t(id), entry);
    return 0;
}
