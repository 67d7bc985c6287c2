#include "CQK3UIManager.h"

#include <algorithm>
#include <array>

#include "CAppBase.h"
#include "CQK3SpotlightAnnotationEditorFace.h"
#include "CTestLog.h"
#include "CommandIds.h"
#include "cidQK3Commands.h"
#include "MessageIds.h"
#include "gCErrors.h"
#include "gCResourceIndex.h"
#include "gCStringTable.h"

namespace
{
// The commands that work beside a transform in progress and leave it alone:
// the canvas view's zoom, resets and lighting, the canvas mover, the
// interface tint, the symmetry controls' visibility and the transform
// overlay's own popup commands.
bool LeavesTransformAlone(uint32_t id)
{
    if ((id >= cidCanvasZoomIn && id <= cidCanvasToggleLighting) || id == cidShowCanvasMover ||
        id == cidStyleSetInterfaceTint || id == cidSetSymmetryUIVisibility)
        return true;
    return (id >= cidXFormPopupFirst && id <= cidXFormPopupFirstEnd) ||
           (id >= cidXFormPopupSecond && id <= cidXFormPopupSecondEnd);
}

// The commands after which the painting in hand goes or is replaced: a
// transform in progress is cancelled rather than applied to it.
bool CancelsTransform(uint32_t id)
{
    static constexpr std::array<uint32_t, 4> kCancelling = {cidFileNew, cidFileOpen, cidFileImport,
                                                            cidCloseApplication};
    return std::find(kCancelling.begin(), kCancelling.end(), id) != kCancelling.end();
}

// Whether the id names a command a tier runs: markers, headings and ids
// without a record run nothing.
bool IsRunnable(uint32_t id)
{
    const SQK3CommandRecord* record = CQK3UIManager::FindRecord(id);
    return record && record->m_pName[0] != u'>' && !(record->m_pName[0] == u'-' && !record->m_pName[1]);
}
} // namespace

CQK3UIManager::CQK3UIManager() = default;

CQK3UIManager::~CQK3UIManager()
{
    m_pMenuIndex.reset();
    (void)m_fileMenus.Close(); // read only: nothing to lose
}

long CQK3UIManager::ExecuteCommand(long commandId, int64_t value, gCCmdTarget* target, long flag)
{
    // Ids are 32-bit: a caller holding one in a long compares it unsigned.
    const auto id = uint32_t(commandId);
    CTestLog::Command(id);
    EndTransform(id);
    // The tools, undo, redo and the zoom steps are tier 1's now, so that a
    // script being recorded keeps them like every other command.
    if (RunsStartupCommand(id) && !Tier1Handler(id))
        return CStartupUIManager::ExecuteCommand(commandId, value, target, flag);
    if (!IsRunnable(id))
        return 0;
    long result = 0;
    if (id <= cidEndOfTier1)
        result = ExecuteTier1Command(id, target);
    else if (id > cidEndOfTier2)
        result = ExecuteTier3Command(id, value, target);
    else
        result = ExecuteTier2Command(id, value, target);
    if (result)
        ReportCommandResult(result);
    return 0;
}

void CQK3UIManager::EndTransform(uint32_t id)
{
    if (LeavesTransformAlone(id))
        return;
    // Nothing to answer: without a transform in progress the backbone does
    // nothing.
    (void)SetBackboneData(msgEndTransform, this, CancelsTransform(id) ? 0 : 1);
}

void CQK3UIManager::ReportCommandResult(long result)
{
    // The framework's codes have their texts at 1010000 + code; any other
    // result is the id of the text the handler wants shown, negative ones
    // read as 32-bit ids.
    const uint32_t textId = result >= 1 && result <= 31 ? uint32_t(1010000 + result) : uint32_t(result);
    const gCStringTable* strings = CAppBase::m_pApp ? CAppBase::m_pApp->GetStringTable() : nullptr;
    ReportError(1, strings ? strings->GetString(textId, 0) : gCStringTable::ErrorText());
}
