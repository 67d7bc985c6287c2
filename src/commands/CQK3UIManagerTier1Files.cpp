// Tier 1's file and reference image commands: new, open, save, import,
// export and print through the file routines and the backbone, and the
// reference panels through the reference manager.
#include "CAppBase.h"
#include "CQK3ReferenceManagerFace.h"
#include "CQK3UIManager.h"
#include "CRefImageInfo.h"
#include "CommandIds.h"
#include "MessageIds.h"

namespace
{
constexpr uint32_t kFileSave = 0xB2DFA044;
constexpr uint32_t kFileSaveAs = 0xB2DFA045;
constexpr uint32_t kFileExport = 0xB2DFA047;
constexpr uint32_t kFilePrint = 0xB2DFA048;
constexpr uint32_t kFilePrintPreferences = 0xB2DFA049;
constexpr uint32_t kLoadReferenceImage = 0xB2DFA04C;
constexpr uint32_t kAddScrap = 0xB2DFA050;
constexpr uint32_t kAddView = 0xB2DFA051;

// Every reference panel at once.
constexpr long kAllReferences = -1;

template <long Visible> long SetAllReferencesVisible(CQK3UIManager& ui, int64_t, gCCmdTarget*)
{
    // Without reference panels there is nothing to show or hide; the
    // command is still recorded, as the user asked for it.
    if (CQK3ReferenceManagerFace* references = ui.ReferenceManager())
        (void)references->SetReferenceVisibility(Visible,
                                                 kAllReferences); // the manager tells what fails
    ui.Script(Visible ? cidShowAllReferences : cidHideAllReferences);
    return 0;
}

// A scrap or a view placed where the manager chooses: the description
// presets nothing.
template <bool View> long AddReference(CQK3UIManager& ui, int64_t, gCCmdTarget*)
{
    if (CQK3ReferenceManagerFace* references = ui.ReferenceManager())
    {
        CRefImageInfo unset;
        // A panel that cannot be made leaves the list as it was.
        (void)(View ? references->CreateSubCanvasReference(&unset)
                    : references->CreateScrapReference(&unset));
    }
    ui.Script(View ? kAddView : kAddScrap);
    return 0;
}
} // namespace

CQK3UIManager::STierTable CQK3UIManager::Tier1FileCommands()
{
    static constexpr STierHandler kRows[] = {
        {cidFileNew, [](CQK3UIManager& ui, int64_t, gCCmdTarget*) { return ui.DoNewFile(0); }},
        // The quit asks about unsaved changes first, as closing the window
        // does.
        {cidCloseApplication, [](CQK3UIManager&, int64_t, gCCmdTarget*)
         {
             if (CAppBase* app = CAppBase::m_pApp)
                 app->DoSystemQuit();
             return 0L;
         }},
        // No file given: the user is asked which.
        {cidFileOpen, [](CQK3UIManager& ui, int64_t, gCCmdTarget* target)
         { return ui.ExecuteTier2Command(cidLoadSpecificFile, 0, target); }},
        {kFileSave,
         [](CQK3UIManager& ui, int64_t, gCCmdTarget*) { return ui.DoSaveFile(0, nullptr, 0); }},
        {kFileSaveAs,
         [](CQK3UIManager& ui, int64_t, gCCmdTarget*) { return ui.DoSaveFile(1, nullptr, 0); }},
        {cidFileImport, [](CQK3UIManager& ui, int64_t, gCCmdTarget*)
         { return ui.DoFileImport(0, static_cast<const gCFRef*>(nullptr)); }},
        {kFileExport, [](CQK3UIManager& ui, int64_t, gCCmdTarget*) { return ui.DoFileExport(); }},
        {kFilePrint, [](CQK3UIManager& ui, int64_t, gCCmdTarget*)
         { return ui.SetBackboneData(msgPrint, &ui, 0); }},
        {kFilePrintPreferences, [](CQK3UIManager& ui, int64_t, gCCmdTarget*)
         { return ui.SetBackboneData(msgPrint, &ui, 1); }},
        {cidClearRecentFileList, [](CQK3UIManager& ui, int64_t, gCCmdTarget*)
         { return ui.SetBackboneData(msgEmptyRecentFiles, &ui, 0); }},
        // No stream: the reference manager asks the user for a picture.
        {kLoadReferenceImage, [](CQK3UIManager& ui, int64_t, gCCmdTarget* target)
         { return ui.ExecuteTier2Command(cidUserLoadReferenceImage, 0, target); }},
        {cidHideAllReferences, &SetAllReferencesVisible<0>},
        {cidShowAllReferences, &SetAllReferencesVisible<1>},
        {cidRemoveAllReferences,
         [](CQK3UIManager& ui, int64_t, gCCmdTarget*)
         {
             (void)ui.SetBackboneData(msgDeleteReference, &ui, 0); // 0: every panel
             ui.Script(cidRemoveAllReferences);
             return 0L;
         }},
        {kAddScrap, &AddReference<false>},
        {kAddView, &AddReference<true>},
    };
    return {kRows, std::size(kRows)};
}
