/*
 * Keeps two flags and gives them out as a settings record, as toggles in a property list and as
 * floats by setting id. The record tells the flags apart only by position, so saving and loading
 * must go in the same order. An id that is neither flag is ignored on setting and reads as 0.
 */
#include "CSampleTool.h"

#include "CToolProperty.h"
#include "HeadToolMaths.h"
#include "gCStream.h"

CSampleTool::CSampleTool()
{
    m_nType = kColourSampler;
}

CSampleTool::~CSampleTool() = default;

void CSampleTool::ResetTool()
{
    m_fCurrentLayer = 0;
    m_fLitSample = 1;
    CToolBase::ResetTool();
}

long CSampleTool::SaveLocalToolData(gCStream& stream)
{
    HeadTool::CLocalBlockWriter w(stream);
    w.Flag(m_fCurrentLayer);
    w.Flag(m_fLitSample);
    return w.Result();
}

long CSampleTool::LoadLocalToolData(gCStream& stream, long length)
{
    // A negative length is taken like an empty block: nothing is read and 0 is returned.
    if (length <= 0)
        return 0;
    HeadTool::CLocalBlockReader r(stream, length);
    r.Flag(m_fCurrentLayer);
    r.Flag(m_fLitSample);
    return r.Result();
}

long CSampleTool::GetPropertyList(gCArray<CToolProperty*>* list)
{
    if (!list)
        return 0;
    static constexpr HeadTool::SSetting kSettings[] = {
        {kSettingCurrentLayer, CToolProperty::kToggle},
        {kSettingLitSample, CToolProperty::kToggle},
    };
    return HeadTool::AppendProperties(list, kSettings, int(std::size(kSettings)));
}

long CSampleTool::SetToolProperty(uint32_t settingID, float value)
{
    // Any value but 0 turns a flag on, so 0.5 is kept as 1 and reads back as 1.0.
    if (settingID == kSettingCurrentLayer)
        m_fCurrentLayer = value != 0.0f ? 1 : 0;
    else if (settingID == kSettingLitSample)
        m_fLitSample = value != 0.0f ? 1 : 0;
    return 0;
}

float CSampleTool::GetToolProperty(uint32_t settingID)
{
    if (settingID == kSettingCurrentLayer)
        return m_fCurrentLayer ? 1.0f : 0.0f;
    if (settingID == kSettingLitSample)
        return m_fLitSample ? 1.0f : 0.0f;
    return 0.0f;
}
