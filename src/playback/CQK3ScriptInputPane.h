#pragma once
#include <cstdint>
#include <vector>

#include "CQK3ControlPane.h"
#include "CQK3ScriptInputPaneData.h"
#include "gCArray.h"
#include "gCString.h"

class CTxEdWidget;
class CTxWidget;
namespace CScriptVarDef
{
class CVariable;
}

// The box a script's input statement opens: its text line by line, each
// line either shown as text or, written "label $$ name", a field for the
// script variable of that name (a number field for reals and integers, a
// text field for strings, a toggle for flags). OK writes what the user
// changed into the variables and lets the script go on; Cancel and Escape
// write nothing and stop it. Modal; destroyed once hidden. The input
// controls are the pane's own (not among the frame's controls), so that
// they can be rebuilt.
class CQK3ScriptInputPane : public CQK3ControlPane
{
public:
    static constexpr int32_t kPanelID = 140300;
    static constexpr int32_t kTextLineID = 140301;
    static constexpr int32_t kRowID = 140305;
    static constexpr int32_t kEditID = 140306;
    static constexpr int32_t kLabelID = 140307;
    static constexpr int32_t kToggleRowID = 140310;
    static constexpr long kMaxTextHeight = 500;
    static constexpr long kStringFieldWidth = 120;
    static constexpr uint32_t kKeyTab = 9;

    CQK3ScriptInputPane();
    ~CQK3ScriptInputPane() override;

    // The request (value: its address) copied, parsed and built: 0, or 6
    // without a request or without a line that survives.
    long PrepareForShow(long, long, int64_t value) override;
    // The first field takes the keys, its text selected.
    long DoPostShowOperations() override;
    // OK writes the fields the user changed; a number field whose text is
    // no number keeps the pane open with that field selected (0). Then the
    // script goes on (OK) or stops, and the pane hides.
    long CloseModalPane(long result) override;
    long ProcessContentData(uint32_t id, const void* data, int64_t value, long flag) override;
    long HandleLocalButtonClick(CQK2Control*, int64_t) override { return 0; }

    // Labels and names from the request's text: 0, or 6 without a request
    // or a line.
    long ParseScriptInputData(CQK3ScriptInputPaneData* request);
    // The first variable of the request (null: the pane's own copy) whose
    // name is the given one, case ignored; null without one.
    CScriptVarDef::CVariable* GetVariableForName(const gCString& name, CQK3ScriptInputPaneData* request = nullptr);
    // The rows of the parsed lines: 0, or 6 without a line.
    long SetupControlContents();
    // Every input control and every child of the contents gone: 0.
    long ClearInputControls();
    // An edit field's keys: Tab and Shift-Tab go round the fields; the
    // first Return or Escape leaves the field for the pane, whose own
    // handler then takes the second.
    static long TextEditKey(void* context, CWidget* widget, CWidget*& handled, uint32_t key);

    // Reads a number field's text, whatever the user's locale: the whole
    // text (blanks around allowed) one real, or one integer. False for
    // anything else, the value then untouched.
    static bool ReadReal(const gCString& text, float& value);
    static bool ReadInteger(const gCString& text, int32_t& value);

    gCArray<CQK2Control*> m_aInputControls;
    gCArray<CTxEdWidget*> m_aEditWidgets;
    CQK3ScriptInputPaneData m_Request{gCString(), nullptr};
    std::vector<gCString> m_aLabels;
    std::vector<gCString> m_aNames;
    // The text each control of m_aInputControls was given (toggles: empty),
    // so that only what the user changed is written back.
    std::vector<gCString> m_aShownTexts;

private:
    // The variables of the request, kept beside the copy.
    gCArray<void*> m_aVariables;
    // Each OK-able field checked; the first that holds no number is
    // selected and its index answered, else -1.
    long FirstUnreadableField();
    // A label wider than the room beside its field: its font a point
    // smaller at a time (down to 9, at most 6 times), placed for its size.
    static void FitLabel(CTxWidget& label, long room);
    void FocusField(long index);
};
