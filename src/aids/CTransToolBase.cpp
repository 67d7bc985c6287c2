/*
 * Holds two settings, the pick-layer flag and the transform mode, and tells the backbone when the
 * mode is set by a load or a property change. The settings pane reads and writes both as floats
 * through the property methods, while the tool's data block stores them as two 4-byte values.
 * Stored modes and modes from the pane pass the same range check before they are kept, so a bad
 * value leaves the current mode alone.
 */
#include "CTransToolBase.h"

#include <cmath>

#include "CToolProperty.h"
#include "HeadToolMaths.h"
#include "MessageIds.h"
#include "gCStream.h"

namespace
{
bool IsMode(long mode)
{
    // A range test works only while the accepted modes are consecutive enumerators with these two
    // at the ends.
    return mode >= CDynamicTransformInfo::kScaleRotate && mode <= CDynamicTransformInfo::kPerspective;
}
} // namespace

CTransToolBase::CTransToolBase()
{
    m_nType = kMoveTool;
}

CTransToolBase::~CTransToolBase() = default;

void CTransToolBase::ResetTool()
{
    m_fPickLayer = 0;
    m_fModeChoiceShown = 1;
    m_nTransformMode = CDynamicTransformInfo::kScaleRotate;
    m_nAppliesTo = kAppliesToView;
    CToolBase::ResetTool();
}

long CTransToolBase::ProcessLocalData(uint32_t id, const void*, int64_t value, long)
{
    if (id != msgMoveToolModeChoice)
        return 0;
    // The interface builds the settings from the property list while it
    // handles the notice; the choice is shown again for the next object.
    const int32_t previous = m_fModeChoiceShown;
    m_fModeChoiceShown = value ? 1 : 0;
    (void)SetUIData(msgToolSettingsLoaded, this, 0); // a notice
    m_fModeChoiceShown = previous;
    return 0;
}

long CTransToolBase::SaveLocalToolData(gCStream& stream)
{
    if (long r = stream.WriteInt32(m_fPickLayer ? 1 : 0))
        return r;
    return stream.WriteUint32(uint32_t(m_nTransformMode));
}

long CTransToolBase::LoadLocalToolData(gCStream& stream, long length)
{
    // The end must be worked out before the reader moves the stream. With a length of 4 the flag
    // uses up the block and the mode is left as it was; with 8 there is room for the mode too.
    const int64_t end = stream.GetFilePos() + length;
    HeadTool::CLocalBlockReader r(stream, length);
    r.Flag(m_fPickLayer);
    if (long result = r.Result())
        return result;
    // Older blocks end after the flag.
    if (stream.GetFilePos() + 4 <= end)
    {
        uint32_t mode = 0;
        if (long result = stream.ReadUint32(mode))
            return result;
        if (IsMode(long(mode)))
        {
            // Set directly rather than through SetTransformMode, which returns early when the mode
            // is unchanged; a load therefore sends the notice even for the same mode.
            m_nTransformMode = CDynamicTransformInfo::ETransformMode(mode);
            (void)SetBackboneData(msgMoveToolModeChanged, this, int64_t(mode)); // a notice
        }
    }
    SetupDerivedTool();
    return 0;
}

long CTransToolBase::GetPropertyList(gCArray<CToolProperty*>* list)
{
    if (!list)
        return 0;
    if (m_fModeChoiceShown)
    {
        const HeadTool::SSetting mode{kSettingTransformMode, CToolProperty::kChoice, kModeCount, kModeTextList,
                                      kModeImageList};
        if (long r = HeadTool::AppendProperties(list, &mode, 1))
            return r;
    }
    const HeadTool::SSetting pick{kSettingPickLayer, CToolProperty::kToggle};
    return HeadTool::AppendProperties(list, &pick, 1);
}

long CTransToolBase::SetToolProperty(uint32_t settingID, float value)
{
    // The finite test comes before the cast because converting NaN or infinity to an integer is
    // undefined. Fractions are cut off, so 1.9 selects mode 1.
    if (settingID == kSettingPickLayer)
        m_fPickLayer = value != 0.0f ? 1 : 0;
    else if (settingID == kSettingTransformMode && std::isfinite(value))
        SetTransformMode(long(std::trunc(value)));
    return 0;
}

float CTransToolBase::GetToolProperty(uint32_t settingID)
{
    if (settingID == kSettingPickLayer)
        return m_fPickLayer ? 1.0f : 0.0f;
    if (settingID == kSettingTransformMode)
        return float(m_nTransformMode);
    return 0.0f;
}

void CTransToolBase::SetTransformMode(long mode)
{
    // Only the three modes the layers know; the loader holds stored modes
    // to them alike.
    if (!IsMode(mode) || mode == m_nTransformMode)
        return;
    m_nTransformMode = CDynamicTransformInfo::ETransformMode(mode);
    (void)SetBackboneData(msgMoveToolModeChanged, this, int64_t(mode)); // a notice
}
