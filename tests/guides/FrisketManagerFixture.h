/*
 * Sets up a complete working scene for tests of the stencil manager and gives them short helpers
 * to act on it and measure the result. The constructor wires the doubles to the backbone, makes
 * the project, builds the widget tree and at last creates the manager, which needs the canvas and
 * the host. A test then picks a view, adds stencils or rulers, and reads the canvas's selection
 * mask and the backdrop's edge map pixel by pixel. Those two images are the shared state that the
 * reading and filling helpers work on.
 */
#pragma once
// A stencil manager among what it lives with: the application double, a
// headless clock, the backbone double handing out a real 400 × 300 canvas
// (one paint layer, its mask and temporary mask layer), a recording script
// manager, a recording interface module, and the main backdrop of the window
// (400 × 300, with its edge map) holding the canvas area (widget 5) and the
// stencil host (widget 7), both covering it.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>

#include "AppDouble.h"
#include "CCanvas.h"
#include "CClockService.h"
#include "CFakeBackbone.h"
#include "CFakeRenderer.h"
#include "CFakeScriptManager.h"
#include "CFrisketWidget.h"
#include "CHeadlessClockService.h"
#include "CImNav16.h"
#include "CImNav8.h"
#include "CImage16.h"
#include "CImage8.h"
#include "CProjectInfo.h"
#include "CQK3FrisketManager.h"
#include "CRecordingModule.h"
#include "CRecordingUndoRecorder.h"
#include "CVTLBackdrop.h"
#include "CWidget.h"
#include "MessageIds.h"

namespace frisket_test
{
// Goes through intptr_t so that the pointer is first converted to an integer of its own width and
// then widened to the 64-bit message value.
inline int64_t Addr(const void* p)
{
    return int64_t(reinterpret_cast<intptr_t>(p));
}

// A plain widget that draws, with an id and a place in its parent.
class CPlainWidget : public CWidget
{
public:
    CPlainWidget(int32_t id, const gCRect& rect)
    {
        m_nResourceID = id;
        (void)SetVisibility(1, 0);
        (void)SetPosition(rect.left, rect.top, 0);
        (void)SetSize(rect.Width(), rect.Height(), 0);
    }
    uint32_t TypeID() const override { return 0x706C6E77; } // 'plnw'
};

// The script manager while a script is recorded: it counts the stencil
// placements recorded.
class CRecordingScript : public CFakeScriptManager
{
public:
    long ScriptFrisketXForm(CFrisketWidgetFace*, const SFrisketPlacement&) override
    {
        ++m_nPlacements;
        return 0;
    }
    int m_nPlacements = 0;
    long ScriptRemoveFrisket(uint32_t id) override
    {
        m_aRemoved.push_back(id);
        return 0;
    }
    std::vector<uint32_t> m_aRemoved;
};

// An 8-bit image of one value.
inline CImage8* Filled(int32_t width, int32_t height, uint8_t value)
{
    auto* image = new CImage8(width, height);
    CImNav8 nav(image, nullptr);
    for (int32_t y = 0; y < nav.m_nHeight; ++y)
        for (int32_t x = 0; x < nav.m_nWidth; ++x)
            nav.Row(y)[x] = value;
    return image;
}
} // namespace frisket_test

class CFrisketManagerTest : public ::testing::Test
{
protected:
    static constexpr int32_t kWidth = 400;
    static constexpr int32_t kHeight = 300;

    CFrisketManagerTest()
    {
        // The headless clock and the backbone's pointers are set before the canvas is initialised
        // and the project made, so those steps already run against the doubles.
        m_pPreviousClock = CClockService::Install(&clock);
        clock.SetMilliSeconds(5000000);
        backbone.m_pCanvas = &canvas;
        backbone.m_pRenderer = &renderer;
        backbone.m_pUndo = &undo;
        backbone.m_pForward = &canvas;
        backbone.m_pScript = &script;
        backbone.StoreSetting(msgUnits, int32_t(0));
        EXPECT_EQ(canvas.Initialise(), 0);
        CProjectInfo project(kWidth, kHeight, nullptr);
        EXPECT_EQ(canvas.CreateProject(&project), 0);
        // EXPECT does not stop the constructor, so a failed project can still get here; the check
        // avoids using a null layer.
        if (CLayerBase* layer = canvas.m_LayerManager.ActiveLayer())
            layer->SetLayerType(CLayerBase::kLayerPaint);

        backdrop = std::make_unique<CVTLBackdrop>();
        // The edge map must exist before ClearEdges, which writes into it directly. Filling it
        // with 0 gives MaxEdge a known start.
        backdrop->m_pEdgeMap = std::make_unique<CImage8>(kWidth, kHeight);
        ClearEdges(0);
        area = new frisket_test::CPlainWidget(int32_t(CCanvas::kCanvasWidgetID), gCRect(0, 0, kWidth, kHeight));
        host = new frisket_test::CPlainWidget(int32_t(CQK3FrisketManager::kHostID), gCRect(0, 0, kWidth, kHeight));
        EXPECT_EQ(backdrop->AddChild(area, 0), 0);
        EXPECT_EQ(backdrop->AddChild(host, 0), 0);
        canvas.m_pCanvasWidget = area;
        View(1.0f, 0.0f);

        manager = std::make_unique<CQK3FrisketManager>();
        manager->SetCanvas(&canvas);
        manager->SetHost(host);
    }
    ~CFrisketManagerTest() override
    {
        // The manager goes first because it was given the host, which sits in the backdrop. Both
        // are reset by hand, ahead of the member destructors, so that they end while the headless
        // clock is still installed.
        manager.reset();
        backdrop.reset();
        CClockService::Install(m_pPreviousClock);
    }

    // The view: the painting scaled and turned about the window's centre.
    void View(float scale, float turns)
    {
        // A scale of 0.5 gives 200 × 150 at (100, 75), and a scale of 2 gives 800 × 600 at (-200,
        // -150), larger than the window. The turn is stored but does not change the rectangle.
        // Nothing is sent to the manager from here.
        canvas.m_rScale = scale;
        canvas.m_rRotation = turns;
        const int32_t w = CWidget::R(float(kWidth) * scale), h = CWidget::R(float(kHeight) * scale);
        const int32_t left = (kWidth - w) / 2, top = (kHeight - h) / 2;
        canvas.m_rcView = gCRect(left, top, left + w, top + h);
    }

    // A stencil of the image put on the canvas with that mode and placement.
    CFrisketWidget* Stencil(CImage8* image, long mode, const gCRPoint& origin, float scale = 1.0f,
                            float rotation = 0.0f)
    {
        // The manager, image and mode are set before the stencil is added, so AddFrisketToUI meets
        // a finished one. A failure is recorded but does not end the test, so the caller must be
        // ready for a null result.
        auto* stencil = new CFrisketWidget;
        stencil->SetManager(manager.get());
        EXPECT_EQ(stencil->SetImage(image), 0);
        (void)stencil->SetMode(mode, 0);
        if (long r = manager->AddFrisketToUI(stencil, scale, rotation, origin))
        {
            ADD_FAILURE() << "AddFrisketToUI " << r;
            return nullptr;
        }
        return stencil;
    }

    CFrisketWidget* Ruler(long mode, const gCRPoint& origin, float rotation = 0.0f)
    {
        // Follows the same order as Stencil, but takes its shape from the ruler type instead of an
        // image, and its scale is fixed at 1.
        auto* ruler = new CFrisketWidget;
        ruler->SetManager(manager.get());
        EXPECT_EQ(ruler->SetType(CFrisketWidget::kTypeRuler), 0);
        (void)ruler->SetMode(mode, 0);
        if (long r = manager->AddFrisketToUI(ruler, 1.0f, rotation, origin))
        {
            ADD_FAILURE() << "AddFrisketToUI " << r;
            return nullptr;
        }
        return ruler;
    }

    // Returns the whole 16-bit value, not just the low byte that MaxMask compares. The coordinates
    // are not checked here and must lie inside the mask.
    uint16_t Mask(int32_t x, int32_t y)
    {
        CImNav16 nav(canvas.m_pSelectionMask.get(), nullptr);
        return nav.Row(y)[x];
    }
    void FillMask(uint16_t value)
    {
        CImNav16 nav(canvas.m_pSelectionMask.get(), nullptr);
        for (int32_t y = 0; y < nav.m_nHeight; ++y)
            for (int32_t x = 0; x < nav.m_nWidth; ++x)
                nav.Row(y)[x] = value;
    }
    uint8_t Edge(int32_t x, int32_t y)
    {
        CImNav8 nav(backdrop->m_pEdgeMap.get(), nullptr);
        return nav.Row(y)[x];
    }
    void ClearEdges(uint8_t value) { EdgeRect(gCRect(0, 0, kWidth, kHeight), value); }
    // The right and bottom edges are left out, as (0, 0, 400, 300) covers the whole map. A
    // rectangle reaching past the map would write outside it, since nothing is clipped here.
    void EdgeRect(const gCRect& rect, uint8_t value)
    {
        CImNav8 nav(backdrop->m_pEdgeMap.get(), nullptr);
        for (int32_t y = rect.top; y < rect.bottom; ++y)
            for (int32_t x = rect.left; x < rect.right; ++x)
                nav.Row(y)[x] = value;
    }
    // The largest stencil byte and edge value anywhere.
    uint32_t MaxMask(const gCRect& area = gCRect(0, 0, kWidth, kHeight))
    {
        // Looks at the low byte alone, so a mask filled with 0x1200 counts as 0 and one filled
        // with 0x12FF as 255. An empty area gives 0. The parameter hides the fixture's widget of
        // the same name.
        uint32_t most = 0;
        for (int32_t y = area.top; y < area.bottom; ++y)
            for (int32_t x = area.left; x < area.right; ++x)
                most = std::max<uint32_t>(most, Mask(x, y) & 0xFFu);
        return most;
    }
    uint32_t MaxEdge()
    {
        uint32_t most = 0;
        for (int32_t y = 0; y < kHeight; ++y)
            for (int32_t x = 0; x < kWidth; ++x)
                most = std::max<uint32_t>(most, Edge(x, y));
        return most;
    }

    // The order matters: each scoped module follows the double it points to, and the canvas,
    // backdrop and manager come after the doubles, so they are destroyed before them.
    CAppDouble app;
    CHeadlessClockService clock;
    CClockService* m_pPreviousClock = nullptr;
    CFakeBackbone backbone;
    CScopedBackboneModule scopedBackbone{&backbone};
    CRecordingModule ui;
    CScopedUIModule scopedUI{&ui};
    CFakeRenderer renderer;
    CRecordingUndoRecorder undo;
    frisket_test::CRecordingScript script;
    CCanvas canvas;
    std::unique_ptr<CVTLBackdrop> backdrop;
    frisket_test::CPlainWidget* area = nullptr;
    frisket_test::CPlainWidget* host = nullptr;
    std::unique_ptr<CQK3FrisketManager> manager;
};
