#include "CStartupUIManager.h"

#include "CBackdrop.h"
#include "CQK3FileLocationManager.h"
#include "gCFRef.h"
#include "gCFile.h"
#include "gCFolderRef.h"
#include "CProjectInfo.h"
#include "MessageIds.h"

long CStartupUIManager::Setup()
{
    if (!m_pShortcuts)
        m_pShortcuts = std::make_unique<CStartupShortcutManager>();
    // The interface starts with the oil brush in hand; a backbone that
    // cannot make it keeps no tool, which the start survives.
    (void)SetBackboneData(msgSelectTool, this, kOilBrush);
    return 0;
}

long CStartupUIManager::ProcessData(uint32_t id, const void* data, int64_t value, long flag)
{
    if (m_pBackdrop)
        if (long r = m_pBackdrop->ProcessData(id, data, value, flag))
            return r;
    TakeOwnMessage(id, value);
    return Broadcast(id, data, value, flag);
}

CWidget* CStartupUIManager::ControlRoot()
{
    return m_pBackdrop;
}

long CStartupUIManager::HandleDropFiles(const gCArray<gCString>& paths)
{
    for (long k = 0; k < paths.GetSize(); ++k)
    {
        gCString extension = paths[k].GetRight(4);
        extension.ToLower();
        if (!(extension == u".ptg"))
            continue;
        CProjectInfo painting;
        if (painting.m_frFile.SetReference(paths[k]) || !painting.m_frFile.Exists())
            continue;
        // The painting goes by its file's name.
        painting.m_csName = painting.m_frFile.FileName();
        // A painting that does not open leaves the one shown; the backbone
        // reports why.
        (void)SetBackboneData(msgOpenProject, this, int64_t(reinterpret_cast<intptr_t>(&painting)));
    }
    return 0;
}

long CStartupUIManager::WritePersistency(gCFRef& file, long)
{
    gCFile out;
    if (long r = out.OpenToReplace(&file, 2))
        return r;
    return out.Close();
}

long CStartupUIManager::ReadPersistency(const gCString& name)
{
    gCFolderRef folder;
    if (long r = CQK3FileLocationManager::GetPigmoraPrefsFolder(folder))
        return r;
    gCFRef ref;
    if (folder.GetFileRef(name, ref) || !ref.Exists())
        return 9;
    gCFile in;
    if (long r = in.Open(&ref, 1))
        return r;
    return in.Close();
}
