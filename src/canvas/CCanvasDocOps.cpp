// Operations on the whole document: importing an image as a layer, resizing
// the painting and turning it by a quarter.
#include <algorithm>

#include "CBackdrop.h"
#include "CCanvas.h"
#include "CImage.h"
#include "CImage16.h"
#include "CLayerManagerImportFace.h"
#include "CPaintSymmetryManagerFace.h"
#include "CQK3ReferenceManagerFace.h"
#include "CQK3Renderer.h"
#include "CQK3UIManagerFace.h"
#include "CUndoRecorder.h"
#include "CVTLBackboneFace.h"
#include "CWidget.h"
#include "CXFormOverlayManagerFace.h"
#include "CanvasSupport.h"
#include "MessageIds.h"
#include "SDocResize.h"
#include "gCProgress.h"

namespace
{
// The window's backdrop does not redraw while a scope lasts.
class CRedrawPrevented
{
public:
    explicit CRedrawPrevented(CBackdrop* backdrop) : m_pBackdrop(backdrop)
    {
        if (m_pBackdrop)
            m_pBackdrop->SetRedrawPrevented(1);
    }
    ~CRedrawPrevented()
    {
        if (m_pBackdrop)
            m_pBackdrop->SetRedrawPrevented(0);
    }
    CRedrawPrevented(const CRedrawPrevented&) = delete;
    CRedrawPrevented& operator=(const CRedrawPrevented&) = delete;

private:
    CBackdrop* m_pBackdrop;
};

// The half pixel that keeps an image centred on a document whose side
// differs from its own in parity.
float HalfPixelOffset(int32_t documentSide, int32_t imageSide)
{
    return ((documentSide ^ imageSide) & 1) ? 0.5f : 0.0f;
}

float Fraction(float pixels, int32_t side)
{
    const float f = pixels / float(side);
    return f > 0.0f ? std::min(f, 1.0f) : 0.0f;
}
} // namespace

// ---------------------------------------------------------------------------
// Neighbours

void CCanvas::HideTransformOverlay()
{
    if (CVTLBackboneFace* backbone = Backbone())
        if (CXFormOverlayManagerFace* overlay = backbone->XFormOverlayManager())
            overlay->SetVisibility(0, 1);
}

void CCanvas::TellReferencesResized()
{
    if (CQK3UIManagerFace* ui = CQK3UIManagerFace::Current())
        if (CQK3ReferenceManagerFace* references = ui->ReferenceManager())
            references->UpdateSubCanvasResizeCanvas(this);
}

void CCanvas::SetAppRedrawPrevented(long prevent)
{
    if (CBackdrop* backdrop = AppBackdrop())
        backdrop->SetRedrawPrevented(prevent);
}

// ---------------------------------------------------------------------------
// Importing an image as a layer

long CCanvas::ImportImageRequest(int64_t value)
{
    (void)SetBackboneData(msgDocumentModified, this, 0); // a mark; nothing to fail
    return ImportImageToLayer(reinterpret_cast<CImage*>(value));
}

long CCanvas::ImportImageToLayer(CImage* image)
{
    if (!image)
        return 6;
    const float offsetX = HalfPixelOffset(m_nWidth, image->GetWidth());
    const float offsetY = HalfPixelOffset(m_nHeight, image->GetHeight());
    const auto clampedActive = [this]
    {
        const long count = LayerCount();
        const long index = std::clamp<long>(m_LayerManager.m_nActiveLayer, 0, std::max(count - 1, 0L));
        m_LayerManager.m_nActiveLayer = int32_t(index);
        return index;
    };
    const long before = clampedActive();

    CLayerManagerImportFace* importer = CLayerManagerImportFace::m_pInstalled;
    const long imported = importer ? importer->ImportImageToLayer(m_LayerManager, image)
                                   : m_LayerManager.ImportImageToLayer(image);
    // 2: the image leaves nothing to show and no layer was added; the
    // sender hears it (a paste tells the user there was nothing to paste).
    if (imported)
        return imported;

    // The new layer is shown under a live transform that starts where the
    // layer manager placed it, half a pixel off where parities differ.
    if (auto* renderer = dynamic_cast<CQK3Renderer*>(CurrentRenderer()); renderer && m_pComposite)
    {
        renderer->m_rDynOffsetX = offsetX;
        renderer->m_rDynOffsetY = offsetY;
        const long live = clampedActive();
        gCRect whole(0, 0, m_pComposite->GetWidth(), m_pComposite->GetHeight());
        if (long r = renderer->RenderDynamic(m_pComposite.get(), *this, whole, live, 1))
            return r;
    }
    const float s = m_rScale;
    InvalidateVCanvasArea(gCRect(0, 0, CWidget::R(float(m_pComposite ? m_pComposite->GetWidth() : 0) * s),
                                 CWidget::R(float(m_pComposite ? m_pComposite->GetHeight() : 0) * s)),
                          1);
    // The command reports its own failure to the user.
    if (CQK3UIManagerFace* ui = CQK3UIManagerFace::Current())
        (void)ui->ExecuteCommand(kTransformLayerCommand, 0, this, 1);
    m_LayerManager.SetActiveLayer(before);
    return 0;
}

// ---------------------------------------------------------------------------
// Resizing

long CCanvas::ResizeDocument(SDocResize* resize, long protect)
{
    if (!resize)
        return 6;
    if (LayerCount() == 0)
        return 0;
    gCProgress progress(100, gCString(), 0);
    // A resize that cannot be recorded still goes ahead, without its undo.
    if (protect)
        if (CUndoRecorder* undo = UndoManager())
            (void)undo->ProtectResizedDocument(m_LayerManager.m_aLayers, *resize, &progress);
    HideTransformOverlay();
    (void)SetBackboneData(msgViewChange, this, 0);
    (void)SetUIData(msgDocumentResized, this, CanvasSupport::AsValue(resize));

    const int32_t oldWidth = m_nWidth, oldHeight = m_nHeight;
    CVTLBackboneFace* backbone = Backbone();
    CPaintSymmetryManagerFace* symmetry = backbone ? backbone->SymmetryManager() : nullptr;
    gCRPoint centre;
    if (symmetry)
    {
        const gCRPoint f = symmetry->SymmetryCentre();
        centre = gCRPoint(f.x * float(oldWidth), f.y * float(oldHeight));
    }

    SBaseState old;
    if (long r = ResizeBaseKeeping(resize->m_nWidth, resize->m_nHeight, old))
        return r;
    {
        CRedrawPrevented prevented(AppBackdrop());
        if (long r = m_LayerManager.ResizeDocument(resize, gCPoint(oldWidth, oldHeight)))
        {
            // The canvas keeps the size its layers have.
            RestoreBase(old);
            return r;
        }
        // Unstretched, the painting keeps its scale, and the centre stays
        // over the same paint.
        if (!resize->m_fStretch && symmetry)
            symmetry->SetSymmetryCentre(gCRPoint(Fraction(float(resize->m_ptOffset.x) + centre.x, m_nWidth),
                                                 Fraction(float(resize->m_ptOffset.y) + centre.y, m_nHeight)),
                                        0);
        TellReferencesResized();
        (void)SetBackboneData(msgViewChange, this, 1);
        (void)SetBackboneData(msgCanvasRefresh, this, 0); // shown as it can be
    }
    return 0;
}

// ---------------------------------------------------------------------------
// A quarter turn

long CCanvas::RotateDocument90(long clockwise, long protect)
{
    if (LayerCount() == 0)
        return 0;
    gCProgress progress(100, gCString(), 0);
    CRedrawPrevented prevented(AppBackdrop());
    // A turn that cannot be recorded still goes ahead, without its undo.
    if (protect)
        if (CUndoRecorder* undo = UndoManager())
            (void)undo->ProtectRotatedDocument(clockwise);
    HideTransformOverlay();
    (void)SetBackboneData(msgViewChange, this, 0);
    (void)SetBackboneData(msgViewAboutToChange, nullptr, 0);
    (void)SetUIData(msgDocumentTurned, this, clockwise == 0 ? 1 : 0);

    SBaseState old;
    if (long r = ResizeBaseKeeping(m_nHeight, m_nWidth, old))
        return r;
    if (long r = m_LayerManager.RotateDocument90(clockwise))
    {
        // The layers are turned back; the canvas keeps their size too.
        RestoreBase(old);
        return r;
    }
    FitViewAfterTurn();
    TellReferencesResized();
    (void)SetBackboneData(msgViewChange, this, 1);
    (void)SetBackboneData(msgCanvasRefresh, this, 0); // shown as it can be
    return 0;
}

void CCanvas::FitViewAfterTurn()
{
    float zoom = 1.0f;
    if (m_pCanvasWidget)
        zoom = std::min({float(m_pCanvasWidget->Width()) / float(m_nWidth),
                         float(m_pCanvasWidget->Height()) / float(m_nHeight), 1.0f});
    (void)SetRotation(0.0f, 0); // 0 turns is always accepted
    gCRect parent;
    if (m_pCanvasWidget && m_pCanvasWidget->Parent())
        parent = m_pCanvasWidget->Parent()->ClientRect();
    gCPoint origin(int32_t(((int64_t(parent.left) + parent.right) >> 1) - parent.left -
                           CWidget::R(float(m_nWidth) * zoom * 0.5f)),
                   int32_t(((int64_t(parent.top) + parent.bottom) >> 1) - parent.top -
                           CWidget::R(float(m_nHeight) * zoom * 0.5f)));
    (void)SetBackboneData(msgSetViewScale, this, CanvasSupport::AsValue(&zoom));
    (void)SetBackboneData(msgSetViewOrigin, this, CanvasSupport::AsValue(&origin));
    m_fFlipHorizontal = 0;
    m_fFlipVertical = 0;
}
