// The plug-in host's two commands around a filter run: prepare the layer and
// complete the host's record, then write the result back (or leave the layer
// as it was when the run failed or was cancelled).
#include <cstdint>

#include "CCanvasFace.h"
#include "CImage.h"
#include "CImageBase.h"
#include "CLayerBase.h"
#include "CLayerManager.h"
#include "CPluginFilterTargetInfo.h"
#include "MessageIds.h"
#include "gCProgress.h"
#include "gCString.h"

namespace
{
long PrepareCommand(CLayerManager& manager, CPluginFilterTargetInfo& info)
{
    const int64_t index = info.m_nLayer;
    if (index < 0 || index >= manager.m_aLayers.GetSize())
        return 0;
    CLayerBase* layer = manager.m_aLayers[long(index)];
    if (!layer || layer->LayerType() != CLayerBase::kLayerPaint)
        return 0;
    // The group walk folds the layer's own visibility into its group's.
    if (!layer->LayerVisible() || !layer->GroupLayerVisibility())
        return manager.RefuseHidden();
    if (manager.m_pCanvas && manager.m_pCanvas->NothingSelected())
        return manager.RefuseNothingSelected();
    if (layer->LayerLockAll() || layer->PreservePixels())
        return manager.RefuseLocked();
    if (long r = manager.PrepareLayerForFilter(long(index), info.m_nHandling, info.m_fOpaqueOnly, info.m_fCopySource))
        return r;
    if (!manager.m_imFilterTarget)
        return 0;
    info.m_nWidth = int32_t(layer->Width());
    info.m_nHeight = int32_t(layer->Height());
    info.m_nBitsPerPixel = 32;
    info.m_nBitsPerChannel = 8;
    info.m_fSelection = manager.m_pCanvas && manager.m_pCanvas->HasSelectionMask() ? 1 : 0;
    // A backbone that does not answer leaves the host's own values (72 dots
    // per inch, its colour).
    (void)manager.GetBackboneData(msgResolution, &manager, int64_t(reinterpret_cast<intptr_t>(&info.m_rResolution)));
    (void)manager.GetBackboneData(msgMainColourPixel, &manager,
                                  int64_t(reinterpret_cast<intptr_t>(&info.m_pxForeground)));
    info.m_pxBackground = manager.m_pxPaperColour;
    info.m_pSourceImage = manager.m_imFilterSource.get();
    info.m_pOutputImage = manager.m_imFilterTarget.get();
    // Only the display: the buffers and the record are complete whether or
    // not the composite could be lit again.
    if (manager.m_pCanvas)
        (void)manager.m_pCanvas->PrelightLayer(-2, 0, 1);
    manager.m_nFilterLayer = int32_t(index);
    return 0;
}

long PostCommand(CLayerManager& manager, const CPluginFilterTargetInfo& info)
{
    if (info.m_nWidth < 1 || info.m_nHeight < 1)
    {
        // The run failed or was cancelled: the layer was never changed, so
        // showing it again is all; the buffers stay for the next run.
        gCProgress progress(1, gCString(), 0);
        manager.NotifyRerender(0);
        return 0;
    }
    return manager.DoPostFilter(long(info.m_nLayer), info.m_nHandling, info.m_fAutoMask, info.m_fPlanarOutput);
}
} // namespace

long CLayerManager::ProcessFilterCommand(uint32_t id, int64_t value)
{
    auto* info = reinterpret_cast<CPluginFilterTargetInfo*>(static_cast<intptr_t>(value));
    if (!info)
        return 0;
    if (id == msgPrepareFilterTarget)
        return PrepareCommand(*this, *info);
    if (id == msgPostFilter)
        return PostCommand(*this, *info);
    return 0;
}
