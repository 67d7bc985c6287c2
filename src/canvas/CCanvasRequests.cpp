// The canvas's request table: what it does itself with a request before the
// tracing manager and the layer manager are offered it.
#include "CAppBase.h"
#include "CCanvas.h"
#include "CImage.h"
#include "CLayer.h"
#include "CLayerBase.h"
#include "CProjectInfo.h"
#include "CSelectionToolFace.h"
#include "CSelectionUtilsFace.h"
#include "CStretcher.h"
#include "CTextLayerFace.h"
#include "CVTLBackboneFace.h"
#include "CBackdrop.h"
#include "CVTLBackdropFace.h"
#include "CWidget.h"
#include "CanvasSupport.h"
#include "MessageIds.h"
#include "SDocResize.h"
#include "SLayerExport.h"
#include "gCStringTable.h"

namespace
{
// A project too large for the memory there is is asked for once more at
// this size.
constexpr int32_t kFallbackWidth = 800;
constexpr int32_t kFallbackHeight = 600;
// A selection narrower or lower than this is not cropped to.
constexpr int32_t kMinCropSide = 5;

// The title of the error shown when a project cannot be made: the string
// table's text, or the text the resources ship with.
gCString CreateProjectErrorTitle()
{
    if (CAppBase::m_pApp)
        if (const gCStringTable* table = CAppBase::m_pApp->GetStringTable())
        {
            gCString text = table->GetString(CCanvas::kCreateProjectErrorTitleID, 0);
            if (!(text.GetLength() >= 2 && text[0] == u'%' && text[1] == u'%'))
                return text;
        }
    return gCString(u"The painting could not be created.");
}

CSelectionUtilsFace* SelectionUtils()
{
    return CSelectionUtilsFace::m_pInstalled;
}

// A setting read or written through the address a request's value carries:
// set (flag 1) stores it, get (flag 0) writes it there.
template <class T, class F> void Exchange(int64_t value, long flag, F& setting)
{
    if (auto* v = reinterpret_cast<T*>(value))
    {
        if (flag)
            setting = *v;
        else
            *v = setting;
    }
}
} // namespace

long CCanvas::ProcessData(uint32_t id, const void* data, int64_t value, long flag)
{
    bool done = false;
    if (long r = HandleRequest(id, data, value, flag, done); r || done)
        return r;
    if (long r = m_TracingManager.ProcessData(id, data, value, flag))
        return r;
    return m_LayerManager.ProcessData(id, data, value, flag);
}

long CCanvas::HandleRequest(uint32_t id, const void* data, int64_t value, long flag, bool& done)
{
    switch (id)
    {
    case msgCreateProject:
        return CreateProjectRequest(value, done);
    case msgSelectTool:
        return SelectToolRequest(data);
    case msgPressAtStylus:
        return PressAtStylusRequest(done);
    case msgSampleColour:
        if (value && data)
            *reinterpret_cast<CPixel*>(value) = SampleCanvasAtPoint(*static_cast<const gCPoint*>(data));
        return 0;
    case msgForgetTool:
        m_pCurrentTool = nullptr;
        return 0;
    case msgCanvasRefresh:
        return CanvasRefreshRequest();
    case msgRenderArea:
        return RenderAreaRequest(data, value);
    case msgStretchComposite:
        if (auto* image = reinterpret_cast<CImage*>(value); image && image->HasPixels() && m_pComposite)
            return CStretcher::StretchBlit(image, m_pComposite.get(), 1);
        return 0;
    case msgViewChange:
        return ViewChangeRequest(value);
    case msgGetCanvas:
        if (flag == 0 && value)
        {
            *reinterpret_cast<CCanvas**>(value) = this;
            done = true;
        }
        return 0;
    case msgRefreshHover:
        if (value != 1)
        {
            done = true;
            return 0;
        }
        return RefreshHoverRequest();
    case msgWheelZoomNeedsControl:
        Exchange<long>(value, flag, m_fMouseWheelZoomWithControlKey);
        return 0;
    case msgExportLayerImage:
        return ExportLayerImageRequest(value, done);
    case msgImportImage:
        return ImportImageRequest(value);
    case msgExportChannels:
        done = true;
        return m_LayerManager.ExportChannels(reinterpret_cast<SLayerExport*>(value));
    case msgBackdropColour:
        return BackdropColourRequest(value, flag, done);
    default:
        break;
    }
    if (long r = HandleSelectionRequest(id, value, flag, done); r || done)
        return r;
    return HandleViewRequest(id, value, flag, done);
}

// The colour around the painting is the window's backdrop colour: read, or
// set (opaque) and the window redrawn. The backdrop keeps it, so the
// preferences store it at the end of the run.
long CCanvas::BackdropColourRequest(int64_t value, long flag, bool& done)
{
    auto* colour = reinterpret_cast<CPixel*>(value);
    CBackdrop* backdrop = WidgetBackdrop();
    if (!backdrop)
        backdrop = AppBackdrop();
    if (!colour || !backdrop)
        return 0;
    done = true;
    if (!flag)
    {
        *colour = CPixel(backdrop->m_pxBackground.Value() | 0xFF000000u);
        return 0;
    }
    backdrop->m_pxBackground = CPixel(colour->Value() | 0xFF000000u);
    (void)backdrop->InvalidateClient(1);
    return 0;
}

// ---------------------------------------------------------------------------
// The document

long CCanvas::CreateProjectRequest(int64_t value, bool& done)
{
    auto* project = reinterpret_cast<CProjectInfo*>(value);
    (void)SetBackboneData(msgViewAboutToChange, nullptr, 0);
    const long r = CreateProject(project);
    if (!r)
        return SetupCanvasWidget(nullptr);
    done = true;
    if (CAppBase::m_pApp)
        (void)CAppBase::m_pApp->ShowErrorMessage(r, CreateProjectErrorTitle());
    // The smaller painting stands in only where there is none to keep: a
    // painting that could not be made leaves the open one as it was.
    if ((r == 5 || r == 24) && project && !m_pComposite &&
        (project->m_nWidth > kFallbackWidth || project->m_nHeight > kFallbackHeight))
    {
        project->m_nWidth = kFallbackWidth;
        project->m_nHeight = kFallbackHeight;
        return SetBackboneData(msgCreateProject, this, value);
    }
    return r;
}

long CCanvas::CanvasRefreshRequest()
{
    if (!m_pComposite || !m_pCanvasWidget || !CurrentRenderer())
        return 0;
    if (long r = RenderWhole())
        return r;
    InvalidateVCanvasClient(1);
    return 0;
}

long CCanvas::RenderAreaRequest(const void* layerData, int64_t value)
{
    const auto* asked = reinterpret_cast<const gCRect*>(value);
    if (!asked || !m_pComposite || !m_pCanvasWidget)
        return 0;
    ResetInvLut();
    gCRect rect = asked->Intersection(gCRect(0, 0, m_pComposite->GetWidth(), m_pComposite->GetHeight()));
    if (rect.IsEmpty())
        return 0;
    AddDirtyRect(rect);
    if (long r = Render(rect, 0))
        return r;
    // The data is looked for among the layers before it is read as one; a
    // layer outside the stack would have no index, and -1 would announce
    // the end of a stroke.
    const long index = m_LayerManager.LayerIndex(static_cast<const CLayerBase*>(layerData));
    if (index < 0)
        return 0;
    CLayerBase* layer = m_LayerManager.Layer(index);
    if (!layer->LayerHasPaintMap())
        return 0;
    if (auto* paint = dynamic_cast<CLayer*>(layer))
        paint->AccrueThumbnailChange(rect);
    (void)SetBackboneData(msgLayerChanged, this, index);
    return 0;
}

// ---------------------------------------------------------------------------
// The selection

// The selection brush tints the painting outside the selection as it is
// drawn; a new tint or strength shows at once rather than with the next
// stroke.
void CCanvas::ShowNewSelectionTint(int64_t value, long flag)
{
    if (!value || !flag || !m_pCanvasWidget)
        return;
    if (auto* selection = dynamic_cast<CSelectionToolFace*>(m_pCurrentTool);
        selection && selection->SelectionMode() == CSelectionToolFace::kModePaint)
        (void)m_pCanvasWidget->InvalidateClient(0);
}

long CCanvas::HandleSelectionRequest(uint32_t id, int64_t value, long flag, bool& done)
{
    CSelectionUtilsFace* utils = SelectionUtils();
    switch (id)
    {
    case msgSelectAll:
        if (CLayer* layer = ActivePaintLayer(); layer && utils)
            return utils->SelectAll(this, layer);
        return 0;
    case msgDeselectAll:
        return utils ? utils->DeselectAll(this) : 0;
    case msgInvertSelection:
        return utils ? utils->InvertSelection(this) : 0;
    case msgAlphaToSelection:
        // A text layer leaves its text editing first.
        if (auto* text = dynamic_cast<CTextLayerFace*>(m_LayerManager.ActiveLayer()))
            text->SetTextEditable(0);
        if (CLayer* layer = ActivePaintLayer(); layer && utils)
            return utils->CopyAlphaToSelection(this, layer);
        return 0;
    case msgSelectionOverlayColour:
        Exchange<CPixel>(value, flag, CSelectionUtilsFace::m_pxOverlayColour);
        ShowNewSelectionTint(value, flag);
        return 0;
    case msgSelectionOverlayOpacity:
        Exchange<float>(value, flag, CSelectionUtilsFace::m_rOverlayOpacity);
        ShowNewSelectionTint(value, flag);
        return 0;
    case msgCropToSelection:
        return CropToSelectionRequest(done);
    case msgHasSelection:
        if (auto* v = reinterpret_cast<long*>(value); v && flag == 0)
            *v = m_fHasSelectionMask;
        return 0;
    default:
        return 0;
    }
}

long CCanvas::CropToSelectionRequest(bool& done)
{
    CSelectionUtilsFace* utils = SelectionUtils();
    const gCRect extents = utils ? utils->SelectionExtents(this) : gCRect();
    if (extents.IsEmpty() || extents.Width() < kMinCropSide || extents.Height() < kMinCropSide)
    {
        done = true;
        return 0;
    }
    CProjectInfo* project = nullptr;
    if (long r = GetBackboneData(msgGetProjectInfo, this, CanvasSupport::AsValue(&project)))
        return r;
    if (!project)
        return 0;
    SDocResize resize;
    resize.m_nWidth = extents.Width();
    resize.m_nHeight = extents.Height();
    resize.m_rDPI = project->m_rResolution;
    resize.m_nUnits = project->m_nUnits;
    resize.m_fStretch = 0;
    resize.m_ptOffset = gCPoint(-extents.left, -extents.top);
    resize.m_nStretchType = 0;
    return SetBackboneData(msgResizeDocument, this, CanvasSupport::AsValue(&resize));
}

// ---------------------------------------------------------------------------
// The selection outline while the view changes

long CCanvas::ViewChangeRequest(int64_t value)
{
    CVTLBackdropFace* backdrop = Backdrop();
    if (!backdrop)
        return 0;
    backdrop->m_fSelectionShown = value == 1 && m_fHasSelectionMask ? 1 : 0;
    if (!m_fHasSelectionMask)
        return 0;
    if (value == 1)
        RebuildSelectionOutline();
    else if (!backdrop->m_rcSelection.IsEmpty())
    {
        gCRect last = backdrop->m_rcSelection;
        m_pCanvasWidget->BackdropToLocal(last);
        (void)m_pCanvasWidget->InvalidateArea(last, 0);
    }
    return 0;
}

void CCanvas::RebuildSelectionOutline()
{
    CSelectionUtilsFace* utils = SelectionUtils();
    CVTLBackdropFace* backdrop = Backdrop();
    if (utils && backdrop)
        utils->UpdateBackdropSelectionEdgeMap(this, backdrop);
}
