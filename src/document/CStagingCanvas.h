#pragma once
#include <cstdint>

#include "CCanvasFace.h"
#include "CLayerManager.h"

struct CProjectInfo;

// A painting read whole before it replaces the open one: a canvas over a
// layer manager of its own, which shows, records and announces nothing.
// A reader fills it as it would the document's canvas; once every part of
// the painting is in, the document takes its layers
// (CLayerManager::TakeDocument), and a painting that could not be read
// goes with it, the open one untouched. Interface thread only.
class CStagingCanvas : public CCanvasFace
{
public:
    // Its kind among the canvases (0 the document's, 1 a preview, 3 a
    // scrap panel's).
    static constexpr long kStagingCanvas = 4;

    CStagingCanvas();
    ~CStagingCanvas() override = default;
    CStagingCanvas(const CStagingCanvas&) = delete;
    CStagingCanvas& operator=(const CStagingCanvas&) = delete;

    // msgCreateProject makes its document (CreateProject); any other request
    // goes nowhere and answers 0.
    long ProcessData(uint32_t id, const void* data, int64_t value, long flag) override;
    // A document of the project's size and paper: the layer manager's
    // result, the size taken only when it succeeds.
    [[nodiscard]] long CreateProject(CProjectInfo* project);

    long Type() const override { return kStagingCanvas; }
    int32_t DocumentWidth() const override { return m_nWidth; }
    int32_t DocumentHeight() const override { return m_nHeight; }
    long LayerCount() const override { return m_LayerManager.m_aLayers.GetSize(); }
    long ActiveLayerIndex() const override { return m_LayerManager.m_nActiveLayer; }
    void SetActiveLayerIndex(long index) override { m_LayerManager.SetActiveLayer(index); }
    CPaintCellMap* ActiveLayerCells() override;
    CLayerManager* LayerManager() override { return &m_LayerManager; }

    // Nothing is selected, drawn or shown.
    CImage16* SelectionMask() override { return nullptr; }
    long HasSelectionMask() const override { return 0; }
    void SetHasSelectionMask(long) override {}
    void ResetInvLut() override {}
    void AddRowExtent(int32_t, int32_t, int32_t) override {}
    void AddMinMaxY(int32_t, int32_t) override {}
    void AddMinMaxX(int32_t, int32_t) override {}
    [[nodiscard]] long Render(const gCRect&, long) override { return 0; }
    [[nodiscard]] long RenderOnlyActiveLayerBlocks(CLayer*) override { return 0; }
    CVTLBackdropFace* Backdrop() override { return nullptr; }
    void PassRedraw() override {}
    void InvalidateClient(long) override {}
    CImage* CompositeImage() override { return nullptr; }
    gCPoint ViewPosition() const override;
    // A painting being read is not turned, resized or written out: 10.
    [[nodiscard]] long RotateDocument90(long, long) override { return 10; }
    [[nodiscard]] long ResizeDocument(SDocResize*, long) override { return 10; }
    [[nodiscard]] long ResizeBase(long, long) override { return 10; }
    [[nodiscard]] long CompositeForExport(gCFile&, long) override { return 10; }

    CLayerManager m_LayerManager;

private:
    int32_t m_nWidth = 0;
    int32_t m_nHeight = 0;
};
