// The manager's shortcut files: reading into its table and writing to a
// file in place of the old one, over the format of ShortcutFiles.cpp.
#include "CQK3FileLocationManager.h"
#include "CQK3ShortcutManager.h"
#include "CStartupUIManager.h"
#include "ShortcutFiles.h"
#include "gCErrors.h"
#include "gCFRef.h"
#include "gCFile.h"
#include "gCStream.h"

uint32_t CQK3ShortcutManager::EnglishTextOf(uint32_t id)
{
    return shortcutfiles::EnglishTextOf(id);
}

uint32_t CQK3ShortcutManager::ProcessSpecialKeyCode(const gCString& name)
{
    return shortcutfiles::SpecialKeyCode(name);
}

gCString CQK3ShortcutManager::GetStringForKeyCode(uint32_t code)
{
    return shortcutfiles::KeyName(code, false);
}

long CQK3ShortcutManager::ReadShortcutFile(gCStream* stream, gCArray<CShortcutKeyData*>* table)
{
    if (!stream)
        return 6;
    if (!shortcutfiles::CanRead())
        return 22;
    if (long r = shortcutfiles::CheckLength(*stream))
        return r;
    if (!table || table == &m_aShortcuts)
    {
        ClearShortcutArray();
        table = &m_aShortcuts;
    }
    return shortcutfiles::ReadLines(*stream, *table);
}

long CQK3ShortcutManager::WriteShortcutsToFile(gCFRef* ref, gCArray<CShortcutKeyData*>* table)
{
    if (!table)
        table = &m_aShortcuts;
    const shortcutfiles::CLineWriter lines;
    if (lines.Missing())
        return 22;

    gCFRef chosen;
    if (!ref)
    {
        auto* startup = dynamic_cast<CStartupUIManager*>(m_pUI);
        CQK3FileLocationManager* locations = startup ? startup->FileLocationManager() : nullptr;
        const long r = locations
                           ? locations->GetFileReferenceForID(CQK3FileLocationManager::kShortcuts,
                                                              0, &chosen, gCString(), 1)
                           : 24;
        if (r == 2)
            return 0; // cancelled
        if (r)
        {
            Report(r, kNotWrittenText);
            return 0;
        }
        ref = &chosen;
    }

    // Written beside the old file and put in its place only when whole: a
    // failed write leaves the user's shortcuts as they were.
    gCFile file;
    if (long r = file.OpenToReplace(ref, 2))
    {
        Report(r, kNotWrittenText);
        return 0;
    }
    if (long r = lines.Write(file, *table))
    {
        (void)file.Discard();
        Report(r, kNotWrittenText);
        return 0;
    }
    if (long r = file.Close())
        Report(r, kNotWrittenText);
    return 0;
}
