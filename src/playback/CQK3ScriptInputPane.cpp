/*
 * Shows a modal box in which the user fills in script variables, and writes the answers back.
 * PrepareForShow copies the request, ParseScriptInputData turns its title into parallel lists of
 * labels and names, and SetupControlContents builds one row for each entry it can. Every input
 * widget carries its line index as user data, which is how CloseModalPane finds the variable
 * again. On OK all changed fields are checked before any is stored, then the script is told the
 * outcome and the pane hides. Controls have to be deleted before the widgets they sit on.
 */
#include "CQK3ScriptInputPane.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <string>

#include "CAppBase.h"
#include "CFlagVariable.h"
#include "CIntVariable.h"
#include "CQK3TextEdit.h"
#include "CQK3UIManagerFace.h"
#include "CQK4ToggleControl.h"
#include "CRealVariable.h"
#include "CScriptManager.h"
#include "CScriptVarDef.h"
#include "CStringVariable.h"
#include "CTxEdWidget.h"
#include "CTxWidget.h"
#include "MessageIds.h"
#include "PlaybackSupport.h"

using CScriptVarDef::CVariable;

namespace
{
// Carriage return is in the set on purpose: lines split at a newline lose the "\r" of a "\r\n"
// pair when they are trimmed.
const gCString& ScriptInputBlanks()
{
    static const gCString set(u"\t \n\r");
    return set;
}

// The text as ASCII for the number readers; any other unit makes it no
// number.
bool ScriptInputAscii(const gCString& text, std::string& out)
{
    const gCString trimmed = text.GetTrim(ScriptInputBlanks());
    out.clear();
    // A false result can leave part of the text in out, so callers use it only after true. Empty
    // or blank text is also refused.
    for (long k = 0; k < trimmed.GetLength(); ++k)
    {
        if (trimmed[k] >= 0x80)
            return false;
        out += char(trimmed[k]);
    }
    return !out.empty();
}

gCString ScriptInputText(const char* text)
{
    gCString out;
    for (; *text; ++text)
        out += char16_t(*text);
    return out;
}

// The name before its first reserved character.
gCString ScriptInputName(const gCString& name)
{
    // FindOneOf gives a negative index when there is no reserved character, and the name is then
    // kept whole.
    const long end = name.FindOneOf(gCString(CScriptVarDef::csReservedChar));
    return end < 0 ? name : name.GetLeft(end);
}
} // namespace

CQK3ScriptInputPane::CQK3ScriptInputPane()
{
    m_nContentsResource = kPanelID;
    m_fModal = 1;
    m_fDestroyOnHide = 1;
}

CQK3ScriptInputPane::~CQK3ScriptInputPane()
{
    // The controls go while their widgets are still there.
    for (long k = 0; k < m_aInputControls.GetSize(); ++k)
        delete m_aInputControls[k];
    m_aInputControls.RemoveAll();
}

// Accepts a number only if it takes up the whole trimmed text, so "12abc" fails. On failure value
// is left untouched, which lets callers pass a variable's own storage.
bool CQK3ScriptInputPane::ReadReal(const gCString& text, float& value)
{
    std::string ascii;
    if (!ScriptInputAscii(text, ascii))
        return false;
    const char* first = ascii.data();
    // std::from_chars does not accept a leading plus sign, so one is stepped over. A lone "+"
    // leaves an empty range, which is reported as an error.
    if (*first == '+')
        ++first;
    float read = 0.0f;
    const std::from_chars_result r = std::from_chars(first, ascii.data() + ascii.size(), read);
    if (r.ec != std::errc() || r.ptr != ascii.data() + ascii.size())
        return false;
    value = read;
    return true;
}

// Follows the same rules as ReadReal, but "3.5" fails because reading stops at the point, and
// "2147483648" fails because it does not fit in 32 bits.
bool CQK3ScriptInputPane::ReadInteger(const gCString& text, int32_t& value)
{
    std::string ascii;
    if (!ScriptInputAscii(text, ascii))
        return false;
    const char* first = ascii.data();
    if (*first == '+')
        ++first;
    int32_t read = 0;
    const std::from_chars_result r = std::from_chars(first, ascii.data() + ascii.size(), read);
    if (r.ec != std::errc() || r.ptr != ascii.data() + ascii.size())
        return false;
    value = read;
    return true;
}

// --- Reading the request ---

CVariable* CQK3ScriptInputPane::GetVariableForName(const gCString& name, CQK3ScriptInputPaneData* request)
{
    // Without a request the pane's own m_Request is searched, so PrepareForShow must fill that
    // before rows are built. Case is ignored and the first match wins.
    const CQK3ScriptInputPaneData& from = request ? *request : m_Request;
    if (!from.m_pVariables || name.IsEmpty())
        return nullptr;
    for (long k = 0; k < from.m_pVariables->GetSize(); ++k)
    {
        auto* variable = static_cast<CVariable*>((*from.m_pVariables)[k]);
        if (variable && gCString::CompareStringsNoCase(variable->m_csName, name) == 0)
            return variable;
    }
    return nullptr;
}

long CQK3ScriptInputPane::ParseScriptInputData(CQK3ScriptInputPaneData* request)
{
    if (!request)
        return 6;
    const gCString text = request->m_csTitle.GetTrim(ScriptInputBlanks());
    m_aLabels.clear();
    m_aNames.clear();
    // A newline anywhere makes newline the separator; carriage return is used only when there is
    // none.
    const char16_t split = text.Find(gCString(u"\n")) >= 0 ? u'\n' : u'\r';
    std::vector<gCString> lines;
    // The end of the text counts as the end of a line, so the last line needs no separator. An
    // empty text adds no lines and leads to the 6 below.
    for (long start = 0; start <= text.GetLength() && !text.IsEmpty();)
    {
        long end = text.Find(gCString(std::u16string(1, split).c_str()), start);
        if (end < 0)
            end = text.GetLength();
        lines.push_back(text.GetMid(start, end - start));
        start = end + 1;
    }
    if (lines.empty())
        return 6;
    const gCString mark(u"$$");
    for (const gCString& raw : lines)
    {
        const gCString line = raw.GetTrim(ScriptInputBlanks());
        gCString label = line, name;
        // "Width $$ w" becomes label "Width" and name "w". A line without the mark is all label
        // and is shown as plain text.
        if (const long at = line.Find(mark); at >= 0)
        {
            label = line.GetLeft(at);
            name = line.GetClipLeft(at + mark.GetLength());
        }
        label = label.GetTrim(ScriptInputBlanks());
        name = ScriptInputName(name.GetTrim(ScriptInputBlanks()));
        // A named line may have an empty label, but a line with neither name nor label is dropped.
        // If nothing survives, this method still returns 0 and SetupControlContents reports the 6.
        if (!name.IsEmpty())
        {
            // A name the script did not hand over asks for nothing.
            if (!GetVariableForName(name, request))
                continue;
        }
        else if (label.IsEmpty())
            continue;
        m_aLabels.push_back(label);
        m_aNames.push_back(name);
    }
    return 0;
}

// --- Building the rows ---

long CQK3ScriptInputPane::ClearInputControls()
{
    // Controls are deleted before RemoveChildren because their widgets must outlive them. The edit
    // widget list holds plain pointers into those rows, so it is emptied at the same time.
    for (long k = 0; k < m_aInputControls.GetSize(); ++k)
        delete m_aInputControls[k];
    m_aInputControls.RemoveAll();
    m_aEditWidgets.RemoveAll();
    m_aShownTexts.clear();
    if (m_pContents)
        (void)m_pContents->RemoveChildren(0); // removing cannot fail
    return 0;
}

long CQK3ScriptInputPane::SetupControlContents()
{
    (void)ClearInputControls();
    if (m_aLabels.empty() || !m_pContents)
        return 6;
    long y = 5;
    for (size_t i = 0; i < m_aLabels.size(); ++i)
    {
        if (m_aNames[i].IsEmpty())
        {
            auto* line = dynamic_cast<CTxWidget*>(CWidget::CreateFromRes(kTextLineID, nullptr, nullptr));
            if (!line)
                continue;
            // A nonzero result means the contents did not take the widget, so it has to be deleted
            // here.
            if (m_pContents->AddChild(line, 0))
            {
                delete line;
                continue;
            }
            (void)line->SetText(m_aLabels[i], 1, 0);
            // A tall text is cut to the maximum height so that one line cannot stretch the box
            // without limit.
            const long height = std::min(long(line->Height()), kMaxTextHeight);
            (void)line->SetSize(line->Width(), int32_t(height), 0);
            (void)line->SetYPos(y, 0);
            y += line->Height() + 2;
            continue;
        }
        CVariable* variable = GetVariableForName(m_aNames[i]);
        if (!variable)
            continue;
        if (variable->m_nType == CScriptVarDef::eVarFlag)
        {
            CWidget* row = CWidget::CreateFromRes(kToggleRowID, nullptr, nullptr);
            if (!row)
                continue;
            if (m_pContents->AddChild(row, 0))
            {
                delete row;
                continue;
            }
            (void)row->SetUserData(0, uint32_t(i));
            auto* toggle = new CQK4ToggleControl;
            if (toggle->SetupRoot(row, this, 0, kToggleRowID) || m_aInputControls.Add(toggle))
            {
                delete toggle;
                continue;
            }
            // An empty entry keeps the shown texts in step with m_aInputControls. Without it, each
            // field after a toggle would be compared with the wrong text on closing.
            m_aShownTexts.push_back(gCString());
            (void)toggle->SetString(m_aLabels[i], 0, -1);
            (void)toggle->SetIndicatorState(static_cast<CScriptVarDef::CFlagVariable*>(variable)->m_fValue ? 1 : 0,
                                            0);
            (void)row->SetYPos(y, 0);
            y += row->Height() + 5;
            continue;
        }
        // The text is kept exactly as first shown, because closing compares the field with it to
        // tell whether the user changed anything.
        gCString shown;
        switch (variable->m_nType)
        {
        case CScriptVarDef::eVarReal:
            shown = CVariable::RealText(static_cast<CScriptVarDef::CRealVariable*>(variable)->m_rValue);
            break;
        case CScriptVarDef::eVarInt:
            shown = ScriptInputText(std::to_string(static_cast<CScriptVarDef::CIntVariable*>(variable)->m_nValue).c_str());
            break;
        case CScriptVarDef::eVarString:
            shown = static_cast<CScriptVarDef::CStringVariable*>(variable)->m_csValue;
            break;
        default:
            continue;
        }
        CWidget* row = CWidget::CreateFromRes(kRowID, nullptr, nullptr);
        if (!row)
            continue;
        if (m_pContents->AddChild(row, 0))
        {
            delete row;
            continue;
        }
        CWidget* edit = row->FindByID(uint32_t(kEditID));
        // A row without its edit widget cannot be filled in, so it is taken out again before any
        // control is made for it.
        if (!edit)
        {
            (void)m_pContents->RemoveChild(row, 0);
            continue;
        }
        // The field is resized before the label is placed, as the label's position and room both
        // depend on the field's width.
        if (variable->m_nType == CScriptVarDef::eVarString)
            (void)edit->SetSize(int32_t(kStringFieldWidth), edit->Height(), 0);
        (void)edit->SetUserData(0, uint32_t(i));
        auto* field = new CQK3TextEdit;
        if (field->SetupRoot(edit, this, 0, kEditID) || m_aInputControls.Add(field))
        {
            delete field;
            continue;
        }
        m_aShownTexts.push_back(shown);
        if (CTxEdWidget* editor = field->TextEdit())
        {
            // Only edit fields enter this list, so Tab moves between fields and passes over
            // toggles.
            if (m_aEditWidgets.Add(editor))
                continue;
            if (variable->m_nType != CScriptVarDef::eVarString)
                (void)field->SetNumeric(1, variable->m_nType == CScriptVarDef::eVarInt ? 1 : 0);
            (void)editor->SetText(shown, 0, 0);
            (void)editor->SetKeyDown(&CQK3ScriptInputPane::TextEditKey, this);
        }
        if (auto* label = dynamic_cast<CTxWidget*>(row->FindByID(uint32_t(kLabelID))))
        {
            (void)label->SetXPos(edit->Width() + 15, 0);
            (void)label->SetText(m_aLabels[i], 1, 0);
            // With a field 80 wide in a row 300 wide, the label starts at 95 and has 195 to use,
            // which ends it 10 short of the row's edge.
            FitLabel(*label, row->Width() - 25 - edit->Width());
        }
        (void)row->SetYPos(y, 0);
        y += row->Height() + 5;
    }
    (void)m_pContents->SetSize(m_pContents->Width(), int32_t(y), 0);
    (void)SizeAroundContents(0);
    return 0;
}

void CQK3ScriptInputPane::FitLabel(CTxWidget& label, long room)
{
    if (label.Width() <= room)
        return;
    // At most six steps are taken, and none from below 10 points: a 14-point label can go down to
    // 9, while a 16-point one stops at 10. The label may still be too wide afterwards.
    for (int k = 0; k < 6 && label.Width() > room && label.FontPointHeight() >= 10.0f; ++k)
        (void)label.SetFontPointHeight(label.FontPointHeight() - 1.0f, 1, 0);
    // A smaller font sits lower, to stay centred beside the field.
    switch (std::lround(label.FontPointHeight()))
    {
    case 9:
    case 10:
        (void)label.SetYPos(14, 0);
        break;
    case 11:
    case 12:
        (void)label.SetYPos(13, 0);
        break;
    case 13:
        (void)label.SetYPos(11, 0);
        break;
    default:
        break;
    }
}

// --- Showing ---

long CQK3ScriptInputPane::PrepareForShow(long, long, int64_t value)
{
    const auto* request = reinterpret_cast<const CQK3ScriptInputPaneData*>(static_cast<intptr_t>(value));
    // The value carries the address of the request; zero is refused with 6.
    if (!request)
        return 6;
    // The list of pointers is copied, so the pane does not depend on the caller's array. The
    // variables themselves are shared, which is how the answers reach the script, so they must
    // live until the box closes.
    m_aVariables.RemoveAll();
    if (request->m_pVariables)
        for (long k = 0; k < request->m_pVariables->GetSize(); ++k)
            if (long r = m_aVariables.Add((*request->m_pVariables)[k]))
                return r;
    m_Request.m_csTitle = request->m_csTitle;
    m_Request.m_pVariables = &m_aVariables;
    // Parsing comes first because it fills the labels and names from which the rows are built. Any
    // nonzero result from either step is passed on to the caller.
    if (long r = ParseScriptInputData(&m_Request))
        return r;
    // Nothing to ask and nothing to tell: the box would be empty.
    if (long r = SetupControlContents())
        return r;
    CQK3UIManagerFace* ui = UIManager();
    (void)UpdatePanelStyle(CPixel(ui ? ui->PanelColour() : 0xFFD3FF4Cu), 0); // colouring cannot fail
    return 0;
}

long CQK3ScriptInputPane::DoPostShowOperations()
{
    if (m_aEditWidgets.GetSize() > 0)
        FocusField(0);
    return 0;
}

void CQK3ScriptInputPane::FocusField(long index)
{
    // An index out of range is ignored. Selecting the whole text lets typing replace the value
    // shown.
    if (index < 0 || index >= m_aEditWidgets.GetSize())
        return;
    CTxEdWidget* editor = m_aEditWidgets[index];
    (void)editor->SetFocus(0);
    (void)editor->SelectText(1);
}

// --- Keys ---

long CQK3ScriptInputPane::TextEditKey(void* context, CWidget* widget, CWidget*& handled, uint32_t key)
{
    auto* pane = static_cast<CQK3ScriptInputPane*>(context);
    switch (key)
    {
    case kKeyTab:
    {
        const long count = pane->m_aEditWidgets.GetSize();
        long at = -1;
        for (long k = 0; k < count; ++k)
            if (static_cast<CWidget*>(pane->m_aEditWidgets[k]) == widget)
                at = k;
        handled = widget;
        // A widget that is not in the list keeps the focus where it is, and this return also
        // prevents a remainder by zero below.
        if (at < 0 || count == 0)
            return 0;
        const bool back = CAppBase::m_pApp && CAppBase::m_pApp->IsShiftKeyDown();
        // Adding count before subtracting keeps the index from going negative: with three fields,
        // Shift+Tab on field 0 gives (0 + 3 - 1) % 3 = 2, and Tab on field 2 returns to 0.
        pane->FocusField(back ? (at + count - 1) % count : (at + 1) % count);
        return 0;
    }
    case kKeyReturn:
    case kKeyEscape:
        // The first press only leaves the field: the frame's handler takes
        // the next one and closes the box.
        handled = widget;
        if (pane->m_pXForm)
            (void)pane->m_pXForm->SetFocus(0);
        return 0;
    default:
        // All other keys go to the editor's own handler, which decides what handled becomes.
        handled = nullptr;
        return widget->KeyDown(handled, key);
    }
}

// --- Closing ---

long CQK3ScriptInputPane::FirstUnreadableField()
{
    // The result is an index into m_aInputControls, not into the edit widgets, or -1 if every
    // changed number can be read. Toggles are passed over by the cast.
    for (long k = 0; k < m_aInputControls.GetSize(); ++k)
    {
        auto* field = dynamic_cast<CQK3TextEdit*>(m_aInputControls[k]);
        if (!field || !field->Root())
            continue;
        const uint32_t line = field->Root()->GetUserData(0);
        CVariable* variable = line < m_aNames.size() ? GetVariableForName(m_aNames[line]) : nullptr;
        const gCString text = field->String();
        // Unchanged text is not checked, since closing will not read it either.
        if (!variable || size_t(k) >= m_aShownTexts.size() || text == m_aShownTexts[size_t(k)])
            continue;
        float real = 0.0f;
        int32_t whole = 0;
        if ((variable->m_nType == CScriptVarDef::eVarReal && !ReadReal(text, real)) ||
            (variable->m_nType == CScriptVarDef::eVarInt && !ReadInteger(text, whole)))
            return k;
    }
    return -1;
}

long CQK3ScriptInputPane::CloseModalPane(long result)
{
    if (result == kOKID)
    {
        // Checking everything before storing means one bad number leaves all variables as they
        // were. The pane then stays open with that field selected.
        if (const long bad = FirstUnreadableField(); bad >= 0)
        {
            // Toggles take places in the control list but not in the edit list, so the field is
            // matched by its editor. With a toggle followed by two fields, control 2 is edit
            // widget 1.
            for (long k = 0; k < m_aEditWidgets.GetSize(); ++k)
                if (auto* field = dynamic_cast<CQK3TextEdit*>(m_aInputControls[bad]);
                    field && field->TextEdit() == m_aEditWidgets[k])
                    FocusField(k);
            return 0;
        }
        for (long k = 0; k < m_aInputControls.GetSize(); ++k)
        {
            CQK2Control* control = m_aInputControls[k];
            // A control without a root gets the largest index, which fails the range test below
            // and so leads to no variable.
            const uint32_t line = control && control->Root() ? control->Root()->GetUserData(0) : uint32_t(-1);
            CVariable* variable = line < m_aNames.size() ? GetVariableForName(m_aNames[line]) : nullptr;
            if (!variable)
                continue;
            if (auto* toggle = dynamic_cast<CQK4ToggleControl*>(control))
            {
                if (variable->m_nType == CScriptVarDef::eVarFlag)
                    static_cast<CScriptVarDef::CFlagVariable*>(variable)->m_fValue = toggle->State() ? 1 : 0;
                continue;
            }
            auto* field = dynamic_cast<CQK3TextEdit*>(control);
            if (!field)
                continue;
            const gCString text = field->String();
            // An untouched field keeps the variable's exact value: its text
            // was rounded for showing.
            if (size_t(k) < m_aShownTexts.size() && text == m_aShownTexts[size_t(k)])
                continue;
            switch (variable->m_nType)
            {
            case CScriptVarDef::eVarReal:
                (void)ReadReal(text, static_cast<CScriptVarDef::CRealVariable*>(variable)->m_rValue);
                break;
            case CScriptVarDef::eVarInt:
                (void)ReadInteger(text, static_cast<CScriptVarDef::CIntVariable*>(variable)->m_nValue);
                break;
            case CScriptVarDef::eVarString:
                // Strings are stored as typed, without trimming, and can be empty.
                static_cast<CScriptVarDef::CStringVariable*>(variable)->m_csValue = text;
                break;
            default:
                break;
            }
        }
    }
    // Any result but OK skips the storing above and reports 0 to the script. The report comes
    // before Hide because the pane is set to be destroyed once hidden.
    if (CScriptManager* script = playback::ScriptManager())
        (void)script->ReturnFromInput(result == kOKID ? 1 : 0); // announces its own state
    return Hide(0, 1, result);
}

long CQK3ScriptInputPane::ProcessContentData(uint32_t id, const void*, int64_t, long)
{
    // When all panels are being deleted, the controls go now, while their widgets still exist. The
    // destructor then finds an empty list, so nothing is deleted twice.
    if (id == msgDeleteAllPanels)
        (void)ClearInputControls();
    return 0;
}
