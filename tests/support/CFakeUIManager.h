#pragma once
#include <functional>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "CFrisketWidgetFace.h"
#include "CQK3PanelHideData.h"
#include "CQK3ReferencePanelFace.h"
#include "CQK3UIManagerFace.h"
#include "MessageIds.h"
#include "CRecordingModule.h"
#include "gCFRef.h"

class CQK4WorkbenchFace;
class CQK3PresetManagerFace;
class CWidget;

// The UI manager as tests set it up: a recording module (usable as the UI
// module) that offers what it does not answer to its registered interface
// objects as the real one does, recording each delivery, records the
// tooltips it is asked to show and to end, and hands out the root
// widget, the reference, cursor and stencil managers the test gives it.
// It counts and hands out the reference panels and stencils the test gives
// it (the counts as m_nReferenceCount and m_nStencilCount when those are
// not -1), hands out the workbench the test gives it, and keeps the
// drag-check entries the panes hand it, as they came.
class CFakeUIManager : public CRecordingModuleT<CQK3UIManagerFace>
{
public:
    long ProcessData(uint32_t id, const void* data, int64_t value, long flag) override
    {
        if (!m_aAnswers.count(id) && !flag)
            if (AnswerQuery(id, data, value, flag))
                return 0;
        // As the real manager: what nobody answered goes to the registered
        // interface objects.
        if (long r = CRecordingModuleT<CQK3UIManagerFace>::ProcessData(id, data, value, flag))
            return r;
        TakeOwnMessage(id, value);
        return Broadcast(id, data, value, flag);
    }

    // The stand-in's answers to the canvas's questions: true when answered.
    bool AnswerQuery(uint32_t id, const void* data, int64_t value, long flag)
    {
        void* at = reinterpret_cast<void*>(value);
        switch (id)
        {
        case msgReferenceCount:
        case msgFrisketCount:
        {
            Record(id, data, value, flag);
            const bool references = id == msgReferenceCount;
            const long given = references ? m_nReferenceCount : m_nStencilCount;
            const size_t held = references ? m_aReferencePanels.size() : m_aStencils.size();
            if (auto* count = static_cast<int32_t*>(at))
                *count = int32_t(given >= 0 ? given : long(held));
            return true;
        }
        case msgReferenceAtIndex:
            Record(id, data, value, flag);
            if (auto* ask = static_cast<SReferenceAtIndex*>(at))
                ask->m_pPanel = ask->m_nIndex >= 0 && size_t(ask->m_nIndex) < m_aReferencePanels.size()
                                    ? m_aReferencePanels[size_t(ask->m_nIndex)]
                                    : nullptr;
            return true;
        case msgFrisketAtIndex:
            Record(id, data, value, flag);
            if (auto* ask = static_cast<SFrisketAtIndex*>(at))
                ask->m_pWidget = ask->m_nIndex >= 0 && size_t(ask->m_nIndex) < m_aStencils.size()
                                     ? m_aStencils[size_t(ask->m_nIndex)]
                                     : nullptr;
            return true;
        default:
            return false;
        }
    }

    // Tooltips asked for: the texts shown (a "%%" or empty text shows
    // nothing) and the command ids asked by.
    long DoTooltip(const gCString& text) override
    {
        m_aTooltipsAsked.push_back(text);
        return CRecordingModuleT<CQK3UIManagerFace>::DoTooltip(text);
    }
    long DoTooltipWithID(long commandId) override
    {
        m_aTooltipIDs.push_back(commandId);
        return CRecordingModuleT<CQK3UIManagerFace>::DoTooltipWithID(commandId);
    }
    gCString GetLocalisedStringForCommandID(long id) override
    {
        const auto name = m_aCommandNames.find(id);
        return name == m_aCommandNames.end() ? gCString() : name->second;
    }
    long TooltipDelay() const override { return m_nTooltipDelay; }
    void SetTooltipDelay(long ms) { m_nTooltipDelay = ms; }
    std::vector<gCString> m_aTooltipsAsked;
    std::vector<long> m_aTooltipIDs;
    std::map<long, gCString> m_aCommandNames;

    // Each delivery of a broadcast, in order: the object and the message.
    std::vector<std::pair<gCCmdTarget*, uint32_t>> m_aDelivered;

    void WillDeliver(gCCmdTarget* target, uint32_t id) override { m_aDelivered.push_back({target, id}); }

    long EndToolTip(long a, long b) override
    {
        m_aEnded.push_back({a, b});
        return 0;
    }
    CWidget* ControlRoot() override { return m_pRoot; }
    CQK3ReferenceManagerFace* ReferenceManager() override { return m_pReferences; }
    long MeasurementUnit() override { return m_nMeasurementUnit; }
    void SetMeasurementUnit(long unit) override { m_nMeasurementUnit = unit; }
    long m_nMeasurementUnit = 0;
    // The precise panes' picker type, kept as the real manager keeps it.
    long PrecisePickerStyle() const override { return m_nPrecisePickerStyle; }
    void SetPrecisePickerStyle(long style) override
    {
        if (style >= 0 && style <= 6)
            m_nPrecisePickerStyle = style;
    }
    long m_nPrecisePickerStyle = 2;
    CQK2CursorManagerFace* CursorManager() override { return m_pCursorManager; }
    long ExecuteCommand(long id, int64_t value, gCCmdTarget* target, long flag) override
    {
        m_aCommands.push_back({id, value, target, flag});
        if (m_fnOnCommand)
            m_fnOnCommand(m_aCommands.back());
        return m_nCommandResult;
    }

    struct CCommand
    {
        long m_nId;
        int64_t m_nValue;
        gCCmdTarget* m_pTarget;
        long m_nFlag;
    };
    // The commands run, in order; each answers m_nCommandResult. A test that
    // must read what a command's value points to (a record that lives only
    // for the call) does so in m_fnOnCommand.
    std::vector<CCommand> m_aCommands;
    // The layer properties recorded for the script: command, layer, value.
    void ScriptLayerProp(uint32_t id, uint32_t layer, float value) override { m_aLayerProps.push_back({id, layer, value}); }
    struct CLayerPropScripted
    {
        uint32_t m_nId;
        uint32_t m_nLayer;
        float m_rValue;
    };
    std::vector<CLayerPropScripted> m_aLayerProps;
    std::function<void(const CCommand&)> m_fnOnCommand;
    long m_nCommandResult = 0;
    CQK3FrisketManagerFace* FrisketManager() override { return m_pFrisketManager; }
    // The tool preset manager the test gives (none by default).
    CQK3PresetManagerFace* PresetManager() const override { return m_pPresetManager; }
    CQK3PresetManagerFace* m_pPresetManager = nullptr;

    // The workbench asks (their create flags), answered with m_pWorkbench.
    CQK4WorkbenchFace* Workbench(long create) override
    {
        m_aWorkbenchAsks.push_back(create);
        return m_pWorkbench;
    }
    CQK4WorkbenchFace* m_pWorkbench = nullptr;
    std::vector<long> m_aWorkbenchAsks;

    long AddPanelToDragCheck(CQK3PanelHideData* entry) override
    {
        m_aDragCheck.emplace_back(entry);
        return 0;
    }
    void RemoveFromDragCheck(CQK3PaneFace* pane) override
    {
        std::erase_if(m_aDragCheck, [pane](const std::unique_ptr<CQK3PanelHideData>& e) { return e->m_pPane == pane; });
    }
    std::vector<std::unique_ptr<CQK3PanelHideData>> m_aDragCheck;

    std::vector<std::pair<long, long>> m_aEnded;
    CWidget* m_pRoot = nullptr;
    CQK3ReferenceManagerFace* m_pReferences = nullptr;
    CQK2CursorManagerFace* m_pCursorManager = nullptr;
    CQK3FrisketManagerFace* m_pFrisketManager = nullptr;
    std::vector<CQK3ReferencePanelFace*> m_aReferencePanels;
    std::vector<CFrisketWidgetFace*> m_aStencils;
    long m_nReferenceCount = -1;
    long m_nStencilCount = -1;

    // The workbench shown or hidden: each call's show flag and layout.
    long SetWorkbenchVisibility(long show, long layout, long) override
    {
        m_aWorkbenchVisibility.push_back({show, layout});
        return 0;
    }
    std::vector<std::pair<long, long>> m_aWorkbenchVisibility;
    // The files no drop target took, one list of full paths per drop.
    long HandleDroppedFiles(gCArray<gCFRef*>* files) override
    {
        if (!files)
            return 6;
        std::vector<gCString> paths;
        for (long k = 0; k < files->GetSize(); ++k)
            paths.push_back((*files)[k]->FileReference());
        m_aDroppedFiles.push_back(paths);
        return 0;
    }
    std::vector<std::vector<gCString>> m_aDroppedFiles;
    // The actions the user was asked to give up a recording for.
    long PromptForRecordCancellation(const gCString& action) override
    {
        m_aRecordPrompts.push_back(action);
        return 0;
    }
    std::vector<gCString> m_aRecordPrompts;
};
