#include "CScriptManager.h"

#include "CAppBase.h"
#include "CFillToolFace.h"
#include "CToolBaseFace.h"
#include "MessageIds.h"
#include "CImageEncoderFace.h"
#include "gCStringTable.h"

namespace
{
constexpr long kFillToolType = 4921;
constexpr long kTextureFill = 2;

gCString ToolName(uint32_t toolType)
{
    const gCStringTable* table = CAppBase::m_pApp ? CAppBase::m_pApp->GetStringTable() : nullptr;
    return table ? table->GetString(toolType, 0) : gCString();
}

// A name as the reader takes it back: quotes and backslashes escaped.
gCString Escaped(const gCString& text)
{
    gCString escaped = text;
    CScriptManager::RemoveEscapes(escaped);
    return escaped;
}
} // namespace

long CScriptManager::ScriptToolPresetChange(uint32_t toolType, const gCString& toolName, const gCMemFile& data)
{
    if (m_Header.m_nFeatureFlags & kNoToolDescriptions)
        (void)m_aRecordedToolIDs.AddKey(toolType); // a duplicate is there already
    gCString line = CommandPreamble() + u"\tCommandID: ToolPreset\tToolID: ";
    line += static_cast<unsigned long>(toolType);
    line += gCString(u" (") + Escaped(toolName) + u")\tTool Data: {";
    (void)WriteLine(line);              // the line writers keep their errors
    (void)ScriptAddBinaryData(data);     // a failure is kept
    (void)WriteLine(gCString(u"    }    // End of tool preset binary data."));
    return 0;
}

long CScriptManager::ScriptFillTexture(const CTextureFillManager::CTexture& texture)
{
    gCString line = CommandPreamble() + u"\tCommandID: CurrentFillTexture\tName: \"" +
                    Escaped(texture.m_csTextureName) + u"\"";
    if (!texture.m_pImage)
    {
        (void)WriteLine(line); // the line writers keep their errors
        return 0;
    }
    // Encoded first: a texture that cannot be written leaves no open data
    // block behind, only the line naming it.
    gCMemFile png;
    const long encoded =
        CImageEncoderFace::Write(png, texture.m_pImage, gCString(u"PNG"), CImageEncoderFace::m_sDefaultParams);
    if (encoded)
    {
        (void)WriteLine(line);
        return encoded;
    }
    (void)WriteLine(line + u"\tImage: {");
    (void)ScriptAddBinaryData(png);
    (void)WriteLine(gCString(u"    }    // End of fill texture image binary data."));
    return 0;
}

void CScriptManager::DescribeStrokeTool(CToolBaseFace* tool)
{
    if (!tool)
        return;
    const uint32_t type = uint32_t(tool->Type());
    // A type already in the set was described earlier in this recording (or
    // in the painting it came back from).
    if (!(m_Header.m_nFeatureFlags & kNoToolDescriptions) && m_aRecordedToolIDs.AddKey(type) == 0)
    {
        gCMemFile data;
        if (tool->SaveToolData(data) == 0)
            (void)ScriptToolPresetChange(type, ToolName(type), data); // always 0
    }
    if (m_fFillTextureRecorded || type != kFillToolType)
        return;
    const auto* fill = dynamic_cast<const CFillToolFace*>(tool);
    if (!fill || fill->FillType() != kTextureFill)
        return;
    m_fFillTextureRecorded = 1;
    CTextureFillManager::CTexture* texture = nullptr;
    (void)GetBackboneData(msgFillTexture, static_cast<gCCmdTarget*>(this), AsValue(&texture)); // none: none
    if (texture)
        (void)ScriptFillTexture(*texture); // a texture that cannot be encoded is named alone
}
