/*
 * Keeps the open groups as a stack indexed by depth: entering redirects the walk's destination or
 * scales its opacity factor, and leaving undoes that from the saved level, so groups must close
 * innermost first.
 */
#include "RendererGroups.h"

#include <cstring>

#include "CLayerBase.h"

long CRendererGroups::Enter(const CLayerBase* header, CPixel*& dest, float& factor, int32_t width,
                            bool clear)
{
    const auto depth = size_t(m_nDepth);
    if (m_aLevels.size() <= depth)
        m_aLevels.resize(depth + 1);
    SLevel& level = m_aLevels[depth];
    level.m_pHeader = header;
    level.m_rFactor = factor;
    level.m_pParent = nullptr;
    if (header->LayerBlendMode() == CLayerBase::kBlendPassThrough)
    {
        factor *= header->LayerOpacity();
        ++m_nDepth;
        return 0;
    }
    // Pass-through levels return before this, so a depth they held can have a null slot here,
    // filled on first need.
    if (m_aRows.size() <= depth)
        m_aRows.resize(depth + 1);
    auto& row = m_aRows[depth];
    if (!row)
        row = std::make_unique<CMemBlockT<CPixel>>();
    const auto need = static_cast<unsigned long>(width > 0 ? width : 1);
    if (row->m_nCount < need && !row->Resize(need, 0))
        return 5;
    // Set only once the row is had, so a failure leaves dest and depth untouched.
    level.m_pParent = dest;
    dest = row->m_pData;
    if (clear && width > 0)
        std::memset(static_cast<void*>(dest), 0, size_t(width) * sizeof(CPixel));
    ++m_nDepth;
    return 0;
}

bool CRendererGroups::Leave(const CLayerBase* header, CPixel*& dest, float& factor,
                            const CPixel*& local)
{
    if (m_nDepth == 0 || m_aLevels[size_t(m_nDepth - 1)].m_pHeader != header)
        return false;
    --m_nDepth;
    const SLevel& level = m_aLevels[size_t(m_nDepth)];
    // Restored rather than divided back out, which an opacity of 0 would make impossible.
    factor = level.m_rFactor;
    local = nullptr;
    if (level.m_pParent)
    {
        // The next group entered at this depth reuses this row, so local must be composited before
        // then.
        local = m_aRows[size_t(m_nDepth)]->m_pData;
        dest = level.m_pParent;
    }
    return true;
}
