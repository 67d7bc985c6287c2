/*
 * Ties one preset object to its file and to the tool it describes. The byte layout is left to the
 * toolpresetfile functions; the code here supplies the open file or stream, the tool's data and
 * the name of its command. m_pFileRef is the object's own copy of a reference, replaced by
 * PreparePreset and freed by the destructor, and each read opens the file anew and closes it
 * again.
 */
#include "CQK3ToolPreset.h"

#include "CMemBlock.h"
#include "CQK3UIManager.h"
#include "CToolBase.h"
#include "MessageIds.h"
#include "ToolCommandTable.h"
#include "gCFRef.h"
#include "gCFile.h"
#include "gCMemFile.h"

const char16_t* const CQK3ToolPreset::kHeaderText = toolpresetfile::kHeaderText;

namespace
{
long CommandOfName(const gCString& name)
{
    return CQK3UIManager::GetCommandIDForCommandString(name);
}
} // namespace

gCString CQK3ToolPreset::CommandName(long command)
{
    return command == -1 ? gCString() : CQK3UIManager::GetCommandStringForCommandID(uint32_t(command));
}

CQK3ToolPreset::CQK3ToolPreset() = default;

CQK3ToolPreset::~CQK3ToolPreset()
{
    delete m_pFileRef;
}

long CQK3ToolPreset::WritePreset(gCStream* stream, CToolBase* tool)
{
    if (!stream)
        return 6;
    int32_t type = 0;
    if (tool)
        type = int32_t(tool->Type());
    else
        (void)GetBackboneData(msgCurrentToolType, this, At(&type)); // unanswered: no tool
    if (long r = toolpresetfile::WriteHead(stream, m_pIcon, CommandName(toolcommands::CommandForToolType(type))))
        return r;
    if (!tool)
        (void)GetBackboneData(msgCurrentTool, this, At(&tool));
    if (!tool)
        return 24;
    gCMemFile settings;
    // Gathered in memory first, so a tool that cannot save its settings ends the write with its
    // own code before the tail is begun.
    if (long r = tool->SaveToolData(settings))
        return r;
    // The colours go with every preset, so that turning colour on later
    // has something to restore.
    C3RPoint colour(0, 0, 0);
    // A value nobody answers for goes into the file as set here: 0, 0, 0 for a colour and 0 for
    // the metallic value.
    C3RPoint colour2(0, 0, 0);
    float metallic = 0;
    (void)GetBackboneData(msgMainColourHLS, this, At(&colour));
    (void)GetBackboneData(msgSecondaryColourHLS, this, At(&colour2));
    (void)GetBackboneData(msgSetCurrentMetallicity, this, At(&metallic));
    return toolpresetfile::WriteTail(stream, settings, *this, colour, colour2, metallic);
}

long CQK3ToolPreset::ReadPreset(const gCFRef& file, long skip)
{
    return ReadPreset(const_cast<gCFRef*>(&file), skip);
}

long CQK3ToolPreset::ReadPreset(gCFRef* ref, long skip)
{
    if (!ref)
        return 6;
    // Compared by address: a caller passing m_pFileRef itself, as ActivatePreset does, needs no
    // new copy, while another object is copied even when it names the same file.
    if (ref != m_pFileRef)
        if (long r = PreparePreset(ref))
            return r;
    gCFile file;
    if (long r = file.Open(m_pFileRef, 1))
        return r;
    const long result = toolpresetfile::ReadItems(file, skip, *this, CommandOfName);
    (void)file.Close(); // read only: nothing to lose
    return result;
}

long CQK3ToolPreset::IsPresetFile(gCFile* file)
{
    return toolpresetfile::IsPresetFile(file);
}

long CQK3ToolPreset::IsPresetFile(gCFRef* ref)
{
    if (!ref)
        return 0;
    gCFile file;
    if (file.Open(ref, 1) != 0)
        return 0;
    const long answer = IsPresetFile(&file);
    (void)file.Close(); // read only: nothing to lose
    return answer;
}

long CQK3ToolPreset::GetPresetIconDataBlock(CMemBlock* block, gCFRef* ref)
{
    if (!block || !ref)
        return 6;
    gCFile file;
    // Whatever code the open gives, the caller hears 16.
    if (file.Open(ref, 1) != 0)
        return 16;
    const long result = toolpresetfile::IconBytes(file, *block);
    (void)file.Close(); // read only: nothing to lose
    return result;
}

long CQK3ToolPreset::SetIcon(CImage* image)
{
    return toolpresetfile::SetIcon(*this, image);
}

long CQK3ToolPreset::PreparePreset(gCFRef* ref)
{
    if (!ref)
        return 6;
    // Copied before the old reference is freed, so that ref may be m_pFileRef itself.
    gCFRef* copy = new gCFRef(*ref);
    if (!copy)
        return 24;
    delete m_pFileRef;
    m_pFileRef = copy;
    return 0;
}

gCString CQK3ToolPreset::Name() const
{
    return m_pFileRef ? m_pFileRef->FileName() : gCString();
}

gCString CQK3ToolPreset::FilePath() const
{
    return m_pFileRef ? m_pFileRef->FileReference() : gCString();
}
