/*
 * Records tool, gradient and colour changes, and holds the small text helpers that the other
 * script writers share. ProcessData is the entry for announced changes: while recording it turns
 * them into script lines, either through Script or through ScriptToolProperty, and otherwise it
 * only keeps colour and metal values in m_Transform. ScriptToolProperty picks its line form by
 * whether a stroke block is open. ScriptGradient writes its own block of several lines, and
 * ScriptToolSettingEffect a single one.
 */
#include "CScriptManager.h"

#include "CAppBase.h"
#include "CColourHi.h"
#include "CToolBaseFace.h"
#include "MessageIds.h"
#include "gCStringTable.h"

namespace
{
// The stylus inputs the effect lines name; tilt (3) and anything beyond
// the table gets a fixed word, the number before it being what counts.
const char16_t* const csInput[3] = {u"Pressure", u"Finger Wheel", u"Barrel Twist"};
// The kinds of colour point.
const char16_t* const sType[3] = {u"User", u"Fore", u"Back"};

// What message 0xFF001071 carries.
struct SToolPropData
{
    // ProcessData reads this struct straight from the address in the message, so the order and
    // types of the fields must match what the sender fills in.
    uint32_t m_nSettingID;
    float m_rValue;
};

gCString InputName(long input)
{
    // Tilt is tested first because the table ends at 2; without this, input 3 would come out as
    // "Unknown".
    if (input == 3)
        return gCString(u"Tilt");
    return gCString(input >= 0 && input < 3 ? csInput[input] : u"Unknown");
}

template <class T> const T* At(int64_t value)
{
    // The message value is an address held in 64 bits, narrowed to pointer width before the cast.
    // Nothing checks the type, so T must be what the message really carries, and zero must be
    // ruled out beforehand.
    return reinterpret_cast<const T*>(static_cast<intptr_t>(value));
}

// A setting as the lines name it: its id in hexadecimal, then its name.
gCString SettingText(uint32_t settingID)
{
    return gCString::GetHex(settingID) + u" (" + CScriptManager::TableText(settingID) + u")";
}
} // namespace

gCString CScriptManager::TableText(uint32_t id)
{
    // Without an application object or a string table the name is empty, and callers still write
    // the number beside it.
    const gCStringTable* table = CAppBase::m_pApp ? CAppBase::m_pApp->GetStringTable() : nullptr;
    return table ? table->GetString(id, 0) : gCString();
}

gCString CScriptManager::YesNoText(long flag)
{
    return gCString(flag ? u"YES" : u"NO");
}

gCString CScriptManager::PointText(const gCRPoint& point)
{
    return gCString(u"(") + gCString(point) + u")";
}

gCString CScriptManager::QuotedText(const gCString& text)
{
    // RemoveEscapes changes its argument in place, so it works on a copy and the caller's text
    // stays as it was.
    gCString escaped = text;
    RemoveEscapes(escaped);
    return gCString(u"\"") + escaped + u"\"";
}

long CScriptManager::ScriptToolProperty(uint32_t settingID, float value)
{
    // The shared tail of both line forms; its closing brace matches the one that each form opens.
    const gCString setting = SettingText(settingID) + u", " + gCString(value) + u" }";
    // With no stroke open the change is a full command with its own CommandID. Otherwise it is a
    // shorter line inside the stroke, marked by TimePreamble and sent through WriteFileLine.
    if (m_fStrokeBlockClosed)
    {
        (void)WriteLine(CommandPreamble() + u"\tCommandID: SetToolProperty\tParamType: ToolProp\tValue: { " +
                        setting); // the write error is kept
        return 0;
    }
    // The pen is down (the finger wheel turns a setting while painting):
    // the change belongs to the stroke, at its moment.
    (void)WriteFileLine(gCString(u"\t") + TimePreamble() + u"\tToolProp\t{ " + setting); // kept
    return 0;
}

long CScriptManager::ScriptGradient(const CGradientScriptInfo& gradient)
{
    gCString name = gradient.m_csName;
    RemoveEscapes(name);
    const long colours = long(gradient.m_aColourPoints.size());
    const long alphas = long(gradient.m_aAlphaPoints.size());
    gCString line = CommandPreamble() + u"\tCommandID: CurrentGradient\tName: \"" + name + u"\"\tSmooth: " +
                    gCString(gradient.m_rSmoothness) + u"\tColourPointCount: " + gCString(colours) +
                    u"\tAlphaPointCount: " + gCString(alphas) + u"\tPoints: {";
    (void)EnsureStrokeBlockClosed(); // the write error is kept
    (void)WriteLine(line);
    for (long k = 0; k < colours; ++k)
    {
        const CGradientScriptInfo::SColourPoint& p = gradient.m_aColourPoints[size_t(k)];
        // Held as unsigned, so the one test below 3 also keeps a negative type from reaching the
        // table.
        const uint32_t type = p.m_nType;
        line = gCString(u"\t\t(Type: ") + gCString(static_cast<unsigned long>(type)) + u" (" +
               (type < 3 ? sType[type] : u"Unknown") + u")\tRGB: (" + gCString(p.m_rRed) + u", " +
               gCString(p.m_rGreen) + u", " + gCString(p.m_rBlue) + u")\tPos: " + gCString(p.m_rPosition) +
               u"\tMid: " + gCString(p.m_rMidpoint) + u")";
        // The last colour still takes a comma when alpha points follow, since both kinds form one
        // list.
        if (k + 1 < colours || alphas > 0)
            line += u",";
        (void)WriteLine(line);
    }
    line = gCString(u"\t");
    for (long k = 0; k < alphas; ++k)
    {
        const CGradientScriptInfo::SAlphaPoint& p = gradient.m_aAlphaPoints[size_t(k)];
        line += gCString(u"\t(Alpha: ") + gCString(p.m_rOpacity) + u"\tPos: " + gCString(p.m_rPosition) +
                u"\tMid: " + gCString(p.m_rMidpoint) + u")";
        if (k + 1 < alphas)
            line += u",";
        // Alpha points go two to a line, and the last one ends its line even when alone: three
        // points give lines of two and one. With no alpha points nothing is written here.
        if (k % 2 == 1 || k + 1 == alphas)
        {
            (void)WriteLine(line);
            line = gCString(u"\t");
        }
    }
    (void)WriteLine(gCString(u"    }    // End of Gradient point list."));
    return 0;
}

long CScriptManager::ScriptToolSettingEffect(long input, long toolType, uint32_t settingID, float amount)
{
    // The number is written as unsigned but the name is chosen from the signed value, so an input
    // of -1 reads "4294967295 (Unknown)".
    const gCString line = CommandPreamble() + u"\tCommandID: ToolSettingEffect\tInput: " +
                          gCString(static_cast<unsigned long>(uint32_t(input))) + u" (" + InputName(input) +
                          u")\tToolID: " + gCString(static_cast<unsigned long>(uint32_t(toolType))) + u" (" +
                          TableText(uint32_t(toolType)) + u")\tToolProp: " + SettingText(settingID) +
                          u"\tEffect: " + gCString(amount);
    (void)RecordCommandEvent(line); // the write error is kept
    return 0;
}

long CScriptManager::ProcessData(uint32_t id, const void* data, int64_t value, long flag)
{
    // The cases below read the value as an address, so zero is turned away before any of them
    // runs.
    if (!value)
        return 0;
    const bool recording = m_nScriptState == kStateRecording;
    // What this manager announces itself (a script setting the colour) is
    // no change made by the person.
    const bool own = data == static_cast<const gCCmdTarget*>(this) || data == static_cast<const void*>(this);
    switch (id)
    {
    case msgAutoCleanState:
        if (flag && recording)
            (void)Script(gCString(u"AutoCleanTool"), gCString(u"flag"),
                         gCString(*At<int32_t>(value) ? u"true" : u"false"));
        break;
    case msgToolWeight:
        if (flag && recording)
            (void)Script(gCString(u"SetToolWeight"), gCString(u"real"), gCString(*At<float>(value)));
        break;
    case msgToolProperty:
        if (flag && recording)
        {
            const SToolPropData& record = *At<SToolPropData>(value);
            // Stays null if no tool answers; the settings are then skipped, but the property line
            // is still written. AddKey comes last in the test below, so a type is marked as
            // recorded only when there is a tool and the header allows descriptions.
            CToolBaseFace* tool = nullptr;
            (void)GetBackboneData(msgCurrentTool, static_cast<gCCmdTarget*>(this), AsValue(&tool)); // none: none
            // The first change of a tool type's setting carries its whole
            // settings, so that playback starts from the same tool.
            if (tool && !(m_Header.m_nFeatureFlags & kNoToolDescriptions) &&
                m_aRecordedToolIDs.AddKey(uint32_t(tool->Type())) == 0)
            {
                const uint32_t type = uint32_t(tool->Type());
                gCMemFile settings;
                // The settings must go out before the property line that follows. If they cannot
                // be saved, only the property line is written.
                if (tool->SaveToolData(settings) == 0)
                    (void)ScriptToolPresetChange(type, TableText(type), settings); // always 0
            }
            (void)ScriptToolProperty(record.m_nSettingID, record.m_rValue);
        }
        break;
    case msgSetCurrentMetallicity:
        // Here the flag is needed in both states, while a colour change is recorded without it and
        // needs it only when kept in m_Transform.
        if (!flag)
            break;
        if (recording)
            (void)Script(gCString(u"SetMetallicValue"), gCString(u"real"), gCString(*At<float>(value)));
        else if (!own)
            m_Transform.m_rMetal = *At<float>(value);
        break;
    case msgColourChanged:
        // The own test is not applied while recording; it only keeps the manager's own
        // announcements from overwriting the kept colour.
        if (recording)
            (void)Script(gCString(u"SetForeColour"), gCString(u"Pixel"),
                         gCString::GetHex(uint32_t(At<CColourHi>(value)->m_colMain.Pixel())));
        else if (flag && !own)
            m_Transform.m_cpColour = At<CColourHi>(value)->m_colMain;
        break;
    default:
        break;
    }
    return 0;
}
