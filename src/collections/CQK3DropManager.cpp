#include "CQK3DropManager.h"

#include <sys/stat.h>

#include <memory>
#include <vector>

#include "CAppBase.h"
#include "CBackdrop.h"
#include "CNativePath.h"
#include "CQK3DropManagerEvent.h"
#include "CQK3UIManagerFace.h"
#include "CWindowBase.h"
#include "MessageIds.h"
#include "gCFRef.h"

namespace dropmanager
{
// Opening a pipe for reading waits for a writer and would hold the
// interface; a folder or a device holds nothing to import.
bool IsPlainFile(const gCFRef& file)
{
    struct stat info;
    return stat(CNativePath::FromString(file.FileReference()).c_str(), &info) == 0 && S_ISREG(info.st_mode);
}
} // namespace dropmanager

long CQK3DropManager::SubscribeDropTarget(gCCmdTarget* target)
{
    if (!target)
        return 6;
    for (long k = 0; k < m_aDropTargets.GetSize(); ++k)
        if (m_aDropTargets[k] == target)
            return 0;
    return m_aDropTargets.Add(target) ? 5 : 0;
}

long CQK3DropManager::UnsubscribeDropTarget(gCCmdTarget* target)
{
    if (!target)
        return 6;
    for (long k = m_aDropTargets.GetSize() - 1; k >= 0; --k)
        if (m_aDropTargets[k] == target)
            m_aDropTargets.RemoveAt(k, 1);
    return 0;
}

CWidget* CQK3DropManager::WidgetUnderPointer(const gCPoint& desktop)
{
    CWindowBase* main = CWindowBase::AppWindow();
    auto* mainBackdrop = main ? dynamic_cast<CBackdrop*>(main->GetBackdrop()) : nullptr;
    if (!mainBackdrop)
        return nullptr;
    // Rollover is brought up to date first, so that the main window's
    // answer below is where the pointer is now.
    if (CAppBase* app = CAppBase::m_pApp)
        (void)app->AppHeartbeat();
    // The heartbeat may have closed windows: the list is read afresh.
    for (long k = 0; k < CAppBase::m_awndWindows.GetSize(); ++k)
    {
        CWindowBase* window = CAppBase::m_awndWindows[k];
        if (!window || window == CWindowBase::AppWindow() || !window->IsMouseInWindow())
            continue;
        auto* backdrop = dynamic_cast<CBackdrop*>(window->GetBackdrop());
        if (!backdrop)
            continue;
        gCPoint at = desktop;
        backdrop->DesktopToLocal(at);
        if (CWidget* widget = backdrop->WidgetAtPoint(at))
            return widget;
    }
    CWindowBase* still = CWindowBase::AppWindow();
    auto* backdrop = still ? dynamic_cast<CBackdrop*>(still->GetBackdrop()) : nullptr;
    return backdrop ? backdrop->WidgetRollover() : nullptr;
}

long CQK3DropManager::HandleDropFiles(const gCArray<gCString>* paths)
{
    if (!paths)
        return 6;
    std::vector<std::unique_ptr<gCFRef>> held;
    gCArray<gCFRef*> files;
    for (long k = 0; k < paths->GetSize(); ++k)
    {
        auto file = std::make_unique<gCFRef>();
        if (file->SetReference((*paths)[k]) || !dropmanager::IsPlainFile(*file) || files.Add(file.get()))
            continue;
        held.push_back(std::move(file));
    }

    CQK3DropManagerEvent event;
    event.m_pFiles = &files;
    if (CAppBase* app = CAppBase::m_pApp)
        event.m_ptDrop = app->CursorLoc();
    event.m_pWidget = WidgetUnderPointer(event.m_ptDrop);

    // A copy: a target may unsubscribe while it takes the drop.
    gCArray<gCCmdTarget*> targets;
    if (targets.Copy(m_aDropTargets))
        return 5;
    for (long k = 0; k < targets.GetSize() && !event.m_pHandler; ++k)
        (void)targets[k]->ProcessData(msgDropFiles, this, int64_t(reinterpret_cast<intptr_t>(&event)), 1);
    if (!event.m_pHandler)
        if (CQK3UIManagerFace* ui = CQK3UIManagerFace::Current())
            (void)ui->HandleDroppedFiles(&files);
    return 0;
}
