#include "CLayerManager.h"

#include "CTextLayerFace.h"

#include <memory>

#include "CImage.h"
#include "CImage8.h"
#include "CLayer.h"
#include "CLayerBase.h"
#include "CMemBlock.h"
#include "CTextLayerFace.h"
#include "MessageIds.h"

CLayerManager::CLayerManager() = default;

CLayerManager::~CLayerManager()
{
    for (long i = 0; i < m_aLayers.GetSize(); ++i)
        delete m_aLayers[i];
    m_aLayers.RemoveAll();
    m_pTempMaskLayer.reset();
    m_imFilterSource.reset();
    m_imFilterTarget.reset();
    m_pFilterBuffer.reset();
    m_imPaperTexture.reset();
    m_cpColouredPaper.ReleaseImage();
    m_imColouredPaperScaled.reset();
    // The pool, then the preset name, go with the members.
}

long CLayerManager::ProcessData(uint32_t id, const void* data, int64_t value, long flag)
{
    if (IsPaperCommand(id))
        return ProcessPaperCommand(id, data, value, flag);
    // A tool change, the end of editing, keys, the cursor query and the text
    // settings go to the active layer when it is a text layer.
    if (id == msgSelectTool || id == msgStopTextEditing || (id >= msgTextKey && id <= msgTextAllSettings))
        if (auto* text = dynamic_cast<CTextLayerFace*>(ActiveLayer()))
            return text->ProcessData(id, data, value, flag);
    if (id == msgSelectTool || id == msgStopTextEditing || (id >= msgTextKey && id <= msgTextAllSettings))
        return 0;
    return ProcessLayerCommand(id, data, value, flag);
}

CLayerBase* CLayerManager::ActiveLayer()
{
    const long count = m_aLayers.GetSize();
    if (count == 0)
        return nullptr;
    if (m_nActiveLayer < 0)
        m_nActiveLayer = 0;
    else if (m_nActiveLayer >= count)
        m_nActiveLayer = int32_t(count - 1);
    return m_aLayers[m_nActiveLayer];
}

CLayerBase* CLayerManager::Layer(long index) const
{
    // The array would clamp a stray index onto a real layer.
    if (index < 0 || index >= m_aLayers.GetSize())
        return nullptr;
    return m_aLayers[index];
}

long CLayerManager::LayerIndex(const CLayerBase* layer) const
{
    for (long i = 0; i < m_aLayers.GetSize(); ++i)
        if (m_aLayers[i] == layer)
            return i;
    return -1;
}

long CLayerManager::ConvertOtherToPaintLayer(long index)
{
    const long count = m_aLayers.GetSize();
    if (count == 0)
        return 0;
    index = index < 0 ? 0 : index >= count ? count - 1 : index;
    CLayerBase* old = m_aLayers[index];
    if (!old)
        return 0;
    const long type = old->LayerType();
    if (type == CLayerBase::kLayerPaint || type == CLayerBase::kLayerGroupOpen ||
        type == CLayerBase::kLayerGroupClosed || type == CLayerBase::kLayerGroupEnd)
        return 0;
    if (old->LayerLockAll() || old->PreservePixels())
        return RefuseLocked();
    if (!old->LayerHasPaintMap())
        return 0;
    // Only a layer built on the paint layer holds cells to hand over.
    CLayer* source = dynamic_cast<CLayer*>(old);
    if (!source)
        return 0;

    std::unique_ptr<CLayer> converted(new CLayer());
    if (!converted)
        return 5;
    if (const long r = source->MoveToPaintLayer(converted.get()))
    {
        UndoFailedMove(*source, *converted);
        return r;
    }
    // The paint layer is the same layer to the user and to the history: it
    // keeps the locks that can be set on it here (lock all and preserve
    // pixels refuse the conversion) and the identity undo records name.
    converted->m_fPreservePosition = old->m_fPreservePosition;
    converted->m_fPreserveTransparency = old->m_fPreserveTransparency;
    converted->m_fLockAlphaToLayerBelow = old->m_fLockAlphaToLayerBelow;
    converted->m_nLayerUID = old->m_nLayerUID;
    // The stack computed these for the place the layer holds; the new layer
    // holds the same place, and a render before the next rebuild reads them.
    converted->m_nGroupDepth = old->m_nGroupDepth;
    converted->m_nGroupParentIndex = old->m_nGroupParentIndex;
    converted->m_rGroupOpacity = old->m_rGroupOpacity;
    converted->m_fGroupShown = old->m_fGroupShown;
    converted->m_fGroupVisible = old->m_fGroupVisible;
    // Writing into a slot that exists cannot fail.
    (void)m_aLayers.SetAt(index, converted.release());
    delete old;
    return 0;
}

void CLayerManager::UndoFailedMove(CLayer& from, CLayer& to)
{
    // The hand-over moves the cells whole and only then can still fail, so
    // paint in `to` is all of `from`'s paint and `from` holds none. Moving it
    // back into `from`'s map of the same size cannot fail.
    if (!to.PaintCellMap().IsBlank() || to.PaintCellMap().IsSpilled())
        (void)to.PaintCellMap().MoveContentsToDest(&from.PaintCellMap());
    if (to.m_pimPaperTexture && !from.m_pimPaperTexture)
        from.m_pimPaperTexture = std::move(to.m_pimPaperTexture);
}

// --- Notices ---
// What a receiver answers to a notice changes nothing here; only refusals
// pass the answer on.

void CLayerManager::NotifyDocumentModified()
{
    (void)SetBackboneData(msgDocumentModified, this, 0);
}

void CLayerManager::NotifyRerender(int64_t value)
{
    (void)SetBackboneData(msgCanvasRefresh, this, value);
}

void CLayerManager::NotifyLayerListChanged()
{
    (void)SetUIData(msgCanvasRefresh, this, 1);
}

void CLayerManager::NotifyActiveLayerChanged(long index)
{
    (void)SetUIData(msgActiveLayerChanged, this, index);
}

void CLayerManager::NotifyStackChanging()
{
    (void)SetUIData(msgEndPendingEdits, nullptr, 0);
}

void CLayerManager::SelectTool(long toolType)
{
    (void)SetBackboneData(msgSelectTool, this, toolType);
}

long CLayerManager::RefuseLocked()
{
    return SetUIData(msgLayerLocked, nullptr, 0);
}

long CLayerManager::RefuseHidden()
{
    return SetUIData(msgLayerHidden, nullptr, 0);
}

long CLayerManager::RefuseNothingSelected()
{
    return SetUIData(msgNothingSelected, nullptr, 0);
}
