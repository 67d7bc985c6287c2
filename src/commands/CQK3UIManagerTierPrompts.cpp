// Tier 2's panels and prompts: the panes a command shows with its value,
// and the note and highlight editors of a script being recorded.
#include <memory>

#include "CBackdrop.h"
#include "CQK3PaneFace.h"
#include "CQK3SpotlightAnnotationEditorFace.h"
#include "CQK3UIManager.h"
#include "CQK3UIManagerTierSupport.h"
#include "CQK4AddToCategorySetup.h"

using namespace tiercommands;

namespace
{
constexpr uint32_t kShowScriptNoteEditor = 0xB2DFA1B8;
constexpr uint32_t kShowScriptHighlightEditor = 0xB2DFA1B9;
// The note editor's pane.
constexpr int32_t kNoteEditorPanel = 140100;

// How a command shows its pane: with the command's value or with none, in
// a window of its own or in the main backdrop.
enum class EShow
{
    kValue,
    kNoValue,
    kInBackdrop,
};

template <long Panel, EShow How>
long ShowPane(CQK3UIManager& ui, int64_t value, gCCmdTarget* target)
{
    CWidget* parent = How == EShow::kInBackdrop ? ui.Backdrop() : nullptr;
    // A pane that cannot be made or shown is told to the user by ShowPanel;
    // the command has done its part.
    (void)ui.ShowPanel(Panel, How == EShow::kNoValue ? 0 : value, target, 0, 1, parent);
    return 0;
}

// The add-to-category dialog offers the categories of the request's
// collection: without one there is nothing to offer, and no dialog opens.
long ShowAddToCategory(CQK3UIManager& ui, int64_t value, gCCmdTarget* target)
{
    const auto* request = At<const CQK4AddToCategorySetup>(value);
    if (!request || !request->m_pCollection)
        return 24;
    return ShowPane<150900, EShow::kValue>(ui, value, target);
}

// The floating picker starts from the colour it is given: without one it
// has nothing to start from, and none opens.
long ShowFloatingColour(CQK3UIManager& ui, int64_t value, gCCmdTarget* target)
{
    if (!At<const void>(value))
        return kRefused;
    return ShowPane<122200, EShow::kValue>(ui, value, target);
}
} // namespace

CQK3UIManager::STierTable CQK3UIManager::PromptAndPanelCommands()
{
    using enum EShow;
    // The prompts and pickers read the record their value points at.
    constexpr ETierValue kRecord = ETierValue::kRecordAt;
    static constexpr STierHandler kRows[] = {
        {0xB2DFA18F, &ShowPane<1000, kValue>, kRecord},   // "CID_ShowSavePrompt"
        {0xB2DFA190, &ShowPane<101000, kValue>, kRecord}, // "CID_ShowStringPrompt"
        {0xB2DFA191, &ShowPane<129500, kValue>, kRecord}, // "CID_ShowMLStringPrompt"
        {0xB2DFA194, &ShowPane<124800, kValue>, kRecord}, // "CID_ShowYesNoDialog"
        {0xB2DFA195, &ShowPane<124820, kValue>, kRecord}, // "CID_ShowAssignShortcutDialog"
        {0xB2DFA196, &ShowPane<124850, kValue>, kRecord}, // "CID_ShowShadowEditDialog"
        {0xB2DFA197, &ShowPane<112181, kValue>, kRecord}, // "CID_ShowPreciseColourPickerForItem"
        {0xB2DFA19B, &ShowPane<128500, kValue>, kRecord}, // "CID_ShowDropDialog"
        {0xB2DFA19D, &ShowPane<150250, kValue>, kRecord}, // "CID_ShowGradientEditor"
        {0xB2DFA19E, &ShowPane<150800, kValue>, kRecord}, // "CID_ShowPointInput"
        {0xB2DFA19F, &ShowAddToCategory, kRecord},        // "CID_ShowAddItemToCategory"
        {0xB2DFA1A4, &ShowFloatingColour, kRecord},       // "CID_TriggerFloatingColour"
        {0xB2DFA1A5, &ShowPane<104000, kInBackdrop>},     // "esCID_CreateCustomPickerForCategory"
        {0xB2DFA1B5, &ShowPane<128300, kInBackdrop>},     // "CID_GetCustomPresetIcon"
        {0xB2DFA1B6, &ShowPane<128600, kValue>},          // "CID_CreateStickerSheetForGroup"
        {0xB2DFA1BA, &ShowPane<151010, kNoValue>},        // "CID_ShowGradientCollection"
        {0xB2DFA1BB, &ShowPane<150950, kNoValue>},        // "CID_ShowPatternPane"
        {0xB2DFA1BC, &ShowPane<151350, kNoValue>},        // "CID_ShowSampleCollectionPane"
        {kShowScriptNoteEditor,
         [](CQK3UIManager& ui, int64_t v, gCCmdTarget*) { return ui.ShowNoteEditor(v); }, kRecord},
        {kShowScriptHighlightEditor,
         [](CQK3UIManager& ui, int64_t v, gCCmdTarget*) { return ui.ShowHighlightEditor(v); },
         kRecord},
    };
    return {kRows, std::size(kRows)};
}

long CQK3UIManager::ShowNoteEditor(int64_t value)
{
    // A new editor for each note: the one before is the script's already.
    const PaneMaker maker = PanelMaker(kNoteEditorPanel);
    std::unique_ptr<CQK3PaneFace> editor(maker ? maker() : nullptr);
    if (!editor || editor->SetupRoot(this, nullptr, value))
    {
        ReportText(24, kPanelNotMadeText);
        return 0;
    }
    CQK3PaneFace* shown = editor.release();
    AddOpenPanel(shown);
    return shown->Show(1, 1, 0, nullptr);
}

long CQK3UIManager::ShowHighlightEditor(int64_t value)
{
    const void* spotlight = At<const void>(value);
    if (!spotlight)
        return kRefused;
    // Made and set up once, then kept for every highlight.
    if (!m_pSpotlightEditor)
    {
        m_pSpotlightEditor.reset(m_pfnSpotlightEditorMaker ? m_pfnSpotlightEditorMaker() : nullptr);
        if (m_pSpotlightEditor && m_pSpotlightEditor->SetupRoot(this, nullptr, 0))
            m_pSpotlightEditor.reset();
    }
    if (!m_pSpotlightEditor || m_pSpotlightEditor->ShowEditor(spotlight))
    {
        // A failed editor is not tried again: the next highlight makes one.
        m_pSpotlightEditor.reset();
        ReportText(24, kPanelNotMadeText);
    }
    return 0;
}
