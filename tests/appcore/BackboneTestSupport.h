#pragma once
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "AppDouble.h"
#include "CBackboneToolMakers.h"
#include "CClockService.h"
#include "CFakePaintSymmetryManager.h"
#include "CFakeRenderer.h"
#include "CFakeScriptManager.h"
#include "CFakeXFormOverlayManager.h"
#include "CHeadlessClockService.h"
#include "CRecordingModule.h"
#include "CVTLBackbone.h"
#include "gCStringTable.h"

// Every object the backbone makes is a stage that writes its name into one
// log when a request reaches it, and answers what the test set for that
// name (0 otherwise).
struct SStageLog
{
    std::vector<std::string> m_aVisits;
    std::map<std::string, long> m_aAnswers;
    // The last request each stage saw: id, value, flag.
    std::map<std::string, std::tuple<uint32_t, int64_t, long>> m_aLast;

    long Visit(const char* name, uint32_t id, int64_t value, long flag)
    {
        m_aVisits.push_back(name);
        m_aLast[name] = {id, value, flag};
        const auto answer = m_aAnswers.find(name);
        return answer == m_aAnswers.end() ? 0 : answer->second;
    }
};
inline SStageLog g_stages;

// A stage over a face that is no command target.
template <class Face> class CCmdStage : public gCCmdTarget, public Face
{
public:
    explicit CCmdStage(const char* name) : m_pName(name) {}
    long ProcessData(uint32_t id, const void*, int64_t value, long flag) override
    {
        return g_stages.Visit(m_pName, id, value, flag);
    }
    const char* m_pName;
};

// A stage over a face that is one.
template <class Face> class CStage : public Face
{
public:
    explicit CStage(const char* name) : m_pName(name) {}
    long ProcessData(uint32_t id, const void*, int64_t value, long flag) override
    {
        return g_stages.Visit(m_pName, id, value, flag);
    }
    const char* m_pName;
};

// The canvas: a stage whose painting changes answer what the test says,
// after moving the undo log by `recorded` bytes (as an operation that wrote
// its undo record does).
class CStageCanvas : public CCanvas
{
public:
    long ProcessData(uint32_t id, const void*, int64_t value, long flag) override
    {
        return g_stages.Visit("canvas", id, value, flag);
    }
    long ResizeDocument(SDocResize*, long) override { return Change(); }
    void InvalidateClient(long) override { ++m_nClientInvalidations; }
    long RotateDocument90(long clockwise, long) override
    {
        m_aTurns.push_back(clockwise);
        return Change();
    }
    long Change()
    {
        if (CVTLBackbone* backbone = dynamic_cast<CVTLBackbone*>(CVTLBackboneFace::Current()))
            backbone->m_mgrUndo.m_nFilePos += s_nRecorded;
        return s_nChangeResult;
    }
    std::vector<long> m_aTurns;
    int m_nClientInvalidations = 0;
    static inline long s_nChangeResult = 0;
    static inline int64_t s_nRecorded = 0;
};

// The print manager sets up, so that msgSetupPrinting makes the filter host.
class CReadyPrintManager : public CVTLPrintManagerFace
{
public:
    long Initialise() override { return 0; }
};

// The update client: its state, what it was asked to start, and whether the
// heartbeat pumped it.
class CTestTransferManager : public CQKUTransferManagerFace
{
public:
    long Heartbeat() override { return ++m_nHeartbeats, 0; }
    long StartVersionCheck(const gCString& request) override
    {
        m_aRequests.push_back(request);
        return 0;
    }
    long State() const override { return m_nState; }
    int m_nHeartbeats = 0;
    long m_nState = kStopped;
    std::vector<gCString> m_aRequests;
};

// The backbone with its undo steps counted instead of replayed.
class CTestBackbone : public CVTLBackbone
{
public:
    long StepHistory(long undo) override
    {
        m_aSteps.push_back(undo);
        return 0;
    }
    std::vector<long> m_aSteps;
    using CVTLBackbone::Relay;
};

// Every maker makes a stage; the renderer's set-up answers s_nSetupResult.
inline long g_nSetupResult = 0;
inline CVTLBackbone::SMakers StageMakers()
{
    CVTLBackbone::SMakers makers = CVTLBackbone::DefaultMakers();
    makers.m_pfnCanvas = []() -> CCanvas* { return new CStageCanvas; };
    makers.m_pfnRenderer = []() -> CQK3RendererFace*
    {
        auto* renderer = new CCmdStage<CFakeRenderer>("renderer");
        renderer->m_nSetupResult = g_nSetupResult;
        return renderer;
    };
    makers.m_pfnXFormOverlayManager = []() -> CXFormOverlayManagerFace*
    { return new CCmdStage<CFakeXFormOverlayManager>("overlay"); };
    makers.m_pfnSymmetryManager = []() -> CPaintSymmetryManagerFace*
    { return new CCmdStage<CFakePaintSymmetryManager>("symmetry"); };
    makers.m_pfnScriptManager = []() -> CScriptManagerFace*
    { return new CCmdStage<CFakeScriptManager>("script"); };
    makers.m_pfnStickerManager = []() -> CStickerManagerFace*
    { return new CStage<CStickerManagerFace>("stickers"); };
    makers.m_pfnFilterPluginManager = []() -> CPSFilterPluginManagerFace*
    { return new CStage<CPSFilterPluginManagerFace>("filters"); };
    makers.m_pfnGradientManager = []() -> CGradientManagerFace*
    { return new CStage<CGradientManagerFace>("gradients"); };
    makers.m_pfnTextureFillManager = []() -> CTextureFillManagerFace*
    { return new CStage<CTextureFillManagerFace>("texture"); };
    makers.m_pfnPrintManager = []() -> CVTLPrintManagerFace* { return new CReadyPrintManager; };
    makers.m_pfnTransferManager = []() -> CQKUTransferManagerFace*
    { return new CTestTransferManager; };
    return makers;
}

// A recording tool for the relay: the current tool's stage.
class CStageTool : public CTestTool
{
public:
    using CTestTool::CTestTool;
    long ProcessData(uint32_t id, const void*, int64_t value, long flag) override
    {
        return g_stages.Visit("tool", id, value, flag);
    }
};

// The application double with a string table, a backbone of stages
// registered as the backbone module, test tools for every type, a
// recording interface and a clock that stands still.
class CBackboneTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        g_stages = SStageLog();
        g_nSetupResult = 0;
        CStageCanvas::s_nChangeResult = 0;
        CStageCanvas::s_nRecorded = 0;
        CVTLBackbone::m_sMakers = StageMakers();
        // A test that sets up again for each of its cases must not take its
        // own clock for the one to give back.
        if (CClockService* previous = CClockService::Install(&m_Clock); previous != &m_Clock)
            m_pPreviousClock = previous;
        m_App.SetStrings(&m_Strings);
    }
    void TearDown() override
    {
        gCCmdTarget::SetBackboneModule(nullptr);
        CVTLBackbone::m_sMakers = CVTLBackbone::DefaultMakers();
        CVTLBackbone::m_sProjectFiles = CVTLBackbone::DefaultProjectFiles();
        CClockService::Install(m_pPreviousClock);
    }

    // A backbone made and started, registered as the backbone module.
    std::unique_ptr<CTestBackbone> Started(bool init = true)
    {
        auto backbone = std::make_unique<CTestBackbone>();
        gCCmdTarget::SetBackboneModule(backbone.get());
        if (init)
        {
            EXPECT_EQ(backbone->InitBackbone(), 0);
        }
        return backbone;
    }
    CTestTransferManager& Transfer(CVTLBackbone& backbone)
    {
        return static_cast<CTestTransferManager&>(*backbone.m_mgrTransfer);
    }
    void AddString(uint32_t id, const char16_t* text)
    {
        ASSERT_EQ(m_Strings.AddEntry(id, text, gCString()), 0);
    }

    class CStringsApp : public CAppDouble
    {
    public:
        void SetStrings(gCStringTable* table) { m_pStringTable = table; }
        long IsAppClosing() const override { return m_fTestClosing; }
        long m_fTestClosing = 0;
    };

    gCStringTable m_Strings;
    CStringsApp m_App;
    CHeadlessClockService m_Clock{1000000};
    CClockService* m_pPreviousClock = nullptr;
    CScopedBackboneTools m_Tools;
    CRecordingModule m_UI;
    CScopedUIModule m_ScopedUI{&m_UI};
};

template <class T> int64_t Addr(T* p)
{
    return int64_t(reinterpret_cast<intptr_t>(p));
}
