#include "CQK3UIManager.h"

#include <array>
#include <cstring>

#include "CAppBase.h"
#include "CQK3CanvasPresetManagerFace.h"
#include "CQK3FloatingStickerSheetFace.h"
#include "CQK3PromptPane.h"
#include "CQK3SwatchManagerFace.h"
#include "CQK3YesNoDialog.h"
#include "CQK4PointInputFace.h"
#include "CQK4ToolboxFace.h"
#include "CStringPrompt.h"
#include "CVTLApp.h"
#include "CommandIds.h"
#include "MessageIds.h"
#include "SGroupCommand.h"

long CQK3UIManager::Setup()
{
    auto* app = dynamic_cast<CVTLApp*>(CAppBase::m_pApp);
    if (app)
        (void)app->SetSplashString(long(kSettingUpText)); // the text only informs
    // The command names and the menu file first: the menu manager, made
    // with the other managers, builds the menus from them.
    if (long r = SetupCommandIDStrings())
        return r;
    if (long r = CStartupUIManager::Setup())
        return r;
    if (app)
        (void)app->SetSplashString(-1);
    return 0;
}

long CQK3UIManager::ProcessData(uint32_t id, const void* data, int64_t value, long flag)
{
    if (id == msgSavePromptSave || id == msgSavePromptDontSave || id == msgSavePromptCancel)
        return HandleSavePromptResponse(id, long(value));
    switch (id)
    {
    case msgPromptAccepted:
    {
        // Both prompts answer as their common base; only the one-line
        // prompt carries the purposes answered here.
        const auto* prompt = dynamic_cast<const CStringPrompt*>(static_cast<const CQK3PromptPane*>(data));
        const auto* text = reinterpret_cast<const gCString*>(static_cast<intptr_t>(value));
        if (prompt && text && HandleStringPrompt(const_cast<CStringPrompt*>(prompt), *text) == 2)
            return 0;
        break;
    }
    case msgPointInput:
        if (auto* point = reinterpret_cast<gCPoint*>(static_cast<intptr_t>(value)))
            (void)HandlePointInput(
                const_cast<CQK4PointInputFace*>(static_cast<const CQK4PointInputFace*>(data)), *point);
        break;
    case msgYesNoAnswer:
        if (HandleYesNoDialog(const_cast<CQK3YesNoDialog*>(static_cast<const CQK3YesNoDialog*>(data)),
                              long(value)) == 2)
            return 0;
        break;
    case msgAskRasterise:
        return TriggerYesNoDialog(long(msgAskRasterise));
    default:
        break;
    }
    if (id == msgSelectTool)
    {
        // The tool pickers and menus mark the tool in hand from this, not
        // from the backbone's message, which carries a tool type.
        const long active = GetActiveCommandIDForGroup(cidToolGroup, value);
        SGroupCommand group;
        group.m_nGroup = cidToolGroup;
        group.m_nCommand = uint32_t(active);
        NotifyAll(msgGroupCommand, this, int64_t(reinterpret_cast<intptr_t>(&group)), 1);
    }
    else if (id == msgStickerSheetChanged && value)
    {
        // The floating pane shows the sheet as it was read: shown again, it
        // reads it anew. A sheet that went as it hid is made anew, from a
        // copy of the id: the one the pane held went with it.
        std::array<uint8_t, CQK3FloatingStickerSheetFace::kSheetIDSize> sheetId;
        std::memcpy(sheetId.data(), reinterpret_cast<const void*>(value), sheetId.size());
        if (CQK3FloatingStickerSheetFace* sheet = FindFloatingSheet(sheetId.data()))
        {
            (void)sheet->Hide(0, 1, 0);
            if (CQK3FloatingStickerSheetFace* kept = FindFloatingSheet(sheetId.data()))
                (void)kept->Show(0, 1, 0, nullptr); // a refusal leaves it hidden, as the user sees
            else
                (void)ShowFloatingStickerSheet(sheetId.data()); // failures are told there
        }
    }
    return CStartupUIManager::ProcessData(id, data, value, flag);
}

CPixel CQK3UIManager::GlobalColourLight() const
{
    const CPixel colour(PanelColour());
    const auto light = [](uint32_t c) { return c + (256 - c) * 204 / 256; };
    return CPixel(colour.A(), light(colour.R()), light(colour.G()), light(colour.B()));
}

long CQK3UIManager::RescanCollections(const gCArray<gCPoint>* kinds)
{
    if (!kinds)
        return 6;
    // Every kind's collection belongs to a manager the interface does not
    // make yet: there is nothing to rescan.
    return 0;
}

CQK3SwatchManagerFace* CQK3UIManager::SwatchManager() const
{
    return dynamic_cast<CQK3SwatchManagerFace*>(Manager(CQK3SwatchManagerFace::kManagerKey));
}

CQK4ToolboxFace* CQK3UIManager::Toolbox() const
{
    return dynamic_cast<CQK4ToolboxFace*>(Manager(CQK4ToolboxFace::kManagerKey));
}

CQK3CanvasPresetManagerFace* CQK3UIManager::CanvasPresetManager() const
{
    return dynamic_cast<CQK3CanvasPresetManagerFace*>(Manager(CQK3CanvasPresetManagerFace::kManagerKey));
}
