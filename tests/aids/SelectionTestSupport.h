#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "AppDouble.h"
#include "CCanvas.h"
#include "CClockService.h"
#include "CFakeBackbone.h"
#include "CFakeRenderer.h"
#include "CFakeUIManager.h"
#include "CHeadlessClockService.h"
#include "CImNav.h"
#include "CImNav16.h"
#include "CImage.h"
#include "CImage16.h"
#include "CProjectInfo.h"
#include "CRecordingModule.h"
#include "CRecordingUndoRecorder.h"
#include "CSelectionUtils.h"
#include "CVTLBackdrop.h"
#include "CanvasTestSupport.h"
#include "MessageIds.h"
#include "PayloadAddress.h"

// The selection utilities on a document canvas in a main window whose root
// is the application's backdrop (with its outline bits), the canvas area
// covering the window; a headless clock the test moves, the utilities'
// timers started on it; undo records kept by the recording recorder.
class CSelectionTest : public ::testing::Test
{
protected:
    CSelectionTest()
    {
        m_pPreviousClock = CClockService::Install(&clock);
        clock.SetMilliSeconds(7000000);
        CSelectionUtils::m_timMarquee.StartTimer();
        CSelectionUtils::m_timColourTimer.StartTimer();
        CSelectionUtils::m_timKeyboardTimer.StartTimer();
        CSelectionUtils::m_nLastRenderTime = 0;
        CSelectionUtils::m_nRenderCycle = 0;
        CSelectionUtils::m_ptPanSelection = gCPoint();
        CSelectionUtilsFace::m_fLastRenderOverlay = 0;
        backbone.m_pCanvas = &canvas;
        backbone.m_pRenderer = &renderer;
        backbone.m_pUndo = &undo;
        backbone.m_pForward = &canvas;
        EXPECT_EQ(canvas.Initialise(), 0);
    }
    ~CSelectionTest() override
    {
        delete m_pWindow;
        CAppBase::m_pMainWnd = nullptr;
        CClockService::Install(m_pPreviousClock);
    }

    // The window of that size, its canvas area covering it, and a document
    // of that size shown unscaled at (left, top).
    void Painting(int32_t windowWidth, int32_t windowHeight, int32_t width, int32_t height, int32_t left = 0,
                  int32_t top = 0)
    {
        m_pWindow = new CWindowDouble;
        m_pBackdrop = new CVTLBackdrop;
        m_pWindow->AttachBackdrop(m_pBackdrop, 0);
        ASSERT_EQ(m_pWindow->OnSize(windowWidth, windowHeight), 0);
        CAppBase::m_pMainWnd = m_pWindow;
        m_pArea = new CCanvasAreaWidget(gCRect(0, 0, windowWidth, windowHeight));
        ASSERT_EQ(m_pBackdrop->AddChild(m_pArea, 0), 0);
        ui.m_pRoot = m_pBackdrop;
        CProjectInfo project(width, height, nullptr);
        ASSERT_EQ(canvas.ProcessData(msgCreateProject, nullptr, Addr(&project), 1), 0);
        canvas.m_rScale = 1.0f;
        canvas.m_rRotation = 0.0f;
        canvas.m_rcView = gCRect(left, top, left + width, top + height);
        ASSERT_EQ(canvas.Backdrop(), static_cast<CVTLBackdropFace*>(m_pBackdrop));
        undo.m_aRecords.clear();
        ui.m_aRequests.clear();
        m_pBackdrop->ResetInvalidationRegion();
    }

    // The mask's values, row by row, and writing them.
    std::vector<uint16_t> Mask()
    {
        std::vector<uint16_t> out;
        CImNav16 nav(canvas.SelectionMask());
        for (int32_t y = 0; y < nav.m_nHeight; ++y)
            for (int32_t x = 0; x < nav.m_nWidth; ++x)
                out.push_back(nav.Row(y)[x]);
        return out;
    }
    void SetMask(const std::vector<uint16_t>& values)
    {
        CImNav16 nav(canvas.SelectionMask());
        size_t i = 0;
        for (int32_t y = 0; y < nav.m_nHeight; ++y)
            for (int32_t x = 0; x < nav.m_nWidth; ++x)
                nav.Row(y)[x] = values[i++];
    }
    void FillMask(uint16_t value)
    {
        CImNav16 nav(canvas.SelectionMask());
        nav.Fill(value);
    }

    // The outline bit of a window pixel.
    bool Bit(int32_t x, int32_t y)
    {
        CImNav nav(m_pBackdrop->m_pMarqueeBits.get());
        const auto* row = reinterpret_cast<const uint32_t*>(nav.Row(y));
        return (row[x >> 5] >> (x & 31)) & 1u;
    }

    // The window pixels whose outline bit differs from `bits` (one byte a
    // pixel, row by row).
    long WrongBits(const std::vector<uint8_t>& bits, int32_t width, int32_t height)
    {
        long wrong = 0;
        for (int32_t y = 0; y < height; ++y)
            for (int32_t x = 0; x < width; ++x)
                wrong += Bit(x, y) != (bits[size_t(y) * size_t(width) + size_t(x)] != 0);
        return wrong;
    }

    // Ends the painting's window: the next case's brings its own canvas
    // area.
    void EndPainting()
    {
        canvas.m_pCanvasWidget = nullptr;
        delete m_pWindow;
        m_pWindow = nullptr;
    }

    // The names of the undo calls made, in order.
    std::vector<std::string> UndoCalls() const
    {
        std::vector<std::string> out;
        for (const auto& r : undo.m_aRecords)
            out.push_back(r.m_sName);
        return out;
    }

    CAppDouble app;
    CHeadlessClockService clock;
    CClockService* m_pPreviousClock = nullptr;
    CFakeBackbone backbone;
    CScopedBackboneModule scopedBackbone{&backbone};
    CFakeUIManager ui;
    CScopedUIModule scopedUI{&ui};
    CFakeRenderer renderer;
    CRecordingUndoRecorder undo;
    CCanvas canvas;
    CWindowDouble* m_pWindow = nullptr;
    CVTLBackdrop* m_pBackdrop = nullptr;
    CCanvasAreaWidget* m_pArea = nullptr;
    CSelectionUtils utils;
};
