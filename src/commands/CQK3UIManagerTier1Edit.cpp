// Tier 1's edit commands: the history steps and the clipboard, each one
// request to the backbone, recorded whatever the request met.
#include <cstdint>

#include "CQK3UIManager.h"
#include "CQK3UIManagerTierSupport.h"
#include "MessageIds.h"

using namespace tiercommands;

namespace
{
constexpr uint32_t kUndo = 0xB2DFA09C;
constexpr uint32_t kRedo = 0xB2DFA09D;
constexpr uint32_t kCut = 0xB2DFA09E;
constexpr uint32_t kCopy = 0xB2DFA09F;
constexpr uint32_t kPaste = 0xB2DFA0A0;
constexpr uint32_t kCropToSelection = 0xB2DFA0A1;
constexpr uint32_t kClear = 0xB2DFA0A2;

// How the request names what it acts on.
enum class EAbout
{
    kNothing,      // no data, value 0
    kManager,      // the manager as data, value 0
    kCurrentLayer, // the manager as data, the current layer as value
};

// What fails is the stack's or the history's to tell: the command answers
// 0 and is recorded as the user gave it.
template <uint32_t Command, uint32_t Message, EAbout About>
long Send(CQK3UIManager& ui, int64_t, gCCmdTarget*)
{
    if (About == EAbout::kNothing)
        (void)ui.SetBackboneData(Message, nullptr, 0);
    else
        (void)ui.SetBackboneData(Message, &ui,
                                 About == EAbout::kCurrentLayer ? int64_t(CurrentLayer(ui)) : 0);
    ui.Script(Command);
    return 0;
}
} // namespace

CQK3UIManager::STierTable CQK3UIManager::Tier1EditCommands()
{
    using enum EAbout;
    static constexpr STierHandler kRows[] = {
        {kUndo, &Send<kUndo, msgUndo, kManager>},
        {kRedo, &Send<kRedo, msgRedo, kManager>},
        {kCut, &Send<kCut, msgClipboardCut, kCurrentLayer>},
        {kCopy, &Send<kCopy, msgClipboardCopy, kCurrentLayer>},
        {kPaste, &Send<kPaste, msgClipboardPaste, kNothing>},
        {kCropToSelection, &Send<kCropToSelection, msgCropToSelection, kNothing>},
        {kClear, &Send<kClear, msgEraseSelection, kCurrentLayer>},
    };
    return {kRows, std::size(kRows)};
}
