#include "CProxyCanvas.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "CAppBase.h"
#include "CBackdrop.h"
#include "CImNav.h"
#include "CImNav8.h"
#include "CImWidgetFace.h"
#include "CImage.h"
#include "CImage8.h"
#include "CLayer.h"
#include "CLayerNavs.h"
#include "CPaintCellMap.h"
#include "CPaintCellNav.h"
#include "CProjectInfo.h"
#include "CQK3RendererFace.h"
#include "CStretcher.h"
#include "CStrokeCursors.h"
#include "CTabletPoint.h"
#include "CTabletServices.h"
#include "CToolBaseFace.h"
#include "CVTLBackboneFace.h"
#include "CWidget.h"
#include "CWindowBase.h"
#include "CanvasTools.h"
#include "MessageIds.h"
#include "gCString.h"

// Named, so that its helpers never meet another file's in a unity build.
namespace proxycanvas
{
// The knife's mode setting: above 1 it smears, blurs or mixes.
constexpr uint32_t kSettingKnifeMode = 3000000096u;
// The size setting: a tool without one has nothing to preview.
constexpr uint32_t kSettingSize = 3000000100u;

int32_t RoundHalfAway(float value)
{
    return int32_t(std::lround(value));
}

// The sample every preview point starts from: upright, full pressure.
CTabletPoint PreviewSample(float x, float y, float pressure)
{
    CTabletPoint point;
    point.m_rX = x;
    point.m_rY = y;
    point.m_rPressure = pressure;
    point.m_rTiltAltitude = 1.0f;
    point.m_rWheel = 1.0f;
    return point;
}

// The backbone's colour and metallicity, kept before a preview paints with
// its own and put back after it on every path.
class CColourKeeper
{
public:
    CColourKeeper() : m_pBackbone(CVTLBackboneFace::Current())
    {
        if (m_pBackbone)
        {
            m_pxColour = m_pBackbone->CurrentColour();
            m_rMetallicity = m_pBackbone->CurrentMetallicity();
        }
    }
    void Set(CPixel colour)
    {
        if (!m_pBackbone)
            return;
        colour.SetAlpha(0xFF);
        m_pBackbone->SetCurrentColour(colour);
        m_pBackbone->SetCurrentMetallicity(0.0f);
    }
    void Restore()
    {
        if (!m_pBackbone)
            return;
        m_pBackbone->SetCurrentColour(m_pxColour);
        m_pBackbone->SetCurrentMetallicity(m_rMetallicity > 0.0f ? std::min(m_rMetallicity, 1.0f)
                                                                 : 0.0f);
    }

private:
    CVTLBackboneFace* m_pBackbone;
    CPixel m_pxColour;
    float m_rMetallicity = 0.0f;
};

// The paper cursor of a preview stroke over the layer's own grain, else the
// document's, else the flat paper; `flat` tells which.
std::unique_ptr<CImNav8> PaperCursor(CLayer& layer, CLayerManager& manager, CImage8& flatPaper,
                                     bool& flat)
{
    CImage8* grain = layer.PaperTexture();
    if (!grain || !grain->HasPixels())
        grain = manager.m_imPaperTexture.get();
    flat = !grain || !grain->HasPixels();
    if (flat)
        grain = &flatPaper;
    return std::make_unique<CImNav8>(grain);
}
} // namespace proxycanvas

CProxyCanvas::CProxyCanvas()
{
    m_nType = kPreviewCanvas;
}

long CProxyCanvas::Initialise()
{
    return CCanvas::Initialise();
}

float CProxyCanvas::WeightedPressure(float p)
{
    const float w = CTabletServices::m_rLocalWeight;
    const float g = CTabletServices::m_rGlobalWeight;
    const float x = w / ((1.0f / g - 2.0f) * (1.0f - w) + 1.0f);
    if (x < 0.5f)
        return (1.2f * x + 0.05f) * p;
    return std::min(1.0f, ((2.0f * x - 1.0f) * 0.35f + 0.65f) * p);
}

CLayer* CProxyCanvas::PreviewLayer()
{
    if (m_LayerManager.m_aLayers.GetSize() < 1)
        return nullptr;
    return dynamic_cast<CLayer*>(m_LayerManager.m_aLayers[0]);
}

long CProxyCanvas::RenderComposite(long whole)
{
    CQK3RendererFace* renderer = CurrentRenderer();
    if (!renderer || !m_pComposite)
        return 0;
    const int32_t lighting = renderer->m_fLightingEnabled;
    // Only the whole of a composite never rendered means anything.
    whole = whole || m_fCompositeUnrendered;
    m_fCompositeUnrendered = false;
    const long r = renderer->Render(m_pComposite.get(), this, whole, 0, -1, nullptr, 0);
    renderer->m_fLightingEnabled = lighting;
    m_nEmptyLighting = whole && !m_fPainted && r == 0 ? lighting : -1;
    return r;
}

void CProxyCanvas::InvalidateWidget(long redraw)
{
    if (m_pCanvasWidget)
        (void)m_pCanvasWidget->InvalidateClient(redraw);
}

void CProxyCanvas::PreventRootRedraw(long prevent)
{
    CWindowBase* window = CWindowBase::AppWindow();
    if (auto* root = window ? dynamic_cast<CBackdrop*>(window->GetBackdrop()) : nullptr)
        root->SetRedrawPrevented(prevent);
}

// ---------------------------------------------------------------------------
// Requests and set-up

long CProxyCanvas::ProcessData(uint32_t id, const void*, int64_t value, long)
{
    switch (id)
    {
    case msgCreateProject:
    {
        const long r = CreateProject(reinterpret_cast<CProjectInfo*>(value));
        m_fPainted = false;
        m_nEmptyLighting = -1;
        if (r && CAppBase::m_pApp)
            (void)CAppBase::m_pApp->ShowErrorMessage(
                r, gCString("CProxyCanvas Failed to set up a new project."));
        return r;
    }
    case msgSelectTool:
        // The scrap canvas keeps the tool it was given.
        if (m_nType == kPreviewCanvas)
        {
            CVTLBackboneFace* backbone = CVTLBackboneFace::Current();
            m_pCurrentTool = backbone ? backbone->CurrentTool() : nullptr;
        }
        return 0;
    case msgForgetTool:
        if (m_nType == kPreviewCanvas)
            m_pCurrentTool = nullptr;
        return 0;
    case msgCanvasRefresh:
        if (!m_pComposite || !m_pCanvasWidget || !CurrentRenderer())
            return 0;
        if (long r = RenderComposite(1))
            return r;
        (void)m_pCanvasWidget->InvalidateClient(1);
        return 0;
    default:
        return 0;
    }
}

long CProxyCanvas::SetupCanvasWidget(CWidget* widget)
{
    if (!widget)
        return 6;
    CProjectInfo project(widget->Width(), widget->Height(), nullptr);
    const long made = CreateProject(&project);
    m_fPainted = false;
    m_nEmptyLighting = -1;
    if (made != 0 && made != 2)
        return made;
    m_pCanvasWidget = widget;
    (void)widget->SetRenderProc(CanvasRenderProc, this);
    bool rendered = false;
    if (m_pComposite && CurrentRenderer())
    {
        m_fCompositeUnrendered = true; // a failed render shows an empty preview
        rendered = true;
    }
    if (made == 2 && rendered)
        return 2;
    (void)widget->InvalidateClient(0);
    return 0;
}

long CProxyCanvas::HandleCanvasInfoRequest(CCanvasInfo* info, long set)
{
    CQK3RendererFace* renderer = CurrentRenderer();
    const int32_t lighting = renderer ? renderer->m_fLightingEnabled : 0;
    if (set)
        m_nEmptyLighting = -1; // the paper or the lighting may be another
    const long r = CCanvas::HandleCanvasInfoRequest(info, set);
    if (renderer)
        renderer->m_fLightingEnabled = lighting;
    return r;
}

// ---------------------------------------------------------------------------
// Drawing

long CProxyCanvas::CanvasRenderProc(void* context, CWidget* widget, const gCRect& rect,
                                    CImage* image, uint32_t opacity)
{
    auto* canvas = static_cast<CProxyCanvas*>(context);
    if (!canvas || !canvas->m_pComposite)
        return widget ? widget->RenderArea(rect, image, opacity) : 0;
    if (canvas->m_fCompositeUnrendered)
        (void)canvas->RenderComposite(1); // a failed render shows an empty preview
    auto* owner = dynamic_cast<CImWidgetFace*>(widget);
    CImage* mask = owner ? owner->Image() : nullptr;
    if (!image || !mask || !image->HasPixels() || !mask->HasPixels() ||
        !canvas->m_pComposite->HasPixels())
        return 5;
    CImNav target(image, &rect);
    if (!target.IsLocked())
        return 5;
    // The target's locked rectangle in the widget's own coordinates, which
    // are the composite's and the mask's.
    gCRect area = target.m_rcRect;
    area.Offset(-image->GetOriginX(), -image->GetOriginY());
    gCRect part = area.Intersection(gCRect(0, 0, canvas->m_pComposite->GetWidth(),
                                           canvas->m_pComposite->GetHeight()))
                      .Intersection(gCRect(0, 0, mask->GetWidth(), mask->GetHeight()));
    if (part.IsEmpty())
        return 0;
    CImNav composite(canvas->m_pComposite.get(), &part);
    CImNav own(mask, &part);
    if (!composite.IsLocked() || !own.IsLocked())
        return 5;
    for (int32_t y = 0; y < part.Height(); ++y)
    {
        CPixel* d = target.Row(part.top - area.top + y) + (part.left - area.left);
        const CPixel* s = composite.Row(y);
        const CPixel* m = own.Row(y);
        for (int32_t x = 0; x < part.Width(); ++x)
            d[x].Blend255(m[x].A(), s[x]);
    }
    return 0;
}

long CProxyCanvas::Render(gCRect& area)
{
    (void)RenderComposite(0); // what could be lit is shown
    area.right += 1;
    area.bottom += 1;
    const CQK3RendererFace* renderer = CurrentRenderer();
    if (m_pCanvasWidget)
        (void)m_pCanvasWidget->InvalidateArea(RenderedArea(area, renderer && renderer->m_fLightingEnabled), 1);
    return 0;
}

long CProxyCanvas::SetStrokeColour(CPixel colour, long invalidate)
{
    colour.SetAlpha(0xFF);
    m_pxStrokeColour = colour;
    return RenderBrushProxy(invalidate);
}

// ---------------------------------------------------------------------------
// Previews

long CProxyCanvas::ClearCanvas()
{
    CLayer* layer = PreviewLayer();
    if (!layer)
        return 0;
    CPaintCellMap& map = layer->PaintCellMap();
    map.Zero();
    {
        CPaintCellNav nav(&map, nullptr);
        const int32_t width = map.Width();
        const int32_t height = map.Height();
        // Lays one row of the cell over the map's width.
        auto fillRow = [&](int32_t y, const CPaintCell& cell)
        {
            if (y < 0 || y >= height)
                return;
            nav.StartAt(0, y);
            for (int32_t x = 0; x < width; ++x)
                nav.SetNext(&cell);
        };
        const long type = m_pCurrentTool ? m_pCurrentTool->Type() : 0;
        if (type == CanvasTools::kEraser || type == CanvasTools::kPaletteKnife)
            m_fPainted = true;
        if (type == CanvasTools::kEraser)
        {
            // A half-transparent darkened paint for the eraser to remove.
            CPaintCell cell;
            cell.m_pxColour = m_pxStrokeColour;
            cell.m_pxColour.Blend(CPixel(0xA0000000u));
            cell.m_pxColour.SetAlpha(110);
            nav.Fill(cell);
        }
        else if (type == CanvasTools::kPaletteKnife)
        {
            const long mode = long(std::lround(m_pCurrentTool->GetToolProperty(proxycanvas::kSettingKnifeMode)));
            CPaintCell cell;
            if (mode > 1)
            {
                // A band for the smear, blur and mix modes to work on.
                for (int32_t y = 20; y <= 39; ++y)
                {
                    cell.m_pxColour = m_pxStrokeColour;
                    cell.m_pxColour.SetAlpha(y == 20 || y == 39 ? 0x80 : 0xFF);
                    fillRow(y, cell);
                }
            }
            else
            {
                // A wet, glossy ridge for the blade to spread.
                for (int32_t y = 0; y <= 29; ++y)
                {
                    cell.m_pxColour = m_pxStrokeColour;
                    cell.m_pxColour.SetAlpha(0xFF);
                    cell.m_nShine = 255;
                    cell.m_nHeight =
                        uint16_t(proxycanvas::RoundHalfAway(16.0f * std::sin(float(M_PI) * float(y) / 30.0f)));
                    fillRow(y, cell);
                }
            }
        }
    }
    // Nothing laid on the project yet: the composite, rendered whole under
    // this lighting, is what a render would give again.
    const CQK3RendererFace* renderer = CurrentRenderer();
    if (m_fPainted || !renderer || m_nEmptyLighting < 0 || renderer->m_fLightingEnabled != m_nEmptyLighting)
        (void)RenderComposite(1); // an unlit preview is still cleared
    InvalidateWidget(0);
    return 0;
}

long CProxyCanvas::RenderBrushProxy(long invalidate)
{
    m_rLastPressure = 0.0f;
    CLayer* layer = PreviewLayer();
    if (!layer)
        return 0;
    (void)ClearCanvas();
    CToolBaseFace* tool = m_pCurrentTool;
    if (!tool || !tool->HasToolProp(proxycanvas::kSettingSize))
        return 0;

    const float weight = tool->ToolWeight();
    CPaintCellNav cells(&layer->PaintCellMap(), nullptr);
    bool flat = false;
    std::unique_ptr<CImNav8> paper = proxycanvas::PaperCursor(*layer, m_LayerManager, m_imFlatPaper, flat);
    if (!paper->IsLocked())
        return 5;
    CLayerNavs navs;
    navs.m_pLayer = layer;
    navs.m_pLayerCells = &cells;
    navs.m_pPaper = paper.get();
    navs.m_nPaperDepth = proxycanvas::RoundHalfAway(layer->PaperTextureDepth() * 512.0f);
    navs.m_nPaperStep = 65536;
    navs.m_nPaperOffsetX = proxycanvas::RoundHalfAway(layer->PaperTextureOffset().x);
    navs.m_nPaperOffsetY = proxycanvas::RoundHalfAway(layer->PaperTextureOffset().y);

    float s = std::min(1.0f, 1.5f * weight);

    CToolBaseFace::m_fUseWatchdog = 1;
    CTabletServices::m_rLocalWeight = std::clamp(weight, 0.0f, 1.0f);
    PreventRootRedraw(1);
    CQK3RendererFace* renderer = CurrentRenderer();
    const int32_t lighting = renderer ? renderer->m_fLightingEnabled : 0;

    // The tool's own state, kept so that every preview of the tool looks
    // the same and leaves the tool as it found it.
    const long type = tool->Type();
    tool->SetStrokeLength(0.0f);
    const long reversed = tool->Reversed();
    tool->SetHoverStarted(0);
    tool->SetReversed(type == CanvasTools::kPencil ? 1 : 0);
    const CTabletPoint segEnd = tool->SegmentEndPoint();
    const uint32_t noise = tool->SmoothNoiseX();
    tool->SetSmoothNoiseX(0);
    uint32_t random1 = 0, random2 = 0;
    tool->GetRandomWords(random1, random2);
    tool->SetRandomWords(1, 0);
    proxycanvas::CColourKeeper colour;
    const CPixel previewColour =
        type == CanvasTools::kPencil ? CPixel(0xFF000000u) : m_pxStrokeColour;
    colour.Set(previewColour);
    const bool tellsColour = type != CanvasTools::kTextTool;

    auto restoreTool = [&]
    {
        tool->SetSegmentEndPoint(segEnd);
        tool->SetReversed(reversed);
    };
    auto restoreShared = [&]
    {
        tool->SetSmoothNoiseX(noise);
        tool->SetRandomWords(random1, random2);
        colour.Restore();
        if (tellsColour)
            (void)tool->SendToolMessage(msgToolColourChanged, this, 0, 1);
        if (renderer)
            renderer->m_fLightingEnabled = lighting;
    };
    auto fail = [&](long code)
    {
        PreventRootRedraw(0);
        restoreTool();
        restoreShared();
        CToolBaseFace::m_fUseWatchdog = 0;
        return code;
    };

    if (tellsColour)
    {
        CPixel opaque = previewColour;
        opaque.SetAlpha(0xFF);
        (void)tool->SendToolMessage(msgToolColourChanged, this, int64_t(opaque.m_nValue), 1);
    }

    const float width = float(m_nWidth);
    float length = 240.0f, y0 = 30.0f, x0 = 0.78f * width, x1 = 0.0f;
    if (type == CanvasTools::kInkPen)
        length = 120.0f;
    else if (type == CanvasTools::kPaletteKnife)
    {
        length = 180.0f;
        y0 = 0.0f;
        x0 = 0.667f * width;
        x1 = 0.3f * width;
    }
    const float dx = (x1 - length) / 100.0f;
    const float dy = length / 100.0f;
    auto at = [&](float k, float pressure)
    { return proxycanvas::PreviewSample(x0 + k * dx, y0 + k * dy, pressure); };

    s += 0.2f;
    tool->ClearSegmentTangents();
    m_fPainted = true;
    CTabletPoint sample = at(0.0f, WeightedPressure(s));
    if (long r = tool->ToolDown(this, &navs, sample))
        return fail(r);
    if (long r = tool->ToolMove(this, &navs, sample, 0))
        return fail(r);

    CTimer& watchdog = CToolBaseFace::m_timWatchdog;
    watchdog.StartTimer();
    bool timedOut = false;
    for (int i = 0; i < 9; ++i)
    {
        if (watchdog.ElapsedMilliSeconds() > kWatchdogMilliSeconds)
        {
            timedOut = true;
            break;
        }
        sample = at(rDelta[i], WeightedPressure(rPress[i] * s));
        if (long r = tool->ToolMove(this, &navs, sample, 0))
            return fail(r);
    }

    const float n = tool->ToolSize();
    if (n > 1.0f)
    {
        // Points far beyond the path let a large tool finish its trailing
        // smoothing outside the picture.
        const float k = (n - 1.0f) * 800.0f;
        s *= 0.1f;
        if (watchdog.ElapsedMilliSeconds() <= kWatchdogMilliSeconds)
        {
            sample = at(k + 102.0f, WeightedPressure(s));
            if (long r = tool->ToolMove(this, &navs, sample, 0))
                return fail(r);
        }
        if (watchdog.ElapsedMilliSeconds() > kWatchdogMilliSeconds)
            timedOut = true;
        else
        {
            sample = at(k + 103.0f, WeightedPressure(s));
            if (long r = tool->ToolMove(this, &navs, sample, 0))
                return fail(r);
        }
        sample = at(k + 104.0f, WeightedPressure(s));
    }
    else
        sample = at(102.0f, WeightedPressure(0.1f * s));
    if (long r = tool->ToolUp(this, &navs, sample))
        return fail(r);

    restoreTool();
    if (renderer && m_pComposite)
        if (long r = renderer->Render(m_pComposite.get(), this, 0, 0, -1, nullptr, 0))
            return fail(r);
    PreventRootRedraw(0);
    InvalidateWidget(invalidate);
    restoreShared();
    (void)SetUIData(msgPreviewTimedOut, this, timedOut ? 1 : 0);
    CToolBaseFace::m_fUseWatchdog = 0;
    return 0;
}

long CProxyCanvas::RenderCrayonProxy(const gCRPoint& start, CPixel colour)
{
    m_rLastPressure = 0.0f;
    CLayer* layer = PreviewLayer();
    if (!layer)
        return 0;
    (void)ClearCanvas();
    CVTLBackboneFace* backbone = CVTLBackboneFace::Current();
    std::unique_ptr<CToolBaseFace> crayon(backbone ? backbone->MakeTool(kCrayonType) : nullptr);
    if (!crayon)
        return 6;
    crayon->SetToolSize(kCrayonSize);
    const float weight = crayon->ToolWeight();
    float q = std::min(1.0f, 1.5f * weight);

    CPaintCellNav cells(&layer->PaintCellMap(), nullptr);
    bool flat = false;
    std::unique_ptr<CImNav8> paper = proxycanvas::PaperCursor(*layer, m_LayerManager, m_imFlatPaper, flat);
    if (!paper->IsLocked())
        return 5;
    CLayerNavs navs;
    navs.m_pLayer = layer;
    navs.m_pLayerCells = &cells;
    navs.m_pPaper = paper.get();
    navs.m_nPaperDepth = flat ? 0 : proxycanvas::RoundHalfAway(layer->PaperTextureDepth() * 512.0f);
    navs.m_nPaperStep = CStrokeCursors::PaperStep(layer->PaperTextureScale());
    navs.m_nPaperOffsetX = proxycanvas::RoundHalfAway(layer->PaperTextureOffset().x);
    navs.m_nPaperOffsetY = proxycanvas::RoundHalfAway(layer->PaperTextureOffset().y);

    CTabletServices::m_rLocalWeight = std::clamp(weight, 0.0f, 1.0f);
    PreventRootRedraw(1);
    proxycanvas::CColourKeeper kept;
    kept.Set(colour);
    (void)crayon->SendToolMessage(msgToolColourChanged, this, int64_t(colour.m_nValue), 1);
    auto finish = [&](long code)
    {
        kept.Restore();
        PreventRootRedraw(0);
        return code; // the crayon goes with its holder
    };

    const float dx = -0.58f;
    const float dy = (float(m_nHeight) + 50.0f - start.y) / 100.0f;
    auto at = [&](float k, float pressure)
    { return proxycanvas::PreviewSample(start.x + k * dx, start.y + k * dy, pressure); };

    crayon->ClearSegmentTangents();
    crayon->SetHoverStarted(0);
    m_fPainted = true;
    CTabletPoint sample = at(0.0f, WeightedPressure(q));
    if (long r = crayon->ToolDown(this, &navs, sample))
        return finish(r);
    if (long r = crayon->ToolMove(this, &navs, sample, 0))
        return finish(r);
    static constexpr float kSteps[8] = {3, 7, 15, 20, 50, 77, 94, 98};
    static constexpr float kFactors[8] = {1, 1, 1, 1, 0.8f, 0.6f, 0.4f, 0.25f};
    for (int i = 0; i < 8; ++i)
    {
        sample = at(kSteps[i], WeightedPressure(kFactors[i] * q));
        if (long r = crayon->ToolMove(this, &navs, sample, 0))
            return finish(r);
    }
    q *= 0.1f;
    sample = at(100.0f, WeightedPressure(q));
    if (long r = crayon->ToolMove(this, &navs, sample, 0))
        return finish(r);
    sample = at(102.0f, WeightedPressure(q));
    if (long r = crayon->ToolUp(this, &navs, sample))
        return finish(r);
    if (long r = RenderComposite(1))
        return finish(r);
    return finish(0);
}

long CProxyCanvas::RenderCrayonProxy(const gCRPoint& start, CImage* target, CPixel colour)
{
    if (long r = RenderCrayonProxy(start, colour))
        return r;
    if (target && m_pComposite)
        (void)CStretcher::StretchBlit(target, m_pComposite.get(), 0);
    return 0;
}
