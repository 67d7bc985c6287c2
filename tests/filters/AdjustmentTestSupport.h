#pragma once
// The painting an adjustment dialog works on, behind the built panes'
// fixture: a real layer stack in a canvas double with a composite image and
// a view, a renderer double that draws layers as their straight colours,
// an undo double that keeps what the dialog protects, a script double that
// keeps the lines it is asked to record, and the backbone double that
// hands the dialog's apply message straight back to it, as the backbone and
// the UI manager's broadcast do.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "CBlurDlg.h"
#include "CFakeBackbone.h"
#include "CFakeCanvas.h"
#include "CFakeRenderer.h"
#include "CFakeScriptManager.h"
#include "CFakeSelectionUtils.h"
#include "CImNav.h"
#include "CImNav16.h"
#include "CImage16.h"
#include "CLayer.h"
#include "CLayerManager.h"
#include "CPaintCellNav.h"
#include "CProjectInfo.h"
#include "CUndoRecorderStub.h"
#include "MessageIds.h"
#include "PodPaneTestSupport.h"

namespace adjusttest
{
// The canvas with a view: the window rectangle it shows and the view
// rectangles invalidated.
class CViewCanvas : public CFakeCanvas
{
public:
    gCRect CanvasWidgetRect() const override { return m_rcView; }
    float ViewScale() const override { return m_rScale; }
    void InvalidateVCanvasArea(const gCRect& rect, long) override { m_aInvalidated.push_back(rect); }
    gCRect m_rcView;
    float m_rScale = 1.0f;
    std::vector<gCRect> m_aInvalidated;
};

// Draws one layer as its cells' colours; the composite as the topmost
// visible paint layer's colour over white, over the dirty rectangle only
// when not asked for the whole.
class CColourRenderer : public CFakeRenderer
{
public:
    long Render(CImage* image, CCanvasFace* canvas, long whole, long opaquePaper, long selector, CPaintCell* sample,
                long through) override
    {
        (void)CFakeRenderer::Render(image, canvas, whole, opaquePaper, selector, sample, through);
        auto* view = dynamic_cast<CViewCanvas*>(canvas);
        CLayerManager* layers = canvas ? canvas->LayerManager() : nullptr;
        if (!image || !view || !layers || m_nRenderResult)
            return m_nRenderResult;
        gCRect area(0, 0, image->GetWidth(), image->GetHeight());
        if (!whole)
            area = area.Intersection(gCRect(view->m_nMinX, view->m_nMinY, view->m_nMaxX + 1, view->m_nMaxY + 1));
        if (area.IsEmpty())
            return 0;
        CImNav to(image);
        for (int32_t y = area.top; y < area.bottom; ++y)
            for (int32_t x = area.left; x < area.right; ++x)
                to.Row(y)[x] = selector >= 0 ? Colour(layers->Layer(selector), x, y, 0) : Composite(*layers, x, y);
        return 0;
    }
    static uint32_t Colour(CLayerBase* base, int32_t x, int32_t y, uint32_t none)
    {
        auto* layer = dynamic_cast<CLayer*>(base);
        if (!layer)
            return none;
        CPaintCellNav cells(&layer->PaintCellMap(), nullptr);
        const CPaintCell* cell = cells.GetRandomCell(x, y);
        return cell ? cell->m_pxColour.Value() : none;
    }
    static uint32_t Composite(CLayerManager& layers, int32_t x, int32_t y)
    {
        for (long k = layers.m_aLayers.GetSize() - 1; k >= 0; --k)
        {
            CLayerBase* layer = layers.Layer(k);
            if (!layer || !layer->LayerVisible())
                continue;
            const uint32_t colour = Colour(layer, x, y, 0);
            if (colour >> 24)
                return colour;
        }
        return 0xFFFFFFFFu;
    }
};

// Keeps each adjusted layer's protection; answers m_nAdjustResult.
class CAdjustUndo : public CUndoRecorderStub
{
public:
    long ProtectAdjustedLayer(long index, CLayerBase* layer, uint32_t message, const void* data,
                              int32_t length) override
    {
        const auto* bytes = static_cast<const uint8_t*>(data);
        m_aProtected.push_back({index, layer, message, std::vector<uint8_t>(bytes, bytes + length)});
        return m_nAdjustResult;
    }
    struct SProtected
    {
        long m_nIndex;
        CLayerBase* m_pLayer;
        uint32_t m_nMessage;
        std::vector<uint8_t> m_aData;
    };
    std::vector<SProtected> m_aProtected;
    long m_nAdjustResult = 0;
};

class CLineScript : public CFakeScriptManager
{
public:
    gCString CommandPreamble() override { return gCString(u"1.5\tEvent: Command"); }
    long RecordCommandEvent(const gCString& line) override
    {
        m_aLines.push_back(std::u16string(line.c_str()));
        return 0;
    }
    std::vector<std::u16string> m_aLines;
};

// The apply and replay messages come back round to every dialog listed, as
// the UI manager broadcasts them.
class CBroadcast : public gCCmdTarget
{
public:
    long ProcessData(uint32_t id, const void* data, int64_t value, long flag) override
    {
        if (id != msgApplyBlur && id != msgApplyColourAdjustment && id != msgApplyNoise && id != msgReplayAdjustment)
            return 0;
        long result = 0;
        for (gCCmdTarget* dialog : m_aDialogs)
            if (long r = dialog->ProcessData(id, data, value, flag))
                result = r;
        return result;
    }
    std::vector<gCCmdTarget*> m_aDialogs;
};

class CAdjustmentFixture : public podpanetest::CBuiltPaneFixture
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(podpanetest::CBuiltPaneFixture::SetUp());
        toolUI.SetPanelAnimation(0);
        m_Canvas.m_pLayerManager = &m_Layers;
        m_Canvas.m_fMakesDocuments = 1;
        m_Layers.m_pCanvas = &m_Canvas;
        m_Backbone.m_pCanvas = &m_Canvas;
        m_Backbone.m_pRenderer = &m_Renderer;
        m_Backbone.m_pUndo = &m_Undo;
        m_Backbone.m_pScript = &m_Script;
        m_Backbone.m_pForward = &m_Broadcast;
        m_pScope = std::make_unique<CScopedBackboneModule>(&m_Backbone);
    }
    void TearDown() override
    {
        m_Broadcast.m_aDialogs.clear();
        m_aOwned.clear();
        m_pScope.reset();
        m_Canvas.m_pComposite = nullptr;
        m_Canvas.m_pSelectionMask = nullptr;
        podpanetest::CBuiltPaneFixture::TearDown();
    }
    // A painting of the size with `layers` paint layers, each painted by
    // the pattern, its composite rendered and the whole of it in view.
    void MakePainting(int32_t width, int32_t height, long layers,
                      const std::function<CPaintCell(long, int32_t, int32_t)>& pattern)
    {
        CProjectInfo project(width, height, nullptr);
        ASSERT_EQ(m_Canvas.ProcessData(msgCreateProject, nullptr, int64_t(reinterpret_cast<intptr_t>(&project)), 1),
                  0);
        while (m_Layers.m_aLayers.GetSize() < layers)
            ASSERT_EQ(m_Layers.AddNewLayer(0, 0, CLayerBase::kLayerPaint, m_Layers.m_aLayers.GetSize(), 0), 0);
        for (long k = 0; k < layers; ++k)
            Paint(k, [&](int32_t x, int32_t y) { return pattern(k, x, y); });
        ASSERT_EQ(m_Composite.SetSize(width, height), 0);
        m_Canvas.m_pComposite = &m_Composite;
        m_Canvas.m_rcView = gCRect(0, 0, width, height);
        ASSERT_EQ(m_Renderer.Render(&m_Composite, &m_Canvas, 1, 0, -1, nullptr, 0), 0);
        m_Renderer.m_aRenderCalls.clear();
    }
    void Paint(long index, const std::function<CPaintCell(int32_t, int32_t)>& pattern)
    {
        auto* layer = dynamic_cast<CLayer*>(m_Layers.Layer(index));
        ASSERT_NE(layer, nullptr);
        CPaintCellNav cells(&layer->PaintCellMap(), nullptr);
        for (int32_t y = 0; y < layer->Height(); ++y)
        {
            cells.StartAt(0, y);
            for (int32_t x = 0; x < layer->Width(); ++x)
            {
                const CPaintCell cell = pattern(x, y);
                cells.SetNext(&cell);
            }
        }
    }
    // Every cell of the layer, row by row.
    std::vector<uint64_t> Cells(long index)
    {
        std::vector<uint64_t> found;
        auto* layer = dynamic_cast<CLayer*>(m_Layers.Layer(index));
        if (!layer)
            return found;
        CPaintCellNav cells(&layer->PaintCellMap(), nullptr);
        for (int32_t y = 0; y < layer->Height(); ++y)
            for (int32_t x = 0; x < layer->Width(); ++x)
            {
                const CPaintCell* cell = cells.GetRandomCell(x, y);
                found.push_back(cell ? uint64_t(cell->m_pxColour.Value()) << 32 | cell->SecondWord() : 0);
            }
        return found;
    }
    std::vector<uint32_t> CompositePixels()
    {
        std::vector<uint32_t> found;
        CImNav nav(&m_Composite);
        for (int32_t y = 0; y < m_Composite.GetHeight(); ++y)
            for (int32_t x = 0; x < m_Composite.GetWidth(); ++x)
                found.push_back(nav.Row(y)[x].Value());
        return found;
    }
    // A selection mask of the canvas's size: 0 (selected) inside the
    // rectangle with `inside`, unselected elsewhere.
    void Select(const gCRect& rect, uint16_t inside = 0)
    {
        ASSERT_EQ(m_Mask.SetSize(m_Canvas.m_nWidth, m_Canvas.m_nHeight), 0);
        {
            CImNav16 nav(&m_Mask);
            ASSERT_NE(nav.GetPixels(), nullptr);
            for (int32_t y = 0; y < m_Canvas.m_nHeight; ++y)
                for (int32_t x = 0; x < m_Canvas.m_nWidth; ++x)
                    nav.Row(y)[x] = rect.Contains(gCPoint(x, y)) ? inside : 0xFFFF;
        }
        m_Canvas.m_pSelectionMask = &m_Mask;
        m_Canvas.m_fHasSelectionMask = 1;
        m_Selection.m_rcExtents = rect;
    }
    // A dialog set up from the built resources, kept by the test (the pane
    // framework does not destroy it on hiding), hearing the broadcast.
    template <class TDialog = CBlurDlg> TDialog* MakeDialog()
    {
        auto dialog = std::make_unique<TDialog>();
        dialog->m_fDestroyOnHide = 0;
        const long r = dialog->SetupRoot(&target, parent, 0);
        EXPECT_EQ(r, 0);
        if (r)
            return nullptr;
        TDialog* made = dialog.get();
        m_Broadcast.m_aDialogs.push_back(made);
        m_aOwned.push_back(std::move(dialog));
        return made;
    }
    // A replay of a script line for the dialog kind, the way the script
    // player sends it.
    long Replay(int32_t layer, uint32_t type, const char16_t* line)
    {
        int32_t record[2] = {layer, int32_t(type)};
        gCString text(line);
        return gCCmdTarget::SetBackboneDataStatic(msgReplayAdjustment, record,
                                                  int64_t(reinterpret_cast<intptr_t>(&text)));
    }

    CLayerManager m_Layers;
    CViewCanvas m_Canvas;
    CColourRenderer m_Renderer;
    CAdjustUndo m_Undo;
    CLineScript m_Script;
    CBroadcast m_Broadcast;
    CFakeBackbone m_Backbone;
    CFakeSelectionUtils m_Selection;
    CImage m_Composite;
    CImage16 m_Mask;
    std::unique_ptr<CScopedBackboneModule> m_pScope;
};
} // namespace adjusttest
