// Setting the canvas up for a painting: the project, its images and row
// tables, the widget that shows it, and the render of the dirty area.
#include <algorithm>
#include <utility>

#include "CBackdrop.h"
#include "CCanvas.h"
#include "CGlintReach.h"
#include "CImage.h"
#include "CImage16.h"
#include "CLayer.h"
#include "CProjectInfo.h"
#include "CQK3ReferenceManagerFace.h"
#include "CQK3RendererFace.h"
#include "CQK3UIManagerFace.h"
#include "CVTLBackboneFace.h"
#include "CVTLBackdropFace.h"
#include "CWidget.h"
#include "CXFormOverlayManagerFace.h"
#include "CanvasSupport.h"
#include "MessageIds.h"
#include "gCFRef.h"
#include "gCFile.h"
#include "gCFileIO.h"

namespace
{
int32_t Clamped32(int64_t v)
{
    return int32_t(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
}

void SwapBlocks(CMemBlockT<int32_t>& a, CMemBlockT<int32_t>& b)
{
    std::swap(a.m_pData, b.m_pData);
    std::swap(a.m_nCount, b.m_nCount);
}
} // namespace

// ---------------------------------------------------------------------------
// Images and tables

long CCanvas::MakeImages(int32_t width, int32_t height, SImages& images)
{
    // A side of 0 makes an image without pixels, which counts as one that
    // could not be made; nothing more is tried after the first failure.
    const auto made = [](const auto& image) { return image && image->HasPixels(); };
    const int32_t halfWidth = width / 2 + 2, halfHeight = height / 2 + 2;
    images.m_pComposite.reset(new CImage(width, height));
    if (made(images.m_pComposite))
        images.m_pSelectionMask.reset(new CImage16(width, height));
    if (made(images.m_pSelectionMask))
        images.m_pSparkleSource.reset(new CImage(halfWidth, halfHeight));
    if (made(images.m_pSparkleSource))
        images.m_pSparkleImage.reset(new CImage(halfWidth, halfHeight));
    return made(images.m_pSparkleImage) ? 0 : 24;
}

void CCanvas::AdoptImages(SImages& images)
{
    m_pComposite = std::move(images.m_pComposite);
    m_pSelectionMask = std::move(images.m_pSelectionMask);
    m_pSparkleSource = std::move(images.m_pSparkleSource);
    m_pSparkleImage = std::move(images.m_pSparkleImage);
}

bool CCanvas::MakeRowTables(int32_t height, CMemBlockT<int32_t>& minX, CMemBlockT<int32_t>& maxX)
{
    const auto count = static_cast<unsigned long>(std::max(height, 0));
    if (count && (!minX.Resize(count, 0) || !maxX.Resize(count, 0)))
        return false;
    std::fill_n(minX.m_pData, minX.m_nCount, kEmptyMin);
    std::fill_n(maxX.m_pData, maxX.m_nCount, kEmptyMax);
    return true;
}

void CCanvas::AdoptRowTables(CMemBlockT<int32_t>& minX, CMemBlockT<int32_t>& maxX)
{
    SwapBlocks(m_aRowMinX, minX);
    SwapBlocks(m_aRowMaxX, maxX);
    m_nDirtyTop = kEmptyMin;
    m_nDirtyBottom = kEmptyMax;
    m_nDirtyLeft = kEmptyMin;
    m_nDirtyRight = kEmptyMax;
}

// ---------------------------------------------------------------------------
// A new or opened painting

void CCanvas::ResetViewForProject(const CProjectInfo& project)
{
    const int64_t width = std::min<int64_t>(project.m_nWidth, CanvasSupport::kMaxViewSide);
    const int64_t height = std::min<int64_t>(project.m_nHeight, CanvasSupport::kMaxViewSide);
    int64_t left = 0, top = 0;
    // The document starts centred in the canvas area of the main window.
    if (CBackdrop* app = AppBackdrop())
        if (const CWidget* area = app->FindByID(kCanvasWidgetID))
        {
            const gCRect& a = area->ClientRect();
            left = ((int64_t(a.left) + a.right) >> 1) - a.left - (width >> 1);
            top = ((int64_t(a.top) + a.bottom) >> 1) - a.top - (height >> 1);
        }
    m_rcView = gCRect(Clamped32(left), Clamped32(top), Clamped32(left + width), Clamped32(top + height));
    m_fShadowDirty = 1;
    InvalidateVCanvasTotal(0);
    m_rScale = 1.0f;
    m_rRotation = 0.0f;
}

long CCanvas::CreateProject(CProjectInfo* project)
{
    if (!project)
        return 6;
    const int32_t width = project->m_nWidth, height = project->m_nHeight;
    // A single side of 0 is left to the images, which cannot be made.
    if ((width <= 0 && height <= 0) || width < 0 || height < 0)
        return 6;
    // Everything the new painting needs is had before anything of the open
    // one goes: a painting that cannot be made leaves the open one as it
    // was, its size, view, images and layers.
    if (long r = CLayerManager::RoomForDocument(width, height, 1))
        return r;
    SImages images;
    if (long r = MakeImages(width, height, images))
        return r;
    CMemBlockT<int32_t> minX, maxX;
    if (!MakeRowTables(height, minX, maxX))
        return 5;
    // A live transform ends while its layer is still there to take it.
    if (CVTLBackboneFace* backbone = Backbone())
        if (CXFormOverlayManagerFace* overlay = backbone->XFormOverlayManager())
            overlay->DetachFrom(overlay->AttachedObject(), 0);
    if (long r = m_LayerManager.CreateProject(project))
        return r;

    InvalidateVCanvasTotal(0);
    ResetViewForProject(*project);
    m_nWidth = width;
    m_nHeight = height;
    AdoptImages(images);
    ClearSelectionMaskFlag();
    AdoptRowTables(minX, maxX);

    if (m_nType == kDocumentCanvas)
        if (long r = SettleTracingImage(*project))
            return r;
    return ProcessData(msgCanvasRefresh, this, 0, 0);
}

long CCanvas::SettleTracingImage(CProjectInfo& project)
{
    m_TracingManager.m_TracingDef.m_nFitMode = CTracingManager::kDefaultFitMode;
    if (project.m_csTracingFile.IsEmpty())
        return SetBackboneData(msgClearTracingImage, this, 0);
    gCFRef ref(project.m_csTracingFile);
    if (!gCFileIO::Verify(ref))
        return 0;
    gCFile file;
    if (file.Open(&ref, 1) != 0)
    {
        // A tracing image that is there but cannot be read is forgotten;
        // the painting starts without it.
        project.m_csTracingFile = gCString();
        return 0;
    }
    if (long r = SetBackboneData(msgLoadTracingImage, this, CanvasSupport::AsValue(&file)))
        return r;
    return SetBackboneData(msgTracingVisibility, this, 1);
}

long CCanvas::ResizeBase(long width, long height)
{
    SBaseState old;
    return ResizeBaseKeeping(width, height, old);
}

long CCanvas::ResizeBaseKeeping(long width, long height, SBaseState& old)
{
    if (m_pCanvasWidget)
        (void)m_pCanvasWidget->InvalidateClient(0);
    if (width <= 0 && height <= 0)
        return 6;
    if (width > INT32_MAX || height > INT32_MAX)
        return 6;
    // Everything new is made before anything old goes, so that a failure
    // leaves the size, the images and the tables as they were.
    SImages images;
    if (long r = MakeImages(int32_t(width), int32_t(height), images))
        return r;
    CMemBlockT<int32_t> minX, maxX;
    if (!MakeRowTables(int32_t(height), minX, maxX))
        return 5;

    old.m_nWidth = m_nWidth;
    old.m_nHeight = m_nHeight;
    old.m_rRotation = m_rRotation;
    old.m_rcView = m_rcView;
    m_nWidth = int32_t(width);
    m_nHeight = int32_t(height);
    m_rRotation = 0.0f;
    // A scale too large for the new size keeps the view as it stood.
    (void)SetScale(m_rScale, 0);
    std::swap(images.m_pComposite, m_pComposite);
    std::swap(images.m_pSelectionMask, m_pSelectionMask);
    std::swap(images.m_pSparkleSource, m_pSparkleSource);
    std::swap(images.m_pSparkleImage, m_pSparkleImage);
    old.m_Images = std::move(images);
    ClearSelectionMaskFlag();
    if (CVTLBackdropFace* backdrop = Backdrop())
    {
        backdrop->m_rcSelection = gCRect();
        backdrop->m_fSelectionEdgeMapChanged = 0;
    }
    // The old tables are kept clean, so that they can come back as they are.
    ResetInvLut();
    SwapBlocks(old.m_aRowMinX, m_aRowMinX);
    SwapBlocks(old.m_aRowMaxX, m_aRowMaxX);
    AdoptRowTables(minX, maxX);
    return 0;
}

void CCanvas::RestoreBase(SBaseState& old)
{
    if (m_pCanvasWidget)
        (void)m_pCanvasWidget->InvalidateClient(0);
    m_nWidth = old.m_nWidth;
    m_nHeight = old.m_nHeight;
    m_rRotation = old.m_rRotation;
    m_rcView = old.m_rcView;
    m_fShadowDirty = 1;
    AdoptImages(old.m_Images);
    // The dirty area of the new size means nothing at the old one; the old
    // tables were kept clean.
    AdoptRowTables(old.m_aRowMinX, old.m_aRowMaxX);
}

// ---------------------------------------------------------------------------
// The widget

long CCanvas::SetupCanvasWidget(CWidget* widget)
{
    if (m_pCanvasWidget)
        return m_pCanvasWidget->Backdrop() ? FitViewToWidget() : 0;
    if (!widget)
    {
        CQK3UIManagerFace* ui = CQK3UIManagerFace::Current();
        CWidget* root = ui ? ui->ControlRoot() : nullptr;
        widget = root ? root->FindByID(kCanvasWidgetID) : nullptr;
    }
    if (!widget)
        return 6;
    m_fViewDragging = 0;
    CCanvasDragging::m_nRefCount = 0;
    m_pCanvasWidget = widget;
    // The widget does not draw itself: the canvas draws the painting and
    // takes its input.
    (void)widget->SetButtonDownL(&CCanvas::CanvasLDown, this);
    (void)widget->SetButtonUpL(&CCanvas::CanvasLUp, this);
    (void)widget->SetMouseMove(&CCanvas::CanvasMouseMove, this);
    (void)widget->SetButtonDownR(&CCanvas::CanvasRDown, this);
    (void)widget->SetButtonDownM(&CCanvas::CanvasMDown, this);
    (void)widget->SetRenderProc(&CCanvas::CanvasRenderProc, this);
    (void)widget->SetMouseWheel(&CCanvas::MouseWheelProc, this);
    (void)widget->SetHeartbeat(&CCanvas::HeartbeatProc, this);
    (void)widget->SetHeartbeatDue(&CCanvas::HeartbeatDueProc);
    (void)widget->SetGesture(&CCanvas::GestureProc, this);
    (void)widget->SetVisibility(1, 0);
    if (long r = RenderWhole())
        return r;
    (void)widget->InvalidateClient(0);
    return 0;
}

// ---------------------------------------------------------------------------
// Rendering

long CCanvas::RenderWhole()
{
    CQK3RendererFace* renderer = CurrentRenderer();
    if (!renderer || !m_pComposite)
        return 0;
    return renderer->Render(m_pComposite.get(), this, 1, 0, -1, nullptr, 0);
}

gCRect CCanvas::RenderedArea(const gCRect& grown, bool lit) const
{
    return lit ? grown.Union(CGlintReach::Written(grown, m_nWidth, m_nHeight)) : grown;
}

long CCanvas::Render(gCRect& rect, long flag)
{
    // Without a renderer or a composite image nothing can be lit; the area
    // is still shown again.
    bool lit = false;
    if (CQK3RendererFace* renderer = CurrentRenderer(); renderer && m_pComposite)
    {
        if (long r = renderer->Render(m_pComposite.get(), this, 0, 0, -1, nullptr, 0))
            return r;
        lit = renderer->m_fLightingEnabled != 0;
    }
    rect.right += 1;
    rect.bottom += 1;
    const gCRect shown = RenderedArea(rect, lit);
    const float s = m_rScale;
    InvalidateVCanvasArea(gCRect(CWidget::R(float(shown.left) * s), CWidget::R(float(shown.top) * s),
                                 CWidget::R(float(shown.right) * s), CWidget::R(float(shown.bottom) * s)),
                          flag);
    if (CLayer* layer = ActivePaintLayer())
        layer->AccrueThumbnailChange(rect);
    if (CQK3UIManagerFace* ui = CQK3UIManagerFace::Current())
        if (CQK3ReferenceManagerFace* references = ui->ReferenceManager())
            references->UpdateSubCanvasReferences(this, shown, flag);
    return 0;
}
