#pragma once
#include <cstdint>

#include "CCanvasFace.h"
#include "CRecordingModule.h"

class CImage16;
class CLayerManager;
class CPaintCellMap;

// A canvas that records the requests it is sent and reports the kind the
// test gives it (0, the document's canvas, by default), the document size,
// the layer count, the active layer (set through SetActiveLayerIndex too) and
// the cells that layer holds.
class CFakeCanvas : public CRecordingModuleT<CCanvasFace>
{
public:
    long Type() const override { return m_nType; }
    int32_t DocumentWidth() const override { return m_nWidth; }
    int32_t DocumentHeight() const override { return m_nHeight; }
    long LayerCount() const override { return m_nLayerCount; }
    long ActiveLayerIndex() const override { return m_nActiveLayer; }
    void SetActiveLayerIndex(long index) override { m_nActiveLayer = index; }
    CPaintCellMap* ActiveLayerCells() override { return m_pActiveCells; }
    // The layer manager the test gives it.
    CLayerManager* LayerManager() override { return m_pLayerManager; }

    // --- Selection mask: the image and flag the test gives ---
    CImage16* SelectionMask() override { return m_pSelectionMask; }
    long HasSelectionMask() const override { return m_fHasSelectionMask; }

    long m_nType = 0;
    int32_t m_nWidth = 0;
    int32_t m_nHeight = 0;
    long m_nLayerCount = 1;
    long m_nActiveLayer = 0;
    CPaintCellMap* m_pActiveCells = nullptr;
    CImage16* m_pSelectionMask = nullptr;
    long m_fHasSelectionMask = 0;

    CLayerManager* m_pLayerManager = nullptr;
};
