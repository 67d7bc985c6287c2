#pragma once
// What the tests of the answers of prompts and dialogs and of script
// playback share: the manager with its file routines, its symmetry
// commands and (unless asked to run it) its script loading recorded; a
// painting behind the recording backbone that answers the queries the
// answers make and keeps a copy of what each request it is sent points at;
// and panes for the dialogs and script panels that keep what they were
// shown with.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "CFakePane.h"
#include "CProjectInfo.h"
#include "CQK3UIManager.h"
#include "CQK3YesNoDialogSetup.h"
#include "CommandTestSupport.h"
#include "MessageIds.h"
#include "SDocResize.h"
#include "SLayerProp.h"
#include "TierCommandTestSupport.h"
#include "gCFRef.h"

namespace answertest
{
using namespace commandtest;

// The manager with the routines the answers run recorded, each as a line:
// "DoSaveFile", "DoNewFile <force>", "DoLoadFile <force>", "DoFileImport
// <force>", "LoadScript <path or -> <force> <start>", "Angle <real>",
// "Axes <number>". DoSaveFile answers m_nSaveAnswer and tells m_fSaves.
class CAnswerUI : public tiertest::CTierUI
{
public:
    long DoSaveFile(long, const gCFRef*, long, bool* saved) override
    {
        m_aRan.push_back("DoSaveFile");
        if (saved)
            *saved = m_fSaves;
        return m_nSaveAnswer;
    }
    long DoNewFile(long force) override { return Ran("DoNewFile " + std::to_string(force)); }
    long DoLoadFile(const gCFRef*, long force) override { return Ran("DoLoadFile " + std::to_string(force)); }
    long DoFileImport(long force, const gCFRef*) override
    {
        return Ran("DoFileImport " + std::to_string(force));
    }
    long LoadScript(const gCFRef* file, long force, long start) override
    {
        if (m_fRunLoadScript)
            return CQK3UIManager::LoadScript(file, force, start);
        return Ran("LoadScript " + (file ? Utf8(file->FileReference()) : std::string("-")) + " " +
                   std::to_string(force) + " " + std::to_string(start));
    }
    long ExecuteTier2Command(uint32_t id, int64_t value, gCCmdTarget* target) override
    {
        const void* at = At<const void>(value);
        if (id == 0xB2DFA1BF && at)
        {
            float turns = 0.0f;
            std::memcpy(&turns, at, sizeof turns);
            return Ran("Angle " + std::to_string(turns));
        }
        if (id == 0xB2DFA1C0 && at)
        {
            int32_t axes = 0;
            std::memcpy(&axes, at, sizeof axes);
            return Ran("Axes " + std::to_string(axes));
        }
        return CTierUI::ExecuteTier2Command(id, value, target);
    }

    std::vector<std::string> m_aRan;
    bool m_fSaves = true;
    long m_nSaveAnswer = 0;
    bool m_fRunLoadScript = false;

private:
    long Ran(const std::string& line)
    {
        m_aRan.push_back(line);
        return 0;
    }
};

// The painting behind the backbone: it answers the modified flag, the
// current layer, the painting's description and whether a restart painting
// is there from its fields, keeps
// what every request that sets something pointed at (the layer record,
// the resolution, the units, the resize record, the symmetry's centre) or
// its value, and answers every request m_nAnswer (m_nSetAnswer for sets).
class CAnsweringPainting : public gCCmdTarget
{
public:
    struct SSent
    {
        uint32_t m_nId;
        int64_t m_nValue;
        SLayerProp m_Layer;
        std::string m_sName;
        float m_rReal = 0.0f;
        int32_t m_nNumber = 0;
        SDocResize m_Resize;
        gCRPoint m_ptReal;
    };

    long ProcessData(uint32_t id, const void*, int64_t value, long flag) override
    {
        void* at = At<void>(value);
        if (!flag)
        {
            if (id == msgModified && at)
                *static_cast<int32_t*>(at) = m_fModified;
            else if (id == msgSetActiveLayer && at)
                *static_cast<long*>(at) = m_nCurrentLayer;
            else if (id == msgGetProjectInfo && at)
                *static_cast<CProjectInfo**>(at) = m_fPainting ? &m_Painting : nullptr;
            else if (id == msgRestartPaintingExists && at)
                *static_cast<int32_t*>(at) = m_fRestartPainting;
            return m_nAnswer;
        }
        SSent sent{id, value, {}, {}, 0.0f, 0, {}, {}};
        switch (id)
        {
        case msgLayerOpacity:
            std::memcpy(&sent.m_Layer, at, sizeof sent.m_Layer);
            break;
        case msgLayerName:
            std::memcpy(&sent.m_Layer, at, sizeof sent.m_Layer);
            sent.m_sName = Utf8(*sent.m_Layer.PointerValue<gCString>());
            break;
        case msgResolution:
            std::memcpy(&sent.m_rReal, at, sizeof sent.m_rReal);
            break;
        case msgUnits:
            std::memcpy(&sent.m_nNumber, at, sizeof sent.m_nNumber);
            break;
        case msgResizeDocument:
            std::memcpy(&sent.m_Resize, at, sizeof sent.m_Resize);
            break;
        case msgSymmetryCentre:
            std::memcpy(&sent.m_ptReal, at, sizeof sent.m_ptReal);
            break;
        default:
            break;
        }
        m_aSent.push_back(sent);
        return m_nSetAnswer;
    }

    // The ids of the sets, in order, without the ends of transforms the
    // manager's commands send first.
    std::vector<uint32_t> SentIds() const
    {
        std::vector<uint32_t> ids;
        for (const SSent& sent : m_aSent)
            if (sent.m_nId != msgEndTransform)
                ids.push_back(sent.m_nId);
        return ids;
    }

    int32_t m_fModified = 0;
    // Whether a forced end kept a restart painting.
    int32_t m_fRestartPainting = 0;
    long m_nCurrentLayer = 5;
    bool m_fPainting = true;
    CProjectInfo m_Painting;
    long m_nAnswer = 0;
    long m_nSetAnswer = 0;
    std::vector<SSent> m_aSent;
};

// What a yes/no dialog was shown with.
struct SAsked
{
    int32_t m_nQuestion;
    std::string m_sMessage;
    std::string m_sTitle;
    int32_t m_nFirst;
    int32_t m_nSecond;
    int32_t m_nThird;
    int32_t m_fSingle;
    gCCmdTarget* m_pTarget;
};
inline std::vector<SAsked> g_aAsked;

// The pane of a panel id; the yes/no dialog keeps its setup in g_aAsked.
template <int32_t ID> CQK3PaneFace* MakePane()
{
    CFakePane::s_nNextID = ID;
    auto* pane = new CFakePane;
    if (ID == 124800)
        pane->m_fnOnShow = [](CFakePane& shown)
        {
            const auto* setup = At<const CQK3YesNoDialogSetup>(shown.m_aShows.back().second);
            g_aAsked.push_back({setup->m_nQuestionID, Utf8(setup->m_sMessage), Utf8(setup->m_sTitle),
                                setup->m_nFirstLabel, setup->m_nSecondLabel, setup->m_nThirdLabel,
                                setup->m_fSingleButton, shown.m_pOwner});
        };
    return pane;
}

// The application, alerts, recording backbone and script manager of the
// command tests, the painting behind the backbone, a recording interface
// module, the dialog and script panes, and the manager under test.
class CAnswerTest : public CCommandTest
{
protected:
    CAnswerTest()
    {
        CQK3UIManagerFace::ForgetMakers();
        CFakePane::s_nSetupAnswer = 0;
        g_aAsked.clear();
        m_Backbone.m_pForward = &m_Painting;
        m_Painting.m_Painting.m_nWidth = 800;
        m_Painting.m_Painting.m_nHeight = 600;
        m_Painting.m_Painting.m_rResolution = 150.0f;
        m_Painting.m_Painting.m_nUnits = 1;
        CQK3UIManagerFace::RegisterPanelMaker(124800, &MakePane<124800>);
        CQK3UIManagerFace::RegisterPanelMaker(1000, &MakePane<1000>);
        CQK3UIManagerFace::RegisterPanelMaker(129800, &MakePane<129800>);
        CQK3UIManagerFace::RegisterPanelMaker(129850, &MakePane<129850>);
        CQK3UIManagerFace::RegisterPanelMaker(140300, &MakePane<140300>);
    }
    ~CAnswerTest() override
    {
        CQK3UIManagerFace::ForgetMakers();
        g_aAsked.clear();
    }

    // The open pane of the panel id; null when none.
    CFakePane* Pane(int32_t id) const
    {
        for (long k = 0; k < m_Answers.PanelCount(); ++k)
            if (auto* pane = dynamic_cast<CFakePane*>(m_Answers.GetPanelFromArray(k)); pane && pane->m_nID == id)
                return pane;
        return nullptr;
    }

    CAnsweringPainting m_Painting;
    CRecordingModule m_Interface;
    CScopedUIModule m_InstallInterface{&m_Interface};
    CAnswerUI m_Answers;
};
} // namespace answertest
