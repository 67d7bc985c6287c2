// Tier 1's edit commands: the history steps and the clipboard, each one
// request to the backbone, recorded whatever the request met.
#include <cstdint>

#include "CQK3UIManager.h"
#include "CQK3UIManagerTierSupport.h"
#include "CommandIds.h"
#include "MessageIds.h"

using namespace tiercommands;

namespace
{
constexpr uint32_t kCut = 0xB2DFA09E;
constexpr uint32_t kCopy = 0xB2DFA09F;
constexpr uint32_t kDeselectAll = 0xB2DFA118;
constexpr uint32_t kSelectAll = 0xB2DFA119;
constexpr uint32_t kInvertSelection = 0xB2DFA11A;
constexpr uint32_t kSelectLayerContents = 0xB2DFA11B;
} // namespace

CQK3UIManager::STierTable CQK3UIManager::Tier1EditCommands()
{
    using enum EAbout;
    static constexpr STierHandler kRows[] = {
        {cidUndo, &SendAndRecord<cidUndo, msgUndo, kManager>},
        {cidRedo, &SendAndRecord<cidRedo, msgRedo, kManager>},
        {kCut, &SendAndRecord<kCut, msgClipboardCut, kCurrentLayer>},
        {kCopy, &SendAndRecord<kCopy, msgClipboardCopy, kCurrentLayer>},
        {cidPaste, &SendAndRecord<cidPaste, msgClipboardPaste, kNothing>},
        {cidCropToSelection, &SendAndRecord<cidCropToSelection, msgCropToSelection, kNothing>},
        {kDeselectAll, &SendAndRecord<kDeselectAll, msgDeselectAll, kManager>},
        {kSelectAll, &SendAndRecord<kSelectAll, msgSelectAll, kManager>},
        {kInvertSelection, &SendAndRecord<kInvertSelection, msgInvertSelection, kManager>},
        {kSelectLayerContents, &SendAndRecord<kSelectLayerContents, msgAlphaToSelection, kManager>},
        {cidClear, &SendAndRecord<cidClear, msgEraseSelection, kCurrentLayer>},
    };
    return {kRows, std::size(kRows)};
}
