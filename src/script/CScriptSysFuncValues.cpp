/*
 * Computes the values of the layer, system and file functions once their names have been
 * recognised. Each reads its arguments from the front of the text, then asks the backbone, the
 * script manager, the application or the file system, and wraps the answer in a new variable.
 * Backbone questions pass the address of a local as an integer and read the answer from that local
 * afterwards. A malformed call gives an error code, whereas a file operation that is refused or
 * fails gives a flag of 0. File changes go through the user's consent first.
 */
#include "CScriptSysFunc.h"

#include "CAppBase.h"
#include "CFlagVariable.h"
#include "CIntVariable.h"
#include "CLayerBase.h"
#include "CProjectInfo.h"
#include "CRealVariable.h"
#include "CScriptFileConsent.h"
#include "CScriptManager.h"
#include "CStringVariable.h"
#include "CTabletServices.h"
#include "CToolBase.h"
#include "CVTLBackboneFace.h"
#include "MessageIds.h"
#include "SLayerProp.h"
#include "gCAppUtils.h"
#include "gCCmdTarget.h"
#include "gCErrors.h"
#include "gCFRef.h"
#include "gCFileIO.h"
#include "gCStringTable.h"

using CScriptVarDef::CContext;
using CScriptVarDef::CVariable;

namespace
{
// The title of the question box.
constexpr uint32_t kYesNoTitleID = 0xB2D0607Bu;

// The pointer's type is lost in the integer, so the variable passed must be of the type the
// message's receiver writes. It must also live until the call returns, as the locals used here do.
template <class T> int64_t SysValueAt(T* address)
{
    return int64_t(reinterpret_cast<intptr_t>(address));
}

// Takes one expected mark and the blanks after it from the front; when the mark is missing the
// text is left unchanged and the result is 6.
long SysValueMark(gCString& text, char16_t mark)
{
    if (text.IsEmpty() || text[0] != mark)
        return 6;
    text.RemoveChar(0, 1);
    CScriptVarDef::TrimBlanks(text);
    return 0;
}

// A string expression's text; 6 for any other value.
long SysValueText(gCString& value, gCString& text, CContext& context)
{
    // There is no conversion: a number where a text is expected gives 6.
    std::unique_ptr<CVariable> read;
    if (const long error = CVariable::Evaluate(read, text, context))
        return error;
    if (!read || read->m_nType != CScriptVarDef::eVarString)
        return 6;
    value = static_cast<const CScriptVarDef::CStringVariable&>(*read).m_csValue;
    return 0;
}

// Callers take 0 as answered and any other result as no answer, and they preset their variable so
// that an unanswered question still leaves a defined value.
long SysValueBackbone(uint32_t id, int64_t value)
{
    return gCCmdTarget::GetBackboneDataStatic(id, nullptr, value);
}

// The word is not reduced to 0 or 1, so callers that hold a condition pass 1 or 0 themselves.
std::unique_ptr<CVariable> SysValueFlag(long word)
{
    // The getter's word as it is.
    return std::make_unique<CScriptVarDef::CFlagVariable>(gCString(), int32_t(word));
}

// A path a script names: a NUL inside would name another file than the
// one shown in the question.
bool SysValuePathUsable(const gCString& path)
{
    // An empty path is refused without an error code, so FileExists on an empty string simply
    // gives 0.
    if (path.IsEmpty())
        return false;
    for (long k = 0; k < path.GetLength(); ++k)
        if (path[k] == u'\0')
            return false;
    return true;
}

// Asks once per run before a script changes files: true when it may.
bool SysValueMayChange(const gCString& path, CContext& context)
{
    // Ask answers 0 for permission. The context's consent object outlives this call, so its answer
    // can serve later calls; without one, the temporary object below is gone after this question.
    if (context.m_pConsent)
        return context.m_pConsent->Ask(path) == 0;
    CScriptFileConsent once;
    return once.Ask(path) == 0;
}
} // namespace

long CScriptSysFunc::EvaluateLayerValueFunction(long function, std::unique_ptr<CVariable>& result,
                                                gCString& text, CContext& context)
{
    int32_t index = 0;
    if (const long error = SysValueMark(text, u'('))
        return error;
    if (const long error = CVariable::ExtractInt(index, text, context))
        return error;
    // The canvas is needed only as proof that there is one; the pointer is not used further.
    void* canvas = nullptr;
    if (SysValueBackbone(msgGetCanvas, SysValueAt(&canvas)) != 0 || !canvas)
        return 6;
    long count = 0;
    if (SysValueBackbone(msgLayerCount, SysValueAt(&count)) != 0)
        return 6;
    // Valid indices run from 0 to count - 1: with three layers, 2 is accepted and 3 is reported.
    // The check must precede the lookup, which is given the index as it stands.
    if (index < 0 || index >= count)
    {
        ReportError(6, gCString(u"Layer index out of range:  ") + gCString(long(index)));
        return 6;
    }
    // The record works both ways: it carries the index to the backbone and brings the layer's
    // pointer back.
    SLayerProp ask;
    ask.m_nLayer = index;
    if (SysValueBackbone(msgLayerByUID, SysValueAt(&ask)) != 0)
        return 6;
    const CLayerBase* layer = ask.PointerValue<CLayerBase>();
    if (!layer)
        return 6;
    // The cases follow the order of m_csLayerFuncNames, with the last entry as the default.
    switch (function)
    {
    case 0:
        result = std::make_unique<CScriptVarDef::CStringVariable>(layer->LayerName());
        break;
    case 1:
        result = CScriptVarDef::NewReal(layer->LayerOpacity());
        break;
    case 2:
        result = SysValueFlag(layer->LayerVisible());
        break;
    case 3:
        result = CScriptVarDef::NewInt(int32_t(layer->LayerBlendMode()));
        break;
    case 4:
        result = CScriptVarDef::NewInt(int32_t(layer->LayerBumpBlending()));
        break;
    case 5:
        result = CScriptVarDef::NewInt(int32_t(layer->LayerType()));
        break;
    case 6:
        result = SysValueFlag(layer->LayerPreserveTransparency());
        break;
    case 7:
        result = SysValueFlag(layer->PreservePixels());
        break;
    case 8:
        result = SysValueFlag(layer->PreservePosition());
        break;
    default:
        result = SysValueFlag(layer->LayerLockAll());
        break;
    }
    // The value is already stored when the ")" is tested; if the mark is missing, the caller
    // discards the value.
    return SysValueMark(text, u')');
}

long CScriptSysFunc::EvaluateSystemValueFunction(long function, std::unique_ptr<CVariable>& result,
                                                 gCString& text, CContext& context)
{
    if (const long error = SysValueMark(text, u'('))
        return error;
    // The manager may be null, and the mouse and transform cases below must then still answer,
    // which the two static defaults make possible.
    CScriptManager* manager = Manager(context);
    // The script's own state: without a manager, the state a run starts with.
    static const CScriptManager::CTransformState kFresh;
    static const CTabletPoint kNoSample;
    // These are references, so the cases read the manager's current state and not a copy.
    const CScriptManager::CTransformState& state = manager ? manager->m_Transform : kFresh;
    const CTabletPoint& sample = manager ? manager->m_tpMouse : kNoSample;
    CAppBase* app = CAppBase::m_pApp;
    float real = 0.0f;
    // The cases follow the order of m_csSysGetFuncNames. Most take no argument, and those that do
    // read it within their case; the closing bracket is left to the common end.
    switch (function)
    {
    case 0:
        result = CScriptVarDef::NewReal(state.m_rScaleX);
        break;
    case 1:
        result = CScriptVarDef::NewReal(state.m_rScaleY);
        break;
    case 2:
        result = CScriptVarDef::NewReal(state.m_rCentreX);
        break;
    case 3:
        result = CScriptVarDef::NewReal(state.m_rCentreY);
        break;
    case 4:
        result = CScriptVarDef::NewReal(state.m_rOffsetX);
        break;
    case 5:
        result = CScriptVarDef::NewReal(state.m_rOffsetY);
        break;
    case 6:
        result = CScriptVarDef::NewReal(state.m_rRotation);
        break;
    case 7:
        result = CScriptVarDef::NewReal(state.m_cpColour.m_rHue);
        break;
    case 8:
        result = CScriptVarDef::NewReal(state.m_cpColour.m_rLightness);
        break;
    case 9:
        result = CScriptVarDef::NewReal(state.m_cpColour.m_rSaturation);
        break;
    case 10:
        result = CScriptVarDef::NewReal(state.m_cpColour.m_rRed);
        break;
    case 11:
        result = CScriptVarDef::NewReal(state.m_cpColour.m_rGreen);
        break;
    case 12:
        result = CScriptVarDef::NewReal(state.m_cpColour.m_rBlue);
        break;
    case 13:
        result = CScriptVarDef::NewReal(state.m_rMetal);
        break;
    case 14:
    case 15:
    case 16:
    {
        // The three painting values come from one record, and without a painting the call fails
        // with 6 instead of giving 0. The resolution loses its fraction, so 299.9 would read as
        // 299.
        CProjectInfo* painting = nullptr;
        if (SysValueBackbone(msgGetProjectInfo, SysValueAt(&painting)) != 0 || !painting)
            return 6;
        result = CScriptVarDef::NewInt(function == 14   ? painting->m_nWidth
                                       : function == 15 ? painting->m_nHeight
                                                        : CVariable::TruncToInt32(painting->m_rResolution));
        break;
    }
    case 17:
        result = CScriptVarDef::NewReal(sample.m_rX);
        break;
    case 18:
        result = CScriptVarDef::NewReal(sample.m_rY);
        break;
    case 19:
        result = CScriptVarDef::NewReal(sample.m_rPressure);
        break;
    case 20:
        result = CScriptVarDef::NewReal(sample.m_rTiltAltitude);
        break;
    case 21:
        result = CScriptVarDef::NewReal(sample.m_rTiltDirection);
        break;
    case 22:
        result = SysValueFlag(manager ? manager->m_fMouseInverted : 0);
        break;
    case 23:
        result = CScriptVarDef::NewInt(manager ? manager->m_nMouseEventType : 0);
        break;
    case 24:
    {
        // Without an application or tablet service the button counts as up, as the three keys
        // below do without an application.
        CTabletServices* tablet = app ? app->TabletServices() : nullptr;
        result = SysValueFlag(tablet && tablet->ButtonDown() ? 1 : 0);
        break;
    }
    case 25:
        result = SysValueFlag(app && app->IsShiftKeyDown() ? 1 : 0);
        break;
    case 26:
        result = SysValueFlag(app && app->IsCtrlKeyDown() ? 1 : 0);
        break;
    case 27:
        result = SysValueFlag(app && app->IsAltKeyDown() ? 1 : 0);
        break;
    case 28:
    case 29:
    {
        // Both tool functions start from the current tool, but only CurrentToolSetting takes an
        // argument. CurrentToolID gives 0 when there is no tool.
        CToolBase* tool = nullptr;
        (void)SysValueBackbone(msgCurrentTool, SysValueAt(&tool)); // unanswered: no tool
        if (function == 28)
        {
            result = CScriptVarDef::NewInt(tool ? int32_t(tool->Type()) : 0);
            break;
        }
        if (tool)
        {
            int32_t setting = 0;
            if (const long error = CVariable::ExtractInt(setting, text, context))
                return error;
            // The setting's number goes in and its value comes back in the same record. The tool's
            // return code is ignored, so a setting it does not fill in reads as 0.
            struct
            {
                uint32_t m_nID;
                float m_rValue;
            } record{uint32_t(setting), 0.0f};
            (void)tool->ProcessData(msgToolProperty, nullptr, SysValueAt(&record), 0);
            real = record.m_rValue;
        }
        // Without a tool the argument stays unread and the ")" test fails.
        result = CScriptVarDef::NewReal(real);
        break;
    }
    case 30:
    case 31:
    {
        // The two functions differ only in the message sent; both take the answer from this
        // variable, and an unanswered message is an error.
        long value = 0;
        if (SysValueBackbone(function == 30 ? msgSetActiveLayer : msgLayerCount, SysValueAt(&value)) != 0)
            return 6;
        result = CScriptVarDef::NewInt(int32_t(value));
        break;
    }
    case 32:
    {
        // Without an application or string table the question is still asked, with an empty title.
        const gCStringTable* table = app ? app->GetStringTable() : nullptr;
        long answer = 0;
        if (const long error =
                GetYesNoBox(answer, table ? table->GetString(kYesNoTitleID, 0) : gCString(), text, context))
            return error;
        result = SysValueFlag(answer);
        break;
    }
    default:
        // Numbers 33, 34 and 35 become the uniform, noise and cloud kinds 0, 1 and 2. GetRandom
        // leaves the ")" in place for the test at the end.
        if (const long error = GetRandom(real, ERandomType(function - 33), text, context))
            return error;
        result = CScriptVarDef::NewReal(real);
        break;
    }
    // A value that could not be made is reported as 24 before the bracket is looked at.
    if (!result)
        return 24;
    // One test closes all cases, so an argument given to a function that takes none fails here:
    // "MouseX(5)" returns 6.
    return SysValueMark(text, u')');
}

long CScriptSysFunc::GetYesNoBox(long& answer, const gCString& title, gCString& text, CContext& context)
{
    gCString message;
    if (const long error = SysValueText(message, text, context))
        return error;
    // The leading colons call the global question box; without them this method's own name would
    // hide it. Only a result of 1 counts as yes.
    answer = ::GetYesNoBox(message, title) == 1 ? 1 : 0;
    return 0;
}

long CScriptSysFunc::EvaluateSystemFileFunction(long function, std::unique_ptr<CVariable>& result,
                                                gCString& text, CContext& context)
{
    // The whole call, including its ")", is read before a file is touched, so a malformed call
    // changes nothing on disk.
    gCString source, target;
    if (const long error = SysValueMark(text, u'('))
        return error;
    if (const long error = CVariable::ExtractString(source, text, context))
        return error;
    if (function >= 2)
    {
        if (const long error = SysValueMark(text, u','))
            return error;
        if (const long error = CVariable::ExtractString(target, text, context))
            return error;
    }
    if (const long error = SysValueMark(text, u')'))
        return error;
    // From here on a failure is no script error: the script receives 0 and can react to it.
    bool done = false;
    if (SysValuePathUsable(source) && (function < 2 || SysValuePathUsable(target)))
    {
        gCFRef from(source);
        // Existence is looked up once, before any question, so the user is not asked about a
        // source that is not there.
        const bool exists = from.Exists() != 0;
        switch (function)
        {
        case 0:
            done = exists;
            break;
        // Deleting a missing file gives 1 without asking; an existing one gives 1 only after
        // consent and a successful delete.
        case 1:
            // Nothing to delete is no failure.
            done = !exists || (SysValueMayChange(source, context) && gCFileIO::FileDelete(from) == 0);
            break;
        case 2:
        case 3:
        {
            // Renaming and moving are the same operation. The conditions run from left to right,
            // so the move is reached only with an existing source and consent.
            gCFRef to(target);
            // The question names the file that goes from its place.
            done = exists && SysValueMayChange(source, context) && gCFileIO::FileMove(from, to) == 0;
            break;
        }
        default:
        {
            // The question names the target, since copying leaves the source in place. An occupied
            // target ends the chain before the user is asked, and the function gives 0.
            gCFRef to(target);
            // The copy never replaces a file that is there.
            done = exists && to.Exists() == 0 && SysValueMayChange(target, context) &&
                   gCFileIO::FileCopy(from, to, 1) == 0;
            break;
        }
        }
    }
    result = SysValueFlag(done ? 1 : 0);
    return result ? 0 : 24;
}
