#pragma once
#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <vector>

#include "AppDouble.h"
#include "CBackdrop.h"
#include "CCanvas.h"
#include "CFakeBackbone.h"
#include "PayloadAddress.h"
#include "CFakeRenderer.h"
#include "CFakeUIManager.h"
#include "CProjectInfo.h"
#include "CRecordingModule.h"
#include "CRecordingUndoRecorder.h"
#include "CVTLBackdropFace.h"
#include "CWidget.h"
#include "CWindowDouble.h"
#include "MessageIds.h"
#include "gCRPoint.h"
#include "gCRect.h"

inline void PrintTo(const gCRect& r, std::ostream* os)
{
    *os << "(" << r.left << ", " << r.top << ", " << r.right << ", " << r.bottom << ")";
}

// The canvas area of a window: a widget that draws (not a plain container,
// whose invalidation would go to its children only), with the id the canvas
// looks for.
class CCanvasAreaWidget : public CWidget
{
public:
    explicit CCanvasAreaWidget(const gCRect& rect)
    {
        m_nResourceID = int32_t(CCanvas::kCanvasWidgetID);
        (void)SetVisibility(1, 0);
        (void)SetPosition(rect.left, rect.top, 0);
        (void)SetSize(rect.Width(), rect.Height(), 0);
    }
    uint32_t TypeID() const override { return 0x636E7673; } // 'cnvs'
};

// The main window's root widget, with the selection outline's record the
// canvas keeps up to date.
class CDocumentBackdrop : public CBackdrop, public CVTLBackdropFace
{
};

// What a canvas lives among: the application object (which also fills the
// sine table the turned geometry reads), the backbone double handing the
// canvas every request it is sent (as the real one routes the canvas's own),
// a renderer and an undo recorder, and the interface double as the UI
// module. Window() adds the main window with its root widget, 640 × 480,
// holding the canvas area at `area`.
class CCanvasTest : public ::testing::Test
{
protected:
    CCanvasTest()
    {
        backbone.m_pCanvas = &canvas;
        backbone.m_pRenderer = &renderer;
        backbone.m_pUndo = &undo;
        backbone.m_pForward = &canvas;
        EXPECT_EQ(canvas.Initialise(), 0);
    }
    ~CCanvasTest() override
    {
        if (m_pWindow)
            delete m_pWindow;
        CAppBase::m_pMainWnd = nullptr;
    }

    // The main window; the canvas is not told of its widget.
    CCanvasAreaWidget* Window(const gCRect& area = gCRect(0, 0, 640, 480))
    {
        m_pWindow = new CWindowDouble;
        m_pBackdrop = new CDocumentBackdrop;
        m_pWindow->AttachBackdrop(m_pBackdrop, 0);
        EXPECT_EQ(m_pWindow->OnSize(640, 480), 0);
        CAppBase::m_pMainWnd = m_pWindow;
        m_pArea = new CCanvasAreaWidget(area);
        EXPECT_EQ(m_pBackdrop->AddChild(m_pArea, 0), 0);
        ui.m_pRoot = m_pBackdrop;
        m_pBackdrop->ResetInvalidationRegion();
        return m_pArea;
    }

    // A document of that size: made through the canvas's request when there
    // is a window (the request then takes the canvas area as the canvas's
    // widget), else directly.
    void Project(int32_t width, int32_t height)
    {
        CProjectInfo project(width, height, nullptr);
        if (m_pArea)
        {
            ASSERT_EQ(canvas.ProcessData(msgCreateProject, nullptr, Addr(&project), 1), 0);
        }
        else
        {
            ASSERT_EQ(canvas.CreateProject(&project), 0);
        }
        backbone.m_aRequests.clear();
        renderer.m_aRenderCalls.clear();
        if (m_pBackdrop)
            m_pBackdrop->ResetInvalidationRegion();
    }

    // The window with a painting 200 × 100 at (100, 50), unscaled, and
    // nothing invalidated yet.
    void PaintingInWindow()
    {
        Window();
        Project(200, 100);
        PlaceView(100, 50);
        m_pBackdrop->ResetInvalidationRegion();
    }

    // Sets the view rectangle directly: corner and the scaled document size.
    void PlaceView(int32_t left, int32_t top)
    {
        const int32_t w = CWidget::R(float(canvas.m_nWidth) * canvas.m_rScale);
        const int32_t h = CWidget::R(float(canvas.m_nHeight) * canvas.m_rScale);
        canvas.m_rcView = gCRect(left, top, left + w, top + h);
    }

    const CRegion& Invalid() const { return m_pBackdrop->InvalidRegion(); }

    CAppDouble app;
    CFakeBackbone backbone;
    CScopedBackboneModule scopedBackbone{&backbone};
    CFakeUIManager ui;
    CScopedUIModule scopedUI{&ui};
    CFakeRenderer renderer;
    CRecordingUndoRecorder undo;
    CCanvas canvas;
    CWindowDouble* m_pWindow = nullptr;
    CDocumentBackdrop* m_pBackdrop = nullptr;
    CCanvasAreaWidget* m_pArea = nullptr;
};

// The pixels a region covers, counted in a grid: regions are compared by
// what they cover, not by how they are cut.
inline long CoveredPixels(const CRegion& region, const gCRect& within)
{
    long n = 0;
    for (int32_t y = within.top; y < within.bottom; ++y)
        for (int32_t x = within.left; x < within.right; ++x)
            for (long k = 0; k < region.GetCount(); ++k)
                if (region.Rects()[k].Contains(gCPoint(x, y)))
                {
                    ++n;
                    break;
                }
    return n;
}

inline bool Covers(const CRegion& region, float x, float y)
{
    const gCPoint p(int32_t(std::floor(x)), int32_t(std::floor(y)));
    for (long k = 0; k < region.GetCount(); ++k)
        if (region.Rects()[k].Contains(p))
            return true;
    return false;
}
