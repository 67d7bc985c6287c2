#pragma once
#include <algorithm>
#include <climits>
#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

#include "CCanvasFace.h"
#include "CDynamicTransformInfo.h"
#include "CQK3RendererFace.h"
#include "CRegion.h"
#include "CRecordingModule.h"
#include "CLayerManager.h"
#include "CProjectInfo.h"
#include "CVTLBackdropFace.h"
#include "MessageIds.h"
#include "SDocResize.h"
#include "gCPoint.h"
#include "gCRect.h"

class CImage;
class CImage16;
class CLayer;
class CPaintCellMap;
class gCFile;

// A canvas that records the requests it is sent and reports the kind the
// test gives it (0, the document's canvas, by default), the document size,
// the layer count, the active layer (set through SetActiveLayerIndex too) and
// the cells that layer holds. With m_fMakesDocuments set it makes the
// document its layer manager holds when it is asked to create a project, as
// the canvas does, taking the project's size; the layer count and the active
// layer are then the layer manager's.
class CFakeCanvas : public CRecordingModuleT<CCanvasFace>
{
public:
    long ProcessData(uint32_t id, const void* data, int64_t value, long flag) override
    {
        if (id != msgCreateProject || !m_fMakesDocuments || !m_pLayerManager || m_aAnswers.count(id))
            return CRecordingModuleT<CCanvasFace>::ProcessData(id, data, value, flag);
        Record(id, data, value, flag);
        auto* project = reinterpret_cast<CProjectInfo*>(value);
        if (!project)
            return 6;
        m_nWidth = project->m_nWidth;
        m_nHeight = project->m_nHeight;
        return m_pLayerManager->CreateProject(project);
    }

    long Type() const override { return m_nType; }
    int32_t DocumentWidth() const override { return m_nWidth; }
    int32_t DocumentHeight() const override { return m_nHeight; }
    long LayerCount() const override
    {
        return m_fMakesDocuments && m_pLayerManager ? m_pLayerManager->m_aLayers.GetSize() : m_nLayerCount;
    }
    long ActiveLayerIndex() const override
    {
        return m_fMakesDocuments && m_pLayerManager ? m_pLayerManager->m_nActiveLayer : m_nActiveLayer;
    }
    void SetActiveLayerIndex(long index) override
    {
        if (m_fMakesDocuments && m_pLayerManager)
            m_pLayerManager->SetActiveLayer(index);
        m_nActiveLayer = index;
    }
    CPaintCellMap* ActiveLayerCells() override { return m_pActiveCells; }
    // The layer manager the test gives it.
    CLayerManager* LayerManager() override { return m_pLayerManager; }

    // --- Selection mask: the image and flag the test gives ---
    CImage16* SelectionMask() override { return m_pSelectionMask; }
    long HasSelectionMask() const override { return m_fHasSelectionMask; }
    // The test's say whether a press or a view gesture is under way.
    long InStrokeOrViewGesture() const override { return m_fInStrokeOrGesture; }
    long m_fInStrokeOrGesture = 0;

    long m_nType = 0;
    int32_t m_nWidth = 0;
    int32_t m_nHeight = 0;
    long m_nLayerCount = 1;
    long m_nActiveLayer = 0;
    CPaintCellMap* m_pActiveCells = nullptr;
    CImage16* m_pSelectionMask = nullptr;
    long m_fHasSelectionMask = 0;

    CLayerManager* m_pLayerManager = nullptr;
    long m_fMakesDocuments = 0;

    // --- The painting file: the composite image and view position the test
    // gives, and exports recorded (file type) and answered with
    // m_nExportResult ---
    CImage* CompositeImage() override { return m_pComposite; }
    gCPoint ViewPosition() const override { return m_ptView; }
    long CompositeForExport(gCFile&, long fileType) override
    {
        m_aExports.push_back(fileType);
        return m_nExportResult;
    }
    CImage* m_pComposite = nullptr;
    gCPoint m_ptView;
    std::vector<long> m_aExports;
    long m_nExportResult = 0;

    // --- Undo and redo replay: the change accumulator kept as plain
    // tables, renders, selection flag and widget calls counted ---
    void ResetInvLut() override
    {
        ++m_nInvLutResets;
        m_aRowLeft.assign(size_t(m_nHeight > 0 ? m_nHeight : 0), INT32_MAX);
        m_aRowRight.assign(size_t(m_nHeight > 0 ? m_nHeight : 0), -1);
        m_nMinY = INT32_MAX;
        m_nMaxY = -1;
        m_nMinX = INT32_MAX;
        m_nMaxX = -1;
    }
    void AddRowExtent(int32_t row, int32_t left, int32_t right) override
    {
        if (row < 0 || size_t(row) >= m_aRowLeft.size())
            return;
        m_aRowLeft[size_t(row)] = std::min(m_aRowLeft[size_t(row)], left);
        m_aRowRight[size_t(row)] = std::max(m_aRowRight[size_t(row)], right);
    }
    void AddMinMaxY(int32_t top, int32_t bottom) override
    {
        m_nMinY = std::min(m_nMinY, top);
        m_nMaxY = std::max(m_nMaxY, bottom);
    }
    void AddMinMaxX(int32_t left, int32_t right) override
    {
        m_nMinX = std::min(m_nMinX, left);
        m_nMaxX = std::max(m_nMaxX, right);
    }
    long Render(const gCRect& rect, long) override
    {
        m_aRendered.push_back(rect);
        m_aRenderedActive.push_back(m_nActiveLayer);
        return 0;
    }
    // The layers whose blocks were rendered, answered with
    // m_nLayerRenderResult.
    long RenderOnlyActiveLayerBlocks(CLayer* layer) override
    {
        m_aLayerRenders.push_back(layer);
        return m_nLayerRenderResult;
    }
    std::vector<CLayer*> m_aLayerRenders;
    long m_nLayerRenderResult = 0;
    void SetHasSelectionMask(long flag) override { m_fHasSelectionMask = flag; }
    CVTLBackdropFace* Backdrop() override { return m_pBackdrop; }
    void PassRedraw() override { ++m_nRedraws; }
    void InvalidateClient(long) override { ++m_nInvalidations; }

    // Quarter turns asked for, by direction, answered with m_nTurnResult.
    long RotateDocument90(long clockwise, long protect) override
    {
        m_aTurns.push_back({clockwise, protect});
        if (m_fTurnSwapsSize && m_nTurnResult == 0)
            std::swap(m_nWidth, m_nHeight);
        return m_nTurnResult;
    }
    // Set: a turn that succeeds swaps the document's sides, as the canvas's
    // does (without touching the layers).
    long m_fTurnSwapsSize = 0;
    std::vector<std::pair<long, long>> m_aTurns;
    long m_nTurnResult = 0;
    // Resizes asked for: the document's (its layers resized through the
    // layer manager) and the canvas's own buffers, each taking the size
    // unless the test sets m_nResizeResult.
    long ResizeDocument(SDocResize* resize, long) override
    {
        if (!resize)
            return 6;
        m_aResizes.push_back(*resize);
        if (m_nResizeResult)
            return m_nResizeResult;
        const gCPoint old(m_nWidth, m_nHeight);
        m_nWidth = resize->m_nWidth;
        m_nHeight = resize->m_nHeight;
        return m_pLayerManager ? m_pLayerManager->ResizeDocument(resize, old) : 0;
    }
    long ResizeBase(long width, long height) override
    {
        m_aBaseSizes.push_back(gCPoint(int32_t(width), int32_t(height)));
        if (m_nResizeResult)
            return m_nResizeResult;
        m_nWidth = int32_t(width);
        m_nHeight = int32_t(height);
        return 0;
    }
    std::vector<SDocResize> m_aResizes;
    std::vector<gCPoint> m_aBaseSizes;
    long m_nResizeResult = 0;

    long m_nInvLutResets = 0;
    std::vector<int32_t> m_aRowLeft;
    std::vector<int32_t> m_aRowRight;
    int32_t m_nMinY = INT32_MAX, m_nMaxY = -1, m_nMinX = INT32_MAX, m_nMaxX = -1;
    std::vector<gCRect> m_aRendered;
    // The active layer while each render ran.
    std::vector<long> m_aRenderedActive;
    CVTLBackdropFace* m_pBackdrop = nullptr;
    long m_nRedraws = 0;
    long m_nInvalidations = 0;

    // --- The live transform: the screen tiles come from m_DynamicTiles
    // (called with the layer and the renderer's transform at that moment;
    // answering m_nDynamicTilesResult), invalidations of view areas are
    // recorded ---
    long GetDynamicTiles(CRegion& region, long index, CQK3RendererFace* renderer) override
    {
        if (m_nDynamicTilesResult)
            return m_nDynamicTilesResult;
        if (!m_DynamicTiles)
            return 0;
        CDynamicTransformInfo info;
        if (renderer)
            renderer->GetDynamicTransform(info);
        const gCRect rect = m_DynamicTiles(index, info);
        return rect.IsEmpty() ? 0 : region.AddRect(rect);
    }
    float ViewScale() const override { return m_rViewScale; }
    // The widget the test gives; every constraint to the window is counted.
    CWidget* CanvasWidget() const override { return m_pCanvasWidget; }
    void ConstrainCanvasToBackdrop(long) override { ++m_nConstrained; }
    CWidget* m_pCanvasWidget = nullptr;
    long m_nConstrained = 0;
    // The widget's rectangle is the test's; window points map to the
    // document by subtracting m_ptWidgetOrigin.
    gCRect CanvasWidgetRect() const override { return m_rcWidget; }
    void Translate(gCRPoint& point) const override
    {
        point.x -= m_ptWidgetOrigin.x;
        point.y -= m_ptWidgetOrigin.y;
    }
    gCRect m_rcWidget;
    gCRPoint m_ptWidgetOrigin;
    void InvalidateVCanvasArea(const gCRect& rect, long) override { m_aInvalidatedAreas.push_back(rect); }
    std::function<gCRect(long, const CDynamicTransformInfo&)> m_DynamicTiles;
    long m_nDynamicTilesResult = 0;
    float m_rViewScale = 1.0f;
    std::vector<gCRect> m_aInvalidatedAreas;

    // --- Filters on layers: the nothing-selected flag the test gives;
    // relightings recorded (selector, paper flag, option), answering 0 ---
    long NothingSelected() const override { return m_fNothingSelected; }
    long PrelightLayer(long selector, long paper, long option) override
    {
        m_aPrelit.push_back({selector, paper, option});
        return 0;
    }
    long m_fNothingSelected = 0;
    std::vector<std::vector<long>> m_aPrelit;

    // --- The window and the reference panels: each prevent (1) and allow
    // (0) of the window's redraw, and the times the panels were told the
    // size changed ---
    void SetAppRedrawPrevented(long prevent) override { m_aRedrawPrevented.push_back(prevent); }
    void TellReferencesResized() override { ++m_nReferencesResized; }
    std::vector<long> m_aRedrawPrevented;
    long m_nReferencesResized = 0;
};
