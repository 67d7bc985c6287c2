#include "CQK3ToolPreset.h"

#include <memory>

#include "CQK3UIManager.h"
#include "CQK3UIManagerFace.h"
#include "CScriptManagerFace.h"
#include "CToolBase.h"
#include "CVTLBackboneFace.h"
#include "MessageIds.h"
#include "ToolCommandTable.h"
#include "gCMemFile.h"

long CQK3ToolPreset::ActivatePreset()
{
    if (!m_fLoaded && m_pFileRef)
        if (ReadPreset(m_pFileRef, 0) != 0)
            return 24;
    if (!m_pToolData)
        return 6;
    int32_t type = 0;
    (void)GetBackboneData(msgCurrentToolType, this, At(&type)); // unanswered: no tool
    const gCString currentName = CommandName(toolcommands::CommandForToolType(type));
    const gCString presetName = CommandName(m_nToolCommand);
    // A preset of another tool chooses that tool first; the painter then
    // sees its own settings before the preset's replace them. A preset whose
    // tool is unknown here belongs to no tool, and is applied to none.
    if (presetName.GetLength() == 0 || gCString::CompareStringsNoCase(presetName, currentName) != 0)
    {
        if (presetName.GetLength() > 0)
            if (CQK3UIManagerFace* ui = CQK3UIManagerFace::Current())
                (void)ui->ExecuteCommand(long(uint32_t(m_nToolCommand)), 0, nullptr, 1); // the toolbox reports its own failures
        return 0;
    }
    CToolBase* tool = nullptr;
    (void)GetBackboneData(msgCurrentTool, this, At(&tool));
    if (!tool)
        return 24;
    if (long r = LoadToolDataSafely(*tool))
        return r;
    if (m_fApplyColour)
    {
        (void)SetBackboneData(msgMainColourHLS, this, At(&m_ptColour));
        (void)SetBackboneData(msgSecondaryColourHLS, this, At(&m_ptColour2));
        (void)SetBackboneData(msgSetCurrentMetallicity, this, At(&m_rMetallic));
    }
    (void)SetBackboneData(msgToolSettingsLoaded, this, 0);
    // The panes that hear it take the data for the face, not the whole object.
    (void)SetUIData(msgToolSettingsModified, static_cast<const CQK3ToolPresetFace*>(this), 0);
    CVTLBackboneFace* backbone = CVTLBackboneFace::Current();
    CScriptManagerFace* script = backbone ? backbone->ScriptManager() : nullptr;
    if (script && script->State() == CScriptManagerFace::kRecording)
        return script->ScriptToolPresetChange(uint32_t(type), currentName, *m_pToolData);
    return 0;
}

// A damaged settings block must not cost the painter the settings the tool
// has: it is tried on a fresh tool of the type first, and should the tool
// itself still refuse it, the settings it had are put back.
long CQK3ToolPreset::LoadToolDataSafely(CToolBase& tool)
{
    CVTLBackboneFace* backbone = CVTLBackboneFace::Current();
    std::unique_ptr<CToolBaseFace> fresh(backbone ? backbone->MakeTool(tool.Type()) : nullptr);
    if (fresh)
    {
        (void)m_pToolData->Rewind(); // a memory file always rewinds
        if (long r = fresh->LoadToolData(*m_pToolData, m_fApplySize))
            return r;
    }
    gCMemFile kept;
    const bool haveKept = tool.SaveToolData(kept) == 0;
    (void)m_pToolData->Rewind();
    tool.ResetTool();
    const long loaded = tool.LoadToolData(*m_pToolData, m_fApplySize);
    if (loaded && haveKept)
    {
        (void)kept.Rewind();
        tool.ResetTool();
        (void)tool.LoadToolData(kept, 1); // what the tool wrote itself it takes back
    }
    return loaded;
}
