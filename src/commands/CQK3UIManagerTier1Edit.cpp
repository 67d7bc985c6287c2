// Tier 1's edit commands: the history steps and the clipboard, each one
// request to the backbone, recorded whatever the request met.
#include <cstdint>

#include "CQK3UIManager.h"
#include "CQK3UIManagerTierSupport.h"
#include "CommandIds.h"
#include "MessageIds.h"

using namespace tiercommands;

// Named, so that its helpers never meet another file's in a unity build.
namespace tier1edit
{
constexpr uint32_t kCut = 0xB2DFA09E;
constexpr uint32_t kCopy = 0xB2DFA09F;
constexpr uint32_t kDeselectAll = 0xB2DFA118;
constexpr uint32_t kSelectAll = 0xB2DFA119;
constexpr uint32_t kInvertSelection = 0xB2DFA11A;
constexpr uint32_t kSelectLayerContents = 0xB2DFA11B;
} // namespace tier1edit

CQK3UIManager::STierTable CQK3UIManager::Tier1EditCommands()
{
    using enum EAbout;
    static constexpr STierHandler kRows[] = {
        {cidUndo, &SendAndRecord<cidUndo, msgUndo, kManager>},
        {cidRedo, &SendAndRecord<cidRedo, msgRedo, kManager>},
        {tier1edit::kCut, &SendAndRecord<tier1edit::kCut, msgClipboardCut, kCurrentLayer>},
        {tier1edit::kCopy, &SendAndRecord<tier1edit::kCopy, msgClipboardCopy, kCurrentLayer>},
        {cidPaste, &SendAndRecord<cidPaste, msgClipboardPaste, kNothing>},
        {cidCropToSelection, &SendAndRecord<cidCropToSelection, msgCropToSelection, kNothing>},
        {tier1edit::kDeselectAll, &SendAndRecord<tier1edit::kDeselectAll, msgDeselectAll, kManager>},
        {tier1edit::kSelectAll, &SendAndRecord<tier1edit::kSelectAll, msgSelectAll, kManager>},
        {tier1edit::kInvertSelection, &SendAndRecord<tier1edit::kInvertSelection, msgInvertSelection, kManager>},
        {tier1edit::kSelectLayerContents, &SendAndRecord<tier1edit::kSelectLayerContents, msgAlphaToSelection, kManager>},
        {cidClear, &SendAndRecord<cidClear, msgEraseSelection, kCurrentLayer>},
    };
    return {kRows, std::size(kRows)};
}
