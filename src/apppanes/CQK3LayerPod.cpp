#include "CQK3LayerPod.h"

#include "CImWidget.h"
#include "CLayerThumbnailBox.h"
#include "CPreviewUpdate.h"
#include "CProjectInfo.h"
#include "MessageIds.h"
#include "PaneLookups.h"

long CQK3LayerPod::LocalPodSetup(int64_t)
{
    // A widget of another kind holds no picture: the pod then shows none.
    m_pThumbnail = m_pRoot ? dynamic_cast<CImWidget*>(m_pRoot->FindByID(uint32_t(kThumbnailID))) : nullptr;
    CProjectInfo* painting = nullptr;
    if (!GetBackboneData(msgGetProjectInfo, this, panelookup::At(&painting)) && painting)
        (void)CreateThumbnailWidget(painting); // a refused size leaves the pod as its resource drew it
    return 0;
}

long CQK3LayerPod::VisibilityChanging(long)
{
    return UpdateLayerImage(-1, 0);
}

long CQK3LayerPod::CreateThumbnailWidget(const CProjectInfo* painting)
{
    if (!painting)
    {
        CProjectInfo* open = nullptr;
        if (GetBackboneData(msgGetProjectInfo, this, panelookup::At(&open)) || !open)
            return 0;
        painting = open;
    }
    gCPoint layers;
    if (const long r = CLayerThumbnailBox::SetLayerThumbnailSize(painting->m_nWidth, painting->m_nHeight, layers))
        return r;
    if (!m_pThumbnail)
        return 0;
    const gCPoint size = CLayerThumbnailBox::Fit(painting->m_nWidth, painting->m_nHeight, kBoxWidth, kBoxHeight);
    (void)m_pThumbnail->SetSize(size.x, size.y, 0);
    (void)m_pThumbnail->SetYPos(kCentreY - size.y / 2, 0);
    (void)m_pThumbnail->AlphaChanged(0);
    return UpdateLayerImage(-1, 1);
}

long CQK3LayerPod::UpdateLayerImage(long, long redraw)
{
    if (!m_pThumbnail)
        return 0;
    // The layer keeps one record of what changed since its thumbnail was
    // last handed out, and whoever asks first takes it: the first request
    // draws what changed into the layer's thumbnail and copies only that,
    // which is all a widget that showed this layer needs. The pod may have
    // shown another layer a moment ago (the active layer changed, or an
    // undo put another on top), so the second request copies the whole,
    // now current, thumbnail.
    CPreviewUpdate changed;
    changed.m_pImWidget = m_pThumbnail;
    changed.m_nLayerIndex = -1;
    // A failed drawing keeps its record of the change for the next request,
    // which a whole copy now would drop.
    if (SetBackboneData(msgLayerPreview, this, panelookup::At(&changed)))
        return m_pThumbnail->AlphaChanged(redraw);
    CPreviewUpdate whole;
    whole.m_pImWidget = m_pThumbnail;
    whole.m_nLayerIndex = -1;
    whole.m_fWholeThumbnail = 1;
    (void)SetBackboneData(msgLayerPreview, this, panelookup::At(&whole)); // as above
    return m_pThumbnail->AlphaChanged(redraw);
}
