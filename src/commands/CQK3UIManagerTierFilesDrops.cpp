// Files dropped on the window that no drop target took, and the flip of the
// view that lasts while its shortcut key is held.

#include "CAppBase.h"
#include "CBackdrop.h"
#include "CQK3UIManager.h"
#include "CQK3UIManagerTierFilesSupport.h"
#include "CQK3UIManagerTierSupport.h"
#include "CScriptManagerFace.h"
#include "CShortcutManagerBase.h"
#include "CVTLApp.h"
#include "CVTLBackboneFace.h"
#include "MessageIds.h"
#include "gCFRef.h"
#include "gCFile.h"
#include "gCQKPtgIO.h"

using namespace tiercommands;
using namespace filecommands;

namespace
{

// The key-state code of a shortcut's key: letters in either case are one
// key.
uint32_t HeldKeyOf(uint32_t key)
{
    return key >= 'a' && key <= 'z' ? key - 'a' + 'A' : key;
}
} // namespace

long CQK3UIManager::HandleDroppedFiles(gCArray<gCFRef*>* files)
{
    if (!files)
        return 6;
    auto* app = dynamic_cast<CVTLApp*>(CAppBase::m_pApp);
    if (!InterfaceReady() || (app && app->m_nModalDisplays > 0))
        return 0;

    if (files->GetSize() == 1 && (*files)[0] && IsPlainFile(*(*files)[0]))
    {
        gCFRef* file = (*files)[0];
        gCFile in;
        if (in.Open(file, 1))
            return 0;
        if (gCQKPtgIO::TypeOf(in))
        {
            (void)in.Close(); // read only: nothing to lose
            // The command shows its own failure.
            if (!RefusedWhileRecording(cidFileOpen))
                (void)ExecuteCommand(long(cidLoadSpecificFile), AddressOf(file), this, 1);
            return 0;
        }
        if (!in.Rewind() && m_pfnIsPackageFile && m_pfnIsPackageFile(in))
        {
            (void)in.Close();
            (void)InstallPackageFile(file); // the package tells what fails
            return 0;
        }
        CVTLBackboneFace* backbone = CVTLBackboneFace::Current();
        CScriptManagerFace* script = backbone ? backbone->ScriptManager() : nullptr;
        if (!in.Rewind() && script && script->IsObjectValid(*file))
        {
            (void)in.Close();
            (void)LoadScript(file, 0, 0); // the script manager tells what fails
            return 0;
        }
    }

    // Several files, or one of none of those kinds: the images among them
    // go to the drop dialog; the others are left alone.
    return ShowImagesInDropDialog(*files, this);
}

long CQK3UIManager::DoQuickCanvasFlip(uint32_t id)
{
    // A repeat of the shortcut while the key is held would nest a flip.
    if (m_fFlipInProgress)
        return 0;
    struct SInProgress
    {
        long& m_rFlag;
        explicit SInProgress(long& flag) : m_rFlag(flag) { m_rFlag = 1; }
        ~SInProgress() { m_rFlag = 0; }
    } inProgress(m_fFlipInProgress);

    CAppBase* app = CAppBase::m_pApp;
    const CShortcutManagerBase* shortcuts = app ? app->m_pShortcutManager : nullptr;
    uint32_t key = 0;
    long shift = 0, control = 0, alt = 0;
    if (!app || !shortcuts || !shortcuts->GetShortcutForCommandID(id, key, shift, control, alt))
        return 0;
    const uint32_t flip = id == kQuickFlipHorizontal ? msgFlipHorizontal : msgFlipVertical;
    const uint32_t held = HeldKeyOf(key);

    // Each request below changes the view only; what one answers cannot
    // stop the flip from being undone.
    (void)SetUIData(msgTransformOverlayVisible, this, 0);
    int32_t on = 1;
    (void)SetBackboneData(flip, this, AddressOf(&on));
    (void)SetBackboneData(msgViewChange, this, 0);

    // The key's release ends the flip; so does the window losing the
    // keyboard, which releases every key, and the application closing.
    while (app->IsKeyDown(held) && !app->IsAppClosing())
    {
        (void)app->PumpMessage();
        if (app->IsKeyDown(held))
            (void)app->WaitForEvent();
    }
    app->FlushKeyboard();

    CBackdrop* backdrop = Backdrop();
    if (backdrop)
        backdrop->SetRedrawPrevented(1);
    int32_t off = 0;
    (void)SetBackboneData(flip, this, AddressOf(&off));
    (void)SetBackboneData(msgViewChange, this, 1);
    (void)app->PumpMessage();
    if (backdrop)
    {
        backdrop->SetRedrawPrevented(0);
        (void)backdrop->PassRedraw();
    }
    return 0;
}
