// The system statements: the set functions (transform, colour) and the void
// functions (boxes, notes, highlights, nested files, sounds, input, the
// transform stack, assertions and the waits), with the script manager's
// operations that belong to them.
#include <cmath>

#include "CAppBase.h"
#include "CCanvas.h"
#include "CFlagVariable.h"
#include "CIntVariable.h"
#include "CQK3BubbleAnnotationData.h"
#include "CQK3UIManagerFace.h"
#include "CRealVariable.h"
#include "CScriptManager.h"
#include "CScriptSysFunc.h"
#include "CShowSystemCursor.h"
#include "CStringVariable.h"
#include "CTabletServices.h"
#include "CVTLBackbone.h"
#include "CWidget.h"
#include "MessageIds.h"
#include "gCAppUtils.h"
#include "gCFRef.h"
#include "gCStringTable.h"

using CScriptVarDef::CContext;
using CScriptVarDef::CVariable;

namespace
{
// The title of MessageBox, the tip of WaitResumeAtMouse.
constexpr uint32_t kMessageBoxTitle = 0xB2D0607Cu;
constexpr uint32_t kWaitAtMouseTip = 0xB2D06077u;

// Without an application or its string table the text is empty, so a caller can still put up its
// box or tip.
gCString StatementText(uint32_t id)
{
    const gCStringTable* table = CAppBase::m_pApp ? CAppBase::m_pApp->GetStringTable() : nullptr;
    return table ? table->GetString(id, 0) : gCString();
}

// Packs the address of a caller's local into the integer that a backbone call carries. The address
// holds only while that local lives, so it must not be kept past the call.
template <class T> int64_t StatementAt(T* address)
{
    return int64_t(reinterpret_cast<intptr_t>(address));
}

// "(", "," or ")" at the front, removed with the blanks after it; 6 when
// it is not there.
long Mark(gCString& text, char16_t mark)
{
    // Only the first unit is compared, so the text must come in with its blanks already trimmed:
    // ", 5" with the mark "," leaves "5", while " , 5" gives 6.
    if (text.IsEmpty() || text[0] != mark)
        return 6;
    text.RemoveChar(0, 1);
    CScriptVarDef::TrimBlanks(text);
    return 0;
}

// A string expression's text; any other value, or none, is 6.
long Text(gCString& value, gCString& text, CContext& context)
{
    std::unique_ptr<CVariable> read;
    if (const long error = CVariable::Evaluate(read, text, context))
        return error;
    if (!read || read->m_nType != CScriptVarDef::eVarString)
        return 6;
    // The value is written only here, after the type check, so on a failure the caller's string is
    // as it was.
    value = static_cast<const CScriptVarDef::CStringVariable&>(*read).m_csValue;
    CScriptVarDef::TrimBlanks(text);
    return 0;
}

// Reals and ints after a mark; each 0 or a code.
long Real(float& value, gCString& text, CContext& context, char16_t mark)
{
    if (long r = Mark(text, mark))
        return r;
    if (long r = CVariable::ExtractReal(value, text, context))
        return r;
    // The blanks go now because the next call to Mark looks at the first unit alone; without this
    // "1 , 2" would fail at the comma.
    CScriptVarDef::TrimBlanks(text);
    return 0;
}

long Int(int32_t& value, gCString& text, CContext& context, char16_t mark)
{
    if (long r = Mark(text, mark))
        return r;
    if (long r = CVariable::ExtractInt(value, text, context))
        return r;
    CScriptVarDef::TrimBlanks(text);
    return 0;
}

float Clamp(float value, float low, float high)
{
    return value < low ? low : value > high ? high : value;
}

// A path a script names, as a file that can be read: 14 when nothing is
// there or it is no file, so that the script reports it.
long Readable(const gCString& path)
{
    if (path.IsEmpty())
        return 14;
    for (long k = 0; k < path.GetLength(); ++k)
        if (path[k] == u'\0')
            return 14;
    gCFRef ref(path);
    return ref.Exists() ? 0 : 14;
}

CCanvas* Canvas(CScriptManager& manager)
{
    // The pointer stays null when nobody answers the request, and the cast gives null for a null
    // or for a canvas of another class, so callers test the one result.
    CCanvasFace* canvas = nullptr;
    (void)manager.GetBackboneData(msgGetCanvas, static_cast<gCCmdTarget*>(&manager), StatementAt(&canvas));
    return dynamic_cast<CCanvas*>(canvas);
}

// Whether the value makes a flag true, as "=" into a flag takes it: a flag
// as it is, an int that is not 0, a real whose truncation is not 0; any
// other value leaves the flag 0.
bool Truth(const CVariable& value)
{
    // A real of 0.7 truncates to 0 and is false, while -1.5 truncates to -1 and is true.
    switch (value.m_nType)
    {
    case CScriptVarDef::eVarFlag:
        return static_cast<const CScriptVarDef::CFlagVariable&>(value).m_fValue != 0;
    case CScriptVarDef::eVarInt:
        return static_cast<const CScriptVarDef::CIntVariable&>(value).m_nValue != 0;
    case CScriptVarDef::eVarReal:
        return CVariable::TruncToInt32(static_cast<const CScriptVarDef::CRealVariable&>(value).m_rValue) != 0;
    default:
        return false;
    }
}
} // namespace

// Runs a statement by its name and answers in three ways: 0 when the name is not one of the system
// functions, 2 when the statement ran, any other code when it failed. The length is the number of
// units to drop from the front of the text, so that the arguments remain; -1 means there is
// nothing to run.
long CScriptSysFunc::EvaluateSystemVoidFunction(const gCString& name, long length, gCString& text, CContext& context)
{
    if (length == -1)
        return 0;
    // The three lists are searched in turn and a hit stops the search, so at most one index is 0
    // or more, and a name in two lists belongs to the earlier one.
    const long set = FindName(name, m_csSysSetFuncNames, 8);
    const long call = set >= 0 ? -1 : FindName(name, m_csSysVoidFuncNames, 16);
    const long file = set >= 0 || call >= 0 ? -1 : FindName(name, m_csSysFileFuncNames, 5);
    if (set < 0 && call < 0 && file < 0)
        return 0;
    // The text is cut only once the name is known. On a 0 return it is still whole, and the caller
    // can read it some other way.
    text = length < text.GetLength() ? text.GetClipLeft(length) : gCString();
    CScriptVarDef::TrimBlanks(text);
    long result = 0;
    if (set >= 0)
        result = EvaluateSystemSetFunction(set, text, context);
    else if (call >= 0)
        result = EvaluateSystemVoidFunction(call, text, context);
    else
    {
        // The file function's answer is not wanted here.
        std::unique_ptr<CVariable> discarded;
        result = EvaluateSystemFileFunction(file, discarded, text, context);
    }
    // A handler's 0 has to become 2, because 0 from this method already means that the name was
    // not recognised.
    return result ? result : 2;
}

// Reads one, two or three numbers first and acts on them afterwards, so a number that cannot be
// read changes nothing. The colours go both to the application and to the transform state; the
// scale, centre, offset, rotation and metal settings go to the state alone.
long CScriptSysFunc::EvaluateSystemSetFunction(long function, gCString& text, CContext& context)
{
    CScriptManager* manager = Manager(context);
    if (!manager)
        return 24;
    float a = 0.0f, b = 0.0f, c = 0.0f;
    // For function 4 the count is 3, so "(0.25, 0.5, 1)" is read as "(" and 0.25, then "," and
    // 0.5, then "," and 1, which leaves ")" for the check at the end.
    const long count = function == 3 || function == 6 ? 1 : function == 4 || function == 5 ? 3 : 2;
    float* values[3] = {&a, &b, &c};
    for (long k = 0; k < count; ++k)
        if (long r = Real(*values[k], text, context, k == 0 ? u'(' : u','))
            return r;
    // This is a reference to the manager's live state, not a copy: each assignment below holds at
    // once for the statements that follow.
    CScriptManager::CTransformState& state = manager->m_Transform;
    switch (function)
    {
    case 0:
        // The lower bound keeps the scale above zero: 0 or a negative number becomes 0.001.
        state.m_rScaleX = Clamp(a, 0.001f, 1000.0f);
        state.m_rScaleY = Clamp(b, 0.001f, 1000.0f);
        break;
    case 1:
        state.m_rCentreX = a;
        state.m_rCentreY = b;
        break;
    case 2:
        state.m_rOffsetX = a;
        state.m_rOffsetY = b;
        break;
    case 3:
        state.m_rRotation = a;
        break;
    case 4:
    {
        // The hue is wrapped, not clamped, as it runs round a circle. 1.25 becomes 0.25; -0.25
        // stays -0.25 after fmod, which keeps the sign, and the added 1 makes it 0.75.
        float hue = std::fmod(a, 1.0f);
        if (hue < 0.0f)
            hue += 1.0f;
        float hls[3] = {hue, Clamp(b, 0.0f, 1.0f), Clamp(c, 0.0f, 1.0f)};
        (void)manager->SetBackboneData(msgMainColourHLS, static_cast<gCCmdTarget*>(manager),
                                       StatementAt(hls)); // the colour is set or the application has none
        // The state takes the colour whether or not the application did, so a later push and pop
        // of the transform carries it along.
        state.m_cpColour.SetHLS(hls[0], hls[1], hls[2]);
        break;
    }
    case 5:
    {
        float rgb[3] = {Clamp(a, 0.0f, 1.0f), Clamp(b, 0.0f, 1.0f), Clamp(c, 0.0f, 1.0f)};
        (void)manager->SetBackboneData(msgSetCurrentColour, static_cast<gCCmdTarget*>(manager),
                                       StatementAt(rgb)); // as above
        state.m_cpColour.SetRGB(rgb[0], rgb[1], rgb[2]);
        break;
    }
    case 6:
        state.m_rMetal = Clamp(a, 0.0f, 1.0f);
        break;
    default:
        // The point goes to the canvas as the script wrote it, without the transform that note
        // boxes and highlights apply to theirs.
        if (CCanvas* canvas = Canvas(*manager))
            (void)canvas->SampleColourAtCanvasPoint(gCRPoint(a, b)); // always 0
        break;
    }
    // The values are in place by the time the closing mark is checked; a missing ")" gives 6 and
    // does not take them back.
    return Mark(text, u')');
}

// Runs one void function by its index. A case that ends in break goes on to the closing mark
// below, while one that returns skips that check, so a new case has to choose between the two.
long CScriptSysFunc::EvaluateSystemVoidFunction(long function, gCString& text, CContext& context)
{
    CScriptManager* manager = Manager(context);
    if (!manager)
        return 24;
    if (long r = Mark(text, u'('))
        return r;
    gCString message;
    // These six functions take a string as their first argument. It is read here for all of them,
    // which leaves the text at the "," or ")" behind it.
    if (function <= 2 || (function >= 7 && function <= 9))
        if (long r = Text(message, text, context))
            return r;
    // There may be no interface. The cases still read their arguments then, so a badly written
    // statement is reported either way.
    CQK3UIManagerFace* ui = CQK3UIManagerFace::Current();
    switch (function)
    {
    case 0:
    {
        // The object has to live as long as the box is up, which is why it has a name and a block
        // of its own.
        CShowSystemCursor cursor;
        (void)gMessageBox(message, StatementText(kMessageBoxTitle)); // one button, no answer
        break;
    }
    case 1:
    {
        CQK3BubbleAnnotationData note(-1, 0, message);
        if (ui)
            (void)ui->ScriptDoNoteBox(&note); // a tip that cannot show is told by the interface
        break;
    }
    case 2:
    {
        float width = 0.0f, height = 0.0f, x = 0.0f, y = 0.0f, position = 0.0f;
        int32_t side = 0, id = 0;
        if (long r = Real(width, text, context, u','))
            return r;
        if (long r = Real(height, text, context, u','))
            return r;
        if (long r = Real(x, text, context, u','))
            return r;
        if (long r = Real(y, text, context, u','))
            return r;
        if (long r = Int(side, text, context, u','))
            return r;
        if (long r = Real(position, text, context, u','))
            return r;
        // A side outside 0 to 3 is moved to the nearest end, so 7 becomes 3 and -2 becomes 0, and
        // does not stop the script.
        side = side < 0 ? 0 : side > 3 ? 3 : side;
        position = Clamp(position, 0.0f, 1.0f);
        if (long r = Int(id, text, context, u','))
            return r;
        CQK3BubbleAnnotationData note(id, id == -1 ? 1 : 0, message);
        // Only the position goes through the current transform; the width and height are stored as
        // the script gave them.
        gCRPoint point(x, y);
        manager->m_Transform.Transform(point);
        note.m_ptPosition = point;
        note.m_rWidth = width;
        note.m_rHeight = height;
        note.m_nSide = side;
        note.m_rTailPosition = position;
        if (ui)
            (void)ui->ScriptDoNoteBox(&note); // its result is not the script's
        break;
    }
    case 3:
    {
        int32_t id = 0;
        // The "(" is already gone, so the first number is read directly; Int would ask for a mark
        // in front of it.
        if (long r = CVariable::ExtractInt(id, text, context))
            return r;
        CScriptVarDef::TrimBlanks(text);
        if (ui)
            (void)ui->ScriptDoDismissNoteBox(id); // always 0
        break;
    }
    case 4:
    {
        float x = 0.0f, y = 0.0f, radius = 0.0f;
        uint32_t colour = 0;
        if (long r = CVariable::ExtractReal(x, text, context))
            return r;
        CScriptVarDef::TrimBlanks(text);
        if (long r = Real(y, text, context, u','))
            return r;
        if (long r = Real(radius, text, context, u','))
            return r;
        if (long r = Mark(text, u','))
            return r;
        if (long r = CVariable::ExtractInt(colour, text, context))
            return r;
        CScriptVarDef::TrimBlanks(text);
        const CScriptManager::CTransformState& state = manager->m_Transform;
        gCRPoint point(x, y);
        state.Transform(point);
        // A circle has one radius but the transform has two scales, so their mean is used, for the
        // script's scale and the global one alike. With scales 2 and 4 and global scales of 1, k
        // is 3 and a radius of 5 becomes 15, before the clamp.
        const float k = ((state.m_rScaleX + state.m_rScaleY) * 0.5f) *
                        ((CScriptManager::CTransformState::rGlobalScaleX +
                          CScriptManager::CTransformState::rGlobalScaleY) *
                         0.5f);
        radius = Clamp(radius * k, 0.001f, 1000.0f);
        if (ui)
            (void)ui->ScriptDoCanvasHighlight(point, radius, colour); // always 0
        break;
    }
    case 5:
        if (ui)
            (void)ui->ScriptDoDismissCanvasHighlight(); // always 0
        break;
    case 6:
        m_rndRandom.Randomize();
        break;
    case 7:
    {
        // The closing mark and the file are checked before the push, so a bad statement leaves the
        // file state alone. The case returns directly because its ")" is used up and the check at
        // the end would look for a second one.
        if (long r = Mark(text, u')'))
            return r;
        if (long r = Readable(message))
            return r;
        return manager->PushFile(gCFRef(message));
    }
    case 8:
        if (long r = manager->m_AnnotationManager.PlaySoundFile(message))
            return r;
        break;
    case 9:
        if (long r = DoInputBox(message, context))
            return r;
        break;
    case 10:
        // A full stack is the script's error and gives 6; a push that fails below the limit gives
        // 5.
        if (manager->m_aTransformStack.GetSize() >= long(CScriptManager::kMaxTransformStates))
            return 6;
        if (manager->m_aTransformStack.Push(manager->m_Transform))
            return 5;
        break;
    case 11:
        // The pop replaces the whole transform state, its colour included, so the colours are set
        // after it, with the restored state in place.
        if (long r = manager->PopTransformState())
            return r;
        (void)manager->SetPigmoraColours(0);
        break;
    case 12:
    {
        std::unique_ptr<CVariable> value;
        if (long r = CVariable::Evaluate(value, text, context))
            return r;
        if (!value)
            return 6;
        CScriptVarDef::TrimBlanks(text);
        // A string is never true here, so asserting one brings up the message whatever it holds.
        if (!Truth(*value))
            (void)manager->DoAssertMessage(); // always 0
        break;
    }
    case 13:
        if (ui)
            (void)ui->DoTooltip(StatementText(kWaitAtMouseTip)); // a tip is no part of the wait
        // The flag and the position are set before the state changes, so that they are ready when
        // the wait begins. The far-off position keeps an earlier click from being taken for the
        // new one; SetInputSample puts the real point there.
        manager->m_fClickWait = 1;
        manager->m_rptClickPos = gCRPoint(-1e20f, -1e20f);
        manager->SetScriptState(CScriptManager::kStateWaitingForClick);
        break;
    case 14:
        manager->SetScriptState(CScriptManager::kStateWaitingForSample);
        break;
    default:
        (void)SampleCanvasTabletPoint(*manager); // the sample is what counts
        break;
    }
    // By now the statement has had its effect, and a missing ")" only turns its result into 6.
    return Mark(text, u')');
}

// Collects the variables named after each "$$" in the prompt and hands them to the interface with
// the prompt. On 0 the box is up and the script stays in the waiting state set here; each failure
// after that has to leave the state again through ReturnFromInput.
long CScriptSysFunc::DoInputBox(const gCString& prompt, CContext& context)
{
    CScriptManager* manager = Manager(context);
    if (!manager)
        return 24;
    manager->SetScriptState(CScriptManager::kStateWaitingOnBox);
    gCArray<void*> variables;
    const gCString mark(u"$$");
    // In "Size $$ width" the mark is found at 5, the name is looked for from 7, the blank moves
    // that to 8, and the name runs to the end at 13. The next search starts at the name, so the
    // same mark is not found twice.
    for (long at = prompt.Find(mark); at >= 0; at = prompt.Find(mark, at))
    {
        at += 2;
        // The box reads "label $$ name" with blanks before the name: so
        // must the list of variables it is handed.
        while (at < prompt.GetLength() && (prompt[at] == u' ' || prompt[at] == u'\t'))
            ++at;
        long end = CScriptVarDef::FindReserved(prompt, at);
        if (end < 0)
            end = prompt.GetLength();
        const gCString name = prompt.GetMid(at, end - at).GetTrim(gCString(u"\t \n\r"));
        // The array gets pointers to the script's own variables, not copies, so those must outlive
        // the box.
        CVariable* variable = name.IsEmpty() ? nullptr : CScriptVarDef::LocateVariable(name, context);
        if (!variable)
        {
            // No pane will open to end the wait: the script goes back to
            // what it was doing before it reports the bad name.
            (void)manager->ReturnFromInput(1); // back to the state before
            return 6;
        }
        if (variables.Add(variable))
        {
            (void)manager->ReturnFromInput(1); // as above
            return 5;
        }
    }
    CQK3UIManagerFace* ui = CQK3UIManagerFace::Current();
    // No interface counts as a box that could not be shown and takes the same way out.
    const long shown = ui ? ui->ScriptDoInputBox(prompt, variables) : 24;
    if (!shown)
        return 0;
    // The script stops: the rest of its line is gone with it, and 4 says
    // so without calling it a script error.
    (void)manager->ReturnFromInput(0); // Stop's answer, 0 during playback
    return 4;
}

// Takes the pen's present position as the manager's mouse sample. The defaults set first make it a
// complete sample, at 0, 0 with full pressure, when there is no tablet or no canvas.
long CScriptSysFunc::SampleCanvasTabletPoint(CScriptManager& manager)
{
    CTabletPoint point;
    point.m_rX = 0.0f;
    point.m_rY = 0.0f;
    point.m_rPressure = 1.0f;
    point.m_rTiltAltitude = 1.0f;
    point.m_rTiltDirection = 0.0f;
    point.m_nReserved = 0;
    point.m_rRotation = 0.0f;
    point.m_rWheel = 1.0f;
    CTabletServices* tablet = CVTLBackbone::TabletServices();
    CCanvas* canvas = Canvas(manager);
    if (tablet && canvas)
    {
        const long stored = tablet->GetPoint(point);
        // The canvas may be turned, so its rotation is taken off to give the tilt relative to the
        // canvas.
        point.m_rTiltDirection -= canvas->m_rRotation;
        if (stored == 1)
            if (CWidget* widget = canvas->CanvasWidget())
            {
                // Desktop 0, 0 in the widget's own coordinates is the shift to add. For a widget
                // whose corner is at desktop 100, 50 it is -100, -50, so a pen at 130, 70 comes to
                // 30, 20. This must happen before Translate, which takes the shifted point.
                gCPoint origin(0, 0);
                widget->DesktopToLocal(origin);
                point.m_rX += float(origin.x);
                point.m_rY += float(origin.y);
            }
        canvas->Translate(point);
    }
    manager.m_tpMouse = point;
    manager.m_fMouseInverted = CTabletPoint::m_fInverted;
    // Without a tablet the type is -1, the same as with the button up.
    manager.m_nMouseEventType = tablet && tablet->ButtonDown() ? 1 : -1;
    return manager.m_nMouseEventType;
}

// ---------------------------------------------------------------------------
// The script manager's side

void CScriptManager::SetInputSample(const CTabletPoint& point, long inverted, long kind, long resume)
{
    // The sample is stored every time, but the click position and its flag change only with
    // resume, so a plain sample does not disturb the point of a wait.
    m_tpMouse = point;
    m_fMouseInverted = int32_t(inverted);
    m_nMouseEventType = int32_t(kind);
    if (resume)
    {
        m_rptClickPos = gCRPoint(point.m_rX, point.m_rY);
        m_fClickWait = 1;
    }
}

long CScriptManager::DoAssertMessage()
{
    // The name is empty when no script file is open; the line number and the raw line still tell
    // where the assertion stands.
    gCString message = m_FileState.m_pScriptFileRef ? m_FileState.m_pScriptFileRef->FileReference() : gCString();
    message += u"\n\rLine: ";
    message += gCString(long(m_FileState.m_CallState.m_nLineNumber));
    message += u"  String: ";
    message += m_csRawLine;
    message += u"\n\r\n\rWould you like to keep running the script?";
    // Only the answer 1 keeps the script running. Any other ends it below, and as both ways return
    // 0, the script state is what tells them apart.
    if (GetYesNoBox(message, gCString(u"Debug 'Assert' failed")) == 1)
        return 0;
    ResetStrokeTempVariables();
    if (m_nScriptState != kStateIdle)
    {
        m_nScriptState = kStateIdle;
        (void)SetUIData(kMsgScriptState, static_cast<gCCmdTarget*>(this), kStateIdle); // an announcement
    }
    return 0;
}

// Sets up the same wait as the mouse wait among the void functions, but without a tip; the two
// have to stay in step.
void CScriptManager::PauseForMouseClick()
{
    m_fClickWait = 1;
    m_rptClickPos = gCRPoint(-1e20f, -1e20f);
    SetScriptState(kStateWaitingForClick);
}

long CScriptManager::PopTransformState()
{
    // A pop without a push gives 6 and leaves the current transform as it is.
    if (m_aTransformStack.GetSize() == 0)
        return 6;
    m_Transform = m_aTransformStack.Pop();
    return 0;
}
