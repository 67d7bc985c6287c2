// Tier 3: the commands that read what they load from a stream, or from the
// file or construction record their caller holds.
#include "CFrisketConstructionInfo.h"
#include "CQK3CanvasPresetManagerFace.h"
#include "CQK3UIManager.h"
#include "CQK3UIManagerTierSupport.h"
#include "CommandIds.h"
#include "MessageIds.h"

using namespace tiercommands;

// Named, so that its helpers never meet another file's in a unity build.
namespace tier3
{
constexpr uint32_t kCreateReferenceFromStream = 0xB2DFA1C6;
constexpr uint32_t kCanvasLoadGrainFromStream = 0xB2DFA1C7;
constexpr uint32_t kLoadCustomPickerFromStream = 0xB2DFA1C8;
constexpr uint32_t kLoadTraceImageFromStream = 0xB2DFA1C9;
constexpr uint32_t kLoadStencilFromStream = 0xB2DFA1CA;
constexpr uint32_t kFileImportFromStream = 0xB2DFA1CC;
} // namespace tier3

long CQK3UIManager::ExecuteTier3Command(uint32_t id, int64_t value, gCCmdTarget*)
{
    // Every command reads from what the value points at.
    if (!value && id >= tier3::kCreateReferenceFromStream && id <= tier3::kFileImportFromStream)
        return kRefused;
    switch (id)
    {
    case tier3::kCreateReferenceFromStream:
        return SetBackboneData(msgCreateReferenceFromStream, this, value);
    case tier3::kCanvasLoadGrainFromStream:
    {
        CQK3CanvasPresetManagerFace* presets = CanvasPresetManager();
        return presets ? presets->LoadCanvasGrain(At<gCStream>(value)) : 0;
    }
    case tier3::kLoadCustomPickerFromStream:
        return LoadCustomColourPicker(At<gCStream>(value));
    case tier3::kLoadTraceImageFromStream:
        return LoadTracingImage(At<gCStream>(value));
    // These two take a construction record and a file, whatever their
    // names say.
    case tier3::kLoadStencilFromStream:
        return LoadStencil(At<CFrisketConstructionInfo>(value));
    case cidLayerImportFromStream:
        return DoLayerImport(At<gCStream>(value));
    case tier3::kFileImportFromStream:
        return DoFileImport(0, At<const gCFRef>(value));
    default:
        return 0;
    }
}
