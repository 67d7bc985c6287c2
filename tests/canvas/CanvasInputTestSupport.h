#pragma once
#include <gtest/gtest.h>

#include <memory>

#include "CClockService.h"
#include "CFakeBackbone.h"
#include "CFakeCursorManager.h"
#include "CFakePaintSymmetryManager.h"
#include "CFakeRenderer.h"
#include "CFakeScriptManager.h"
#include "CFakeTool.h"
#include "CFakeUIManager.h"
#include "CHeadlessClockService.h"
#include "CLayer.h"
#include "CRecordingUndoRecorder.h"
#include "CStylusApp.h"
#include "CanvasTestSupport.h"

// A backbone that adds the layers the canvas asks for, above the active one,
// as the document's command handler does.
class CLayerAddingBackbone : public CFakeBackbone
{
public:
    long ProcessData(uint32_t id, const void* data, int64_t value, long flag) override
    {
        if (id != msgAddLayerOfType || !m_pDocument)
            return CFakeBackbone::ProcessData(id, data, value, flag);
        Record(id, data, value, flag);
        CLayerManager& layers = m_pDocument->m_LayerManager;
        return layers.AddNewLayer(1, 0, long(value), layers.m_nActiveLayer + 1, 0);
    }
    CCanvas* m_pDocument = nullptr;
};

// The window's root widget as the canvas's input sees it: it may be showing
// its idle footprints, and counts how often they were taken away.
class CFootprintBackdrop : public CDocumentBackdrop
{
public:
    long ShowingFootprints() const override { return m_fFootprints; }
    void ResetFootprints() override
    {
        m_fFootprints = 0;
        ++m_nResets;
    }
    long m_fFootprints = 0;
    int m_nResets = 0;
};

// A painting 200 × 100 shown unscaled at the top-left corner of the canvas
// widget, which fills the main window, so that window, widget and document
// points are the same. The application has a stylus the test moves; the
// current tool is a recording fake; the clock stands well after any push
// button.
class CanvasInputTest : public ::testing::Test
{
protected:
    static constexpr int32_t kWidth = 200;
    static constexpr int32_t kHeight = 100;

    CanvasInputTest()
    {
        m_pPreviousClock = CClockService::Install(&clock);
        clock.SetMilliSeconds(10000000);
        app.m_nButtonClickMilliSeconds = 5000;
        backbone.m_pCanvas = &canvas;
        backbone.m_pDocument = &canvas;
        backbone.m_pRenderer = &renderer;
        backbone.m_pUndo = &undo;
        backbone.m_pForward = &canvas;
        backbone.m_pTool = &tool;
        backbone.m_pSymmetry = &symmetry;
        backbone.m_pScript = &script;
        ui.m_pCursorManager = &cursors;
        EXPECT_EQ(canvas.Initialise(), 0);
        m_pWindow = std::make_unique<CWindowDouble>();
        m_pBackdrop = new CFootprintBackdrop;
        m_pWindow->AttachBackdrop(m_pBackdrop, 0);
        EXPECT_EQ(m_pWindow->OnSize(640, 480), 0);
        CAppBase::m_pMainWnd = m_pWindow.get();
        m_pArea = new CCanvasAreaWidget(gCRect(0, 0, 640, 480));
        // The painting takes every press within its widget.
        (void)m_pArea->SetOpaqueThreshold(1);
        EXPECT_EQ(m_pBackdrop->AddChild(m_pArea, 0), 0);
        ui.m_pRoot = m_pBackdrop;
        CProjectInfo project(kWidth, kHeight, nullptr);
        EXPECT_EQ(canvas.ProcessData(msgCreateProject, nullptr, Addr(&project), 1), 0);
        canvas.m_rcView = gCRect(0, 0, kWidth, kHeight);
        if (CLayerBase* layer = canvas.m_LayerManager.ActiveLayer())
            layer->SetLayerTypeUnfixed(0);
        EXPECT_EQ(canvas.ProcessData(msgSelectTool, nullptr, 0, 1), 0);
        tool.m_nType = 4902; // the crayon: a painting tool without curves of its own
        Reset();
    }
    ~CanvasInputTest() override
    {
        CTabletServices::m_rLocalWeight = m_rLocalWeight;
        CTabletServices::m_rGlobalWeight = m_rGlobalWeight;
        CTabletPoint::m_fInverted = 0;
        CAppBase::m_pMainWnd = nullptr;
        CClockService::Install(m_pPreviousClock);
    }

    void Reset()
    {
        backbone.m_aRequests.clear();
        ui.m_aRequests.clear();
        undo.m_aRecords.clear();
        undo.m_aEvents.clear();
        tool.m_aCalls.clear();
    }

    // A press at the sample with the button held through the steps given
    // before; the press's code.
    long Press(const CTabletPoint& at)
    {
        app.Touch(at);
        CWidget* capture = nullptr;
        gCPoint point(int32_t(at.m_rX), int32_t(at.m_rY));
        return CCanvas::CanvasLDown(&canvas, m_pArea, capture, point);
    }

    bool Recorded(const char* name) const
    {
        for (const auto& r : undo.m_aRecords)
            if (r.m_sName == name)
                return true;
        return false;
    }

    // The press sets the tablet's local weight from the tool.
    float m_rLocalWeight = CTabletServices::m_rLocalWeight;
    float m_rGlobalWeight = CTabletServices::m_rGlobalWeight;
    CStylusApp app;
    CHeadlessClockService clock;
    CClockService* m_pPreviousClock = nullptr;
    CLayerAddingBackbone backbone;
    CScopedBackboneModule scopedBackbone{&backbone};
    CFakeUIManager ui;
    CScopedUIModule scopedUI{&ui};
    CFakeCursorManager cursors;
    CFakeRenderer renderer;
    CRecordingUndoRecorder undo;
    CFakePaintSymmetryManager symmetry;
    CFakeScriptManager script;
    CFakeTool tool;
    CCanvas canvas;
    std::unique_ptr<CWindowDouble> m_pWindow;
    CFootprintBackdrop* m_pBackdrop = nullptr;
    CCanvasAreaWidget* m_pArea = nullptr;
};
