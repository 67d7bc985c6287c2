// The tool's settings as messages reach them, its setting list, and the
// stylus inputs that drive settings.
#include <algorithm>
#include <utility>

#include "CAppBase.h"
#include "CScriptManagerFace.h"
#include "CToolBase.h"
#include "CToolProperty.h"
#include "CVTLBackboneFace.h"
#include "MessageIds.h"
#include "gCStringTable.h"

namespace
{
// A message's 64-bit value carrying an address: the whole pointer.
template <class T> T* Record(int64_t value)
{
    // The value is narrowed to pointer width before it becomes a pointer, so the cast also holds
    // where pointers are shorter than 64 bits.
    return reinterpret_cast<T*>(static_cast<intptr_t>(value));
}

// The inverse of Record. Only the address travels, so the object must outlive the call; the
// callers below pass locals to calls whose answer they drop.
inline int64_t AsValue(const void* p)
{
    return int64_t(reinterpret_cast<intptr_t>(p));
}

// Guards each index into m_aInputEffects that comes from a caller; negative numbers and
// kInputTypeCount itself are refused.
bool ValidInput(long inputType)
{
    return inputType >= 0 && inputType < CToolBase::kInputTypeCount;
}

// The texts the resources ship with for the four inputs.
const char16_t* const kInputLabels[CToolBase::kInputTypeCount] = {u"Pressure", u"Finger Wheel",
                                                                  u"Barrel Rotation", u"Tilt"};

// Deletes what a setting list holds, however the scope ends.
struct SPropertyListOwner
{
    gCArray<CToolProperty*> m_aList;
    ~SPropertyListOwner()
    {
        // Empty entries need no test, since deleting null does nothing. The array's own storage
        // goes afterwards, with the member.
        for (long i = 0; i < m_aList.GetSize(); ++i)
            delete m_aList.GetData()[i];
    }
};
} // namespace

// ---------------------------------------------------------------------------
// Messages

long CToolBase::ProcessData(uint32_t id, const void* data, int64_t value, long flag)
{
    // Set when a handler's result ends the message. Otherwise control falls out of the switch and
    // ProcessLocalData gets the same message, even after a case here has acted on it.
    bool done = false;
    long result = 0;
    switch (id)
    {
    case msgToolPropertyList:
    {
        auto* list = Record<gCArray<CToolProperty*>>(value);
        // Returns at once, so ProcessLocalData never sees this request; a null record gives 6, as
        // in the other cases that need one.
        return list ? GetPropertyList(list) : 6;
    }
    case msgToolProperty:
    case msgToolPropertyQuiet:
    case kQuietPropertyMessage:
    case msgToolSize:
    case msgToolSizeLowLimit:
    case msgToolSizeHighLimit:
        result = ProcessPropertyMessage(id, value, flag, done);
        break;
    case msgResetTool:
        // Sent before ResetTool runs, so whoever handles the notice still finds the settings as
        // they were.
        if (SpeaksForCopies())
            (void)SetUIData(msgToolSettingsModified, nullptr, 0); // a notice: nothing to answer
        ResetTool();
        break;
    case msgToolColourChanged:
    case msgColourChanged:
        m_fNeedsSetup = 1;
        break;
    case msgBlendProfileTable:
    {
        auto* table = Record<CBlendingProfile::CBlendingProfileTable>(value);
        if (!table)
            return 6;
        // A non-zero flag writes the caller's record into the tool, and zero fills the record from
        // it. msgRealBlending and the size and property messages use the flag the same way.
        if (flag)
            m_BlendProfile.SetProfile(*table);
        else
            *table = m_BlendProfile.m_ProfileTable;
        break;
    }
    case msgRealBlending:
    {
        auto* on = Record<int32_t>(value);
        if (!on)
            return 6;
        if (flag)
            m_BlendProfile.m_fRealBlending = *on;
        else
            *on = m_BlendProfile.m_fRealBlending;
        break;
    }
    case msgToolInputEffect:
        result = ProcessInputEffectMessage(value, flag);
        // A zero result, which also covers a record for another tool type, lets the message go on
        // to ProcessLocalData.
        done = result != 0;
        break;
    default:
        break;
    }
    if (done)
        return result;
    return ProcessLocalData(id, data, value, flag);
}

// The rows whose record is one setting value (an id and a float, or a
// float alone).
long CToolBase::ProcessPropertyMessage(uint32_t id, int64_t value, long flag, bool& done)
{
    // Assumed finished from the start, so the early returns with 6 end the message. The size
    // branch and a plain read clear it again and let ProcessLocalData follow.
    done = true;
    if (id == msgToolSize || id == msgToolSizeLowLimit || id == msgToolSizeHighLimit)
    {
        auto* number = Record<float>(value);
        if (!number)
            return 6;
        // The two limits can only be read: the flag is not looked at for them, and a write request
        // still gets the limit back in its record.
        if (id == msgToolSizeLowLimit)
            *number = SizeLowLimit();
        else if (id == msgToolSizeHighLimit)
            *number = SizeHighLimit();
        else if (flag)
            SetToolSize(*number);
        else
            *number = ToolSize();
        done = false;
        return 0;
    }
    auto* setting = Record<SPropertyValue>(value);
    if (!setting)
        return 6;
    if (!flag)
    {
        setting->m_rValue = GetToolProperty(setting->m_nSettingID);
        done = false;
        return 0;
    }
    // The size has controls of its own, and a copy's change is the primary
    // tool's to announce.
    if (id == msgToolProperty && setting->m_nSettingID != kSettingSize && SpeaksForCopies())
        (void)SetUIData(msgToolSettingsModified, nullptr, 0); // a notice: nothing to answer
    // Here done is still true, so a write ends with this result and ProcessLocalData is not
    // called.
    return SetToolProperty(setting->m_nSettingID, setting->m_rValue);
}

// Answered only by a tool of the record's type. Non-zero only for a
// failure, which ends the message.
long CToolBase::ProcessInputEffectMessage(int64_t value, long flag)
{
    auto* effect = Record<SInputEffectRecord>(value);
    if (!effect)
        return 6;
    if (effect->m_nToolType != m_nType)
        return 0;
    if (flag)
        return SetInputEffect(effect->m_nInputType, effect->m_nSettingID, effect->m_rAmount);
    effect->m_rAmount = InputEffect(effect->m_nInputType, effect->m_nSettingID);
    return 0;
}

// ---------------------------------------------------------------------------
// Settings

void CToolBase::SetAutoClean(long autoClean)
{
    m_fAutoClean = int32_t(autoClean);
    if (autoClean)
        m_fNeedsSetup = 1;
    // Turning the option off is announced too, but only turning it on asks for a new setup.
    if (SpeaksForCopies())
    {
        int32_t state = m_fAutoClean;
        (void)SetUIData(msgAutoCleanState, this, AsValue(&state)); // a notice: nothing to answer
    }
}

long CToolBase::HasToolProp(uint32_t settingID)
{
    // Each call builds the whole setting list, searches it and frees it again, so this costs far
    // more than a lookup. A list that can't be built counts as not having the setting.
    SPropertyListOwner owner;
    if (GetPropertyList(&owner.m_aList) != 0)
        return 0;
    for (long i = 0; i < owner.m_aList.GetSize(); ++i)
        if (const CToolProperty* property = owner.m_aList.GetData()[i];
            property && property->m_nSettingID == settingID)
            return 1;
    return 0;
}

// ---------------------------------------------------------------------------
// Stylus input effects

long CToolBase::SetSettingAffectedByInput(long inputType, const CStylusInputEffect* effects, uint32_t count)
{
    // A count of zero is valid even with a null pointer, and empties the input's list.
    if (!ValidInput(inputType) || (count && !effects))
        return 6;
    gCArray<CStylusInputEffect> list;
    // The new list is built aside and moved in only when complete, so a failed allocation leaves
    // the input's old effects in place.
    if (long r = list.SetSize(long(count), -1))
        return r;
    for (uint32_t i = 0; i < count; ++i)
        list.GetData()[i] = effects[i];
    m_aInputEffects[inputType] = std::move(list);
    return 0;
}

long CToolBase::SetInputEffect(long inputType, uint32_t settingID, float amount)
{
    if (!ValidInput(inputType))
        return 0;
    // Mapped once, before the search, so the comparison and the recorded script step both use the
    // resulting ID.
    settingID = CurrentSettingID(settingID);
    gCArray<CStylusInputEffect>& list = m_aInputEffects[inputType];
    for (long i = 0; i < list.GetSize(); ++i)
    {
        CStylusInputEffect& effect = list.GetData()[i];
        if (effect.m_nSettingID != settingID)
            continue;
        // An unchanged amount returns before the script is reached, so repeating a value records
        // nothing.
        if (effect.m_rAmount == amount)
            return 0;
        effect.m_rAmount = amount;
        // Copies take the new amount but stop here; otherwise one change could be recorded once
        // for each copy.
        if (m_nCopyIndex != 0)
            return 0;
        CVTLBackboneFace* backbone = CVTLBackboneFace::Current();
        CScriptManagerFace* script = backbone ? backbone->ScriptManager() : nullptr;
        if (script && script->State() == CScriptManagerFace::kRecording)
            return script->ScriptToolSettingEffect(inputType, m_nType, settingID, amount);
        return 0;
    }
    // A setting this input doesn't drive is not added and is no error; entries come from
    // SetSettingAffectedByInput.
    return 0;
}

// Gives kNoEffect both for an input out of range and for a setting the input doesn't drive, so a
// caller can't tell the two apart.
float CToolBase::InputEffect(long inputType, uint32_t settingID) const
{
    if (!ValidInput(inputType))
        return kNoEffect;
    const gCArray<CStylusInputEffect>& list = m_aInputEffects[inputType];
    for (long i = 0; i < list.GetSize(); ++i)
        if (list.GetData()[i].m_nSettingID == settingID)
            return list.GetData()[i].m_rAmount;
    return kNoEffect;
}

gCString CToolBase::InputEffectName(long inputType) const
{
    // Out-of-range inputs take the nearest end's name instead of reading past the tables.
    const long input = std::clamp(inputType, long(kInputPressure), long(kInputTilt));
    if (CAppBase::m_pApp)
        if (const gCStringTable* table = CAppBase::m_pApp->GetStringTable())
        {
            gCString text = table->GetString(kInputLabelIDs[input], 0);
            // A text starting with two percent signs counts as missing, and the built-in label is
            // used instead. The length is tested first so that a shorter text is never indexed
            // past its end.
            if (!(text.GetLength() >= 2 && text[0] == u'%' && text[1] == u'%'))
                return text;
        }
    return gCString(kInputLabels[input]);
}

// A positive amount scales the value from nothing, a negative one reduces it from full. With value
// 10 and input 0.5, amount 0.5 gives 10 * 0.5 * 0.5 = 2.5, while amount -0.5 gives 10 - 2.5 = 7.5.
float CToolBase::ApplyInputEffect(float value, float amount, float input)
{
    if (amount == kNoEffect)
        return value;
    if (amount > 0.0f)
        return value * amount * input;
    return value + value * amount * input;
}

void CToolBase::StylusFingerWheelChanged(float wheel)
{
    const gCArray<CStylusInputEffect>& list = m_aInputEffects[kInputWheel];
    // By index, read afresh each time: a setting's change travels through the
    // backbone and back into this tool.
    for (long i = 0; i < list.GetSize(); ++i)
    {
        // Copied, not referenced, because the change sent below can come back and alter the list
        // while this entry is still in use.
        const CStylusInputEffect effect = list.GetData()[i];
        const float e = effect.m_rAmount;
        // Written as a negated comparison so that an amount that is not a number is skipped too.
        if (!(e > kNoEffect) || e == 0.0f)
            continue;
        const float c = e > 0.0f ? e * wheel : 1.0f - e * wheel;
        float v;
        // Values near the ends snap to them: with e = 0.5, a wheel at 0.01 gives 0.005 and so 0,
        // while a wheel at 0.6 gives 0.3 and stays.
        if (c <= 0.0f || c < 0.01f)
            v = 0.0f;
        else if (c > 0.99f)
            v = 1.0f;
        else
            v = c;
        if (m_nCopyIndex != 0)
        {
            (void)SetToolProperty(effect.m_nSettingID, v); // a copy follows; the primary reports
            continue;
        }
        // Through the backbone, so that every copy and the interface follow.
        SPropertyValue change{effect.m_nSettingID, v};
        (void)SetBackboneData(msgToolProperty, this, AsValue(&change)); // the backbone's relay answers nothing
        m_fSettingsChanged = 1;
    }
    // One notice covers all the settings changed in the loop. During a tool call the flag stays
    // set, so the notice is held back rather than lost.
    if (m_nCopyIndex == 0 && m_fSettingsChanged && !m_fInToolCall)
    {
        (void)SetBackboneData(msgToolSettingsChanged, nullptr, 0); // a notice: nothing to answer
        m_fSettingsChanged = 0;
    }
}
