// The UI manager's side of script playback: loading and starting a script,
// the commands, input boxes, notes and highlights the player asks for.
#include <charconv>
#include <string>
#include <vector>

#include "BackbonePayload.h"
#include "CCanvasHighlightOverlayManager.h"
#include "CMemBlock.h"
#include "CQK3BubbleAnnotationData.h"
#include "CQK3PaneFace.h"
#include "CQK3ScriptInputPaneData.h"
#include "CQK3SpotlightAnnotationEditorFace.h"
#include "CQK3UIManager.h"
#include "CQK3UIManagerTierSupport.h"
#include "CQK3YesNoDialogSetup.h"
#include "CScriptManagerFace.h"
#include "CVTLApp.h"
#include "CVTLBackboneFace.h"
#include "CommandIds.h"
#include "MessageIds.h"
#include "gCFRef.h"

using BackbonePayload::AsValue;
using tiercommands::ApplicationText;

// Named, so that nothing here meets another file's in a unity build.
namespace playback
{
// The first id the script player hands to the tier-3 commands.
constexpr uint32_t kFirstPlayedCommand = cidUserLoadReferenceImage;
// The program's version: the second field of this text.
constexpr uint32_t kVersionText = 100;

// The text without blanks, tabs and line ends around it, as ASCII (other
// characters become '?', which no number holds).
std::string Trimmed(const gCString& text)
{
    const gCString trimmed = text.GetTrim(gCString(u" \t\r\n"));
    std::string ascii;
    for (long k = 0; k < trimmed.GetLength(); ++k)
        ascii += trimmed[k] < 0x80 ? char(trimmed[k]) : '?';
    return ascii;
}

// The parts of a version between its dots, each read as a whole number
// (a part that is none counts as 0).
std::vector<long long> VersionParts(const std::string& version)
{
    std::vector<long long> parts;
    size_t start = 0;
    while (true)
    {
        const size_t dot = version.find('.', start);
        const std::string part = version.substr(start, dot == std::string::npos ? std::string::npos : dot - start);
        long long number = 0;
        (void)std::from_chars(part.data(), part.data() + part.size(), number);
        parts.push_back(number);
        if (dot == std::string::npos)
            return parts;
        start = dot + 1;
    }
}
} // namespace playback

CScriptManagerFace* CQK3UIManager::ScriptManager()
{
    CVTLBackboneFace* backbone = CVTLBackboneFace::Current();
    return backbone ? backbone->ScriptManager() : nullptr;
}

bool CQK3UIManager::IsNewerScript(const gCString& programVersion, const gCString& formatVersion,
                                  const gCString& own)
{
    const std::string format = playback::Trimmed(formatVersion);
    if (!format.empty())
    {
        // Read as C reads a number, whatever the user's locale: the number
        // at its front, 0 when it begins with none. A damaged text is no
        // newer format, and the painter is not told of one.
        float number = 0.0f;
        (void)std::from_chars(format.data(), format.data() + format.size(), number); // else 0
        if (number > 1.0f)
            return true;
    }
    const std::vector<long long> script = playback::VersionParts(playback::Trimmed(programVersion));
    const std::vector<long long> program = playback::VersionParts(playback::Trimmed(own));
    for (size_t k = 0; k < script.size() && k < program.size(); ++k)
        if (script[k] != program[k])
            return script[k] > program[k];
    return false;
}

long CQK3UIManager::LoadScript(const gCFRef* file, long force, long start)
{
    if (!CVTLBackboneFace::Current())
        return 0;
    CScriptManagerFace* script = ScriptManager();
    // A save prompt already up goes instead (it was asked twice).
    if (std::optional<long> answer = WaitsForSavePrompt(kLoadScriptPurpose, force, file, 1))
        return *answer;
    if (!script)
        return 0;
    if (!start)
    {
        if (file)
            m_frPaintingFile = *file;
        gCFRef waiting = m_frPaintingFile;
        m_frPaintingFile.Invalidate();
        // Without a file the script manager asks the user for one.
        const long r = script->LoadScript(0, 0, waiting.IsValid() ? &waiting : nullptr);
        // 4: the script manager has shown what stopped the load in its own
        // box; a second, generic one would only call it a cancel.
        if (r == 2 || r == 4)
            return 0;
        if (r)
            return r;
        if (script->StartupFeatureFlags())
        {
            // The player lets the user choose them, and starts the script.
            (void)ShowPanel(kScriptPlayerPanel, 0, nullptr, 0, 1, nullptr);
            return 0;
        }
        if (IsNewerScript(script->ProgramVersionText(), script->FormatVersionText(), OwnVersion()))
        {
            CQK3YesNoDialogSetup setup;
            setup.m_nQuestionID = kNewerScriptQuestion;
            setup.m_sMessage = ApplicationText(kNewerScriptText) + gCString(u" ") +
                               ApplicationText(kNewerScriptQuestionText);
            setup.m_nFirstLabel = int32_t(kYesLabel);
            setup.m_nSecondLabel = int32_t(kNoLabel);
            AskYesNo(setup);
            return 0;
        }
    }
    if (CQK3PaneFace* controls = GetPanel(kPlaybackControlsPanel, this, 1, nullptr))
        (void)controls->Show(1, 1, 0, this); // a refusal leaves playback without its controls
    auto* app = dynamic_cast<CVTLApp*>(CAppBase::m_pApp);
    const long saved = app ? app->SaveState(kPlaybackState) : 8;
    if (saved)
        return saved;
    return script->Play(1);
}

gCString CQK3UIManager::OwnVersion()
{
    const gCStringTable* strings = CAppBase::m_pApp ? CAppBase::m_pApp->GetStringTable() : nullptr;
    return strings ? strings->GetString(playback::kVersionText, 1) : gCString();
}

long CQK3UIManager::ProcessEventCommand(const gCString& name, CMemBlock& data)
{
    const long id = GetCommandIDForCommandString(name);
    if (id == -1 || uint32_t(id) < playback::kFirstPlayedCommand)
        return 0;
    return ExecuteTier3Command(uint32_t(id), AsValue(data.m_pData), nullptr);
}

long CQK3UIManager::ScriptDoInputBox(const gCString& title, gCArray<void*>& variables)
{
    CQK3ScriptInputPaneData request(title, &variables);
    CQK3PaneFace* pane = GetPanel(kScriptInputPanel, this, 1, nullptr);
    if (pane && pane->Show(1, 1, AsValue(&request), this) == 0)
        return 0; // the pane took what it needs
    ReportText(24, kInputBoxFailedText);
    // Nothing to wait for: the script goes on as if the input had come.
    if (CScriptManagerFace* script = ScriptManager())
        (void)script->ReturnFromInput(1);
    return 0;
}

long CQK3UIManager::ScriptDoNoteBox(CQK3BubbleAnnotationData* note)
{
    if (!note || !CVTLBackboneFace::Current())
        return 6;
    CQK3PaneFace* pane = m_pfnNoteBoxMaker ? m_pfnNoteBoxMaker() : nullptr;
    if (!pane)
    {
        ReportText(24, kPanelNotMadeText);
        return 0;
    }
    if (long r = pane->SetupRoot(this, nullptr, AsValue(note)))
    {
        delete pane;
        ReportText(r, kPanelNotMadeText);
        return 0;
    }
    // Listed, the pane is owned by the open panes from here on.
    AddOpenPanel(pane);
    if (note->m_fWait)
        if (CScriptManagerFace* script = ScriptManager())
        {
            m_nNoteBoxReturnState = script->State();
            script->SetScriptState(CScriptManagerFace::kWaitingOnBox);
        }
    (void)pane->Show(1, 1, 0, nullptr);
    return 0;
}

long CQK3UIManager::ScriptDoDismissNoteBox(long id)
{
    (void)SetUIData(msgDismissNoteBox, this, id);
    return 0;
}

long CQK3UIManager::ScriptDoCanvasHighlight(const gCRPoint& point, float radius, uint32_t colour)
{
    if (CCanvasHighlightOverlayManager* highlight = CCanvasHighlightOverlayManager::Installed())
        (void)highlight->DoCanvasHighlight(point, radius, colour, 1);
    return 0;
}

long CQK3UIManager::ScriptDoDismissCanvasHighlight()
{
    if (CCanvasHighlightOverlayManager* highlight = CCanvasHighlightOverlayManager::Installed())
        (void)highlight->DismissCanvasHighlight();
    return 0;
}

long CQK3UIManager::RemoveSpotlightEditor()
{
    m_pSpotlightEditor.reset();
    return 0;
}
