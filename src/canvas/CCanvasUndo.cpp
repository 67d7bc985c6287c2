// Undo protection as the canvas forwards it to the backbone's undo manager:
// the tools and the stroke input protect areas and open and close records
// through the canvas, never through the manager itself, so that the preview
// and scrap canvases can keep their strokes out of the document's history.
#include "CCanvas.h"
#include "CUndoRecorder.h"

long CCanvas::ProtectArea(CLayerNavs* navs, const gCRect& rect)
{
    CUndoRecorder* undo = UndoManager();
    return undo ? undo->ProtectArea(rect, navs) : 0;
}

long CCanvas::ProtectAreaSafe(CLayerNavs* navs, const gCRect& rect)
{
    CUndoRecorder* undo = UndoManager();
    return undo ? undo->ProtectAreaSafe(rect, navs) : 0;
}

void CCanvas::StartProtect(long type)
{
    // The record names a layer that exists, and the stack keeps the index
    // it names.
    const long count = m_LayerManager.m_aLayers.GetSize();
    long index = m_LayerManager.m_nActiveLayer;
    if (index >= count)
        index = count - 1;
    if (index < 0)
        index = 0;
    m_LayerManager.m_nActiveLayer = int32_t(index);
    if (CUndoRecorder* undo = UndoManager())
        undo->StartProtect(type, index, 0);
}

long CCanvas::EndProtect()
{
    CUndoRecorder* undo = UndoManager();
    return undo ? undo->EndProtect() : 0;
}

long CCanvas::ProtectLayerParamData(long index)
{
    return m_LayerManager.ProtectLayerParamData(index);
}

long CCanvas::ProtectStickerAdded(CLayerBase* layer, long index, const CStickerInstanceVariationParam* param)
{
    CUndoRecorder* undo = UndoManager();
    return undo ? undo->ProtectStickerAdded(m_LayerManager.LayerIndex(layer), index, param) : 0;
}

long CCanvas::ProtectStickerDeleted(CLayerBase* layer, long index, const CStickerInstanceVariationParam* param)
{
    CUndoRecorder* undo = UndoManager();
    return undo ? undo->ProtectStickerDeleted(m_LayerManager.LayerIndex(layer), index, param) : 0;
}

long CCanvas::ProtectStickerChanged(CLayerBase* layer, long index, const CStickerInstanceVariationParam* param)
{
    CUndoRecorder* undo = UndoManager();
    return undo ? undo->ProtectStickerChanged(m_LayerManager.LayerIndex(layer), index, param) : 0;
}

long CCanvas::ProtectStickerZOrderChanged(CLayerBase* layer, long oldIndex, long newIndex,
                                          const CStickerInstanceVariationParam* param)
{
    CUndoRecorder* undo = UndoManager();
    return undo ? undo->ProtectStickerZOrderChanged(m_LayerManager.LayerIndex(layer), oldIndex, newIndex,
                                                    param)
                : 0;
}
