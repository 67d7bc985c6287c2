#pragma once
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <optional>

#include "CCanvasFace.h"
#include "CImNav.h"
#include "CImage.h"
#include "CPaintCell.h"
#include "CPaintCellMap.h"
#include "CPaintCellNav.h"
#include "CQK3ReferencePanelFace.h"
#include "CQK3RendererFace.h"
#include "CToolBaseFace.h"
#include "CVTLBackboneFace.h"

// What the clone brush samples and how one row of it is read: the stroke
// merge lays it and the renderer shows the stroke in progress from it. One
// reader per thread (it holds cursors).
class CCloneSource
{
public:
    // Resolves the tool's source; Exists() is false when it names none.
    explicit CCloneSource(const CToolBaseFace& tool)
    {
        if (tool.m_fSourceIsReference)
        {
            if (CQK3ReferencePanelFace* panel = tool.m_pSourceReference)
            {
                const long kind = panel->Kind();
                if (kind == 0)
                    m_pImage = panel->Image();
                else if (kind == 1 || kind == 2)
                    m_pCanvas = panel->Canvas(kind - 1);
            }
        }
        else
            m_pCanvas = tool.m_pSourceCanvas;
        if (m_pImage)
        {
            m_Image.emplace(m_pImage, nullptr);
            m_nWidth = m_Image->GetPixels() ? m_Image->m_nWidth : 0;
            m_nHeight = m_Image->GetPixels() ? m_Image->m_nHeight : 0;
        }
        else if (m_pCanvas)
        {
            m_nWidth = m_pCanvas->DocumentWidth();
            m_nHeight = m_pCanvas->DocumentHeight();
        }
    }

    bool Exists() const { return m_pImage || m_pCanvas; }
    CCanvasFace* Canvas() const { return m_pCanvas; }

    // The layer the row composite shows (-1 all): the source's active layer
    // when it is the canvas being painted, clamped into the stack and made
    // active.
    void ChooseLayer(const CToolBaseFace& tool)
    {
        m_nLayer = -1;
        if (!m_pCanvas || tool.m_fSampleAllLayers || m_pCanvas != tool.m_pCanvas)
            return;
        const long count = m_pCanvas->LayerCount();
        const long index = std::max(0L, std::min(m_pCanvas->ActiveLayerIndex(), count - 1));
        m_pCanvas->SetActiveLayerIndex(index);
        m_nLayer = int32_t(index);
    }

    // The layer ChooseLayer settled on, for readers on other threads that
    // must not make it active again.
    int32_t Layer() const { return m_nLayer; }
    void UseLayer(int32_t layer) { m_nLayer = layer; }

    // Reading the active layer's cells, or asking the renderer to composite.
    // 24 when a composite is needed and there is no renderer.
    [[nodiscard]] long Prepare(const CToolBaseFace& tool)
    {
        if (!m_pCanvas)
            return 0;
        if (tool.m_fSampleActiveLayerOnly)
        {
            if (CPaintCellMap* cells = m_pCanvas->ActiveLayerCells())
            {
                m_Cells.emplace(cells, nullptr);
                // A layer smaller than the document has no cells past its
                // edge.
                m_nWidth = std::min<int64_t>(m_nWidth, m_Cells->m_nAreaWidth);
                m_nHeight = std::min<int64_t>(m_nHeight, m_Cells->m_nAreaHeight);
            }
            else
                m_nWidth = m_nHeight = 0;
            return 0;
        }
        CVTLBackboneFace* backbone = CVTLBackboneFace::Current();
        m_pRenderer = backbone ? backbone->CurrentRenderer() : nullptr;
        return m_pRenderer ? 0 : 24;
    }

    // Source row y over `width` columns from column x into the cells, zero
    // where the source has none; any failure of the row composite.
    [[nodiscard]] long ReadRow(int64_t x, int64_t y, int32_t width, CPaintCell* cells,
                               uint32_t* const scratch[3], int32_t option)
    {
        const int64_t first = std::max<int64_t>(x, 0);
        const int64_t last = std::min<int64_t>(x + width, m_nWidth) - 1;
        if (y < 0 || y >= m_nHeight || last < first)
        {
            std::memset(static_cast<void*>(cells), 0, size_t(width) * sizeof(CPaintCell));
            return 0;
        }
        const int32_t lead = int32_t(first - x);
        const int32_t count = int32_t(last - first + 1);
        std::memset(static_cast<void*>(cells), 0, size_t(lead) * sizeof(CPaintCell));
        std::memset(static_cast<void*>(cells + lead + count), 0,
                    size_t(width - lead - count) * sizeof(CPaintCell));
        CPaintCell* into = cells + lead;
        if (m_Image)
        {
            const CPixel* pixels = m_Image->Row(int32_t(y)) + first;
            for (int32_t k = 0; k < count; ++k)
                into[k] = CPaintCell{pixels[k]};
            return 0;
        }
        if (m_Cells)
        {
            m_Cells->StartAt(int32_t(first), int32_t(y));
            for (int32_t k = 0; k < count; ++k)
            {
                const CPaintCell* cell = m_Cells->GetNext(1);
                into[k] = cell ? *cell : CPaintCell();
            }
            return 0;
        }
        return m_pRenderer->CompositeRow(m_pCanvas, int32_t(y), into, int32_t(first), int32_t(last),
                                         option, m_nLayer, scratch[0], scratch[1], scratch[2]);
    }

private:
    CImage* m_pImage = nullptr;
    CCanvasFace* m_pCanvas = nullptr;
    CQK3RendererFace* m_pRenderer = nullptr;
    std::optional<CImNav> m_Image;
    std::optional<CPaintCellNav> m_Cells;
    int64_t m_nWidth = 0;
    int64_t m_nHeight = 0;
    int32_t m_nLayer = -1;
};
