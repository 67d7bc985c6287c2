#pragma once
// What the tests of the tier-2 and tier-3 commands share: the command
// system's manager with its file routines recorded, a layer stack behind
// the recording backbone that answers the queries the commands make and
// keeps what the records they send held, and a recording interface module.
#include <cstring>
#include <string>
#include <vector>

#include "CFakePane.h"
#include "CLayerGroupProperties.h"
#include "CProjectInfo.h"
#include "CQK3StringPromptSetup.h"
#include "CQK3UIManager.h"
#include "CommandTestSupport.h"
#include "MessageIds.h"
#include "SLayerProp.h"

namespace tiertest
{
using namespace commandtest;

// The manager with the file and resource routines recorded: each call keeps
// its name and its first argument and answers m_nAnswer.
class CTierUI : public CQK3UIManager
{
public:
    struct SRoutine
    {
        std::string m_sName;
        const void* m_pArgument;
        long m_nNumber;
    };

    // With m_fOpenPaintings the manager's own opening runs instead.
    long DoLoadFile(const gCFRef* file, long flag) override
    {
        return m_fOpenPaintings ? CQK3UIManager::DoLoadFile(file, flag)
                                : Note("DoLoadFile", file, flag);
    }
    long DoLayerExport(long layer, const gCFRef* file, long channels) override
    {
        (void)file;
        return Note(channels ? "DoLayerExport channels" : "DoLayerExport", nullptr, layer);
    }
    long DoLayerImport(gCStream* stream) override { return Note("DoLayerImport", stream, 0); }
    long DoFileImport(long flag, const gCFRef* file) override
    {
        return Note("DoFileImport", file, flag);
    }
    long LoadCustomColourPicker(gCStream* stream) override
    {
        return Note("LoadCustomColourPicker", stream, 0);
    }
    long LoadTracingImage(gCStream* stream) override { return Note("LoadTracingImage", stream, 0); }
    long LoadStencil(CFrisketConstructionInfo* construction) override
    {
        return Note("LoadStencil", construction, 0);
    }
    long CreateRuler(CFrisketConstructionInfo* construction) override
    {
        return Note("CreateRuler", construction, 0);
    }
    long InstallPackageFile(const gCFRef* file) override
    {
        return Note("InstallPackageFile", file, 0);
    }

    std::vector<SRoutine> m_aRoutines;
    long m_nAnswer = 0;
    bool m_fOpenPaintings = false;

private:
    long Note(const char* name, const void* argument, long number)
    {
        m_aRoutines.push_back({name, argument, number});
        return m_nAnswer;
    }
};

// The painting's layer stack as the commands' queries find it, behind the
// recording backbone: it answers the group, opacity, name, current layer
// and symmetry queries from its fields, notes the paintings it is asked to
// open, keeps a copy of the record each set
// of a record message points at (in the layer record's place: a number at
// its start), and answers every request with m_nAnswer.
class CLayerStack : public gCCmdTarget
{
public:
    struct SSeen
    {
        uint32_t m_nId;
        SLayerProp m_Record;
    };

    long ProcessData(uint32_t id, const void*, int64_t value, long flag) override
    {
        void* at = At<void>(value);
        if (id == msgOpenProject && at)
        {
            const auto* painting = static_cast<const CProjectInfo*>(at);
            m_aOpened.push_back(
                {Utf8(painting->m_refFile.FileReference()), Utf8(painting->m_csName)});
        }
        else if (!flag && at)
            Answer(id, at);
        else if (flag && at && IsRecordMessage(id))
        {
            SSeen seen{id, {}};
            std::memcpy(&seen.m_Record, at, RecordSize(id));
            m_aSeen.push_back(seen);
        }
        return m_nAnswer;
    }

    // The record that came with the first set of the message; fails the
    // test when none came.
    SLayerProp RecordOf(uint32_t id) const
    {
        for (const SSeen& seen : m_aSeen)
            if (seen.m_nId == id)
                return seen.m_Record;
        ADD_FAILURE() << "no record came with " << std::hex << id;
        return {};
    }

    int32_t m_nLayerType = 0;
    int32_t m_nGroupParent = -1;
    float m_rOpacity = 1.0f;
    gCString m_csName;
    long m_nCurrentLayer = -1;
    int32_t m_nSymmetrySwitch = 0;
    long m_nAnswer = 0;
    std::vector<SSeen> m_aSeen;
    // The paintings asked to open: the file's path and the painting's name.
    std::vector<std::pair<std::string, std::string>> m_aOpened;

private:
    static bool IsRecordMessage(uint32_t id)
    {
        for (uint32_t record :
             {msgMergeLayerDown,    msgCopyLayer,          msgMoveLayer,
              msgLayerGroupOpen,    msgLayerVisibility,    msgLayerLock,
              msgLayerPositionLock, msgLayerPaintLock,     msgLayerLockAll,
              msgLayerBlendMode,    msgLayerBumpBlendMode, msgMakeFrisketFromLayer,
              msgSetActiveLayer,    msgToolProperty,       msgTracingTransformMode,
              msgSymmetryUse,       msgSymmetryAxisDrag,   msgTabletMouseMode,
              msgInkServices,       msgPanelColour,        msgCanvasLighting,
              msgRealBlending,      msgTracingAutoTrace})
            if (id == record)
                return true;
        return false;
    }

    static size_t RecordSize(uint32_t id)
    {
        switch (id)
        {
        case msgSetActiveLayer:
            return sizeof(long);
        case msgToolProperty:
            return 8;
        case msgTracingTransformMode:
        case msgSymmetryUse:
        case msgSymmetryAxisDrag:
        case msgTabletMouseMode:
        case msgInkServices:
        case msgPanelColour:
        case msgCanvasLighting:
        case msgRealBlending:
        case msgTracingAutoTrace:
            return 4;
        default:
            return sizeof(SLayerProp);
        }
    }

    void Answer(uint32_t id, void* at)
    {
        switch (id)
        {
        case msgLayerGroupProperties:
        {
            auto* query = static_cast<CLayerGroupProperties*>(at);
            query->m_nLayerType = m_nLayerType;
            query->m_nGroupParentIndex = m_nGroupParent;
            break;
        }
        case msgLayerOpacity:
            static_cast<SLayerProp*>(at)->SetRealValue(m_rOpacity);
            break;
        case msgLayerName:
            *static_cast<SLayerProp*>(at)->PointerValue<gCString>() = m_csName;
            break;
        case msgSetActiveLayer:
            *static_cast<long*>(at) = m_nCurrentLayer;
            break;
        case msgSymmetryUse:
        case msgSymmetryAxisDrag:
            *static_cast<int32_t*>(at) = m_nSymmetrySwitch;
            break;
        default:
            break;
        }
    }
};

// The application, alerts and recording backbone of the command tests, the
// layer stack behind the backbone, a recording interface module and a
// script manager that records.
class CTierTest : public CCommandTest
{
protected:
    CTierTest()
    {
        CQK3UIManagerFace::ForgetMakers();
        m_Backbone.m_pForward = &m_Stack;
        m_Script.m_nState = CScriptManagerFace::kRecording;
    }
    ~CTierTest() override { CQK3UIManagerFace::ForgetMakers(); }

    long Tier2(uint32_t id, int64_t value, gCCmdTarget* target = nullptr)
    {
        return m_Tiers.ExecuteTier2Command(id, value, target);
    }
    long Tier3(uint32_t id, int64_t value)
    {
        return m_Tiers.ExecuteTier3Command(id, value, nullptr);
    }

    // Everything the backbone and the interface were sent, and what was
    // recorded, shown or run.
    void Forget()
    {
        m_Backbone.m_aRequests.clear();
        m_Interface.m_aRequests.clear();
        m_Stack.m_aSeen.clear();
        m_Script.m_aCommands.clear();
        m_Tiers.m_aRoutines.clear();
        m_Alerts.Clear();
    }
    // The requests sent, without the ones the manager's own prompt sends to
    // end a transform first.
    std::vector<CFakeBackbone::CRequest> BackboneSent() const
    {
        std::vector<CFakeBackbone::CRequest> sent;
        for (const CFakeBackbone::CRequest& r : m_Backbone.m_aRequests)
            if (r.m_nId != msgEndTransform)
                sent.push_back(r);
        return sent;
    }
    // The sets among them.
    std::vector<CFakeBackbone::CRequest> Sets() const
    {
        std::vector<CFakeBackbone::CRequest> sets;
        for (const CFakeBackbone::CRequest& r : BackboneSent())
            if (r.m_nFlag)
                sets.push_back(r);
        return sets;
    }
    // The recorded commands as "name paramType text".
    std::vector<std::string> Recorded() const
    {
        std::vector<std::string> lines;
        for (const CFakeScriptManager::SCommandEvent& e : m_Script.m_aCommands)
        {
            std::string line;
            for (const std::u16string* part : {&e.m_sName, &e.m_sParamType, &e.m_sText})
            {
                if (!line.empty() && !part->empty())
                    line += ' ';
                for (char16_t c : *part)
                    line += c < 0x80 ? char(c) : '?';
            }
            lines.push_back(line);
        }
        return lines;
    }

    CLayerStack m_Stack;
    CRecordingModule m_Interface;
    CScopedUIModule m_InstallInterface{&m_Interface};
    CTierUI m_Tiers;
};

// The prompt as the string prompt's pane saw it when it showed.
struct SPromptSeen
{
    int32_t m_nID = 0;
    std::string m_sText;
    int32_t m_nNumeric = 0;
    gCPoint m_ptPosition;
    std::vector<std::pair<int32_t, int64_t>> m_aCustom;
    gCCmdTarget* m_pOwner = nullptr;
    int m_nShows = 0;
};
inline SPromptSeen g_Prompt;

inline CQK3PaneFace* MakePromptPane()
{
    auto* pane = new CFakePane;
    pane->m_fnOnShow = [](CFakePane& shown)
    {
        const auto* setup = At<const CQK3StringPromptSetup>(shown.m_aShows.back().second);
        g_Prompt.m_nID = setup->m_nID;
        g_Prompt.m_sText = Utf8(setup->m_sText);
        g_Prompt.m_nNumeric = setup->m_nNumeric;
        g_Prompt.m_ptPosition = setup->m_ptPosition;
        g_Prompt.m_aCustom.clear();
        for (long k = 0; k < setup->m_aCustomData.GetSize(); ++k)
            g_Prompt.m_aCustom.emplace_back(setup->m_aCustomData[k].m_nKey,
                                            setup->m_aCustomData[k].m_nValue);
        g_Prompt.m_pOwner = shown.m_pOwner;
        ++g_Prompt.m_nShows;
    };
    return pane;
}
} // namespace tiertest
