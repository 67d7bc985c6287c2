// Tier 1's file and reference image commands: new, open, save, import,
// export and print through the file routines and the backbone, and the
// reference panels through the reference manager.
#include "CQK3ReferenceManagerFace.h"
#include "CQK3UIManager.h"
#include "CRefImageInfo.h"
#include "MessageIds.h"

namespace
{
constexpr uint32_t kFileNew = 0xB2DFA042;
constexpr uint32_t kFileOpen = 0xB2DFA043;
constexpr uint32_t kFileSave = 0xB2DFA044;
constexpr uint32_t kFileSaveAs = 0xB2DFA045;
constexpr uint32_t kFileImport = 0xB2DFA046;
constexpr uint32_t kFileExport = 0xB2DFA047;
constexpr uint32_t kFilePrint = 0xB2DFA048;
constexpr uint32_t kFilePrintPreferences = 0xB2DFA049;
constexpr uint32_t kClearRecentFiles = 0xB2DFA04A;
constexpr uint32_t kLoadReferenceImage = 0xB2DFA04C;
constexpr uint32_t kHideAllReferences = 0xB2DFA04D;
constexpr uint32_t kShowAllReferences = 0xB2DFA04E;
constexpr uint32_t kRemoveAllReferences = 0xB2DFA04F;
constexpr uint32_t kAddScrap = 0xB2DFA050;
constexpr uint32_t kAddView = 0xB2DFA051;

// The tier-2 commands these hand on to.
constexpr uint32_t kUserLoadReferenceImage = 0xB2DFA168;
constexpr uint32_t kLoadSpecificFile = 0xB2DFA18E;

// Every reference panel at once.
constexpr long kAllReferences = -1;

template <long Visible> long SetAllReferencesVisible(CQK3UIManager& ui, int64_t, gCCmdTarget*)
{
    // Without reference panels there is nothing to show or hide; the
    // command is still recorded, as the user asked for it.
    if (CQK3ReferenceManagerFace* references = ui.ReferenceManager())
        (void)references->SetReferenceVisibility(Visible,
                                                 kAllReferences); // the manager tells what fails
    ui.Script(Visible ? kShowAllReferences : kHideAllReferences);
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
        {kFileNew, [](CQK3UIManager& ui, int64_t, gCCmdTarget*) { return ui.DoNewFile(0); }},
        // No file given: the user is asked which.
        {kFileOpen, [](CQK3UIManager& ui, int64_t, gCCmdTarget* target)
         { return ui.ExecuteTier2Command(kLoadSpecificFile, 0, target); }},
        {kFileSave,
         [](CQK3UIManager& ui, int64_t, gCCmdTarget*) { return ui.DoSaveFile(0, nullptr, 0); }},
        {kFileSaveAs,
         [](CQK3UIManager& ui, int64_t, gCCmdTarget*) { return ui.DoSaveFile(1, nullptr, 0); }},
        {kFileImport, [](CQK3UIManager& ui, int64_t, gCCmdTarget*)
         { return ui.DoFileImport(0, static_cast<const gCFRef*>(nullptr)); }},
        {kFileExport, [](CQK3UIManager& ui, int64_t, gCCmdTarget*) { return ui.DoFileExport(); }},
        {kFilePrint, [](CQK3UIManager& ui, int64_t, gCCmdTarget*)
         { return ui.SetBackboneData(msgPrint, &ui, 0); }},
        {kFilePrintPreferences, [](CQK3UIManager& ui, int64_t, gCCmdTarget*)
         { return ui.SetBackboneData(msgPrint, &ui, 1); }},
        {kClearRecentFiles, [](CQK3UIManager& ui, int64_t, gCCmdTarget*)
         { return ui.SetBackboneData(msgEmptyRecentFiles, &ui, 0); }},
        // No stream: the reference manager asks the user for a picture.
        {kLoadReferenceImage, [](CQK3UIManager& ui, int64_t, gCCmdTarget* target)
         { return ui.ExecuteTier2Command(kUserLoadReferenceImage, 0, target); }},
        {kHideAllReferences, &SetAllReferencesVisible<0>},
        {kShowAllReferences, &SetAllReferencesVisible<1>},
        {kRemoveAllReferences,
         [](CQK3UIManager& ui, int64_t, gCCmdTarget*)
         {
             (void)ui.SetBackboneData(msgDeleteReference, &ui, 0); // 0: every panel
             ui.Script(kRemoveAllReferences);
             return 0L;
         }},
        {kAddScrap, &AddReference<false>},
        {kAddView, &AddReference<true>},
    };
    return {kRows, std::size(kRows)};
}
